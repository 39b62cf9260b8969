# Shared by the packaging tests; sourced, never run on its own.
# A test exits 0 when it passed, 1 when it failed and 77 (CTest's
# SKIP_RETURN_CODE here) when the host lacks a tool it needs.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

skip() {
    echo "SKIP: $*"
    exit 77
}

# need_tool TOOL PACKAGE: skips the test when TOOL is not on PATH.
need_tool() {
    command -v "$1" >/dev/null 2>&1 || skip "$1 not found (apt-get install $2)"
}

# fresh_dir DIR: an empty directory, whatever an earlier run left there.
fresh_dir() {
    rm -rf "$1" && mkdir -p "$1" || fail "can't make scratch directory $1"
}

# kit_entries KIT: how many sample entries the kit announces; the format
# stores one more than that in the little-endian count at offset 4.
kit_entries() {
    set -- $(od -An -v -t u1 -j 4 -N 4 "$1")
    [ $# -eq 4 ] || fail "kit $1 is shorter than its header"
    echo $(( $1 + ($2 << 8) + ($3 << 16) + ($4 << 24) - 1 ))
}

# convert_demo BINARY KIT RUN_DIR LOG [EMULATOR...]: runs BINARY inside
# RUN_DIR on a copy of KIT by its bare name, which every host's search
# takes alike; output into LOG.  Prints the exit status.
convert_demo() {
    binary=$1 kit=$2 run_dir=$3 log=$4
    shift 4
    fresh_dir "$run_dir"
    cp "$kit" "$run_dir/" || fail "can't copy $kit into $run_dir"
    status=0
    (cd "$run_dir" && "$@" "$binary" "$(basename "$kit")") >"$log" 2>&1 || status=$?
    echo "$status"
}

# check_converted_like_reference CANDIDATE KIT SCRATCH [EMULATOR...]:
# the candidate binary (installed, unpacked) must convert the kit exactly
# as the binary of this build tree does: exit status 0, the closing line of
# success, one WAV file per entry, every file byte for byte the same, and
# the kit unchanged.
check_converted_like_reference() {
    candidate=$1 kit=$2 scratch=$3
    shift 3
    if [ $# -eq 0 ]; then
        [ -x "$candidate" ] || fail "$candidate is not an executable file"
    else
        [ -f "$candidate" ] || fail "$candidate missing"
    fi

    reference_status=$(convert_demo "$ZEVERIVE_REFERENCE" "$kit" "$scratch/reference" \
                                    "$scratch/reference.log" "$@")
    [ "$reference_status" -eq 0 ] ||
        fail "the build tree's binary itself fails on $kit (status $reference_status)"

    status=$(convert_demo "$candidate" "$kit" "$scratch/run" "$scratch/run.log" "$@")
    cat "$scratch/run.log"
    [ "$status" -eq 0 ] || fail "$candidate exited with status $status, expected 0"
    tr -d '\r' <"$scratch/run.log" | grep -qx '+ all kits converted successfully.' ||
        fail "no success line in the output of $candidate"

    kit_copy=$scratch/run/$(basename "$kit")
    cmp -s "$kit" "$kit_copy" || fail "$candidate changed the kit"
    expected=$(kit_entries "$kit")
    found=$(find "$scratch/run" -type f -name '*.wav' | wc -l)
    [ "$found" -eq "$expected" ] ||
        fail "$found WAV files in $scratch/run, expected $expected (one per entry of $kit)"
    others=$(find "$scratch/run" -mindepth 1 ! -name '*.wav' ! -path "$kit_copy" | wc -l)
    [ "$others" -eq 0 ] || fail "files other than WAVs appeared in $scratch/run"
    diff -r "$scratch/reference" "$scratch/run" ||
        fail "$candidate wrote other files than the build tree's binary"
    echo "ok: $candidate wrote $found WAV files, the same as the build tree's binary"
}

# check_man_page_copy GZ SOURCE: the gzipped page is the source page.
check_man_page_copy() {
    [ -f "$1" ] || fail "man page $1 missing"
    gzip -t "$1" || fail "$1 is not a valid gzip file"
    gzip -dc "$1" | cmp -s - "$2" || fail "$1 is not $2"
}
