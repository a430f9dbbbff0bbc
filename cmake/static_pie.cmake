# Asks the toolchain whether the program can be a static PIE and whether its
# relocations can be packed. Sets hanoi_static_pie, and the cache entries
# HANOI_CAN_PACK_RELOCATIONS and HANOI_LINKER_PACKS_RELOCATIONS.
set(hanoi_static_pie OFF)
if(HANOI_STATIC)
    if(hanoi_sanitized)
        message(STATUS "HANOI_STATIC: the sanitizers need a dynamic link; linking dynamically")
    else()
        include(CheckCXXSourceRuns)
        include(CMakePushCheckState)
        set(stream_program "#include <iostream>\nint main() { std::cout << 1 << std::endl; }")
        cmake_push_check_state(RESET)
        set(CMAKE_REQUIRED_FLAGS -fPIE)
        set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
        check_cxx_source_compiles("${stream_program}" HANOI_CAN_LINK_STATIC_PIE)
        # Packed relocations need a libc whose start-up code applies them
        # (glibc 2.36 or later): a program must run, not only link. A cross
        # build with no emulator cannot run one (and CMake 3.25 crashes
        # trying), so there the target's glibc is asked for its version.
        list(APPEND CMAKE_REQUIRED_LINK_OPTIONS -Wl,-z,pack-relative-relocs)
        if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
            check_cxx_source_runs("${stream_program}" HANOI_CAN_PACK_RELOCATIONS)
        else()
            message(STATUS "HANOI_STATIC: no CMAKE_CROSSCOMPILING_EMULATOR to run a test program; "
                           "packing relocations only if the target's glibc is 2.36 or later"
            )
            check_cxx_source_compiles(
                "#include <features.h>\n#if !__GLIBC_PREREQ(2, 36)\n#error glibc older than 2.36\n#endif\n${stream_program}"
                HANOI_CAN_PACK_RELOCATIONS
            )
        endif()
        cmake_pop_check_state()
        # Some linkers (aarch64's in binutils 2.40) take the option and only
        # warn that they ignore it: the probe must come out packed.
        if(HANOI_CAN_PACK_RELOCATIONS AND NOT DEFINED HANOI_LINKER_PACKS_RELOCATIONS)
            set(packed OFF)
            set(probe "${CMAKE_CURRENT_BINARY_DIR}/relr_probe")
            try_compile(
                relr_probe_built
                SOURCE_FROM_VAR relr_probe.cpp stream_program
                COMPILE_DEFINITIONS -fPIE
                LINK_OPTIONS -static-pie -Wl,-z,pack-relative-relocs
                COPY_FILE "${probe}"
                NO_CACHE
            )
            if(relr_probe_built AND CMAKE_READELF)
                execute_process(COMMAND "${CMAKE_READELF}" -W --dynamic "${probe}" OUTPUT_VARIABLE dynamic)
                if(dynamic MATCHES "\\(RELR\\) ")
                    set(packed ON)
                endif()
            endif()
            message(STATUS "Relocations packed by the linker: ${packed}")
            set(HANOI_LINKER_PACKS_RELOCATIONS ${packed} CACHE INTERNAL "The linker packs relative relocations")
        endif()
        if(HANOI_CAN_LINK_STATIC_PIE)
            set(hanoi_static_pie ON)
            message(STATUS "HANOI_STATIC: linking as a static PIE")
        else()
            message(STATUS "HANOI_STATIC: this toolchain cannot link a static PIE (is its libc's rcrt1.o, "
                           "static libstdc++ or libc missing?); linking as a dynamic PIE"
            )
        endif()
    endif()
endif()
