#!/bin/sh
# The wine prefix that every Windows test shares, and its one server:
#   prefix.sh start WINE WINESERVER   makes the prefix on first use, starts
#                                     the server and wine's services
#   prefix.sh stop WINESERVER         ends them
# with WINEPREFIX naming the prefix. The tests run side by side in it,
# each one a client of that server: a fresh server per run of the tool
# would cost seconds each.
set -eu
action=$1
log=$WINEPREFIX.log

case $action in
start)
    wine=$2 wineserver=$3
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "making the wine prefix $WINEPREFIX (once per build tree)"
        # A console exe needs neither Mono nor Gecko; left on, wine would
        # offer to install them.
        WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot --init >"$log" 2>&1 </dev/null
    fi
    # A server that is still about (one that made the prefix lingers for a
    # few seconds) would refuse the persistent one; it saves its state as
    # it ends.
    "$wineserver" -k >/dev/null 2>&1 || true
    # Persistent for ten minutes after the last program, not for ever: a run
    # stopped before the stop step still leaves no server behind for long.
    # Everything that outlives this script writes to the log, never to the
    # test's output, which CTest reads until the last writer has gone.
    "$wineserver" -p600 >>"$log" 2>&1 </dev/null
    # Wine starts its services with the first program it runs; started here,
    # they inherit none of the limits and faults that the tests give the tool.
    "$wine" cmd /c exit >>"$log" 2>&1 </dev/null
    echo "wine server and services up for $WINEPREFIX"
    ;;
stop)
    wineserver=$2
    "$wineserver" -k >/dev/null 2>&1 || true
    ;;
*)
    echo "usage: prefix.sh start WINE WINESERVER | stop WINESERVER" >&2
    exit 2
    ;;
esac
