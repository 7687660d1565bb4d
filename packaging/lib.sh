# Shared by make-dist.sh and check-dist.sh; sourced, not run.

die() {
    echo "${0##*/}: $*" >&2
    exit 1
}

# The version comes from the one place it is set, the project() call in
# CMakeLists.txt, as recorded in a configured build directory.
project_version() {  # build-dir
    local cache=$1/CMakeCache.txt version
    [[ -f $cache ]] || die "$cache missing: configure the build first (make build)"
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$cache")
    [[ -n $version ]] || die "no project version in $cache"
    echo "$version"
}

# The names of the release files, all made from the version.
deb_name() { echo "soucet_$1_$2.deb"; }  # version, amd64 or arm64
zip_name() { echo "soucet-$1-$2.zip"; }  # version, win64, win32, web or web-site

# --- The programs for any Linux -------------------------------------------
# One archive per processor, each holding a fully static program.  The
# processors are named by the first part of the GNU target triple of the
# compiler that builds them (x86_64-linux-gnu, i686-linux-gnu, ...), except
# 32-bit ARM, whose triple says only "arm": there the name is Debian's,
# armhf, for the ARMv7 with hardware floating point the program is built for.
tar_name() { echo "soucet-$1-$2-linux.tar.gz"; }  # version, processor
# processor:Debian triple:qemu's name for it (empty where this machine runs it)
static_processors=(x86_64:x86_64-linux-gnu: i686:i686-linux-gnu:i386
    aarch64:aarch64-linux-gnu:aarch64 armhf:arm-linux-gnueabihf:arm
    riscv64:riscv64-linux-gnu:riscv64)

# Every release file's name, as the variables both scripts use, and all of
# them in release_files (SHA256SUMS apart).
release_names() {  # version
    deb=$(deb_name "$1" amd64)
    deb_arm64=$(deb_name "$1" arm64)
    deb_i386=$(deb_name "$1" i386)
    deb_armhf=$(deb_name "$1" armhf)
    zip64=$(zip_name "$1" win64)
    zip32=$(zip_name "$1" win32)
    zipweb=$(zip_name "$1" web)
    zipsite=$(zip_name "$1" web-site)
    tars=()
    local processor
    for processor in "${static_processors[@]}"; do
        tars+=("$(tar_name "$1" "${processor%%:*}")")
    done
    release_files=("$deb" "$deb_arm64" "$deb_i386" "$deb_armhf" "$zip64" "$zip32" "$zipweb" "$zipsite" "${tars[@]}")
}
