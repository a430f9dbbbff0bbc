# shellcheck shell=sh
# Sourced where CI runs lintian, so that every package is held to the same
# judgement: as root, every tag down to pedantic and info, and any tag fails.
# The one tag left out says only that this lintian is older than the
# policy the package follows (Debian 12's), and only where lintian's own
# list of policy releases lacks the package's Standards-Version.
lint() {
    set -- --allow-root --pedantic -I --fail-on error,warning,info,pedantic "$@"
    standards=
    for file; do
        case $file in
        *.dsc) standards=$(sed -n 's/^Standards-Version: *//p' "$file") ;;
        esac
    done
    if [ -n "$standards" ] && ! grep -Eq "\"version\" *: *\"$standards(\.0)*\"" \
        /usr/share/lintian/data/debian-policy/releases.json; then
        echo "lintian $(lintian --print-version) predates Standards-Version $standards: newer-standards-version left out"
        set -- --suppress-tags newer-standards-version "$@"
    fi
    lintian "$@"
}
