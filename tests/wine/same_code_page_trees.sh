#!/bin/sh
# The kit folders that the Windows build makes under -c must be the native
# build's, byte for byte, names and files: one mapping on every host, from
# the tool's own tables, whatever the system's converter would say. So must
# those a Greek, a Chinese and a Korean system make of the kit of their
# language's names without -c: the system's code page is the default.
#   same_code_page_trees.sh WINE WINDOWS_EXE NATIVE_BINARY KITGEN SCRATCH
# localedef (Debian: locales) makes the systems' locales.
# The wine prefix's fixture keeps a wine server up.
set -eu
wine=$1 windows_exe=$2 native=$3 kitgen=$4 scratch=$5
formats=hydrogen,drumgizmo,sf2,sfz
rm -rf "$scratch"
mkdir -p "$scratch/kits"
cd "$scratch"
"$kitgen" code-pages kits
status=0
# same_tree WHAT NATIVE WINDOWS DIFF: says whether the two trees are one.
same_tree() {
    if diff -r "$2" "$3" >"$4"; then
        echo "ok: $1: $(find "$2" -type f | wc -l) files, the same on both hosts"
    else
        echo "FAILED: $1: the kit folders differ between the hosts:"
        cat "$4"
        status=1
    fi
}
for page in utf-8 874 1250 1251 1252 1253 1254 1255 1256 1257 1258 932 936 949 950 437 850 866; do
    "$native" -c "$page" -i "$formats" -d "native-$page" 'kits/*.drumkit' >"native-$page.log"
    # A relative name: wine maps the current directory onto a drive.
    "$wine" "$windows_exe" -c "$page" -i "$formats" -d "windows-$page" 'kits\*.drumkit' >"windows-$page.log"
    same_tree "-c $page" "native-$page" "windows-$page" "diff-$page.txt"
done

# LOCPATH and LC_ALL give wine the system's code page; the Unix side stays
# UTF-8, so the names on the disk are the Windows names.
mkdir -p locales
for system in el_GR:1253 zh_CN:936 ko_KR:949; do
    locale=${system%:*} page=${system#*:}
    if ! localedef -i "$locale" -f UTF-8 "locales/$locale.UTF-8" >/dev/null 2>&1; then
        echo "FAILED: localedef could not make the $locale locale"
        status=1
        continue
    fi
    LOCPATH="$scratch/locales" LC_ALL="$locale.UTF-8" \
        "$wine" "$windows_exe" -i "$formats" -d "system-$page" "kits\\names-$page.drumkit" >"system-$page.log"
    same_tree "$locale without -c, natively -c $page" "native-$page/names-$page" "system-$page/names-$page" \
        "diff-system-$page.txt"
done
exit $status
