#!/bin/bash
# make run and make test on a machine that has nothing but make and git: a
# fresh Debian root (mmdebstrap, minbase with make and git) entered with
# chroot, into which this checkout's commit is cloned.  There, in order:
#
#   - told that the system is not Debian, make run names what is missing
#     and stops, installing nothing;
#   - make run installs what the program needs (and not GoogleTest),
#     configures without the tests, and prints the example's report, the
#     same bytes as the native build here;
#   - a second make run installs nothing;
#   - make test installs what the tests need and passes.
#
#   tests/bare-machine.sh NATIVE_BUILD_DIR [JOBS]
#
# As root (chroot); Debian's mirror must be reachable (SOUCET_BARE_MIRROR,
# default http://deb.debian.org/debian; SOUCET_BARE_SUITE, default
# bookworm).  The root is made under TMPDIR (default /var/tmp) and removed
# at the end.
set -euo pipefail

die() {
    echo "${0##*/}: $*" >&2
    exit 1
}

(($# >= 1)) || die "usage: $0 NATIVE_BUILD_DIR [JOBS]"
native=$(realpath "$1")
jobs=${2:-2}
mirror=${SOUCET_BARE_MIRROR:-http://deb.debian.org/debian}
suite=${SOUCET_BARE_SUITE:-bookworm}
((EUID == 0)) || die "needs root, to enter the Debian root with chroot"
command -v mmdebstrap >/dev/null || die "mmdebstrap is missing (Debian's mmdebstrap)"
[[ -x $native/soucet ]] || die "$native/soucet missing: make build first"

source_dir=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
commit=$(git -C "$source_dir" rev-parse HEAD)
if [[ -n $(git -C "$source_dir" status --porcelain --untracked-files=no) ]]; then
    echo "${0##*/}: note: testing the commit $commit; changes not committed are left out"
fi

root=$(mktemp -d "${TMPDIR:-/var/tmp}/soucet-bare.XXXXXX")
mounted=()
cleanup() {
    local status=$? point
    for point in "${mounted[@]}"; do
        umount -R "$point" || status=1
    done
    # Nothing of the host may still be mounted inside when it is removed.
    if grep -q " $root/" /proc/mounts; then
        echo "${0##*/}: $root still has mounts; left in place" >&2
        exit 1
    fi
    rm -rf --one-file-system "$root"
    exit "$status"
}
trap cleanup EXIT

step() { printf '\n== %s (%d s)\n' "$*" "$SECONDS"; }

step "a Debian $suite root with make and git"
mmdebstrap --quiet --variant=minbase --include=make,git "$suite" "$root" "$mirror"
cp /etc/resolv.conf "$root/etc/resolv.conf"

mount -t proc proc "$root/proc"
mounted=("$root/proc" "${mounted[@]}")
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mounted=("$root/dev" "${mounted[@]}")

git clone --quiet --no-hardlinks "$source_dir" "$root/src"
git -C "$root/src" checkout --quiet --detach "$commit"

# Commands inside, with an environment of their own.
inside() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        /bin/bash -c "cd /src && $1"
}
installed() {
    inside "dpkg-query -W -f='\${Status}' $1 2>/dev/null | grep -q 'install ok installed'"
}

step "on another system: make run names what is missing and stops"
cp "$root/etc/os-release" "$root/etc/os-release.debian"
printf 'ID=other\nNAME="Another system"\n' >"$root/etc/os-release"
if inside "make run </dev/null" >"$root/other.out" 2>&1; then
    cat "$root/other.out"
    die "make run passed on a system that lacks cmake and g++"
fi
mv "$root/etc/os-release.debian" "$root/etc/os-release"
cat "$root/other.out"
grep -q "missing: cmake" "$root/other.out" || die "make run did not name cmake as missing"
! installed cmake || die "make run installed cmake on another system"

step "make run"
# The program waits for Enter at the end of its report.
inside "printf '\\n' | make run JOBS=$jobs" | tee "$root/run.out"
(cd "$source_dir/examples" && printf '\n' | "$native/soucet") >"$root/expected.out"
tail -c "$(wc -c <"$root/expected.out")" "$root/run.out" | cmp - "$root/expected.out" ||
    die "make run's report differs from the native build's"
! installed libgtest-dev || die "make run installed GoogleTest"
if ! grep -q "^SOUCET_TESTS:STRING=AUTO" "$root/src/build/CMakeCache.txt" || [[ -e $root/src/build/tests ]]; then
    die "make run configured the tests"
fi

step "make run again: nothing to install"
inside "printf '\\n' | make run JOBS=$jobs" >"$root/run-again.out"
if grep "installing" "$root/run-again.out"; then
    die "the second make run installed something"
fi

step "make test"
inside "make test JOBS=$jobs </dev/null"
installed libgtest-dev || die "make test did not install GoogleTest"

step "passed"
