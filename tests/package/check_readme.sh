#!/bin/sh
# Types the commands of the Windows guide (README.txt, every line that
# starts with "    > ") into one cmd session under wine, in order, as a
# user would: the unpacked zip as C:\Tools\zeverive, the user's kits in
# D:\Kits (three copies of the demo kit, one named with "&", one whose
# name begins with "-", and the guide's note map), damaged kits in D:\Old
# (the demo kit cut short), the output in D:\Converted. Every command must
# end with status 0, or with the status of the "    (status N" line the
# guide puts right under it, and the files the guide promises must be
# there. Lines that need what wine lacks (tar of Windows 10, the UTF-8
# code page of chcp 65001) are left out and named; PowerShell lines
# ("PS>") need PowerShell, which wine lacks.
#
#   check_readme.sh README UNPACKED_FOLDER SCRATCH WINE
set -u
. "$(dirname "$0")/common.sh"

readme=$1 unpacked=$2 scratch=$3 wine=$4
[ -n "${WINEPREFIX:-}" ] || skip "no WINEPREFIX: the guide's drives need a prefix of their own"
[ -f "$WINEPREFIX/system.reg" ] || skip "no wine prefix at $WINEPREFIX yet"
fresh_dir "$scratch"

tools=$WINEPREFIX/drive_c/Tools/zeverive
drive_d=$WINEPREFIX/dosdevices/d:
if [ -e "$drive_d" ] || [ -L "$drive_d" ]; then
    skip "the wine prefix has a drive D: already ($(readlink "$drive_d")); the guide's D: can't be set up"
fi
hydrogen_kits=
cleanup() {
    rm -f "$drive_d"
    rm -rf "$WINEPREFIX/drive_c/Tools"
    [ -z "$hydrogen_kits" ] || rm -rf "$hydrogen_kits/rock"
}
trap cleanup EXIT

mkdir -p "$tools" "$scratch/d/Kits" || fail "can't set up C:\\Tools\\zeverive and D:\\Kits"
cp "$unpacked"/* "$tools/" || fail "can't copy $unpacked to C:\\Tools\\zeverive"
ln -s "$scratch/d" "$drive_d" || fail "can't make drive D: in the wine prefix"
for kit in rock jazz "Rock & Roll" -live; do
    cp "$unpacked/demo.drumkit" "$scratch/d/Kits/$kit.drumkit" || fail "can't copy the demo kit"
done
# Cut inside its fifth sample: four come back whole.
mkdir -p "$scratch/d/Old" || fail "can't set up D:\\Old"
head -c 100000 "$unpacked/demo.drumkit" >"$scratch/d/Old/old.drumkit" || fail "can't cut the demo kit"
# The note map of the guide, as Notepad saves it.
tr -d '\r' <"$readme" | sed -n '/^    # brushes on the electric snare/,/^$/p' | sed -e 's/^    //' -e '/^$/d' |
    sed 's/$/\r/' >"$scratch/d/Kits/notes.txt"
[ -s "$scratch/d/Kits/notes.txt" ] || fail "README.txt shows no note map to write into notes.txt"
for user_dir in "$WINEPREFIX"/drive_c/users/*; do
    [ "$(basename "$user_dir")" = Public ] || hydrogen_kits=$user_dir/.hydrogen/data/drumkits
done
[ -n "$hydrogen_kits" ] || fail "the wine prefix has no user folder"

commands=$scratch/commands
statuses=$scratch/statuses
# Each command, and the status the guide gives it: 0 unless "    (status N"
# stands on the next line.
tr -d '\r' <"$readme" | awk '
    pending != "" { status = 0; if (match($0, /^    \(status [0-9]+/)) status = substr($0, 13, RLENGTH - 12)
                    print pending > commands; print status > statuses; pending = "" }
    /^    > / { pending = substr($0, 7) }
    END { if (pending != "") { print pending > commands; print 0 > statuses } }' \
    commands="$commands" statuses="$statuses"
[ -s "$commands" ] || fail "README.txt shows no command for cmd (lines starting with '    > ')"

# What a hard kill leaves, for the guide's del /a:h to remove.
script=$scratch/script.cmd
{
    printf 'mkdir D:\\Converted\\rock\r\n'
    printf 'echo left> D:\\Converted\\rock\\.zeverive-999-0.tmp\r\n'
    printf 'attrib +h D:\\Converted\\rock\\.zeverive-999-0.tmp\r\n'
} >"$script"
number=0
while IFS= read -r command; do
    number=$((number + 1))
    case $command in
    "tar "*)
        printf 'not run under wine (Windows 10 and later have tar): %s\n' "$command"
        continue
        ;;
    "chcp 65001")
        printf "not run under wine (its cmd has no UTF-8 code page): %s\n" "$command"
        continue
        ;;
    esac
    # A fresh status before each command, so each one shows its own.
    printf 'cmd /c exit 0\r\necho ::command %s::\r\n%s\r\necho ::status %s %%errorlevel%%::\r\n' \
        "$number" "$command" "$number" >>"$script"
done <"$commands"
tr -d '\r' <"$readme" | sed -n 's/^    PS> //p' | while IFS= read -r command; do
    printf 'not run under wine (PowerShell): %s\n' "$command"
done

transcript=$scratch/transcript
(cd "$scratch" && "$wine" cmd <"$script") >"$transcript" 2>&1
show_transcript() {
    echo "--- the cmd session:"
    tr -d '\r' <"$transcript"
}

number=0
while IFS= read -r command; do
    number=$((number + 1))
    expected=$(sed -n "${number}p" "$statuses")
    case $command in "tar "* | "chcp 65001") continue ;; esac
    status=$(tr -d '\r' <"$transcript" | sed -n "s/.*::status $number \\([0-9-]*\\)::.*/\\1/p")
    if [ "$status" != "$expected" ]; then
        show_transcript
        fail "README.txt's command '$command' ended with status '${status:-none}', expected $expected"
    fi
    printf 'ok: %s (status %s)\n' "$command" "$status"
done <"$commands"

missing=
expect_file() {
    [ -f "$1" ] || missing="$missing
  $1"
}
for wav in kick snare "hihat closed" tom clap; do
    expect_file "$tools/$wav.wav"
done
for kit in rock jazz "Rock & Roll"; do
    folder=$scratch/d/Converted/$kit
    for file in kick.wav snare.wav "hihat closed.wav" tom.wav claps_clap.wav drumkit.xml \
                drumgizmo.xml midimap.xml "$kit.sf2" "$kit.sfz"; do
        expect_file "$folder/$file"
    done
    cmp -s "$tools/kick.wav" "$folder/kick.wav" ||
        missing="$missing
  $folder/kick.wav is not the demo kit's kick.wav"
done
expect_file "$hydrogen_kits/rock/drumkit.xml"
expect_file "$hydrogen_kits/rock/kick.wav"
# The fourth sample, cut by the end of the file, is padded with silence.
expect_file "$scratch/d/Recovered/old/tom.wav"
for wav in kick snare "hihat closed"; do
    expect_file "$scratch/d/Recovered/old/$wav.wav"
    cmp -s "$scratch/d/Converted/rock/$wav.wav" "$scratch/d/Recovered/old/$wav.wav" ||
        missing="$missing
  D:\\Recovered\\old\\$wav.wav is not the demo kit's"
done
expect_file "$scratch/d/Converted/log.txt"
if [ -n "$missing" ]; then
    show_transcript
    fail "after README.txt's commands these are missing or wrong:$missing"
fi
leftover=$scratch/d/Converted/rock/.zeverive-999-0.tmp
if [ -e "$leftover" ]; then
    show_transcript
    fail "README.txt's del /a:h left $leftover"
fi
echo "ok: README.txt's $(wc -l <"$commands") commands for cmd ran under wine and made what it says"
