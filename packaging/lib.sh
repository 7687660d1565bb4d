# Shared by make-dist.sh and check-dist.sh; sourced, not run.
# shellcheck shell=bash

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
# One archive per processor, each holding a fully static program: the
# processors of cmake/processors.txt marked static, by their names there.
tar_name() { echo "soucet-$1-$2-linux.tar.gz"; }  # version, processor
# processor:Debian triple:qemu's name for it (empty where this machine runs it)
mapfile -t static_processors < <(awk '!/^#/ && NF && $8 == "static" {
    print $1 ":" $2 ":" ($3 == "-" ? "" : $3) }' cmake/processors.txt)
((${#static_processors[@]} > 0)) || die "no processor with a static program in cmake/processors.txt"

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
    # shellcheck disable=SC2034 # read by the scripts that source this file
    release_files=("$deb" "$deb_arm64" "$deb_i386" "$deb_armhf" "$zip64" "$zip32" "$zipweb" "$zipsite" "${tars[@]}")
}
