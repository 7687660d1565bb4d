#!/usr/bin/env bash
# The web page's time and memory on a large file: build-web/soucet.html
# opened from file:// in each browser engine the page's tests drive, the
# file picked through its file input as a person would
# (tests/web/run_page.js), the native program on the same file beside it,
# taking turns run by run.
#
#   bench/web_page.sh [WEB_DIR [BUILD_DIR]]   (defaults build-web and build)
#
# Settings from the environment:
#   MB        size of the generated file in MB (100; 1000 for the 1 GB file)
#   RUNS      runs of each, taking turns; the fastest counts (3)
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
# The native program's memory is its peak resident set (VmHWM, read while
# it runs).  The report saved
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

# One run of the native program, its report to a file: "wall cpu peak_kib".
native_run() {
    (cd "$work" && /usr/bin/python3 - "$native" <<'PY'
import resource, subprocess, sys, time
# The peak resident set is read from the running program (VmHWM only grows):
# the rusage figure of a child counts the memory of the Python process it
# was forked from.
def hwm(pid):
    try:
        with open(f'/proc/{pid}/status') as f:
            for line in f:
                if line.startswith('VmHWM:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0
start = time.monotonic()
peak = 0
with open('/dev/null', 'rb') as stdin, open('native.out', 'wb') as stdout:
    child = subprocess.Popen([sys.argv[1]], stdin=stdin, stdout=stdout)
    while child.poll() is None:
        peak = max(peak, hwm(child.pid))
        time.sleep(0.01)
wall = time.monotonic() - start
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
if child.returncode != 0:
    sys.exit(f'native program: exit code {child.returncode}')
print(f'{wall:.3f} {usage.ru_utime + usage.ru_stime:.3f} {peak}')
PY
    )
}

version() {
    case $1 in
        chromium) dpkg-query -W -f='Chromium ${Version}' chromium 2>/dev/null || echo Chromium ;;
        firefox) dpkg-query -W -f='Firefox ESR ${Version}' firefox-esr 2>/dev/null || echo Firefox ;;
        webkit) dpkg-query -W -f='WebKitGTK ${Version}' libwebkit2gtk-4.1-0 2>/dev/null || echo WebKitGTK ;;
    esac
}

declare -A best_wall best_cpu peak growth largest checked
native_wall="" native_cpu="" native_peak=0
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? "yes" : "no" }' </dev/null; }
field() { node -e 'const o = JSON.parse(process.argv[1]); console.log(o[process.argv[2]])' "$1" "$2"; }
for ((run = 1; run <= runs; run++)); do
    read -r wall cpu kib < <(native_run)
    if [[ $(smaller "$native_wall" "$wall") == yes ]]; then native_wall=$wall native_cpu=$cpu; fi
    ((kib > native_peak)) && native_peak=$kib
    echo "run $run: native $wall s"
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
echo "$(stat -c %s "$file") bytes, best of $runs runs each, taking turns (memory: the largest of them):"
echo
echo "| run | wall | to native | processor | memory at the peak | over the idle page | largest process |"
echo "| --- | --- | --- | --- | --- | --- | --- |"
printf '| native %s | %.2f s | 1.00 | %.2f s | %s | | |\n' "$(basename "$native")" "$native_wall" "$native_cpu" "$(mib "$native_peak")"
for engine in $engines; do
    printf '| %s | %.2f s | %.2f | %.2f s | %s | %s | %s |\n' "$(version "$engine")" "${best_wall[$engine]}" \
        "$(awk -v a="${best_wall[$engine]}" -v b="$native_wall" 'BEGIN { print a / b }' </dev/null)" \
        "${best_cpu[$engine]}" "$(mib "${peak[$engine]}")" "$(mib "${growth[$engine]}")" "$(mib "${largest[$engine]}")"
done
