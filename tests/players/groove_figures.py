#!/usr/bin/env python3
"""The groove figures: what a musician's kits sound like through each player.

    groove_figures.py KITGEN SCRATCH [--verbose] [--jobs=N] LABEL=ZEVERIVE...

Run by hand (it takes minutes: every kit is rendered by every player for
each build). KITGEN is zeverive-kitgen, which writes the kits below, each
sample a tone of its own pitch; SCRATCH an empty directory of its own. Each
LABEL=ZEVERIVE is a build of the tool, measured in turn: an older one
without -i timidity gets the configuration an earlier README made by hand.

For each build it prints how many names get a note their drum may play,
how many layer groups (velocity layers, round robins, microphones of one
drum) come out as one instrument with each sample in its place, and per
player the hits of a General MIDI groove (every note 27-87 at velocities
30, 80 and 127) that play
    meant   a sample that fits the note, the layer meant for the velocity,
            every microphone of it together
    wrong   another sample, or another layer, or a part of the microphones
    silent  nothing, where the kit has a drum that fits the note
    paired  nothing, where the kit's drum fits the note only as the other
            of a pair of different sounds (a wood block's high and low
            notes, a whistle's short and long): no rule fills those
    stray   a sound where the kit has no drum that fits
    quiet   nothing, where nothing fits (as it should be)
A note fits a sample when the sample's drum plays it, or when the note is of
a kind whose notes share one drum (kicks, snares, toms, crashes, rides,
shakers) and the sample is of that kind. Where the table allows a sample
either of two notes of different sounds, the one the build gave it fits,
the other fits only as its pair. --verbose names every hit that is
not meant or quiet, and every name or group read wrong.
"""

import collections
import multiprocessing
import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_kit_folder as players  # noqa: E402
import sf2_reader  # noqa: E402
import sfz_reader  # noqa: E402
import signals  # noqa: E402

KICK = frozenset({35, 36})
SNARE = frozenset({38, 40})
TOM = frozenset({41, 43, 45, 47, 48, 50})
CRASH = frozenset({49, 57})
RIDE = frozenset({51, 59})
SHAKER = frozenset({70, 82})
SHARED_KINDS = (KICK, SNARE, TOM, CRASH, RIDE, SHAKER)
# No drum of its own: any note outside the groove's, or none.
OFF = frozenset({"off"})
GROOVE_NOTES = range(27, 88)
VELOCITIES = (30, 80, 127)
# A rendering plays a sound when it matches it this closely; a tone of
# another pitch stays near 0.
MATCH = 0.95
FINE_FRAMES = 8


def row(name, fits, group=None, layer=1, turn=1, microphone="", amplitude=0.7):
    return {"name": name, "fits": frozenset(fits), "group": group, "place": (layer, turn, microphone),
            "amplitude": amplitude}


def layers(prefix, words, fits, group, microphone="", low=0.3, high=0.85):
    """A velocity layer a word, softest first, louder as they rise."""
    step = (high - low) / max(1, len(words) - 1)
    return [row(f"{prefix}{word}", fits, group, k + 1, 1, microphone, low + k * step) for k, word in enumerate(words)]


# Kits as sample libraries, drum machines and musicians of several languages
# name their samples; a name stored as bytes is in Windows-1252.
KITS = {
    "acoustic_layers":
        layers("Kick ", ["Soft", "Med", "Hard"], KICK, "k") +
        layers("Snare v", ["1", "2", "3", "4"], SNARE, "s") +
        [row("Snare Rim", {37, 40}), row("HH Closed", {42}), row("HH Open", {46}), row("HH Pedal", {44}),
         row("Tom 1", TOM), row("Tom 2", TOM), row("Floor Tom", TOM), row('Crash 16"', CRASH), row("Ride", RIDE),
         row("Ride Bell", {53})],
    "multi_mic":
        [row("Kick In", KICK, "k", microphone="in"), row("Kick Out", KICK, "k", microphone="out"),
         row("Kick Sub", KICK, "k", microphone="sub"), row("Snare Top", SNARE, "s", microphone="top"),
         row("Snare Bottom", SNARE, "s", microphone="bottom"), row("Hat Closed", {42}), row("Hat Open", {46}),
         row("Rack Tom", TOM), row("Floor Tom", TOM), row("OH L", OFF), row("OH R", OFF), row("Room", OFF),
         row("Amb", OFF), row("Crash", CRASH), row("Ride", RIDE)],
    "round_robins":
        [row(f"Snare rr{k}", SNARE, "s", turn=k) for k in (1, 2, 3)] +
        [row(f"Kick Take {k}", KICK, "k", turn=k) for k in (1, 2)] +
        [row("Clap", {39}, "c"), row("Clap Alt", {39}, "c", turn=2),
         row("HH Closed RR1", {42}, "h"), row("HH Closed RR2", {42}, "h", turn=2), row("HH Open", {46}),
         row("Kick 1", KICK), row("Kick 2", KICK | OFF), row("Tom 6'", TOM)],
    "dynamics":
        [row("Snare pp", SNARE, "s", 2, amplitude=0.35), row("Snare mf", SNARE, "s", 3, amplitude=0.55),
         row("Snare ff", SNARE, "s", 4, amplitude=0.8), row("Snare Ghost", SNARE, "s", 1, amplitude=0.2),
         row("Ride Light", RIDE, "r", 1, amplitude=0.4), row("Ride Heavy", RIDE, "r", 2, amplitude=0.8),
         row("Tom vel 40", TOM, "t", 1, amplitude=0.4), row("Tom vel 100", TOM, "t", 2, amplitude=0.8),
         row("Kick", KICK, "k", 1, amplitude=0.5), row("Kick Accent", KICK, "k", 2, amplitude=0.85),
         row("Crash 18 Hard", CRASH), row("China", {52}), row("Splash", {55})],
    "dutch":
        [row("Basdrum", KICK), row("Snaartrom", SNARE), row("Kleine trom", SNARE), row("Hi-hat dicht", {42}),
         row("Hi-hat open", {46}), row("Hi-hat voet", {44}), row("Vloertom", TOM), row("Hoge tom", TOM),
         row("Crashbekken", CRASH), row("Ridebekken", RIDE), row("Koebel", {56}), row("Tamboerijn", {54}),
         row("Handklap", {39}), row("Houtblok", {76, 77})],
    "portuguese":
        [row("Bumbo", KICK), row("Caixa", SNARE), row("Chimbal fechado", {42}), row("Chimbal aberto", {46}),
         row("Chimbal pedal", {44}), row("Surdo", {86, 87} | TOM), row("Tom agudo", TOM),
         row("Prato ataque", CRASH), row("Prato conducao", RIDE), row("Pandeiro", {54}), row("Ganza", SHAKER),
         row("Apito", {71, 72}), row("Reco-reco", {73, 74}), row("Aro", {37}), row("Palmas", {39}),
         row("Cuica", {78, 79})],
    "swedish":
        [row("Baskagge", KICK), row("Virveltrumma", SNARE), row("Hi-hat stangd", {42}), row("Hi-hat oppen", {46}),
         row("Golvpuka", TOM), row("Hog puka", TOM), row("Crashcymbal", CRASH), row("Ridecymbal", RIDE),
         row("Koskalla", {56}), row("Tamburin", {54}), row("Handklapp", {39}), row("Kastanjetter", {85}),
         row("Vissla", {71, 72})],
    "percussion":
        [row("Conga Slap", OFF), row("Conga Open", {63}), row("Conga Mute", {62}), row("Tumba Open", {64}),
         row("Bell Tree", {84}), row("Cloche de vache", {56}), row("Jingle Bells", {83}), row("Bongo High", {60}),
         row("Bongo Low", {61}), row("Cajon", OFF), row("Triangle Mute", {80}), row("Triangle Open", {81}),
         row("Shaker", SHAKER), row("Quinto", {62, 63} | OFF), row("Guiro Long", {74}), row("Guiro Short", {73}),
         row("Castanets", {85})],
    "synth":
        [row("808 Kick", KICK), row("808 Bass", OFF), row("Sub Bass", OFF), row("Bass C2", OFF),
         row("Bass Synth", OFF), row("808 Snare", SNARE), row("808 Clap", {39}), row("808 CH", {42}),
         row("808 OH", {46}), row("Synth Lead", OFF), row("Pad Chord", OFF), row("808 Cowbell", {56}),
         row("808 Tom Lo", TOM)],
    "drum_machine":
        [row("BD", KICK), row("SD", SNARE), row("CH", {42}), row("OH", {46}), row("CP", {39}), row("LT", TOM),
         row("MT", TOM), row("HT", TOM), row("RS", {37}), row("CY", CRASH | {51}), row("CB", {56}),
         row("MA", {70}), row("CL", {75})],
    "hats_german":
        [row("Hi-Hat geschlossen", {42}), row("Hi-Hat offen", {46}), row("Hi-Hat halboffen", OFF),
         row("Hat Loose", OFF), row("Hi-Hat Fuss", {44}), row(b"H\xe4ngetom", TOM), row("Standtom", TOM),
         row("Grosse Trommel", KICK), row("Kleine Trommel", SNARE), row("Becken", CRASH),
         row("Kuhglocke", {56}), row("Schellenkranz", {54}), row("Rassel", {70})],
    "french_spanish":
        [row("Grosse caisse", KICK), row("Caisse claire", SNARE), row("Charleston ferme", {42}),
         row("Charleston ouvert", {46}), row("Tom basse", TOM), row("Cymbale crash", CRASH), row("Bombo", KICK),
         row("Caja", SNARE), row("Platillo ride", RIDE), row("Cencerro", {56}), row("Pandereta", {54}),
         row("Palmas", {39})],
    # Named as a multisampled library exports them: fields joined by
    # underscores, sizes, articulations.
    "library_export":
        layers("Kick_Dry_V", ["1", "2", "3"], KICK, "k") +
        layers("Snare_Center_", ["Soft", "Hard"], SNARE, "s") +
        [row("Snare_Rimshot", {37, 40}), row("HiHat_Closed_RR1", {42}, "h"),
         row("HiHat_Closed_RR2", {42}, "h", turn=2), row("HiHat_Open", {46}), row("HiHat_Pedal", {44}),
         row("Tom_Rack_1", TOM), row("Tom_Rack_2", TOM), row("Tom_Floor", TOM), row("Crash_16", CRASH),
         row("Crash_18", CRASH), row("Ride_Bow", RIDE), row("Ride_Bell", {53}), row("China_18", {52}),
         row("Splash_10", {55})],
    # A studio kit: two microphones of two layers, two microphones of two
    # round robins, toms by their place, overheads and a room.
    "studio_mics":
        layers("Kick In ", ["Soft", "Hard"], KICK, "k", "in") +
        layers("Kick Out ", ["Soft", "Hard"], KICK, "k", "out") +
        [row("Snare Top rr1", SNARE, "s", microphone="top"), row("Snare Top rr2", SNARE, "s", turn=2, microphone="top"),
         row("Snare Bot rr1", SNARE, "s", microphone="bottom"),
         row("Snare Bot rr2", SNARE, "s", turn=2, microphone="bottom"),
         row("Hat Closed", {42}), row("Hat Open", {46}), row("Hat Foot", {44}), row("Rack Tom Hi", TOM),
         row("Rack Tom Lo", TOM), row("Floor Tom", TOM), row("Overhead L", OFF), row("Overhead R", OFF),
         row("Room Mono", OFF), row("Crash L", CRASH), row("Ride", RIDE)],
    "electronic_pack":
        [row("909 Kick 01", KICK), row("909 Kick 02", KICK | OFF), row("909 Snare", SNARE), row("909 Clap", {39}),
         row("909 Rim", {37}), row("909 CH", {42}), row("909 OH", {46}), row("909 Tom Low", TOM),
         row("909 Tom Mid", TOM), row("909 Tom Hi", TOM), row("909 Crash", CRASH), row("909 Ride", RIDE),
         row("Perc Shaker", SHAKER), row("Perc Tambourine", {54}), row("Perc Cowbell", {56}),
         row("Sub Bass C1", OFF), row("FX Riser", OFF)],
}


def stored_name(sample):
    return sample["name"] if isinstance(sample["name"], bytes) else sample["name"].encode("cp1252")


def make_kits(kitgen, directory):
    os.makedirs(directory, exist_ok=True)
    for kit, samples in KITS.items():
        arguments = [kitgen.encode(), b"tones", os.path.join(directory, kit + ".drumkit").encode()]
        for sample in samples:
            arguments += [repr(round(sample["amplitude"], 3)).encode(), stored_name(sample)]
        subprocess.run(arguments, check=True)


# ---- what the tool says of each name -------------------------------------------

def listing(zeverive, kit_path):
    """[(file name, fifth field)] of `-l -i sf2`, in kit order."""
    out = subprocess.run([zeverive, "-l", "-i", "sf2", kit_path], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, cwd=os.path.dirname(kit_path)).stdout
    rows = []
    for line in out.split(b"\n"):
        fields = line.split(b"\t")
        if len(fields) == 5:
            rows.append((os.path.basename(fields[1].decode("utf-8", "replace")), fields[4].decode("utf-8", "replace")))
    return rows


def note_of(field):
    found = re.match(r"(\d+)", field)
    return int(found.group(1)) if found else None


def place_of(field):
    layer = re.search(r"layer (\d+) of", field)
    turn = re.search(r"round robin (\d+) of", field)
    microphone = re.search(r"microphone (\w+)", field)
    return (int(layer.group(1)) if layer else 1, int(turn.group(1)) if turn else 1,
            microphone.group(1) if microphone else "")


def note_right(note, fits):
    off = note is None or note not in GROOVE_NOTES
    return note in fits or ("off" in fits and off)


def name_figures(kit, samples, fields, verbose):
    """(names right, names, groups right, groups)."""
    right = 0
    for sample, (_, field) in zip(samples, fields):
        if note_right(note_of(field), sample["fits"]):
            right += 1
        elif verbose:
            print(f"  {kit}: {sample['name']!r} -> {field}")
    groups = collections.defaultdict(list)
    for index, sample in enumerate(samples):
        if sample["group"]:
            groups[sample["group"]].append(index)
    groups_right = 0
    for group, members in groups.items():
        notes = {note_of(fields[i][1]) for i in members}
        others = [i for i in range(len(samples)) if i not in members and note_of(fields[i][1]) in notes]
        placed = all(place_of(fields[i][1]) == samples[i]["place"] for i in members)
        if len(notes) == 1 and not others and placed and note_right(notes.pop(), samples[members[0]]["fits"]):
            groups_right += 1
        elif verbose:
            print(f"  {kit}: group {group}: " + ", ".join(f"{samples[i]['name']}={fields[i][1]}" for i in members))
    return right, len(samples), groups_right, len(groups)


# ---- what each hit of the groove must play -------------------------------------

def fits_note(fits, note):
    if note in fits:
        return True
    drums = fits - OFF
    return any(note in kind and drums and drums <= kind for kind in SHARED_KINDS)


def fits_only_as_pair(fits, note, given):
    """The note is one of the sample's notes, but of a pair of different
    sounds of which the build gave it the other."""
    drums = fits - OFF
    return (note in drums and note != given and given in drums and
            not any(note in kind and given in kind for kind in SHARED_KINDS))


class Truth:
    """The sounds of a kit (a sample, or the microphones of one take
    together, as frozensets of file names) and which of them a hit may play;
    notes: the note the build gave each sample."""

    def __init__(self, samples, files, notes):
        self.samples = samples
        self.files = files
        self.notes = notes
        takes = collections.defaultdict(list)
        for sample, file in zip(samples, files):
            key = (sample["group"], sample["place"][:2]) if sample["group"] else (file, None)
            takes[key].append(file)
        self.take_of = {}
        for key, members in takes.items():
            for file in members:
                self.take_of[file] = frozenset(members)
        self.sounds = sorted(set(self.take_of.values()) | {frozenset({file}) for file in files}, key=sorted)

    def paired(self, note):
        return any(fits_only_as_pair(sample["fits"], note, given) for sample, given in zip(self.samples, self.notes))

    def meant(self, note, velocity):
        """The sounds a hit may play: one take of each fitting drum, at the
        layer of the velocity (each layer an even share of 0-127)."""
        layer_count = collections.Counter()
        for sample in self.samples:
            if sample["group"]:
                layer_count[sample["group"]] = max(layer_count[sample["group"]], sample["place"][0])
        meant = set()
        for sample, file, given in zip(self.samples, self.files, self.notes):
            if not fits_note(sample["fits"], note) or fits_only_as_pair(sample["fits"], note, given):
                continue
            if sample["group"] and sample["place"][0] != velocity * layer_count[sample["group"]] // 128 + 1:
                continue
            meant.add(self.take_of[file])
        return meant


class Tally:
    OUTCOMES = ("meant", "wrong", "silent", "paired", "stray", "quiet")

    def __init__(self):
        self.counts = collections.Counter()
        self.notes = []

    def add(self, outcome, kit, note, velocity, what=""):
        self.counts[outcome] += 1
        if outcome not in ("meant", "quiet", "paired"):
            self.notes.append(f"{kit} note {note} at {velocity}: {outcome} {what}".rstrip())


def judge_played(tally, kit, truth, note, velocity, played):
    """played: a set of frozensets of files (the turns a hit may take), or
    empty for silence."""
    meant = truth.meant(note, velocity)
    if not played:
        outcome = "silent" if meant else "paired" if truth.paired(note) else "quiet"
        tally.add(outcome, kit, note, velocity, f"(fits: {sorted(sorted(sound) for sound in meant)})" if meant else "")
    elif not meant and truth.paired(note):
        tally.add("wrong", kit, note, velocity, f"{sorted(sorted(sound) for sound in played)} on a pair's other note")
    elif not meant:
        tally.add("stray", kit, note, velocity, f"{sorted(sorted(sound) for sound in played)}")
    elif all(sound in meant for sound in played):
        tally.add("meant", kit, note, velocity)
    else:
        tally.add("wrong", kit, note, velocity, f"{sorted(sorted(sound) for sound in played)}, "
                                                f"meant one of {sorted(sorted(sound) for sound in meant)}")


def judge_rendering(tally, kit, truth, rendered, hits, schedule, folder, prepare=lambda values: values):
    samples = {file: prepare(signals.read_wav(os.path.join(folder, file))[0]) for file in truth.files}
    mixes = {sound: signals.mixed([samples[file] for file in sound]) for sound in truth.sounds}
    hold = schedule.hold_ms * players.RATE_HZ // 1000
    for index, hit in enumerate(hits):
        frame = schedule.hit_frames[index]
        if signals.peak(rendered, frame, hold) <= players.SILENCE:
            judge_played(tally, kit, truth, hit.note, hit.velocity, set())
            continue
        best, sound = max((signals.best_correlation(mix, rendered, frame, FINE_FRAMES), sorted(sound))
                          for sound, mix in mixes.items())
        heard = frozenset(sound) if best >= MATCH else frozenset({f"something else ({best:.2f})"})
        judge_played(tally, kit, truth, hit.note, hit.velocity, {heard})


def sfz_played(folder, regions, note, velocity):
    turns = collections.defaultdict(set)
    for region in regions:
        if int(region["key"]) == note and int(region.get("lovel", 0)) <= velocity <= int(region.get("hivel", 127)):
            turns[int(region.get("seq_position", 1))].add(players.inside_folder(folder, folder, region["sample"]))
    return {frozenset(files) for files in turns.values()}


# ---- one build -------------------------------------------------------------------

Hit = collections.namedtuple("Hit", "note velocity")


def old_timidity_config(zeverive, kit_path, folder, kit):
    """What an earlier README had the user write by hand."""
    notes = [note_of(field) for _, field in listing(zeverive, kit_path)]
    with open(os.path.join(folder, kit + ".cfg"), "w", encoding="utf-8") as config:
        config.write("drumset 0\n" + "".join(f" {note} %font {kit}.sf2 128 0 {note}\n"
                                             for note in notes if note is not None))


def measure_kit(job):
    """(name figures, {player: Tally}) of one kit with one build."""
    label, zeverive, kits, scratch, kit, verbose = job
    samples = KITS[kit]
    root = os.path.join(scratch, label, kit)
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    tallies = {}
    hits = [Hit(note, velocity) for note in GROOVE_NOTES for velocity in VELOCITIES]
    kit_path = os.path.join(kits, kit + ".drumkit")
    fields = listing(zeverive, kit_path)
    if len(fields) != len(samples):
        raise players.Failure(f"{kit}: {len(fields)} samples listed, {len(samples)} in the kit")
    names = name_figures(kit, samples, fields, verbose)
    files = [file for file, _ in fields]
    truth = Truth(samples, files, [note_of(field) for _, field in fields])
    out = os.path.join(root, "out")
    has_timidity = subprocess.run([zeverive, "-l", "-i", "timidity", kit_path], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0
    formats = "hydrogen,drumgizmo,sf2,sfz" + (",timidity" if has_timidity else "")
    subprocess.run([zeverive, "-i", formats, "-d", out, kit_path], stdout=subprocess.DEVNULL, check=True)
    folder = os.path.join(out, kit)
    if not has_timidity:
        old_timidity_config(zeverive, kit_path, folder, kit)
    longest = max(len(signals.read_wav(os.path.join(folder, file))[0]) for file in files)

    def schedule():
        return signals.HitSchedule([longest] * len(hits), players.GAP_MS)

    def scratch_for(player):
        path = os.path.join(root, f"scratch-{player}")
        os.makedirs(path)
        return path

    def judged(player, rendered, at, prepare=lambda values: values):
        tallies[player] = Tally()
        judge_rendering(tallies[player], kit, truth, rendered, hits, at, folder, prepare)

    at = schedule()
    judged("FluidSynth, channel 10", players.render_fluidsynth(folder, hits, at, scratch_for("fluidsynth")), at,
           signals.fluidsynth_low_pass)
    judged("TiMidity++", players.render_timidity(folder, hits, at, scratch_for("timidity")), at)
    channels = players.render_drumgizmo(folder, hits, at, scratch_for("drumgizmo"))
    judged("DrumGizmo", [sum(values) for values in zip(*channels)], at)
    at = schedule()
    judged("Hydrogen (h2cli)", players.render_hydrogen_groove(folder, hits, at, scratch_for("hydrogen")), at)

    regions = sfz_reader.read(players.only_file_ending(folder, ".sfz"))
    tallies["SFZ, strict reader"] = Tally()
    for hit in hits:
        judge_played(tallies["SFZ, strict reader"], kit, truth, hit.note, hit.velocity,
                     sfz_played(folder, regions, hit.note, hit.velocity))
    zones = sf2_reader.zones_by_key(polyphone_convert(folder, scratch_for("polyphone")))
    pcm_files = {players.pcm_bytes(os.path.join(folder, file)).rstrip(b"\0"): file for file in files}
    tallies["SFZ through Polyphone"] = Tally()
    for hit in hits:
        judge_played(tallies["SFZ through Polyphone"], kit, truth, hit.note, hit.velocity,
                     polyphone_played(truth, zones, pcm_files, hit.note, hit.velocity))
    return names, tallies


def polyphone_played(truth, zones, pcm_files, note, velocity):
    """The files of the zones Polyphone made for the key and velocity, as
    the sound of a hit. It keeps a drum's round robins as zones side by
    side: where the zones are the turns of meant takes, the hit plays one
    of them."""
    files = frozenset(pcm_files.get(data.rstrip(b"\0"), "an unknown sample")
                      for velocities, data in zones.get(note, []) if velocity in velocities)
    if not files:
        return set()
    played = {files}
    for sound in truth.meant(note, velocity):
        turns = {take for take in truth.take_of.values() if take & files}
        if sound <= files and frozenset().union(*turns) == files and all(
                take in truth.meant(note, velocity) for take in turns):
            return {sound}
    return played


def polyphone_convert(folder, scratch):
    polyphone = players.need("polyphone", "polyphone")
    sfz = players.only_file_ending(folder, ".sfz")
    runtime = os.path.join(scratch, "runtime")
    os.makedirs(runtime, mode=0o700)
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime, HOME=scratch)
    status, output = players.run([polyphone, "-1", "-i", sfz, "-d", scratch, "-o", "from_sfz"], environment)
    converted = os.path.join(scratch, "from_sfz.sf2")
    if status != 0 or not os.path.isfile(converted):
        raise players.Failure(f"polyphone could not convert {sfz} (status {status}):\n{output}")
    return converted


def main(arguments):
    verbose = "--verbose" in arguments
    jobs = next((int(argument[7:]) for argument in arguments if argument.startswith("--jobs=")), 1)
    arguments = [argument for argument in arguments if argument != "--verbose" and not argument.startswith("--jobs=")]
    if len(arguments) < 3 or not all("=" in build for build in arguments[2:]):
        print(__doc__, file=sys.stderr)
        return 2
    kitgen, scratch = arguments[:2]
    kits = os.path.join(scratch, "kits")
    make_kits(kitgen, kits)
    samples = sum(len(samples) for samples in KITS.values())
    print(f"{len(KITS)} kits, {samples} samples; the groove: notes {GROOVE_NOTES[0]}-{GROOVE_NOTES[-1]} at "
          f"velocities {', '.join(map(str, VELOCITIES))}, {len(GROOVE_NOTES) * len(VELOCITIES)} hits a kit")
    for build in arguments[2:]:
        label, _, zeverive = build.partition("=")
        work = [(label, os.path.abspath(zeverive), kits, scratch, kit, verbose) for kit in KITS]
        try:
            with multiprocessing.Pool(jobs) as pool:
                measured = pool.map(measure_kit, work)
        except (players.Failure, players.Skip, sfz_reader.Malformed, sf2_reader.Malformed) as failure:
            print(f"{label}: FAILED: {failure}")
            return 1
        names = [sum(figures[k] for figures, _ in measured) for k in range(4)]
        print(f"{label}: names mapped right {names[0]} of {names[1]}; layer groups right {names[2]} of {names[3]}")
        print(f"| {label} | " + " | ".join(Tally.OUTCOMES) + " |")
        for player in measured[0][1]:
            counts = sum((tallies[player].counts for _, tallies in measured), collections.Counter())
            print(f"| {player} | " + " | ".join(str(counts[outcome]) for outcome in Tally.OUTCOMES) + " |")
            if verbose:
                for _, tallies in measured:
                    for line in tallies[player].notes:
                        print(f"    {player}: {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
