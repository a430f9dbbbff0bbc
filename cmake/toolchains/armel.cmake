# Debian armel: g++-arm-linux-gnueabi, run by qemu-arm (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR armv5te)
set(hanoi_cross_triplet arm-linux-gnueabi)
set(hanoi_cross_qemu qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
