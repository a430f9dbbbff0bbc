# Debian i386: g++-i686-linux-gnu. An amd64 kernel runs its programs
# natively, so there is no emulator.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(hanoi_cross_triplet i686-linux-gnu)
set(hanoi_cross_qemu "")
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
