# Counts the instructions of one whole run under callgrind, in an empty
# environment, and holds them to ROW of the docs' table of start-up
# instructions, within 2%. The count depends on the C library, so where it is
# not the release the table was measured on (named in the table's marker),
# the check is skipped.
#   cmake -DVALGRIND=... -DENV=... -DPROGRAM=... -DDOC=doc/performance.md -DROW="hanoi, ..." -P startup_test.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT VALGRIND OR NOT ENV)
    message("valgrind or env is not installed (Debian: valgrind, coreutils); start-up check skipped")
    return()
endif()
file(READ "${DOC}" doc)
set(marker "<!-- start-up instructions:")
if(NOT doc MATCHES "${marker}[^>]*glibc ([0-9]+\\.[0-9]+)")
    message(FATAL_ERROR "${DOC} lost the marker \"${marker} ... glibc X.Y\" above the table of start-up instructions "
                        "(a contract listed in HACKING.md)")
endif()
set(measured_glibc ${CMAKE_MATCH_1})
string(FIND "${doc}" "${marker}" at)
string(SUBSTRING "${doc}" ${at} -1 table)
string(REGEX REPLACE "([][.*+?^$()|\\])" "\\\\\\1" row_pattern "${ROW}")
if(NOT table MATCHES "\n\\| ${row_pattern} \\|([^\n]*\\|)? ([0-9,]+) \\|\n")
    message(FATAL_ERROR "${DOC}'s table of start-up instructions has no row \"| ${ROW} | ... | N |\" "
                        "(a contract listed in HACKING.md)")
endif()
string(REPLACE "," "" stated "${CMAKE_MATCH_2}")

execute_process(COMMAND getconf GNU_LIBC_VERSION OUTPUT_VARIABLE glibc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT glibc STREQUAL "glibc ${measured_glibc}")
    message("${DOC} gives the counts for glibc ${measured_glibc}, this is ${glibc}; start-up check skipped")
    return()
endif()

execute_process(
    COMMAND "${ENV}" -i "${VALGRIND}" --tool=callgrind --callgrind-out-file=/dev/null "${PROGRAM}"
    OUTPUT_FILE /dev/null
    ERROR_VARIABLE log
    RESULT_VARIABLE status
)
if(NOT status EQUAL 0 OR NOT log MATCHES "Collected : ([0-9]+)")
    message(FATAL_ERROR "callgrind could not count ${PROGRAM} (status ${status}):\n${log}")
endif()
set(counted ${CMAKE_MATCH_1})
math(EXPR low "${stated} * 98 / 100")
math(EXPR high "${stated} * 102 / 100")
if(counted LESS low OR counted GREATER high)
    message(FATAL_ERROR "${PROGRAM} runs ${counted} instructions with env -i; ${DOC} says ${stated} for \"${ROW}\": "
                        "measure it again and mend the table")
endif()
message("${PROGRAM}: ${counted} instructions with env -i, within 2% of the ${stated} that ${DOC} gives")
