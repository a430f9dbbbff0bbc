# Prints, as shell assignments, what a toolchain file of cmake/toolchains
# says of its architecture: triplet, qemu, releases and elf (see those files).
# CI reads them, and so does the architectures test, which the release
# tarball has without .ci/.
#   cmake -DFILE=cmake/toolchains/ARCH.cmake -P cmake/toolchain_facts.cmake
cmake_minimum_required(VERSION 3.25)
include("${FILE}")
foreach(name IN ITEMS triplet qemu releases elf)
    string(REPLACE ";" " " value "${hanoi_cross_${name}}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${name}='${value}'")
endforeach()
