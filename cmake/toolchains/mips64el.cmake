# Debian mips64el, a release architecture of Debian 12: g++-mips64el-linux-gnuabi64,
# run by qemu-mips64el (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(hanoi_cross_triplet mips64el-linux-gnuabi64)
set(hanoi_cross_releases 12)
# The qemu-user program that runs the target's programs, and what
# binfmt_misc knows them by: ELF class, byte order and machine (e_machine).
set(hanoi_cross_qemu qemu-mips64el)
set(hanoi_cross_elf 64 little 8)
include("${CMAKE_CURRENT_LIST_DIR}/../debian_cross.cmake")
