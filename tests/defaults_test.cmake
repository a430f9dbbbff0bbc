# Configures the source tree afresh and checks what it chose. CASE plain:
# as a plain `cmake -S . -B build` does, which must give what the project
# promises by default: an optimised, hardened program, linked as a static
# PIE, compiled as C++17. CASE cxx20: given another standard, it must
# compile with that one. A cross build's toolchain file, in TOOLCHAIN, is
# given to both. The two are separate tests so that they run side by side.
#   cmake -DCASE=plain|cxx20 -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DMAKE_PROGRAM=... -DCXX=...
#         [-DTOOLCHAIN=...] -DMULTI_CONFIG=... -P defaults_test.cmake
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

# The case: its name, the standard its compile lines must name (in the
# strict form, as extensions are off), and what the user gave.
if(CASE STREQUAL "plain")
    set(case plain c++17)
elseif(CASE STREQUAL "cxx20")
    set(case cxx20 c++20 -DCMAKE_CXX_STANDARD=20)
else()
    message(FATAL_ERROR "no case \"${CASE}\": plain or cxx20")
endif()
set(failures "")
list(POP_FRONT case name wanted)
set(dir "${WORK_DIR}/${name}")
configure("${dir}" ${case})
set(label "a configure with ${case}")
set(promised "")
if(name STREQUAL "plain")
    set(label "a plain configure")
    set(promised HANOI_STATIC:BOOL=ON HANOI_HARDENING:BOOL=ON)
    if(NOT MULTI_CONFIG)
        list(APPEND promised CMAKE_BUILD_TYPE:STRING=Release)
    endif()
    file(STRINGS "${dir}/CMakeCache.txt" cache REGEX "^[A-Z_]+:[A-Z]+=")
    foreach(entry IN LISTS promised)
        if(NOT entry IN_LIST cache)
            string(REGEX REPLACE ":.*" "" entry_name "${entry}")
            set(actual "${cache}")
            list(FILTER actual INCLUDE REGEX "^${entry_name}:")
            string(APPEND failures "\n  promised ${entry}, got \"${actual}\"")
        endif()
    endforeach()
endif()

set(main_commands "")
if(EXISTS "${dir}/compile_commands.json")
    file(READ "${dir}/compile_commands.json" commands)
    string(REGEX MATCHALL "\"command\": \"[^\"]*main\\.cpp\"" main_commands "${commands}")
    if(NOT main_commands)
        string(APPEND failures "\n  ${label}: no compile command for main.cpp")
    endif()
else()
    string(APPEND failures "\n  ${GENERATOR} wrote no compile commands to read the standard from")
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

file(REMOVE_RECURSE "${WORK_DIR}")
if(NOT failures STREQUAL "")
    message(FATAL_ERROR "a fresh configure does not give what the project promises:${failures}")
endif()
message("${label} compiles main.cpp with -std=${wanted}; the cache holds ${promised}")
