#!/usr/bin/env bash
# Builds the release files from finished builds:
#
#   DIST_DIR/soucet_VERSION_amd64.deb      the Linux program, man page and docs
#   DIST_DIR/soucet-VERSION-win64.zip      soucet.exe, README.txt, mereni.txt
#   DIST_DIR/soucet-VERSION-win32.zip      the same for 32-bit Windows
#   DIST_DIR/SHA256SUMS                    over the three
#
# Usage: packaging/make-dist.sh BUILD_DIR WIN64_DIR WIN32_DIR DIST_DIR
#
# The files are reproducible: every time stamp is SOURCE_DATE_EPOCH (the time
# of the last commit unless it is set), owners are root, modes are fixed and
# archive entries are sorted.
set -euo pipefail
cd "$(dirname "$0")/.."
source packaging/lib.sh

(($# == 4)) || die "usage: $0 BUILD_DIR WIN64_DIR WIN32_DIR DIST_DIR"
build_dir=$1 win64_dir=$2 win32_dir=$3 dist_dir=$4
for exe in "$win64_dir/soucet.exe" "$win32_dir/soucet.exe" "$build_dir/soucet"; do
    [[ -f $exe ]] || die "$exe missing: build it first (make build windows)"
done
for tool in dpkg-deb dpkg-shlibdeps strip zip gzip sha256sum; do
    command -v "$tool" >/dev/null || die "$tool is not installed"
done

# The package's name says amd64, and its Depends come from this machine.
[[ $(dpkg --print-architecture) == amd64 ]] || die "the Debian package is built on amd64 only"
version=$(project_version "$build_dir")
changelog_version=$(sed -n '1s/^soucet (\([^)]*\)).*/\1/p' packaging/debian/changelog)
[[ $changelog_version == "$version" ]] ||
    die "packaging/debian/changelog begins with version '$changelog_version', the project is $version: add an entry"

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    if ! SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null); then
        SOURCE_DATE_EPOCH=$(stat -c %Y CMakeLists.txt)
        echo "make-dist: no git history here; time stamps from CMakeLists.txt" >&2
    fi
fi
export SOURCE_DATE_EPOCH
# zip records local time; UTC makes it the same everywhere.
export TZ=UTC LC_ALL=C
umask 022

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$dist_dir"
dist_dir=$(cd "$dist_dir" && pwd)
deb=$(deb_name "$version")
zip64=$(zip_name "$version" win64)
zip32=$(zip_name "$version" win32)
rm -f "$dist_dir/$deb" "$dist_dir/$zip64" "$dist_dir/$zip32" "$dist_dir/SHA256SUMS"

# Every file and directory under $1 gets a fixed mode and time stamp.
normalize_tree() {
    find "$1" -type d -exec chmod 0755 {} +
    find "$1" -type f -exec chmod 0644 {} +
    find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# --- The Debian package -------------------------------------------------
# Staged where dpkg-shlibdeps expects a package's tree: debian/PACKAGE
# beside a debian/control, here a throwaway one.
root=$work/src/debian/soucet
mkdir -p "$root"
printf 'Source: soucet\n\nPackage: soucet\nArchitecture: any\n' >"$work/src/debian/control"
DESTDIR=$root cmake --install "$build_dir" --prefix /usr >/dev/null
# Stripped as Debian's dh_strip does it, without the compiler's notes.
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$root/usr/bin/soucet"
docdir=$root/usr/share/doc/soucet
[[ -f $root/usr/bin/soucet && -f $root/usr/share/man/man1/soucet.1 && -f $docdir/README.md ]] ||
    die "cmake --install did not install the expected files"
# As Debian's own tools do: the man page and larger documents compressed
# without a name or time stamp in the header.
gzip -9n "$root/usr/share/man/man1/soucet.1" "$docdir/README.md"
cp packaging/debian/copyright "$docdir/copyright"
gzip -9n <packaging/debian/changelog >"$docdir/changelog.gz"
normalize_tree "$root/usr"
chmod 0755 "$root/usr/bin/soucet"

# dpkg-shlibdeps finds the package's root by its DEBIAN directory.
mkdir -p "$root/DEBIAN"
depends=$(cd "$work/src" && dpkg-shlibdeps -O -e"$root/usr/bin/soucet" |
    sed -n 's/^shlibs:Depends=//p')
[[ -n $depends ]] || die "dpkg-shlibdeps found no dependencies of soucet"

installed_size=$(du -s -k --apparent-size "$root/usr" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/amd64/" \
    -e "s/@INSTALLED_SIZE@/$installed_size/" -e "s/@DEPENDS@/$depends/" \
    packaging/debian/control.in >"$root/DEBIAN/control"
(cd "$root" && find usr -type f | sort | xargs md5sum) >"$root/DEBIAN/md5sums"
chmod 0755 "$root" "$root/DEBIAN"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
touch -h -d "@$SOURCE_DATE_EPOCH" "$root" "$root/DEBIAN" "$root/DEBIAN/"*
dpkg-deb --root-owner-group -Zxz --build "$root" "$dist_dir/$deb" >/dev/null

# --- The Windows zips ---------------------------------------------------
make_zip() {  # bits exe-dir zip-name
    local stage=$work/win$1
    mkdir -p "$stage"
    cp "$2/soucet.exe" "$stage/soucet.exe"
    cp examples/mereni.txt "$stage/mereni.txt"
    # CR LF line ends, as Windows editors expect.
    sed -e "s/@VERSION@/$version/" -e "s/@BITS@/$1/" -e 's/\r$//' -e 's/$/\r/' \
        packaging/windows/README.txt.in >"$stage/README.txt"
    normalize_tree "$stage"
    (cd "$stage" && zip -q -X -9 "$dist_dir/$3" README.txt mereni.txt soucet.exe)
}
make_zip 64 "$win64_dir" "$zip64"
make_zip 32 "$win32_dir" "$zip32"

(cd "$dist_dir" && sha256sum "$deb" "$zip64" "$zip32" >SHA256SUMS)
echo "make-dist: in $dist_dir:"
(cd "$dist_dir" && ls -l "$deb" "$zip64" "$zip32" SHA256SUMS)
