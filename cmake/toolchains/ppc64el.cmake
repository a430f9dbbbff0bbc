# Debian ppc64el, a release architecture of Debian 12 and Debian 13: g++-powerpc64le-linux-gnu,
# run by qemu-ppc64le (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(hanoi_cross_triplet powerpc64le-linux-gnu)
set(hanoi_cross_releases 12 13)
# The qemu-user program that runs the target's programs, and what
# binfmt_misc knows them by: ELF class, byte order and machine (e_machine).
set(hanoi_cross_qemu qemu-ppc64le)
set(hanoi_cross_elf 64 little 21)
include("${CMAKE_CURRENT_LIST_DIR}/../debian_cross.cmake")
