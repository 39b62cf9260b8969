#!/usr/bin/env python3
"""bench/run's helpers: list a kit's samples, write the by-hand script and
check what each contender left in its output directory.

    helpers.py by-hand-script LIMIT KIT...      the dd | sox script, first LIMIT samples
    helpers.py check-wav OUTDIR LIMIT KIT...    exactly the first LIMIT samples as WAV files
    helpers.py check-folders OUTDIR KIT...      every sample as a WAV file in its kit's folder
    helpers.py check-copy OUTDIR KIT...         byte-identical copies of the kits
    helpers.py check-split OUTDIR ENTRY KIT...  pieces of ENTRY bytes that add up to each kit
    helpers.py zero-run-kit KIT ZEROS HOW WAV   a kit whose one sample follows ZEROS zero
                                                bytes, stored or left as a hole (HOW: stored,
                                                sparse), and the WAV it must give

A failed check prints what is wrong and exits 1. Kits are walked on their
own here, independently of the programs being checked.
"""
import os
import shlex
import struct
import sys

HEADER_TEMPLATE = (b"RIFF" + b"\0" * 4 + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 1, 44100, 88200, 2, 16)
                   + b"data" + b"\0" * 4)


def output_name(raw):
    name = raw.split(b"\0", 1)[0]
    base = name
    for separator in (b"\\", b"/", b":"):
        base = base.rsplit(separator, 1)[-1]
    return base if name.lower().endswith(b".wav") else base + b".wav"


def samples(kit_path):
    """(output name, data offset, data size) of every sample with data."""
    with open(kit_path, "rb") as kit:
        content = kit.read()
    (count,) = struct.unpack_from("<i", content, 4)
    at = 160
    while at < len(content) and content[at] == 0:
        at += 1
    for _ in range(count - 1):
        name = content[at:at + 32]
        (length,) = struct.unpack_from("<i", content, at + 35)
        at += 39
        if length > 0:
            yield output_name(name), at, 2 * length
            at += 2 * length


def first_samples(limit, kits):
    listed = []
    for kit in kits:
        for name, offset, size in samples(kit):
            if len(listed) == limit:
                return listed
            listed.append((kit, name, offset, size))
    return listed


def fail(message):
    print(f"check failed: {message}", file=sys.stderr)
    sys.exit(1)


def by_hand_script(limit, kits):
    print("# One dd and one sox per sample, as done by hand.")
    print("set -e")
    for kit, name, offset, size in first_samples(limit, kits):
        print(f"dd if={shlex.quote(kit)} bs=1M iflag=skip_bytes,count_bytes skip={offset} count={size}"
              f" status=none | sox -t raw -r 44100 -e signed-integer -b 16 -c 1 -L -"
              f" {shlex.quote(os.fsdecode(name))}")


def check_wav(outdir, limit, kits):
    expected = first_samples(limit, kits)
    present = set(os.listdir(os.fsencode(outdir)))
    wanted = {name for _, name, _, _ in expected}
    if present != wanted:
        fail(f"{outdir}: {len(present)} files, expected {len(wanted)};"
             f" missing {sorted(wanted - present)[:3]}, unexpected {sorted(present - wanted)[:3]}")
    contents = {}
    for kit, name, offset, size in expected:
        if kit not in contents:
            with open(kit, "rb") as k:
                contents = {kit: k.read()}
        header = bytearray(HEADER_TEMPLATE)
        struct.pack_into("<I", header, 4, size + 36)
        struct.pack_into("<I", header, 40, size)
        with open(os.path.join(os.fsencode(outdir), name), "rb") as wav:
            written = wav.read()
        if written[:44] != header or memoryview(written)[44:] != memoryview(contents[kit])[offset:offset + size]:
            fail(f"{outdir}/{os.fsdecode(name)}: not the header and data of its sample in {kit}")


def check_folders(outdir, kits):
    """Each kit's samples in OUTDIR/<kit without .drumkit>/, nothing else."""
    folders = set(os.listdir(outdir))
    wanted = {os.path.basename(kit)[:-len(".drumkit")] for kit in kits}
    if folders != wanted:
        fail(f"{outdir}: {len(folders)} folders, expected {len(wanted)}")
    for kit in kits:
        check_wav(os.path.join(outdir, os.path.basename(kit)[:-len(".drumkit")]), 1000000000, [kit])


def check_copy(outdir, kits):
    if len(os.listdir(outdir)) != len(kits):
        fail(f"{outdir}: {len(os.listdir(outdir))} files, expected {len(kits)}")
    for kit in kits:
        with open(kit, "rb") as a, open(os.path.join(outdir, os.path.basename(kit)), "rb") as b:
            if a.read() != b.read():
                fail(f"{outdir}: the copy of {kit} differs")


def check_split(outdir, entry_bytes, kits):
    pieces = sorted(os.listdir(outdir))
    for kit in kits:
        mine = [p for p in pieces if p.startswith(os.path.basename(kit) + ".")]
        with open(kit, "rb") as k:
            content = k.read()
        expected_count = -(-len(content) // entry_bytes)
        if len(mine) != expected_count:
            fail(f"{outdir}: {len(mine)} pieces of {kit}, expected {expected_count}")
        joined = b"".join(open(os.path.join(outdir, p), "rb").read() for p in mine)
        if joined != content:
            fail(f"{outdir}: the pieces of {kit} don't add up to it")


def zero_run_kit(kit_path, zero_bytes, how, wav_path):
    data = bytes((i * 37) & 0xFF for i in range(2000))
    entry = b"after zeros".ljust(32, b"\0") + b"\1\2\3" + struct.pack("<i", len(data) // 2) + data
    with open(kit_path, "wb") as kit:
        kit.write(b"VRKN" + struct.pack("<i", 2) + b"\x5a" * 152)
        if how == "sparse":
            kit.seek(zero_bytes, os.SEEK_CUR)
        else:
            block = b"\0" * (1 << 20)
            for start in range(0, zero_bytes, len(block)):
                kit.write(block[:min(len(block), zero_bytes - start)])
        kit.write(entry)
    header = bytearray(HEADER_TEMPLATE)
    struct.pack_into("<I", header, 4, len(data) + 36)
    struct.pack_into("<I", header, 40, len(data))
    with open(wav_path, "wb") as wav:
        wav.write(bytes(header) + data)


def main(argv):
    command = argv[1] if len(argv) > 1 else ""
    if command == "by-hand-script" and len(argv) >= 4:
        by_hand_script(int(argv[2]), argv[3:])
    elif command == "check-wav" and len(argv) >= 5:
        check_wav(argv[2], int(argv[3]), argv[4:])
    elif command == "check-folders" and len(argv) >= 4:
        check_folders(argv[2], argv[3:])
    elif command == "check-copy" and len(argv) >= 4:
        check_copy(argv[2], argv[3:])
    elif command == "check-split" and len(argv) >= 5:
        check_split(argv[2], int(argv[3]), argv[4:])
    elif command == "zero-run-kit" and len(argv) == 6 and argv[4] in ("stored", "sparse"):
        zero_run_kit(argv[2], int(argv[3]), argv[4], argv[5])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
