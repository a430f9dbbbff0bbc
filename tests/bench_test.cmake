# Runs every row of the benchmark once, briefly, in its JSON format: the
# report must parse, name exactly the expected rows, and carry nothing the
# rows wrote; a row that wrote its moves to standard output would break it.
#   cmake -DBENCH=... -DROWS=a/n:4;b/n:4;... -P bench_test.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(
    COMMAND "${BENCH}" "--benchmark_filter=/n:4$" --benchmark_min_time=0.001 --benchmark_format=json
    OUTPUT_VARIABLE report
    ERROR_VARIABLE err
    RESULT_VARIABLE status
)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${BENCH} exited with ${status}:\n${err}")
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
