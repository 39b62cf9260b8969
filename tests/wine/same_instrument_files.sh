#!/bin/sh
# The instrument files that the Windows build writes must be the native
# build's, byte for byte: the library is standard C++ only, and nothing of
# the host may leak into what it writes (line ends, path separators).
#   same_instrument_files.sh WINE WINDOWS_KITFOLDER NATIVE_KITFOLDER SCRATCH
# Runs in the prefix that prefix.sh made, with its server up.
set -eu
wine=$1 windows_kitfolder=$2 native_kitfolder=$3 scratch=$4
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"
status=0
for kit in demo hostile crowd; do
    "$native_kitfolder" manifest "$kit" "$kit.native"
    # A relative name: wine maps the current directory onto a drive.
    "$wine" "$windows_kitfolder" manifest "$kit" "$kit.windows"
    if cmp "$kit.native" "$kit.windows"; then
        echo "ok: the $kit kit's instrument files are the same on both hosts ($(wc -c <"$kit.native") bytes)"
    else
        echo "FAILED: the $kit kit's instrument files differ between the hosts"
        status=1
    fi
done
exit $status
