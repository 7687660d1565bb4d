#!/bin/bash
# What each part of the work needs from the system, and its installation:
# the one list that make run, make test and .ci/run all take their packages
# from, so that what CI installs and what a user is asked for cannot differ.
#
#   tools/need.sh GROUP...         installs what the groups need and this
#                                  machine lacks (apt-get, as root or through
#                                  sudo), saying what and why
#   tools/need.sh --list GROUP...  prints the groups' Debian packages
#
# The groups: program (building and running the program: make run), test
# (its test suite: make test), and the heavier ones of .ci/run: format,
# lint, clang, bench, windows, win32, cross, dist, dist-check, browsers,
# web.
#
# On Debian and Ubuntu a package counts as there when dpkg has it installed.
# On another system nothing is installed: each missing command or file of
# the program and test groups is named with its Debian package, and the
# heavier groups are named whole; then it stops.
set -euo pipefail

# Each group is a table, a line per package:
#   Debian package | command or file it provides (how another system is
#   checked; - where that is not worth checking) | why it is needed
group_table() {
    case $1 in
    program)
        cat <<'EOF'
make|make|runs the build (the Makefile)
cmake|cmake|configures the build and runs the tests (CMake 3.25 or later, CTest)
g++|g++|compiles the program (C++20)
EOF
        ;;
    test)
        cat <<'EOF'
libgtest-dev|/usr/include/gtest/gtest.h|GoogleTest, the test suites' framework
mandoc|mandoc|lints the man page (ManPage.LintsClean)
EOF
        ;;
    format)
        cat <<'EOF'
clang-format|-|checks the C++ style (make format-check)
EOF
        ;;
    lint)
        cat <<'EOF'
shellcheck|-|checks the shell scripts (make lint-shell)
nodejs|-|runs ESLint and Prettier, npm's packages of package-lock.json (make lint-js)
EOF
        ;;
    clang)
        cat <<'EOF'
clang|-|clang++, the compiler of the sanitizer build and of the fuzz targets
clang-14|-|the clang these are built and checked with
libclang-rt-14-dev|-|clang's sanitizer and libFuzzer runtimes
EOF
        ;;
    bench)
        cat <<'EOF'
libbenchmark-dev|-|Google Benchmark, the micro-benchmarks' framework
mawk|-|the awk the whole-program benchmark sets the program beside
valgrind|-|callgrind's instruction counts, start-up and per entry
hyperfine|-|times whole runs of the programs
time|-|GNU time, the peak memory of whole runs of the programs
EOF
        ;;
    windows)
        cat <<'EOF'
g++-mingw-w64-x86-64-win32|-|compiles the 64-bit Windows executable and its checks
g++-mingw-w64-i686-win32|-|compiles the 32-bit Windows executable and its checks
wine|-|runs the Windows executables
wine64|-|the 64-bit wine loader (make test-windows)
EOF
        ;;
    win32)
        # The 32-bit wine loader is a 32-bit Linux program: i386 packages,
        # and qemu-i386 for a kernel that runs no 32-bit code itself
        # (tests/wine/register-qemu-i386.sh).
        cat <<'EOF'
qemu-user|-|qemu-i386, which runs the 32-bit wine loader where the kernel cannot
wine32:i386|-|the 32-bit wine loader (make test-win32)
wine32-preloader:i386|-|reserves the 32-bit wine's memory, also under qemu
EOF
        ;;
    cross)
        cat <<'EOF'
g++-i686-linux-gnu|-|compiles for 32-bit x86 Linux (make test-i686)
g++-aarch64-linux-gnu|-|compiles for 64-bit ARM Linux (make test-aarch64)
g++-s390x-linux-gnu|-|compiles for IBM Z Linux, big-endian (make test-s390x)
g++-arm-linux-gnueabihf|-|compiles for 32-bit ARM Linux, armhf (make test-armhf)
g++-riscv64-linux-gnu|-|compiles for 64-bit RISC-V Linux (make test-riscv64)
qemu-user|-|runs the programs of the other processors
googletest|-|GoogleTest's sources, built for each other processor and for WebAssembly
EOF
        ;;
    dist)
        cat <<'EOF'
dpkg-dev|-|builds the Debian packages (make dist)
zip|-|packs the Windows and web zips
EOF
        ;;
    dist-check)
        cat <<'EOF'
lintian|-|checks the Debian packages (make dist-check)
unzip|-|unpacks the zips to check them
file|-|tells each packed program's kind
mandoc|-|reads the packed man pages
qemu-user-static|-|runs each static program of another processor alone in an empty root
valgrind|-|counts each program's instructions at start-up
EOF
        ;;
    browsers)
        cat <<'EOF'
chromium|-|runs the web page's tests and the packed page
firefox-esr|-|runs the web page's tests
webkit2gtk-driver|-|runs the web page's tests in WebKitGTK
xvfb|-|the X server the browsers run in
xclip|-|reads the X clipboard back in the page's Copy test (WebKit)
EOF
        ;;
    web)
        cat <<'EOF'
emscripten|-|compiles the program to WebAssembly (make web-core)
nodejs|-|runs the WebAssembly build and the page's tests
googletest|-|GoogleTest's sources, built for WebAssembly (make web-tests)
EOF
        ;;
    *)
        echo "${0##*/}: no group $1 (program, test, format, lint, clang, bench, windows," \
            "win32, cross, dist, dist-check, browsers, web)" >&2
        exit 2
        ;;
    esac
}

list_only=no
if [[ ${1-} == --list ]]; then
    list_only=yes
    shift
fi
if (($# == 0)); then
    echo "usage: ${0##*/} [--list] GROUP..." >&2
    exit 2
fi

packages=()
probes=()
reasons=()
for group in "$@"; do
    table=$(group_table "$group")
    while IFS='|' read -r package probe reason; do
        packages+=("$package")
        probes+=("$probe")
        reasons+=("$reason")
    done <<<"$table"
done

if [[ $list_only == yes ]]; then
    printf '%s\n' "${packages[@]}" | awk '!seen[$0]++'
    exit 0
fi

debian_like=no
if command -v apt-get >/dev/null && command -v dpkg-query >/dev/null && [[ -r /etc/os-release ]]; then
    # shellcheck source=/dev/null
    os_ids=$(. /etc/os-release && echo "${ID-} ${ID_LIKE-}")
    [[ " $os_ids " == *" debian "* || " $os_ids " == *" ubuntu "* ]] && debian_like=yes
fi

# Another system: name what is missing, install nothing.
if [[ $debian_like == no ]]; then
    missing=0
    for i in "${!packages[@]}"; do
        probe=${probes[$i]}
        if [[ $probe == - ]]; then
            echo "${0##*/}: needed for $*: ${reasons[$i]} (Debian's ${packages[$i]})" >&2
            missing=1
        elif [[ $probe == /* ]]; then
            if [[ ! -e $probe ]]; then
                echo "${0##*/}: missing: $probe, ${reasons[$i]} (Debian's ${packages[$i]})" >&2
                missing=1
            fi
        elif ! command -v "$probe" >/dev/null; then
            echo "${0##*/}: missing: $probe, which ${reasons[$i]} (Debian's ${packages[$i]})" >&2
            missing=1
        fi
    done
    if ((missing)); then
        echo "${0##*/}: this is not Debian or Ubuntu: install the above with this system's own tools" >&2
        exit 1
    fi
    exit 0
fi

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

need_i386=no
to_install=()
for i in "${!packages[@]}"; do
    package=${packages[$i]}
    installed "$package" && continue
    [[ " ${to_install[*]} " == *" $package "* ]] && continue
    [[ $package == *:i386 ]] && need_i386=yes
    to_install+=("$package")
    echo "${0##*/}: missing $package: ${reasons[$i]}"
done
((${#to_install[@]} > 0)) || exit 0

as_root=()
if ((EUID != 0)); then
    if ! command -v sudo >/dev/null; then
        echo "${0##*/}: not root and no sudo here: as root, run" >&2
        if [[ $need_i386 == yes ]]; then
            echo "  dpkg --add-architecture i386" >&2
        fi
        echo "  apt-get update && apt-get install ${to_install[*]}" >&2
        exit 1
    fi
    as_root=(sudo)
fi

# The 32-bit packages come from the i386 architecture, which dpkg must
# know of before apt-get can find them.
if [[ $need_i386 == yes ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "${0##*/}: adding the i386 architecture to dpkg (for ${to_install[*]})"
    "${as_root[@]}" dpkg --add-architecture i386
fi
echo "${0##*/}: installing ${to_install[*]}${as_root:+ through sudo}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${to_install[@]}"
