# Debian i386, a release architecture of Debian 12: g++-i686-linux-gnu,
# run natively by an amd64 kernel.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(hanoi_cross_triplet i686-linux-gnu)
set(hanoi_cross_releases 12)
# An amd64 kernel runs its programs natively: no emulator.
set(hanoi_cross_qemu "")
include("${CMAKE_CURRENT_LIST_DIR}/../debian_cross.cmake")
