#!/bin/sh
# Builds the .deb with CPack into a scratch directory and checks it the way
# a user's system will see it: metadata and file list with dpkg-deb, policy
# with lintian when it is installed, and the unpacked binary on the demo kit.
# Nothing is installed on the host.
#
#   check_deb.sh CPACK CPACK_CONFIG SCRATCH REFERENCE_BINARY DEMO_KIT MAN_PAGE
#                VERSION MAINTAINER HARDENED PAGE
# HARDENED is ON when the build is hardened, as a package's must be. PAGE is
# the web page the build made, or "none" where it made none.
set -u
. "$(dirname "$0")/common.sh"

cpack=$1 cpack_config=$2 scratch=$3 ZEVERIVE_REFERENCE=$4 kit=$5 man_source=$6
version=$7 maintainer=$8 hardened=$9 page=${10}
need_tool dpkg-deb dpkg
need_tool dpkg-shlibdeps dpkg-dev
need_tool gzip gzip
fresh_dir "$scratch"

# Under the strictest umask: a packager's own must never reach the package.
(umask 077 && "$cpack" --config "$cpack_config" -G DEB -B "$scratch/out") || fail "cpack -G DEB failed"
architecture=$(dpkg --print-architecture) || fail "dpkg --print-architecture failed"
deb=$scratch/out/zeverive_${version}_${architecture}.deb
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$scratch/out")"

dpkg-deb -I "$deb" || fail "dpkg-deb -I can't read $deb"
dpkg-deb -I "$deb" control >"$scratch/control" || fail "no control file in $deb"
field() {
    sed -n "s/^$1: //p" "$scratch/control"
}
expect_field() {
    [ "$(field "$1")" = "$2" ] || fail "$1 is '$(field "$1")', expected '$2'"
}
expect_field Package zeverive
expect_field Version "$version"
expect_field Architecture "$architecture"
expect_field Maintainer "$maintainer"
expect_field Section sound
depends=$(field Depends)
case $depends in
    *libc6*) ;;
    *) fail "Depends is '$depends': the libraries the binary links are missing" ;;
esac
[ -n "$(field Description)" ] || fail "no Description"
grep -q '^ ' "$scratch/control" || fail "the Description has no long text"
echo "ok: control: zeverive $version $architecture, Depends: $depends"

dpkg-deb -c "$deb" >"$scratch/contents" || fail "dpkg-deb -c can't list $deb"
cat "$scratch/contents"
# Every regular file, with mode and owner: nothing more (a stray install
# rule, a test tool), nothing less, nothing outside /usr.
awk '$1 !~ /^d/ { print $1, $2, $6 }' "$scratch/contents" | sort >"$scratch/files"
# A build without the page leaves an empty line here, which is no file.
grep -v '^$' <<EOT | sort >"$scratch/expected"
-rwxr-xr-x root/root ./usr/bin/zeverive
-rw-r--r-- root/root ./usr/share/doc/zeverive/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/zeverive/copyright
-rw-r--r-- root/root ./usr/share/man/man1/zeverive.1.gz
$([ "$page" = none ] || echo "-rw-r--r-- root/root ./usr/share/zeverive/zeverive.html")
EOT
diff "$scratch/expected" "$scratch/files" || fail "unexpected file list in $deb (- expected, + found)"
closed=$(awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root") { print $1, $2, $6 }' "$scratch/contents")
[ -z "$closed" ] || fail "directories in $deb that not everyone may enter: $closed"
echo "ok: files, directories, modes and owners"

if command -v lintian >/dev/null 2>&1; then
    # Errors and warnings fail the test, and so does any hardening tag (they
    # are only informational); other notes are shown for a person to judge.
    lintian --fail-on error,warning --display-info --pedantic "$deb" >"$scratch/lintian" 2>&1
    lintian_status=$?
    cat "$scratch/lintian"
    [ "$lintian_status" -eq 0 ] || fail "lintian reports errors or warnings (status $lintian_status)"
    if ! grep -q ' hardening-' "$scratch/lintian"; then
        echo "ok: lintian: no errors, no warnings, no hardening tags"
    elif [ "$hardened" = ON ]; then
        fail "lintian finds the binary unhardened: $(grep ' hardening-' "$scratch/lintian")"
    else
        echo "ok: lintian: no errors, no warnings; hardening tags expected, the build is not hardened"
    fi
else
    echo "note: lintian not found, the package was not linted (apt-get install lintian)"
fi

unpacked=$scratch/unpacked
fresh_dir "$unpacked"
dpkg-deb -x "$deb" "$unpacked" || fail "dpkg-deb -x failed"
check_man_page_copy "$unpacked/usr/share/man/man1/zeverive.1.gz" "$man_source"
changelog_head=$(gzip -dc "$unpacked/usr/share/doc/zeverive/changelog.gz" | head -n 1)
case $changelog_head in
    "zeverive ($version) "*) ;;
    *) fail "changelog begins '$changelog_head', not with version $version" ;;
esac
if [ "$page" = none ]; then
    echo "note: the package has no web page: the build made none (apt-get install emscripten)"
else
    cmp -s "$page" "$unpacked/usr/share/zeverive/zeverive.html" ||
        fail "/usr/share/zeverive/zeverive.html in $deb is not $page"
    echo "ok: /usr/share/zeverive/zeverive.html is the build's page"
fi
check_converted_like_reference "$unpacked/usr/bin/zeverive" "$kit" "$scratch"
