# Debian arm64: g++-aarch64-linux-gnu, run by qemu-aarch64 (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(hanoi_cross_triplet aarch64-linux-gnu)
set(hanoi_cross_qemu qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
