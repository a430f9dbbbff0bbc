# shellcheck shell=bash
# Defined ahead of each README block that .ci/readme-on-minimal-debian runs;
# sourced there, not run.
# shellcheck disable=SC2154 # readme_lines and last_line are the block script's
readme_failed() {
    { set +x; } 2>/dev/null
    echo "README CHECK FAILED: README.md line ${readme_lines[$2]:-?} exited with status $1" >&2
}
line_done() {
    { local status=$? && set +x; } 2>/dev/null
    last_line=$1
    if ((status)); then
        echo "README CHECK FAILED: README.md line $1 exited with status $status" >&2
        exit "$status"
    fi
    set -x
}
fail() {
    echo "README CHECK FAILED after README.md line $last_line: $*" >&2
    exit 1
}
installed() {
    { set +x; } 2>/dev/null
    local page
    hash -r
    [ "$(command -v hanoi)" = "$1" ] || fail "hanoi on PATH is '$(command -v hanoi)', not $1"
    hanoi | cmp - tests/expected_output.txt || fail "hanoi from PATH printed something else"
    # /usr/local/man links to /usr/local/share/man.
    [ "$(realpath "$(man -w hanoi)")" = "$2" ] || fail "man hanoi finds '$(man -w hanoi)', not $2"
    page=$(man hanoi) || fail "man hanoi failed"
    grep -q 'Tower of Hanoi' <<<"$page" || fail "man hanoi shows no manual"
    echo "checked: hanoi runs from PATH as $1, man hanoi shows $2"
    set -x
}
gone() {
    { set +x; } 2>/dev/null
    hash -r
    ! command -v hanoi >/dev/null || fail "hanoi is still on PATH at $(command -v hanoi)"
    ! man -w hanoi >/dev/null 2>&1 || fail "man hanoi still finds $(man -w hanoi)"
    echo "checked: hanoi and its manual are gone"
    set -x
}
