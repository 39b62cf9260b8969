#!/bin/sh
# `cmake --install` into a scratch DESTDIR, for two prefixes: everything
# lands below DESTDIR/PREFIX in the GNU layout, and the installed binary
# converts the demo kit like the build tree's own.
#
#   check_install.sh CMAKE BUILD_DIR SCRATCH REFERENCE_BINARY DEMO_KIT MAN_PAGE
set -u
. "$(dirname "$0")/common.sh"

cmake=$1 build_dir=$2 scratch=$3 ZEVERIVE_REFERENCE=$4 kit=$5 man_source=$6
need_tool gzip gzip
fresh_dir "$scratch"

for prefix in /usr /opt/zeverive; do
    destdir=$scratch/destdir$(echo "$prefix" | tr / _)
    fresh_dir "$destdir"
    DESTDIR=$destdir "$cmake" --install "$build_dir" --prefix "$prefix" ||
        fail "cmake --install --prefix $prefix failed"
    root=$destdir$prefix

    outside=$(find "$destdir" -type f | grep -v "^$root/" || true)
    [ -z "$outside" ] || fail "installed outside DESTDIR$prefix: $outside"

    [ -x "$root/bin/zeverive" ] || fail "$root/bin/zeverive missing or not executable"
    check_man_page_copy "$root/share/man/man1/zeverive.1.gz" "$man_source"
    [ -s "$root/share/doc/zeverive/copyright" ] || fail "copyright file missing"
    gzip -t "$root/share/doc/zeverive/changelog.gz" || fail "changelog.gz missing or broken"
    echo "ok: prefix $prefix: bin/zeverive, share/man/man1/zeverive.1.gz, share/doc/zeverive/"
done

# man finds the page by its place in the tree, as `man zeverive` would.
if command -v man >/dev/null 2>&1; then
    man_dir=$scratch/destdir_usr/usr/share/man
    found_page=$(MANPATH=$man_dir man -w zeverive) ||
        fail "man does not find zeverive(1) below $man_dir"
    [ "$found_page" = "$man_dir/man1/zeverive.1.gz" ] ||
        fail "man -w zeverive gives $found_page, not the installed page"
    echo "ok: man -w zeverive finds the installed page"
fi

check_converted_like_reference "$scratch/destdir_usr/usr/bin/zeverive" "$kit" "$scratch"
