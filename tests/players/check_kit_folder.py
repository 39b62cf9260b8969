#!/usr/bin/env python3
"""Checks a kit folder's instrument files with the players themselves.

    check_kit_folder.py PLAYER FOLDER NOTES SCRATCH

PLAYER is hydrogen (the kit file: schema, h2cli --check, notes and layers),
hydrogen_groove (h2cli renders the groove as a song of its own),
hydrogen_song (Hydrogen's General MIDI demo song, for a kit of tones),
drumgizmo, fluidsynth (channel 10), fluidsynth_channel_1, timidity (with the
configuration the tool writes), sfz (a strict reader) or polyphone (converts
the SFZ file into a SoundFont). FOLDER holds the WAV files and the
instrument files; NOTES says which note must play which file, one line
each: NOTE, a tab, FILE_NAME, and optionally more tab-separated flags:
    vel=LOW-HIGH   the file plays only at these velocities (its layer)
    turn=K         the file is the K-th round robin of its note and layer
    min=R          FluidSynth must match this sample at a correlation of R at
                   least (its low-pass filter colours noise-like samples);
                   0.99 otherwise
    semi-open-hat  the note is Hydrogen's semi-open hat (instrument 16)
Lines of one note, velocities and turn sound together: the microphones of
one hit. A note may have the file of another (a fill).

The groove hits every note of the file at velocities 30, 80 and 127, a note
of round robins once for each of its turns at each, then every other note
of General MIDI and General MIDI 2 once: those must stay silent. Each hit
must play exactly the files meant for it (a player without round robins
plays the first turn every time), the turns of a note in turn. The rendering
players end with a line "tally: meant M wrong W silent S stray X" over the
hits (silent: nothing where the kit has a fitting drum; stray: a sound on a
note the kit has no sample for).

SCRATCH is a directory of the test's own for renderings and the packed kit,
emptied first.

Exit status 0: the player accepted the kit and played it right; 1: it did
not; 77: the player is not installed (skipped, with the reason printed).
"""

import collections
import math
import os
import re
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
VELOCITIES = (30, 80, 127)
# Every note a General MIDI or General MIDI 2 drum part plays.
GROOVE_NOTES = range(27, 88)
SILENCE = 0.001
GAP_MS = 300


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


Sound = collections.namedtuple("Sound", "note file low high turn flags")


def read_notes(path):
    """[Sound] in the order of the file."""
    sounds = []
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
            low, _, high = flags.get("vel", "0-127").partition("-")
            sounds.append(Sound(int(fields[0]), fields[1], int(low), int(high), int(flags.get("turn", 1)), flags))
    return sounds


class Expectation:
    """What each note plays at each velocity."""

    def __init__(self, sounds):
        self.sounds = sounds

    def notes(self):
        return list(dict.fromkeys(sound.note for sound in self.sounds))

    def files(self):
        return list(dict.fromkeys(sound.file for sound in self.sounds))

    def choices(self, note, velocity, takes_turns=True):
        """The files of each turn a hit of the note at the velocity plays,
        in turn order; a player without round robins plays the first."""
        turns = collections.defaultdict(list)
        for sound in self.sounds:
            if sound.note == note and sound.low <= velocity <= sound.high:
                turns[sound.turn].append(sound.file)
        ordered = [sorted(turns[turn]) for turn in sorted(turns)]
        return ordered[:1] if not takes_turns else ordered

    def floor(self, files):
        return min(float(sound.flags.get("min", DEFAULT_MIN_CORRELATION))
                   for sound in self.sounds if sound.file in files)

    def heard(self, note, velocity):
        """Every file a note at the velocity may play."""
        return sorted({file for turn in self.choices(note, velocity) for file in turn})


Hit = collections.namedtuple("Hit", "note velocity choices")


def groove_hits(expected, takes_turns):
    hits = []
    notes = expected.notes()
    for note in notes:
        for velocity in VELOCITIES:
            choices = expected.choices(note, velocity, takes_turns)
            hits += [Hit(note, velocity, choices)] * max(1, len(choices))
    hits += [Hit(note, 127, []) for note in GROOVE_NOTES if note not in notes]
    return hits


def schedule_of(folder, expected, hits):
    longest = max(len(signals.read_wav(os.path.join(folder, file))[0]) for file in expected.files())
    return signals.HitSchedule([longest] * len(hits), GAP_MS)


class Tally:
    def __init__(self, player):
        self.player = player
        self.counts = collections.Counter()
        self.problems = []

    def add(self, outcome, problem=None):
        self.counts[outcome] += 1
        if problem:
            self.problems.append(problem)

    def finish(self, hits):
        print(f"tally: meant {self.counts['meant']} wrong {self.counts['wrong']} silent {self.counts['silent']} "
              f"stray {self.counts['stray']}")
        if self.problems:
            raise Failure(f"{self.player}: {len(self.problems)} of {len(hits)} hits wrong:\n  " +
                          "\n  ".join(self.problems[:40]))
        print(f"ok: {self.player} played each of {len(hits)} hits as meant")


def check_turns(tally, hits, chosen):
    """Round robins take turns: the hits of one note and velocity play each
    turn once."""
    groups = collections.defaultdict(list)
    for hit, turn in zip(hits, chosen):
        if turn is not None and len(hit.choices) > 1:
            groups[(hit.note, hit.velocity)].append(turn)
    for (note, velocity), turns in groups.items():
        if sorted(turns) != list(range(len(turns))):
            tally.add("turns", f"note {note} at {velocity}: round robins played {turns}, not each once")


def judge_mix(player, rendered, hits, schedule, expected, samples, prepare=lambda s: s):
    """A player that mixes everything into one rendering: each hit must
    match its files together, and no other file of the kit."""
    tally = Tally(player)
    prepared = {file: prepare(samples[file]) for file in samples}
    mixes = {}
    chosen = []
    for index, hit in enumerate(hits):
        frame = schedule.hit_frames[index]
        loudest = signals.peak(rendered, frame, schedule.hold_ms * RATE_HZ // 1000)
        if not hit.choices:
            chosen.append(None)
            if loudest > SILENCE:
                tally.add("stray", f"note {hit.note} sounds (peak {loudest:.4f}), no sample is meant for it")
            continue
        best, turn = -1.0, 0
        for k, files in enumerate(hit.choices):
            key = tuple(files)
            if key not in mixes:
                mixes[key] = signals.mixed([prepared[file] for file in files])
            correlation = signals.best_correlation(mixes[key], rendered, frame)
            if correlation > best:
                best, turn = correlation, k
        files = hit.choices[turn]
        chosen.append(turn)
        if best < expected.floor(files):
            outcome = "silent" if loudest <= SILENCE else "wrong"
            tally.add(outcome, f"note {hit.note} at {hit.velocity} does not play {files} (correlation {best:.4f}, "
                               f"peak {loudest:.4f})")
            chosen[-1] = None
            continue
        wrong = max((signals.best_correlation(prepared[file], rendered, frame, 2)
                     for file in samples if file not in files), default=0.0)
        if wrong > MAX_WRONG_CORRELATION:
            tally.add("wrong", f"note {hit.note} at {hit.velocity} sounds like another sample too ({wrong:.4f})")
            continue
        tally.add("meant")
    check_turns(tally, hits, chosen)
    tally.finish(hits)


def kit_samples(folder, expected):
    return {file: signals.read_wav(os.path.join(folder, file))[0] for file in expected.files()}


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


def check_same_files(found, expected, what):
    """found: {(note, velocity): [files]}; every note of the groove at each
    velocity plays the files meant, and nothing plays elsewhere."""
    lines = []
    for note in sorted(set(GROOVE_NOTES) | set(expected.notes()) | {note for note, _ in found}):
        for velocity in VELOCITIES:
            wanted = expected.heard(note, velocity)
            got = sorted(set(found.get((note, velocity), [])))
            if got != wanted:
                lines.append(f"  note {note} at {velocity}: {got}, expected {wanted}")
    if lines:
        raise Failure(f"{what} maps notes to other files than expected:\n" + "\n".join(lines[:40]))


def run(command, environment=None, timeout=300, cwd=None):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            env=environment, timeout=timeout, cwd=cwd)
    return result.returncode, result.stdout.decode("utf-8", "replace")


# ---- Hydrogen -----------------------------------------------------------------

def hydrogen_instruments(folder):
    """[(id, midiOutNote, [(component, min, max, file)])] of drumkit.xml."""
    root = ElementTree.parse(os.path.join(folder, "drumkit.xml")).getroot()
    instruments = []
    for position, instrument in enumerate(root.find(HYDROGEN_NAMESPACE + "instrumentList")):
        if int(instrument.findtext(HYDROGEN_NAMESPACE + "id")) != position:
            raise Failure(f"instrument {position} has id {instrument.findtext(HYDROGEN_NAMESPACE + 'id')}")
        layers = []
        for component in instrument.findall(HYDROGEN_NAMESPACE + "instrumentComponent"):
            component_id = int(component.findtext(HYDROGEN_NAMESPACE + "component_id"))
            for layer in component.findall(HYDROGEN_NAMESPACE + "layer"):
                file = inside_folder(folder, folder, layer.findtext(HYDROGEN_NAMESPACE + "filename"))
                layers.append((component_id, float(layer.findtext(HYDROGEN_NAMESPACE + "min")),
                               float(layer.findtext(HYDROGEN_NAMESPACE + "max")), file))
        instruments.append((position, int(instrument.findtext(HYDROGEN_NAMESPACE + "midiOutNote")), layers))
    return instruments


def hydrogen_player_of(instruments):
    """{note: instrument id}: Hydrogen plays the first instrument of a note."""
    first = {}
    for position, note, _ in instruments:
        first.setdefault(note, position)
    return first


def hydrogen_environment(home):
    """h2cli with a home of its own; its audio driver looks for a JACK
    server first, and libjack would then try to start one and wait about
    ten seconds for it: h2cli renders to a file and needs none."""
    return dict(os.environ, HOME=home, JACK_NO_START_SERVER="1")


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

    instruments = hydrogen_instruments(folder)
    first = hydrogen_player_of(instruments)
    found = {}
    for note, position in first.items():
        layers = instruments[position][2]
        for velocity in VELOCITIES:
            level = velocity / 127
            found[(note, velocity)] = [file for _, low, high, file in layers if low <= level <= high]
    layer_files = sorted({file for _, _, layers in instruments for _, _, _, file in layers})
    if layer_files != kit_wav_files(folder):
        raise Failure(f"the instruments' files {layer_files} are not the folder's WAV files {kit_wav_files(folder)}")
    check_same_files(found, expected, "drumkit.xml")
    empty = sum(1 for _, _, layers in instruments if not layers)
    print(f"ok: {len(instruments)} instruments, every WAV file in a layer, each file there; notes and velocities "
          f"as expected; {empty} General MIDI roles without a sample")

    # h2cli checks a packed kit: a gzip'ed tar whose top folder is the kit's,
    # as GNU tar makes it. (In the POSIX format of Python's default, names
    # beyond ASCII make Hydrogen 1.2 fail: "Pathname can't be converted from
    # UTF-8 to current locale".)
    package = os.path.join(scratch, os.path.basename(os.path.normpath(folder)) + ".h2drumkit")
    with tarfile.open(package, "w:gz", format=tarfile.GNU_FORMAT) as packed:
        packed.add(folder, arcname=os.path.basename(os.path.normpath(folder)))
    home = os.path.join(scratch, "home")
    os.makedirs(home, exist_ok=True)
    environment = hydrogen_environment(home)
    status, output = run([h2cli, "--check", package], environment)
    verdicts = [line for line in output.splitlines() if line.startswith("Provided drumkit")]
    if status != 0 or len(verdicts) != 1 or not verdicts[0].endswith("is valid"):
        raise Failure(f"h2cli --check does not call {package} valid (status {status}):\n{output}")
    print(f"ok: h2cli --check: {verdicts[0]}")


# ---- Hydrogen's songs -----------------------------------------------------------

HYDROGEN_SONGS = [
    "/usr/share/hydrogen/data/demo_songs/GM_kit_demo1.h2song",
    "/usr/local/share/hydrogen/data/demo_songs/GM_kit_demo1.h2song",
]
# The notes of Hydrogen's GMRockKit, by instrument id; its songs name
# instruments by id. Id 16, its semi-open hat, is on 88, where a sample of
# another kind may lie off the map: it plays only what a line flags so.
GM_ROCK_KIT_NOTES = [36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 56, 51, 49, 59, 55, 88, 53]
SEMI_OPEN_HAT_ID = 16
TICKS_PER_QUARTER = 48
WINDOW_FRAMES = 2048
SOUNDS = 0.005   # a hit's tone, in the window after it
SILENT = 0.002   # a tone that must not sound
# The song humanizes velocities: a soft hit may come out silent, a hit of
# this velocity or more never does.
SURE_VELOCITY = 0.3
ONSET_SECONDS = 0.025


def hydrogen_song_template():
    songs = [path for path in HYDROGEN_SONGS if os.path.isfile(path)]
    if not songs:
        raise Skip("Hydrogen's GM_kit_demo1.h2song not found (Debian package hydrogen-data)")
    return songs[0]


def without_humanizing(song, scratch):
    """A copy of the song with Hydrogen's humanizing off: it moves onsets
    and lowers velocities at random, so a tone's level in a window next to
    another's onset changes from one rendering to the next."""
    text = open(song, encoding="utf-8").read()
    for field in ("humanize_time", "humanize_velocity"):
        text = re.sub(rf"<{field}>[^<]*</{field}>", f"<{field}>0</{field}>", text)
    copy = os.path.join(scratch, os.path.basename(song))
    with open(copy, "w", encoding="utf-8") as out:
        out.write(text)
    return copy


def install_for_h2cli(folder, scratch):
    """The kit in a private Hydrogen's drumkit folder; (environment, name)."""
    home = os.path.join(scratch, "home")
    name = os.path.basename(os.path.normpath(folder))
    shutil.copytree(folder, os.path.join(home, ".hydrogen", "data", "drumkits", name))
    return hydrogen_environment(home), name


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
    must be tones, one frequency each, one sample a note."""
    h2cli = need("h2cli", "hydrogen")
    environment, name = install_for_h2cli(folder, scratch)
    song = without_humanizing(hydrogen_song_template(), scratch)
    rendering = os.path.join(scratch, "song.wav")
    status, output = run([h2cli, "-s", song, "-k", name, "-o", rendering], environment)
    if status != 0 or not os.path.isfile(rendering):
        raise Failure(f"h2cli could not render {song} (status {status}):\n{output}")
    left = signals.read_wav(rendering)[0]

    by_note = {sound.note: sound.file for sound in expected.sounds
               if sound.note != GM_ROCK_KIT_NOTES[SEMI_OPEN_HAT_ID] or "semi-open-hat" in sound.flags}
    role_file = {role: by_note.get(note) for role, note in enumerate(GM_ROCK_KIT_NOTES)}
    frequency = {file: tone_frequency(signals.read_wav(os.path.join(folder, file))[0]) for file in expected.files()}
    events = song_events(song)
    longest = max(len(signals.read_wav(os.path.join(folder, file))[0]) for file in frequency) / RATE_HZ
    played = quiet = 0
    times = sorted({time for time, _, _ in events})
    for at, following in zip(times, times[1:] + [float("inf")]):
        # The window starts after the onset, which every frequency would
        # hear.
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
    print(f"ok: h2cli played {os.path.basename(song)} with the kit: {played} hits of {len(used)} instruments "
          f"each with its sample ({len(lacking)} parts the kit lacks silent: {lacking}), "
          f"{quiet} checks of samples that must stay silent")


def write_groove_song(path, template, kit_folder, kit_name, hits, schedule):
    """The groove as a song for the kit: one pattern of a quarter note a hit,
    at a tempo that makes a quarter note the schedule's step, on the
    instrument Hydrogen plays for the note; no humanizing."""
    song = ElementTree.parse(template).getroot()
    step_ms = schedule.hit_ms[1] - schedule.hit_ms[0] if len(schedule.hit_ms) > 1 else 1000
    for tag, value in (("humanize_time", "0"), ("humanize_velocity", "0"), ("swing_factor", "0"),
                       ("bpm", repr(60000.0 / step_ms))):
        song.find(tag).text = value
    kit = ElementTree.parse(os.path.join(kit_folder, "drumkit.xml")).getroot()
    listed = song.find("instrumentList")
    for old in list(listed):
        listed.remove(old)
    for instrument in kit.find(HYDROGEN_NAMESPACE + "instrumentList"):
        for element in instrument.iter():
            element.tag = element.tag.replace(HYDROGEN_NAMESPACE, "")
        lookup = ElementTree.Element("drumkit")
        lookup.text = kit_name
        instrument.insert(2, lookup)
        listed.append(instrument)
    player = hydrogen_player_of(hydrogen_instruments(kit_folder))
    patterns = song.find("patternList")
    sequence = song.find("patternSequence")
    for old in list(patterns):
        patterns.remove(old)
    for old in list(sequence):
        sequence.remove(old)
    # A lead-in of silence, as in the MIDI files.
    lead_in = max(1, round((schedule.hit_ms[0]) / step_ms))
    columns = [None] * lead_in + list(hits)
    for index, hit in enumerate(columns):
        pattern = ElementTree.SubElement(patterns, "pattern")
        for tag, value in (("name", f"hit {index}"), ("category", ""), ("size", str(TICKS_PER_QUARTER)),
                           ("denominator", "4"), ("info", "")):
            ElementTree.SubElement(pattern, tag).text = value
        notes = ElementTree.SubElement(pattern, "noteList")
        if hit is not None and hit.note in player:
            note = ElementTree.SubElement(notes, "note")
            for tag, value in (("position", "0"), ("leadlag", "0"), ("velocity", repr(hit.velocity / 127)),
                               ("pan", "0"), ("pitch", "0"), ("probability", "1"), ("key", "C0"),
                               ("length", "-1"), ("instrument", str(player[hit.note])), ("note_off", "false")):
                ElementTree.SubElement(note, tag).text = value
        column = ElementTree.SubElement(sequence, "group")
        ElementTree.SubElement(column, "patternID").text = f"hit {index}"
    ElementTree.ElementTree(song).write(path, encoding="UTF-8", xml_declaration=True)
    return lead_in * step_ms


def check_hydrogen_groove(folder, expected, scratch):
    """h2cli renders the groove, as a song of the kit's instruments: the
    instrument of each note is the one Hydrogen plays for it from MIDI with
    "Use output note as input note"."""
    hits = groove_hits(expected, takes_turns=True)
    schedule = schedule_of(folder, expected, hits)
    left = render_hydrogen_groove(folder, hits, schedule, scratch)
    judge_mix("hydrogen", left, hits, schedule, expected, kit_samples(folder, expected))


def render_hydrogen_groove(folder, hits, schedule, scratch):
    """h2cli's rendering of the hits as a song of the kit, its left channel;
    the schedule's frames move to where the song's hits start."""
    h2cli = need("h2cli", "hydrogen")
    template = hydrogen_song_template()
    environment, name = install_for_h2cli(folder, scratch)
    song = os.path.join(scratch, "groove.h2song")
    start_ms = write_groove_song(song, template, folder, name, hits, schedule)
    rendering = os.path.join(scratch, "groove.wav")
    status, output = run([h2cli, "-s", song, "-k", name, "-o", rendering], environment, timeout=600)
    if status != 0 or not os.path.isfile(rendering):
        raise Failure(f"h2cli could not render the groove (status {status}):\n{output}")
    left = signals.read_wav(rendering)[0]
    # The song's hits start after its own lead-in, which may differ from the
    # schedule's by a fraction of a step.
    shift = (start_ms - schedule.hit_ms[0]) * RATE_HZ // 1000
    schedule.hit_frames = [frame + shift for frame in schedule.hit_frames]
    return left


# ---- DrumGizmo ------------------------------------------------------------------

def drumgizmo_map(folder):
    """({note: [(files of one sample)]}, channels, {file: channel index})
    from the kit and its midimap."""
    kit = ElementTree.parse(os.path.join(folder, "drumgizmo.xml")).getroot()
    if kit.tag != "drumkit" or kit.get("version") != "2.0":
        raise Failure("drumgizmo.xml is no DrumGizmo 2.0 drumkit")
    channels = [channel.get("name") for channel in kit.find("channels")]
    if len(set(channels)) != len(channels):
        raise Failure("two channels of drumgizmo.xml have one name")
    by_name = {}
    channel_of = {}
    for instrument in kit.find("instruments"):
        name = instrument.get("name")
        if name in by_name:
            raise Failure(f"two instruments are named {name!r}")
        path = os.path.normpath(os.path.join(folder, instrument.get("file")))
        if not os.path.isfile(path):
            raise Failure(f"instrument file {instrument.get('file')!r} missing")
        maps = {cmap.get("in"): cmap.get("out") for cmap in instrument.findall("channelmap")}
        definition = ElementTree.parse(path).getroot()
        if definition.get("version") != "2.0":
            raise Failure(f"{path}: not a DrumGizmo 2.0 instrument")
        samples = []
        for sample in definition.findall("samples/sample"):
            if sample.get("normalized") != "true":
                raise Failure(f"{path}: a sample that plays every velocity at full level")
            files = []
            for audiofile in sample.findall("audiofile"):
                file = inside_folder(folder, os.path.dirname(path), audiofile.get("file"))
                out = maps.get(audiofile.get("channel"))
                if out not in channels:
                    raise Failure(f"{path}: its channel goes to no kit channel")
                channel_of[file] = channels.index(out)
                files.append(file)
            samples.append(files)
        by_name[name] = samples
    found = {}
    for entry in ElementTree.parse(os.path.join(folder, "midimap.xml")).getroot():
        note = int(entry.get("note"))
        if note in found or entry.get("instr") not in by_name:
            raise Failure(f"midimap.xml: note {note} is mapped twice or to no instrument")
        found[note] = by_name[entry.get("instr")]
    if sorted(channel_of) != kit_wav_files(folder):
        raise Failure("the instruments' files are not the folder's WAV files")
    return found, channels, channel_of


def render_drumgizmo(folder, hits, schedule, scratch):
    """DrumGizmo's rendering of the hits: one list of frames per kit channel,
    in the kit's order of channels."""
    drumgizmo = need("drumgizmo", "drumgizmo")
    channels = [channel.get("name")
                for channel in ElementTree.parse(os.path.join(folder, "drumgizmo.xml")).getroot().find("channels")]
    midi = os.path.join(scratch, "hits.mid")
    signals.write_drum_midi(midi, [hit.note for hit in hits], schedule, velocities=[hit.velocity for hit in hits])
    prefix = os.path.join(scratch, "out")
    # DrumGizmo 0.9.20's MIDI file input puts each note at twice its time
    # unless told a speed of 2. Its choice among samples of one power adds
    # a little chance by default, which now and then plays a round robin
    # twice; without it, its preference for the sample not played lately
    # takes the turns the kit gives.
    command = [drumgizmo, "-p", "random=0", "-i", "midifile",
               "-I", f"file={midi},midimap={os.path.join(folder, 'midimap.xml')},speed=2",
               "-o", "wavfile", "-O", f"file={prefix}", "-e", str(schedule.end_frames),
               os.path.join(folder, "drumgizmo.xml")]
    status, output = run(command)
    if status != 0:
        raise Failure(f"drumgizmo failed (status {status}):\n{output}")
    return [signals.read_wav(f"{prefix}{name}-{index}.wav")[0] for index, name in enumerate(channels)]


def check_drumgizmo(folder, expected, scratch):
    need("drumgizmo", "drumgizmo")
    found, channels, channel_of = drumgizmo_map(folder)
    for note in set(found) | set(expected.notes()):
        files = sorted({file for sample in found.get(note, []) for file in sample})
        wanted = sorted({sound.file for sound in expected.sounds if sound.note == note})
        if files != wanted:
            raise Failure(f"midimap.xml: note {note} plays {files}, expected {wanted}")
    print(f"ok: {len(found)} notes in the midimap as expected, {len(channels)} channels")

    hits = groove_hits(expected, takes_turns=True)
    schedule = schedule_of(folder, expected, hits)
    renderings = render_drumgizmo(folder, hits, schedule, scratch)
    samples = kit_samples(folder, expected)
    hold = schedule.hold_ms * RATE_HZ // 1000

    tally = Tally("drumgizmo")
    chosen = []
    for index, hit in enumerate(hits):
        frame = schedule.hit_frames[index]
        if not hit.choices:
            chosen.append(None)
            loudest = max(signals.peak(rendered, frame, hold) for rendered in renderings)
            if loudest > SILENCE:
                tally.add("stray", f"note {hit.note} sounds (peak {loudest:.4f}), no sample is meant for it")
            continue
        # Each file of a hit in its own channel.
        scores = [min(signals.best_correlation(samples[file], renderings[channel_of[file]], frame)
                      for file in files) for files in hit.choices]
        turn = max(range(len(scores)), key=lambda k: scores[k])
        files = hit.choices[turn]
        chosen.append(turn)
        used = {channel_of[file] for file in files}
        own_peak = min(signals.peak(renderings[channel_of[file]], frame, hold) for file in files)
        if scores[turn] < DEFAULT_MIN_CORRELATION:
            outcome = "silent" if own_peak <= SILENCE else "wrong"
            tally.add(outcome, f"note {hit.note} at {hit.velocity} does not play {files} in their channels "
                               f"(correlation {scores[turn]:.4f})")
            chosen[-1] = None
            continue
        stray = max((signals.peak(rendered, frame, hold) for channel, rendered in enumerate(renderings)
                     if channel not in used), default=0.0)
        if stray > 0.01 * own_peak:
            tally.add("wrong", f"note {hit.note} at {hit.velocity} sounds in another channel too ({stray:.4f})")
            continue
        tally.add("meant")
    check_turns(tally, hits, chosen)
    tally.finish(hits)


# ---- FluidSynth -----------------------------------------------------------------

def render_fluidsynth(folder, hits, schedule, scratch, channel=signals.DRUM_CHANNEL):
    """FluidSynth's rendering of the hits with the folder's SoundFont, its
    left channel."""
    fluidsynth = need("fluidsynth", "fluidsynth")
    font = only_file_ending(folder, ".sf2")
    midi = os.path.join(scratch, "hits.mid")
    signals.write_drum_midi(midi, [hit.note for hit in hits], schedule, channel,
                            velocities=[hit.velocity for hit in hits])
    rendering = os.path.join(scratch, "out.wav")
    status, output = run([fluidsynth, "-ni", "-R", "0", "-C", "0", "-g", "0.5", "-r", str(RATE_HZ),
                          "-F", rendering, font, midi])
    # Refused, it plays its own General MIDI font instead: that must not pass.
    if status != 0 or "Failed to load" in output or "error" in output.lower():
        raise Failure(f"fluidsynth did not take {font} (status {status}):\n{output}")
    return signals.read_wav(rendering)[0]


def check_fluidsynth(folder, expected, scratch, channel=signals.DRUM_CHANNEL):
    hits = groove_hits(expected, takes_turns=False)
    schedule = schedule_of(folder, expected, hits)
    left = render_fluidsynth(folder, hits, schedule, scratch, channel)
    judge_mix(f"fluidsynth on MIDI channel {channel + 1}", left, hits, schedule, expected,
              kit_samples(folder, expected), signals.fluidsynth_low_pass)


def check_fluidsynth_channel_1(folder, expected, scratch):
    """A drum track on channel 1, program 0: the SoundFont's bank 0 preset."""
    check_fluidsynth(folder, expected, scratch, channel=0)


# ---- TiMidity++ -------------------------------------------------------------------

def check_timidity(folder, expected, scratch):
    """The configuration the tool writes, run as README says: from inside the
    folder. Where the system has a General MIDI set of its own, a note the
    kit lacks must stay silent all the same."""
    hits = groove_hits(expected, takes_turns=False)
    schedule = schedule_of(folder, expected, hits)
    left = render_timidity(folder, hits, schedule, scratch)
    judge_mix("timidity", left, hits, schedule, expected, kit_samples(folder, expected))


def render_timidity(folder, hits, schedule, scratch):
    """TiMidity++'s rendering of the hits with the folder's configuration,
    from inside the folder."""
    timidity = need("timidity", "timidity")
    config = only_file_ending(folder, ".cfg")
    midi = os.path.join(scratch, "hits.mid")
    signals.write_drum_midi(midi, [hit.note for hit in hits], schedule, velocities=[hit.velocity for hit in hits])
    rendering = os.path.join(scratch, "out.wav")
    # Only the kit's configuration, no effects, mono at the kit's rate, its lead-in kept.
    status, output = run([timidity, "-c", os.path.basename(config), "-EFreverb=0", "-EFchorus=0", "-EFdelay=0",
                          "--preserve-silence", "-OwM1", "-s", str(RATE_HZ), "-o", rendering, midi],
                         cwd=folder)
    if status != 0 or not os.path.isfile(rendering) or "bad patch option" in output:
        raise Failure(f"timidity failed (status {status}):\n{output}")
    return signals.read_wav(rendering)[0]


# ---- SFZ ------------------------------------------------------------------------

def sfz_choices(regions, folder, note, velocity):
    turns = collections.defaultdict(list)
    for region in regions:
        if int(region["key"]) != note:
            continue
        if not int(region.get("lovel", 0)) <= velocity <= int(region.get("hivel", 127)):
            continue
        turns[int(region.get("seq_position", 1))].append(inside_folder(folder, folder, region["sample"]))
    return [sorted(turns[turn]) for turn in sorted(turns)]


def check_sfz(folder, expected, scratch):
    del scratch
    path = only_file_ending(folder, ".sfz")
    regions = sfz_reader.read(path)
    lines = []
    for note in sorted(set(GROOVE_NOTES) | set(expected.notes()) | {int(r["key"]) for r in regions}):
        for velocity in VELOCITIES:
            found = sfz_choices(regions, folder, note, velocity)
            wanted = expected.choices(note, velocity)
            if found != wanted:
                lines.append(f"  note {note} at {velocity}: turns {found}, expected {wanted}")
    if lines:
        raise Failure(f"{os.path.basename(path)} plays other files than expected:\n" + "\n".join(lines[:40]))
    print(f"ok: {len(regions)} regions, every opcode known, every sample there, keys, velocities and turns "
          f"as expected")


# ---- Polyphone ------------------------------------------------------------------

def pcm_bytes(path):
    """The 16-bit PCM of a WAV file, as the SoundFonts hold it."""
    values = signals.read_wav(path)[0]
    return b"".join(int(round(v * 32768.0)).to_bytes(2, "little", signed=True) for v in values)


def check_polyphone(folder, expected, scratch):
    """Polyphone reads the SFZ file as a player does and makes a SoundFont of
    it: every region becomes a zone of its key and velocities, the round
    robins too, and the tool's own SoundFont plays the first turn of each."""
    polyphone = need("polyphone", "polyphone")
    sfz = only_file_ending(folder, ".sfz")
    runtime = os.path.join(scratch, "runtime")
    os.makedirs(runtime, mode=0o700)
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime, HOME=scratch)
    status, output = run([polyphone, "-1", "-i", sfz, "-d", scratch, "-o", "from_sfz"], environment)
    converted = os.path.join(scratch, "from_sfz.sf2")
    if status != 0 or not os.path.isfile(converted):
        raise Failure(f"polyphone could not convert {sfz} (status {status}):\n{output}")
    from_sfz = sf2_reader.zones_by_key(converted)
    ours = sf2_reader.zones_by_key(only_file_ending(folder, ".sf2"), bank=128)
    pcm = {file: pcm_bytes(os.path.join(folder, file)) for file in expected.files()}

    def heard(zones, note, velocity):
        # The SoundFont pads a sample shorter than the format's least length.
        return sorted(data.rstrip(b"\0") for velocities, data in zones.get(note, []) if velocity in velocities)

    def meant(files):
        return sorted(pcm[file].rstrip(b"\0") for file in files)

    for note in sorted(set(GROOVE_NOTES) | set(expected.notes()) | set(from_sfz) | set(ours)):
        for velocity in VELOCITIES:
            every_turn = [file for turn in expected.choices(note, velocity) for file in turn]
            first_turn = [file for turn in expected.choices(note, velocity, False) for file in turn]
            if heard(from_sfz, note, velocity) != meant(every_turn):
                raise Failure(f"key {note} at {velocity}: polyphone's zones play other samples than {every_turn}")
            if heard(ours, note, velocity) != meant(first_turn):
                raise Failure(f"key {note} at {velocity}: the SoundFont's zones play other samples than {first_turn}")
    print(f"ok: polyphone read every region of {os.path.basename(sfz)} into zones of their keys and velocities, "
          f"the SoundFont's zones the same but for round robins")


CHECKS = {
    "hydrogen": check_hydrogen,
    "hydrogen_groove": check_hydrogen_groove,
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
        expected = Expectation(read_notes(notes))
        for name in expected.files():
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
