#!/usr/bin/env bash
# Writes the Depends of the Debian package of PROGRAM for Debian architecture
# ARCH into OUTPUT, found by dpkg-shlibdeps from the libraries the program
# needs: this machine's own for amd64, else Debian's cross libraries in
# LIBRARY_DIR (/usr/TRIPLE/lib).
#
# Usage: packaging/debian-depends.sh ARCH PROGRAM OUTPUT [LIBRARY_DIR]
set -euo pipefail
die() {
    echo "${0##*/}: $*" >&2
    exit 1
}
(($# == 3 || $# == 4)) || die "usage: $0 ARCH PROGRAM OUTPUT [LIBRARY_DIR]"
arch=$1 program=$2 output=$3 library_dir=${4:-}
command -v dpkg-shlibdeps >/dev/null || die "dpkg-shlibdeps is not installed (dpkg-dev)"
[[ $(dpkg --print-architecture) == amd64 ]] || die "the Debian packages are built on amd64 only"
if [[ -n $library_dir ]]; then
    [[ -d $library_dir ]] || die "$library_dir missing: install the cross compiler's libraries"
    options=("-l$library_dir")
else
    [[ $arch == amd64 ]] || die "no library directory for $arch"
    options=()
fi

# dpkg-shlibdeps wants a package's tree, debian/PACKAGE with its DEBIAN
# directory, beside a debian/control: here a throwaway one.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debian/soucet/DEBIAN" "$work/debian/soucet/usr/bin"
printf 'Source: soucet\n\nPackage: soucet\nArchitecture: any\n' >"$work/debian/control"
cp "$program" "$work/debian/soucet/usr/bin/soucet"
# The cross libraries are the target's own packages renamed: their shlibs and
# symbols files name them with the architecture (libc6:arm64) or under the
# cross name (libgcc-s1-arm64-cross), and the target system knows them by the
# plain name.
depends=$(cd "$work" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O "${options[@]}" -edebian/soucet/usr/bin/soucet |
    sed -n 's/^shlibs:Depends=//p' | sed -e "s/:$arch//g" -e "s/-$arch-cross//g")
[[ -n $depends ]] || die "dpkg-shlibdeps found no dependencies of the $arch soucet"
echo "$depends" >"$output"
