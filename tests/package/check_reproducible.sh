#!/bin/sh
# The same source gives the same packages: the .deb (and, with mingw-w64,
# the Windows zip) of this build tree and of a second build from a copy of
# the source tree, in a directory of another name, at another time, in
# another time zone and locale, must be the same to the byte.  (Not under
# another umask: CPack writes the packager's into the modes of the .deb's
# three members, which dpkg ignores; check_deb.sh shows that it reaches
# nothing else.)  The second build is configured as this tree is, and is
# only the tool and its documents, not the test suite.  It takes
# SOURCE_DATE_EPOCH from the environment, as a packager gives it: the copy
# has no git history to take it from.  The binaries must not hold the path
# of their tree either, not even in their debug information.
#
#   check_reproducible.sh CMAKE CPACK GENERATOR SOURCE_DIR BUILD_DIR SCRATCH
#                         SOURCE_DATE_EPOCH MINGW_TOOLCHAIN_FILE PAGE
#                         WINDOWS_BUILD_DIR DEB_OPTIONS ZIP_OPTIONS
# with the toolchain file's path relative to SOURCE_DIR; PAGE is the web
# page this tree made, or "none"; WINDOWS_BUILD_DIR is this tree's cross
# build of the exe, or "none", and then the zip is built twice from copies.
# DEB_OPTIONS and ZIP_OPTIONS are files of configure options, one a line:
# how this tree is configured, and how it configures its cross build.
set -u
. "$(dirname "$0")/common.sh"

cmake=$1 cpack=$2 generator=$3 source_dir=$4 build_dir=$5 scratch=$6 epoch=$7 toolchain=$8
page=$9
shift 9
windows_build_dir=$1 deb_options=$2 zip_options=$3
need_tool git git
need_tool dpkg-shlibdeps dpkg-dev
git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1 ||
    skip "$source_dir is no git checkout: nothing says which files make the source"
[ -n "$epoch" ] || skip "no SOURCE_DATE_EPOCH and no commit to take it from"
fresh_dir "$scratch"
if [ "$page" = none ]; then
    echo "note: this build made no web page (apt-get install emscripten): the packages are compared without it"
fi
if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
    kinds="deb zip"
else
    kinds=deb
    echo "note: x86_64-w64-mingw32-g++-posix not found (apt-get install g++-mingw-w64-x86-64-posix):" \
         "the zip is not rebuilt"
fi

# copy_source DIR: the files git knows of (committed or not, and new ones it
# doesn't ignore), as they are in the working tree; no build trees.
copy_source() {
    mkdir -p "$1" || fail "can't make $1"
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
        (cd "$source_dir" && tar --null --ignore-failed-read -T - -cf -) |
        tar -C "$1" -xf - || fail "can't copy the source tree into $1"
}

# no_tree_path BINARY PATH...: the binary as built, debug information and
# all, before strip, names none of the paths.
no_tree_path() {
    binary=$1
    shift
    [ -f "$binary" ] || fail "$binary was not built"
    for path in "$@"; do
        if grep -a -q -F "$path" "$binary"; then
            fail "$binary holds the path of its tree: $(grep -a -o -F "$path" "$binary" | head -n 1)..."
        fi
    done
}

# package KIND BUILD_DIR OUT LOG: CPack's package of a build tree.
package() {
    SOURCE_DATE_EPOCH=$epoch "$cpack" --config "$2/CPackConfig.cmake" \
        -G "$(echo "$1" | tr a-z A-Z)" -B "$3" >>"$4" 2>&1 ||
        { tail -n 30 "$4"; fail "cpack -G $1 of $2 failed; see $4"; }
}

# build KIND TREE PAGE: configures and builds TREE/source in TREE/build-KIND
# as this tree is configured, then packages it into TREE/out-KIND.  The zip
# carries PAGE, the page of a native build, as this tree's cross build does.
build() {
    kind=$1 tree=$2 tree_page=$3
    tree_build=$tree/build-$kind
    case $kind in
        deb) options=$deb_options targets="zeverive zeverive_docs" binary=$tree_build/src/zeverive ;;
        zip) options=$zip_options targets=zeverive binary=$tree_build/src/zeverive.exe ;;
    esac
    set --
    while IFS= read -r option; do
        set -- "$@" "$option"
    done <"$options"
    [ "$kind" = deb ] || set -- "$@" -DCMAKE_TOOLCHAIN_FILE="$tree/source/$toolchain"
    if [ "$tree_page" = none ]; then
        set -- "$@" -DZEVERIVE_WEB_PAGE=OFF
    elif [ "$kind" = deb ]; then
        targets="$targets zeverive_web_page"
    else
        set -- "$@" -DZEVERIVE_WEB_PAGE_FILE="$tree_page"
    fi
    log=$tree/$kind.log
    {
        SOURCE_DATE_EPOCH=$epoch "$cmake" -S "$tree/source" -B "$tree_build" -G "$generator" \
            "$@" -DZEVERIVE_BUILD_TESTS=OFF -DZEVERIVE_BENCH=OFF &&
        "$cmake" --build "$tree_build" --target $targets
    } >"$log" 2>&1 || { tail -n 30 "$log"; fail "the $kind build in $tree failed; see $log"; }
    package "$kind" "$tree_build" "$tree/out-$kind" "$log"
    no_tree_path "$binary" "$tree"
}

first=$scratch/first
second=$scratch/second-copy-with-a-longer-name
started=$(date +%s)

# This tree is the first build; a zip where it has no cross build of its own
# is built from a copy, beside it.
mkdir -p "$first" || fail "can't make $first"
(umask 022 && package deb "$build_dir" "$first/out-deb" "$first/deb.log") || exit 1
no_tree_path "$build_dir/src/zeverive" "$source_dir" "$build_dir"
case $kinds in *zip*)
    if [ "$windows_build_dir" != none ]; then
        (umask 022 && package zip "$windows_build_dir" "$first/out-zip" "$first/zip.log") || exit 1
        no_tree_path "$windows_build_dir/src/zeverive.exe" "$source_dir" "$windows_build_dir"
    else
        copy_source "$first/source"
        (umask 022 && TZ=UTC LC_ALL=C build zip "$first" "$page") || exit 1
    fi ;;
esac

# ZIP stores times to two seconds; the second build must be a later one.
sleep 2
copy_source "$second/source"
second_page=none
[ "$page" = none ] || second_page=$second/build-deb/web-page/zeverive.html
for kind in $kinds; do
    (umask 022 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 build "$kind" "$second" "$second_page") || exit 1
done
echo "ok: packaged $kinds from this tree and from a second build in $(( $(date +%s) - started )) seconds;" \
     "no tree paths in the binaries"

for kind in $kinds; do
    package=$(cd "$first/out-$kind" && ls -- *."$kind")
    [ -n "$package" ] || fail "the first $kind build made no .$kind: $(ls "$first/out-$kind")"
    [ -f "$second/out-$kind/$package" ] ||
        fail "the second $kind build made no $package: $(ls "$second/out-$kind")"
    if ! cmp "$first/out-$kind/$package" "$second/out-$kind/$package"; then
        # What differs: the listings, then the files themselves.
        for tree in "$first" "$second"; do
            fresh_dir "$tree/unpacked-$kind"
            case $kind in
                deb) dpkg-deb -c "$tree/out-$kind/$package" >"$tree/$kind.listing"
                     dpkg-deb -R "$tree/out-$kind/$package" "$tree/unpacked-$kind" ;;
                zip) unzip -Z -l "$tree/out-$kind/$package" >"$tree/$kind.listing" 2>&1
                     (cd "$tree/unpacked-$kind" && "$cmake" -E tar xf "$tree/out-$kind/$package") ;;
            esac
        done
        diff "$first/$kind.listing" "$second/$kind.listing"
        diff -r "$first/unpacked-$kind" "$second/unpacked-$kind"
        fail "two builds of one source gave two different $package"
    fi
    echo "ok: $package: both builds byte for byte the same ($(wc -c <"$first/out-$kind/$package") bytes)"
done
