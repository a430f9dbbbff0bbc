# Debian s390x: g++-s390x-linux-gnu, run by qemu-s390x (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(hanoi_cross_triplet s390x-linux-gnu)
set(hanoi_cross_qemu qemu-s390x)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
