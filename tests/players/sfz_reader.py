"""A strict reader of the SFZ subset every SFZ player knows.

No SFZ player can be installed here, so the file is read by the strictest
rules any of them applies: UTF-8 text of '\\n'-ended lines; '//' comments to
the end of a line; the header <region> only; the opcodes key (0 to 127),
loop_mode (one_shot), lovel and hivel (0 to 127, the low one not above the
high one), seq_length and seq_position (a turn of its length), group and
off_by (whole numbers) and sample, which
must be last on its line because its value runs to the end of it and may
hold blanks, '=', '$' and '#' (Polyphone reads them so). A value holding
'\\' would name a folder, one holding '<' or '>' a header: refused.
"""

import re

OPCODE = re.compile(r"([a-z_]+)=(\S*)")
KEY_RANGE = range(0, 128)


class Malformed(Exception):
    pass


def whole_number(value, where):
    if not re.fullmatch(r"-?[0-9]+", value):
        raise Malformed(f"{where}: {value!r} is no whole number")
    return int(value)


def read(path):
    """The regions in order, each a dict of its opcodes."""
    with open(path, "rb") as sfz:
        raw = sfz.read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as error:
        raise Malformed(f"{path}: not UTF-8: {error}") from None
    if "\r" in text or not text.endswith("\n"):
        raise Malformed(f"{path}: lines must end in a newline alone")
    regions = []
    for number, line in enumerate(text.split("\n")[:-1], start=1):
        where = f"{path}:{number}"
        rest = line.split("//", 1)[0].strip()
        if "/*" in rest:
            raise Malformed(f"{where}: block comment")
        while rest:
            if rest.startswith("<"):
                header, _, rest = rest.partition(">")
                rest = rest.lstrip()
                if header != "<region":
                    raise Malformed(f"{where}: header {header + '>'!r} is not <region>")
                regions.append({})
            elif rest.startswith("sample="):
                value = rest[len("sample="):].strip()
                if not value or value.startswith("*") or any(c in value for c in "<>\\"):
                    raise Malformed(f"{where}: sample={value!r} can't be read the same by every player")
                add(regions, "sample", value, where)
                rest = ""
            else:
                match = OPCODE.match(rest)
                if not match:
                    raise Malformed(f"{where}: can't read {rest!r}")
                add(regions, match.group(1), match.group(2), where)
                rest = rest[match.end():].lstrip()
    for index, region in enumerate(regions):
        if "key" not in region or "sample" not in region:
            raise Malformed(f"{path}: region {index + 1} lacks key= or sample=")
        if int(region.get("lovel", 0)) > int(region.get("hivel", 127)):
            raise Malformed(f"{path}: region {index + 1} plays no velocity")
        if ("seq_length" in region) != ("seq_position" in region) or \
                not 1 <= int(region.get("seq_position", 1)) <= int(region.get("seq_length", 1)):
            raise Malformed(f"{path}: region {index + 1} has no turn of its sequence")
    return regions


def add(regions, opcode, value, where):
    if not regions:
        raise Malformed(f"{where}: {opcode}= before any <region>")
    region = regions[-1]
    if opcode in region:
        raise Malformed(f"{where}: {opcode}= twice in one region")
    if opcode in ("key", "lovel", "hivel"):
        if whole_number(value, where) not in KEY_RANGE:
            raise Malformed(f"{where}: {opcode}={value} is no MIDI note or velocity")
    elif opcode in ("seq_length", "seq_position"):
        if whole_number(value, where) < 1:
            raise Malformed(f"{where}: {opcode}={value}")
    elif opcode == "loop_mode":
        if value != "one_shot":
            raise Malformed(f"{where}: loop_mode={value!r}")
    elif opcode in ("group", "off_by"):
        whole_number(value, where)
    elif opcode != "sample":
        raise Malformed(f"{where}: unknown opcode {opcode}=")
    region[opcode] = value
