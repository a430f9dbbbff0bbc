# Debian armhf, a release architecture of Debian 12 and Debian 13: g++-arm-linux-gnueabihf,
# run by qemu-arm (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(hanoi_cross_triplet arm-linux-gnueabihf)
set(hanoi_cross_releases 12 13)
# The qemu-user program that runs the target's programs, and what
# binfmt_misc knows them by: ELF class, byte order and machine (e_machine).
set(hanoi_cross_qemu qemu-arm)
set(hanoi_cross_elf 32 little 40)
include("${CMAKE_CURRENT_LIST_DIR}/../debian_cross.cmake")
