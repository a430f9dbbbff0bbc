# shellcheck shell=sh
# Sourced by the scripts CI runs inside Debian roots, so that every package
# is held to the same lintian: as root, every tag down to pedantic and info.
lint() {
    lintian --allow-root --pedantic -I "$@"
}
