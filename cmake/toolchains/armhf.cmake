# Debian armhf: g++-arm-linux-gnueabihf, run by qemu-arm (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(hanoi_cross_triplet arm-linux-gnueabihf)
set(hanoi_cross_qemu qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
