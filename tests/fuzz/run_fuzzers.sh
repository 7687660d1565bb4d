#!/usr/bin/env bash
# Runs fuzz targets, each for a given time, on a working corpus that starts
# as a copy of its seeds and keeps what earlier runs found.  FUZZ_JOBS
# targets run at once (default 1, one after another); each is one process on
# one processor, so with a processor for each the time each target fuzzes is
# the same, and the whole run shorter.
#
#   [FUZZ_JOBS=N] tests/fuzz/run_fuzzers.sh BUILD_DIR SECONDS [TARGET...]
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

jobs=${FUZZ_JOBS:-1}
mkdir -p "$build/fuzz-artifacts"

# One target's run; its summary goes to BUILD_DIR/fuzz-TARGET.summary and
# its status is the run's.
fuzz_one() {
    local target=$1
    local binary=$build/tests/fuzz/fuzz_$target
    local corpus=$build/fuzz-corpus/$target
    local log=$build/fuzz-$target.log
    local summary=$build/fuzz-$target.summary
    mkdir -p "$corpus"
    cp "$seeds/$target"/* "$corpus"/
    echo "fuzz_$target: ${seconds} s, corpus $corpus, log $log" >"$summary"
    if "$binary" -max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$target-" \
        "$corpus" </dev/null >"$log" 2>&1; then
        { grep -E '^#[0-9]+' "$log" | tail -n 1 || true; } >>"$summary"
        { grep -E '^Done [0-9]+ runs' "$log" || true; } >>"$summary"
    else
        {
            echo "fuzz_$target FAILED:"
            grep -v -E '^#[0-9]+' "$log" | grep -A 40 -m 1 -E 'property violated|ERROR|runtime error' ||
                tail -n 40 "$log"
        } >>"$summary"
        return 1
    fi
}

status=0
pids=()
for target in "${targets[@]}"; do
    # A free slot first: wait for the oldest run still going.
    if [ ${#pids[@]} -ge "$jobs" ]; then
        wait "${pids[0]}" || status=1
        pids=("${pids[@]:1}")
    fi
    fuzz_one "$target" &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
for target in "${targets[@]}"; do
    cat "$build/fuzz-$target.summary"
done
exit $status
