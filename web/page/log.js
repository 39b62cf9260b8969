'use strict';
// Reading what the tool prints: one run's output split per kit at the lines
// that open a kit, and each kit's lines read for its state and its samples.

const kitOpenedLine = /^--> kit '(.*)' opened$/s;
// The closing report begins with one of these; kit sections end before it.
const closingReportLine = /^[+-] (all kits|some (files|kits))\b/;

// Where the closing report of a run's lines begins (their end without one).
function closingReportStart(lines) {
    for (let i = lines.length - 1; i >= 0; --i)
        if (closingReportLine.test(decodeText(lines[i])))
            return i;
    return lines.length;
}

// { kits: [{ path, lines: [bytes] }], report: [text] } from a run's bytes.
function splitRun(bytes) {
    const lines = byteLines(bytes);
    const reportStart = closingReportStart(lines);
    const kits = [];
    const before = [];
    for (let i = 0; i < reportStart; ++i) {
        const opened = kitOpenedLine.exec(decodeText(lines[i]));
        if (opened)
            kits.push({ path: opened[1], lines: [] });
        (kits.length ? kits[kits.length - 1].lines : before).push(lines[i]);
    }
    return { before: before.map(decodeText), kits,
             report: lines.slice(reportStart).map(decodeText) };
}

function kitText(kit) {
    return kit.lines.map(decodeText);
}

// A line of a kit's section that reports what went wrong: the tool's
// failure lines start with "- " or stand without any of its prefixes
// ("not a .drumkit file!"). The bell some of them ring is left out.
function failureLine(lines) {
    for (const line of lines.slice(1)) {
        if (/^(\+ |-> |o |--> )/.test(line))
            continue;
        return line.replace(/\x07/g, '');
    }
    return null;
}

// What a conversion did with a kit: converted, recovered (a run with -r
// that had to), or failed with the tool's own line.
function conversionState(kit) {
    const lines = kitText(kit);
    if (lines.includes('+ kit completely converted.'))
        return { state: 'converted', line: '+ kit completely converted.' };
    const recovered = lines.find((line) => line.startsWith('o recovered '));
    if (recovered)
        return { state: 'recovered', line: recovered };
    return { state: 'failed', line: failureLine(lines) || lines[lines.length - 1] || '' };
}

// The verdict of a test run (-t) on a kit, and the notes that came with it.
function testVerdict(kit) {
    const lines = kitText(kit);
    const notes = lines.filter((line) => line.startsWith('o '));
    if (lines.includes('+ kit is intact.'))
        return { intact: true, line: '+ kit is intact.', notes };
    return { intact: false, line: failureLine(lines) || '', notes };
}

// The samples a listing (-l) names: NAME, FILE, BYTES, SECONDS and, when
// instrument files are asked for, the General MIDI note and its name.
function listedSamples(kit) {
    const samples = [];
    for (const line of kit.lines) {
        const fields = byteFields(line);
        if (fields.length !== 4 && fields.length !== 5)
            continue;
        const sample = {
            name: decodeText(fields[0]),
            file: decodeText(fields[1]),
            bytes: Number(decodeText(fields[2])),
            seconds: decodeText(fields[3]),
            note: null,
        };
        if (fields.length === 5) {
            const note = /^(\d+) (.*)$/.exec(decodeText(fields[4]));
            sample.note = note ? { number: Number(note[1]), name: note[2] } : { number: null, name: decodeText(fields[4]) };
        }
        samples.push(sample);
    }
    return samples;
}

// Whether the tool's help lists the test mode.
function knowsTestMode(helpText) {
    return /^\s*-t, --test\b/m.test(helpText);
}

// Whether the tool's help lists the choice of the kits' code page.
function knowsCodePages(helpText) {
    return /^\s*-c, --code-page\b/m.test(helpText);
}

// From the mildest: every kit converted, some not completely, the run
// stopped, the command refused, the module aborted.
const statusSeverity = [0, 3, 1, 2, -1];

// Runs on one kit each, as one run on them all reads: the lines before
// the first kit, each run's kit sections in turn, and the last closing
// report (what the page reads of it is the same in each); the status the
// worst of theirs.
function joinedRuns(runs) {
    const lines = [];
    runs.forEach((run, index) => {
        const own = byteLines(run.log);
        const end = closingReportStart(own);
        const firstKit = index === 0 ? 0 : own.findIndex((line) => kitOpenedLine.test(decodeText(line)));
        lines.push(...own.slice(firstKit < 0 ? end : firstKit, end));
        if (index === runs.length - 1)
            lines.push(...own.slice(end));
    });
    const newline = new Uint8Array([0x0a]);
    const log = new Uint8Array(lines.reduce((sum, line) => sum + line.length + 1, 0));
    let at = 0;
    for (const line of lines) {
        log.set(line, at);
        log.set(newline, at + line.length);
        at += line.length + 1;
    }
    const severity = (status) => Math.max(0, statusSeverity.indexOf(status));
    const status = runs.reduce((worst, run) => (severity(run.status) > severity(worst) ? run.status : worst), 0);
    return { status, log, messages: runs.flatMap((run) => run.messages || []) };
}
