# Debian ppc64el: g++-powerpc64le-linux-gnu, run by qemu-ppc64le (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(hanoi_cross_triplet powerpc64le-linux-gnu)
set(hanoi_cross_qemu qemu-ppc64le)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
