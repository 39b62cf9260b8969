#!/bin/sh
# The same source gives the same packages: the .deb (and, with mingw-w64,
# the Windows zip) built twice from copies of the source tree, in two
# directories of different names, at different times, in a different time
# zone and locale, must be the same to the byte.  (Not under another umask:
# CPack writes the packager's into the modes of the .deb's three members,
# which dpkg ignores; check_deb.sh shows that it reaches nothing else.)
# Each build is only the tool and its documents, not the test suite.  Both
# builds take SOURCE_DATE_EPOCH from the environment, as a packager gives
# it: the copies have no git history to take it from.  The binaries must
# not hold the path of their tree either, not even in their debug
# information.
#
#   check_reproducible.sh CMAKE CPACK GENERATOR SOURCE_DIR SCRATCH
#                         SOURCE_DATE_EPOCH MINGW_TOOLCHAIN_FILE
# with the toolchain file's path relative to SOURCE_DIR.
set -u
. "$(dirname "$0")/common.sh"

cmake=$1 cpack=$2 generator=$3 source_dir=$4 scratch=$5 epoch=$6 toolchain=$7
need_tool git git
need_tool dpkg-shlibdeps dpkg-dev
git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1 ||
    skip "$source_dir is no git checkout: nothing says which files make the source"
[ -n "$epoch" ] || skip "no SOURCE_DATE_EPOCH and no commit to take it from"
fresh_dir "$scratch"
page_target=
if command -v emcc >/dev/null 2>&1; then
    page_target=zeverive_web_page
else
    echo "note: emcc not found (apt-get install emscripten): the packages are built without the web page"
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

# build KIND TREE: configures and builds TREE/source in TREE/build-KIND,
# then packages it into TREE/out-KIND.
build() {
    kind=$1 tree=$2
    build_dir=$tree/build-$kind
    case $kind in
        deb) set -- && targets="zeverive zeverive_docs" binary=$build_dir/src/zeverive ;;
        zip) set -- -DCMAKE_TOOLCHAIN_FILE="$tree/source/$toolchain" &&
             targets=zeverive binary=$build_dir/src/zeverive.exe ;;
    esac
    # Both packages carry the web page where emcc can make it.
    [ -z "$page_target" ] || targets="$targets $page_target"
    log=$tree/$kind.log
    {
        SOURCE_DATE_EPOCH=$epoch "$cmake" -S "$tree/source" -B "$build_dir" -G "$generator" \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEVERIVE_BUILD_TESTS=OFF -DZEVERIVE_BENCH=OFF "$@" &&
        "$cmake" --build "$build_dir" --target $targets &&
        SOURCE_DATE_EPOCH=$epoch "$cpack" --config "$build_dir/CPackConfig.cmake" \
            -G "$(echo "$kind" | tr a-z A-Z)" -B "$tree/out-$kind"
    } >"$log" 2>&1 || { tail -n 30 "$log"; fail "the $kind build in $tree failed; see $log"; }

    # The binary as built, debug information and all, before strip.
    [ -f "$binary" ] || fail "$binary was not built"
    if grep -a -q -F "$tree" "$binary"; then
        fail "$binary holds the path of its tree: $(grep -a -o -F "$tree" "$binary" | head -n 1)..."
    fi
}

first=$scratch/first
second=$scratch/second-copy-with-a-longer-name
copy_source "$first/source"
copy_source "$second/source"
started=$(date +%s)
for kind in $kinds; do
    (umask 022 && TZ=UTC LC_ALL=C build "$kind" "$first") || exit 1
done
# ZIP stores times to two seconds; the second build must be a later one.
sleep 2
for kind in $kinds; do
    (umask 022 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 build "$kind" "$second") || exit 1
done
echo "ok: built $kinds twice in $(( $(date +%s) - started )) seconds; no tree paths in the binaries"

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
