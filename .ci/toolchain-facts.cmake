# Prints, as shell assignments, what a toolchain file of cmake/toolchains
# says of its architecture: triplet, qemu, releases and elf (see those files).
#   cmake -DFILE=cmake/toolchains/ARCH.cmake -P .ci/toolchain-facts.cmake
cmake_minimum_required(VERSION 3.25)
include("${FILE}")
foreach(name IN ITEMS triplet qemu releases elf)
    string(REPLACE ";" " " value "${hanoi_cross_${name}}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${name}='${value}'")
endforeach()
