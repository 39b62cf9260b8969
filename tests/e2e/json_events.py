#!/usr/bin/env python3
"""Reads the tool's --json events against its text, mode by mode.

    json_events.py [--runner WINE] ZEVERIVE ZEVERIVE_EVENTS ZEVERIVE_KITGEN ZEVERIVE_KITDAMAGE

For every case of the table below the same command runs twice, with and
without --json, on fresh copies of the same kits, and each line of JSON
is checked:
  - it parses, as one object with a known "event" and only the keys its
    catalogue rows name, and only the last one carries "status", the run's
    exit status;
  - the text run's output is exactly the lines the events make when each
    event's fields are put into its catalogue row's template (an event said
    only to scripts aside), so every field holds what the text shows;
  - both runs write the same files, and exit with the same status;
  - a conversion reads each kit again as -t does: after test_begins come
    exactly the events -t gives for that kit, to its verdict;
  - a conversion's samples carry what the listing's lines of the same
    command give them (seconds and, with -i, the note);
  - under -t a kit read through and found damaged ends "damaged", one
    that could not be read "failed", with a verdict that says it wasn't read.
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

ALL_FORMATS = "hydrogen,drumgizmo,sf2,sfz,timidity"


def hostile_kit(path):
    """A kit whose names hold what JSON must escape or can't hold as they
    are: quotes, backslashes, controls, bytes that are not UTF-8."""
    names = [b'quo"te\\back', b"ctl\x01\x1f\x7f", b"caf\xe9", b"\xff\xfe", "\u2013dash".encode(), b"snare 1"]
    entries = b""
    for index, name in enumerate(names):
        values = 20 + index
        entries += name.ljust(32, b"\0") + b"\0\0\0" + struct.pack("<i", values) + bytes(range(2 * values))
    # An empty entry, and a sample the end of the file cuts.
    entries += b"empty".ljust(32, b"\0") + b"\0\0\0" + struct.pack("<i", 0)
    entries += b"cut".ljust(32, b"\0") + b"\0\0\0" + struct.pack("<i", 400) + b"\1" * 100
    head = b"VRKN" + struct.pack("<i", len(names) + 3) + b"\0" * 152 + b"\0" * 24
    with open(path, "wb") as out:
        out.write(head + entries)


def make_kits(directory, kitgen, kitdamage):
    kits = {}
    plain = os.path.join(directory, "plain")
    os.makedirs(plain)
    subprocess.run([kitgen, "demo", os.path.join(plain, "demo.drumkit")], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([kitgen, "synthetic", os.path.join(plain, "synthetic.drumkit"), "5", "300", "Snare "],
                   check=True, stdout=subprocess.DEVNULL)
    hostile_kit(os.path.join(plain, "hostile.drumkit"))
    kits["plain"] = plain
    seeds = os.path.join(directory, "seeds")
    os.makedirs(seeds)
    subprocess.run([kitgen, "seeds", seeds], check=True, stdout=subprocess.DEVNULL)
    kits["seeds"] = seeds
    damaged = os.path.join(directory, "damaged")
    os.makedirs(damaged)
    subprocess.run([kitdamage, "kits", "11", "12", damaged], check=True, stdout=subprocess.DEVNULL)
    kits["damaged"] = damaged
    pages = os.path.join(directory, "pages")
    os.makedirs(pages)
    subprocess.run([kitgen, "code-pages", pages], check=True, stdout=subprocess.DEVNULL)
    kits["pages"] = pages
    with open(os.path.join(directory, "map.notes"), "w") as out:
        out.write("40 snare*\n99 nothing here\n37 Snare 1*\n")
    return kits


# name, arguments, the kits' folder
CASES = [
    ("default", [], "plain"),
    ("verbose", ["-v"], "seeds"),
    ("kit folders", ["-k"], "plain"),
    ("list", ["-l"], "plain"),
    ("list kit folders", ["-l", "-k"], "seeds"),
    ("instruments", ["-i", ALL_FORMATS], "plain"),
    ("note map", ["-i", "hydrogen,sf2", "-m", "{map}"], "plain"),
    ("list notes", ["-l", "-i", "sfz", "-m", "{map}"], "plain"),
    ("test", ["-t"], "damaged"),
    ("test seeds", ["-t", "-v"], "seeds"),
    ("recover", ["-r"], "damaged"),
    ("recover list", ["-r", "-l"], "damaged"),
    ("recover instruments", ["-r", "-k", "-i", ALL_FORMATS], "seeds"),
    ("convert damaged", [], "damaged"),
    ("code page", ["-k", "-c", "1251"], "pages"),
    ("test code page", ["-t", "-c", "932"], "pages"),
    ("list code page", ["-l", "-c", "932"], "pages"),
]


def load_rows(events_tool):
    printed = subprocess.run([events_tool, "rows"], check=True, stdout=subprocess.PIPE).stdout
    rows = {}
    for line in printed.decode().splitlines():
        row = json.loads(line)
        rows.setdefault(row["name"], []).append(row)
    return rows


def template_keys(text):
    keys = []
    at = text.find("{")
    while at != -1:
        end = text.find("}", at)
        keys.append(text[at + 1:end])
        at = text.find("{", end)
    return keys


def utf8_rule(stored):
    """The bytes as UTF-8 where they are, each other byte as Windows-1252."""
    text = ""
    at = 0
    while at < len(stored):
        for length in (4, 3, 2, 1):
            try:
                text += stored[at:at + length].decode("utf-8")
                at += length
                break
            except UnicodeDecodeError:
                continue
        else:
            try:
                text += stored[at:at + 1].decode("cp1252")
            except UnicodeDecodeError:
                text += "_"  # a byte Windows-1252 leaves undefined
            at += 1
    return text


def bytes_of(value):
    """The bytes the JSON's reading of them came from: each character that
    Windows-1252 has, one byte, any other as UTF-8."""
    out = b""
    for c in value:
        # A byte Windows-1252 leaves undefined, as UNDEFINED gives it: Windows
        # reads it as the C1 control of its number.
        if c in "\ufffd\x81\x8d\x8f\x90\x9d":
            out += b"_"
            continue
        try:
            out += c.encode("cp1252") if ord(c) >= 0x80 else c.encode()
        except UnicodeEncodeError:
            out += c.encode()
    return out


def forms_of(key, row, event):
    """Every text a field may print as: a name or path in its stored bytes
    or as UTF-8, with controls as '?' where the line shows them so."""
    value = event.get(key)
    if key == "note":
        if row["name"] == "listed_sample":
            return [b""] if value is None else [b"\t" + value.encode()]
        if row["name"] == "note_map_line":
            return [b"no note"] if value is None else [b"note " + event["note_text"].encode()]
        return [event["note_text"].encode()]
    if isinstance(value, bool) or value is None:
        return []
    if isinstance(value, int):
        return [str(value).encode()]
    forms = [value.encode()]
    if key == "name" and "stored" in event:
        # Printed as stored, or (in kit folders) as UTF-8 by the rule of
        # UTF-8 kept and other bytes read as Windows-1252.
        stored = bytes.fromhex(event["stored"])
        forms.append(stored)
        forms.append(utf8_rule(stored).encode())
    forms.append(bytes_of(value))
    # A Windows log to a pipe is in the ANSI code page, '?' for what it lacks.
    forms.append(value.encode("cp1252", errors="replace"))
    more = []
    for form in forms:
        more.append(bytes(b if b >= 0x20 and b != 0x7F else 0x3F for b in form))
    return forms + more


def lines_of(row, event):
    """Every text the row can make of the event's fields."""
    texts = [b""]
    at = 0
    text = row["text"]
    for key in template_keys(text):
        start = text.index("{" + key + "}", at)
        literal = text[at:start].encode()
        texts = [t + literal + form for t in texts for form in forms_of(key, row, event)]
        at = start + len(key) + 2
    return [t + text[at:].encode() for t in texts]


class Failures:
    def __init__(self):
        self.found = []

    def add(self, case, message):
        self.found.append(f"{case}: {message}")


def check_objects(case, events, status, rows, failures):
    for number, event in enumerate(events):
        name = event.get("event")
        if name not in rows:
            failures.add(case, f"line {number + 1}: unknown event {event!r}")
            continue
        allowed = {"event", "status"}
        for row in rows[name]:
            allowed |= set(row["fields"].split())
        extra = set(event) - allowed
        if extra:
            failures.add(case, f"line {number + 1}: {name} has keys {sorted(extra)} its rows don't name")
        last = number + 1 == len(events)
        if last and event.get("status") != status:
            failures.add(case, f"the last event carries status {event.get('status')!r}, the run ended {status}")
        if not last and "status" in event:
            failures.add(case, f"line {number + 1}: a status before the last event")


# The bytes Windows-1252 leaves undefined, which a JSON string, read by
# that code page, gives as '_'.
UNDEFINED = bytes.maketrans(b"\x81\x8d\x8f\x90\x9d", b"_____")


def check_against_text(case, events, text, rows, testing, failures):
    text = text.translate(UNDEFINED)
    at = 0
    in_test = False
    for number, event in enumerate(events):
        # What a conversion's second reading says is for scripts alone.
        if event.get("event") == "test_begins":
            in_test = True
        if in_test:
            in_test = event.get("event") != "verdict"
            continue
        candidates = rows.get(event.get("event"), [])
        if all(row["json_only"] for row in candidates):
            continue
        made = None
        for row in candidates:
            if not set(template_keys(row["text"])) <= set(row["fields"].split()):
                continue  # a line of words the script isn't given
            for line in lines_of(row, event):
                line = line.translate(UNDEFINED)
                if line and text.startswith(line, at):
                    made = line
                    break
            if made is not None:
                break
        if made is None:
            # The verdict on a kit a test could not read is said to scripts alone.
            if event["event"] == "verdict" and testing and event.get("read") is False:
                continue
            rest = text[at:at + 200]
            failures.add(case, f"line {number + 1}: {event!r} makes no line the text has here: {rest!r}")
            return
        at += len(made)
    if at != len(text):
        failures.add(case, f"the text goes on past the events: {text[at:at + 200]!r}")


RUNNER = []


def run(tool, arguments, work):
    done = subprocess.run(RUNNER + [tool] + arguments, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=120)
    return done.returncode, done.stdout


def tree(directory):
    found = {}
    for root, _, files in os.walk(directory):
        for f in files:
            path = os.path.join(root, f)
            with open(path, "rb") as handle:
                found[os.path.relpath(path, directory)] = handle.read()
    return found


def check_offsets(case, events, work, failures):
    """Each sample's head holds its stored name at its offset, its data
    follows the head, and a file written holds the bytes found there."""
    kit = b""
    written = tree(work)
    for number, event in enumerate(events):
        if event["event"] == "kit_opened":
            with open(os.path.join(work, event["path"]), "rb") as handle:
                kit = handle.read()
            if event["bytes"] != len(kit):
                failures.add(case, f"{event['path']}: bytes {event['bytes']}, the file holds {len(kit)}")
        if event["event"] not in ("sample", "listed_sample"):
            continue
        head = kit[event["offset"]:event["offset"] + 32].split(b"\0")[0]
        stored = bytes.fromhex(event["stored"]) if "stored" in event else event["name"].encode()
        if head != stored or event["data_offset"] != event["offset"] + 39:
            failures.add(case, f"{event!r}: the kit holds {head!r} there")
        data = kit[event["data_offset"]:event["data_offset"] + event["bytes"]]
        data += bytes(event["bytes"] - len(data))
        wav = written.get(os.path.normpath(event["path"]))
        # A file there before holds an earlier sample's data.
        after = events[number + 1] if number + 1 < len(events) else {}
        if after.get("event") == "file_exists":
            continue
        if event["event"] == "sample" and wav is not None and wav[len(wav) - event["bytes"]:] != data:
            failures.add(case, f"{event['path']} doesn't hold the data at byte {event['data_offset']}")


def kit_events(events):
    """Each kit's events after its kit_opened, up to its kit_end, by its path."""
    found = {}
    kit = None
    for event in events:
        if event["event"] == "kit_opened":
            kit = event["path"]
            found[kit] = []
        elif event["event"] == "kit_end":
            kit = None
        elif kit is not None:
            found[kit].append(event)
    return found


def test_readings(events):
    """Each kit's second reading in a conversion: from test_begins to its
    verdict, both left out of the first and kept in the second."""
    found = {}
    for kit, own in kit_events(events).items():
        names = [event["event"] for event in own]
        if "test_begins" not in names:
            continue
        start = names.index("test_begins") + 1
        end = names.index("verdict", start) + 1
        found[kit] = own[start:end]
    return found


def check_test_outcomes(case, events, failures):
    """Under -t: damaged for a kit read through and found damaged, failed
    for one that could not be read, whose verdict says so."""
    verdict = None
    for event in events:
        if event["event"] == "verdict":
            verdict = event
        if event["event"] != "kit_end":
            continue
        if verdict is None:
            failures.add(case, f"{event['path']}: no verdict")
            continue
        expected = "done" if verdict["intact"] else "damaged" if verdict["read"] else "failed"
        if event["outcome"] != expected:
            failures.add(case, f"{event['path']}: outcome {event['outcome']}, verdict {verdict}")
        verdict = None


def check_listed_fields(case, events, listed, failures):
    """The samples of a conversion as its listing names them: the listing
    of the same command names these samples with these lengths and notes."""
    listed_samples = {kit: [e for e in own if e["event"] == "listed_sample"] for kit, own in kit_events(listed).items()}
    # A kit that ended the run names the samples up to where it stopped.
    stopped = {e["path"] for e in events if e["event"] == "kit_end" and e["outcome"] in ("fatal", "interrupted")}
    for kit, own in kit_events(events).items():
        samples = [e for e in own if e["event"] == "sample"]
        by_listing = listed_samples.get(kit, [])
        if kit in stopped:
            by_listing = by_listing[:len(samples)]
        keys = ("name", "path", "bytes", "seconds", "note")
        made = [{k: e.get(k) for k in keys} for e in samples]
        wanted = [{k: e.get(k) for k in keys} for e in by_listing]
        if made != wanted:
            failures.add(case, f"{kit}: samples {made[:3]}..., the listing names {wanted[:3]}...")


def run_case(tool, rows, kits, scratch, case, failures):
    name, arguments, folder = case
    arguments = [a.format(map=os.path.join(scratch, "map.notes")) for a in arguments]
    outputs = {}
    for form in ("text", "json"):
        work = tempfile.mkdtemp(dir=scratch)
        shutil.copytree(kits[folder], os.path.join(work, "kits"))
        before = set(tree(work))
        given = (["--json"] if form == "json" else []) + arguments + ["kits/*.drumkit"]
        status, output = run(tool, given, work)
        written = {k: v for k, v in tree(work).items() if k not in before}
        outputs[form] = (status, output, written)
        if form == "json":
            json_work = work
    text_status, text, text_files = outputs["text"]
    # Text on Windows ends its lines as the CRT's text mode does.
    if RUNNER:
        text = text.replace(b"\r\n", b"\n")
    json_status, lines, json_files = outputs["json"]
    if text_status != json_status:
        failures.add(name, f"status {text_status} without --json, {json_status} with it")
    if text_files != json_files:
        failures.add(name, "--json wrote other files: " + ", ".join(sorted(set(text_files) ^ set(json_files))))
    if not lines.endswith(b"\n") or b"\r" in lines:
        failures.add(name, "the JSON lines don't each end in LF alone")
    try:
        events = [json.loads(line) for line in lines.decode("utf-8").split("\n")[:-1]]
    except (UnicodeDecodeError, json.JSONDecodeError) as error:
        failures.add(name, f"a line is no JSON in UTF-8: {error}")
        return
    check_objects(name, events, json_status, rows, failures)
    check_offsets(name, events, json_work, failures)
    testing = "-t" in arguments
    check_against_text(name, events, text, rows, testing, failures)
    if testing:
        check_test_outcomes(name, events, failures)
    if not testing and "-l" not in arguments:
        # A kit that ended the run has no verdict: the run is over.
        opened = [e["path"] for e in events
                  if e["event"] == "kit_end" and e["outcome"] not in ("fatal", "interrupted")]
        given = test_readings(events)
        if sorted(given) != sorted(opened):
            failures.add(name, f"test readings of {sorted(given)}, kits opened {sorted(opened)}")
        work = tempfile.mkdtemp(dir=scratch)
        shutil.copytree(kits[folder], os.path.join(work, "kits"))
        code_page = arguments[arguments.index("-c"):arguments.index("-c") + 2] if "-c" in arguments else []
        _, tested = run(tool, ["--json", "-t"] + code_page + ["kits/*.drumkit"], work)
        expected = kit_events([json.loads(line) for line in tested.decode().splitlines()])
        for kit, reading in given.items():
            if expected.get(kit) != reading:
                failures.add(name, f"{kit}: read as {reading}, -t gives {expected.get(kit)}")
        # The listing of the same command, on the kits as they were.
        work = tempfile.mkdtemp(dir=scratch)
        shutil.copytree(kits[folder], os.path.join(work, "kits"))
        _, listing = run(tool, ["--json", "-l"] + arguments + ["kits/*.drumkit"], work)
        check_listed_fields(name, events, [json.loads(line) for line in listing.decode().splitlines()], failures)


# arguments, what the only line must be (its status included)
COMMAND_LINES = [
    (["--json", "-x", "kit.drumkit"], {"event": "usage_error", "status": 2}),
    (["-x", "--json", "kit.drumkit"], {"event": "usage_error", "status": 2}),
    (["--json", "-t", "-k", "kit.drumkit"], {"event": "usage_error", "status": 2}),
    (["--json"], {"event": "usage_error", "message": "no pattern given", "status": 2}),
    (["--json", "nothing*.drumkit"], {"event": "usage_error", "message": "no file matches the pattern", "status": 2}),
]


def check_command_lines(tool, scratch, failures):
    for arguments, expected in COMMAND_LINES:
        status, output = run(tool, arguments, scratch)
        lines = output.decode().splitlines()
        case = " ".join(arguments)
        if status != 2 or len(lines) != 1:
            failures.add(case, f"status {status}, {len(lines)} lines: {output!r}")
            continue
        event = json.loads(lines[0])
        if {k: event.get(k) for k in expected} != expected or not isinstance(event.get("message"), str):
            failures.add(case, f"{event!r}")
        if "message" not in expected:
            _, text = run(tool, [a for a in arguments if a != "--json"], scratch)
            if text.decode().replace("\r\n", "\n") != event["message"] + "\n":
                failures.add(case, f"message {event['message']!r}, the text says {text!r}")
    # Help and version are the same words with --json.
    for asked in (["-h"], ["-V"], ["-c", "1251", "-V"]):
        plain = run(tool, asked, scratch)
        for arguments in (["--json"] + asked, asked + ["--json"]):
            if run(tool, arguments, scratch) != plain:
                failures.add(" ".join(arguments), "differs from " + " ".join(asked))


def main():
    arguments = sys.argv[1:]
    if len(arguments) == 6 and arguments[0] == "--runner":
        RUNNER.append(arguments[1])
        arguments = arguments[2:]
    if len(arguments) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    tool, events_tool, kitgen, kitdamage = (os.path.abspath(a) for a in arguments)
    rows = load_rows(events_tool)
    failures = Failures()
    scratch = tempfile.mkdtemp(prefix="json-events-")
    try:
        kits = make_kits(scratch, kitgen, kitdamage)
        for case in CASES:
            run_case(tool, rows, kits, scratch, case, failures)
        check_command_lines(tool, scratch, failures)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures.found:
        print(failure)
    print(f"{len(CASES)} modes and {len(COMMAND_LINES)} command lines read: {len(failures.found)} failures")
    return 1 if failures.found else 0


if __name__ == "__main__":
    sys.exit(main())
