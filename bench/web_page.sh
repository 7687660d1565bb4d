#!/usr/bin/env bash
# The web page's time and peak memory on a large file: build-web/soucet.html
# opened from file:// in each browser engine the page's tests drive, the
# file picked through its file input as a person would
# (tests/web/run_page.js), the native program on the same file beside it.
#
#   bench/web_page.sh [WEB_DIR [BUILD_DIR]]   (defaults build-web and build)
#
# Settings from the environment:
#   MB        size of the generated file in MB (100)
#   WORK_DIR  where it goes (WEB_DIR/bench-page)
#   ENGINES   the engines, in order (chromium firefox webkit)
#
# The page's time runs from choosing the file to the end of the run as the
# page shows it (report on screen), polled every 20 ms; beside it the
# processor time all of that browser's processes took meanwhile, the figure
# to trust on a loaded machine.  Its memory is the largest sum, sampled every
# second, of the proportional set sizes of all of the browser's processes,
# beside the same sum for the idle page, and the peak resident set of its
# largest process.  The saved report is checked against the native
# program's, byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."
web_dir=${1:-build-web}
build_dir=${2:-build}
mb=${MB:-100}
work=${WORK_DIR:-$web_dir/bench-page}
[[ -f $web_dir/soucet.html ]] || { echo "$web_dir/soucet.html missing: make web-page" >&2; exit 1; }
[[ -x $build_dir/soucet ]] || { echo "$build_dir/soucet missing: make build" >&2; exit 1; }
mkdir -p "$work"
file=$work/mereni-$mb.txt
if [[ ! -f $file ]]; then
    # Two-decimal values, one a line, a bad entry every 1009th line.
    /usr/bin/python3 - "$file" "$mb" <<'PY'
import random, sys
path, mb = sys.argv[1], int(sys.argv[2])
rng = random.Random(100)
with open(path, 'wb') as f:
    size, n = 0, 0
    while size < mb * 1000 * 1000:
        chunk = []
        for _ in range(10000):
            n += 1
            line = b'abc\r\n' if n % 1009 == 0 else b'%d.%02d\r\n' % (rng.randint(-99999, 99999), rng.randint(0, 99))
            chunk.append(line)
        data = b''.join(chunk)
        f.write(data)
        size += len(data)
PY
fi
echo "file: $file, $(stat -c %s "$file") bytes, $(wc -l <"$file") lines"
native=$(realpath "$build_dir/soucet")
ln -sf "$(basename "$file")" "$work/mereni.txt"
# Wall and processor time (user + system) of the native program.
(cd "$work" && TIMEFORMAT='native program: %R s, processor %U s user + %S s system' &&
    time "$native" </dev/null >native.out)
for engine in ${ENGINES:-chromium firefox webkit}; do
    node tests/web/run_page.js --engine "$engine" "$web_dir/soucet.html" "$file" "$work/page-$engine" </dev/null
    if cmp -s "$work/native.out" "$work/page-$engine/saved"; then
        echo "$engine: the page's saved report is the native one, byte for byte"
    else
        echo "$engine: the page's saved report differs from the native one" >&2
        exit 1
    fi
done
