#!/bin/sh
# Runs the end-to-end suite against the Windows exe under wine:
#   run_suite.sh WINE WINESERVER SUITE [SUITE ARGUMENTS...]
# with WINEPREFIX naming a private prefix, made here on first use. One wine
# server, kept alive from start to end, serves every run of the tool: a fresh
# server per run would cost seconds each.
set -eu
wine=$1
wineserver=$2
suite=$3
shift 3

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "making the wine prefix $WINEPREFIX (once per build tree)"
    # A console exe needs neither Mono nor Gecko; left on, wine would offer
    # to install them. Output goes to a file: wine's helpers hold pipes open.
    WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot --init >"$WINEPREFIX.log" 2>&1
fi

# Whatever ends this script ends the server too, also a timeout's signal.
stop_server() {
    "$wineserver" -k >/dev/null 2>&1 || true
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A server that is still about (one that made the prefix lingers for a few
# seconds) would refuse the persistent one; it saves its state as it ends.
"$wineserver" -k >/dev/null 2>&1 || true
# Persistent for a minute after the last program, not for ever: a SIGKILL
# that gives the trap no chance still leaves no server behind for long.
"$wineserver" -p60
# Wine starts its services with the first program it runs; started here,
# they inherit none of the limits and faults that the tests give the tool.
"$wine" cmd /c exit >>"$WINEPREFIX.log" 2>&1
"$suite" "$@"
