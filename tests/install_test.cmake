# Installs the build into a fresh staging prefix, then runs the installed
# program and compares what it writes with the fixture.
#   cmake -DBUILD_DIR=... -DCONFIG=... -DPREFIX=... -DBINDIR=... -DMANDIR=...
#         -DEXPECTED=... -P install_test.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --config "${CONFIG}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE log
    ERROR_VARIABLE log
)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${log}")
endif()

foreach(installed IN ITEMS "${BINDIR}/hanoi" "${MANDIR}/man1/hanoi.1")
    if(NOT EXISTS "${PREFIX}/${installed}")
        message(FATAL_ERROR "not installed: ${PREFIX}/${installed}")
    endif()
endforeach()

execute_process(
    COMMAND "${PREFIX}/${BINDIR}/hanoi"
    OUTPUT_FILE "${PREFIX}/output.txt"
    ERROR_VARIABLE err
    RESULT_VARIABLE status
)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "the installed hanoi exited with ${status}, standard error: ${err}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${PREFIX}/output.txt" "${EXPECTED}" RESULT_VARIABLE differ)
if(differ)
    file(READ "${PREFIX}/output.txt" output)
    message(FATAL_ERROR "the installed hanoi wrote something else:\n${output}")
endif()
