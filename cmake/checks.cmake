# The checks in Python, built on tests/checks.py. Each is registered even
# where python3 or what it needs is missing, and then skips as every check
# does, status 77 after one line "skipped: REASON".
find_package(Python3 COMPONENTS Interpreter QUIET)

# hanoi_add_check(NAME [BUILD_TREE] [SOURCE] [SKIP REASON] COMMAND SCRIPT ARGS...):
# SCRIPT run by python3 with ARGS; skipped, saying why, given a REASON, or
# without python3, or with BUILD_TREE (a check of the program this tree
# builds, its flags or headers) when the tests run an installed program.
# SOURCE labels it source: a check of the source, its texts and scripts,
# which needs no more of a build than any one tree's program, and runs in
# the dev tree alone.
function(hanoi_add_check name)
    cmake_parse_arguments(PARSE_ARGV 1 check "BUILD_TREE;SOURCE" "SKIP" "COMMAND")
    set(reason "${check_SKIP}")
    if(NOT reason AND check_BUILD_TREE AND HANOI_TEST_PROGRAM)
        set(reason "checks the program this tree builds, not ${HANOI_TEST_PROGRAM}")
    elseif(NOT reason AND NOT Python3_Interpreter_FOUND)
        set(reason "python3 is not installed (Debian: python3)")
    endif()
    if(reason)
        # The reason as an argument of its own: no quoting of it to get wrong.
        add_test(NAME ${name} COMMAND sh -c "echo \"skipped: $1\"; exit 77" sh "${reason}")
    else()
        # By path: CMake runs an executable target, even an imported one,
        # through a cross build's emulator, and this is the host's python3.
        # -B: no byte code lands in the source tree.
        add_test(NAME ${name} COMMAND "${Python3_EXECUTABLE}" -B ${check_COMMAND})
    endif()
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    if(check_SOURCE)
        set_tests_properties(${name} PROPERTIES LABELS source)
    endif()
endfunction()
