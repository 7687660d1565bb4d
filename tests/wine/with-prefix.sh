#!/bin/bash
# Runs a command with a private wine prefix made for this run alone and one
# wine server kept alive for the whole command, then ends that server and
# removes the prefix.
#
#   tests/wine/with-prefix.sh COMMAND [ARGUMENT...]
#
# The command finds WINEPREFIX, WINEDEBUG=-all (wine's own diagnostics would
# otherwise mix with the program's standard error), WINEDLLOVERRIDES (no
# .NET or HTML engine to install) and SOUCET_WINE, the wine loader to start
# programs with (default `wine`), in its environment, so that it can start
# Windows programs with plain `$SOUCET_WINE PROGRAM.exe`.
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENT...]" >&2
    exit 2
fi

prefix=$(mktemp -d "${TMPDIR:-/tmp}/soucet-wine.XXXXXX")
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export SOUCET_WINE="${SOUCET_WINE:-wine}"
unset DISPLAY WAYLAND_DISPLAY

# A server that stays until it is told to go: without it, each program
# would start a server of its own (half a second natively, seconds under
# qemu-i386) once the last one has gone.  Programs still running when the
# command ends are ended with it.
# shellcheck disable=SC2317 # called by the trap, which shellcheck 0.9 does not see
cleanup() {
    wineserver -k </dev/null >/dev/null 2>&1 || true
    timeout 60 wineserver -w </dev/null >/dev/null 2>&1 || true
    rm -rf "$prefix"
}
trap cleanup EXIT
wineserver -p </dev/null >/dev/null 2>&1

# Made once, before the first program: a prefix made on the fly by the first
# program would announce itself on that program's standard error.
if ! "$SOUCET_WINE" wineboot -i </dev/null >"$prefix.boot.log" 2>&1; then
    cat "$prefix.boot.log" >&2
    rm -f "$prefix.boot.log"
    echo "$0: could not make a wine prefix" >&2
    exit 1
fi
rm -f "$prefix.boot.log"

status=0
"$@" || status=$?
exit "$status"
