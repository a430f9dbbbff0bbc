# Debian mips64el: g++-mips64el-linux-gnuabi64, run by qemu-mips64el (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(hanoi_cross_triplet mips64el-linux-gnuabi64)
set(hanoi_cross_qemu qemu-mips64el)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
