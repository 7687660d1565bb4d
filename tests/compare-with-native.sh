#!/bin/bash
# Runs the native program and another build of it (one for another processor
# under qemu-user, a Windows one under wine, the software 80-bit format's) on
# the same measurement files and requires the same standard output bytes, the
# same exit code and the same standard error, apart from the module name and
# the address digits of a failure report, which belong to each executable.
#
#   tests/compare-with-native.sh NATIVE_PROGRAM OTHER_PROGRAM [LAUNCHER...]
#
# LAUNCHER is the command that starts OTHER_PROGRAM (qemu-aarch64, wine); a
# Windows program is run inside tests/wine/with-prefix.sh.
#
# The files are made by a seeded generator:
# - long files of mixed tokens, so that one run of each program compares
#   thousands of parses, echoes and sums: integers of up to 22 digits,
#   fractions, mantissas of 20 to 40 digits, exponents from -340 to 295,
#   subnormal and vanishing magnitudes down to e-5200, values exactly halfway
#   between two doubles, between two 80-bit values and at the second decimal,
#   malformed tokens, blank lines, LF and CR LF line ends; the third file
#   keeps its values small, so that its total still shows the low digits of
#   the sums;
# - files of large values in pairs of nearly opposite values near the top of
#   the double range, whose total never leaves it;
# - files that end in each kind of failure report (a value beyond the 80-bit
#   range, one stored beyond the double range, on either side of the largest
#   double, a sum beyond it, opposite infinities) and files whose total is an
#   infinity.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 NATIVE_PROGRAM OTHER_PROGRAM [LAUNCHER...]" >&2
    exit 2
fi
native=$(realpath "$1")
other=$(realpath "$2")
shift 2
launcher=("$@")

work=$(mktemp -d "${TMPDIR:-/tmp}/soucet-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT

generate() {  # kind seed lines [largest-exponent]
    awk -v kind="$1" -v seed="$2" -v lines="$3" -v maxexp="${4:-295}" '
    function digits(n,   s, i) {
        s = ""
        for (i = 0; i < n; i++) s = s int(rand() * 10)
        return s
    }
    function odd() { return 2 * int(rand() * 5) + 1 }
    function sign(   r) { r = rand(); return r < 0.3 ? "-" : (r < 0.4 ? "+" : "") }
    # Whole numbers beyond 2^53 as decimal strings: a + b, and a * k for a
    # small k.
    function add(a, b,   s, carry, i, j, d) {
        s = ""; carry = 0; i = length(a); j = length(b)
        while (i > 0 || j > 0 || carry) {
            d = (i > 0 ? substr(a, i, 1) : 0) + (j > 0 ? substr(b, j, 1) : 0) + carry
            s = (d % 10) s; carry = int(d / 10)
            i--; j--
        }
        return s
    }
    function times(a, k,   s, carry, i, d) {
        s = ""; carry = 0
        for (i = length(a); i > 0 || carry; i--) {
            d = (i > 0 ? substr(a, i, 1) : 0) * k + carry
            s = (d % 10) s; carry = int(d / 10)
        }
        sub(/^0+/, "", s)
        return s == "" ? "0" : s
    }
    function power(base, n,   s) {
        s = "1"
        while (n-- > 0) s = times(s, base)
        return s
    }
    # A value exactly halfway between two doubles, exact in 80 bits: an odd
    # 54-bit whole number m times 2^k for k from 0 to 10, of at most 20
    # digits; or m * 2^-j for j from 1 to 4, written with j decimals.
    function doubleTie(   m, j, s) {
        m = add(power(2, 53), add(times(digits(15), 2), "1"))
        if (rand() < 0.5) return sign() times(m, 2 ^ int(rand() * 11))
        j = 1 + int(rand() * 4)
        s = times(m, 5 ^ j)
        return sign() substr(s, 1, length(s) - j) "." substr(s, length(s) - j + 1)
    }
    # An odd 20-digit whole number between 2^64 and 2^65: halfway between
    # two 80-bit values at the last step of its parse.
    function extendedTie() { return sign() add(power(2, 64), digits(18) odd()) }
    # Exactly halfway at the second decimal, in binary: k + 1/8, 3/8, 5/8, 7/8.
    function centTie() {
        return sign() int(rand() * 1000) "." substr("125375625875", 1 + 3 * int(rand() * 4), 3)
    }
    function longMantissa(   n, p, s) {
        n = 20 + int(rand() * 21); p = int(rand() * (n + 1))
        s = digits(n)
        s = substr(s, 1, p) "." substr(s, p + 1)
        if (rand() < 0.3) s = s "e" (rand() < 0.5 ? "-" : "") int(rand() * 25)
        return sign() s
    }
    function tiny(   r) {  # subnormal doubles, 80-bit subnormals and zeros
        r = rand()
        if (r < 0.4) return sign() digits(1 + int(rand() * 20)) "e-" (308 + int(rand() * 40))
        if (r < 0.7) return sign() "0." digits(1 + int(rand() * 30)) "e-" (400 + int(rand() * 4600))
        return sign() digits(1 + int(rand() * 3)) "e-" (4900 + int(rand() * 300))
    }
    function mixed(   k, m) {
        k = int(rand() * 15)
        if (k == 0) return sign() digits(1 + int(rand() * 22))
        if (k == 1) return sign() digits(int(rand() * 6)) "." digits(int(rand() * 20))
        if (k == 2) {
            m = digits(1 + int(rand() * 5))
            if (rand() < 0.5) m = m "." digits(int(rand() * 6))
            return sign() m (rand() < 0.5 ? "e" : "E") (rand() < 0.5 ? "-" : (rand() < 0.5 ? "+" : "")) int(rand() * (maxexp + 1))
        }
        if (k == 3) return tiny()
        if (k == 4) return sign() digits(1 + int(rand() * 3)) "." digits(int(rand() * 3)) "5"
        if (k == 5) {
            split("abc 1,5 --5 1e 1e+ . -. 1.2.3 $10 0x10 INF NAN 1e5x 12abc + - E5 .5 5. 007 1e-0", bad, " ")
            return bad[1 + int(rand() * 21)]
        }
        if (k == 6) return ""
        if (k == 7) return "  \t" sign() digits(1 + int(rand() * 4))
        if (k == 8) return sign() digits(1 + int(rand() * 4)) " " digits(2)
        if (k == 9) return sign() "0." digits(int(rand() * 30)) digits(1)
        if (k == 10 || k == 11) return longMantissa()
        if (k == 12) return doubleTie()
        if (k == 13) return extendedTie()
        return centTie()
    }
    # Pairs near the top of the double range that differ from the fourth
    # digit on, so that the total, a sum of their differences, stays far
    # from the largest double.
    function largePair(   head, e, first) {
        head = (1 + int(rand() * 7)) "." digits(3); e = "e" (290 + int(rand() * 18))
        first = rand() < 0.5 ? "-" : ""
        line(first head digits(int(rand() * 22)) e)
        line((first == "-" ? "" : "-") head digits(int(rand() * 22)) e)
    }
    function line(token) { printf "%s%s", token, (rand() < 0.8 ? "\r\n" : "\n") }
    BEGIN {
        srand(seed)
        for (n = 0; n < lines; n++) {
            if (kind == "mixed") line(mixed())
            else if (kind == "large") largePair()
        }
    }'
}

failures=0
compare() {  # name (the file is $work/$name/mereni.txt)
    local dir="$work/$1" nativeStatus=0 otherStatus=0
    # Standard input is empty, so neither waits at the pause; a run that
    # still has not ended after two minutes has hung (exit code 124).
    (cd "$dir" && timeout 120 "$native" </dev/null >native.out 2>native.err) || nativeStatus=$?
    (cd "$dir" && timeout 120 "${launcher[@]}" "$other" </dev/null >other.out 2>other.err) ||
        otherStatus=$?
    # Under wine, a program has been seen (rarely, on a loaded machine) to
    # end with exit code 1 before writing a byte, where it writes a report
    # on every other run.  soucet itself always writes the report or the
    # failure report here, so that outcome is the launcher's: run again.
    local attempt
    for attempt in 2 3; do
        if ((${#launcher[@]} == 0)) || [ "$otherStatus" -ne 1 ] || [ -s "$dir/other.out" ] ||
            [ -s "$dir/other.err" ] || [ ! -s "$dir/native.out" ]; then
            break
        fi
        echo "note     $1: ended with exit code 1 and no output under ${launcher[*]}; run $attempt"
        otherStatus=0
        (cd "$dir" && timeout 120 "${launcher[@]}" "$other" </dev/null >other.out 2>other.err) ||
            otherStatus=$?
    done
    local problem=""
    cmp -s "$dir/native.out" "$dir/other.out" || problem="$problem standard output,"
    [ "$nativeStatus" -eq "$otherStatus" ] || problem="$problem exit code ($nativeStatus, $otherStatus),"
    local mask='s/^Exception ([A-Za-z]+) in module [^ ]+ at [0-9A-F]{8}\./Exception \1 in module M at A./'
    cmp -s <(sed -E "$mask" "$dir/native.err") <(sed -E "$mask" "$dir/other.err") ||
        problem="$problem standard error,"
    if [ -n "$problem" ]; then
        echo "DIFFERENT $1:${problem%,}"
        diff <(od -c "$dir/native.out") <(od -c "$dir/other.out") | head -20 || true
        diff "$dir/native.err" "$dir/other.err" | head -10 || true
        failures=$((failures + 1))
    else
        echo "same     $1 ($(wc -l <"$dir/native.out") lines, exit code $nativeStatus)"
    fi
}

case_file() {  # name, then the bytes as printf format
    mkdir -p "$work/$1"
    # shellcheck disable=SC2059 # the format is the file's bytes, escapes and all
    printf -- "$2" >"$work/$1/mereni.txt"
}

for seed in 1 2 3; do
    mkdir -p "$work/mixed-$seed"
    generate mixed "$seed" 4000 "$([ "$seed" -eq 3 ] && echo 12 || echo 295)" >"$work/mixed-$seed/mereni.txt"
done
for seed in 4 5; do
    mkdir -p "$work/large-$seed"
    generate large "$seed" 1000 >"$work/large-$seed/mereni.txt"
done
case_file typical '12.5\r\n7.25\r\nabc\r\n3\r\n-1.75\r\n'
case_file overflow-in-conversion '1\r\n2\r\n2e4932\r\n'
case_file overflow-in-store '1\r\n1e400\r\n'
case_file overflow-in-sum '1e308\r\n1e308\r\n'
case_file overflow-in-sum-of-negatives '-1.5e308\r\n-0.4e308\r\n'
case_file opposite-infinities '1e9999\r\n-1e9999\r\n'
case_file infinite-total '5\r\n1e5120\r\n7\r\n1e9999\r\n'
case_file negative-infinite-total '-1e6000\r\n1e308\r\n'
case_file ctrl-z-ends-data '1.5\r\n\032 2.5\r\n'
# On either side of 2^1024 - 2^970 (1.797693134862315807937289714053034e308),
# halfway between the largest double and 2^1024: values that store as the
# largest double, and values that overflow.
for mantissa in 1.7976931348623157 1.79769313486231579 1.7976931348623158 1.79769313486231580793 \
    1.797693134862315807937289714053 1.797693134862315807937289714054 1.7976931348623159 1.8; do
    case_file "near-the-largest-double-$mantissa" "1\r\n${mantissa}e308\r\n-1\r\n"
done
# Around the largest 80-bit value, 1.18973149535723176502e4932.
for mantissa in 1.18973149535723176 1.189731495357231765 1.18973149535723177 1.2; do
    case_file "near-the-80-bit-limit-$mantissa" "1\r\n${mantissa}e4932\r\n"
done
mkdir -p "$work/missing-file"

for dir in "$work"/*/; do
    compare "$(basename "$dir")"
done

count=$(find "$work" -mindepth 1 -maxdepth 1 -type d | wc -l)
echo "compare-with-native: $((count - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
