# Debian mipsel, a release architecture of Debian 12: g++-mipsel-linux-gnu,
# run by qemu-mipsel (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR mips)
set(hanoi_cross_triplet mipsel-linux-gnu)
set(hanoi_cross_releases 12)
# The qemu-user program that runs the target's programs, and what
# binfmt_misc knows them by: ELF class, byte order and machine (e_machine).
set(hanoi_cross_qemu qemu-mipsel)
set(hanoi_cross_elf 32 little 8)
include("${CMAKE_CURRENT_LIST_DIR}/../debian_cross.cmake")
