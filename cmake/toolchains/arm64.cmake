# Debian arm64, a release architecture of Debian 12 and Debian 13: g++-aarch64-linux-gnu,
# run by qemu-aarch64 (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(hanoi_cross_triplet aarch64-linux-gnu)
set(hanoi_cross_releases 12 13)
# The qemu-user program that runs the target's programs, and what
# binfmt_misc knows them by: ELF class, byte order and machine (e_machine).
set(hanoi_cross_qemu qemu-aarch64)
set(hanoi_cross_elf 64 little 183)
include("${CMAKE_CURRENT_LIST_DIR}/../debian_cross.cmake")
