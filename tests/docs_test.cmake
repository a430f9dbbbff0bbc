# Checks what the README, doc/behaviour.md and the man page quote of the
# program against the program itself: its output (the README's example),
# its size in bytes, its exit statuses and its diagnostics. The program is
# run twice, cleanly and onto a full device, through EMULATOR where one is
# given.
#   cmake -DPROGRAM=... [-DEMULATOR=qemu-...;args] -DREADME=... -DBEHAVIOUR=... -DPAGE=...
#         -DWORK_DIR=... -P docs_test.cmake
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" OUTPUT_FILE "${WORK_DIR}/output.txt" RESULT_VARIABLE clean_status)
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" OUTPUT_FILE /dev/full ERROR_VARIABLE message
                RESULT_VARIABLE failed_status
)
file(READ "${WORK_DIR}/output.txt" output)
string(LENGTH "${output}" size)
string(STRIP "${message}" message)
if(NOT clean_status EQUAL 0 OR NOT failed_status EQUAL 1 OR NOT message MATCHES "^(hanoi: write error): (.+)$")
    message(FATAL_ERROR "the program itself misbehaves: ${clean_status}, ${failed_status}, \"${message}\"")
endif()
# What it prints, as a document may quote it: whole, with the reason as a
# placeholder, or without a reason, as when the system gives none.
set(diagnostics "${message}" "${CMAKE_MATCH_1}: reason" "${CMAKE_MATCH_1}: REASON" "${CMAKE_MATCH_1}")
set(statuses ${clean_status} ${failed_status})

set(failures "")
macro(fail text)
    string(APPEND failures "\n  ${text}")
endmacro()

# Claims of size, of exit status and quoted diagnostics in TEXT, from DOC.
function(check_claims doc text)
    string(REGEX REPLACE "[ \n]+" " " prose "${text}")
    string(REGEX MATCHALL "[0-9,]+ bytes" claims "${prose}")
    foreach(claim IN LISTS claims)
        if(NOT claim STREQUAL "${size} bytes")
            fail("${doc} says \"${claim}\"; the output is ${size} bytes")
        endif()
    endforeach()
    string(REGEX MATCHALL "status [0-9]+" claims "${prose}")
    foreach(claim IN LISTS claims)
        string(REGEX REPLACE "status " "" status "${claim}")
        if(NOT status IN_LIST statuses)
            fail("${doc} says \"${claim}\"; the program exits with ${statuses}")
        endif()
    endforeach()
    foreach(quoted IN LISTS ARGN)
        if(NOT quoted IN_LIST diagnostics)
            fail("${doc} quotes \"${quoted}\", which the program never prints")
        endif()
    endforeach()
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The README: its first block is the output. Every claim of it and of
# BEHAVIOUR, whose drawing of the moves tests/drawing_test.py checks.
file(READ "${README}" readme)
if(NOT readme MATCHES "```\n([^`]*)```")
    fail("the README has no block of example output")
elseif(NOT CMAKE_MATCH_1 STREQUAL output)
    fail("the README's example output is\n${CMAKE_MATCH_1}instead of\n${output}")
endif()
file(READ "${BEHAVIOUR}" behaviour)
foreach(doc IN ITEMS readme behaviour)
    string(REGEX REPLACE "[ \n]+" " " prose "${${doc}}")
    string(REGEX MATCHALL "`hanoi: [^`]*`" quoted "${prose}")
    string(REPLACE "`" "" quoted "${quoted}")
    check_claims("the ${doc} file" "${prose}" ${quoted})
endforeach()

# The man page: each statement of a diagnostic, its markup taken away, and
# the statuses under EXIT STATUS, which must be exactly the program's.
file(READ "${PAGE}" page)
string(REGEX MATCHALL "[^\n]*hanoi: [^\n]*" quoted "${page}")
set(texts "")
foreach(line IN LISTS quoted)
    string(REGEX REPLACE "^\\.[A-Z]+ " "" line "${line}")
    string(REGEX REPLACE "\\\\\\(lq|\\\\\\(rq|\"|[.,;]$" "" line "${line}")
    string(REGEX REPLACE "  +" " " line "${line}")
    string(STRIP "${line}" line)
    list(APPEND texts "${line}")
endforeach()
# BUGS tells of the C library's start-up, not of the program: it is left out
# of the claims (tests/program_test.cpp holds what it says to what it measures).
string(FIND "${page}" "\n.SH BUGS\n" bugs_at)
set(page_without_bugs "${page}")
if(bugs_at GREATER_EQUAL 0)
    string(SUBSTRING "${page}" 0 ${bugs_at} page_without_bugs)
    math(EXPR body_at "${bugs_at} + 9")
    string(SUBSTRING "${page}" ${body_at} -1 rest)
    # Up to the next section, which the claims read again, or the end.
    string(FIND "${rest}" "\n.SH " next_at)
    if(next_at GREATER_EQUAL 0)
        string(SUBSTRING "${rest}" ${next_at} -1 rest)
        string(APPEND page_without_bugs "${rest}")
    endif()
endif()
string(REGEX REPLACE "\\\\f[BIRP]|\\\\" "" plain "${page_without_bugs}")
check_claims("the man page" "${plain}" ${texts})
if(NOT page MATCHES "\n\\.SH EXIT STATUS\n(.*)\n\\.SH ")
    fail("the man page has no section EXIT STATUS, which docs holds to the program's statuses (a contract listed in HACKING.md)")
endif()
string(REGEX MATCHALL "\\.TP\n\\.B [0-9]+\n" listed "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\\.TP\n\\.B ([0-9]+)\n" "\\1" listed "${listed}")
if(NOT listed STREQUAL "${statuses}")
    fail("the man page lists the exit statuses \"${listed}\"; the program's are \"${statuses}\"")
endif()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "the documents say what the program does not do:${failures}")
endif()
message("README and man page agree with the program: ${size} bytes, statuses ${statuses}, \"${message}\"")
