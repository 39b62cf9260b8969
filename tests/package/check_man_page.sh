#!/bin/sh
# The man page must format without a single warning, as lintian and man-db
# will format it, and must not drift from the tool it describes.
#
#   check_man_page.sh PAGE PROJECT_VERSION DRIVER_HEADER
set -u
. "$(dirname "$0")/common.sh"

page=$1 version=$2 driver_header=$3
[ -f "$page" ] || fail "man page $page missing"
need_tool groff groff

warnings=$(mktemp) || fail "can't make a temporary file"
trap 'rm -f "$warnings"' EXIT

# -ww turns on every warning; each output device has its own character
# set, so a glyph that only one of them lacks is caught too.
for device in utf8 ascii ps; do
    groff -ww -z -man -T"$device" "$page" 2>"$warnings" ||
        fail "groff -T$device failed on $page: $(cat "$warnings")"
    if [ -s "$warnings" ]; then
        cat "$warnings" >&2
        fail "groff -T$device warns about $page"
    fi
done
echo "ok: groff -ww -z -man: no warnings on utf8, ascii, ps"

# The very command lintian runs on every page of a package.
if command -v man >/dev/null 2>&1; then
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$page" >/dev/null 2>"$warnings" ||
        fail "man -l failed on $page: $(cat "$warnings")"
    if [ -s "$warnings" ]; then
        cat "$warnings" >&2
        fail "man --warnings warns about $page"
    fi
    echo "ok: man --warnings -l: no warnings"
else
    echo "note: man not found, man --warnings not run (apt-get install man-db)"
fi

# whatis and apropos read the NAME line through lexgrog.
if command -v lexgrog >/dev/null 2>&1; then
    whatis_line=$(lexgrog "$page") || fail "lexgrog can't parse the NAME section of $page"
    case $whatis_line in
        *': "zeverive - '*) echo "ok: whatis entry: $whatis_line" ;;
        *) fail "unexpected whatis entry: $whatis_line" ;;
    esac
fi

for section in NAME SYNOPSIS DESCRIPTION OPTIONS '"EXIT STATUS"' FILES EXAMPLES NOTES; do
    grep -qx "\\.SH $section" "$page" || fail "section $section missing from $page"
done

th_version=$(sed -n 's/^\.TH ZEVERIVE 1 [^ ]* "ZEVERIVE \([^"]*\)".*/\1/p' "$page")
[ "$th_version" = "$version" ] ||
    fail "the page's .TH says version '$th_version', the project is $version"

# Every exit status the driver defines has its own entry under EXIT STATUS.
codes=$(sed -n '/enum class exit_status/,/};/s/^ *[a-z_]* = \([0-9][0-9]*\),.*/\1/p' "$driver_header")
[ -n "$codes" ] || fail "no exit status found in $driver_header"
documented=$(sed -n '/^\.SH "EXIT STATUS"/,/^\.SH /s/^\.B \([0-9][0-9]*\)$/\1/p' "$page")
for code in $codes; do
    echo "$documented" | grep -qx "$code" || fail "exit status $code is not described in $page"
done
for code in $documented; do
    echo "$codes" | grep -qx "$code" || fail "$page describes exit status $code, which the tool lacks"
done
echo "ok: sections, version $version and exit statuses" $codes "match the tool"
