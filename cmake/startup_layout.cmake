# Most of what a run of the static program costs beyond an empty process is
# page faults: each 64 KiB of code or data that start-up touches is one. lld
# can lay the libraries' functions and data out in the order start-up first
# touches them (cmake/startup.order, made by bench/startup_order.py), so that
# they share pages. Sets hanoi_startup_layout, hanoi_startup_order to the
# order file, and hanoi_startup_layout_lost to why the layout was not chosen,
# which the test that would judge it says. Asked only for a static PIE
# (hanoi_static_pie).
option(HANOI_STARTUP_LAYOUT "Link the static program with lld, laid out in the order start-up touches it" ON)
set(hanoi_startup_layout OFF)
set(hanoi_startup_order "${PROJECT_SOURCE_DIR}/cmake/startup.order")
# Re-configure when the order changes: its architecture decides the probe.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${hanoi_startup_order}")
file(STRINGS "${hanoi_startup_order}" order_architecture REGEX "^# architecture: " LIMIT_COUNT 1)
string(REGEX REPLACE "^# architecture: " "" order_architecture "${order_architecture}")
string(CONCAT cost "start-up code and data stay where the libraries put them, at the cost of page faults "
              "that doc/performance.md measures"
)
set(hanoi_startup_layout_lost "")
if(NOT HANOI_STARTUP_LAYOUT)
    set(hanoi_startup_layout_lost "turned off (HANOI_STARTUP_LAYOUT)")
elseif(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL order_architecture)
    set(hanoi_startup_layout_lost "${hanoi_startup_order} is for ${order_architecture}, not ${CMAKE_SYSTEM_PROCESSOR}")
else()
    # lld packs relocations with its own option: -z pack-relative-relocs is
    # lld 15's. The program must run: glibc 2.36 applies packed relocations.
    set(hanoi_startup_link_options -fuse-ld=lld "-Wl,--symbol-ordering-file=${hanoi_startup_order}"
                                   -Wl,--no-warn-symbol-ordering -Wl,--pack-dyn-relocs=relr
    )
    include(CheckCXXSourceRuns)
    include(CMakePushCheckState)
    cmake_push_check_state(RESET)
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie ${hanoi_startup_link_options})
    if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
        check_cxx_source_runs("#include <iostream>\nint main() { std::cout << 1 << std::endl; }"
                              HANOI_LLD_LINKS_STARTUP_LAYOUT
        )
    endif()
    cmake_pop_check_state()
    if(HANOI_LLD_LINKS_STARTUP_LAYOUT)
        set(hanoi_startup_layout ON)
        message(STATUS "Start-up layout: linking with lld in the order of ${hanoi_startup_order}")
    else()
        set(hanoi_startup_layout_lost "lld cannot link and run a static PIE here (Debian: lld)")
    endif()
endif()
if(hanoi_startup_layout_lost)
    message(STATUS "Start-up layout: not chosen, ${hanoi_startup_layout_lost}; ${cost}")
endif()
