#!/usr/bin/env bash
# The web page's time and memory on a large file: build-web/soucet.html
# opened from file:// in each browser engine the page's tests drive, the
# file picked through its file input as a person would
# (tests/web/run_page.js), the native program on the same file beside it.
#
#   bench/web_page.sh [WEB_DIR [BUILD_DIR]]   (defaults build-web and build)
#
# Settings from the environment:
#   MB        size of the generated file in MB (100; 1000 for the 1 GB file)
#   RUNS      runs of each, the engines taking turns; the fastest counts (3)
#   RESULTS_DIR  where hyperfine's JSON goes (bench/results)
#   WORK_DIR  where the file goes (WEB_DIR/bench-page)
#   ENGINES   the engines, in order (chromium firefox webkit)
#
# The page's time runs from choosing the file to the end of the run as the
# page shows it (report on screen, the verdict given), polled every 20 ms;
# beside it the processor time all of that browser's processes took
# meanwhile, the figure to trust on a loaded machine.  Its memory is the
# largest sum, sampled every 200 ms, of the proportional set sizes of all of
# the browser's processes, beside the same sum for the idle page, and the
# peak resident set of its largest process; the largest of the runs counts.
# The native program is timed by hyperfine (RUNS runs after a warm-up run;
# the fastest counts, its processor time hyperfine's mean of user and
# system time), its JSON in RESULTS_DIR (bench/results/web-page-native-MB.json,
# beside the figures of bench/README.md); its memory is its maximum resident
# set under GNU time (/usr/bin/time), in the run that makes the report the
# pages' are checked against.  The report saved
# through the page's button is checked against the native program's, byte
# for byte, in each engine's first run.
set -euo pipefail
cd "$(dirname "$0")/.."
web_dir=${1:-build-web}
build_dir=${2:-build}
mb=${MB:-100}
runs=${RUNS:-3}
work=${WORK_DIR:-$web_dir/bench-page}
engines=${ENGINES:-chromium firefox webkit}
[[ -f $web_dir/soucet.html ]] || { echo "$web_dir/soucet.html missing: make web-page" >&2; exit 1; }
[[ -x $build_dir/soucet ]] || { echo "$build_dir/soucet missing: make build" >&2; exit 1; }
mkdir -p "$work"
work=$(realpath "$work")
file=$work/mereni-$mb.txt
if [[ ! -f $file ]]; then
    /usr/bin/python3 bench/page_file.py "$file" "$mb"
fi
echo "machine: $(nproc) cores, $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "file: $file, $(stat -c %s "$file") bytes, $(wc -l <"$file") lines"
native=$(realpath "$build_dir/soucet")
ln -sf "$(basename "$file")" "$work/mereni.txt"

command -v hyperfine >/dev/null || { echo "hyperfine is not installed (apt-get install hyperfine)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "GNU time is not installed (apt-get install time)" >&2; exit 1; }
results=${RESULTS_DIR:-bench/results}
mkdir -p "$results"
json=$(realpath "$results")/web-page-native-$mb.json
(cd "$work" && /usr/bin/time -f '%M %x' -o "$work/time.log" "$native" </dev/null >"$work/native.out") || true
read -r native_peak native_code <"$work/time.log"
rm -f "$work/time.log"
[[ $native_code == 0 ]] || { echo "native program: exit code $native_code" >&2; exit 1; }
(cd "$work" && hyperfine -N --style basic --runs "$runs" --warmup 1 --output "$work/timed.out" \
    --export-json "$json" --command-name "native $(basename "$native")" "'$native'" </dev/null)
rm -f "$work/timed.out"
read -r native_wall native_cpu < <(/usr/bin/python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
print(r["min"], r["user"] + r["system"])' "$json")

version() {
    case $1 in
        chromium) dpkg-query -W -f='Chromium ${Version}' chromium 2>/dev/null || echo Chromium ;;
        firefox) dpkg-query -W -f='Firefox ESR ${Version}' firefox-esr 2>/dev/null || echo Firefox ;;
        webkit) dpkg-query -W -f='WebKitGTK ${Version}' libwebkit2gtk-4.1-0 2>/dev/null || echo WebKitGTK ;;
    esac
}

declare -A best_wall best_cpu peak growth largest checked
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? "yes" : "no" }' </dev/null; }
field() { node -e 'const o = JSON.parse(process.argv[1]); console.log(o[process.argv[2]])' "$1" "$2"; }
for ((run = 1; run <= runs; run++)); do
    for engine in $engines; do
        out=$work/page-$engine
        line=$(node tests/web/run_page.js --engine "$engine" "$web_dir/soucet.html" "$file" "$out" </dev/null)
        echo "run $run: $line"
        [[ $(field "$line" outcome) == exit && $(field "$line" complete) == true ]] ||
            { echo "$engine: the run did not end complete" >&2; exit 1; }
        if [[ -z ${checked[$engine]:-} ]]; then
            if cmp -s "$work/native.out" "$out/saved"; then
                echo "$engine: the page's saved report is the native one, byte for byte"
                checked[$engine]=yes
            else
                echo "$engine: the page's saved report differs from the native one" >&2
                exit 1
            fi
        fi
        rm -f "$out/saved" "$out/shown"
        seconds=$(field "$line" seconds)
        if [[ $(smaller "${best_wall[$engine]:-}" "$seconds") == yes ]]; then
            best_wall[$engine]=$seconds
            best_cpu[$engine]=$(field "$line" cpu_seconds)
        fi
        p=$(field "$line" peak_pss_kib) i=$(field "$line" idle_pss_kib) l=$(field "$line" largest_process_peak_kib)
        if ((p - i > ${growth[$engine]:-0})); then growth[$engine]=$((p - i)) peak[$engine]=$p; fi
        ((l > ${largest[$engine]:-0})) && largest[$engine]=$l
    done
done
rm -f "$work/native.out"

mib() { awk -v k="$1" 'BEGIN { printf "%d MiB", k / 1024 + 0.5 }' </dev/null; }
echo
echo "$(stat -c %s "$file") bytes, fastest of $runs runs each, the engines taking turns (memory: the largest of them):"
echo
echo "| run | wall | to native | processor | memory at the peak | over the idle page | largest process |"
echo "| --- | --- | --- | --- | --- | --- | --- |"
printf '| native %s | %.2f s | 1.00 | %.2f s | %s | | |\n' "$(basename "$native")" "$native_wall" "$native_cpu" "$(mib "$native_peak")"
for engine in $engines; do
    printf '| %s | %.2f s | %.2f | %.2f s | %s | %s | %s |\n' "$(version "$engine")" "${best_wall[$engine]}" \
        "$(awk -v a="${best_wall[$engine]}" -v b="$native_wall" 'BEGIN { print a / b }' </dev/null)" \
        "${best_cpu[$engine]}" "$(mib "${peak[$engine]}")" "$(mib "${growth[$engine]}")" "$(mib "${largest[$engine]}")"
done
