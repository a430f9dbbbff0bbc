# shellcheck shell=sh
# Sourced where CI runs lintian, so that every package is held to the same
# judgement: as root, every tag down to pedantic and info, and any tag fails
# but those named; experimental tags are shown, not judged.
#   lint [--suppress-tags TAG,...] DIR
# takes all that a build left in DIR: every .dsc (the source's tags come
# only from it), every .changes, and every .deb that no .changes there
# names, which lintian would otherwise see twice.
# Besides those named, the one tag left out says only that this lintian is
# older than the policy the package follows (Debian 12's and 13's), and only
# where lintian's own list of policy releases lacks the package's
# Standards-Version.
lint() {
    suppress=
    if [ "${1:-}" = --suppress-tags ]; then
        suppress=$2
        shift 2
    fi
    if [ $# -ne 1 ] || [ ! -d "$1" ]; then
        echo "usage: lint [--suppress-tags TAG,...] DIR" >&2
        return 2
    fi
    dir=${1%/}
    set --
    standards=
    for file in "$dir"/*.dsc "$dir"/*.changes "$dir"/*.deb; do
        [ -f "$file" ] || continue
        case $file in
        *.dsc) standards=$(sed -n 's/^Standards-Version: *//p' "$file") ;;
        *.deb) ! grep -qs " ${file##*/}\$" "$dir"/*.changes || continue ;;
        esac
        set -- "$@" "$file"
    done
    if [ $# -eq 0 ]; then
        echo "lint: no .dsc, .changes or .deb in $dir" >&2
        return 2
    fi
    if [ -n "$standards" ] && ! grep -Eq "\"version\" *: *\"$standards(\.0)*\"" \
        /usr/share/lintian/data/debian-policy/releases.json; then
        echo "lintian $(lintian --print-version) predates Standards-Version $standards: newer-standards-version left out"
        suppress=${suppress:+$suppress,}newer-standards-version
    fi
    echo "lintian on:" "$@"
    lintian --allow-root --pedantic -I -E --fail-on error,warning,info,pedantic \
        ${suppress:+--suppress-tags "$suppress"} "$@"
}
