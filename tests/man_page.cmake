# Checks the man page: its header must give this release's date and
# version, groff must render it without a single warning, and its example
# must show the program's output exactly: the same lines, in the same order,
# and nothing else between the command and the next prompt.
#   cmake -DGROFF=... -DPAGE=... -DEXPECTED=... -DDATE=... -DSOURCE="hanoi VERSION" -P man_page.cmake
file(READ "${EXPECTED}" expected)
file(READ "${PAGE}" page)
# .TH title section date source manual; the date may be quoted.
string(REGEX MATCH "(^|\n)\\.TH [^\n]*" header "${page}")
string(STRIP "${header}" header)
set(date "")
set(source "")
if(header MATCHES "^\\.TH +[^ ]+ +[^ ]+ +(\"([^\"]*)\"|([^ \"]+)) +\"([^\"]*)\"")
    set(date "${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
    set(source "${CMAKE_MATCH_4}")
endif()
if(NOT date STREQUAL DATE OR NOT source STREQUAL SOURCE)
    message(FATAL_ERROR "the man page's header is\n${header}\nnot of the date ${DATE} and \"${SOURCE}\"")
endif()
if(NOT page MATCHES "\n\\$ hanoi\n([^$]*)\\$ ")
    message(FATAL_ERROR "the man page has no example of a plain run, \"$ hanoi\" followed by its output")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL expected)
    message(FATAL_ERROR "the man page's example shows\n${CMAKE_MATCH_1}instead of\n${expected}")
endif()

if(NOT GROFF)
    message("groff is not installed (Debian: groff-base); man page rendering skipped")
    return()
endif()
execute_process(
    COMMAND "${GROFF}" -man -ww -z "${PAGE}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE warnings
)
if(NOT status EQUAL 0 OR NOT "${out}${warnings}" STREQUAL "")
    message(FATAL_ERROR "groff -man -ww -z: exit status ${status}\n${out}${warnings}")
endif()
