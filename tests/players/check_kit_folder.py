#!/usr/bin/env python3
"""Checks a kit folder's instrument files with the players themselves.

    check_kit_folder.py PLAYER FOLDER NOTES SCRATCH

PLAYER is hydrogen, hydrogen_song (Hydrogen's General MIDI demo song, for a
kit of tones), drumgizmo, fluidsynth (channel 10), fluidsynth_channel_1,
timidity (with the README's configuration), sfz (a strict reader) or
polyphone (converts the SFZ file into a SoundFont). FOLDER holds the WAV files
and the instrument files; NOTES says which note must play which file, one
line each: NOTE, a tab, FILE_NAME, and optionally more tab-separated flags:
    min=R    FluidSynth must match this sample at a correlation of R at least
             (its low-pass filter colours noise-like samples); 0.99 otherwise
    semi-open-hat  the sample on 82 is Hydrogen's semi-open hat (instrument 16)
SCRATCH is a directory of the test's own for renderings and the packed kit,
emptied first.

Exit status 0: the player accepted the kit and played it right; 1: it did
not; 77: the player is not installed (skipped, with the reason printed).
"""

import math
import os
import shutil
import subprocess
import sys
import tarfile
import xml.etree.ElementTree as ElementTree

# The helpers beside this script, without leaving compiled copies in the
# source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sf2_reader  # noqa: E402
import sfz_reader  # noqa: E402
import signals  # noqa: E402

SKIP = 77
RATE_HZ = 44100
DEFAULT_MIN_CORRELATION = 0.99
# A sample that is not the one hit must not come near it.
MAX_WRONG_CORRELATION = 0.5
HYDROGEN_NAMESPACE = "{http://www.hydrogen-music.org/drumkit}"
HYDROGEN_SCHEMAS = [
    "/usr/share/hydrogen/data/xsd/drumkit.xsd",
    "/usr/local/share/hydrogen/data/xsd/drumkit.xsd",
]


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def only_file_ending(folder, ending):
    """The folder's one file of that ending: named after the kit, whatever
    the folder itself is called now."""
    found = [name for name in os.listdir(folder) if name.endswith(ending)]
    if len(found) != 1:
        raise Failure(f"{folder}: {len(found)} files ending in {ending}, expected one")
    return os.path.join(folder, found[0])


def need(program, package):
    path = shutil.which(program)
    if path is None:
        raise Skip(f"{program} not found (Debian package {package})")
    return path


def read_notes(path):
    """[(note, file_name, flags)] in the order of the file."""
    expected = []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            flags = {}
            for flag in fields[2:]:
                key, _, value = flag.partition("=")
                flags[key] = value
            expected.append((int(fields[0]), fields[1], flags))
    return expected


def check_same_map(found, expected, what):
    """found: {note: file_name}; expected: [(note, file_name, flags)]."""
    wanted = {note: name for note, name, _ in expected}
    if found != wanted:
        lines = [f"{what} maps notes to other files than expected:"]
        for note in sorted(set(found) | set(wanted)):
            if found.get(note) != wanted.get(note):
                lines.append(f"  note {note}: {found.get(note)!r}, expected {wanted.get(note)!r}")
        raise Failure("\n".join(lines))


def kit_wav_files(folder):
    return sorted(name for name in os.listdir(folder)
                  if name.lower().endswith(".wav") and os.path.isfile(os.path.join(folder, name)))


def inside_folder(folder, reference_directory, reference):
    """The file a relative reference names, checked to lie in the folder."""
    path = os.path.normpath(os.path.join(reference_directory, reference))
    if os.path.dirname(path) != os.path.normpath(folder):
        raise Failure(f"reference {reference!r} leaves the kit folder")
    if not os.path.isfile(path):
        raise Failure(f"reference {reference!r} names no file")
    return os.path.basename(path)


def run(command, environment=None, timeout=300):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            env=environment, timeout=timeout)
    return result.returncode, result.stdout.decode("utf-8", "replace")


# The General MIDI drum map: a groove plays every one of its notes, and a
# note the kit has no sample meant for must stay silent.
GENERAL_MIDI_NOTES = range(35, 82)
SILENCE = 0.001


def silent_notes(expected):
    mapped = {note for note, _, _ in expected}
    return [note for note in GENERAL_MIDI_NOTES if note not in mapped]


def groove(expected, samples):
    """The notes a General MIDI groove hits, the kit's first, and their schedule."""
    silent = silent_notes(expected)
    longest = max(len(sample) for sample in samples)
    schedule = signals.HitSchedule([len(sample) for sample in samples] + [longest] * len(silent))
    return [note for note, _, _ in expected] + silent, silent, schedule


def check_silence(renderings, silent, schedule, first_silent_hit, player):
    for k, note in enumerate(silent):
        hit = first_silent_hit + k
        loudest = max(signals.peak(rendered, schedule.hit_frames[hit], schedule.hold_ms * RATE_HZ // 1000)
                      for rendered in renderings)
        if loudest > SILENCE:
            raise Failure(f"{player} sounds at General MIDI note {note}, which no sample is meant for "
                          f"(peak {loudest:.4f})")
    if silent:
        print(f"ok: {player} stays silent on the {len(silent)} General MIDI notes the kit has no sample for")


# ---- Hydrogen -----------------------------------------------------------------

def check_hydrogen(folder, expected, scratch):
    xmllint = need("xmllint", "libxml2-utils")
    h2cli = need("h2cli", "hydrogen")
    schemas = [path for path in HYDROGEN_SCHEMAS if os.path.isfile(path)]
    if not schemas:
        raise Skip("Hydrogen's drumkit.xsd not found (Debian package hydrogen-data)")
    kit_file = os.path.join(folder, "drumkit.xml")

    status, output = run([xmllint, "--noout", "--schema", schemas[0], kit_file])
    if status != 0:
        raise Failure(f"drumkit.xml does not validate against {schemas[0]}:\n{output}")
    print(f"ok: drumkit.xml validates against {schemas[0]}")

    root = ElementTree.parse(kit_file).getroot()
    instruments = root.find(HYDROGEN_NAMESPACE + "instrumentList")
    found = {}
    layer_files = []
    empty_roles = []
    first_of_note = {}
    for position, instrument in enumerate(instruments):
        if int(instrument.findtext(HYDROGEN_NAMESPACE + "id")) != position:
            raise Failure(f"instrument {position} has id {instrument.findtext(HYDROGEN_NAMESPACE + 'id')}")
        layers = instrument.findall(f"{HYDROGEN_NAMESPACE}instrumentComponent/{HYDROGEN_NAMESPACE}layer")
        if len(layers) > 1:
            raise Failure(f"instrument {position} has {len(layers)} layers, not 1")
        note = int(instrument.findtext(HYDROGEN_NAMESPACE + "midiOutNote"))
        if not layers:
            # A General MIDI role the kit lacks: nothing plays its part.
            empty_roles.append(position)
            first_of_note.setdefault(note, None)
            continue
        file_name = inside_folder(folder, folder, layers[0].findtext(HYDROGEN_NAMESPACE + "filename"))
        layer_files.append(file_name)
        # Hydrogen plays the first instrument of a note: a later one of the
        # same note is one that has no note of its own.
        first_of_note.setdefault(note, file_name)
    found = {note: name for note, name in first_of_note.items() if name is not None}
    if sorted(layer_files) != kit_wav_files(folder):
        raise Failure(f"the instruments' files {sorted(layer_files)} are not the folder's WAV files {kit_wav_files(folder)}")
    check_same_map(found, expected, "drumkit.xml")
    print(f"ok: {len(layer_files)} instruments, one per WAV file, each file there; notes as expected; "
          f"{len(empty_roles)} General MIDI roles without a sample")

    # h2cli checks a packed kit: a gzip'ed tar whose top folder is the kit's,
    # as GNU tar makes it. (In the POSIX format of Python's default, names
    # beyond ASCII make Hydrogen 1.2 fail: "Pathname can't be converted from
    # UTF-8 to current locale".)
    package = os.path.join(scratch, os.path.basename(os.path.normpath(folder)) + ".h2drumkit")
    with tarfile.open(package, "w:gz", format=tarfile.GNU_FORMAT) as packed:
        packed.add(folder, arcname=os.path.basename(os.path.normpath(folder)))
    home = os.path.join(scratch, "home")
    os.makedirs(home, exist_ok=True)
    environment = dict(os.environ, HOME=home)
    status, output = run([h2cli, "--check", package], environment)
    verdicts = [line for line in output.splitlines() if line.startswith("Provided drumkit")]
    if status != 0 or len(verdicts) != 1 or not verdicts[0].endswith("is valid"):
        raise Failure(f"h2cli --check does not call {package} valid (status {status}):\n{output}")
    print(f"ok: h2cli --check: {verdicts[0]}")


# ---- Hydrogen's General MIDI demo song ----------------------------------------------

HYDROGEN_SONGS = [
    "/usr/share/hydrogen/data/demo_songs/GM_kit_demo1.h2song",
    "/usr/local/share/hydrogen/data/demo_songs/GM_kit_demo1.h2song",
]
# The notes of Hydrogen's GMRockKit, by instrument id; its songs name
# instruments by id. Id 16, its semi-open hat, is on 82, where a sample of
# another kind may lie off the map: it plays only what a line flags so.
GM_ROCK_KIT_NOTES = [36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 56, 51, 49, 59, 55, 82, 53]
SEMI_OPEN_HAT_ID = 16
TICKS_PER_QUARTER = 48
WINDOW_FRAMES = 2048
SOUNDS = 0.005   # a hit's tone, in the window after it
SILENT = 0.002   # a tone that must not sound
# The song humanizes velocities: a soft hit may come out silent, a hit of
# this velocity or more never does.
SURE_VELOCITY = 0.3
ONSET_SECONDS = 0.025


def song_events(path):
    """[(seconds, instrument id, velocity)] of a song in song mode: each
    column of the pattern sequence as long as its longest pattern."""
    song = ElementTree.parse(path).getroot()
    seconds_per_tick = 60.0 / (float(song.findtext("bpm")) * TICKS_PER_QUARTER)
    patterns = {}
    for pattern in song.find("patternList"):
        notes = [(int(note.findtext("position")), int(note.findtext("instrument")),
                  float(note.findtext("velocity"))) for note in pattern.find("noteList")]
        patterns[pattern.findtext("name")] = (int(pattern.findtext("size")), notes)
    events = []
    tick = 0
    for column in song.find("patternSequence"):
        names = [entry.text for entry in column.findall("patternID")]
        for name in names:
            events += [((tick + position) * seconds_per_tick, instrument, velocity)
                       for position, instrument, velocity in patterns[name][1]]
        tick += max((patterns[name][0] for name in names), default=0)
    return sorted(events)


def tone_frequency(samples):
    """The frequency of a sample that is one tone, from its zero crossings."""
    crossings = sum(1 for a, b in zip(samples, samples[1:]) if (a < 0) != (b < 0))
    return crossings / 2 / (len(samples) / RATE_HZ)


def tone_level(rendered, start, frequency):
    """The amplitude of the frequency in a Hann window from `start`."""
    omega = 2 * math.pi * frequency / RATE_HZ
    coefficient = 2 * math.cos(omega)
    previous = before = 0.0
    for k in range(WINDOW_FRAMES):
        weight = 0.5 - 0.5 * math.cos(2 * math.pi * k / (WINDOW_FRAMES - 1))
        value = rendered[start + k] * weight if start + k < len(rendered) else 0.0
        previous, before = value + coefficient * previous - before, previous
    power = previous * previous + before * before - coefficient * previous * before
    return math.sqrt(max(0.0, power)) / (WINDOW_FRAMES / 4)


def check_hydrogen_song(folder, expected, scratch):
    """h2cli renders Hydrogen's own General MIDI demo song with the kit: each
    of the song's instruments plays the sample meant for its note, the parts
    the kit lacks play nothing, and no other sample sounds. The kit's samples
    must be tones, one frequency each."""
    h2cli = need("h2cli", "hydrogen")
    songs = [path for path in HYDROGEN_SONGS if os.path.isfile(path)]
    if not songs:
        raise Skip("Hydrogen's GM_kit_demo1.h2song not found (Debian package hydrogen-data)")
    home = os.path.join(scratch, "home")
    name = os.path.basename(os.path.normpath(folder))
    shutil.copytree(folder, os.path.join(home, ".hydrogen", "data", "drumkits", name))
    rendering = os.path.join(scratch, "song.wav")
    status, output = run([h2cli, "-s", songs[0], "-k", name, "-o", rendering], dict(os.environ, HOME=home))
    if status != 0 or not os.path.isfile(rendering):
        raise Failure(f"h2cli could not render {songs[0]} (status {status}):\n{output}")
    left = signals.read_wav(rendering)[0]

    by_note = {note: file for note, file, flags in expected
               if note != GM_ROCK_KIT_NOTES[SEMI_OPEN_HAT_ID] or "semi-open-hat" in flags}
    role_file = {role: by_note.get(note) for role, note in enumerate(GM_ROCK_KIT_NOTES)}
    frequency = {file: tone_frequency(signals.read_wav(os.path.join(folder, file))[0]) for _, file, _ in expected}
    events = song_events(songs[0])
    longest = max(len(signals.read_wav(os.path.join(folder, file))[0]) for file in frequency) / RATE_HZ
    played = quiet = 0
    times = sorted({time for time, _, _ in events})
    for at, following in zip(times, times[1:] + [float("inf")]):
        # The window starts after the onset, which the song's humanizing
        # may move by a few milliseconds, and every frequency would hear.
        start = int((at + ONSET_SECONDS) * RATE_HZ)
        clear = following > at + ONSET_SECONDS + WINDOW_FRAMES / RATE_HZ + 0.02
        hit_now = {role_file.get(role) for time, role, velocity in events
                   if abs(time - at) < 1e-6 and velocity >= SURE_VELOCITY}
        ringing = {role_file.get(role) for time, role, _ in events if at - longest - 0.06 <= time <= at}
        for file, hz in frequency.items():
            level = tone_level(left, start, hz)
            if file in hit_now and level < SOUNDS:
                raise Failure(f"at {at:.3f} s the song plays {file!r}'s part, but it does not sound ({level:.4f})")
            if clear and file not in ringing and level > SILENT:
                parts = sorted({role for time, role, _ in events if abs(time - at) < 1e-6})
                raise Failure(f"at {at:.3f} s (instruments {parts}) {file!r} sounds ({level:.4f}), "
                              f"though no part meant for it plays")
            played += file in hit_now
            quiet += clear and file not in ringing
    used = sorted({role for _, role, _ in events})
    lacking = [role for role in used if role_file.get(role) is None]
    print(f"ok: h2cli played {os.path.basename(songs[0])} with the kit: {played} hits of {len(used)} instruments "
          f"each with its sample ({len(lacking)} parts the kit lacks silent: {lacking}), "
          f"{quiet} checks of samples that must stay silent")


# ---- DrumGizmo ------------------------------------------------------------------

def drumgizmo_map(folder):
    """{note: (file_name, output channel index)} from the kit and its midimap."""
    kit = ElementTree.parse(os.path.join(folder, "drumgizmo.xml")).getroot()
    if kit.tag != "drumkit" or kit.get("version") != "2.0":
        raise Failure("drumgizmo.xml is no DrumGizmo 2.0 drumkit")
    channels = [channel.get("name") for channel in kit.find("channels")]
    if len(set(channels)) != len(channels):
        raise Failure("two channels of drumgizmo.xml have one name")
    by_name = {}
    for instrument in kit.find("instruments"):
        name = instrument.get("name")
        if name in by_name:
            raise Failure(f"two instruments are named {name!r}")
        path = os.path.normpath(os.path.join(folder, instrument.get("file")))
        if not os.path.isfile(path):
            raise Failure(f"instrument file {instrument.get('file')!r} missing")
        maps = {cmap.get("in"): cmap.get("out") for cmap in instrument.findall("channelmap")}
        definition = ElementTree.parse(path).getroot()
        audiofiles = definition.findall("samples/sample/audiofile")
        if definition.get("version") != "2.0" or len(audiofiles) != 1:
            raise Failure(f"{path}: not a DrumGizmo 2.0 instrument of one sample")
        file_name = inside_folder(folder, os.path.dirname(path), audiofiles[0].get("file"))
        out = maps.get(audiofiles[0].get("channel"))
        if out not in channels:
            raise Failure(f"{path}: its channel goes to no kit channel")
        by_name[name] = (file_name, channels.index(out))
    found = {}
    for entry in ElementTree.parse(os.path.join(folder, "midimap.xml")).getroot():
        note = int(entry.get("note"))
        if note in found or entry.get("instr") not in by_name:
            raise Failure(f"midimap.xml: note {note} is mapped twice or to no instrument")
        found[note] = by_name[entry.get("instr")]
    if sorted(file for file, _ in by_name.values()) != kit_wav_files(folder):
        raise Failure("the instruments' files are not the folder's WAV files")
    return found, channels


def check_drumgizmo(folder, expected, scratch):
    drumgizmo = need("drumgizmo", "drumgizmo")
    found, channels = drumgizmo_map(folder)
    check_same_map({note: file for note, (file, _) in found.items()}, expected, "midimap.xml")
    print(f"ok: {len(found)} notes in the midimap as expected, {len(channels)} channels")

    samples = [signals.read_wav(os.path.join(folder, name))[0] for _, name, _ in expected]
    notes, silent, schedule = groove(expected, samples)
    midi = os.path.join(scratch, "hits.mid")
    signals.write_drum_midi(midi, notes, schedule)
    prefix = os.path.join(scratch, "out")
    # DrumGizmo 0.9.20's MIDI file input puts each note at twice its time
    # unless told a speed of 2.
    command = [drumgizmo, "-i", "midifile", "-I", f"file={midi},midimap={os.path.join(folder, 'midimap.xml')},speed=2",
               "-o", "wavfile", "-O", f"file={prefix}", "-e", str(schedule.end_frames),
               os.path.join(folder, "drumgizmo.xml")]
    status, output = run(command)
    if status != 0:
        raise Failure(f"drumgizmo failed (status {status}):\n{output}")

    for hit, (note, name, _) in enumerate(expected):
        channel = found[note][1]
        rendered = signals.read_wav(f"{prefix}{channels[channel]}-{channel}.wav")[0]
        correlation = signals.best_correlation(samples[hit], rendered, schedule.hit_frames[hit])
        print(f"  note {note} {name!r}: correlation {correlation:.4f} in its channel")
        if correlation < DEFAULT_MIN_CORRELATION:
            raise Failure(f"note {note} does not sound {name!r} in its channel (correlation {correlation:.4f})")
        # Samples beyond the 15th share the 16th channel; no other sound may
        # come out of a sample's channel.
        own_peak = signals.peak(rendered, schedule.hit_frames[hit], len(samples[hit]))
        for other, (other_note, _, _) in enumerate(expected):
            if found[other_note][1] != channel:
                stray = signals.peak(rendered, schedule.hit_frames[other], len(samples[other]))
                if stray > 0.01 * own_peak:
                    raise Failure(f"{name!r}'s channel sounds at note {other_note} too")
    print(f"ok: drumgizmo played each of {len(expected)} notes in its channel, "
          f"and nothing else there, on {len(channels)} channels")
    renderings = [signals.read_wav(f"{prefix}{name}-{index}.wav")[0] for index, name in enumerate(channels)]
    check_silence(renderings, silent, schedule, len(expected), "drumgizmo")


# ---- FluidSynth -----------------------------------------------------------------

def check_fluidsynth(folder, expected, scratch, channel=signals.DRUM_CHANNEL):
    fluidsynth = need("fluidsynth", "fluidsynth")
    font = only_file_ending(folder, ".sf2")
    if not os.path.isfile(font):
        raise Failure(f"{font} missing")
    samples = [signals.read_wav(os.path.join(folder, name))[0] for _, name, _ in expected]
    notes, silent, schedule = groove(expected, samples)
    midi = os.path.join(scratch, "hits.mid")
    signals.write_drum_midi(midi, notes, schedule, channel)
    rendering = os.path.join(scratch, "out.wav")
    status, output = run([fluidsynth, "-ni", "-R", "0", "-C", "0", "-g", "0.5", "-r", str(RATE_HZ),
                          "-F", rendering, font, midi])
    # Refused, it plays its own General MIDI font instead: that must not pass.
    if status != 0 or "Failed to load" in output or "error" in output.lower():
        raise Failure(f"fluidsynth did not take {font} (status {status}):\n{output}")
    left = signals.read_wav(rendering)[0]
    filtered = [signals.fluidsynth_low_pass(sample) for sample in samples]

    for hit, (note, name, flags) in enumerate(expected):
        floor = float(flags.get("min", DEFAULT_MIN_CORRELATION))
        plain = signals.best_correlation(samples[hit], left, schedule.hit_frames[hit])
        correlation = signals.best_correlation(filtered[hit], left, schedule.hit_frames[hit])
        wrong = max((signals.best_correlation(filtered[other], left, schedule.hit_frames[hit])
                     for other in range(len(expected)) if other != hit), default=0.0)
        print(f"  note {note} {name!r}: correlation {plain:.4f} with the sample, {correlation:.4f} "
              f"with it filtered (at least {floor}), best wrong sample {wrong:.4f}")
        if correlation < floor:
            raise Failure(f"note {note} does not sound {name!r} (correlation {correlation:.4f})")
        if wrong > MAX_WRONG_CORRELATION:
            raise Failure(f"note {note} sounds like another sample too ({wrong:.4f})")
    print(f"ok: fluidsynth played each of {len(expected)} notes with its sample on MIDI channel {channel + 1}")
    check_silence([left], silent, schedule, len(expected), "fluidsynth")


def check_fluidsynth_channel_1(folder, expected, scratch):
    """A drum track on channel 1, program 0: the SoundFont's bank 0 preset."""
    check_fluidsynth(folder, expected, scratch, channel=0)


# ---- TiMidity++ -------------------------------------------------------------------

def timidity_config(font):
    """The configuration the README gives: the SoundFont's drum preset as
    drum set 0, one line per note, for TiMidity++ plays a SoundFont's drums
    only so."""
    lines = ["drumset 0"]
    for key in sorted(sf2_reader.keys(font, bank=128)):
        lines.append(f" {key} %font \"{os.path.basename(font)}\" 128 0 {key}")
    return "\n".join(lines) + "\n"


def check_timidity(folder, expected, scratch):
    timidity = need("timidity", "timidity")
    font = only_file_ending(folder, ".sf2")
    config = os.path.join(scratch, "kit.cfg")
    with open(config, "w", encoding="utf-8") as out:
        out.write(f"dir \"{os.path.abspath(folder)}\"\n" + timidity_config(font))
    samples = [signals.read_wav(os.path.join(folder, name))[0] for _, name, _ in expected]
    notes, silent, schedule = groove(expected, samples)
    midi = os.path.join(scratch, "hits.mid")
    signals.write_drum_midi(midi, notes, schedule)
    rendering = os.path.join(scratch, "out.wav")
    # Only our configuration, no effects, mono at the kit's rate, its lead-in kept.
    status, output = run([timidity, "-c", config, "-EFreverb=0", "-EFchorus=0", "-EFdelay=0", "--preserve-silence", "-OwM1",
                          "-s", str(RATE_HZ), "-o", rendering, midi])
    if status != 0 or not os.path.isfile(rendering):
        raise Failure(f"timidity failed (status {status}):\n{output}")
    left = signals.read_wav(rendering)[0]
    for hit, (note, name, flags) in enumerate(expected):
        floor = float(flags.get("min", DEFAULT_MIN_CORRELATION))
        correlation = signals.best_correlation(samples[hit], left, schedule.hit_frames[hit])
        print(f"  note {note} {name!r}: correlation {correlation:.4f} (at least {floor})")
        if correlation < floor:
            raise Failure(f"note {note} does not sound {name!r} (correlation {correlation:.4f})")
    print(f"ok: timidity played each of {len(expected)} notes with its sample")
    check_silence([left], silent, schedule, len(expected), "timidity")


# ---- SFZ ------------------------------------------------------------------------

def check_sfz(folder, expected, scratch):
    del scratch
    path = only_file_ending(folder, ".sfz")
    regions = sfz_reader.read(path)
    found = {}
    for region in regions:
        file_name = inside_folder(folder, folder, region["sample"])
        note = int(region["key"])
        if note in found:
            raise Failure(f"note {note} is on two regions")
        found[note] = file_name
    check_same_map(found, expected, os.path.basename(path))
    print(f"ok: {len(regions)} regions, every opcode known, every sample there, keys as expected")


# ---- Polyphone ------------------------------------------------------------------

def pcm_bytes(path):
    """The 16-bit PCM of a WAV file, as the SoundFonts hold it."""
    values = signals.read_wav(path)[0]
    return b"".join(int(round(v * 32768.0)).to_bytes(2, "little", signed=True) for v in values)


def check_polyphone(folder, expected, scratch):
    """Polyphone reads the SFZ file as a player does and makes a SoundFont of
    it: the same keys must play the same samples as the tool's own."""
    polyphone = need("polyphone", "polyphone")
    sfz = only_file_ending(folder, ".sfz")
    runtime = os.path.join(scratch, "runtime")
    os.makedirs(runtime, mode=0o700)
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime, HOME=scratch)
    status, output = run([polyphone, "-1", "-i", sfz, "-d", scratch, "-o", "from_sfz"], environment)
    converted = os.path.join(scratch, "from_sfz.sf2")
    if status != 0 or not os.path.isfile(converted):
        raise Failure(f"polyphone could not convert {sfz} (status {status}):\n{output}")
    from_sfz = sf2_reader.keys(converted)
    ours = sf2_reader.keys(only_file_ending(folder, ".sf2"), bank=128)
    if sorted(from_sfz) != sorted(ours):
        raise Failure(f"keys from the SFZ {sorted(set(from_sfz) ^ set(ours))} differ from the SoundFont's")
    for note, name, _ in expected:
        wav = pcm_bytes(os.path.join(folder, name))
        if from_sfz.get(note) != wav:
            raise Failure(f"key {note}: polyphone's sample is not {name!r}")
        # The SoundFont pads a sample shorter than the format's least length.
        if ours[note][:len(wav)] != wav or ours[note][len(wav):].strip(b"\0"):
            raise Failure(f"key {note}: the SoundFont's sample is not {name!r}")
    if sorted(from_sfz) != sorted(note for note, _, _ in expected):
        raise Failure("polyphone's keys are not the expected notes")
    print(f"ok: polyphone read {len(from_sfz)} regions of {os.path.basename(sfz)}: the same keys and samples "
          f"as the SoundFont")


CHECKS = {
    "hydrogen": check_hydrogen,
    "hydrogen_song": check_hydrogen_song,
    "drumgizmo": check_drumgizmo,
    "fluidsynth": check_fluidsynth,
    "fluidsynth_channel_1": check_fluidsynth_channel_1,
    "sfz": check_sfz,
    "polyphone": check_polyphone,
    "timidity": check_timidity,
}


def main(arguments):
    if len(arguments) != 4 or arguments[0] not in CHECKS:
        print(__doc__, file=sys.stderr)
        return 2
    player, folder, notes, scratch = arguments
    try:
        expected = read_notes(notes)
        for _, name, _ in expected:
            if not os.path.isfile(os.path.join(folder, name)):
                raise Failure(f"{name!r} is not in {folder}")
        shutil.rmtree(scratch, ignore_errors=True)
        os.makedirs(scratch)
        CHECKS[player](folder, expected, scratch)
    except Skip as reason:
        print(f"skipped: {reason}")
        return SKIP
    except (Failure, sfz_reader.Malformed, sf2_reader.Malformed, signals.Malformed) as failure:
        print(f"FAILED: {failure}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
