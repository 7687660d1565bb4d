#!/usr/bin/env bash
# Runs fuzz targets one after another, each for a given time, on a working
# corpus that starts as a copy of its seeds and keeps what earlier runs found.
#
#   tests/fuzz/run_fuzzers.sh BUILD_DIR SECONDS [TARGET...]
#
# Targets default to all five.  A failing input is kept as
# BUILD_DIR/fuzz-artifacts/<target>-crash-<hash>; reproduce it with
#   BUILD_DIR/tests/fuzz/fuzz_<target> BUILD_DIR/fuzz-artifacts/<target>-crash-<hash>
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS [TARGET...]" >&2
    exit 2
fi
build=$1
seconds=$2
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(parse_decimal format_real reader extended pipeline)
fi
seeds=$(cd "$(dirname "$0")" && pwd)/corpus

# The longest input each target looks at: the parser takes up to 64 bytes,
# the formatter 18 (value, width, decimals), the reader and the pipeline a
# small file, the Extended comparison a chain of up to 30 operations.
max_len() {
    case $1 in
        parse_decimal) echo 64 ;;
        format_real) echo 18 ;;
        extended) echo 340 ;;
        *) echo 4096 ;;
    esac
}

status=0
mkdir -p "$build/fuzz-artifacts"
for target in "${targets[@]}"; do
    binary=$build/tests/fuzz/fuzz_$target
    corpus=$build/fuzz-corpus/$target
    log=$build/fuzz-$target.log
    mkdir -p "$corpus"
    cp "$seeds/$target"/* "$corpus"/
    echo "fuzz_$target: ${seconds} s, corpus $corpus, log $log"
    if "$binary" -max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$target-" \
        "$corpus" </dev/null >"$log" 2>&1; then
        grep -E '^#[0-9]+' "$log" | tail -n 1 || true
        grep -E '^Done [0-9]+ runs' "$log" || true
    else
        status=1
        echo "fuzz_$target FAILED:"
        grep -v -E '^#[0-9]+' "$log" | grep -A 40 -m 1 -E 'property violated|ERROR|runtime error' ||
            tail -n 40 "$log"
    fi
done
exit $status
