#!/usr/bin/env bash
# Makes the release files with CPack from finished builds, and gathers them
# in DIST_DIR:
#
#   soucet_VERSION_amd64.deb      the Linux program, man page and docs
#   soucet_VERSION_arm64.deb      the same for 64-bit ARM
#   soucet_VERSION_i386.deb       the same for 32-bit x86 (the i686 build)
#   soucet_VERSION_armhf.deb      the same for 32-bit ARM (ARMv7, hard float)
#   soucet-VERSION-PROC-linux.tar.gz
#                                 a fully static soucet, its man page,
#                                 README.md and mereni.txt, for PROC x86_64,
#                                 i686, aarch64, armhf, riscv64
#   soucet-VERSION-win64.zip      soucet.exe, README.txt, mereni.txt
#   soucet-VERSION-win32.zip      the same for 32-bit Windows
#   soucet-VERSION-web.zip        soucet.html (the page), README.txt
#   soucet-VERSION-web-site.zip   the page as a site, to copy to a static web
#                                 server (make web-site)
#   SHA256SUMS                    over them all
#
# Usage: packaging/make-dist.sh DIST_DIR BUILD_DIR...
#
# Each build makes the files of its own platform (packaging/release.cmake):
# its target release-files prepares what the packages hold, then
# cpack --config BUILD_DIR/CPackConfig.cmake makes them.  The builds given
# must make every release file between them: the native one (the first, whose
# version names the files), those of make i686, aarch64, armhf, riscv64 and
# windows, and the web build with the page of make web-page and the site of
# make web-site.
#
# The files are reproducible: CPack gives every entry the time
# SOURCE_DATE_EPOCH (the time of the last commit unless it is set) and root as
# its owner, the modes and order come from the install() rules, and the
# compressed parts carry no time stamp.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=lib.sh
source packaging/lib.sh

(($# >= 2)) || die "usage: $0 DIST_DIR BUILD_DIR..."
dist_dir=$1
shift
for tool in cmake cpack sha256sum; do
    command -v "$tool" >/dev/null || die "$tool is not installed"
done
for build in "$@"; do
    [[ -f $build/CPackConfig.cmake ]] || die "$build/CPackConfig.cmake missing: configure that build first"
done
version=$(project_version "$1")

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    if ! SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null); then
        SOURCE_DATE_EPOCH=$(stat -c %Y CMakeLists.txt)
        echo "make-dist: no git history here; time stamps from CMakeLists.txt" >&2
    fi
fi
export SOURCE_DATE_EPOCH
# A zip records local time; UTC makes it the same everywhere.
export TZ=UTC LC_ALL=C
# The packages' directories and ar members take their modes from the umask.
umask 022

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$dist_dir"
dist_dir=$(cd "$dist_dir" && pwd)
release_names "$version"
rm -f "${release_files[@]/#/$dist_dir/}" "$dist_dir/SHA256SUMS"

for build in "$@"; do
    cmake --build "$build" --target release-files >/dev/null ||
        die "cmake --build $build --target release-files failed"
    # Staged in the build's own tree, not in /tmp: the packages'
    # Installed-Size, which CPack sums from the sizes of the staged files and
    # directories, depends on the file system they are on.
    out=$build/release/cpack
    rm -rf "$out"
    cpack --config "$build/CPackConfig.cmake" -B "$out" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log" >&2; die "cpack failed in $build"; }
    find "$out" -maxdepth 1 -type f -exec mv -t "$dist_dir" {} +
done
for file in "${release_files[@]}"; do
    [[ -f $dist_dir/$file ]] || die "$file was not made: its build is not among $*"
done

(cd "$dist_dir" && sha256sum "${release_files[@]}" >SHA256SUMS)
echo "make-dist: in $dist_dir:"
(cd "$dist_dir" && ls -l "${release_files[@]}" SHA256SUMS)
