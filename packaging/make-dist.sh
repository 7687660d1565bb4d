#!/usr/bin/env bash
# Builds the release files from finished builds:
#
#   DIST_DIR/soucet_VERSION_amd64.deb      the Linux program, man page and docs
#   DIST_DIR/soucet_VERSION_arm64.deb      the same for 64-bit ARM
#   DIST_DIR/soucet_VERSION_i386.deb       the same for 32-bit x86 (the i686 build)
#   DIST_DIR/soucet_VERSION_armhf.deb      the same for 32-bit ARM (ARMv7, hard float)
#   DIST_DIR/soucet-VERSION-PROC-linux.tar.gz
#                                          a fully static soucet, its man page,
#                                          README.md and mereni.txt, for PROC
#                                          x86_64, i686, aarch64, armhf, riscv64
#   DIST_DIR/soucet-VERSION-win64.zip      soucet.exe, README.txt, mereni.txt
#   DIST_DIR/soucet-VERSION-win32.zip      the same for 32-bit Windows
#   DIST_DIR/soucet-VERSION-web.zip        soucet.html (the page), README.txt
#   DIST_DIR/soucet-VERSION-web-site.zip   the page as a site, to copy to a
#                                          static web server (make web-site)
#   DIST_DIR/SHA256SUMS                    over them all
#
# Usage: packaging/make-dist.sh BUILD_DIR AARCH64_DIR WIN64_DIR WIN32_DIR DIST_DIR
#
# AARCH64_DIR is the build of make aarch64, made with Debian's cross
# compiler: its package's Depends come from the cross libraries' shlibs.  The
# builds of make i686, armhf and riscv64 are I686_DIR, ARMHF_DIR and
# RISCV64_DIR in the environment (default build-i686, build-armhf,
# build-riscv64).  Every build's linked programs for shipping (its target
# shipped: shipped-deb/soucet and shipped-static/soucet) must be there.
#
# The page comes from the directory WEB_DIR names (build-web unless it is set:
# make web-page).
#
# The files are reproducible: every time stamp is SOURCE_DATE_EPOCH (the time
# of the last commit unless it is set), owners are root, modes are fixed and
# archive entries are sorted.
set -euo pipefail
cd "$(dirname "$0")/.."
source packaging/lib.sh

(($# == 5)) || die "usage: $0 BUILD_DIR AARCH64_DIR WIN64_DIR WIN32_DIR DIST_DIR"
build_dir=$1 aarch64_dir=$2 win64_dir=$3 win32_dir=$4 dist_dir=$5
for exe in "$win64_dir/soucet.exe" "$win32_dir/soucet.exe" "$build_dir/soucet" "$aarch64_dir/soucet"; do
    [[ -f $exe ]] || die "$exe missing: build it first (make build aarch64 windows)"
done
# The Linux programs as shipped: the packages' and the static ones.
i686_dir=${I686_DIR:-build-i686} armhf_dir=${ARMHF_DIR:-build-armhf} riscv64_dir=${RISCV64_DIR:-build-riscv64}
declare -A static_dir=([x86_64]=$build_dir [i686]=$i686_dir [aarch64]=$aarch64_dir
    [armhf]=$armhf_dir [riscv64]=$riscv64_dir)
for dir in "$build_dir" "$i686_dir" "$aarch64_dir" "$armhf_dir"; do
    [[ -f $dir/shipped-deb/soucet ]] || die "$dir/shipped-deb/soucet missing: cmake --build $dir --target shipped"
done
for dir in "${static_dir[@]}"; do
    [[ -f $dir/shipped-static/soucet ]] || die "$dir/shipped-static/soucet missing: cmake --build $dir --target shipped"
done
for processor in "${static_processors[@]}"; do
    command -v "$(cut -d: -f2 <<<"$processor")-strip" >/dev/null ||
        die "$(cut -d: -f2 <<<"$processor")-strip is not installed (binutils for that processor)"
done
command -v tar >/dev/null || die "tar is not installed"
for tool in dpkg-deb dpkg-shlibdeps strip aarch64-linux-gnu-strip zip gzip sha256sum; do
    command -v "$tool" >/dev/null || die "$tool is not installed"
done
for triple in aarch64-linux-gnu i686-linux-gnu arm-linux-gnueabihf; do
    [[ -d /usr/$triple/lib ]] || die "/usr/$triple/lib missing: install g++-$triple"
done

# The amd64 package's Depends come from this machine's own libraries.
[[ $(dpkg --print-architecture) == amd64 ]] || die "the Debian packages are built on amd64 only"
version=$(project_version "$build_dir")
# The Debian changelog is made from CHANGELOG.md, whose newest entry must be
# this version's.
debian_changelog=$(mktemp)
trap 'rm -f "$debian_changelog"' EXIT
packaging/debian-changelog.py CHANGELOG.md "$debian_changelog" || die "CHANGELOG.md cannot be read"
changelog_version=$(sed -n '1s/^soucet (\([^)]*\)).*/\1/p' "$debian_changelog")
[[ $changelog_version == "$version" ]] ||
    die "CHANGELOG.md begins with version '$changelog_version', the project is $version: add an entry"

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
trap 'rm -rf "$work" "$debian_changelog"' EXIT
mkdir -p "$dist_dir"
dist_dir=$(cd "$dist_dir" && pwd)
release_names "$version"
rm -f "${release_files[@]/#/$dist_dir/}" "$dist_dir/SHA256SUMS"

# Every file and directory under $1 gets a fixed mode and time stamp.
normalize_tree() {
    find "$1" -type d -exec chmod 0755 {} +
    find "$1" -type f -exec chmod 0644 {} +
    find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# --- The Debian packages ------------------------------------------------
make_deb() {  # build-dir architecture package-name strip-tool [dpkg-shlibdeps option...]
    local build=$1 arch=$2 name=$3 strip_tool=$4
    shift 4
    # Staged where dpkg-shlibdeps expects a package's tree: debian/PACKAGE
    # beside a debian/control, here a throwaway one.
    local src=$work/src-$arch
    local root=$src/debian/soucet
    mkdir -p "$root"
    printf 'Source: soucet\n\nPackage: soucet\nArchitecture: any\n' >"$src/debian/control"
    DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
    # The program as linked for the packages: the C++ library in it, the C
    # library shared (it starts without resolving the C++ library's symbols).
    cp "$build/shipped-deb/soucet" "$root/usr/bin/soucet"
    # Stripped as Debian's dh_strip does it, without the compiler's notes.
    "$strip_tool" --remove-section=.comment --remove-section=.note --strip-unneeded "$root/usr/bin/soucet"
    local docdir=$root/usr/share/doc/soucet
    [[ -f $root/usr/bin/soucet && -f $root/usr/share/man/man1/soucet.1 && -f $docdir/README.md ]] ||
        die "cmake --install did not install the expected files"
    # As Debian's own tools do: the man page and larger documents compressed
    # without a name or time stamp in the header.
    gzip -9n "$root/usr/share/man/man1/soucet.1" "$docdir/README.md"
    cp packaging/debian/copyright "$docdir/copyright"
    gzip -9n <"$debian_changelog" >"$docdir/changelog.gz"
    normalize_tree "$root/usr"
    chmod 0755 "$root/usr/bin/soucet"

    # dpkg-shlibdeps finds the package's root by its DEBIAN directory.  The
    # cross libraries are the target's own packages renamed: their shlibs
    # and symbols files name them with the architecture (libc6:arm64) or
    # under the cross name (libgcc-s1-arm64-cross), and the target system
    # knows them by the plain name.
    mkdir -p "$root/DEBIAN"
    local depends
    depends=$(cd "$src" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O "$@" -e"$root/usr/bin/soucet" |
        sed -n 's/^shlibs:Depends=//p' | sed -e "s/:$arch//g" -e "s/-$arch-cross//g")
    [[ -n $depends ]] || die "dpkg-shlibdeps found no dependencies of the $arch soucet"

    local installed_size
    installed_size=$(du -s -k --apparent-size "$root/usr" | cut -f1)
    sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" \
        -e "s/@INSTALLED_SIZE@/$installed_size/" -e "s/@DEPENDS@/$depends/" \
        packaging/debian/control.in >"$root/DEBIAN/control"
    (cd "$root" && find usr -type f | sort | xargs md5sum) >"$root/DEBIAN/md5sums"
    chmod 0755 "$root" "$root/DEBIAN"
    chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
    touch -h -d "@$SOURCE_DATE_EPOCH" "$root" "$root/DEBIAN" "$root/DEBIAN/"*
    dpkg-deb --root-owner-group -Zxz --build "$root" "$dist_dir/$name" >/dev/null
}
make_deb "$build_dir" amd64 "$deb" strip
make_deb "$aarch64_dir" arm64 "$deb_arm64" aarch64-linux-gnu-strip -l/usr/aarch64-linux-gnu/lib
make_deb "$i686_dir" i386 "$deb_i386" i686-linux-gnu-strip -l/usr/i686-linux-gnu/lib
make_deb "$armhf_dir" armhf "$deb_armhf" arm-linux-gnueabihf-strip -l/usr/arm-linux-gnueabihf/lib

# --- The static programs for any Linux -----------------------------------
# Each archive unpacks into soucet-VERSION-PROC-linux/: the program, which
# needs nothing from the system, the man page, README.md and the example.
# Entries sorted, owned by root, time stamps of SOURCE_DATE_EPOCH; gzip
# without a name or time stamp.
make_tar() {  # processor triple archive-name
    local name=${3%.tar.gz}
    local stage=$work/tar-$1/$name build=${static_dir[$1]}
    mkdir -p "$stage"
    cp "$build/shipped-static/soucet" "$stage/soucet"
    "$2-strip" --remove-section=.comment --remove-section=.note --strip-unneeded "$stage/soucet"
    cp "$build/soucet.1" README.md "$stage/"
    cp examples/mereni.txt "$stage/mereni.txt"
    normalize_tree "$work/tar-$1"
    chmod 0755 "$stage/soucet"
    tar -C "$work/tar-$1" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
        --mtime="@$SOURCE_DATE_EPOCH" -cf - "$name" | gzip -9n >"$dist_dir/$3"
}
for processor in "${static_processors[@]}"; do
    IFS=: read -r proc triple _ <<<"$processor"
    make_tar "$proc" "$triple" "$(tar_name "$version" "$proc")"
done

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

# --- The web page -------------------------------------------------------
web_dir=${WEB_DIR:-build-web}
[[ -f $web_dir/soucet.html ]] || die "$web_dir/soucet.html missing: build it first (make web-page)"
web_stage=$work/web
mkdir -p "$web_stage"
cp "$web_dir/soucet.html" "$web_stage/soucet.html"
# CR LF line ends: readable in every system's editor.
sed -e "s/@VERSION@/$version/" -e 's/\r$//' -e 's/$/\r/' packaging/web/README.txt.in >"$web_stage/README.txt"
normalize_tree "$web_stage"
(cd "$web_stage" && zip -q -X -9 "$dist_dir/$zipweb" README.txt soucet.html)

# --- The site -------------------------------------------------------------
# The folder of make web-site as it is, its files at the zip's top: what is
# copied to the server.
make_site_zip() {  # zip-name
    local site=$web_dir/site stage=$work/site
    [[ -f $site/index.html && -f $site/sw.js ]] || die "$site missing: build it first (make web-site)"
    mkdir -p "$stage"
    cp "$site"/* "$stage/"
    normalize_tree "$stage"
    (cd "$stage" && find . -type f -printf '%P\n' | sort | zip -q -X -9 "$dist_dir/$1" -@)
}
make_site_zip "$zipsite"

(cd "$dist_dir" && sha256sum "${release_files[@]}" >SHA256SUMS)
echo "make-dist: in $dist_dir:"
(cd "$dist_dir" && ls -l "${release_files[@]}" SHA256SUMS)
