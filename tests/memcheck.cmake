# Runs the program once under valgrind's memcheck, standard output going to
# OUTPUT. Passes only if the program exits with EXPECTED_STATUS, writes
# exactly MESSAGE (a line, or nothing) on standard error, and valgrind's own
# report, kept apart in a file, shows no memory error and no definite leak.
#   cmake -DVALGRIND=... -DPROGRAM=... -DOUTPUT=... -DEXPECTED_STATUS=... -DMESSAGE=...
#         -DREPORT=... -P memcheck.cmake
if(NOT VALGRIND)
    message("valgrind is not installed (Debian: valgrind); memcheck skipped")
    return()
endif()

set(expected_err "")
if(NOT MESSAGE STREQUAL "")
    set(expected_err "${MESSAGE}\n")
endif()
file(REMOVE "${REPORT}")
execute_process(
    COMMAND "${VALGRIND}" --quiet "--log-file=${REPORT}" --error-exitcode=99 --leak-check=full
            --errors-for-leak-kinds=definite --show-leak-kinds=definite "${PROGRAM}"
    INPUT_FILE /dev/null
    OUTPUT_FILE "${OUTPUT}"
    ERROR_VARIABLE err
    RESULT_VARIABLE status
)
set(report "")
if(EXISTS "${REPORT}")
    file(READ "${REPORT}" report)
endif()
if(NOT status EQUAL EXPECTED_STATUS OR NOT err STREQUAL expected_err OR NOT report STREQUAL "")
    message(
        FATAL_ERROR
            "memcheck: exit status ${status}, expected ${EXPECTED_STATUS}\n"
            "standard error: \"${err}\", expected \"${expected_err}\"\nvalgrind's report:\n${report}"
    )
endif()
message("memcheck: clean, exit status ${status}")
