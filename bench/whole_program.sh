#!/usr/bin/env bash
# The whole program beside the I/O floor and the mawk one-liner that does the
# same job, its instructions per entry, and its peak memory on a large
# measurement file.
#
#   bench/whole_program.sh [BUILD_DIR]     (default build-bench, a Release build
#                                           with -DSOUCET_BENCH=ON)
#
# Settings from the environment:
#   ENTRIES   entries of the timed file (1000000)
#   RUNS      runs of each command; the best one counts (5)
#   COUNTED   entries of the file whose instructions are counted (100000;
#             0 skips the count, which needs valgrind)
#   BIG_MB    size of the memory file in MB (200; 0 skips it)
#   WORK_DIR  where the generated files go (BUILD_DIR/whole-program)
#
# The three commands read the same file with standard input from /dev/null
# and standard output to a file on the same disk, taking turns run by run.
# Times and memory come from BUILD_DIR/bench/soucet_measure (wait4), which
# needs nothing installed.  The I/O floor is BUILD_DIR/bench/soucet_io_floor:
# the same 128-byte reads and writes as soucet, and nothing else.
#
# Instructions per entry: callgrind's count of a run on COUNTED entries minus
# that of a run on an empty file (start-up, the closing lines and the end),
# divided by COUNTED.  Unlike times, the count does not depend on the load of
# the machine.
set -euo pipefail

build=${1:-build-bench}
entries=${ENTRIES:-1000000}
runs=${RUNS:-5}
counted=${COUNTED:-100000}
big_mb=${BIG_MB:-200}
work=${WORK_DIR:-$build/whole-program}

soucet=$(realpath "$build/soucet")
measure=$(realpath "$build/bench/soucet_measure")
floor=$(realpath "$build/bench/soucet_io_floor")
mawk=$(command -v mawk || true)
if [ -z "$mawk" ]; then
    echo "mawk is not installed (apt-get install mawk)" >&2
    exit 1
fi
mkdir -p "$work/timed" "$work/big" "$work/counted" "$work/empty"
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

# One run: prints "<seconds> <peak kB>"; fails on a non-zero exit.
run_once() { # DIR OUTPUT COMMAND...
    local dir=$1 output=$2 line seconds rss
    shift 2
    line=$("$measure" "$dir" /dev/null "$output" "$@" 2>&1 >/dev/null | tail -n 1)
    case $line in
        *exit=0) ;;
        *) echo "failed: $* -> $line" >&2; return 1 ;;
    esac
    seconds=${line#seconds=}
    seconds=${seconds%% *}
    rss=${line#*maxrss_kb=}
    rss=${rss%% *}
    echo "$seconds $rss"
}

# The smaller of two "<seconds> <peak kB>" results (empty counts as none).
better() { # BEST NEW
    if [ -z "$1" ] || awk -v a="${2%% *}" -v b="${1%% *}" 'BEGIN { exit !(a < b) }' </dev/null; then
        echo "$2"
    else
        echo "$1"
    fi
}

timed=$work/timed/mereni.txt
if [ ! -s "$timed" ] || [ "$(wc -l <"$timed")" -ne "$entries" ]; then
    generate "$entries" "$timed"
fi
echo "machine: $(nproc) cores, $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "file: $timed, $entries entries, $(stat -c %s "$timed") bytes"

program='{ printf "%8.2f\n", $1; s += $1 } END { print "----------"; printf "%8.2f\n", s }'
# soucet first, for the size of its report, which the floor writes too.
run_once "$work/timed" "$work/timed/soucet.out" "$soucet" >/dev/null
report_bytes=$(stat -c %s "$work/timed/soucet.out")
soucet_best="" floor_best="" mawk_best=""
for ((run = 0; run < runs; run++)); do
    soucet_best=$(better "$soucet_best" "$(run_once "$work/timed" "$work/timed/soucet.out" "$soucet")")
    floor_best=$(better "$floor_best" "$(run_once "$work/timed" "$work/timed/floor.out" "$floor" "$report_bytes")")
    mawk_best=$(better "$mawk_best" "$(run_once "$work/timed" "$work/timed/mawk.out" "$mawk" "$program" mereni.txt)")
done
read -r soucet_s soucet_kb <<<"$soucet_best"
read -r floor_s floor_kb <<<"$floor_best"
read -r mawk_s mawk_kb <<<"$mawk_best"

# Both must have written a line per entry, the separator and the total; the
# floor as many bytes as soucet.
for out in soucet mawk; do
    lines=$(wc -l <"$work/timed/$out.out")
    if [ "$lines" -ne $((entries + 2)) ]; then
        echo "$out wrote $lines lines, expected $((entries + 2))" >&2
        exit 1
    fi
done
if [ "$(stat -c %s "$work/timed/floor.out")" -ne "$report_bytes" ]; then
    echo "the floor wrote $(stat -c %s "$work/timed/floor.out") bytes, expected $report_bytes" >&2
    exit 1
fi
rm -f "$work/timed/soucet.out" "$work/timed/floor.out" "$work/timed/mawk.out"

printf 'soucet    %8.3f s  (peak %d kB)\n' "$soucet_s" "$soucet_kb"
printf 'I/O floor %8.3f s  (peak %d kB)\n' "$floor_s" "$floor_kb"
printf 'mawk      %8.3f s  (peak %d kB)\n' "$mawk_s" "$mawk_kb"
awk -v a="$soucet_s" -v f="$floor_s" -v m="$mawk_s" -v n="$runs" 'BEGIN {
    printf "ratio soucet/floor: %.2f   ratio soucet/mawk: %.2f   (best of %d runs each, taking turns)\n", a / f, a / m, n
}' </dev/null

if [ "$counted" -gt 0 ]; then
    if ! command -v valgrind >/dev/null; then
        echo "instructions per entry: skipped (valgrind is not installed)"
    else
        counted_file=$work/counted/mereni.txt
        if [ ! -s "$counted_file" ] || [ "$(wc -l <"$counted_file")" -ne "$counted" ]; then
            generate "$counted" "$counted_file"
        fi
        : >"$work/empty/mereni.txt"
        # callgrind's total instruction count of one run in DIR.
        instructions() { # DIR
            (cd "$1" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$soucet" \
                </dev/null >"$1/soucet.out" 2>"$1/callgrind.log") &&
                sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$1/callgrind.log"
        }
        full=$(instructions "$work/counted")
        empty=$(instructions "$work/empty")
        rm -f "$work/counted/soucet.out" "$work/empty/soucet.out"
        awk -v f="$full" -v e="$empty" -v n="$counted" 'BEGIN {
            printf "instructions per entry: %.0f  ((%d - %d) / %d, callgrind)\n", (f - e) / n, f, e, n
        }' </dev/null
    fi
fi

if [ "$big_mb" -gt 0 ]; then
    big=$work/big/mereni.txt
    # About 8.9 bytes a line.
    big_entries=$((big_mb * 1000000 * 10 / 89))
    if [ ! -s "$big" ] || [ "$(wc -l <"$big")" -ne "$big_entries" ]; then
        generate "$big_entries" "$big"
    fi
    read -r big_s big_kb < <(run_once "$work/big" "$work/big/soucet.out" "$soucet")
    rm -f "$work/big/soucet.out"
    printf 'peak memory on %d bytes (%d entries): %d kB, %.3f s\n' "$(stat -c %s "$big")" \
        "$big_entries" "$big_kb" "$big_s"
fi
