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
zip_name() { echo "soucet-$1-$2.zip"; }  # version, win64 or win32
