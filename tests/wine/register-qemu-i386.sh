#!/bin/bash
# Lets this machine run 32-bit x86 Linux programs, which the 32-bit wine
# loader is: where the kernel cannot run them itself, registers qemu-i386
# with binfmt_misc for i386 ELF executables.  Run as root; does nothing when
# they already run (natively, or through an entry made before).
#
#   tests/wine/register-qemu-i386.sh [I386_PROGRAM]
#
# I386_PROGRAM is a 32-bit x86 Linux program that prints its version with
# --version; the default is the 32-bit wine loader of Debian's wine32.
# Debian's qemu-user-binfmt has no i386 entry on amd64, so it is made here.
set -euo pipefail

probe=${1:-/usr/lib/wine/wine}
entry=qemu-i386
binfmt=/proc/sys/fs/binfmt_misc
interpreter=/usr/bin/qemu-i386

runs() { "$probe" --version </dev/null >/dev/null 2>&1; }

if [ ! -x "$probe" ]; then
    echo "$0: $probe is missing (apt-get install wine32:i386)" >&2
    exit 1
fi

if [ -e "$binfmt/$entry" ]; then
    if ! grep -qx enabled "$binfmt/$entry"; then
        echo 1 >"$binfmt/$entry"
    fi
    if runs; then
        echo "i386 programs run through the binfmt_misc entry $entry"
        exit 0
    fi
    echo "$0: the binfmt_misc entry $entry exists but $probe does not run:" >&2
    cat "$binfmt/$entry" >&2
    exit 1
fi

# Tried before anything is registered: a kernel that runs 32-bit programs
# itself is left as it is.
if runs; then
    echo "i386 programs run natively; nothing registered"
    exit 0
fi

if [ ! -x "$interpreter" ]; then
    echo "$0: $interpreter is missing (apt-get install qemu-user)" >&2
    exit 1
fi
if [ ! -e "$binfmt/register" ]; then
    mount -t binfmt_misc binfmt_misc "$binfmt"
fi

# Magic and mask: an ELF file of class 32-bit, little-endian, version 1, any
# OS ABI, type executable or shared object (a PIE), machine i386.  Flag F:
# the kernel opens the interpreter now, so it also serves programs started
# in other mount namespaces and chroots.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
echo ":$entry:M::$magic:$mask:$interpreter:F" >"$binfmt/register"

if ! runs; then
    echo "$0: registered $entry, but $probe still does not run" >&2
    exit 1
fi
echo "registered $interpreter for i386 programs with binfmt_misc"
