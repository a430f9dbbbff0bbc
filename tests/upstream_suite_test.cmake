# Runs the autopkgtest SCRIPT (debian/tests/upstream-suite), from the source
# tree as autopkgtest does, with PROGRAM in place of /usr/bin/hanoi: the
# script must pass only a suite whose tests run that program, and fail a
# failing suite and a testbed without what the suite requires. The suite
# itself would take longer to build and run than every other test, so the
# script's cmake configures it for real but builds nothing, and its ctest
# lists the suite's tests and their commands, then answers with the case's
# verdict.
#   cmake -DSCRIPT=... -DSOURCE_DIR=... -DPROGRAM=... -DCTEST=... -DGTEST=ON|OFF -DWORK_DIR=...
#         -P upstream_suite_test.cmake
cmake_minimum_required(VERSION 3.25)
# What the script and the suite need of the testbed (debian/tests/control).
find_program(SH sh)
find_program(NINJA ninja)
find_program(PYTHON3 python3)
foreach(need IN ITEMS SH NINJA PYTHON3 GTEST)
    if(NOT ${need})
        string(TOLOWER "${need}" need)
        message("no ${need} for the suite that ${SCRIPT} configures; upstream-suite check skipped")
        return()
    endif()
endforeach()

function(sh_quote out word)
    string(REPLACE "'" "'\\''" word "${word}")
    set(${out} "'${word}'" PARENT_SCOPE)
endfunction()

# Each case: its name, a setting of the testbed (cmake arguments), what the
# suite answers ("run": ctest runs what there is), and whether the script
# must pass. The cases share one testbed, which only the first configures
# afresh, so each case first undoes every case's setting; the suite with no
# tests comes first, before any case has left tests listed in it.
set(cases
    "suite with no tests|-DBUILD_TESTING=OFF|run|fail"
    "installed program||0|pass"
    "failing suite||8|fail"
    "testbed without GoogleTest|-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON|0|fail"
    "testbed without python3|-DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON|0|fail"
)
set(undo "")
foreach(case IN LISTS cases)
    if(case MATCHES "\\|-D([^=|]+)=")
        string(APPEND undo " -U${CMAKE_MATCH_1}")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/tmp")
file(READ "${SCRIPT}" script)
sh_quote(program "${PROGRAM}")
string(REPLACE "/usr/bin/hanoi" "${program}" script "${script}")
file(WRITE "${WORK_DIR}/upstream-suite" "${script}")
sh_quote(cmake "${CMAKE_COMMAND}")
sh_quote(ctest "${CTEST}")
set(failures "")
set(index 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(LENGTH case fields)
    if(NOT fields EQUAL 4)
        message(FATAL_ERROR "a case is name|setting|answer|verdict, and none holds a \"|\": ${case}")
    endif()
    list(GET case 0 name)
    list(GET case 1 setting)
    list(GET case 2 answer)
    list(GET case 3 verdict)
    math(EXPR index "${index} + 1")
    set(tools "${WORK_DIR}/${index}")
    set(listing "${tools}/tests.txt")
    sh_quote(listing_word "${listing}")
    file(WRITE "${tools}/cmake" "#!/bin/sh\n[ \"$1\" != --build ] || exit 0\nexec ${cmake} \"$@\"${undo} ${setting}\n")
    if(answer STREQUAL "run")
        # ctest itself, on a suite that has nothing to run.
        file(WRITE "${tools}/ctest" "#!/bin/sh\nexec ${ctest} \"$@\"\n")
    else()
        file(WRITE "${tools}/ctest" "#!/bin/sh\n${ctest} \"$@\" -N -V >${listing_word} || exit\nexit ${answer}\n")
    endif()
    file(CHMOD "${tools}/cmake" "${tools}/ctest" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env "PATH=${tools}:$ENV{PATH}" "AUTOPKGTEST_TMP=${WORK_DIR}/tmp" "${SH}"
                "${WORK_DIR}/upstream-suite"
        WORKING_DIRECTORY "${SOURCE_DIR}"
        RESULT_VARIABLE status
        OUTPUT_VARIABLE log
        ERROR_VARIABLE log
    )
    # The end of the log is where the script stopped.
    string(LENGTH "${log}" length)
    if(length GREATER 1500)
        math(EXPR start "${length} - 1500")
        string(SUBSTRING "${log}" ${start} -1 log)
    endif()
    string(STRIP "${log}" log)
    if(verdict STREQUAL "pass" AND NOT status EQUAL 0)
        string(APPEND failures "\n  it fails the ${name}: ${log}")
    elseif(verdict STREQUAL "fail" AND status EQUAL 0)
        string(APPEND failures "\n  it passes a ${name}")
    elseif(verdict STREQUAL "pass" AND NOT EXISTS "${listing}")
        string(APPEND failures "\n  it runs no ctest")
    elseif(verdict STREQUAL "pass")
        # The suite's tests are given the program they run as -DPROGRAM=.
        file(READ "${listing}" tests)
        string(FIND "${tests}" "\"-DPROGRAM=${PROGRAM}\"" at)
        if(at EQUAL -1)
            string(REGEX MATCHALL "\"-DPROGRAM=[^\"]*\"" runs "${tests}")
            list(TRANSFORM runs REPLACE "^\"-DPROGRAM=(.*)\"$" "\\1")
            list(REMOVE_DUPLICATES runs)
            list(JOIN runs ", " runs)
            if(runs STREQUAL "")
                set(runs "no program")
            endif()
            string(APPEND failures "\n  its suite runs ${runs}, not /usr/bin/hanoi (here ${PROGRAM})")
        endif()
    endif()
endforeach()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${SCRIPT} misjudges:${failures}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
message("${SCRIPT} passes only a suite that tests /usr/bin/hanoi, and fails one that fails or lacks what it needs")
