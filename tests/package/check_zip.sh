#!/bin/sh
# Builds the Windows .zip with CPack into a scratch directory and checks
# what a Windows user unpacks: one folder holding zeverive.exe (its header
# and version resource checked by check_exe.sh), the demo kit, and
# README.txt and LICENSE.txt with CR LF line endings.  With an emulator
# (wine) the unpacked exe converts the unpacked demo kit like the build
# tree's own exe, and README.txt's commands run as written
# (check_readme.sh).
#
#   check_zip.sh CMAKE CPACK CPACK_CONFIG SCRATCH PACKAGE_FILE_NAME
#                REFERENCE_BINARY DEMO_KIT VERSION LICENSE OBJDUMP WINDRES
#                PAGE [EMULATOR...]
# PAGE is the web page the build made, or "none" where it made none.
set -u
. "$(dirname "$0")/common.sh"

cmake=$1 cpack=$2 cpack_config=$3 scratch=$4 package_name=$5
ZEVERIVE_REFERENCE=$6 kit=$7 version=$8 licence=$9
shift 9
objdump=$1 windres=$2 page=$3
shift 3
fresh_dir "$scratch"

"$cpack" --config "$cpack_config" -G ZIP -B "$scratch/out" || fail "cpack -G ZIP failed"
zip=$scratch/out/$package_name.zip
[ -f "$zip" ] || fail "no $zip; cpack made: $(ls "$scratch/out")"

unpacked=$scratch/unpacked
fresh_dir "$unpacked"
(cd "$unpacked" && "$cmake" -E tar xf "$zip") || fail "can't unpack $zip"
(cd "$unpacked" && find . -type f | sort) >"$scratch/files"
cat "$scratch/files"
names="LICENSE.txt README.txt demo.drumkit zeverive.exe"
[ "$page" = none ] || names="$names zeverive.html"
for name in $names; do
    echo "./$package_name/$name"
done | sort >"$scratch/expected"
diff "$scratch/expected" "$scratch/files" || fail "unexpected file list in $zip (- expected, + found)"

folder=$unpacked/$package_name
sh "$(dirname "$0")/check_exe.sh" "$objdump" "$windres" "$folder/zeverive.exe" "$version" "$licence" ||
    fail "the exe in $zip: see above"
cmp -s "$kit" "$folder/demo.drumkit" || fail "demo.drumkit in $zip is not $kit"
if [ "$page" = none ]; then
    echo "note: the zip has no web page: the build made none (apt-get install emscripten)"
else
    cmp -s "$page" "$folder/zeverive.html" || fail "zeverive.html in $zip is not $page"
    grep -q 'zeverive\.html' "$folder/README.txt" || fail "README.txt does not mention zeverive.html"
fi

# check_crlf TEXT: every line of TEXT ends in CR LF, the last one too, and
# no CR stands anywhere else.
check_crlf() {
    lines=$(wc -l <"$1")
    crlf_lines=$(grep -c "$(printf '\r')\$" "$1")
    [ "$lines" -gt 0 ] || fail "$1 is empty"
    [ "$crlf_lines" -eq "$lines" ] || fail "$1: $crlf_lines of $lines lines end in CR LF"
    [ "$(tail -c 2 "$1" | od -An -t x1 | tr -d ' ')" = 0d0a ] || fail "$1 does not end in CR LF"
    cr_count=$(tr -cd '\r' <"$1" | wc -c)
    [ "$cr_count" -eq "$lines" ] || fail "$1 holds a CR outside a line ending"
}
readme=$folder/README.txt
check_crlf "$readme"
# Shown by type in any console's code page and in Notepad alike: ASCII,
# and no line wider than 80 columns.
if LC_ALL=C grep -n '[^ -~'"$(printf '	')"']' "$readme"; then
    fail "README.txt holds characters beyond ASCII (above)"
fi
tr -d '' <"$readme" | awk 'length($0) > 80 { print "line " NR ": " length($0) " columns"; wide = 1 } END { exit wide }' ||
    fail "README.txt has lines wider than 80 columns (above)"
grep -q "ZEVERIVE $version " "$readme" || fail "README.txt does not name version $version"
if grep -q '@[A-Za-z_]*@' "$readme"; then
    fail "README.txt holds an unreplaced @VARIABLE@"
fi
grep -qx "$(grep '^Copyright' "$licence")$(printf '\r')" "$readme" ||
    fail "README.txt lacks the copyright line of $licence"
grep -q 'MIT License' "$readme" || fail "README.txt does not name the MIT License"
grep -q 'LICENSE\.txt' "$readme" || fail "README.txt does not point to LICENSE.txt"
grep -q 'demo\.drumkit' "$readme" || fail "README.txt does not say how to try the demo kit"
check_crlf "$folder/LICENSE.txt"
tr -d '\r' <"$folder/LICENSE.txt" | cmp -s - "$licence" || fail "LICENSE.txt is not $licence"
echo "ok: $zip holds zeverive.exe, demo.drumkit, README.txt and LICENSE.txt (all CR LF)"

if [ $# -gt 0 ]; then
    check_converted_like_reference "$folder/zeverive.exe" "$folder/demo.drumkit" "$scratch" "$@"
    # The guide is followed as written, from the unpacked zip.
    sh "$(dirname "$0")/check_readme.sh" "$readme" "$folder" "$scratch/readme" "$@"
    status=$?
    [ "$status" -eq 0 ] || exit "$status"
else
    echo "note: no emulator set (CMAKE_CROSSCOMPILING_EMULATOR), the exe was not run"
fi
