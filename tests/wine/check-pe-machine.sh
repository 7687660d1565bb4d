#!/bin/bash
# Checks that a Windows executable is built for the expected processor: the
# machine field of its PE header.
#
#   tests/wine/check-pe-machine.sh PROGRAM.exe i386|x86-64
set -euo pipefail

case "$2" in
i386) expected=332 ;;     # IMAGE_FILE_MACHINE_I386, 0x14C
x86-64) expected=34404 ;; # IMAGE_FILE_MACHINE_AMD64, 0x8664
*) echo "usage: $0 PROGRAM.exe i386|x86-64" >&2; exit 2 ;;
esac
pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
signature=$(od -An -c -j"$pe" -N4 "$1" | tr -d ' ')
machine=$(od -An -tu2 -j$((pe + 4)) -N2 "$1" | tr -d ' ')
if [ "$signature" != 'PE\0\0' ] || [ "$machine" != "$expected" ]; then
    echo "$0: $1 is not a PE executable for $2 (signature $signature, machine $machine)" >&2
    exit 1
fi
echo "$1: a PE executable for $2"
