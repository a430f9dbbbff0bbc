# Checks the man page: groff must render it without a single warning, and
# its example must show the program's output line for line.
#   cmake -DGROFF=... -DPAGE=... -DEXPECTED=... -P man_page.cmake
file(STRINGS "${EXPECTED}" lines)
file(READ "${PAGE}" page)
foreach(line IN LISTS lines)
    string(FIND "${page}" "\n${line}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the man page's example lacks the line: ${line}")
    endif()
endforeach()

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
