# Runs every row of the benchmark once, briefly, in its JSON format: the
# report must parse, name exactly the expected rows, and carry nothing the
# rows wrote; a row that wrote its moves to standard output would break it.
#   cmake -DBENCH=... -DROWS=a/n:4;b/n:4;... -P bench_test.cmake
cmake_minimum_required(VERSION 3.25)
# Google Benchmark 1.8 and later want the minimum time with its unit, and
# warn without one; 1.7 refuses the unit. Asked of the library, running nothing.
execute_process(
    COMMAND "${BENCH}" --benchmark_list_tests=true "--benchmark_filter=^$" --benchmark_min_time=0.001s
    RESULT_VARIABLE takes_unit
    OUTPUT_QUIET ERROR_QUIET
)
if(takes_unit EQUAL 0)
    set(min_time 0.001s)
else()
    set(min_time 0.001)
endif()
execute_process(
    COMMAND "${BENCH}" "--benchmark_filter=/n:4$" --benchmark_min_time=${min_time} --benchmark_format=json
    OUTPUT_VARIABLE report
    ERROR_VARIABLE err
    RESULT_VARIABLE status
)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${BENCH} exited with ${status}:\n${err}")
endif()
# Only the library's own notes on the machine and its build may reach
# standard error, never a complaint about the flags.
string(REGEX REPLACE "\\*\\*\\*WARNING\\*\\*\\*[^\n]*" "" complaints "${err}")
string(STRIP "${complaints}" complaints)
if(NOT complaints STREQUAL "")
    message(FATAL_ERROR "${BENCH} complained on standard error:\n${err}")
endif()
if(report MATCHES "Move disk")
    message(FATAL_ERROR "a row wrote moves into the report:\n${report}")
endif()
string(JSON count ERROR_VARIABLE parse_error LENGTH "${report}" benchmarks)
if(parse_error)
    message(FATAL_ERROR "the report is not JSON (${parse_error}):\n${report}")
endif()
set(names "")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
    string(JSON name GET "${report}" benchmarks ${index} name)
    list(APPEND names "${name}")
endforeach()
if(NOT names STREQUAL ROWS)
    message(FATAL_ERROR "the benchmark ran \"${names}\", not \"${ROWS}\"")
endif()
message("${BENCH}: ${names}")
