# shellcheck shell=bash
# Shared by the CI scripts that build in Debian roots; sourced, not run.

fail() {
    echo "$*" >&2
    exit 1
}

# Writes this machine's apt sources, deb822, to standard output, but for the
# security archive: a root for a cross build needs the target's libc at the
# very version of the build machine's, and the security archive may not have
# built it for every architecture yet.
apt_sources_for_roots() {
    local sources file
    shopt -s nullglob
    sources=(/etc/apt/sources.list.d/*.sources)
    shopt -u nullglob
    ((${#sources[@]})) || fail "no /etc/apt/sources.list.d/*.sources to bootstrap from"
    for file in "${sources[@]}"; do
        cat "$file"
        echo
    done | awk 'BEGIN { RS = ""; ORS = "\n\n" } !/\nSuites:[^\n]*-security/'
}
