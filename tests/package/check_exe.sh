#!/bin/sh
# What Windows sees of zeverive.exe before it runs it: ASLR over the whole
# 64-bit space and DEP in the PE header, and a version resource that says
# what the program is, as Properties > Details shows it.  The resource is
# read back by windres, the tool that wrote it, from the exe itself.
#
#   check_exe.sh OBJDUMP WINDRES EXE VERSION LICENSE
set -u
. "$(dirname "$0")/common.sh"

objdump=$1 windres=$2 exe=$3 version=$4 licence=$5
[ -f "$exe" ] || fail "$exe missing"
[ "$(head -c 2 "$exe")" = MZ ] || fail "$exe is not a Windows executable"

header=$("$objdump" -p "$exe") || fail "$objdump -p can't read $exe"
# The flags follow the DllCharacteristics line, one to a line.
flags=$(echo "$header" | sed -n '/^DllCharacteristics/,/^[^[:space:]]/p' | sed -n 's/^[[:space:]]\{1,\}\([A-Z_]\{1,\}\)$/\1/p')
for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    echo "$flags" | grep -qx "$flag" ||
        fail "$exe lacks $flag; its DllCharacteristics: $(echo "$flags" | tr '\n' ' ')"
done
echo "ok: PE header:" $flags

resource=$("$windres" -i "$exe" -O rc 2>&1) || fail "$windres can't read the resources of $exe: $resource"
value() {
    echo "$resource" | sed -n "s/^ *VALUE \"$1\", \"\(.*\)\"\$/\1/p"
}
expect_value() {
    [ "$(value "$1")" = "$2" ] || fail "version resource: $1 is '$(value "$1")', expected '$2'"
}
expect_value ProductName ZEVERIVE
expect_value ProductVersion "$version"
expect_value FileVersion "$version"
expect_value OriginalFilename zeverive.exe
[ -n "$(value FileDescription)" ] || fail "version resource: no FileDescription"
copyright=$(grep '^Copyright' "$licence") || fail "no copyright line in $licence"
case $(value LegalCopyright) in
    "$copyright"*) ;;
    *) fail "version resource: LegalCopyright is '$(value LegalCopyright)', not '$copyright...'" ;;
esac

# The numeric version, which Explorer shows as "File version", must be
# the same one: 1.0 is 1, 0, 0, 0.
numbers=$(echo "$version.0.0.0" | cut -d. -f1-4 | sed 's/\./, /g')
for field in FILEVERSION PRODUCTVERSION; do
    echo "$resource" | grep -qx " *$field $numbers" ||
        fail "version resource: $field is not $numbers: $(echo "$resource" | grep "$field")"
done
echo "ok: version resource: ZEVERIVE $version, '$(value FileDescription)', '$(value LegalCopyright)'"
