# Debian's cross toolchain for hanoi_cross_triplet (g++-<triplet>), with the
# target's own libraries in /usr/<triplet>, and, where the host cannot run
# the target's programs, qemu-user to run them. Included by each toolchain
# file in cmake/toolchains, which sets the hanoi_cross_* variables first.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${hanoi_cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${hanoi_cross_triplet}-g++)

# Libraries, headers and packages only for the target; tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${hanoi_cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A dynamic program finds its loader and libraries in the toolchain's own
# tree, which is what it was linked against: -L for the program qemu is
# given, and QEMU_LD_PREFIX in its environment for the qemu that binfmt_misc
# starts when that program starts another, so that a plain ctest needs
# nothing more.
if(hanoi_cross_qemu)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${hanoi_cross_qemu} -L /usr/${hanoi_cross_triplet} -E
                                      QEMU_LD_PREFIX=/usr/${hanoi_cross_triplet}
    )
endif()
