# Configures the source tree afresh, as a plain `cmake -S . -B build` does,
# and checks that it chose what the project promises by default: an
# optimised, hardened program, linked as a static PIE. A cross build's
# toolchain file, in TOOLCHAIN, is given to it too.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DMAKE_PROGRAM=... -DCXX=... [-DTOOLCHAIN=...]
#         -DMULTI_CONFIG=... -P defaults_test.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
set(toolchain "")
if(TOOLCHAIN)
    set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}" -G "${GENERATOR}"
            "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_CXX_COMPILER=${CXX}" ${toolchain} -DBUILD_TESTING=OFF
            -DHANOI_BENCHMARKS=OFF
    RESULT_VARIABLE status
    OUTPUT_VARIABLE log
    ERROR_VARIABLE log
)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "a plain configure failed:\n${log}")
endif()

set(promised HANOI_STATIC:BOOL=ON HANOI_HARDENING:BOOL=ON)
if(NOT MULTI_CONFIG)
    list(APPEND promised CMAKE_BUILD_TYPE:STRING=Release)
endif()
file(STRINGS "${WORK_DIR}/CMakeCache.txt" cache REGEX "^[A-Z_]+:[A-Z]+=")
set(failures "")
foreach(entry IN LISTS promised)
    if(NOT entry IN_LIST cache)
        string(REGEX REPLACE ":.*" "" name "${entry}")
        set(actual "${cache}")
        list(FILTER actual INCLUDE REGEX "^${name}:")
        string(APPEND failures "\n  promised ${entry}, got \"${actual}\"")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
if(NOT failures STREQUAL "")
    message(FATAL_ERROR "a plain configure does not give the promised defaults:${failures}")
endif()
message("a plain configure gives ${promised}")
