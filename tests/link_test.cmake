# Checks how the program is linked against what the toolchain can do, asked
# here rather than of the build's own probes, so that a probe that wrongly
# fails cannot quietly take its check along. With KIND static (HANOI_STATIC
# on, no sanitizer): where the compiler finds rcrt1.o, libc.a and
# libstdc++.a, the program must be a static PIE (type DYN, no interpreter);
# where the linker packs the relative relocations of a small static PIE that
# then runs, the program's must be packed (RELR); and it must not keep the
# static libraries' functions that --gc-sections drops from a link of its
# own objects; where a static PIE is not possible, it must be a dynamic one.
# With KIND dynamic it must name an interpreter. FLAGS are the
# compiler and linker flags that the build links with; the small program
# runs through EMULATOR where one is given.
#   cmake -DCXX=... -DFLAGS=... -DREADELF=... -DPROGRAM=... -DOBJECTS=a.o;... [-DEMULATOR=qemu-...;args]
#         -DKIND=static|dynamic -DWORK_DIR=... -P link_test.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT READELF)
    message("readelf is not installed (Debian: binutils); link check skipped")
    return()
endif()
include("${CMAKE_CURRENT_LIST_DIR}/elf_headers.cmake")
elf_headers("${PROGRAM}" headers)

if(KIND STREQUAL "dynamic")
    if(NOT headers MATCHES "\n +INTERP ")
        message(FATAL_ERROR "${PROGRAM} names no interpreter, though it was to be linked dynamically:\n${headers}")
    endif()
    message("${PROGRAM}: linked dynamically")
    return()
endif()

separate_arguments(flags UNIX_COMMAND "${FLAGS}")
set(missing "")
foreach(part IN ITEMS rcrt1.o libc.a libstdc++.a)
    # The compiler prints the name back, not a path, when it has no such file.
    execute_process(COMMAND "${CXX}" ${flags} -print-file-name=${part} OUTPUT_VARIABLE found
                                                                        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}")
        list(APPEND missing ${part})
    endif()
endforeach()
if(missing)
    # No static PIE is possible: the build must have fallen back to a dynamic one.
    list(JOIN missing ", " missing)
    if(NOT headers MATCHES "Type: +DYN " OR NOT headers MATCHES "\n +INTERP ")
        message(FATAL_ERROR "${PROGRAM} is not a dynamic PIE, though ${CXX} finds no ${missing}:\n${headers}")
    endif()
    message("${PROGRAM}: a dynamic PIE, as ${CXX} finds no ${missing} for a static one")
    return()
endif()

set(failures "")
if(NOT headers MATCHES "Type: +DYN ")
    string(APPEND failures "\n  not a PIE")
endif()
if(headers MATCHES "\n +INTERP ")
    string(APPEND failures "\n  it names an interpreter: linked dynamically, though the toolchain links a static PIE")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/packed.cpp" "#include <cstdio>\nint main() { return std::puts(\"packed\") < 0; }\n")
execute_process(
    COMMAND "${CXX}" ${flags} -fPIE -static-pie -Wl,-z,pack-relative-relocs "${WORK_DIR}/packed.cpp" -o
            "${WORK_DIR}/packed"
    RESULT_VARIABLE status
    OUTPUT_QUIET ERROR_QUIET
)
set(packs OFF)
if(status EQUAL 0)
    # Some linkers take the option and only warn that they ignore it, and a
    # C library older than glibc 2.36 links it but cannot start the program.
    execute_process(COMMAND "${READELF}" -W --dynamic "${WORK_DIR}/packed" OUTPUT_VARIABLE dynamic)
    execute_process(COMMAND ${EMULATOR} "${WORK_DIR}/packed" OUTPUT_VARIABLE output RESULT_VARIABLE status
                    ERROR_QUIET)
    if(dynamic MATCHES "\\(RELR\\) " AND status EQUAL 0 AND output STREQUAL "packed\n")
        set(packs ON)
        if(NOT headers MATCHES "\\(RELR\\) ")
            string(APPEND failures "\n  its relocations are not packed, though the linker packs a static PIE's")
        endif()
    endif()
endif()

# The static libraries are built one function to a section: the linker
# names each that it drops, and the program must define almost none of
# them. Some are only copies of a function that another file's section
# defines, and stay.
execute_process(
    COMMAND "${CXX}" ${flags} -static-pie -Wl,--gc-sections -Wl,--print-gc-sections ${OBJECTS} -o
            "${WORK_DIR}/collected"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE log
    ERROR_VARIABLE log
)
set(judged "")
if(NOT status EQUAL 0)
    string(APPEND failures "\n  its objects do not link as a static PIE with --gc-sections:\n${log}")
else()
    string(REGEX MATCHALL "removing unused section '\\.text\\.[^'[]+" dropped "${log}")
    list(TRANSFORM dropped REPLACE "^removing unused section '\\.text\\." "")
    list(TRANSFORM dropped REPLACE "^(unlikely|hot|startup|exit)\\." "")
    list(REMOVE_DUPLICATES dropped)
    execute_process(COMMAND "${READELF}" -W --syms "${PROGRAM}" OUTPUT_VARIABLE symbols)
    if(dropped AND symbols MATCHES "Symbol table '\\.symtab'")
        string(REGEX MATCHALL "[0-9]+ [^ \n]+\n" defined "${symbols}")
        list(TRANSFORM defined REPLACE "^[0-9]+ ([^ \n]+)\n$" "\\1")
        set(absent ${dropped})
        list(REMOVE_ITEM absent ${defined})
        list(LENGTH dropped all)
        list(LENGTH absent gone)
        math(EXPR kept "${all} - ${gone}")
        set(judged "; keeps ${kept} of the ${all} functions --gc-sections drops")
        if(kept GREATER_EQUAL gone)
            set(present ${dropped})
            list(REMOVE_ITEM present ${absent})
            list(SUBLIST present 0 5 some)
            list(JOIN some ", " some)
            string(APPEND failures "\n  it keeps ${kept} of the ${all} functions that --gc-sections drops "
                                   "from its objects' link, such as ${some}"
            )
        endif()
    else()
        set(judged "; no symbols to judge --gc-sections by")
    endif()
endif()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} is not linked as this toolchain can link it:${failures}\n${headers}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
message("${PROGRAM}: a static PIE; relocations packed: ${packs}${judged}")
