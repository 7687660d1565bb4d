#!/usr/bin/env bash
# make lint's checks (mk/lint.mk) judged on checkouts of their own: each
# passes on a clean file, and fails on a planted fault, on a checkout with no
# file of its kind, and outside git.  A check that could pass while checking
# nothing would pass one of these.
#
#   tests/lint/check_lint.sh      (make lint-selftest; needs node_modules/,
#                                  which make lint-js installs)
# The planted scripts are text in single quotes, their expansions their own.
# shellcheck disable=SC2016
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[[ -x $root/node_modules/.bin/eslint ]] || { echo "check_lint: $root/node_modules missing (make lint-js installs it)" >&2; exit 1; }

passed=0 failed=0
# A directory with make lint's makefiles and configurations, and the tools,
# but no file of any kind to check; a git checkout unless told "plain".
checkout() { # NAME [plain]
    local dir=$work/$1
    mkdir -p "$dir/mk"
    cp "$root/mk/lint.mk" "$root/mk/format.mk" "$dir/mk/"
    # The lock file's times kept, so that make sees the tools as installed.
    cp -p "$root/package.json" "$root/package-lock.json" "$root/eslint.config.js" \
        "$root/.prettierrc.json" "$root/.clang-format" "$root/.shellcheckrc" "$dir/"
    ln -s "$root/node_modules" "$dir/node_modules"
    if [[ ${2:-} != plain ]]; then
        git -C "$dir" init -q
    fi
    echo "$dir"
}
# Adds FILE with the given text to the checkout, tracked.
plant() { # DIR FILE TEXT
    mkdir -p "$(dirname "$1/$2")"
    printf '%s' "$3" >"$1/$2"
    if [[ -d $1/.git ]]; then git -C "$1" add "$2"; fi
}
# Runs make TARGET in DIR and checks its outcome: "pass", or "fail" with
# its output saying PATTERN (grep -E).
expect() { # WHAT DIR TARGET pass|fail [PATTERN]
    local what=$1 dir=$2 target=$3 outcome=$4 pattern=${5:-} status=0
    make -s -C "$dir" -f mk/format.mk -f mk/lint.mk "$target" >"$dir/out" 2>&1 </dev/null || status=$?
    if [[ $outcome == pass && $status -ne 0 ]]; then
        echo "FAILED: $what: make $target failed:"; sed 's/^/    /' "$dir/out"
        failed=$((failed + 1))
    elif [[ $outcome == fail && $status -eq 0 ]]; then
        echo "FAILED: $what: make $target passed:"; sed 's/^/    /' "$dir/out"
        failed=$((failed + 1))
    elif [[ $outcome == fail ]] && ! grep -Eq -- "$pattern" "$dir/out"; then
        echo "FAILED: $what: make $target failed without saying /$pattern/:"; sed 's/^/    /' "$dir/out"
        failed=$((failed + 1))
    else
        echo "ok: $what"
        passed=$((passed + 1))
    fi
    rm -f "$dir/out"
}

# No list at all, and an empty one.
for target in format-check lint-shell lint-js; do
    expect "$target outside git" "$(checkout "$target-plain" plain)" "$target" fail \
        "no file list: git ls-files failed"
    expect "$target with nothing of its kind" "$(checkout "$target-empty")" "$target" fail \
        "no file to check"
done

# C++: a clean source, then a line the formatter would change.
clean_cpp='#include <cstdio>

int main() {
    std::puts("soucet");
    return 0;
}
'
dir=$(checkout cpp)
plant "$dir" src/clean.cpp "$clean_cpp"
expect "format-check on a clean source" "$dir" format-check pass
plant "$dir" src/run/planted.h "int  planted( int a ){return a;}
"
expect "format-check on a mis-formatted line" "$dir" format-check fail \
    "src/run/planted.h differs from .clang-format"

# Shell: a clean script, then an unused variable, then an unquoted
# expansion, each in a script found by its #! line alone (no .sh).
clean_sh='#!/usr/bin/env bash
set -eu
echo "$1"
'
dir=$(checkout shell)
plant "$dir" bench/clean.sh "$clean_sh"
plant "$dir" tools/run "$clean_sh"
plant "$dir" tools/notes.txt "#! not a script: sh is not at the start of a path
"
expect "lint-shell on clean scripts" "$dir" lint-shell pass
plant "$dir" tools/run '#!/bin/sh
unused=1
echo "$1"
'
expect "lint-shell on an unused variable" "$dir" lint-shell fail "In tools/run line 2:"
plant "$dir" tools/run "$clean_sh"
plant "$dir" .ci/run '#!/usr/bin/env bash
set -eu
rm -f $1
'
expect "lint-shell on an unquoted expansion" "$dir" lint-shell fail "SC2086"

# JavaScript: a clean file, then an unused variable (ESLint), then a line
# laid out against the style (Prettier), then a var (ESLint).
clean_js='"use strict";
const total = [1, 2].reduce((sum, value) => sum + value, 0);
console.log(total);
'
dir=$(checkout js)
plant "$dir" src/platform/clean.js "$clean_js"
expect "lint-js on a clean file" "$dir" lint-js pass
plant "$dir" cmake/planted.js '"use strict";
const unused = 1;
console.log("soucet");
'
expect "lint-js on an unused variable" "$dir" lint-js fail "'unused' is assigned a value but never used"
plant "$dir" cmake/planted.js '"use strict";
console.log( "soucet" )
'
expect "lint-js on a mis-formatted line" "$dir" lint-js fail "\\[warn\\] cmake/planted.js"
plant "$dir" cmake/planted.js '"use strict";
var soucet = "soucet";
console.log(soucet);
'
expect "lint-js on a var" "$dir" lint-js fail "Unexpected var"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
