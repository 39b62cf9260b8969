"""Which sample each key of a SoundFont 2 plays, read the way a player does:
preset zones lead to instruments, instrument zones to samples."""

import struct

KEY_RANGE = 43
VELOCITY_RANGE = 44
INSTRUMENT = 41
SAMPLE_ID = 53


class Malformed(Exception):
    pass


def chunks(data, at, end):
    while at + 8 <= end:
        kind, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        if at + 8 + size > end:
            raise Malformed(f"chunk {kind!r} runs past its list")
        yield kind, at + 8, size
        at += 8 + size + (size & 1)


def lists(data):
    if data[0:4] != b"RIFF" or data[8:12] != b"sfbk":
        raise Malformed("not a SoundFont")
    found = {}
    for kind, at, size in chunks(data, 12, len(data)):
        if kind == b"LIST":
            found[data[at:at + 4]] = {sub: data[sub_at:sub_at + sub_size]
                                      for sub, sub_at, sub_size in chunks(data, at + 4, at + size)}
    return found


def records(body, size):
    return [body[i:i + size] for i in range(0, len(body), size)]


def zones(headers, header_size, bag_at, bags, generators):
    """For each header but the terminal one: its zones, each a {generator: amount}."""
    bag_list = [struct.unpack("<HH", bag) for bag in records(bags, 4)]
    generator_list = [struct.unpack("<HH", gen) for gen in records(generators, 4)]
    heads = records(headers, header_size)
    result = []
    for this, following in zip(heads, heads[1:]):
        first_bag = struct.unpack_from("<H", this, bag_at)[0]
        end_bag = struct.unpack_from("<H", following, bag_at)[0]
        own = []
        for bag in range(first_bag, end_bag):
            own.append({operator: amount for operator, amount in
                        generator_list[bag_list[bag][0]:bag_list[bag + 1][0]]})
        result.append(own)
    return result


def key_range(zone):
    if KEY_RANGE not in zone:
        return range(0, 128)
    low, high = zone[KEY_RANGE] & 0xFF, zone[KEY_RANGE] >> 8
    return range(low, high + 1)


def velocity_range(zone):
    if VELOCITY_RANGE not in zone:
        return range(0, 128)
    low, high = zone[VELOCITY_RANGE] & 0xFF, zone[VELOCITY_RANGE] >> 8
    return range(low, high + 1)


def zones_by_key(path, bank=None):
    """{key: [(velocities, sample bytes)]} of every preset (or of the one
    bank): every zone a note of that key and velocity plays, as a player
    reads them."""
    with open(path, "rb") as font:
        data = font.read()
    found = lists(data)
    pdta, sdta = found[b"pdta"], found[b"sdta"]
    smpl = sdta[b"smpl"]
    samples = []
    for header in records(pdta[b"shdr"], 46)[:-1]:
        start, end = struct.unpack_from("<II", header, 20)
        samples.append(smpl[2 * start:2 * end])
    instruments = zones(pdta[b"inst"], 22, 20, pdta[b"ibag"], pdta[b"igen"])
    presets = zones(pdta[b"phdr"], 38, 24, pdta[b"pbag"], pdta[b"pgen"])
    banks = [struct.unpack_from("<H", header, 22)[0] for header in records(pdta[b"phdr"], 38)[:-1]]
    played = {}
    seen = set()
    for preset_bank, preset_zones in zip(banks, presets):
        if bank is not None and preset_bank != bank:
            continue
        for preset_zone in preset_zones:
            if INSTRUMENT not in preset_zone:
                continue
            # The same instrument under two presets is read once.
            if preset_zone[INSTRUMENT] in seen:
                continue
            seen.add(preset_zone[INSTRUMENT])
            for zone in instruments[preset_zone[INSTRUMENT]]:
                if SAMPLE_ID not in zone:
                    continue
                for key in key_range(zone):
                    if key in key_range(preset_zone):
                        played.setdefault(key, []).append((velocity_range(zone), samples[zone[SAMPLE_ID]]))
    return played


def keys(path, bank=None):
    """{key: sample bytes} of every preset (or of the one bank) whose keys
    each play one sample at every velocity."""
    played = {}
    for key, zones in zones_by_key(path, bank).items():
        if len(zones) != 1 or zones[0][0] != range(0, 128):
            raise Malformed(f"{path}: key {key} plays more than one sample")
        played[key] = zones[0][1]
    return played
