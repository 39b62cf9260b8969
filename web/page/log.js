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

// The events of a run under --json: one JSON object a line, in UTF-8.
function runEvents(bytes) {
    return byteLines(bytes).filter((line) => line.length).map((line) => JSON.parse(strictUtf8.decode(line)));
}

// Control characters would break a table's cells: they show as the tool's
// own listing shows them.
const shownText = (text) => text.replace(/[\x00-\x1f\x7f]/g, '?');

// A listed sample's note: the General MIDI note and its name, or the
// listing's word where it has none.
function listedNote(text) {
    if (text === undefined)
        return null;
    const note = /^(\d+) (.*)$/.exec(text);
    return note ? { number: Number(note[1]), name: note[2] } : { number: null, name: text };
}

// What a listing run (-l --json) gave: each kit's samples by the kit's path
// (NAME, FILE, BYTES, SECONDS and, with instrument files asked for, the
// note), the event of a command the tool refused, and the status.
function listedRun(run) {
    const events = runEvents(run.log);
    const kits = new Map();
    for (const [path, kitEvents] of eventsByKit(events))
        kits.set(path, kitEvents.filter((event) => event.event === 'listed_sample').map(listedSample));
    return { kits, refusal: events.find((event) => event.status === 2) || null, status: run.status };
}

function listedSample(event) {
    return { name: shownText(event.name), file: shownText(event.path), bytes: event.bytes,
             seconds: event.seconds, note: listedNote(event.note) };
}

// Listings of one kit each, as one listing of them all.
function joinedListings(listings) {
    const kits = new Map();
    for (const listing of listings)
        for (const [path, samples] of listing.kits)
            kits.set(path, samples);
    return { kits, refusal: listings.map((listing) => listing.refusal).find(Boolean) || null,
             status: worstStatus(listings) };
}

// What a test run's events say of a kit, in the page's words: its notes,
// and the lines that tell what is wrong with it.
const testNotes = {
    kit_head_found: (event) => `kit head found at byte ${event.offset}`,
    count_passed_over: () => 'the count is passed over: the entries decide',
    bytes_after_count: (event) => `${event.bytes} bytes after the last counted entry`,
    joined_kit: (event) => `another kit's head at byte ${event.offset}: its entries follow`,
    // The tool's hint at -r is left out: the page has its own way to them.
    more_entries: (event) => `${event.count} more entries after the counted ones`,
    reason: (event) => `reason: ${event.reason}`,
};
const testFailures = {
    damage: (event) => (event.offset === 0 ? `damage at byte 0: ${event.bytes} bytes before the kit's head`
        : event.next_offset !== undefined
            ? `damage at byte ${event.offset}: ${event.bytes} bytes hold no entry; the next entry stands at byte ${event.next_offset}`
            : `damage at byte ${event.offset}: ${event.bytes} bytes to the end of the file hold no entry`),
    sample_cut: (event) => `the file ends inside the sample at byte ${event.offset}`,
    entries_missing: (event) => (event.missing === null ? "an unknown number of the count's entries not found"
        : `${event.missing} of the count's ${event.count} entries not found`),
    not_a_kit: () => 'not a .drumkit file!',
    too_many_samples: () => 'too many samples! file must be corrupt!',
    sample_too_long: (event) => `sample too long! (> ${event.limit} bytes). skipping file.`,
    cut_short: () => 'unexpected end of file! file must be corrupt!',
    out_of_memory: () => 'out of memory!',
    sample_abandoned: (event) => `read error inside the sample at byte ${event.offset}: sample abandoned`,
    verdict: (event) => (event.intact ? null : 'kit is damaged!'),
};

// A kit's verdict from its events in a test run (-t --json): intact or not,
// the first line that says what is wrong, its notes, and how many entries
// follow the counted ones (null when none are said to).
function kitVerdict(events) {
    const verdict = { intact: false, line: '', notes: [], more: null };
    for (const event of events) {
        if (event.event === 'verdict' && event.intact)
            verdict.intact = true;
        if (event.event === 'more_entries')
            verdict.more = event.count;
        const note = testNotes[event.event];
        if (note)
            verdict.notes.push(note(event));
        const failure = testFailures[event.event] && testFailures[event.event](event);
        if (failure && !verdict.line)
            verdict.line = failure;
    }
    if (verdict.intact)
        verdict.line = 'kit is intact.';
    return verdict;
}

// What a test run (-t --json) gave: each kit's verdict by the kit's path.
function testedRun(run) {
    const kits = new Map();
    for (const [path, events] of eventsByKit(runEvents(run.log)))
        kits.set(path, kitVerdict(events));
    return { kits, status: run.status };
}

// Tests of one kit each, as one test of them all.
function joinedTests(tests) {
    const kits = new Map();
    for (const test of tests)
        for (const [path, verdict] of test.kits)
            kits.set(path, verdict);
    return { kits, status: worstStatus(tests) };
}

// Each kit's events, from its kit_opened to its kit_end, by the kit's path.
function eventsByKit(events) {
    const kits = new Map();
    let current = null;
    for (const event of events) {
        if (event.event === 'kit_opened') {
            current = [];
            kits.set(event.path, current);
        }
        if (current)
            current.push(event);
        if (event.event === 'kit_end')
            current = null;
    }
    return kits;
}

// Why the tool refused a run, in the page's words.
function refusalWords(event) {
    switch (event.event) {
    case 'note_map_too_large':
        return `can't read the note map '${event.path}': it is larger than 1 MiB.`;
    case 'note_map_unread':
        return `can't read the note map '${event.path}': ${event.reason}.`;
    case 'note_map_bad_line':
        return `the note map '${event.path}', line ${event.line}: a note (0 to 127 or a General MIDI drum name), ` +
               'a blank and a pattern expected.';
    default:
        return event.message || `the tool refused the run (${event.event})`;
    }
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
    return { status: worstStatus(runs), log, messages: runs.flatMap((run) => run.messages || []) };
}

function worstStatus(runs) {
    const severity = (status) => Math.max(0, statusSeverity.indexOf(status));
    return runs.reduce((worst, run) => (severity(run.status) > severity(worst) ? run.status : worst), 0);
}
