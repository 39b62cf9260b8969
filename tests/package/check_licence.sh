#!/bin/sh
# One licence, said the same everywhere: LICENSE holds the MIT License with
# one copyright line; the Debian copyright file is machine-readable (DEP-5)
# and carries that very text as Expat; the README's and the man page's
# last sections name it; and no file of ours carries another licence.
#
#   check_licence.sh LICENSE COPYRIGHT_FILE README MAN_PAGE SOURCE_DIR
set -u
. "$(dirname "$0")/common.sh"

licence=$1 copyright_file=$2 readme=$3 man_page=$4 source_dir=$5
scratch=$(mktemp -d) || fail "can't make a temporary directory"
trap 'rm -rf "$scratch"' EXIT

[ "$(head -n 1 "$licence")" = "MIT License" ] || fail "$licence does not begin with 'MIT License'"
copyright_line=$(sed -n 3p "$licence")
holders=${copyright_line#Copyright (c) }
[ "$holders" != "$copyright_line" ] && [ -n "$holders" ] ||
    fail "line 3 of $licence is '$copyright_line', not 'Copyright (c) YEAR HOLDERS'"
# The permission text: everything after the copyright line's paragraph.
tail -n +5 "$licence" >"$scratch/permission"
grep -q '^Permission is hereby granted, free of charge' "$scratch/permission" ||
    fail "$licence: no MIT permission text after the copyright line"
echo "ok: $licence: MIT License, $copyright_line"

# DEP-5: a header paragraph naming the format, a Files paragraph for the
# whole tree, and the licence's text in a paragraph of its own, each line
# indented by one space and a blank line written " .".
[ "$(head -n 1 "$copyright_file")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "$copyright_file does not begin with the DEP-5 Format line"
if grep -q '@[A-Za-z_]*@' "$copyright_file"; then
    fail "$copyright_file holds an unreplaced @VARIABLE@"
fi
paragraph() {  # FIRST_LINE: the paragraph of the copyright file that opens with it
    awk -v first="$1" '
        inside && $0 == "" { exit }
        $0 == first && opening { inside = 1 }
        inside
        { opening = $0 == "" }
        BEGIN { opening = 1 }' "$copyright_file"
}
paragraph 'Files: *' >"$scratch/files"
[ -s "$scratch/files" ] || fail "$copyright_file has no 'Files: *' paragraph"
grep -qx "Copyright: $holders" "$scratch/files" || fail "the Files paragraph does not say 'Copyright: $holders'"
grep -qx 'License: Expat' "$scratch/files" || fail "the Files paragraph does not say 'License: Expat'"
paragraph 'License: Expat' | tail -n +2 | sed 's/^ //; s/^\.$//' >"$scratch/dep5_text"
diff "$scratch/permission" "$scratch/dep5_text" ||
    fail "the Expat paragraph of $copyright_file is not the text of $licence (- LICENSE, + copyright)"
echo "ok: $copyright_file: DEP-5, Files: * under Expat, the text of $licence"

# The last section of each: "## " headings in the README, .SH in the page.
awk '/^## / { section = "" } { section = section $0 "\n" } END { printf "%s", section }' "$readme" \
    >"$scratch/readme_last"
man_last=$(awk '/^\.SH / { section = "" } { section = section $0 "\n" } END { printf "%s", section }' "$man_page")
grep -q 'MIT License' "$scratch/readme_last" ||
    fail "the last section of $readme does not name the MIT License: $(head -n 1 "$scratch/readme_last")"
grep -q 'LICENSE' "$scratch/readme_last" || fail "the last section of $readme does not point to LICENSE"
echo "$man_last" | grep -q 'MIT License' ||
    fail "the last section of $man_page does not name the MIT License: $(echo "$man_last" | head -n 1)"
echo "ok: the last sections of the README and the man page name the MIT License"

# Another licence would show as an SPDX tag other than MIT, or by its name.
# (The brackets keep this file from matching its own pattern.) The browser
# tests' lock file records the licence of each npm module it pins: modules
# the tests fetch and nothing ships, which are no part of this program.
if command -v git >/dev/null 2>&1 && git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    others=$(git -C "$source_dir" grep -I -l -E \
        'SPDX-License-Identifie[r]:[[:space:]]*([^M[:space:]]|M[^I])|General Public Licens[e]|Apache Licens[e]|Mozilla Public Licens[e]|Creative Common[s]|BSD-[0-9]-Claus[e]' \
        -- . ':!web/package-lock.json' || true)
    [ -z "$others" ] || fail "files naming another licence: $others"
    echo "ok: no tracked file names another licence"
else
    echo "note: $source_dir is no git checkout; its files were not searched for other licences"
fi
