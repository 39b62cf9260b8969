"""WAV reading, a drum track as a MIDI file, and finding a sample in a rendering."""

import math
import operator
import struct

RATE_HZ = 44100
# The tempo that makes a tick a millisecond: 480 ticks a quarter note of 0.48 s.
TICKS_PER_QUARTER = 480
MICROSECONDS_PER_QUARTER = 480000
DRUM_CHANNEL = 9  # channel 10, counted from 1
# Players may start a note early (DrumGizmo makes up for its latency) or late
# (by a block of frames): hits come after a second of silence, and a sample
# is looked for this far either side of where it was hit.
LEAD_IN_MS = 1000
GAP_MS = 500
SEARCH_FRAMES = 2048
# Once the onsets are lined up, the best offset lies this close.
FINE_SEARCH_FRAMES = 32


class Malformed(Exception):
    pass


def read_wav(path):
    """The channels of a PCM 16-bit or 32-bit float WAV file, as lists of floats."""
    with open(path, "rb") as wav:
        data = wav.read()
    if data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise Malformed(f"{path}: not a WAV file")
    at = 12
    fmt = None
    samples = None
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        body = data[at + 8:at + 8 + size]
        if chunk == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
        elif chunk == b"data":
            samples = body
        at += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise Malformed(f"{path}: no fmt or data chunk")
    format_tag, channels, rate_hz, _, _, bits = fmt
    if rate_hz != RATE_HZ:
        raise Malformed(f"{path}: {rate_hz} Hz, not {RATE_HZ}")
    if format_tag == 1 and bits == 16:
        values = [value / 32768.0 for value in struct.unpack(f"<{len(samples) // 2}h", samples)]
    elif format_tag == 3 and bits == 32:
        values = list(struct.unpack(f"<{len(samples) // 4}f", samples))
    else:
        raise Malformed(f"{path}: format {format_tag} of {bits} bits")
    return [values[channel::channels] for channel in range(channels)]


class HitSchedule:
    """One hit after another, each after the last has rung out."""

    def __init__(self, sample_frames, gap_ms=GAP_MS):
        longest_ms = max(sample_frames) * 1000 // RATE_HZ + 1
        self.hit_ms = [LEAD_IN_MS + i * (longest_ms + gap_ms) for i in range(len(sample_frames))]
        self.hold_ms = longest_ms
        self.end_ms = self.hit_ms[-1] + longest_ms + LEAD_IN_MS
        self.hit_frames = [ms * RATE_HZ // 1000 for ms in self.hit_ms]
        self.end_frames = self.end_ms * RATE_HZ // 1000


def variable_length(value):
    encoded = [value & 0x7F]
    value >>= 7
    while value:
        encoded.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(encoded))


def write_drum_midi(path, notes, schedule, channel=DRUM_CHANNEL, velocities=None):
    """A standard MIDI file of type 0 hitting each note once on the channel
    (counted from 0; channel 10 unless told), at its velocity (127 unless
    told)."""
    events = []
    velocities = velocities or [127] * len(notes)
    for note, velocity, at in zip(notes, velocities, schedule.hit_ms):
        events.append((at, bytes([0x90 | channel, note, velocity])))
        events.append((at + schedule.hold_ms, bytes([0x80 | channel, note, 0])))
    events.sort(key=lambda event: event[0])
    track = b"\x00\xff\x51\x03" + MICROSECONDS_PER_QUARTER.to_bytes(3, "big")
    now = 0
    for at, message in events:
        track += variable_length(at - now) + message
        now = at
    track += variable_length(schedule.end_ms - now) + b"\xff\x2f\x00"
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_QUARTER)
    with open(path, "wb") as midi:
        midi.write(header + b"MTrk" + struct.pack(">I", len(track)) + track)


def onset(values, start, end):
    """The first frame in [start, end) reaching a tenth of the loudest there."""
    loudest = max((abs(v) for v in values[start:end]), default=0.0)
    if loudest == 0.0:
        return None
    for frame in range(start, end):
        if abs(values[frame]) >= 0.1 * loudest:
            return frame
    return None


def correlation_at(sample, sample_energy, rendered, offset):
    if offset < 0:
        return 0.0
    piece = rendered[offset:offset + len(sample)]
    if len(piece) < len(sample):
        return 0.0
    energy = sample_energy * sum(map(operator.mul, piece, piece))
    return sum(map(operator.mul, sample, piece)) / math.sqrt(energy) if energy > 0 else 0.0


def best_correlation(sample, rendered, hit_frame, fine_search_frames=None):
    """The best normalised correlation of the sample with the rendering near
    the frame where it was hit: the onsets are lined up, then a few frames
    either side are tried."""
    fine = FINE_SEARCH_FRAMES if fine_search_frames is None else fine_search_frames
    start = max(0, hit_frame - SEARCH_FRAMES)
    end = min(len(rendered), hit_frame + SEARCH_FRAMES)
    heard = onset(rendered, start, end)
    own = onset(sample, 0, len(sample))
    if heard is None or own is None:
        return 0.0
    lined_up = heard - own
    sample_energy = sum(map(operator.mul, sample, sample))
    return max(correlation_at(sample, sample_energy, rendered, offset)
               for offset in range(lined_up - fine, lined_up + fine + 1))


def mixed(samples):
    """Samples that sound together, as one."""
    length = max(len(sample) for sample in samples)
    return [sum(sample[i] for sample in samples if i < len(sample)) for i in range(length)]


def fluidsynth_low_pass(values):
    """What FluidSynth's own filter makes of a sample at its widest: a two-pole
    low-pass (the RBJ biquad) at 0.45 of the rate, Q 0.707, as FluidSynth 2
    clamps a SoundFont's highest cutoff of 13,500 cents. It takes the top end
    off noise-like samples: a rendering is compared with the sample as the
    filter leaves it."""
    omega = 2 * math.pi * 0.45
    alpha = math.sin(omega) / (2 * 0.7071)
    cosine = math.cos(omega)
    a0 = 1 + alpha
    b0 = b2 = (1 - cosine) / 2 / a0
    b1 = (1 - cosine) / a0
    a1 = -2 * cosine / a0
    a2 = (1 - alpha) / a0
    filtered = []
    x1 = x2 = y1 = y2 = 0.0
    for x in values:
        y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, x, y1, y
        filtered.append(y)
    return filtered


def peak(rendered, hit_frame, sample_frames):
    start = max(0, hit_frame - SEARCH_FRAMES)
    return max((abs(v) for v in rendered[start:hit_frame + sample_frames + SEARCH_FRAMES]), default=0.0)
