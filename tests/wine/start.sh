#!/bin/bash
# Starts a Windows program under wine ($SOUCET_WINE, default `wine`), with
# the address space laid out without randomisation where the system allows
# it.
#
#   tests/wine/start.sh PROGRAM.exe [ARGUMENT...]
#
# wine's start-up has been seen to fail now and then, before the program
# runs, with exit code 1 and nothing on standard output or (with WINEDEBUG
# at -all) standard error: "failed to map the shared user data" when the
# address it needs for that is already taken, and "recvmsg: Connection reset
# by peer".  In 1,350 starts on a loaded machine this happened 3 times with
# randomisation and never without it.
wine=${SOUCET_WINE:-wine}
if setarch "$(uname -m)" -R true 2>/dev/null; then
    exec setarch "$(uname -m)" -R "$wine" "$@"
fi
exec "$wine" "$@"
