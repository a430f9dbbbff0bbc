# Debian riscv64, a release architecture of Debian 13: g++-riscv64-linux-gnu,
# run by qemu-riscv64 (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(hanoi_cross_triplet riscv64-linux-gnu)
set(hanoi_cross_releases 13)
# The qemu-user program that runs the target's programs, and what
# binfmt_misc knows them by: ELF class, byte order and machine (e_machine).
set(hanoi_cross_qemu qemu-riscv64)
set(hanoi_cross_elf 64 little 243)
include("${CMAKE_CURRENT_LIST_DIR}/../debian_cross.cmake")
