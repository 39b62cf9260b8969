#!/usr/bin/env python3
"""Writes the benchmark's results as Markdown from what bench/run measured.

    report.py RESULTS_DIR OUT.md full|smoke

Every figure comes from the files bench/run left in RESULTS_DIR; nothing is
assumed. In smoke mode the goals are shown but not judged: the workloads are
too small to say anything about speed.
"""
import json
import os
import re
import statistics
import sys

CONTENDERS = [
    ("zeverive", "ZEVERIVE"),
    ("floor-plain", "floor, exclusive create"),
    ("floor-complete", "floor, complete-or-absent"),
    ("cp", "`cp` of the kits"),
    ("split", "`split --bytes=<entry size>`"),
    ("python", "Python `wave` script"),
    ("by-hand", "`dd` + `sox` per sample"),
]
MIB = 1024 * 1024
TIME_GOAL = 1.10
INSTRUMENT_GOAL = 1.10


def read_tsv(path):
    with open(path) as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


def read_facts(path):
    facts = {}
    with open(path) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            facts[key] = value
    return facts


def times(results, workload, contender):
    collected = []
    folder = os.path.join(results, "time")
    for name in sorted(os.listdir(folder)):
        if name.startswith(f"{workload}.{contender}.r") and name.endswith(".json"):
            with open(os.path.join(folder, name)) as f:
                collected += json.load(f)["results"][0]["times"]
    return collected


def quartiles(values):
    if len(values) < 2:
        return values[0], values[0]
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], q[2]


def max_rss_kib(results, workload, program):
    peaks = []
    folder = os.path.join(results, "mem")
    for name in sorted(os.listdir(folder)):
        if name.startswith(f"{workload}.{program}."):
            with open(os.path.join(folder, name)) as f:
                found = re.search(r"Maximum resident set size \(kbytes\): (\d+)", f.read())
            if found:
                peaks.append(int(found.group(1)))
    return max(peaks) if peaks else None


def strace_counts(path):
    counts = {}
    with open(path) as f:
        for line in f:
            fields = line.split()
            if len(fields) in (5, 6) and fields[0][0].isdigit() and fields[-1] != "total":
                counts[fields[-1]] = counts.get(fields[-1], 0) + int(fields[3])
    return counts


def per_sample(results, workload, tag, samples):
    """Calls per sample after taking away what the same program makes on an empty kit."""
    full = strace_counts(os.path.join(results, "strace", f"{workload}.{tag}.txt"))
    empty = strace_counts(os.path.join(results, "strace", f"empty.{tag}.txt"))
    names = set(full) | set(empty)
    by_name = {n: (full.get(n, 0) - empty.get(n, 0)) / samples for n in names}
    return sum(by_name.values()), by_name, sum(full.values())


def fmt_seconds(value):
    return f"{value * 1000:.1f} ms" if value < 10 else f"{value:.2f} s"


def verdict(met, judged):
    if not judged:
        return "not judged (smoke)"
    return "met" if met else "**missed**"


def page_section(add, path, facts, judged):
    """The page against the native tool, from one run of bench/page_timing.js compare."""
    with open(path) as f:
        compared = json.load(f)
    browsers = ", ".join(name for name in (compared["chromium"], compared.get("firefox")) if name)
    runs = compared["runs"]
    smaller = (f" Every sample {compared['divide']} times smaller than the goals' kits (a smoke run)."
               if compared.get("divide", 1) != 1 else "")
    add(f"`bench/page_timing.js compare`: the page (`zeverive.html` of this build, from `file://`) in"
        f" {browsers}{' and WebKitGTK' if any(w['browser'] == 'webkit' for w in compared['workloads']) else ''},"
        f" a browser started for each run, against the native tool on the same kits (`{compared['command']}`),"
        f" {runs} run{'' if runs == 1 else 's'} of each, in one run (load average {facts.get('load', '?')} after it)."
        " The page's time is from choosing the kits to their tables shown, the ratio that of the fastest"
        " runs; its peak is the most its processes held (VmHWM: Chromium's renderer, which runs the worker"
        " too; Firefox's content processes; WebKitWebProcess), against the kits' bytes plus 256 MB." + smaller)
    add("")
    add("| browser | kits | kit bytes | native | page | page × native (goal) | page's peak (goal) |"
        " Chromium's browser process | ready | zip |")
    add("|---|---|---:|---:|---:|---|---|---:|---:|---:|")
    for w in compared["workloads"]:
        ratio = w["ratio"]
        time_goal = (f"{ratio:.1f}× ({w['time_goal']}×: {verdict(ratio <= w['time_goal'], judged)})"
                     if w["time_goal"] else f"{ratio:.1f}×")
        peak = w["renderer_peak_bytes"]
        memory = (f"{peak / MIB:,.0f} MB ({w['memory_goal_bytes'] / MIB:,.0f} MB:"
                  f" {verdict(peak <= w['memory_goal_bytes'], judged)})")
        browser_peak = f"{w['browser_peak_bytes'] / MIB:,.0f} MB" if w["browser_peak_bytes"] else ""
        ready = fmt_seconds(max(w["ready_ms"]) / 1000) if w.get("ready_ms") else ""
        zip_time = fmt_seconds(min(w["zip_ms"]) / 1000) if w.get("zip_ms") else ""
        add(f"| {w['browser']} | {w['name']} | {w['kit_bytes'] / MIB:,.0f} MB | {fmt_seconds(min(w['native_ms']) / 1000)}"
            f" | {fmt_seconds(min(w['page_ms']) / 1000)} | {time_goal} | {memory} | {browser_peak} | {ready} | {zip_time} |")
    add("")
    add(f"Chromium's renderer with the page open and nothing chosen: {compared['idle_renderer_peak_bytes'] / MIB:,.0f} MB."
        " Ready: the page's own clock from its opening (the slowest run); zip: from clicking \"Download zip\""
        " to the zip saved (the fastest run), in Chromium.")
    add("")


def main(results, out_path, mode):
    judged = mode == "full"
    facts = read_facts(os.path.join(results, "facts.txt"))
    workloads = read_tsv(os.path.join(results, "workloads.tsv"))
    lines = []
    add = lines.append
    add("# Benchmark results" + (" (smoke run: tiny workloads, nothing judged)" if not judged else ""))
    add("")
    add(f"Written by `bench/run` on {facts['date']}. Regenerate with `bench/run`; every figure below"
        " was measured in that run.")
    add("")
    add("## Machine and method")
    add("")
    add(f"- Tool measured: {facts['tool']}")
    add(f"- CPU: {facts['cpu']}, {facts['cores']} cores online; memory {facts['memory']}")
    add(f"- Kernel: {facts['kernel']}")
    add(f"- Scratch directory file system: {facts['filesystem']} ({facts['device']})")
    add(f"- Load average before / after: {facts['load_before']} / {facts['load_after']}"
        " (other work on the machine adds noise to every contender alike)")
    add(f"- Build: {facts['build']}")
    add(f"- Tools: {facts['versions']}")
    add(f"- Timing: hyperfine, {facts['rounds']} rounds; in each round every contender gets"
        f" {facts['warmup']} warm-up run and {facts['runs']} timed runs ({facts['by_hand_runs']} for"
        " `dd` + `sox`), contenders in a rotated order from round to round. Every run starts in a fresh"
        " empty output directory in the scratch directory (`--prepare`: remove it, create it, `sync`)"
        " with the kits in the page cache. hyperfine runs each command line through `sh` (to enter the"
        " output directory) and takes away the shell's own start-up. Medians are over all timed runs of"
        " all rounds; \"middle half\" is the 25th to 75th percentile. Standard output of every contender"
        " goes to /dev/null.")
    add("- The floors are two measurement-only programs (`bench/floor/`): they walk a well-formed kit"
        " with no messages and no checks of the kit; per kit one open, one read of its head, one close;"
        " per sample one `pread` of the data (with the next entry's head), and then either an exclusive"
        " create, one write of header and data, one close (plain), or `open(\".\", O_TMPFILE)`, one"
        " write, `linkat` from /proc/self/fd, one close (complete-or-absent).")
    add("- `cp` copies the kit files into the output directory: the same bytes read and written, but one"
        " output file per kit and no parsing. `split --bytes=<entry size>` (one process per kit) cuts"
        " each kit into pieces of one entry's size (39 bytes of entry head + the sample), the same"
        " number of output files as samples plus one, because the 160-byte kit head shifts the cuts:"
        " no names, no WAV headers, no parsing. Both show what the operating system's own tools pay"
        " for the same bytes and files.")
    add("- The Python script is `bench/wave_convert.py`: plain reads of the kit's fields and the"
        " standard `wave` module for each sample.")
    add("- By hand: `bench/helpers.py by-hand-script` lists the samples once (not timed) as a shell"
        " script with one `dd ... | sox -t raw ... -` pipeline per sample; the script is what is timed.")
    add("- Every contender's output was checked once before timing (`bench/helpers.py`): every WAV"
        " file is the 44-byte header and the sample's bytes, the copies equal the kits, the pieces add"
        " up to the kits.")
    add("")
    add("## Workloads")
    add("")
    add("| workload | kits | samples per kit | bytes per sample | kit bytes in all | `dd` + `sox` on |")
    add("|---|---:|---:|---:|---:|---|")
    for w in workloads:
        wid, kits, per_kit, size, by_hand, title, total_bytes = w
        total = int(kits) * int(per_kit)
        subset = "all samples" if int(by_hand) >= total else f"the first {int(by_hand):,} of {total:,} samples, scaled ×{total / int(by_hand):g}"
        add(f"| {wid}: {title} | {int(kits):,} | {int(per_kit):,} | {int(size):,} | {int(total_bytes):,} | {subset} |")
    add("")

    add("## Time")
    add("")
    summary = {}
    for w in workloads:
        wid, kits, per_kit, size, by_hand, title, _ = w
        total = int(kits) * int(per_kit)
        medians = {}
        rows = []
        for cid, label in CONTENDERS:
            t = times(results, wid, cid)
            if not t:
                continue
            median = statistics.median(t)
            low, high = quartiles(t)
            scale = 1.0
            note = ""
            if cid == "by-hand" and int(by_hand) < total:
                scale = total / int(by_hand)
                note = f" (measured {fmt_seconds(median)} on {int(by_hand):,} samples, ×{scale:g})"
            medians[cid] = median * scale
            rows.append((cid, label, len(t), median * scale, low * scale, high * scale, note))
        summary[wid] = medians
        add(f"### {wid}: {title}")
        add("")
        add("| contender | runs | median | middle half | × plain floor | × complete-or-absent floor |")
        add("|---|---:|---:|---|---:|---:|")
        for cid, label, n, median, low, high, note in rows:
            plain = median / medians["floor-plain"]
            complete = median / medians["floor-complete"]
            add(f"| {label} | {n} | {fmt_seconds(median)}{note} | {fmt_seconds(low)} – {fmt_seconds(high)}"
                f" | {plain:.2f} | {complete:.2f} |")
        add("")

    add("## Peak memory (maximum resident set, `/usr/bin/time -v`, highest of the repeats)")
    add("")
    add("| workload | largest sample | allowed: largest sample + 4 MiB | ZEVERIVE | floor, plain | floor, complete-or-absent | goal |")
    add("|---|---:|---:|---:|---:|---:|---|")
    memory_met = {}
    for w in workloads:
        wid, _, _, size, _, title, _ = w
        allowed = int(size) + 4 * MIB
        zev = max_rss_kib(results, wid, "zeverive")
        fp = max_rss_kib(results, wid, "floor-plain")
        fc = max_rss_kib(results, wid, "floor-complete")
        met = zev is not None and zev * 1024 <= allowed
        memory_met[wid] = met
        add(f"| {wid} | {int(size):,} B | {allowed / 1024:,.0f} KiB | {zev:,} KiB | {fp:,} KiB | {fc:,} KiB"
            f" | {verdict(met, judged)} |")
    add("")

    add("## System calls per sample (`strace -c -f`)")
    add("")
    add("Per sample: all calls of a run minus the calls the same program makes on a kit with no samples"
        " (start-up, search, closing report), divided by the number of samples; per-kit calls are thus"
        " shared out over the kit's samples. ZEVERIVE is counted twice: with standard output in a"
        " regular file (written in blocks) and on a terminal (line-buffered: one write per progress"
        " line, the case the goal allows for).")
    add("")
    add("| workload | ZEVERIVE, output to a file | ZEVERIVE, output on a terminal | floor, complete-or-absent | allowed: floor + probe + progress write | goal |")
    add("|---|---:|---:|---:|---:|---|")
    syscalls_met = {}
    breakdowns = []
    for w in workloads:
        wid, kits, per_kit, _, _, title, _ = w
        total = int(kits) * int(per_kit)
        zf, zf_names, _ = per_sample(results, wid, "zeverive.file", total)
        zt, zt_names, _ = per_sample(results, wid, "zeverive.terminal", total)
        fc, fc_names, _ = per_sample(results, wid, "floor-complete", total)
        allowed = fc + 2
        met = zt <= allowed + 1e-9
        syscalls_met[wid] = met
        add(f"| {wid} | {zf:.2f} | {zt:.2f} | {fc:.2f} | {allowed:.2f} | {verdict(met, judged)} |")
        breakdowns.append((wid, zt_names, zf_names, fc_names))
    add("")
    for wid, zt_names, zf_names, fc_names in breakdowns:
        names = sorted(n for n in set(zt_names) | set(fc_names) | set(zf_names)
                       if max(abs(zt_names.get(n, 0)), abs(zf_names.get(n, 0)), abs(fc_names.get(n, 0))) >= 0.005)
        add(f"{wid}, by call: " + "; ".join(
            f"`{n}` {zt_names.get(n, 0):.2f} / {zf_names.get(n, 0):.2f} / {fc_names.get(n, 0):.2f}" for n in names)
            + " (ZEVERIVE on a terminal / ZEVERIVE to a file / floor)")
        add("")

    add("## Options")
    add("")
    folders_id, list_id = read_tsv(os.path.join(results, "options", "ids.tsv"))[0]
    folder_times = {}
    for c in ("zeverive-k", "floor-folders"):
        values = []
        for name in sorted(os.listdir(os.path.join(results, "options"))):
            if name.startswith(f"{folders_id}.{c}.r") and name.endswith(".json"):
                with open(os.path.join(results, "options", name)) as f:
                    values += json.load(f)["results"][0]["times"]
        folder_times[c] = values
    zk, ff = (statistics.median(folder_times[c]) for c in ("zeverive-k", "floor-folders"))
    add(f"A folder per kit (`-k`) on {folders_id}: ZEVERIVE {fmt_seconds(zk)} (median of"
        f" {len(folder_times['zeverive-k'])} runs), the complete-or-absent floor that also makes one folder"
        f" per kit {fmt_seconds(ff)} ({len(folder_times['floor-folders'])} runs): {zk / ff:.2f}× —"
        f" {verdict(zk / ff <= TIME_GOAL, judged)} (goal: within {TIME_GOAL:.2f}×).")
    add("")
    instrument_sets = open(os.path.join(results, "options", "instrument_sets.txt")).read().split()
    add(f"Instrument files (`-i`) on {folders_id}, against the floor that reads each kit once and publishes"
        " each of the same files with the same bytes by one unnamed file, one write and one `linkat`"
        f" (medians over all rounds; goal: within {INSTRUMENT_GOAL:.2f}×):")
    add("")
    add("| formats | ZEVERIVE | floor | ratio | |")
    add("|---|---:|---:|---:|---|")
    for formats in instrument_sets:
        medians = {}
        for c in ("zeverive-i", "floor-instruments"):
            values = []
            for name in sorted(os.listdir(os.path.join(results, "options"))):
                if name.startswith(f"{folders_id}.{c}.{formats}.r") and name.endswith(".json"):
                    with open(os.path.join(results, "options", name)) as f:
                        values += json.load(f)["results"][0]["times"]
            medians[c] = statistics.median(values)
        ratio = medians["zeverive-i"] / medians["floor-instruments"]
        add(f"| `{formats}` | {fmt_seconds(medians['zeverive-i'])} | {fmt_seconds(medians['floor-instruments'])}"
            f" | {ratio:.2f}× | {verdict(ratio <= INSTRUMENT_GOAL, judged)} |")
    add("")
    with open(os.path.join(results, "options", f"{list_id}.list.json")) as f:
        listed = json.load(f)["results"][0]
    reads = {}
    for tag in ("empty", list_id):
        calls = bytes_read = 0
        with open(os.path.join(results, "options", f"{tag}.list.strace")) as f:
            for line in f:
                m = re.search(r"\b(read|readv|pread64|preadv|lseek)\(.*\)\s+=\s+(-?\d+)", line)
                if m:
                    calls += 1
                    if m.group(1) != "lseek" and int(m.group(2)) > 0:
                        bytes_read += int(m.group(2))
        reads[tag] = (calls, bytes_read)
    entries = sum(int(w[1]) * int(w[2]) for w in workloads if w[0] == list_id)
    kit_bytes = sum(int(w[6]) for w in workloads if w[0] == list_id)
    calls = (reads[list_id][0] - reads["empty"][0]) / entries
    per_entry = (reads[list_id][1] - reads["empty"][1]) / entries
    add(f"Listing (`-l`) {list_id}, {entries} entries in {kit_bytes:,} bytes of kits: {fmt_seconds(listed['median'])}"
        f" (median of {len(listed['times'])} runs). Read and seek calls per entry: {calls:.2f}; bytes read per"
        f" entry: {per_entry:.1f} (an entry's head is 39 bytes), both beyond what the same listing of a kit with"
        " no samples reads (`strace -e trace=read,readv,pread64,preadv,lseek`).")
    add("")

    add("## The web page")
    add("")
    page_facts = read_facts(os.path.join(results, "page", "facts.txt"))
    if "missing" in page_facts:
        add(f"Not measured: {page_facts['missing']}.")
        add("")
    else:
        compared = os.path.join(results, "page", "compare.json")
        if "failed" in page_facts:
            add(f"The page's timing stopped before its last workload: `{page_facts['failed']}`."
                " The workloads it finished:")
            add("")
        if os.path.exists(compared):
            page_section(add, compared, page_facts, judged)

    add("## Long runs of zeros before the first entry")
    add("")
    add("One kit of one 2,000-byte sample that follows a run of zero bytes, stored on disk or left as a"
        " hole of a sparse file; time from hyperfine, user and system CPU its means over the same runs.")
    add("")
    add("| case | zero bytes | stored as | median | user CPU | system CPU |")
    add("|---|---:|---|---:|---:|---:|")
    for zid, zero_bytes, how in read_tsv(os.path.join(results, "zero", "cases.tsv")):
        with open(os.path.join(results, "zero", f"{zid}.json")) as f:
            result = json.load(f)["results"][0]
        add(f"| {zid} | {int(zero_bytes):,} | {'a hole' if how == 'sparse' else 'zeros on disk'}"
            f" | {fmt_seconds(result['median'])} | {fmt_seconds(result['user'])} | {fmt_seconds(result['system'])} |")
    add("")

    add("## Damaged kits")
    add("")
    add("From `bench/damaged`, run by `bench/run` on the same binaries: `-t` against reading every byte"
        " once with `cat`, `-r` on intact kits against a plain conversion, and on a kit with a block"
        " zeroed over an entry's head at even steps `-r -l` against `cat` and `-r` against converting the"
        " kit undamaged; times are hyperfine's means, CPU time from `/usr/bin/time`,"
        " system calls counted by `strace -f`.")
    add("")
    with open(os.path.join(results, "damaged.md")) as f:
        lines.extend(f.read().splitlines())
    add("")

    add("## Goals")
    add("")
    zeverive_calls = strace_counts(os.path.join(results, "strace", f"{workloads[0][0]}.zeverive.file.txt"))
    if zeverive_calls.get("linkat", 0) > 0:
        add("ZEVERIVE wrote its files complete-or-absent in this run (it called `linkat`).")
    else:
        add("ZEVERIVE did not call `linkat` in this run: it still creates each file under its final"
            " name, like the plain floor, so the comparison with the complete-or-absent floor flatters"
            " it by what `O_TMPFILE` and `linkat` cost.")
    add("")
    add("| goal | " + " | ".join(w[0] for w in workloads) + " |")
    add("|---|" + "---|" * len(workloads))
    row = []
    for w in workloads:
        ratio = summary[w[0]]["zeverive"] / summary[w[0]]["floor-complete"]
        row.append(f"{ratio:.2f}× — {verdict(ratio <= TIME_GOAL, judged)}")
    add(f"| median within {TIME_GOAL:.2f}× of the complete-or-absent floor | " + " | ".join(row) + " |")
    row = []
    for i, w in enumerate(workloads):
        if i == 0:
            ratio = summary[w[0]]["zeverive"] / summary[w[0]]["floor-plain"]
            row.append(f"{ratio:.2f}× — {verdict(ratio <= TIME_GOAL, judged)}")
        else:
            row.append("(not a goal)")
    add(f"| median within {TIME_GOAL:.2f}× of the plain floor (big samples) | " + " | ".join(row) + " |")
    add("| peak memory ≤ largest sample + 4 MiB | " + " | ".join(verdict(memory_met[w[0]], judged) for w in workloads) + " |")
    add("| system calls per sample ≤ floor + 2 | " + " | ".join(verdict(syscalls_met[w[0]], judged) for w in workloads) + " |")
    add("")
    add("Profiles of missed goals are taken by hand and kept in `bench/PROFILE.md`, with the commit"
        " they were taken on; this file only reports what this run measured.")
    add("")
    with open(out_path, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[3] not in ("full", "smoke"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    main(sys.argv[1], sys.argv[2], sys.argv[3])
