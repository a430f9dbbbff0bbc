# Configures the source tree afresh, as a plain `cmake -S . -B build` does,
# and checks that it chose what the project promises by default: an
# optimised, hardened program, linked as a static PIE, compiled as C++17.
# A second configure, given another standard, must compile with that one.
# A cross build's toolchain file, in TOOLCHAIN, is given to both.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DMAKE_PROGRAM=... -DCXX=... [-DTOOLCHAIN=...]
#         -DMULTI_CONFIG=... -P defaults_test.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
set(toolchain "")
if(TOOLCHAIN)
    set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()

# The compile commands are the only addition to a plain configure: they
# show the standard that the compiler is really given.
function(configure dir)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${dir}" -G "${GENERATOR}"
                "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_CXX_COMPILER=${CXX}" ${toolchain} -DBUILD_TESTING=OFF
                -DHANOI_BENCHMARKS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON ${ARGN}
        RESULT_VARIABLE status
        OUTPUT_VARIABLE log
        ERROR_VARIABLE log
    )
    if(NOT status EQUAL 0)
        file(REMOVE_RECURSE "${WORK_DIR}")
        message(FATAL_ERROR "a configure with \"${ARGN}\" failed:\n${log}")
    endif()
endfunction()

set(plain "${WORK_DIR}/plain")
configure("${plain}")
set(promised HANOI_STATIC:BOOL=ON HANOI_HARDENING:BOOL=ON)
if(NOT MULTI_CONFIG)
    list(APPEND promised CMAKE_BUILD_TYPE:STRING=Release)
endif()
file(STRINGS "${plain}/CMakeCache.txt" cache REGEX "^[A-Z_]+:[A-Z]+=")
set(failures "")
foreach(entry IN LISTS promised)
    if(NOT entry IN_LIST cache)
        string(REGEX REPLACE ":.*" "" name "${entry}")
        set(actual "${cache}")
        list(FILTER actual INCLUDE REGEX "^${name}:")
        string(APPEND failures "\n  promised ${entry}, got \"${actual}\"")
    endif()
endforeach()

# Each case: the folder, the standard its compile lines must name (in the
# strict form, as extensions are off), and what the user gave.
foreach(case IN ITEMS "plain;c++17" "cxx20;c++20;-DCMAKE_CXX_STANDARD=20")
    list(POP_FRONT case name wanted)
    set(dir "${WORK_DIR}/${name}")
    if(case)
        configure("${dir}" ${case})
    endif()
    if(NOT EXISTS "${dir}/compile_commands.json")
        string(APPEND failures "\n  ${GENERATOR} wrote no compile commands to read the standard from")
        continue()
    endif()
    file(READ "${dir}/compile_commands.json" commands)
    string(REGEX MATCHALL "\"command\": \"[^\"]*main\\.cpp\"" main_commands "${commands}")
    set(label "a plain configure")
    if(case)
        set(label "a configure with ${case}")
    endif()
    if(NOT main_commands)
        string(APPEND failures "\n  ${label}: no compile command for main.cpp")
    endif()
    set(wrong "")
    foreach(command IN LISTS main_commands)
        # Older compilers spell the standards by their drafts' names.
        string(REGEX REPLACE "\\+\\+1z( |$)" "++17\\1" command "${command}")
        string(REGEX REPLACE "\\+\\+2a( |$)" "++20\\1" command "${command}")
        string(REGEX MATCHALL "-std=[^ \"]+" standards "${command}")
        if(NOT standards STREQUAL "-std=${wanted}")
            list(JOIN standards " " standards)
            list(APPEND wrong "\"${standards}\"")
        endif()
    endforeach()
    if(wrong)
        list(REMOVE_DUPLICATES wrong)
        list(JOIN wrong ", " wrong)
        string(APPEND failures "\n  ${label}: main.cpp is compiled with ${wrong}, not -std=${wanted}")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
if(NOT failures STREQUAL "")
    message(FATAL_ERROR "a fresh configure does not give what the project promises:${failures}")
endif()
message("a plain configure gives ${promised} and C++17; -DCMAKE_CXX_STANDARD=20 gives C++20")
