# Runs PROGRAM with ARGS and passes only if it exits with status 0 and its
# standard output matches PATTERN. (CTest's PASS_REGULAR_EXPRESSION alone
# would let a failing exit status through.)
#   cmake -DPROGRAM=... -DARGS=a;b;... -DPATTERN=... -P run_and_match.cmake
execute_process(
    COMMAND "${PROGRAM}" ${ARGS}
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    RESULT_VARIABLE status
)
if(NOT status EQUAL 0 OR NOT out MATCHES "${PATTERN}")
    message(FATAL_ERROR "${PROGRAM}: exit status ${status}, expected 0; output matching \"${PATTERN}\""
                        "\nstandard output:\n${out}\nstandard error:\n${err}"
    )
endif()
