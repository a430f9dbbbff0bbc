# Installs the build into a staging prefix of its own, checks that every file
# the package expects is there, then runs the installed program (through
# EMULATOR, where one is given) and compares what it writes with the fixture.
#   cmake -DBUILD_DIR=... -DCONFIG=... -DSTAGE_PARENT=... -DFILES=a;b;... -DPROGRAM=bin/hanoi
#         [-DEMULATOR=qemu-...;args] -DEXPECTED=... -P install_test.cmake
# The default component is named so that cmake --install writes its manifest
# beside the build's own (install_manifest.txt) instead of over it.
string(RANDOM LENGTH 12 run)
set(prefix "${STAGE_PARENT}/install-stage-${run}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" --config "${CONFIG}" --component
            Unspecified
    RESULT_VARIABLE status
    OUTPUT_VARIABLE log
    ERROR_VARIABLE log
)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${log}")
endif()

foreach(installed IN LISTS FILES)
    if(NOT EXISTS "${prefix}/${installed}")
        message(FATAL_ERROR "not installed: ${prefix}/${installed}")
    endif()
endforeach()

execute_process(
    COMMAND ${EMULATOR} "${prefix}/${PROGRAM}"
    OUTPUT_FILE "${prefix}/output.txt"
    ERROR_VARIABLE err
    RESULT_VARIABLE status
)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "the installed hanoi exited with ${status}, standard error: ${err}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${prefix}/output.txt" "${EXPECTED}" RESULT_VARIABLE differ)
if(differ)
    file(READ "${prefix}/output.txt" output)
    message(FATAL_ERROR "the installed hanoi wrote something else:\n${output}")
endif()
file(REMOVE_RECURSE "${prefix}")
