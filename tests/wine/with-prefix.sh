#!/bin/bash
# Runs a command with a private wine prefix made for this run alone, then
# waits for that prefix's wine server to finish and removes the prefix.
#
#   tests/wine/with-prefix.sh COMMAND [ARGUMENT...]
#
# The command finds WINEPREFIX, WINEDEBUG=-all (wine's own diagnostics would
# otherwise mix with the program's standard error) and WINEDLLOVERRIDES
# (no .NET or HTML engine to install) in its environment, so that it can
# start Windows programs with plain `wine PROGRAM.exe`.
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENT...]" >&2
    exit 2
fi

prefix=$(mktemp -d "${TMPDIR:-/tmp}/soucet-wine.XXXXXX")
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# The prefix's server stays a few seconds after its last program; a program
# still running after two minutes has hung, and the server ends it.
cleanup() {
    timeout 120 wineserver -w </dev/null >/dev/null 2>&1 || wineserver -k </dev/null >/dev/null 2>&1 || true
    rm -rf "$prefix"
}
trap cleanup EXIT

# Made once, before the first program: a prefix made on the fly by the first
# `wine` would announce itself on that program's standard error.
if ! wineboot -i </dev/null >"$prefix.boot.log" 2>&1; then
    cat "$prefix.boot.log" >&2
    rm -f "$prefix.boot.log"
    echo "$0: could not make a wine prefix" >&2
    exit 1
fi
rm -f "$prefix.boot.log"

status=0
"$@" || status=$?
exit "$status"
