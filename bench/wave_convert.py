#!/usr/bin/env python3
"""Converts .drumkit files to WAV files with nothing but the standard library.

The script a user would write instead of installing a converter: read the
kit's fields with plain file reads and hand each sample to the `wave`
module. Written files go to the current directory; existing ones are left
alone.

    python3 wave_convert.py 'kits/*.drumkit'
"""
import glob
import os
import struct
import sys
import wave


def output_name(sample_name):
    base = sample_name
    for separator in ("\\", "/", ":"):
        base = base.rsplit(separator, 1)[-1]
    if sample_name.lower().endswith(".wav"):
        return base
    return base + ".wav"


def convert(path):
    with open(path, "rb") as kit:
        if kit.read(4) != b"VRKN":
            print(f"{path}: not a drum kit")
            return
        (count,) = struct.unpack("<i", kit.read(4))
        kit.seek(160)
        while kit.read(1) == b"\0":
            pass
        kit.seek(-1, os.SEEK_CUR)
        for _ in range(count - 1):
            raw_name = kit.read(32).split(b"\0", 1)[0]
            kit.read(3)
            (length,) = struct.unpack("<i", kit.read(4))
            if length <= 0:
                continue
            data = kit.read(2 * length)
            name = output_name(raw_name.decode("latin-1"))
            if os.path.exists(name):
                print(f"{name} exists, skipped")
                continue
            with wave.open(name, "wb") as out:
                out.setnchannels(1)
                out.setsampwidth(2)
                out.setframerate(44100)
                out.writeframes(data)


for pattern in sys.argv[1:]:
    for path in sorted(glob.glob(pattern)) or [pattern]:
        convert(path)
