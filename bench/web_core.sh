#!/usr/bin/env bash
# The WebAssembly program alone beside the native x87 program, on the page's
# large file: the limit of the page's time (bench/README.md, "The node form
# and the page's core").
#
#   bench/web_core.sh [WEB_DIR [BENCH_DIR]]   (defaults build-web and build-bench)
#
# BENCH_DIR is a native x87 Release build with -DSOUCET_BENCH=ON (make
# bench-build): its soucet.
#
# Settings from the environment:
#   MB        size of the generated file in MB (100)
#   RUNS      runs of each; the fastest counts (5)
#   WARMUP    hyperfine's warm-up runs of the native program (1)
#   WORK_DIR  where the file goes (WEB_DIR/bench-core)
#   RESULTS_DIR  where hyperfine's JSON of the native runs goes
#             (bench/results/web-core-native.json, beside the figures of
#             bench/README.md)
#
# The file is made as bench/web_page.sh makes the page's: two-decimal values
# one a line, a bad entry every 1009th line.  The native program reads it as
# mereni.txt with standard input from /dev/null and standard output to a
# file on the same disk, timed by hyperfine.  The module (bench/web_core.js)
# gets it from memory, writes its report nowhere, and times itself from its
# start, compiling included, to its exit (node's own start and the reading
# of the file, which a page does not pay, left out): once as the page runs it
# (the report in large pieces, the run's batches taken) and once with every
# 128-byte block crossing on its own, the two taking turns, run by run.
set -euo pipefail
cd "$(dirname "$0")/.."
web_dir=${1:-build-web}
bench_dir=${2:-build-bench}
mb=${MB:-100}
runs=${RUNS:-5}
warmup=${WARMUP:-1}
work=${WORK_DIR:-$web_dir/bench-core}
results=${RESULTS_DIR:-bench/results}
[[ -f $web_dir/soucet-core.js ]] || { echo "$web_dir/soucet-core.js missing: make web-core" >&2; exit 1; }
[[ -x $bench_dir/soucet ]] || { echo "$bench_dir/soucet missing: make bench-build" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is not installed (apt-get install hyperfine)" >&2; exit 1; }
native=$(realpath "$bench_dir/soucet")
mkdir -p "$work" "$results"
work=$(realpath "$work")
json=$(realpath "$results")/web-core-native.json
file=$work/mereni.txt
if [[ ! -s $file ]]; then
    /usr/bin/python3 bench/page_file.py "$file" "$mb"
fi
entries=$(wc -l <"$file")
echo "machine: $(nproc) cores, $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'); node $(node --version)"
echo "file: $(stat -c %s "$file") bytes, $entries entries"

(cd "$work" && "$native" </dev/null >"$work/native.out") || { echo "native: exit $?" >&2; exit 1; }
(cd "$work" && hyperfine -N --style basic --runs "$runs" --warmup "$warmup" --output "$work/timed.out" \
    --export-json "$json" --command-name "native x87 program" "'$native'" </dev/null)
rm -f "$work/timed.out"
native_best=$(/usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["results"][0]["min"])' "$json")

smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }' </dev/null; }
page_best="" blocks_best=""
for ((run = 0; run < runs; run++)); do
    for way in page blocks; do
        line=$(node bench/web_core.js "$web_dir" "$file" "$way" </dev/null)
        [[ $line == *exit=0 ]] || { echo "module ($way): $line" >&2; exit 1; }
        if [[ $way == page && ${line#*entries=} != "$entries "* ]]; then
            echo "module: observed ${line#*entries=}, expected $entries entries" >&2
            exit 1
        fi
        if [[ ${line#*report_bytes=} != "$(stat -c %s "$work/native.out") "* ]]; then
            echo "module ($way): ${line#*report_bytes=} report bytes, native $(stat -c %s "$work/native.out")" >&2
            exit 1
        fi
        seconds=${line#seconds=}
        if [[ $way == page ]]; then
            page_best=$(smaller "$page_best" "${seconds%% *}")
            page_writes=${line#*writes=}
        else
            blocks_best=$(smaller "$blocks_best" "${seconds%% *}")
            blocks_writes=${line#*writes=}
        fi
    done
done
rm -f "$work/native.out"
printf '  native x87 program          %7.3f s\n' "$native_best"
printf '  module, as the page runs it %7.3f s  (%s writes)\n' "$page_best" "${page_writes%% *}"
printf '  module, block by block      %7.3f s  (%s writes)\n' "$blocks_best" "${blocks_writes%% *}"
awk -v n="$native_best" -v p="$page_best" -v b="$blocks_best" -v r="$runs" 'BEGIN {
    printf "  ratio module/native: %.2f as the page runs it, %.2f block by block (fastest of %d runs each)\n", p / n, b / n, r
    printf "  a page on this module within 1.5 times the native program has %.3f s for all else it does\n", 1.5 * n - p
}' </dev/null
