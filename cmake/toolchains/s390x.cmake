# Debian s390x, a release architecture of Debian 12 and Debian 13: g++-s390x-linux-gnu,
# run by qemu-s390x (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(hanoi_cross_triplet s390x-linux-gnu)
set(hanoi_cross_releases 12 13)
# The qemu-user program that runs the target's programs, and what
# binfmt_misc knows them by: ELF class, byte order and machine (e_machine).
set(hanoi_cross_qemu qemu-s390x)
set(hanoi_cross_elf 64 big 22)
include("${CMAKE_CURRENT_LIST_DIR}/../debian_cross.cmake")
