'use strict';
// Reading what the tool says under --json: one run's events, each kit's by
// its path, parted into what the conversion did and what its second
// reading, as -t reads the kit, found; and the lines the tool's text would
// print for them, for the kit's log.

// The events of a run under --json: one JSON object a line, in UTF-8.
function runEvents(bytes) {
    return byteLines(bytes).filter((line) => line.length).map((line) => JSON.parse(strictUtf8.decode(line)));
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

// A kit's events as the conversion said them (own) and as its second
// reading did, from test_begins to the verdict (test); its kit_end.
function kitParts(events) {
    const own = [];
    const test = [];
    let end = null;
    let testing = false;
    for (const event of events) {
        if (event.event === 'test_begins') {
            testing = true;
            continue;
        }
        if (event.event === 'kit_end') {
            end = event;
            continue;
        }
        (testing ? test : own).push(event);
        if (event.event === 'verdict')
            testing = false;
    }
    return { own, test, end };
}

// Control characters would break a table's cells: they show as the tool's
// own listing shows them.
const shownText = (text) => text.replace(/[\x00-\x1f\x7f]/g, '?');

// A sample's note as the listing words it: the General MIDI note and its
// name, or the listing's word where it has none.
function listedNote(text) {
    if (text === undefined)
        return null;
    const note = /^(\d+) (.*)$/.exec(text);
    return note ? { number: Number(note[1]), name: note[2] } : { number: null, name: text };
}

// A sample the conversion reached, as the table shows it: its NAME, FILE
// (with the output folder in front), BYTES, SECONDS and, with instrument
// files asked for, its note.
function convertedSample(event) {
    return { name: shownText(event.name), file: shownText(event.path), bytes: event.bytes,
             seconds: event.seconds, note: listedNote(event.note) };
}

// ---- the tool's lines -------------------------------------------------------------

// A stored name as the text prints it in kit folders: its bytes as UTF-8
// where they are, any other byte as Windows-1252, one it leaves undefined
// as '_'.
function printedName(event) {
    if (event.stored === undefined)
        return event.name;
    const bytes = new Uint8Array(event.stored.length / 2);
    for (let i = 0; i < bytes.length; ++i)
        bytes[i] = parseInt(event.stored.slice(2 * i, 2 * i + 2), 16);
    return decodeText(bytes, '_');
}

// Each event's lines as the tool's text prints them in a conversion, a line
// as { mark, words, bell }: the tool's prefix ('+', '-', 'o', '->', '-->'
// or none), the words after it, and the bell some failures ring.
const line = (mark, words, bell = false) => ({ mark, words, bell });
const conversionLines = {
    kit_opened: (e) => [line('-->', `kit '${e.path}' opened`)],
    folder_taken: (e) => [line('o', `folder '${e.taken}' holds files this kit doesn't write; using '${e.path}'`)],
    kit_head_found: (e) => [line('o', `kit head found at byte ${e.offset}`)],
    sample_count: (e) => [line('+', `${e.count} samples`)],
    not_a_kit: () => [line('', 'not a .drumkit file!', true)],
    too_many_samples: () => [line('-', 'too many samples! file must be corrupt!')],
    sample_too_long: (e) => [line('-', `sample too long! (> ${e.limit} bytes). skipping file.`)],
    count_passed_over: () => [line('o', 'the count is passed over: the entries decide')],
    sample: (e) => [line('->', `sample '${printedName(e)}' ('${e.path}'), len=${e.bytes} bytes`)],
    empty_entry: () => [line('o', 'empty...')],
    file_exists: (e) => [line('-', `file '${e.path}' already exists! skipping file.`)],
    directory_not_made: (e) => [line('', `can't create directory '${e.path}'!`, true)],
    file_not_made: (e) => [line('', `can't create file '${e.path}'!`, true)],
    file_not_written: (e) => [line('', `can't write file '${e.path}'!`, true)],
    out_of_memory: () => [line('-', 'out of memory!', true)],
    cut_short: () => [line('-', 'unexpected end of file! file must be corrupt!')],
    reason: (e) => [line('o', `reason: ${e.reason}`)],
    // A conversion meets damage only when it recovers.
    damage: (e) => [line('o', `damage at byte ${e.offset}: looking for the next entry`),
        e.next_offset !== undefined ? line('+', `next entry found at byte ${e.next_offset} (${e.bytes} bytes passed over)`)
            : line('-', 'no further entry found')],
    joined_kit: (e) => [line('o', `another kit's head at byte ${e.offset}: its entries follow`)],
    sample_abandoned: (e) => [line('-', `read error inside the sample at byte ${e.offset}: sample abandoned`)],
    sample_padded: () => [line('o', 'the file ends inside this sample: the rest is silence')],
    sample_unchecked: (e) => [line('o', `sample '${e.file}' is unchecked: damage follows at byte ${e.offset}; listen to it`)],
    kit_recovered: (e) => [line('o', `recovered ${e.samples} of an unknown number of samples`)],
    kit_converted: () => [line('+', 'kit completely converted.')],
    no_instruments: (e) => [line('-', e.why === 'no samples' ? 'no instrument files for a kit without samples.'
        : 'no instrument files for a kit that was not converted completely.')],
    instruments_recovered_only: (e) => [line('o', `the instrument files hold only the ${e.samples} recovered samples.`)],
    instrument_written: (e) => [line('+', `instrument file '${e.path}' written`)],
    font_too_large: (e) => [line('-', `file '${e.path}' not written: its samples don't fit a SoundFont.`)],
    round_robin_left_out: (e) => [line('o', `'${e.path}' plays only the first of each round robin: SoundFont 2 can't take turns.`)],
    sfz_cant_name: (e) => [line('-', `sample '${printedName(e)}' can't be named in '${e.path}': SFZ can't hold its file name.`)],
    sample_unmapped: (e) => [line('-', `sample '${printedName(e)}' left unmapped: ${e.why}.`)],
    note: (e) => [line('o', `note ${e.note_text}: sample '${printedName(e)}'`)],
    fill: (e) => [line('o', `note ${e.note_text}: filled by sample '${printedName(e)}' (note ${e.played})`)],
    note_map_line: (e) => [line('o', `note map line ${e.line} (${e.text.replace(/\t/g, ' ')}) ` + (e.name === undefined
        ? 'matches no sample'
        : `matches sample '${printedName(e)}', which got ${e.note === null ? 'no note' : 'note ' + e.note_text}`))],
    instruments_other_version: (e) => [line('o', `instrument files of '${e.kit}' are from another version; remove them to get the new ones`)],
};

const lineText = (said) => (said.mark ? `${said.mark} ` : '') + said.words + (said.bell ? '\x07' : '');

// The lines of a kit's own events; an event said to scripts alone has none.
function kitLines(own) {
    return own.flatMap((event) => (conversionLines[event.event] ? conversionLines[event.event](event) : []));
}

// The kit's log as the text of the same conversion prints it.
function kitLog(own) {
    return kitLines(own).map(lineText).join('\n');
}

// What a conversion did with a kit: converted, recovered (a run with -r
// that had to), or failed, with the words of its first line that says what
// went wrong (a failure's prefix is "-" or none).
function conversionState(parts) {
    const lines = kitLines(parts.own);
    const outcome = parts.end ? parts.end.outcome : 'failed';
    if (outcome === 'done')
        return { state: 'converted', words: 'kit completely converted.' };
    const recovered = parts.own.find((event) => event.event === 'kit_recovered');
    if (outcome === 'recovered' && recovered)
        return { state: 'recovered', words: conversionLines.kit_recovered(recovered)[0].words };
    const failure = lines.slice(1).find((said) => said.mark === '-' || said.mark === '');
    return { state: 'failed', words: failure ? failure.words : (lines.length ? lines[lines.length - 1].words : '') };
}

// What the second reading says of a kit, in the page's words: its notes,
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

// A kit's verdict from its second reading: intact or not, read through or
// not, the first line that says what is wrong, its notes, and how many
// entries follow the counted ones (null when none are said to).
function kitVerdict(events) {
    const verdict = { intact: false, read: true, line: '', notes: [], more: null };
    for (const event of events) {
        if (event.event === 'verdict') {
            verdict.intact = event.intact;
            verdict.read = event.read;
        }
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

// What a conversion run (--json) gave: each kit's parts, samples and
// verdict by the kit's path, the event of a command the tool refused, and
// the status.
function convertedRun(run) {
    const events = runEvents(run.log);
    const kits = new Map();
    for (const [path, kitEvents] of eventsByKit(events)) {
        const parts = kitParts(kitEvents);
        kits.set(path, {
            parts,
            samples: parts.own.filter((event) => event.event === 'sample').map(convertedSample),
            verdict: parts.test.length ? kitVerdict(parts.test) : null,
        });
    }
    return { kits, refusal: events.find((event) => event.status === 2) || null, status: run.status,
             messages: run.messages || [], output: run.output, files: run.files };
}

// Runs on one kit each, as one run on them all: their kits, the worst
// status, every message.
function joinedRuns(runs) {
    const kits = new Map();
    for (const run of runs)
        for (const [path, kit] of run.kits)
            kits.set(path, kit);
    return { kits, refusal: runs.map((run) => run.refusal).find(Boolean) || null, status: worstStatus(runs),
             messages: runs.flatMap((run) => run.messages) };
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

function worstStatus(runs) {
    const severity = (status) => Math.max(0, statusSeverity.indexOf(status));
    return runs.reduce((worst, run) => (severity(run.status) > severity(worst) ? run.status : worst), 0);
}
