# shellcheck shell=bash
# Debian roots for CI, made with mmdebstrap and kept between runs in
# $HANOI_CI_CACHE (/var/cache/hanoi-ci by default; HANOI_CI_CACHE=off makes
# every root afresh and keeps none). An entry's name holds a hash of all
# that makes it: the mmdebstrap version and arguments (suite, variant,
# packages, architectures), the apt sources, and the archive's InRelease
# files, so that an archive update makes a new root instead of reusing a
# stale one. Sourced after lib.sh.

ci_cache=${HANOI_CI_CACHE:-/var/cache/hanoi-ci}

# archive_state SOURCES: the InRelease (or Release) file of every URI and
# suite that the deb822 SOURCES file names, one after the other.
archive_state() {
    local uri suite dir
    dir=$(mktemp -d)
    # apt-helper fetches as apt's _apt user.
    chmod 777 "$dir"
    awk 'BEGIN { RS = ""; FS = "\n" } {
        uris = ""; suites = ""
        for (i = 1; i <= NF; i++) {
            if ($i ~ /^URIs:/) uris = substr($i, 6)
            if ($i ~ /^Suites:/) suites = substr($i, 8)
        }
        n = split(uris, u, " "); m = split(suites, s, " ")
        for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print u[i], s[j]
    }' "$1" | while read -r uri suite; do
        /usr/lib/apt/apt-helper download-file "$uri/dists/$suite/InRelease" "$dir/release" >/dev/null 2>&1 ||
            /usr/lib/apt/apt-helper download-file "$uri/dists/$suite/Release" "$dir/release" >/dev/null 2>&1 ||
            { echo "cannot fetch the Release file of $uri $suite" >&2; rm -rf "$dir"; return 1; }
        echo "$uri $suite"
        cat "$dir/release"
        rm -f "$dir/release"
    done
    local status=${PIPESTATUS[1]}
    rm -rf "$dir"
    return "$status"
}

# archive_key SUITE WORD...: a hash of the mmdebstrap version, SUITE, the
# WORDs, this machine's sources for SUITE and the archive's InRelease files.
archive_key() {
    local suite=$1 work status=0
    shift
    work=$(mktemp -d)
    chmod 755 "$work"
    apt_sources_for_roots "$suite" >"$work/sources"
    archive_state "$work/sources" >"$work/state" || status=$?
    if ((status == 0)); then
        {
            mmdebstrap --version
            printf '%s\n' "$suite" "$@"
            cat "$work/sources" "$work/state"
        } | sha256sum | cut -c1-16
    fi
    rm -rf "$work"
    return "$status"
}

# cached_text NAME KEY COMMAND...: what COMMAND prints, from the cache entry
# NAME-KEY.txt when there is one, and kept there when not.
cached_text() {
    local entry=$ci_cache/$1-$2.txt tmp
    shift 2
    if [ "$ci_cache" = off ]; then
        "$@"
    elif [ -f "$entry" ]; then
        touch "$entry"
        cat "$entry"
    else
        mkdir -p "$ci_cache"
        tmp=$ci_cache/.tmp-${entry##*/}-$$
        "$@" >"$tmp" || { rm -f "$tmp"; return 1; }
        mv -f "$tmp" "$entry"
        cat "$entry"
    fi
}

# root_tarball OUT SUITE NAME MMDEBSTRAP-OPTION...: a root of SUITE, as
# `mmdebstrap OPTION... SUITE` makes it from this machine's sources for
# SUITE, at the path OUT (a .tar or .tar.gz: the format follows the name),
# from the cache when it holds one and into the cache when not. OUT is a
# hard link to the entry, so a run keeps its roots whatever another run
# prunes.
root_tarball() {
    local out=$1 suite=$2 name=$3 key entry tmp ext=${1##*/}
    shift 3
    ext=${ext#*.}
    if [ "$ci_cache" = off ]; then
        echo "cache off: making the $suite $name root afresh"
        apt_sources_for_roots "$suite" | mmdebstrap "$@" "$suite" "$out" -
        return
    fi
    key=$(archive_key "$suite" "$@")
    mkdir -p "$ci_cache"
    entry=$ci_cache/$suite-$name-$key.$ext
    if [ -f "$entry" ]; then
        echo "cached: $entry"
        touch "$entry"
    else
        echo "making $entry"
        tmp=$ci_cache/.tmp-$suite-$name-$key-$$.$ext
        if ! apt_sources_for_roots "$suite" | mmdebstrap "$@" "$suite" "$tmp" -; then
            rm -f "$tmp"
            return 1
        fi
        # Another run may have made the same root meanwhile: either is right.
        mv -f "$tmp" "$entry"
        # The same root for an older archive or older options: of no more use,
        # and any run still using it holds a link of its own.
        find "$ci_cache" -maxdepth 1 -name "$suite-$name-*" ! -name "${entry##*/}" -delete
    fi
    # Entries no run has used for a week, and what a killed run left half made.
    find "$ci_cache" -maxdepth 1 -type f \( -name '.tmp-*' -mmin +600 -o -mtime +7 \) -delete
    rm -f "$out"
    ln "$entry" "$out" 2>/dev/null || cp "$entry" "$out"
}

# unpack_root TARBALL DIR: TARBALL unpacked into DIR, with this machine's
# resolv.conf for apt.
unpack_root() {
    rm -rf --one-file-system "$2"
    mkdir -p "$2"
    tar -C "$2" --numeric-owner -xpf "$1"
    cp /etc/resolv.conf "$2/etc/resolv.conf"
}
