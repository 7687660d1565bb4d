#!/bin/bash
# Runs the native program and the Windows executable (under wine) on the same
# measurement files and requires the same standard output bytes, the same
# exit code and the same standard error, apart from the module name and the
# address digits of a failure report, which belong to each executable.
#
#   tests/wine/compare-with-native.sh NATIVE_PROGRAM WINDOWS_EXE
#
# Run it inside tests/wine/with-prefix.sh.  The files are made by a seeded
# generator: long files of mixed tokens (integers of up to 22 digits,
# fractions, exponents from -340 to 295, subnormal magnitudes, decimal
# halves, malformed tokens, blank lines, LF and CR LF line ends), so that one
# run of each program compares thousands of parses, echoes and sums; and a
# few files that end in each kind of failure report.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 NATIVE_PROGRAM WINDOWS_EXE" >&2
    exit 2
fi
native=$(realpath "$1")
windows=$(realpath "$2")

work=$(mktemp -d "${TMPDIR:-/tmp}/soucet-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT

generate() {  # seed lines largest-exponent
    awk -v seed="$1" -v lines="$2" -v maxexp="$3" '
    function digits(n,   s, i) {
        s = ""
        for (i = 0; i < n; i++) s = s int(rand() * 10)
        return s
    }
    function sign() { r = rand(); return r < 0.3 ? "-" : (r < 0.4 ? "+" : "") }
    function token(   kind, m) {
        kind = int(rand() * 10)
        if (kind == 0) return sign() digits(1 + int(rand() * 22))
        if (kind == 1) return sign() digits(int(rand() * 6)) "." digits(int(rand() * 20))
        if (kind == 2) {
            m = digits(1 + int(rand() * 5))
            if (rand() < 0.5) m = m "." digits(int(rand() * 6))
            return sign() m (rand() < 0.5 ? "e" : "E") (rand() < 0.5 ? "-" : (rand() < 0.5 ? "+" : "")) int(rand() * (maxexp + 1))
        }
        if (kind == 3) return sign() digits(1 + int(rand() * 3)) "e-" (300 + int(rand() * 41))
        if (kind == 4) return sign() digits(1 + int(rand() * 3)) "." digits(int(rand() * 3)) "5"
        if (kind == 5) {
            split("abc 1,5 --5 1e 1e+ . -. 1.2.3 $10 0x10 INF NAN 1e5x 12abc + - E5 .5 5. 007 1e-0", bad, " ")
            return bad[1 + int(rand() * 21)]
        }
        if (kind == 6) return ""
        if (kind == 7) return "  \t" sign() digits(1 + int(rand() * 4))
        if (kind == 8) return sign() digits(1 + int(rand() * 4)) " " digits(2)
        return sign() "0." digits(int(rand() * 30)) digits(1)
    }
    BEGIN {
        srand(seed)
        for (line = 0; line < lines; line++) printf "%s%s", token(), (rand() < 0.8 ? "\r\n" : "\n")
    }'
}

failures=0
compare() {  # name (the file is $work/$name/mereni.txt)
    local dir="$work/$1" nativeStatus=0 windowsStatus=0
    # Standard input is empty, so neither waits at the pause; a run that
    # still has not ended after two minutes has hung (exit code 124).
    (cd "$dir" && timeout 120 "$native" </dev/null >native.out 2>native.err) || nativeStatus=$?
    (cd "$dir" && timeout 120 wine "$windows" </dev/null >windows.out 2>windows.err) || windowsStatus=$?
    local problem=""
    cmp -s "$dir/native.out" "$dir/windows.out" || problem="$problem standard output,"
    [ "$nativeStatus" -eq "$windowsStatus" ] || problem="$problem exit code ($nativeStatus, $windowsStatus),"
    local mask='s/^Exception ([A-Za-z]+) in module [^ ]+ at [0-9A-F]{8}\./Exception \1 in module M at A./'
    cmp -s <(sed -E "$mask" "$dir/native.err") <(sed -E "$mask" "$dir/windows.err") \
        || problem="$problem standard error,"
    if [ -n "$problem" ]; then
        echo "DIFFERENT $1:${problem%,}"
        diff <(od -c "$dir/native.out") <(od -c "$dir/windows.out") | head -20 || true
        diff "$dir/native.err" "$dir/windows.err" | head -10 || true
        failures=$((failures + 1))
    else
        echo "same     $1 ($(wc -l <"$dir/native.out") lines, exit code $nativeStatus)"
    fi
}

case_file() {  # name, then the bytes as printf format
    mkdir -p "$work/$1"
    printf "$2" >"$work/$1/mereni.txt"
}

# The third file keeps its values small, so that its total still shows the
# low digits of the sums.
for seed in 1 2 3; do
    mkdir -p "$work/mixed-$seed"
    generate "$seed" 4000 "$([ "$seed" -eq 3 ] && echo 12 || echo 295)" >"$work/mixed-$seed/mereni.txt"
done
case_file typical '12.5\r\n7.25\r\nabc\r\n3\r\n-1.75\r\n'
case_file overflow-in-conversion '1\r\n2\r\n2e4932\r\n'
case_file overflow-in-store '1\r\n1e400\r\n'
case_file overflow-in-sum '1e308\r\n1e308\r\n'
case_file opposite-infinities '1e9999\r\n-1e9999\r\n'
case_file ctrl-z-ends-data '1.5\r\n\032 2.5\r\n'
mkdir -p "$work/missing-file"

for dir in "$work"/*/; do
    compare "$(basename "$dir")"
done

count=$(find "$work" -mindepth 1 -maxdepth 1 -type d | wc -l)
echo "compare-with-native: $((count - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
