# Runs the program once under valgrind's memcheck, standard output going to
# OUTPUT, and fails on any memory error, a definite leak, or an exit status
# other than EXPECTED_STATUS.
#   cmake -DVALGRIND=... -DPROGRAM=... -DOUTPUT=... -DEXPECTED_STATUS=... -P memcheck.cmake
if(NOT VALGRIND)
    message("valgrind is not installed (Debian: valgrind); memcheck skipped")
    return()
endif()

set(memory_error 99)
execute_process(
    COMMAND "${VALGRIND}" --quiet --error-exitcode=${memory_error} --leak-check=full
            --errors-for-leak-kinds=definite --show-leak-kinds=definite "${PROGRAM}"
    INPUT_FILE /dev/null
    OUTPUT_FILE "${OUTPUT}"
    ERROR_VARIABLE report
    RESULT_VARIABLE status
)
if(NOT status EQUAL EXPECTED_STATUS)
    message(FATAL_ERROR "memcheck: exit status ${status}, expected ${EXPECTED_STATUS}\n${report}")
endif()
message("memcheck: clean, exit status ${status}\n${report}")
