#!/bin/sh
# The hardening of the binary as a package ships it (installed, stripped),
# checked by Debian's hardening-check: PIE, stack protector, fortified libc
# calls, RELRO, immediate binding and control-flow protection.  Any of them
# missing, or any tag hardening-check would give lintian, fails the test.
#
# Control-flow protection is one exception: the linker marks a binary
# CET-ready only when every object in it is, the C library's start files
# too, and some systems (Debian 12) ship those unmarked.  There the test
# checks instead that our own code carries the marks (an endbr64 opening
# main), so the binary is marked once it is linked on a system that can.
#
#   check_hardening.sh CMAKE BUILD_DIR SCRATCH BUILT_BINARY CXX CF_PROTECTION
# CF_PROTECTION is 1 when the build uses -fcf-protection, 0 when the
# compiler lacks it.
set -u
. "$(dirname "$0")/common.sh"

cmake=$1 build_dir=$2 scratch=$3 built=$4 cxx=$5 cf_protection=$6
need_tool hardening-check devscripts
need_tool readelf binutils
need_tool objdump binutils
fresh_dir "$scratch"

DESTDIR=$scratch/destdir "$cmake" --install "$build_dir" --prefix /usr --strip >"$scratch/install.log" 2>&1 ||
    fail "cmake --install --strip failed: $(cat "$scratch/install.log")"
binary=$scratch/destdir/usr/bin/zeverive
[ -x "$binary" ] || fail "$binary was not installed"

cet_marked() {
    readelf -n "$1" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK'
}
waive=
if [ "$cf_protection" != 1 ]; then
    waive=--nocfprotection
    echo "note: the compiler has no -fcf-protection (not x86): control-flow protection not required"
else
    for start_file in Scrt1.o crti.o crtn.o; do
        path=$("$cxx" -print-file-name=$start_file)
        if ! cet_marked "$path"; then
            waive=--nocfprotection
            echo "note: $path carries no CET mark, so no binary linked with it can;" \
                 "checking our own code instead"
            break
        fi
    done
fi
if [ -n "$waive" ] && [ "$cf_protection" = 1 ]; then
    opening=$(objdump -d --no-show-raw-insn --disassemble=main "$built" |
              sed -n '/<main>:$/{n;p;q;}' | awk '{ print $2 }')
    [ "$opening" = endbr64 ] ||
        fail "main in $built opens with '$opening', not endbr64: built without -fcf-protection?"
    echo "ok: main opens with endbr64: our code is built with -fcf-protection"
fi

hardening-check $waive "$binary"
status=$?
tags=$(hardening-check --lintian $waive "$binary")
[ "$status" -eq 0 ] || fail "hardening-check fails on $binary (status $status)"
[ -z "$tags" ] || fail "hardening-check gives lintian tags: $tags"
echo "ok: hardening-check $waive passes on the installed binary"
