#!/bin/sh
# Builds the Windows .zip with CPack into a scratch directory and checks
# what a Windows user unpacks: one folder holding zeverive.exe and a
# README.txt with CR LF line endings.  With an emulator (wine) the unpacked
# exe converts the demo kit like the build tree's own.
#
#   check_zip.sh CMAKE CPACK CPACK_CONFIG SCRATCH PACKAGE_FILE_NAME
#                REFERENCE_BINARY DEMO_KIT VERSION [EMULATOR...]
set -u
. "$(dirname "$0")/common.sh"

cmake=$1 cpack=$2 cpack_config=$3 scratch=$4 package_name=$5
ZEVERIVE_REFERENCE=$6 kit=$7 version=$8
shift 8
fresh_dir "$scratch"

"$cpack" --config "$cpack_config" -G ZIP -B "$scratch/out" || fail "cpack -G ZIP failed"
zip=$scratch/out/$package_name.zip
[ -f "$zip" ] || fail "no $zip; cpack made: $(ls "$scratch/out")"

unpacked=$scratch/unpacked
fresh_dir "$unpacked"
(cd "$unpacked" && "$cmake" -E tar xf "$zip") || fail "can't unpack $zip"
(cd "$unpacked" && find . -type f | sort) >"$scratch/files"
cat "$scratch/files"
printf '%s\n' "./$package_name/README.txt" "./$package_name/zeverive.exe" >"$scratch/expected"
diff "$scratch/expected" "$scratch/files" || fail "unexpected file list in $zip (- expected, + found)"

exe=$unpacked/$package_name/zeverive.exe
[ "$(head -c 2 "$exe")" = MZ ] || fail "$exe is not a Windows executable"

readme=$unpacked/$package_name/README.txt
lines=$(wc -l <"$readme")
crlf_lines=$(grep -c "$(printf '\r')\$" "$readme")
[ "$lines" -gt 0 ] || fail "README.txt is empty"
[ "$crlf_lines" -eq "$lines" ] ||
    fail "README.txt: $crlf_lines of $lines lines end in CR LF"
[ "$(tail -c 2 "$readme" | od -An -t x1 | tr -d ' ')" = 0d0a ] ||
    fail "README.txt does not end in CR LF"
cr_count=$(tr -cd '\r' <"$readme" | wc -c)
[ "$cr_count" -eq "$lines" ] || fail "README.txt holds a CR outside a line ending"
grep -q "ZEVERIVE $version " "$readme" || fail "README.txt does not name version $version"
if grep -q '@[A-Za-z_]*@' "$readme"; then
    fail "README.txt holds an unreplaced @VARIABLE@"
fi
echo "ok: $zip holds zeverive.exe and README.txt ($lines lines, all CR LF)"

if [ $# -gt 0 ]; then
    check_converted_like_reference "$exe" "$kit" "$scratch" "$@"
else
    echo "note: no emulator set (CMAKE_CROSSCOMPILING_EMULATOR), the exe was not run"
fi
