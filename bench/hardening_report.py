#!/usr/bin/env python3
"""Writes bench/HARDENING.md from what bench/hardening_cost measured.

    hardening_report.py RESULTS_DIR OUT.md VARIANT...

The first variant is the shipped, hardened build that every other one is
compared with; the second is the same build made again, whose difference
from the first is the noise of the measurement.
"""
import json
import os
import re
import statistics
import sys

TITLES = {
    "hardened": "hardened, as shipped",
    "hardened_again": "hardened, built again (noise)",
    "none": "no hardening at all",
    "without_fortify": "without `_FORTIFY_SOURCE=2`",
    "without_stack_protector": "without `-fstack-protector-strong`",
    "without_stack_clash": "without `-fstack-clash-protection`",
    "without_pie": "without PIE",
    "without_bind_now": "without `-z relro -z now`",
    "without_cf_protection": "without `-fcf-protection`",
}
WORKLOADS = [
    ("w1", "big samples: 1 kit of 10 samples of 20,000,000 bytes"),
    ("w2", "many small samples: 1 kit of 9,999 samples of 2,000 bytes"),
    ("w3", "many kits: 200 kits of 50 samples of 20,000 bytes"),
]
CHECKS = ["Position Independent Executable", "Stack protected", "Fortify Source functions",
          "Read-only relocations", "Immediate binding", "Control flow integrity"]


def read_facts(path):
    with open(path) as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


def rounds_of(results, workload, variant):
    """The run times of each round, in seconds."""
    collected = {}
    for name in os.listdir(results):
        match = re.fullmatch(rf"{workload}\.{variant}\.r(\d+)\.json", name)
        if match:
            with open(os.path.join(results, name)) as f:
                collected[int(match.group(1))] = json.load(f)["results"][0]["times"]
    return [collected[r] for r in sorted(collected)]


def quartiles(values):
    if len(values) < 2:
        return values[0], values[0]
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], q[2]


def ms(seconds):
    return f"{seconds * 1000:.1f} ms"


def percent(ratio):
    return f"{(ratio - 1) * 100:+.1f} %"


def check_summary(path):
    with open(path) as f:
        text = f.read()
    cells = []
    for check in CHECKS:
        match = re.search(rf"{check}: (\w+)", text)
        cells.append(match.group(1) if match else "?")
    return cells


def instructions(path):
    with open(path) as f:
        match = re.search(r"I\s+refs:\s+([\d,]+)", f.read())
    return int(match.group(1).replace(",", "")) if match else None


def main(results, out_path, variants):
    facts = read_facts(os.path.join(results, "facts.txt"))
    base = variants[0]
    lines = [
        "# What the hardening flags cost",
        "",
        f"Written by `bench/hardening_cost` on {facts['date']} at commit {facts['commit']}; "
        "every figure below was measured in that run.",
        "",
        "## Method",
        "",
        f"- Machine: {facts['cpu']}; load average at the end {facts['load']}. Compiler: {facts['compiler']}.",
        "- Every build is a Release build of the tool alone (`-O3`). *Hardened* is the build as "
        "`cmake/hardening.cmake` makes it; *without X* is a build with every flag group of it but X, "
        "given by hand with the hardening option off, X explicitly turned off (the compiler would "
        "otherwise make PIE on its own); *no hardening* has every group off. The script checks "
        "that every group given by hand makes the very binary of the hardened build.",
        "- The hardened build is made twice, in two build trees. The second is the same binary "
        "(see the hashes below), so whatever separates its figures from the first's is the noise "
        "of the measurement.",
        f"- Timing: hyperfine, {facts['rounds']} rounds; in each round every build gets 1 warm-up run "
        f"and {facts['runs']} timed runs per workload, the builds in an order rotated from round to "
        "round; every run starts in a fresh empty output directory after `sync`, with the kits in "
        "the page cache, as `bench/run` times. Medians are over all timed runs; \"middle half\" "
        "is the 25th to 75th percentile; \"per round\" is the lowest and highest ratio of one "
        "round's median to the hardened build's median in the same round.",
        "- Instructions: `valgrind --tool=cachegrind`, instructions the process runs in user space "
        "(the tool, the loader and the libraries, not the kernel), one run per build and workload. "
        "These don't vary with the load of the machine.",
        "",
        "## The builds",
        "",
        "| build | binary (SHA-256, first 16) | " + " | ".join(CHECKS) + " |",
        "|---|---|" + "---|" * len(CHECKS),
    ]
    for variant in variants:
        with open(os.path.join(results, f"{variant}.sha")) as f:
            digest = f.read().strip()
        cells = check_summary(os.path.join(results, f"{variant}.check"))
        lines.append(f"| {TITLES.get(variant, variant)} | `{digest}` | " + " | ".join(cells) + " |")
    lines += ["", "(`hardening-check` on each binary; control-flow integrity is \"no\" for all, "
              "see the note at the end.)", ""]

    lines += ["## Time", ""]
    for workload, title in WORKLOADS:
        base_rounds = rounds_of(results, workload, base)
        base_median = statistics.median([t for r in base_rounds for t in r])
        lines += [f"### {workload}: {title}", "",
                  "| build | runs | median | middle half | vs hardened | per round |",
                  "|---|---:|---:|---|---:|---|"]
        for variant in variants:
            per_round = rounds_of(results, workload, variant)
            pooled = [t for r in per_round for t in r]
            low, high = quartiles(pooled)
            ratios = [statistics.median(v) / statistics.median(b) for v, b in zip(per_round, base_rounds)]
            ratio = statistics.median(pooled) / base_median
            lines.append(f"| {TITLES.get(variant, variant)} | {len(pooled)} | {ms(statistics.median(pooled))} | "
                         f"{ms(low)} – {ms(high)} | {percent(ratio)} | "
                         f"{percent(min(ratios))} to {percent(max(ratios))} |")
        lines.append("")

    counts = {(w, v): instructions(os.path.join(results, f"{w}.{v}.valgrind"))
              for w, _ in WORKLOADS for v in variants
              if os.path.exists(os.path.join(results, f"{w}.{v}.valgrind"))}
    if counts:
        lines += ["## Instructions in user space", "",
                  "| build | " + " | ".join(w for w, _ in WORKLOADS) + " |",
                  "|---|" + "---:|" * len(WORKLOADS)]
        for variant in variants:
            cells = []
            for workload, _ in WORKLOADS:
                count, base_count = counts.get((workload, variant)), counts.get((workload, base))
                if count is None or base_count is None:
                    cells.append("?")
                else:
                    cells.append(f"{count:,} ({percent(count / base_count)})")
            lines.append(f"| {TITLES.get(variant, variant)} | " + " | ".join(cells) + " |")
        lines.append("")

    lines += ["## Control-flow integrity", "",
              "`hardening-check` finds control-flow integrity only in the note the linker writes "
              "when every object in a binary carries the CET marks; the C library's start files "
              "on this system (`Scrt1.o`, `crti.o`, `crtn.o`) carry none, so no binary linked here "
              "gets it. `-fcf-protection` still puts an `endbr64` at the start of every function "
              "of ours (`tests/package/check_hardening.sh` checks `main`), which is what the "
              "cost above is the cost of.", ""]
    with open(out_path, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
