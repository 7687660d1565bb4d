#!/usr/bin/env bash
# The whole program against the mawk one-liner that does the same job, and its
# peak memory on a large measurement file.
#
#   bench/whole_program.sh [BUILD_DIR]     (default build-bench, a Release build
#                                           with -DSOUCET_BENCH=ON)
#
# Settings from the environment:
#   ENTRIES   entries of the timed file (1000000)
#   RUNS      runs of each command; the best one counts (5)
#   BIG_MB    size of the memory file in MB (200; 0 skips it)
#   WORK_DIR  where the generated files go (BUILD_DIR/whole-program)
#
# Both commands read the same file with standard input from /dev/null and
# standard output to a file on the same disk.  Times and memory come from
# BUILD_DIR/bench/soucet_measure (wait4), which needs nothing installed.
set -euo pipefail

build=${1:-build-bench}
entries=${ENTRIES:-1000000}
runs=${RUNS:-5}
big_mb=${BIG_MB:-200}
work=${WORK_DIR:-$build/whole-program}

soucet=$(realpath "$build/soucet")
measure=$(realpath "$build/bench/soucet_measure")
mawk=$(command -v mawk || true)
if [ -z "$mawk" ]; then
    echo "mawk is not installed (apt-get install mawk)" >&2
    exit 1
fi
mkdir -p "$work/timed" "$work/big"
work=$(realpath "$work")

# Lines like "1234.56" and "-87.05" with CR LF, from a fixed Park-Miller
# sequence: integer arithmetic only (every product stays below 2^53), so the
# file is the same wherever it is made.
generate() { # ENTRIES FILE
    mawk -v n="$1" 'BEGIN {
        x = 12345
        for (i = 0; i < n; i++) {
            x = (x * 16807) % 2147483647
            printf "%s%d.%02d\r\n", (x % 8 == 0 ? "-" : ""), x % 10000, int(x / 10000) % 100
        }
    }' </dev/null >"$2"
}

# Prints "<seconds> <peak kB>" of the best of RUNS runs; fails on a non-zero exit.
best_of() { # DIR OUTPUT COMMAND...
    local dir=$1 output=$2 best="" line seconds rss
    shift 2
    for ((run = 0; run < runs; run++)); do
        line=$("$measure" "$dir" /dev/null "$output" "$@" 2>&1 >/dev/null | tail -n 1)
        case $line in
            *exit=0) ;;
            *) echo "failed: $* -> $line" >&2; return 1 ;;
        esac
        seconds=${line#seconds=}
        seconds=${seconds%% *}
        rss=${line#*maxrss_kb=}
        rss=${rss%% *}
        if [ -z "$best" ] || awk -v a="$seconds" -v b="${best%% *}" 'BEGIN { exit !(a < b) }' </dev/null; then
            best="$seconds $rss"
        fi
    done
    echo "$best"
}

timed=$work/timed/mereni.txt
if [ ! -s "$timed" ] || [ "$(wc -l <"$timed")" -ne "$entries" ]; then
    generate "$entries" "$timed"
fi
echo "machine: $(nproc) cores, $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "file: $timed, $entries entries, $(stat -c %s "$timed") bytes"

program='{ printf "%8.2f\n", $1; s += $1 } END { print "----------"; printf "%8.2f\n", s }'
read -r soucet_s soucet_kb < <(best_of "$work/timed" "$work/timed/soucet.out" "$soucet")
read -r mawk_s mawk_kb < <(best_of "$work/timed" "$work/timed/mawk.out" "$mawk" "$program" mereni.txt)

# Both must have written a line per entry, the separator and the total.
for out in soucet mawk; do
    lines=$(wc -l <"$work/timed/$out.out")
    if [ "$lines" -ne $((entries + 2)) ]; then
        echo "$out wrote $lines lines, expected $((entries + 2))" >&2
        exit 1
    fi
done
rm -f "$work/timed/soucet.out" "$work/timed/mawk.out"

printf 'soucet  %8.3f s  (peak %d kB)\n' "$soucet_s" "$soucet_kb"
printf 'mawk    %8.3f s  (peak %d kB)\n' "$mawk_s" "$mawk_kb"
awk -v a="$soucet_s" -v b="$mawk_s" -v n="$runs" 'BEGIN { printf "ratio soucet/mawk: %.2f (best of %d runs each)\n", a / b, n }' </dev/null

if [ "$big_mb" -gt 0 ]; then
    big=$work/big/mereni.txt
    # About 8.9 bytes a line.
    big_entries=$((big_mb * 1000000 * 10 / 89))
    if [ ! -s "$big" ] || [ "$(wc -l <"$big")" -ne "$big_entries" ]; then
        generate "$big_entries" "$big"
    fi
    read -r big_s big_kb < <(runs=1 best_of "$work/big" "$work/big/soucet.out" "$soucet")
    rm -f "$work/big/soucet.out"
    printf 'peak memory on %d bytes (%d entries): %d kB, %.3f s\n' "$(stat -c %s "$big")" \
        "$big_entries" "$big_kb" "$big_s"
fi
