#!/bin/sh
# The kit folders that the Windows build makes under -c must be the native
# build's, byte for byte, names and files: one mapping on every host, from
# the tool's own tables, whatever the system's converter would say.
#   same_code_page_trees.sh WINE WINDOWS_EXE NATIVE_BINARY KITGEN SCRATCH
# The wine prefix's fixture keeps a wine server up.
set -eu
wine=$1 windows_exe=$2 native=$3 kitgen=$4 scratch=$5
formats=hydrogen,drumgizmo,sf2,sfz
rm -rf "$scratch"
mkdir -p "$scratch/kits"
cd "$scratch"
"$kitgen" code-pages kits
status=0
for page in utf-8 874 1250 1251 1252 1253 1254 1255 1256 1257 1258 932 936 949 950 437 850 866; do
    "$native" -c "$page" -i "$formats" -d "native-$page" 'kits/*.drumkit' >"native-$page.log"
    # A relative name: wine maps the current directory onto a drive.
    "$wine" "$windows_exe" -c "$page" -i "$formats" -d "windows-$page" 'kits\*.drumkit' >"windows-$page.log"
    if diff -r "native-$page" "windows-$page" >"diff-$page.txt"; then
        echo "ok: -c $page: $(find "native-$page" -type f | wc -l) files, the same on both hosts"
    else
        echo "FAILED: -c $page: the kit folders differ between the hosts:"
        cat "diff-$page.txt"
        status=1
    fi
done
exit $status
