# shellcheck shell=bash
# Shared by the CI scripts; sourced, not run. Its variables are read by the
# scripts that source it.
# shellcheck disable=SC2034

# This folder, wherever the caller stands.
ci_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() {
    echo "$*" >&2
    exit 1
}

# The Debian releases CI proves the project on, by the VERSION_ID of their
# /etc/os-release, with their code names.
declare -A debian_suites=([12]=bookworm [13]=trixie)
# Where Debian's uploads go and what becomes its next release: CI builds and
# checks the package there too. Their suites have no -updates.
development_suites=(unstable testing)
in_development() { [[ " ${development_suites[*]} " == *" $1 "* ]]; }
# shellcheck source=/dev/null
host_suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")

# What every build and preset needs, on either release, and the picture that
# the measure test draws.
build_packages=(git g++ clang clang-format clang-tidy cppcheck valgrind cmake ninja-build libgtest-dev
    libbenchmark-dev groff-base man-db binutils dpkg-dev python3 python3-matplotlib shellcheck lld)

# What the package checks and the roots need.
ci_packages=(git build-essential mmdebstrap debhelper devscripts lintian autopkgtest reprotest faketime
    disorderfs util-linux sbuild uidmap iproute2 piuparts blhc)

# What .ci/run needs whatever its jobs: make runs them, git makes the commit
# they check, useradd their build user.
run_packages=(make git passwd)

# package_group GROUP: the packages of a group that .ci/jobs names, one a
# line: build, what .ci/build needs here; build-SUITE, the same for a
# build of SUITE, which none needs here for another release than this
# machine's (its tools root has them); ci; cross-ARCH, what .ci/cross ARCH
# needs.
package_group() {
    case $1 in
    build | "build-$host_suite") printf '%s\n' "${build_packages[@]}" ;;
    build-*) ;;
    ci) printf '%s\n' "${ci_packages[@]}" ;;
    cross-*) cross_packages "${1#cross-}" ;;
    *) fail "no group of packages $1: build, build-SUITE, ci or cross-ARCH" ;;
    esac
}

# install_missing PACKAGE...: installs those not installed yet, waiting
# should another process hold apt's or dpkg's lock.
install_missing() {
    local package
    local -a missing=() as_root=() lock_wait=(-o DPkg::Lock::Timeout=600)
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    if ((${#missing[@]})); then
        "${as_root[@]}" apt-get "${lock_wait[@]}" update
        DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get "${lock_wait[@]}" install -y \
            --no-install-recommends "${missing[@]}" </dev/null
    else
        echo "all present: $*"
    fi
}

# apt_sources_for_roots [SUITE]: this machine's apt sources, deb822, for a
# root of SUITE (this machine's release by default), but for the security
# archive: a root for a cross build needs the target's libc at the very
# version of the build machine's, and the security archive may not have
# built it for every architecture yet.
apt_sources_for_roots() {
    local suite=${1:-$host_suite} sources file
    shopt -s nullglob
    sources=(/etc/apt/sources.list.d/*.sources)
    shopt -u nullglob
    ((${#sources[@]})) || fail "no /etc/apt/sources.list.d/*.sources to bootstrap from"
    [ -n "$host_suite" ] || fail "/etc/os-release names no VERSION_CODENAME"
    for file in "${sources[@]}"; do
        cat "$file"
        echo
    done | awk 'BEGIN { RS = ""; ORS = "\n\n" } !/\nSuites:[^\n]*-security/' |
        sed -E "/^Suites:/ s/(^|[[:space:]])$host_suite(-[a-z]+)?\>/\1$suite\2/g" |
        if in_development "$suite"; then
            sed -E "/^Suites:/ s/[[:space:]]$suite-[a-z]+\>//g"
        else
            cat
        fi
}

# suite_apt_options SUITE: what mmdebstrap's roots of SUITE need of apt,
# which they keep for sbuild, piuparts and autopkgtest. The archive this
# machine reaches may be a snapshot, whose unstable and testing Release
# files have expired: their roots do not check Valid-Until.
suite_apt_options() {
    if in_development "$1"; then
        echo '--aptopt=Acquire::Check-Valid-Until "false"'
    fi
}

# The architectures with a toolchain file in cmake/toolchains, one a line.
cross_arches() {
    local file
    for file in cmake/toolchains/*.cmake; do
        basename "$file" .cmake
    done
}

# toolchain_facts ARCH: sets triplet, qemu, releases and elf from the
# architecture's toolchain file.
toolchain_facts() {
    local file=cmake/toolchains/$1.cmake facts
    [ -f "$file" ] || fail "no toolchain file $file; there is one for: $(cross_arches | tr '\n' ' ')"
    facts=$(cmake -DFILE="$file" -P cmake/toolchain_facts.cmake) || fail "cannot read $file"
    triplet="" qemu="" releases="" elf=""
    eval "$facts"
}

# worktree_commit: HEAD, or where the working tree differs, a commit of the
# files git tracks or would track, as they are there, by HEAD's author and
# committer at HEAD's dates, so that it needs no identity of this machine's.
# git archive of it is what the release tarball of this tree would be.
# As root, under sudo, the checkout is the caller's: trusting it trusts
# nothing new.
worktree_commit() {
    local index tree
    local -a head git=(git -c safe.directory='*')
    if [ -z "$("${git[@]}" status --porcelain)" ]; then
        "${git[@]}" rev-parse HEAD
        return
    fi
    index=$(mktemp)
    rm -f "$index"
    tree=$(GIT_INDEX_FILE=$index && export GIT_INDEX_FILE && "${git[@]}" add --all && "${git[@]}" write-tree)
    rm -f "$index"
    mapfile -d '' -t head < <("${git[@]}" log -1 --format='%an%x00%ae%x00%aI%x00%cn%x00%ce%x00%cI%x00')
    GIT_AUTHOR_NAME=${head[0]} GIT_AUTHOR_EMAIL=${head[1]} GIT_AUTHOR_DATE=${head[2]} \
        GIT_COMMITTER_NAME=${head[3]} GIT_COMMITTER_EMAIL=${head[4]} GIT_COMMITTER_DATE=${head[5]} \
        "${git[@]}" commit-tree -m "hanoi as it is in the working tree" "$tree"
}

# run_commit: the commit that every job of a run checks, computed once for
# the run by .ci/run (CI_COMMIT), or for a script run alone, that of the
# working tree.
run_commit() {
    if [ -n "${CI_COMMIT:-}" ]; then
        echo "$CI_COMMIT"
    else
        worktree_commit
    fi
}

# clone_commit DIR: a clone of this checkout in DIR at run_commit, detached.
# A local clone takes every object, so that a commit of the working tree,
# which no branch holds, is there too.
clone_commit() {
    local commit
    commit=$(run_commit)
    git -c safe.directory='*' clone --quiet --no-checkout --upload-pack="git -c safe.directory='*' upload-pack" \
        "$PWD" "$1"
    git -c safe.directory='*' -C "$1" checkout --quiet --detach "$commit"
}

# commit_files COMMIT DIR [PATH...]: the files of COMMIT (those under the
# PATHs), into DIR, those that git archive leaves out too.
commit_files() {
    local commit=$1 dir=$2 index
    shift 2
    index=$(mktemp -u)
    GIT_INDEX_FILE=$index git --work-tree="$dir" checkout "$commit" -- "${@:-.}"
    rm -f "$index"
}

# is_arch NAME: whether NAME is an architecture with a toolchain file.
is_arch() { [ -f "$ci_dir/../cmake/toolchains/$1.cmake" ]; }

# suite_cross_arches SUITE: the architectures whose toolchain file names
# SUITE's release, one a line.
suite_cross_arches() {
    local arch version
    for version in "${!debian_suites[@]}"; do
        [ "${debian_suites[$version]}" = "$1" ] || continue
        for arch in $(cross_arches); do
            toolchain_facts "$arch"
            [[ " $releases " != *" $version "* ]] || echo "$arch"
        done
    done
}

# fetchable SUITE ARCH...: those of the architectures whose libc6 this
# machine's archive serves for SUITE. A foreign libc6 installs only at the
# build machine's very version, and an archive or a mirror of it may list a
# file that it does not hold.
fetchable() {
    local suite=$1 dir arch status=0
    shift
    dir=$(mktemp -d)
    chmod 755 "$dir"
    mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/parts" "$dir/get"
    apt_sources_for_roots "$suite" >"$dir/parts/root.sources"
    local -a options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$dir/parts"
        -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" -o Dir::State::status=/dev/null
        -o APT::Architecture=amd64 -o APT::Architectures::=amd64)
    for arch in "$@"; do
        options+=(-o "APT::Architectures::=$arch")
    done
    if apt-get "${options[@]}" update -q >/dev/null; then
        for arch in "$@"; do
            if (cd "$dir/get" && apt-get "${options[@]}" download -q "libc6:$arch" >/dev/null 2>&1); then
                echo "$arch"
            fi
        done
    else
        echo "cannot read the archive for $suite" >&2
        status=1
    fi
    rm -rf "$dir"
    return "$status"
}

# cross_packages ARCH...: what the cross builds of those architectures need
# (groff-base for the man page test, which skips without it).
cross_packages() {
    local arch
    printf '%s\n' cmake ninja-build binutils googletest util-linux groff-base
    for arch in "$@"; do
        toolchain_facts "$arch"
        echo "g++-$triplet"
        if [ -n "$qemu" ]; then
            echo qemu-user
        else
            # The 32-bit loader and C++ runtime of the host's own i386 side.
            printf '%s\n' libc6-i386 lib32stdc++6 lib32gcc-s1
        fi
    done | sort -u
}

# check_skips JOB LOG: each test that CTest's output in LOG says was skipped
# must be one that .ci/expected-skips expects of JOB, and each test it
# expects of JOB must have been skipped (.ci/skips.py).
check_skips() {
    python3 -B "$ci_dir/skips.py" "$1" "$2"
}

# tested JOB COMMAND...: COMMAND, which runs CTest, its output also in a
# file for check_skips.
tested() {
    local job=$1 log
    shift
    # In the run's folder, which the run removes however a job ends.
    log=$(mktemp "${CI_WORK:-${TMPDIR:-/tmp}}/ctest.XXXXXX")
    "$@" 2>&1 | tee "$log" || { rm -f "$log"; return 1; }
    check_skips "$job" "$log" || { rm -f "$log"; return 1; }
    rm -f "$log"
}
