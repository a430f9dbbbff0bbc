# shellcheck shell=sh
# Sourced where CI runs lintian, so that every package is held to the same
# judgement: as root, every tag down to pedantic and info, and any tag fails
# but those named; experimental tags are shown, not judged.
#   lint [--suppress-tags TAG,...] FILE...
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
    standards=
    for file; do
        case $file in
        *.dsc) standards=$(sed -n 's/^Standards-Version: *//p' "$file") ;;
        esac
    done
    if [ -n "$standards" ] && ! grep -Eq "\"version\" *: *\"$standards(\.0)*\"" \
        /usr/share/lintian/data/debian-policy/releases.json; then
        echo "lintian $(lintian --print-version) predates Standards-Version $standards: newer-standards-version left out"
        suppress=${suppress:+$suppress,}newer-standards-version
    fi
    lintian --allow-root --pedantic -I -E --fail-on error,warning,info,pedantic \
        ${suppress:+--suppress-tags "$suppress"} "$@"
}
