# Runs every row of the benchmark once, briefly, in its JSON format: the
# report must parse, name exactly the rows that DOC (doc/performance.md)
# gives, for its first count of disks, and carry nothing the rows wrote; a
# row that wrote its moves to standard output would break it. The benchmark
# must list exactly DOC's rows for each of DOC's counts. Each row must also
# have measured what it says: the writes and bytes per move the kernel
# counted, and moves, not runs, as the items it processed.
#   cmake -DBENCH=... -DDOC=doc/performance.md -P bench_test.cmake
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

# DOC's rows, "- `row`: ...", and counts, "each for 4, 8, ... and 20 disks",
# under "## Per move".
file(READ "${DOC}" doc)
string(FIND "${doc}" "\n## Per move\n" at)
if(at LESS 0)
    message(FATAL_ERROR "${DOC} has no section \"Per move\" (a contract listed in HACKING.md)")
endif()
string(SUBSTRING "${doc}" ${at} -1 section)
string(REGEX MATCHALL "\n- `[A-Za-z]+`:" documented "${section}")
string(REGEX REPLACE "\n- `([A-Za-z]+)`:" "\\1" documented "${documented}")
if(NOT section MATCHES "each for ([0-9, ]+) and ([0-9]+)[ \n]+disks")
    message(FATAL_ERROR "${DOC} no longer says which counts of disks the rows run, \"each for N, N and N disks\" "
                        "(a contract listed in HACKING.md)")
endif()
string(REGEX MATCHALL "[0-9]+" counts "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
list(GET counts 0 first_count)
set(expected_list "")
set(ROWS "")
foreach(row IN LISTS documented)
    foreach(count IN LISTS counts)
        list(APPEND expected_list "${row}/n:${count}")
    endforeach()
    list(APPEND ROWS "${row}/n:${first_count}")
endforeach()
execute_process(
    COMMAND "${BENCH}" --benchmark_list_tests=true
    OUTPUT_VARIABLE listed
    RESULT_VARIABLE status
)
string(STRIP "${listed}" listed)
string(REPLACE "\n" ";" listed "${listed}")
list(SORT listed)
list(SORT expected_list)
if(NOT status EQUAL 0 OR NOT listed STREQUAL expected_list)
    message(FATAL_ERROR "the benchmark lists \"${listed}\", ${DOC} gives \"${expected_list}\"")
endif()
list(SORT ROWS)

execute_process(
    COMMAND "${BENCH}" "--benchmark_filter=/n:${first_count}$" --benchmark_min_time=${min_time} --benchmark_format=json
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
list(SORT names)
if(NOT names STREQUAL ROWS)
    message(FATAL_ERROR "the benchmark ran \"${names}\", not \"${ROWS}\"")
endif()

# What each row writes per move, as [least, most]: the discarding buffer
# nothing, the others one write of one 32-byte line ("Move disk 1 from rod A
# to rod C\n": the disks here have one-digit numbers).
set(writes_per_move_solveDiscarding 0 0)
set(bytes_per_move_solveDiscarding 0 0)
foreach(row IN ITEMS solveToDevNull streamLoopToDevNull writeLoopToDevNull)
    set(writes_per_move_${row} 0.99 1.01)
    set(bytes_per_move_${row} 31.5 32.5)
endforeach()

# CMake's arithmetic is integer only: a JSON number as at most seven
# significant digits and a power of ten.
function(decimal number out_digits out_exponent)
    if(NOT number MATCHES "^([0-9]+)(\\.([0-9]*))?([eE]([-+]?)0*([0-9]+))?$")
        message(FATAL_ERROR "\"${number}\" is not a number this test can read")
    endif()
    string(LENGTH "${CMAKE_MATCH_3}" fraction)
    set(exponent "${CMAKE_MATCH_5}${CMAKE_MATCH_6}")
    if(exponent STREQUAL "" OR exponent STREQUAL "+")
        set(exponent 0)
    endif()
    string(REGEX REPLACE "^0+(.)" "\\1" digits "${CMAKE_MATCH_1}${CMAKE_MATCH_3}")
    string(LENGTH "${digits}" length)
    if(length GREATER 7)
        math(EXPR exponent "${exponent} - ${fraction} + ${length} - 7")
        string(SUBSTRING "${digits}" 0 7 digits)
    else()
        math(EXPR exponent "${exponent} - ${fraction}")
    endif()
    set(${out_digits} ${digits} PARENT_SCOPE)
    set(${out_exponent} ${exponent} PARENT_SCOPE)
endfunction()

foreach(index RANGE ${last})
    string(JSON name GET "${report}" benchmarks ${index} name)
    string(JSON error ERROR_VARIABLE no_error GET "${report}" benchmarks ${index} error_message)
    if(NOT no_error)
        message(FATAL_ERROR "${name} failed: ${error}")
    endif()
    if(NOT name MATCHES "^([A-Za-z]+)/n:([0-9]+)$")
        message(FATAL_ERROR "${name} is not a row name and a disk count")
    endif()
    set(row "${CMAKE_MATCH_1}")
    math(EXPR moves "(1 << ${CMAKE_MATCH_2}) - 1")

    foreach(counter IN ITEMS writes_per_move bytes_per_move)
        if(NOT DEFINED ${counter}_${row})
            message(FATAL_ERROR "no ${counter} is expected of ${row}")
        endif()
        string(JSON value ERROR_VARIABLE missing GET "${report}" benchmarks ${index} ${counter})
        if(missing)
            message(FATAL_ERROR "${name} has no ${counter}")
        endif()
        list(GET ${counter}_${row} 0 least)
        list(GET ${counter}_${row} 1 most)
        if(value LESS least OR value GREATER most)
            message(FATAL_ERROR "${name}: ${counter} is ${value}, not in [${least}, ${most}]")
        endif()
    endforeach()

    # items_per_second is the items over the CPU time, cpu_time the CPU time
    # per iteration: their product is the items of one iteration, its moves.
    string(JSON unit GET "${report}" benchmarks ${index} time_unit)
    if(NOT unit STREQUAL "ns")
        message(FATAL_ERROR "${name} is timed in ${unit}, not ns")
    endif()
    string(JSON rate GET "${report}" benchmarks ${index} items_per_second)
    string(JSON cpu_time GET "${report}" benchmarks ${index} cpu_time)
    decimal(${rate} rate_digits rate_exponent)
    decimal(${cpu_time} time_digits time_exponent)
    # Within 1%: 99 moves <= 100 * rate * cpu_time / 1e9 <= 101 moves.
    math(EXPR claimed "100 * ${rate_digits} * ${time_digits}")
    math(EXPR exponent "${rate_exponent} + ${time_exponent} - 9")
    # The power of ten moves to whichever side keeps it whole.
    set(scale 1)
    if(exponent LESS 0)
        math(EXPR zeros "-(${exponent})")
        string(REPEAT 0 ${zeros} zeros)
        set(scale "1${zeros}")
    elseif(exponent GREATER 6)
        message(FATAL_ERROR "${name}: ${rate} items/s over ${cpu_time} ns is far more than ${moves} moves")
    elseif(exponent GREATER 0)
        string(REPEAT 0 ${exponent} zeros)
        math(EXPR claimed "${claimed} * 1${zeros}")
    endif()
    math(EXPR least "99 * ${moves} * ${scale}")
    math(EXPR most "101 * ${moves} * ${scale}")
    if(claimed LESS least OR claimed GREATER most)
        message(
            FATAL_ERROR
                "${name}: ${rate} items/s over ${cpu_time} ns an iteration is not ${moves} moves an iteration"
        )
    endif()
endforeach()
message("${BENCH}: ${names}")
