# Runs the autopkgtest SCRIPT (debian/tests/installed-program), from the
# source tree as autopkgtest does, against the program and against
# wrappers of it that each break one of its promises: the script must pass
# the program and fail every wrapper. It runs /usr/bin/hanoi, so a copy of
# it runs the program or a wrapper there instead, through EMULATOR where
# one is given.
#   cmake -DSCRIPT=... -DSOURCE_DIR=... -DPROGRAM=... [-DEMULATOR=qemu-...;args] -DWORK_DIR=...
#         -P autopkgtest_test.cmake
cmake_minimum_required(VERSION 3.25)
find_program(SH sh)
if(NOT SH)
    message("no sh to run ${SCRIPT} with; autopkgtest check skipped")
    return()
endif()
file(READ "${SCRIPT}" script)
if(NOT script MATCHES "/usr/bin/hanoi")
    message(FATAL_ERROR "${SCRIPT} no longer runs /usr/bin/hanoi: tell this test how it finds the program")
endif()

# Each word quoted for sh.
set(run "")
foreach(word IN LISTS EMULATOR PROGRAM)
    string(REPLACE "'" "'\\''" word "${word}")
    string(APPEND run " '${word}'")
endforeach()

# Each case: its name, what the wrapper does, and whether the script must
# pass it. Each wrapper breaks one check of the script and no other, so that
# a check taken out leaves its wrapper passing: the clean run's lapses come
# only after a clean run, and a failed run keeps the program's status.
set(cases
    "program|exec ${run} \"$@\"|pass"
    "fails after a clean run|${run} \"$@\" && exit 2|fail"
    "writes on standard error|${run} \"$@\" && echo 'hanoi: done' >&2|fail"
    "writes a line more|${run} \"$@\" && echo|fail"
    "exits 0 on a write error|${run} \"$@\"\nexit 0|fail"
    "exits 2 on a write error|${run} \"$@\" && exit\nexit 2|fail"
    "says nothing of a write error|exec ${run} \"$@\" 2>/dev/null|fail"
    "gives a wrong reason for a write error|${run} \"$@\" 2>/dev/null && exit\necho 'hanoi: write error: Input/output error' >&2\nexit 1|fail"
)
file(REMOVE_RECURSE "${WORK_DIR}")
set(failures "")
set(index 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(LENGTH case fields)
    if(NOT fields EQUAL 3)
        message(FATAL_ERROR "a case is name|body|verdict, and a body holds no \"|\": ${case}")
    endif()
    list(GET case 0 name)
    list(GET case 1 body)
    list(GET case 2 verdict)
    math(EXPR index "${index} + 1")
    set(dir "${WORK_DIR}/${index}")
    file(MAKE_DIRECTORY "${dir}/tmp")
    file(WRITE "${dir}/hanoi" "#!/bin/sh\n${body}\n")
    file(CHMOD "${dir}/hanoi" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    string(REPLACE "'" "'\\''" wrapper "${dir}/hanoi")
    string(REPLACE "/usr/bin/hanoi" "'${wrapper}'" copy "${script}")
    file(WRITE "${dir}/installed-program" "${copy}")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env "AUTOPKGTEST_TMP=${dir}/tmp" "${SH}" "${dir}/installed-program"
        WORKING_DIRECTORY "${SOURCE_DIR}"
        RESULT_VARIABLE status
        OUTPUT_VARIABLE log
        ERROR_VARIABLE log
    )
    string(STRIP "${log}" log)
    if(verdict STREQUAL "pass" AND NOT status EQUAL 0)
        string(APPEND failures "\n  it fails the ${name}: ${log}")
    elseif(verdict STREQUAL "fail" AND status EQUAL 0)
        string(APPEND failures "\n  it passes a program that ${name}: ${log}")
    endif()
endforeach()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${SCRIPT} misjudges:${failures}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
message("${SCRIPT} passes the program and fails each wrapper that breaks a promise of it")
