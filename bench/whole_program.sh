#!/usr/bin/env bash
# The whole program beside the I/O floor and the mawk one-liner that does the
# same job (on the everyday file of two decimals and on a mixed one), its
# instructions per entry on a file of each shape of number, and its peak
# memory on a large measurement file.
#
#   bench/whole_program.sh [BUILD_DIR]     (default build-bench, a Release build
#                                           with -DSOUCET_BENCH=ON)
#
# Settings from the environment:
#   ENTRIES   entries of each timed file (1000000)
#   RUNS      hyperfine's runs of each command (5; 0 skips timing)
#   WARMUP    hyperfine's warm-up runs of each command before them (1)
#   RESULTS_DIR  where hyperfine's JSON of each timed file goes
#             (bench/results, beside the figures of bench/README.md), named
#             after BUILD_DIR and the file: build-bench-two.json
#   COUNTED   entries of each file whose instructions are counted (100000;
#             0 skips the count, which needs valgrind)
#   BIG_MB    size of the memory file in MB (200; 0 skips it)
#   WORK_DIR  where the generated files go (BUILD_DIR/whole-program)
#   NODE_FORM the WebAssembly build's node form (build-web/soucet.js): timed
#             with node beside soucet on the timed files, its report required to be soucet's byte for byte, the ratio set
#             against the limit of 1.5 (make bench-web: ENTRIES 10,000,000);
#             nothing but the two is timed then
#   COMPARE_WITH  another build of soucet (say, one of the main branch): both
#             run on the file of every shape (COUNTED entries, and ENTRIES
#             for the mixed one) and their reports and exit codes must be the
#             same, byte for byte; nothing else is done then
#
# The three commands read the same file with standard input from /dev/null
# and standard output to a file on the same disk.  hyperfine times them
# (WARMUP runs, then RUNS runs of each, one command after the other); the
# fastest run is the figure, beside the mean and its deviation.  Before that
# each runs once under GNU time (/usr/bin/time), whose maximum resident set
# is the peak memory, and whose report is checked.  The I/O floor is
# BUILD_DIR/bench/soucet_io_floor: the same 128-byte reads and writes as
# soucet, and nothing else.
#
# Start-up: callgrind's count of a whole run on the shipped example (7
# entries), where the start of the process is nearly all the work, for the
# program of BUILD_DIR, the same linked as in the Debian packages and fully
# static as in the archives (BUILD_DIR/shipped-deb/soucet and
# BUILD_DIR/shipped-static/soucet, where built: cmake --build BUILD_DIR
# --target shipped), and the mawk one-liner.
#
# Instructions per entry, for each shape: callgrind's count of a run on
# COUNTED entries of that shape minus that of a run on an empty file (start-up, the closing lines and the end),
# divided by COUNTED.  Unlike times, the count does not depend on the load of
# the machine.
set -euo pipefail

build=${1:-build-bench}
entries=${ENTRIES:-1000000}
runs=${RUNS:-5}
warmup=${WARMUP:-1}
results=${RESULTS_DIR:-$(dirname "$0")/results}
counted=${COUNTED:-100000}
big_mb=${BIG_MB:-200}
work=${WORK_DIR:-$build/whole-program}

soucet=$(realpath "$build/soucet")
floor=$(realpath "$build/bench/soucet_io_floor")
mawk=$(command -v mawk || true)
if [ -z "$mawk" ]; then
    echo "mawk is not installed (apt-get install mawk)" >&2
    exit 1
fi
mkdir -p "$work"
work=$(realpath "$work")
if [ "$runs" -gt 0 ] && ! command -v hyperfine >/dev/null; then
    echo "hyperfine is not installed (apt-get install hyperfine)" >&2
    exit 1
fi
if [ ! -x /usr/bin/time ] && { [ "$runs" -gt 0 ] || [ "$big_mb" -gt 0 ]; }; then
    echo "GNU time is not installed (apt-get install time)" >&2
    exit 1
fi
if [ "$runs" -gt 0 ]; then
    mkdir -p "$results"
    results=$(realpath "$results")
fi

# Measurement files of one shape each, from a fixed Park-Miller sequence:
# integer arithmetic only (every product stays below 2^53), so a file is the
# same wherever it is made.  CR LF line ends.  The shapes:
#   two        "1234.56", "-87.05": two decimals below 10^4 (the timed file)
#   integers   "-48213", "977": integers to +-100,000
#   one        "123.4": one decimal below 1,000
#   three      "123.456": three decimals below 1,000
#   three-big  "12345.678": three decimals below 100,000
#   four       "3.1416": four decimals below 10
#   million    "123456.78": two decimals below 10^6
#   three-million  "123456.789": three decimals below 10^6
#   five       "12.34567": five decimals below 100
#   long       "1234.56789012345": mantissas of 10 to 20 digits, 1 to 6
#              before the full stop
#   exponent   "3.66e+05", "-1.2345E-17": 1 to 6 decimals, exponents -30 to 30
#   mixed      each line one of the shapes above, drawn at random
#   halves     on and near half cents: "0.145", "2.675", "1.005000",
#              "12.34500001", "-0.12499", "2.675e0", "267.5E-2"
shapes="two integers one three three-big four million three-million five long exponent mixed halves"
generate() { # SHAPE ENTRIES FILE
    mawk -v shape="$1" -v n="$2" '
    function next_x() { x = (x * 16807) % 2147483647; return x }
    function sign(p) { return next_x() % 100 < p ? "-" : "" }
    function digits(count,   s) {
        s = ""
        while (count > 0) {
            s = s (next_x() % 10)
            count--
        }
        return s
    }
    function line(kind,   m, k, e) {
        if (kind == "two") {
            next_x()
            return sprintf("%s%d.%02d", (x % 8 == 0 ? "-" : ""), x % 10000, int(x / 10000) % 100)
        }
        if (kind == "integers") return sprintf("%s%d", sign(50), next_x() % 100001)
        if (kind == "one") return sprintf("%s%d.%d", sign(20), next_x() % 1000, int(x / 1000) % 10)
        if (kind == "three") return sprintf("%s%d.%03d", sign(20), next_x() % 1000, int(x / 1000) % 1000)
        if (kind == "three-big") return sprintf("%s%d.%03d", sign(20), next_x() % 100000, int(x / 100000) % 1000)
        if (kind == "four") return sprintf("%s%d.%04d", sign(20), next_x() % 10, int(x / 10) % 10000)
        if (kind == "million") return sprintf("%s%d.%02d", sign(20), next_x() % 1000000, int(x / 1000000) % 100)
        if (kind == "three-million") return sprintf("%s%d.%03d", sign(20), next_x() % 1000000, int(x / 1000000) % 1000)
        if (kind == "five") return sprintf("%s%d.%05d", sign(20), next_x() % 100, int(x / 100) % 100000)
        if (kind == "long") {
            m = 10 + next_x() % 11
            k = 1 + int(x / 11) % 6
            return sign(20) (1 + next_x() % 9) digits(k - 1) "." digits(m - k)
        }
        if (kind == "exponent") {
            k = 1 + next_x() % 6
            e = int(x / 6) % 61 - 30
            return sprintf("%s%d.%s%s%s%02d", sign(20), 1 + next_x() % 9, digits(k),
                           (x % 4 == 0 ? "E" : "e"), (e < 0 ? "-" : "+"), (e < 0 ? -e : e))
        }
        if (kind == "halves") {
            m = sprintf("%d.%02d5", next_x() % (x % 3 == 0 ? 10 : 100000), int(x / 100000) % 100)
            k = next_x() % 8
            if (k == 1) m = m "000"
            if (k == 2) m = m "0001"
            if (k == 3) m = substr(m, 1, length(m) - 1) "49999"
            if (k == 4) m = m "e0"
            if (k == 5) { e = index(m, "."); m = substr(m, 1, e - 1) substr(m, e + 1, 2) "." substr(m, e + 3) "E-2" }
            return sign(30) m
        }
        return line(kinds[1 + next_x() % 9])
    }
    BEGIN {
        split("two integers one three three-big four million long exponent", kinds, " ")
        x = 12345
        for (i = 0; i < n; i++) printf "%s\r\n", line(shape)
    }' </dev/null >"$3"
}

# The file of SHAPE with ENTRIES lines in DIR/SHAPE-ENTRIES/mereni.txt, made
# when it is not there yet; prints its directory.
shape_file() { # SHAPE ENTRIES
    local dir=$work/$1-$2
    mkdir -p "$dir"
    if [ ! -s "$dir/mereni.txt" ]; then
        generate "$1" "$2" "$dir/mereni.txt"
    fi
    echo "$dir"
}

# One run of COMMAND in DIR under GNU time, standard output to OUTPUT:
# prints "<seconds> <peak kB>"; fails on a non-zero exit.
run_once() { # DIR OUTPUT COMMAND...
    local dir=$1 output=$2 seconds rss code
    shift 2
    (cd "$dir" && /usr/bin/time -f '%e %M %x' -o "$dir/time.log" "$@" </dev/null >"$output") || true
    read -r seconds rss code <"$dir/time.log"
    rm -f "$dir/time.log"
    if [ "$code" != 0 ]; then
        echo "failed: $* -> exit $code" >&2
        return 1
    fi
    echo "$seconds $rss"
}

# hyperfine's runs in DIR of each NAME's COMMAND (a command line, its words
# quoted as in the shell; run without one), its JSON to JSON; then prints
# "<fastest> <mean> <deviation>" in seconds for each, one line each.
time_commands() { # DIR JSON NAME COMMAND [NAME COMMAND]...
    local dir=$1 json=$2 names=()
    shift 2
    while (($# > 0)); do
        names+=(--command-name "$1" "$2")
        shift 2
    done
    (cd "$dir" && hyperfine -N --style basic --runs "$runs" --warmup "$warmup" \
        --output "$dir/timed.out" --export-json "$json" "${names[@]}" </dev/null >&2)
    rm -f "$dir/timed.out"
    /usr/bin/python3 -c '
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(r["min"], r["mean"], r["stddev"] or 0)' "$json" </dev/null
}
# The words as one command line of time_commands, each in single quotes.
command_line() { # WORD...
    local word line=""
    for word in "$@"; do
        if [[ $word == *"'"* ]]; then
            echo "no quote can be passed to hyperfine: $word" >&2
            return 1
        fi
        line+="${line:+ }'$word'"
    done
    echo "$line"
}

if [ -n "${COMPARE_WITH:-}" ]; then
    other=$(realpath "$COMPARE_WITH")
    failed=0
    for shape in $shapes mixed-large; do
        if [ "$shape" = mixed-large ]; then
            dir=$(shape_file mixed "$entries")
        else
            dir=$(shape_file "$shape" "$counted")
        fi
        (cd "$dir" && { "$soucet" </dev/null; echo "exit $?"; } >"$dir/new.out" 2>&1 &&
            { "$other" </dev/null; echo "exit $?"; } >"$dir/other.out" 2>&1) || true
        if cmp -s "$dir/new.out" "$dir/other.out"; then
            echo "same     $shape ($(wc -l <"$dir/mereni.txt") entries)"
        else
            echo "DIFFERS  $shape: $(cmp "$dir/new.out" "$dir/other.out" | head -n 1)"
            failed=1
        fi
        rm -f "$dir/new.out" "$dir/other.out"
    done
    exit "$failed"
fi

echo "machine: $(nproc) cores, $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"

# soucet and the node form on the file of SHAPE with ENTRIES lines.
compare_node_form() { # SHAPE
    local dir soucet_kb node_kb times
    dir=$(shape_file "$1" "$entries")
    echo "file: $1, $entries entries, $(stat -c %s "$dir/mereni.txt") bytes"
    soucet_kb=$(run_once "$dir" "$dir/soucet.out" "$soucet")
    soucet_kb=${soucet_kb#* }
    node_kb=$(run_once "$dir" "$dir/node.out" node "$node_form")
    node_kb=${node_kb#* }
    if ! cmp -s "$dir/soucet.out" "$dir/node.out"; then
        echo "the node form's report differs: $(cmp "$dir/soucet.out" "$dir/node.out" | head -n 1)" >&2
        exit 1
    fi
    rm -f "$dir/soucet.out" "$dir/node.out"
    times=$(time_commands "$dir" "$results/$(basename "$build")-node-form-$1.json" \
        soucet "$(command_line "$soucet")" "node form" "$(command_line node "$node_form")")
    { read -r soucet_s soucet_mean soucet_sd; read -r node_s node_mean node_sd; } <<<"$times"
    printf '  soucet     %8.3f s  (mean %.3f ± %.3f s, peak %d kB)\n' "$soucet_s" "$soucet_mean" "$soucet_sd" "$soucet_kb"
    printf '  node form  %8.3f s  (mean %.3f ± %.3f s, peak %d kB)\n' "$node_s" "$node_mean" "$node_sd" "$node_kb"
    awk -v a="$soucet_s" -v w="$node_s" -v n="$runs" 'BEGIN {
        printf "  ratio node form/soucet: %.2f   (fastest of %d runs each; %s the limit of 1.5)\n",
               w / a, n, w / a <= 1.5 ? "within" : "OVER"
    }' </dev/null
}
if [ -n "${NODE_FORM:-}" ]; then
    node_form=$(realpath "$NODE_FORM")
    echo "node: $(node --version)"
    compare_node_form two
    compare_node_form mixed
    exit 0
fi

# shellcheck disable=SC2016 # awk's fields, not the shell's
program='{ printf "%8.2f\n", $1; s += $1 } END { print "----------"; printf "%8.2f\n", s }'
# The three commands on the file of SHAPE with ENTRIES lines.
compare_timed() { # SHAPE
    local dir timed report_bytes soucet_kb floor_kb mawk_kb out lines times
    dir=$(shape_file "$1" "$entries")
    timed=$dir/mereni.txt
    echo "file: $1, $entries entries, $(stat -c %s "$timed") bytes"
    # soucet first, for the size of its report, which the floor writes too.
    soucet_kb=$(run_once "$dir" "$dir/soucet.out" "$soucet")
    soucet_kb=${soucet_kb#* }
    report_bytes=$(stat -c %s "$dir/soucet.out")
    floor_kb=$(run_once "$dir" "$dir/floor.out" "$floor" "$report_bytes")
    floor_kb=${floor_kb#* }
    mawk_kb=$(run_once "$dir" "$dir/mawk.out" "$mawk" "$program" mereni.txt)
    mawk_kb=${mawk_kb#* }

    # Both must have written a line per entry, the separator and the total;
    # the floor as many bytes as soucet.
    for out in soucet mawk; do
        lines=$(wc -l <"$dir/$out.out")
        if [ "$lines" -ne $((entries + 2)) ]; then
            echo "$out wrote $lines lines, expected $((entries + 2))" >&2
            exit 1
        fi
    done
    if [ "$(stat -c %s "$dir/floor.out")" -ne "$report_bytes" ]; then
        echo "the floor wrote $(stat -c %s "$dir/floor.out") bytes, expected $report_bytes" >&2
        exit 1
    fi
    rm -f "$dir/soucet.out" "$dir/floor.out" "$dir/mawk.out"

    times=$(time_commands "$dir" "$results/$(basename "$build")-$1.json" \
        soucet "$(command_line "$soucet")" \
        "I/O floor" "$(command_line "$floor" "$report_bytes")" \
        mawk "$(command_line "$mawk" "$program" mereni.txt)")
    {
        read -r soucet_s soucet_mean soucet_sd
        read -r floor_s floor_mean floor_sd
        read -r mawk_s mawk_mean mawk_sd
    } <<<"$times"
    printf '  soucet    %8.3f s  (mean %.3f ± %.3f s, peak %d kB)\n' "$soucet_s" "$soucet_mean" "$soucet_sd" "$soucet_kb"
    printf '  I/O floor %8.3f s  (mean %.3f ± %.3f s, peak %d kB)\n' "$floor_s" "$floor_mean" "$floor_sd" "$floor_kb"
    printf '  mawk      %8.3f s  (mean %.3f ± %.3f s, peak %d kB)\n' "$mawk_s" "$mawk_mean" "$mawk_sd" "$mawk_kb"
    awk -v a="$soucet_s" -v f="$floor_s" -v m="$mawk_s" -v n="$runs" 'BEGIN {
        printf "  ratio soucet/floor: %.2f   ratio soucet/mawk: %.2f   (fastest of %d runs each)\n", a / f, a / m, n
    }' </dev/null
}
if [ "$runs" -gt 0 ]; then
    compare_timed two
    compare_timed mixed
fi

if [ "$counted" -gt 0 ]; then
    if ! command -v valgrind >/dev/null; then
        echo "instructions per entry: skipped (valgrind is not installed)"
    else
        # callgrind's total count of COMMAND run in DIR.
        run_count() { # DIR COMMAND...
            local dir=$1
            shift
            (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" \
                </dev/null >"$dir/start.out" 2>"$dir/callgrind.log") &&
                sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$dir/callgrind.log"
        }
        mkdir -p "$work/example"
        cp "$(dirname "$0")/../examples/mereni.txt" "$work/example/mereni.txt"
        echo "start-up: instructions of a whole run on the shipped example (7 entries, callgrind):"
        echo
        echo "| program | instructions |"
        echo "| --- | --- |"
        printf '| %s | %s |\n' "soucet, the C++ library shared ($build/soucet)" "$(run_count "$work/example" "$soucet")"
        for kind in deb static; do
            if [ -x "$build/shipped-$kind/soucet" ]; then
                case $kind in
                    deb) what="as in the Debian packages, the C library alone shared" ;;
                    static) what="fully static, as in the archives" ;;
                esac
                printf '| %s | %s |\n' "soucet $what" \
                    "$(run_count "$work/example" "$(realpath "$build/shipped-$kind/soucet")")"
            fi
        done
        printf '| %s | %s |\n' "mawk one-liner" "$(run_count "$work/example" "$mawk" "$program" mereni.txt)"
        echo
        rm -f "$work/example/start.out" "$work/example/callgrind.log"

        mkdir -p "$work/empty"
        : >"$work/empty/mereni.txt"
        # callgrind's total instruction count of one run in DIR.
        instructions() { # DIR
            (cd "$1" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$soucet" \
                </dev/null >"$1/soucet.out" 2>"$1/callgrind.log") &&
                sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$1/callgrind.log"
        }
        empty=$(instructions "$work/empty")
        echo "instructions per entry ($counted entries, minus an empty file's $empty, callgrind):"
        echo
        echo "| shape | instructions per entry |"
        echo "| --- | --- |"
        for shape in $shapes; do
            dir=$(shape_file "$shape" "$counted")
            full=$(instructions "$dir")
            rm -f "$dir/soucet.out"
            awk -v s="$shape" -v f="$full" -v e="$empty" -v n="$counted" 'BEGIN {
                printf "| %s | %.2f |\n", s, (f - e) / n
            }' </dev/null
        done
        echo
    fi
fi

if [ "$big_mb" -gt 0 ]; then
    mkdir -p "$work/big"
    big=$work/big/mereni.txt
    # About 8.9 bytes a line.
    big_entries=$((big_mb * 1000000 * 10 / 89))
    if [ ! -s "$big" ] || [ "$(wc -l <"$big")" -ne "$big_entries" ]; then
        generate two "$big_entries" "$big"
    fi
    big_run=$(run_once "$work/big" "$work/big/soucet.out" "$soucet")
    read -r big_s big_kb <<<"$big_run"
    rm -f "$work/big/soucet.out"
    printf 'peak memory on %d bytes (%d entries): %d kB, %.3f s\n' "$(stat -c %s "$big")" \
        "$big_entries" "$big_kb" "$big_s"
fi
