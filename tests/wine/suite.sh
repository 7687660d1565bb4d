#!/bin/bash
# The Windows executable's tests under wine; run inside with-prefix.sh.
#
#   tests/wine/suite.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR [JOBS]
#
# WINDOWS_BUILD_DIR holds soucet.exe and the checks built with the same
# compiler (make windows-checks, make windows32-checks); SOUCET_WINE is the
# wine loader that starts them.
# Every part runs even when an earlier one fails; the exit code is 0 only
# when all of them pass.
set -uo pipefail

native_dir=$(realpath "$1")
windows_dir=$(realpath "$2")
jobs=${3:-2}
here=$(dirname "$0")
# Every Windows program starts through start.sh (see there).
start=$(realpath "$here/start.sh")
status=0

windows_path() { "${SOUCET_WINE:-wine}" winepath -w "$1" </dev/null 2>/dev/null; }

# A check that fails is run once more (see the end-to-end suite below for
# why); one that fails twice fails the suite.
twice() {
    "$@" && return 0
    echo "-- failed; run again"
    "$@"
}

echo "== x87 mode set by the Windows platform layer"
twice "$start" "$windows_dir/fpu_mode_check.exe" </dev/null || status=1

echo "== a process started with a null standard input handle"
null_stdin_dir=$(mktemp -d)
twice "$start" "$windows_dir/null_stdin_check.exe" "$windows_dir/soucet.exe" \
    "$(windows_path "$null_stdin_dir")" </dev/null || status=1
rm -rf "$null_stdin_dir"

# One wine runs the program a few hundred times, with a DLL of the sweep's
# loaded into it before its entry point.
echo "== a fault at every call of the program"
sweep_dir=$(mktemp -d)
twice "$start" "$windows_dir/fault_sweep.exe" "$windows_dir/soucet.exe" \
    "$(windows_path "$windows_dir/fault_hooks.dll")" "$(windows_path "$sweep_dir")" \
    --runtime-heap </dev/null || status=1
rm -rf "$sweep_dir"

echo "== memory running out"
if [ -e "$windows_dir/memory_check.exe" ]; then
    memory_dir=$(mktemp -d)
    twice "$start" "$windows_dir/memory_check.exe" "$windows_dir/soucet.exe" \
        "$(windows_path "$windows_dir/exhaust_memory.dll")" "$(windows_path "$memory_dir")" \
        </dev/null || status=1
    rm -rf "$memory_dir"
else
    # See windows32-checks in mk/windows.mk.
    echo "-- skipped: no memory_check.exe here; taking a 64-bit program's whole address space" \
        "takes wine far too long"
fi

echo "== native and Windows programs on the same files"
"$here/../compare-with-native.sh" "$native_dir/soucet" "$windows_dir/soucet.exe" "$start" \
    </dev/null || status=1

# Under wine, a program has been seen to end with exit code 1 before writing
# a byte: no report on standard output, none on standard error, in a test
# that passes on every other run (once in CI; here about once in 400 to
# 3,000 starts on a loaded machine).  That is wine failing to start it (see
# start.sh, which makes it rarer).  A test that fails is run again, up to
# three runs in all: a fault that shows on every run still fails it.
echo "== end-to-end suite against $windows_dir/soucet.exe"
SOUCET_E2E_PROGRAM="$windows_dir/soucet.exe" SOUCET_E2E_LAUNCHER="$start" \
    ctest --test-dir "$native_dir" -R '^EndToEnd\.' --no-tests=error --output-on-failure \
    --repeat until-pass:3 -j "$jobs" </dev/null || status=1
# ctest names the skipped cases; their reasons are in its log.
echo "-- why each case above was skipped:"
awk '/: Skipped$/ { where = $0; getline; sub(/^.*\/tests\//, "", where); print "   " where ": " $0 }' \
    "$native_dir/Testing/Temporary/LastTest.log" | sort -u

exit "$status"
