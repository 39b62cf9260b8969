'use strict';
// The page: gathers the user's kits, has the worker run the tool on them,
// and shows, plays, zips and saves what it wrote.

const outputFolder = 'zeverive-kits';
const waveColumns = 160;
const page = {
    worker: null,
    requests: new Map(),
    nextRequest: 1,
    kits: [],          // the kits chosen, sorted by path
    generation: 0,     // bumped by every new choice; older runs are dropped
    converted: false,  // the last conversion's files are in page.output
    output: null,      // what the tool wrote (output.js)
    readInPage: false, // the worker can't read this choice's files (WebKit on file://)
    running: false,
    noteMap: null,        // the text of the note map the user loaded
    noteChanges: new Map(), // kit path -> Map(-k name -> note) the user chose
    fileUrls: new Map(),
    timings: {},
    toolRuns: 0,       // the tool's runs the worker has reported, for the tests
};
window.zeverive = page;

const element = (id) => document.getElementById(id);

function setStatus(text, fraction) {
    element('status').textContent = text;
    const progress = element('progress');
    if (fraction === null)
        progress.removeAttribute('value');
    else if (fraction !== undefined)
        progress.value = fraction;
}

// ---- the worker ------------------------------------------------------------

function startWorker() {
    const source = element('zeverive-worker').textContent;
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    return new Promise((resolve, reject) => {
        const worker = new Worker(url);
        worker.onmessage = (event) => {
            const message = event.data;
            if (message.type === 'started') {
                resolve(worker);
                return;
            }
            const waiting = page.requests.get(message.id);
            if (!waiting)
                return;
            if (message.type === 'progress') {
                waiting.progress?.(message.fraction);
                return;
            }
            if (message.type === 'written') {
                waiting.written?.(message);
                return;
            }
            page.requests.delete(message.id);
            if (message.type === 'ran')
                ++page.toolRuns;
            if (message.type === 'failed')
                waiting.reject(new Error(message.message));
            else
                waiting.resolve(message);
        };
        worker.onerror = (event) => {
            event.preventDefault();
            const error = new Error(event.message || 'the worker stopped');
            for (const waiting of page.requests.values())
                waiting.reject(error);
            page.requests.clear();
            reject(error);
        };
    });
}

// progress(fraction) and written(file) hear of the request on its way;
// transfer: buffers handed to the worker rather than copied.
function ask(request, { progress, written, transfer = [] } = {}) {
    const id = page.nextRequest++;
    return new Promise((resolve, reject) => {
        page.requests.set(id, { resolve, reject, progress, written });
        page.worker.postMessage({ ...request, id }, transfer);
    });
}

// A run with an output folder (extra.outputDir) gives its output too, and
// each file written with its size and waveform.
async function runTool(args, kits, extra = {}, progress) {
    const collector = outputCollector();
    const reply = await ask({ type: 'run', args,
        kits: kits.map((kit) => ({ mountName: kit.mountName, blob: page.readInPage ? null : kit.blob })),
        ...extra }, { progress, written: collector.add });
    reply.output = collector.finish(reply.files);
    reply.files = Array.from(reply.output.files, ([path, file]) => ({ path, bytes: file.bytes, wave: file.wave }));
    return reply;
}

class Cancelled extends Error {}

// Ending the worker is the only way to stop a run inside the tool; the
// next choice gets a new one.
async function cancelRun() {
    page.worker.terminate();
    ++page.generation;
    for (const waiting of page.requests.values())
        waiting.reject(new Cancelled('cancelled'));
    page.requests.clear();
    page.converted = false;
    page.output = null;
    page.worker = await startWorker();
}

const readPieceBytes = 16 * 1024 * 1024;

// Where the worker can't read the user's files, the page reads them, a
// slice at a time, and hands them to the worker as memory: one kit at a
// time, just before that kit's runs, released after them. Each choice is
// tried afresh: a kit inflated from a zip is in memory and readable where
// the files on the disk are not.
async function probeKits(kits) {
    page.readInPage = kits.length > 0 && !(await ask({ type: 'probe', blobs: kits.map((kit) => kit.blob) })).readable;
}

// Returns false when a new choice came while reading.
async function handOver(kit, stale) {
    const pieces = [];
    for (let at = 0; at < kit.blob.size; at += readPieceBytes)
        pieces.push(await kit.blob.slice(at, at + readPieceBytes).arrayBuffer());
    if (stale())
        return false;
    await ask({ type: 'hold', kits: [{ mountName: kit.mountName, size: kit.blob.size, pieceBytes: readPieceBytes,
                                        pieces }] }, { transfer: pieces });
    return true;
}

// ---- gathering kits ----------------------------------------------------------

const isKit = (name) => /\.drumkit$/i.test(name);
const isZip = (name) => /\.zip$/i.test(name);
// What a Mac adds when it packs or copies files: its own records of each
// file (`._kick.drumkit`, in `__MACOSX/` in a zip), never kits.
const isMacRecord = (path) => /(^|\/)__MACOSX\//.test(path) || /(^|\/)\._[^/]*$/.test(path);

// Each kit: { path, size, blob or open(), from }. Files that are neither
// kits nor zips are counted, not taken.
async function gatherKits(files) {
    const kits = [];
    const problems = [];
    let ignored = 0;
    let macRecords = 0;
    for (const { file, path } of files) {
        if (isMacRecord(path)) {
            ++macRecords;
        } else if (isKit(path)) {
            kits.push({ path, size: file.size, blob: file });
        } else if (isZip(path)) {
            try {
                const entries = await zipKits(file);
                const taken = entries.filter((entry) => !isMacRecord(entry.path));
                macRecords += entries.length - taken.length;
                if (!taken.length)
                    problems.push(`${path} holds no .drumkit file.`);
                for (const entry of taken)
                    kits.push({ path: entry.path, size: entry.size, open: entry.open, from: path });
            } catch (error) {
                problems.push(`${path}: ${error.message}`);
            }
        } else {
            ++ignored;
        }
    }
    if (macRecords)
        problems.push(`${macRecords} Mac record${macRecords === 1 ? '' : 's'} (__MACOSX/, ._ files) left out.`);
    return { kits, problems, ignored };
}

function pickedFiles(input) {
    return Array.from(input.files, (file) => ({ file, path: file.webkitRelativePath || file.name }));
}

const folderDropMessage =
    "Folders can't be dropped on a page opened from the disk; choose the folder with the button.";

// What a drop brought, taken while the drop event lasts: the browser empties
// its lists once the handler has returned.
function takeDrop(dataTransfer) {
    const items = Array.from(dataTransfer.items || []).filter((item) => item.kind === 'file');
    return {
        entries: items.map((item) => (item.webkitGetAsEntry && item.webkitGetAsEntry()) || null),
        files: Array.from(dataTransfer.files || []),
    };
}

// Dropped folders are walked to their last file. A page from the disk may
// not walk them (Chromium refuses every entry's file there): the plain
// files then come from the drop's own list, and a folder among them gets
// a message instead.
async function droppedFiles(drop) {
    const entries = drop.entries.filter(Boolean);
    if (!entries.length)
        return { files: drop.files.map((file) => ({ file, path: file.name })), problems: [] };
    try {
        return { files: await walkEntries(entries), problems: [] };
    } catch (error) {
        const isFolder = drop.entries.map((entry) => Boolean(entry && entry.isDirectory));
        const files = drop.files.filter((file, index) => !isFolder[index])
            .map((file) => ({ file, path: file.name }));
        return { files, problems: isFolder.some(Boolean) ? [folderDropMessage] : [] };
    }
}

async function walkEntries(entries) {
    const files = [];
    const visit = async (entry, prefix) => {
        if (entry.isFile) {
            const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
            files.push({ file, path: prefix + entry.name });
        } else if (entry.isDirectory) {
            const reader = entry.createReader();
            for (;;) {
                const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
                if (!batch.length)
                    break;
                for (const child of batch)
                    await visit(child, prefix + entry.name + '/');
            }
        }
    };
    for (const entry of entries)
        await visit(entry, '');
    return files;
}

// The name each kit has in the tool's file system. A pattern's `*` and `?`
// match other names too, and two drops may bring the same path: such a kit
// gets a folder of its own, where it is the only name to match.
function assignMountNames(kits) {
    const taken = new Set();
    kits.forEach((kit, index) => {
        const base = kit.path.slice(kit.path.lastIndexOf('/') + 1);
        let name = kit.path;
        if (taken.has(name) || /[*?]/.test(base))
            name = `(${index + 1})/${kit.path}`;
        taken.add(name);
        kit.mountName = name;
    });
}

async function openKits(kits) {
    for (const kit of kits) {
        if (kit.blob || !kit.open)
            continue;
        try {
            kit.blob = await kit.open();
            kit.size = kit.blob.size;
        } catch (error) {
            kit.unreadable = error.message;
        }
    }
}

// ---- running the tool ----------------------------------------------------------

function chosenFormats() {
    return Array.from(document.querySelectorAll('input[name="format"]:checked'), (box) => box.value);
}

// ---- the kits' language ------------------------------------------------------

// The code page a browser's language suggests: that of the Windows systems
// of the language, where the table has it; the rule of 1.0 elsewhere.
const codePageOfLanguage = {
    ru: '1251', uk: '1251', be: '1251', bg: '1251', sr: '1251', mk: '1251',
    ja: '932', ko: '949', el: '1253',
    pl: '1250', cs: '1250', sk: '1250', hu: '1250', sl: '1250', hr: '1250', ro: '1250',
    tr: '1254', az: '1254', he: '1255', ar: '1256', fa: '1256',
    lt: '1257', lv: '1257', et: '1257', vi: '1258', th: '874',
};
const codePageOfChineseRegion = { cn: '936', sg: '936', tw: '950', hk: '950' };

function languageCodePage(language) {
    const parts = String(language || '').toLowerCase().split(/[-_]/);
    if (parts[0] === 'zh') {
        const region = parts.slice(1).find((part) => part in codePageOfChineseRegion);
        return region ? codePageOfChineseRegion[region] : 'utf-8';
    }
    return codePageOfLanguage[parts[0]] || 'utf-8';
}

const codePageKey = 'zeverive.codePage';

// Where the browser allows no storage (some do from file://), the page
// starts from the browser's language every time.
function storedCodePage() {
    try {
        return window.localStorage.getItem(codePageKey);
    } catch {
        return null;
    }
}

function storeCodePage(codePage) {
    try {
        window.localStorage.setItem(codePageKey, codePage);
    } catch {
        // Not kept: the next visit starts from the browser's language.
    }
}

function startCodePage() {
    const select = element('code-page');
    const known = (value) => Array.from(select.options).some((option) => option.value === value);
    const stored = storedCodePage();
    select.value = stored && known(stored) ? stored : languageCodePage(navigator.language);
}

function chosenCodePage() {
    return element('code-page').value;
}

// The options of a run: with formats, as `zeverive -i FORMATS`; without, as
// `zeverive -k`; -c for kits of another code page than the rule of 1.0;
// and -r when recovery is asked for.
const noteMapPath = '/note-map.txt';

function folderOptions() {
    const formats = chosenFormats();
    const options = formats.length ? ['-i', formats.join(',')] : ['-k'];
    if (formats.length && page.noteMap !== null)
        options.push('-m', noteMapPath);
    const codePage = chosenCodePage();
    if (codePage !== 'utf-8')
        options.push('-c', codePage);
    const recover = element('recover').checked;
    if (recover)
        options.push('-r');
    return { formats, options, codePage, recover };
}

const kitArguments = (kits) => ['--', ...kits.map((kit) => 'kits/' + kit.mountName)];

function memoryMessage(run) {
    const said = run.messages.join(' ');
    if (/memory|allocation|Aborted/i.test(said))
        return 'The browser would not give this page the memory these kits need. ' +
               'Close other tabs and try again, convert fewer kits at a time, or use the zeverive program.';
    return said ? `The tool stopped: ${said}` : null;
}

// Counts finished conversions on the page itself, for whoever waits for one.
function conversionFinished() {
    document.body.dataset.conversions = String(Number(document.body.dataset.conversions || 0) + 1);
}

// The one run of a choice on its kits: the conversion, which under --json
// also names each sample's note and reads each kit again as a test does;
// null when a new choice came in between. blockers: names of folders taken
// before these kits.
async function runChoice(kits, { options, phase, stale, blockers, progress }) {
    const extra = {
        ...(page.noteMap !== null ? { noteMap: page.noteMap } : {}),
        ...(blockers && blockers.length ? { blockers: { folder: outputFolder, names: blockers } } : {}),
    };
    phase.name = 'converting';
    const kitBytes = kits.reduce((sum, kit) => sum + kit.size, 0);
    const showProgress = progress || ((fraction) => setStatus('Converting…', fraction));
    showProgress(0);
    // The test's reading reads the kits a second time; the SoundFont takes
    // its samples as the conversion passes them, reading nothing more.
    const passes = 2;
    const conversion = convertedRun(await runTool(['--json', '-d', outputFolder, ...options, ...kitArguments(kits)],
        kits, { outputDir: outputFolder, readBytes: kitBytes * passes, waveColumns, ...extra },
        (fraction) => { if (!stale()) showProgress(fraction); }));
    if (stale())
        return null;
    // A note map the tool refuses would stop every run alike: its event
    // says why, and the page goes on without it.
    if (conversion.refusal && page.noteMap !== null) {
        const said = refusalWords(conversion.refusal).replace(noteMapPath, page.noteMapName);
        page.noteMap = null;
        element('note-map-name').textContent = 'Notes: guessed from the names.';
        throw new Error(said);
    }
    return conversion;
}

// A folder at the top of the output: one kit's.
const isKitFolder = (entry) => entry.directory && /^[^/]+\/$/.test(entry.path);

// The runs of a choice one kit at a time, each kit handed over just before
// its run and released after it, read as one run on them all: each kit's
// run finds the folders of the kits before it taken.
async function runKitByKit(kits, settings) {
    const totalBytes = kits.reduce((sum, kit) => sum + kit.size, 0);
    const done = [];
    let output = { files: new Map(), paths: [] };
    let doneBytes = 0;
    for (const kit of kits) {
        setStatus(`Reading kit ${done.length + 1} of ${kits.length}…`, doneBytes / totalBytes);
        if (!(await handOver(kit, settings.stale)))
            return null;
        const blockers = output.paths.filter(isKitFolder).map((entry) => entry.path.slice(0, -1));
        const progress = (fraction) => setStatus('Converting…', (doneBytes + fraction * kit.size) / totalBytes);
        const run = await runChoice([kit], { ...settings, blockers, progress });
        if (settings.stale())
            return null;
        await ask({ type: 'release' });
        if (!run)
            return null;
        done.push(run);
        output = joinedOutputs(output, run.output);
        doneBytes += kit.size;
        // A run the tool broke off ends the choice, as it ends a run on all.
        if (run.status === 1 || run.status < 0)
            break;
    }
    const conversion = joinedRuns(done);
    conversion.output = output;
    conversion.files = done.flatMap((run) => run.files);
    return conversion;
}

// chosenAt: when the user chose the kits, for the timings.
async function convert(chosenAt = performance.now()) {
    const generation = ++page.generation;
    const stale = () => generation !== page.generation;
    page.converted = false;
    page.output = null;
    page.timings = { ...page.timings, chosen: chosenAt, tableShown: undefined, zipSaved: undefined };
    element('download').disabled = true;
    element('save-folder').disabled = true;
    element('report').hidden = true;
    releaseFileUrls();

    const kits = page.kits;
    setStatus(`Reading ${kits.length} kit${kits.length === 1 ? '' : 's'}…`, null);
    page.running = true;
    element('cancel').hidden = false;
    const phase = { name: 'reading' };
    page.phase = phase;
    try {
        await openKits(kits);
        if (stale())
            return;
        const readable = kits.filter((kit) => !kit.unreadable);
        assignMountNames(readable);
        const { formats, options, codePage, recover } = folderOptions();
        await probeKits(readable);
        if (stale())
            return;
        const settings = { formats, options, codePage, recover, phase, stale };
        const conversion = page.readInPage ? await runKitByKit(readable, settings)
            : await runChoice(readable, settings);
        if (!conversion)
            return;
        page.output = conversion.output;
        page.converted = conversion.status >= 0;
        const states = showKits(kits, conversion);
        // Notes chosen on the page before this run hold for it too.
        for (const kit of readable)
            if (page.noteChanges.has(kit.path) && formats.length && page.converted)
                await updateKitNotes(kit, stale);
        if (stale())
            return;
        page.timings.tableShown = performance.now();
        const problem = memoryMessage(conversion);
        showReport(problem || summaryLine(states), problem ? false : states.every((state) => state === 'converted'));
        setStatus(problem ? 'Stopped.' : `Done: ${describeStatus(conversion.status)}`, 1);
        const outputBytes = conversion.files.reduce((sum, file) => sum + file.bytes, 0);
        const tooLarge = outputBytes > oneZipBytes;
        element('download').disabled = !page.converted || tooLarge;
        element('save-folder').disabled = !page.converted;
        if (tooLarge && page.converted)
            showReport(`${element('report').textContent} The kits come to ${formatBytes(outputBytes)}, more than one ` +
                'zip is good for: ' + ('showDirectoryPicker' in window ? 'save them to a folder, or download ' : 'download ') +
                'each kit on its own.', false);
    } catch (error) {
        if (stale() || error instanceof Cancelled)
            return;
        showReport(/memory|allocation/i.test(error.message)
            ? 'The browser would not give this page the memory these kits need. ' +
              'Close other tabs and try again, convert fewer kits at a time, or use the zeverive program.'
            : `The conversion stopped: ${error.message}`, false);
        setStatus('Stopped.', 0);
    } finally {
        if (!stale()) {
            page.running = false;
            element('cancel').hidden = true;
        }
    }
    if (!stale())
        conversionFinished();
}

// What a cancelled run had done before it was stopped, by the phase it was in.
const phaseWords = {
    reading: { doing: 'reading', done: null },
    converting: { doing: 'converting', done: null },
};
async function cancel() {
    if (!page.running)
        return;
    const count = page.kits.length;
    const phase = phaseWords[page.phase?.name] || phaseWords.reading;
    const done = phase.done ? `${count === 1 ? 'it was' : 'they were'} ${phase.done}, but ` : '';
    page.running = false;
    element('cancel').hidden = true;
    element('download').disabled = true;
    element('save-folder').disabled = true;
    await cancelRun();
    element('kits').replaceChildren();
    showReport('', false);
    setStatus(`Cancelled: ${count} kit${count === 1 ? '' : 's'} dropped while ${phase.doing}; ` +
              `${done}nothing of this run is kept.`, 0);
    conversionFinished();
}

// `9 kits: 5 converted, 3 damaged, 1 failed`, the states that occur.
function summaryLine(states) {
    const counts = new Map();
    for (const state of states)
        counts.set(state, (counts.get(state) || 0) + 1);
    const parts = ['converted', 'recovered', 'damaged', 'failed']
        .filter((state) => counts.has(state)).map((state) => `${counts.get(state)} ${state}`);
    return `${states.length} kit${states.length === 1 ? '' : 's'}: ${parts.join(', ')}`;
}

function describeStatus(status) {
    switch (status) {
    case 0: return 'every kit converted completely.';
    case 3: return 'some kits could not be converted completely.';
    case 1: return 'the run stopped before its end.';
    default: return `the tool ended with status ${status}.`;
    }
}

function showReport(text, good) {
    const report = element('report');
    report.textContent = text;
    report.className = 'report ' + (good ? 'good' : 'bad');
    report.hidden = !text;
}

// ---- showing the kits -------------------------------------------------------------

function make(tag, properties = {}, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(properties)) {
        if (key === 'class')
            node.className = value;
        else if (key in node && !key.includes('-'))
            node[key] = value;
        else
            node.setAttribute(key, value);
    }
    node.append(...children);
    return node;
}

function showKits(kits, conversion) {
    const waves = new Map(conversion.files.map((file) => [file.path, file]));
    const list = element('kits');
    list.replaceChildren();
    kits.forEach((kit, index) => {
        list.append(kitCard(kit, index, conversion.kits.get('kits/' + kit.mountName), waves));
    });
    return Array.from(list.children, (card) => card.dataset.state);
}

// What a kit's card says of it, in the page's words: the tool's words
// without its prefix, and the way to the damaged kit's samples named as
// the page offers it.
function kitState(parts, verdict, writtenSamples) {
    const state = conversionState(parts);
    if (state.state === 'failed') {
        const kept = writtenSamples === 0 ? 'No sample of it is in the zip.'
            : `${writtenSamples} sample${writtenSamples === 1 ? ' is' : 's are'} still in the zip.`;
        return { state: 'failed', line: `Failed: ${state.words} ${kept}` };
    }
    if (state.state === 'recovered')
        return { state: 'recovered', line: `Recovered: ${state.words}` };
    if (verdict && verdict.read && !verdict.intact) {
        const one = verdict.more === 1;
        const lost = verdict.more !== null ? `${verdict.more} sample${one ? '' : 's'}` : 'an unknown number of samples';
        return { state: 'damaged',
                 line: `Damaged: ${lost} beyond the kit's count ${one ? 'is' : 'are'} not in the zip. ` +
                       `Tick Recover damaged kits to get ${one ? 'it' : 'them'}.` };
    }
    return { state: 'converted', line: 'Converted' };
}

// converted: what the run said of the kit, its samples' names read in the
// run's code page.
function kitCard(kit, index, converted, waves) {
    const id = `kit-${index + 1}`;
    const base = kit.path.slice(kit.path.lastIndexOf('/') + 1).replace(/\.drumkit$/i, '');
    const samples = converted ? converted.samples : [];
    const folder = samples.length ? samples[0].file.split('/')[1] : null;
    kit.folder = folder;
    const card = make('article', { class: 'kit', id, 'aria-labelledby': `${id}-name` });
    kit.cardId = id;
    card.dataset.path = kit.path;
    card.append(make('h3', { id: `${id}-name` }, base));
    card.append(make('p', { class: 'where' },
        kit.from ? `${kit.path} in ${kit.from}` : kit.path,
        folder ? `: folder ${folder}/` : ''));

    if (kit.unreadable) {
        card.dataset.state = 'failed';
        card.append(make('p', { class: 'state failed' }, `Failed: ${kit.unreadable}`));
        return card;
    }
    const verdict = converted ? converted.verdict : null;
    const isOwnSample = (path) => path.startsWith(folder + '/') && /\.wav$/i.test(path);
    const writtenSamples = folder ? Array.from(waves.keys()).filter(isOwnSample).length : 0;
    const state = converted ? kitState(converted.parts, verdict, writtenSamples)
        : { state: 'failed', line: 'Failed: the tool did not open it.' };
    card.dataset.state = state.state;
    card.append(make('p', { class: `state ${state.state}` }, state.line));
    if (verdict) {
        card.append(make('p', { class: `verdict ${verdict.intact ? 'intact' : 'damaged'}` },
            `Test: ${verdict.line}`));
        for (const note of verdict.notes)
            card.append(make('p', { class: 'note' }, note));
    }
    if (writtenSamples) {
        const button = make('button', { type: 'button', class: 'kit-download', 'aria-label': `Download ${base}` },
            'Download');
        button.addEventListener('click', () => downloadZip(folder));
        card.append(make('p', { class: 'kit-actions' }, button));
    }
    const log = converted ? kitLog(converted.parts.own) : '';
    card.append(make('details', {}, make('summary', {}, 'Details'),
        make('pre', { 'aria-label': `The tool's log for ${base}` }, log)));
    if (samples.length)
        card.append(sampleTable(samples, kit, base, id, waves));
    return card;
}

function sampleTable(samples, kit, kitName, id, waves) {
    // The note is the one the listing names; a run without instrument files
    // gets no column for it.
    const withNotes = samples.some((sample) => sample.note);
    const titles = ['Name', 'File', 'Seconds', ...(withNotes ? ['Note'] : []), 'Waveform', 'Play'];
    const head = make('tr', {},
        ...titles.map((title) => make('th', { scope: 'col', class: title.toLowerCase() }, title)));
    const body = make('tbody');
    samples.forEach((sample, index) => {
        // The run names the file with the output folder in front.
        const path = sample.file.split('/').slice(1).join('/');
        const fileName = path.slice(path.indexOf('/') + 1);
        const written = waves.get(path);
        const shownName = sample.name === '' ? '(no name)' : sample.name;
        const note = noteText(sample.note);
        const play = make('button', { type: 'button', class: 'play', 'aria-label': `Play ${shownName}` }, 'Play');
        if (written)
            play.addEventListener('click', () => playSample(path, `${kitName}: ${shownName}`));
        else
            play.disabled = true;
        const cells = [
            make('td', { class: 'name' }, shownName),
            make('td', { class: 'file' }, fileName),
            make('td', { class: 'seconds' }, sample.seconds),
            ...(withNotes ? [make('td', { class: 'note' }, make('span', { class: 'note-text' }, note),
                noteChoice(kit, fileName.replace(/\.wav$/i, ''), sample.note, shownName))] : []),
            make('td', { class: 'waveform' }, written
                ? waveCanvas(written.wave, `Waveform of ${shownName}, ${sample.seconds} seconds`)
                : 'not written'),
            make('td', { class: 'play' }, play),
        ];
        body.append(make('tr', { id: `${id}-sample-${index + 1}` }, ...cells));
    });
    return make('table', {}, make('caption', { class: 'visually-hidden' }, `Samples of ${kitName}`),
        make('thead', {}, head), body);
}

function noteText(note) {
    return note ? `${note.number ?? ''} ${note.name}`.trim() : '–';
}

// The tool's names of the General MIDI drum notes, 35 to 81: put in from
// its own table when the page is put together.
const generalMidiNames = [/*@GENERAL_MIDI_NAMES@*/];

// The select beside a sample's note: the General MIDI drums, and the note
// it has where that is none of them.
function noteChoice(kit, kName, note, shownName) {
    const select = make('select', { class: 'note-choice', 'aria-label': `Note of ${shownName}` });
    const current = note ? note.number : null;
    if (current === null || current < 35 || current > 81)
        select.append(make('option', { value: current === null ? '' : String(current) }, noteText(note)));
    generalMidiNames.forEach((name, index) =>
        select.append(make('option', { value: String(35 + index) }, `${35 + index} ${name}`)));
    select.value = current === null ? '' : String(current);
    select.addEventListener('change', () => changeNote(kit, kName, Number(select.value)));
    return select;
}

function kitNoteMap(kit) {
    const lines = Array.from(page.noteChanges.get(kit.path) || [], ([kName, note]) => `${note} ${kName}\n`);
    return lines.join('') + (page.noteMap || '');
}

// Folders named before this kit's in the run of all kits, as files where
// they would stand: `rock (3)` comes out of a run of its own again.
function folderBlockers(folder) {
    const numbered = /^(.*) \((\d+)\)$/.exec(folder);
    if (!numbered)
        return [];
    const names = [numbered[1]];
    for (let n = 2; n < Number(numbered[2]); ++n)
        names.push(`${numbered[1]} (${n})`);
    return names;
}

async function changeNote(kit, kName, note) {
    if (!page.converted || page.running) {
        setStatus('Wait for the conversion to finish, then change the note.');
        return;
    }
    if (!page.noteChanges.has(kit.path))
        page.noteChanges.set(kit.path, new Map());
    page.noteChanges.get(kit.path).set(kName, note);
    const generation = page.generation;
    page.running = true;
    try {
        await updateKitNotes(kit, () => generation !== page.generation);
    } catch (error) {
        setStatus(`Can't change the note: ${error.message}`, 0);
    } finally {
        if (generation === page.generation)
            page.running = false;
    }
    conversionFinished();
}

// The kit alone, run again with its notes, its instrument files put in
// place of the old ones, and its table's notes as the new run names them.
async function updateKitNotes(kit, stale) {
    const { formats, codePage } = folderOptions();
    const options = ['-i', formats.join(','), '-m', noteMapPath];
    // The kit's files are named in the run's code page: so are the new ones.
    if (codePage !== 'utf-8')
        options.push('-c', codePage);
    if (element('recover').checked)
        options.push('-r');
    const extra = { noteMap: kitNoteMap(kit), blockers: { folder: outputFolder, names: folderBlockers(kit.folder) } };
    setStatus(`Changing the notes of ${kit.folder}…`, null);
    await probeKits([kit]);
    if (page.readInPage && !(await handOver(kit, stale)))
        return;
    const made = convertedRun(await runTool(['--json', '-d', outputFolder, ...options, ...kitArguments([kit])], [kit],
        { outputDir: outputFolder, ...extra }));
    if (page.readInPage)
        await ask({ type: 'release' });
    if (stale())
        return;
    if (made.refusal)
        throw new Error(refusalWords(made.refusal));
    if (made.status < 0 || !made.output.paths.some((entry) => entry.path === kit.folder + '/'))
        throw new Error(`the tool did not write the instrument files of ${kit.folder} again`);
    page.output = withNewInstrumentFiles(page.output, kit.folder, made.output);
    const samples = made.kits.values().next().value?.samples || [];
    element(kit.cardId).querySelectorAll('tbody tr').forEach((row, index) => {
        const sample = samples[index];
        if (!sample)
            return;
        row.querySelector('.note-text').textContent = noteText(sample.note);
        row.querySelector('select.note-choice').replaceWith(
            noteChoice(kit, row.querySelector('td.file').textContent.replace(/\.wav$/i, ''), sample.note,
                row.querySelector('td.name').textContent));
    });
    setStatus(`instrument files of ${kit.folder} updated`, 1);
}

function waveCanvas(wave, label) {
    const canvas = make('canvas', { class: 'wave', role: 'img', 'aria-label': label });
    const scale = window.devicePixelRatio || 1;
    const width = 160;
    const height = 36;
    canvas.width = width * scale;
    canvas.height = height * scale;
    const context = canvas.getContext('2d');
    context.scale(scale, scale);
    context.fillStyle = getComputedStyle(document.documentElement).getPropertyValue('--wave').trim() || '#1d4fd7';
    const columns = wave.peaks.length / 2;
    const middle = height / 2;
    for (let column = 0; column < columns; ++column) {
        const low = wave.peaks[2 * column];
        const high = wave.peaks[2 * column + 1];
        const x = column * width / columns;
        const top = middle - high * middle;
        const bottom = middle - low * middle;
        context.fillRect(x, top, Math.max(width / columns, 1), Math.max(bottom - top, 1));
    }
    return canvas;
}

// ---- playing, zipping, saving ----------------------------------------------------

function releaseFileUrls() {
    for (const url of page.fileUrls.values())
        URL.revokeObjectURL(url);
    page.fileUrls.clear();
    const player = element('player');
    player.pause();
    player.removeAttribute('src');
    element('player-bar').hidden = true;
}

async function playSample(path, title) {
    const generation = page.generation;
    let url = page.fileUrls.get(path);
    if (!url) {
        const file = page.output && page.output.files.get(path);
        if (!file || generation !== page.generation)
            return;
        url = URL.createObjectURL(file.blob);
        page.fileUrls.set(path, url);
    }
    const player = element('player');
    element('now-playing').textContent = title;
    element('player-bar').hidden = false;
    player.src = url;
    player.dataset.path = path;
    try {
        await player.play();
    } catch (error) {
        // A browser that plays nothing without a gesture of its own still
        // shows the player's controls; a media error is said by the
        // player's own error event.
        if (error.name !== 'NotAllowedError' && error.name !== 'AbortError' && !player.error)
            setStatus(`Can't play ${title}: ${error.message}`);
    }
}

// folder: one kit's folder, or none for all of them.
async function downloadZip(folder) {
    const name = folder ? `${folder}.zip` : 'zeverive-kits.zip';
    if (!page.converted) {
        setStatus('Wait for the conversion to finish, then download.');
        return;
    }
    setStatus('Packing the zip…', null);
    try {
        const blob = await zipBlob(zipEntries(page.output, folder), Date.now(),
            (fraction) => setStatus('Packing the zip…', fraction));
        const url = URL.createObjectURL(blob);
        const link = make('a', { href: url, download: name });
        document.body.append(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60000);
        page.timings.zipSaved = performance.now();
        // The browser may still ask where, or refuse: handing it over is
        // all the page can see.
        setStatus(`Download started: ${name} (${formatBytes(blob.size)}).`, 1);
    } catch (error) {
        setStatus(`Can't make the zip: ${error.message}`, 0);
    }
}

// Above this the browser may give up on one Blob, and many unzip programs
// on the file.
const oneZipBytes = 2 * 1024 * 1024 * 1024;

function formatBytes(bytes) {
    if (bytes < 1024 * 1024)
        return `${Math.max(1, Math.round(bytes / 1024))} KB`;
    return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

// Like the tool, this never writes over a file that is already there.
async function saveToFolder() {
    let target;
    try {
        target = await window.showDirectoryPicker({ mode: 'readwrite', id: 'zeverive-kits' });
    } catch (error) {
        if (error.name !== 'AbortError')
            setStatus(`Can't open the folder: ${error.message}`);
        return;
    }
    setStatus('Saving…', 0);
    try {
        const files = zipEntries(page.output);
        let written = 0;
        const kept = [];
        for (const [index, file] of files.entries()) {
            const parts = file.path.split('/').filter(Boolean);
            let directory = target;
            const last = file.blob ? parts.pop() : null;
            for (const part of parts)
                directory = await directory.getDirectoryHandle(part, { create: true });
            if (last === null)
                continue;
            if (await exists(directory, last)) {
                kept.push(file.path);
                continue;
            }
            const handle = await directory.getFileHandle(last, { create: true });
            const stream = await handle.createWritable();
            await stream.write(file.blob);
            await stream.close();
            ++written;
            setStatus('Saving…', (index + 1) / files.length);
        }
        setStatus(`Saved ${written} file${written === 1 ? '' : 's'}` +
            (kept.length ? `; ${kept.length} already there, kept as they were.` : '.'), 1);
    } catch (error) {
        setStatus(`Can't save to the folder: ${error.message}`, 0);
    }
}

async function exists(directory, name) {
    try {
        await directory.getFileHandle(name);
        return true;
    } catch {
        try {
            await directory.getDirectoryHandle(name);
            return true;
        } catch {
            return false;
        }
    }
}

// ---- wiring ------------------------------------------------------------------------

// files: [{ file, path }]; earlier: what was found wrong before, as lines.
async function choose(files, earlier = []) {
    const chosenAt = performance.now();
    if (page.running)
        await cancelRun();
    const { kits, problems, ignored } = await gatherKits(files);
    kits.sort((a, b) => comparePaths(a.path, b.path));
    const notes = [...earlier, ...problems];
    if (ignored)
        notes.push(`${ignored} file${ignored === 1 ? ' was' : 's were'} left alone: neither .drumkit nor .zip.`);
    if (!kits.length) {
        showReport(['No kits found.', ...notes].join(' '), false);
        setStatus(notes.length ? notes.join(' ') : 'No kits found: choose .drumkit files or a zip of them.', 0);
        return;
    }
    page.kits = kits;
    page.noteChanges = new Map();
    await convert(chosenAt);
    if (notes.length) {
        const report = element('report');
        report.textContent = [report.textContent, ...notes].filter(Boolean).join(' ');
        report.hidden = false;
    }
    showFirstResult();
}

// On a narrow screen the results lie below the fold: the first one is
// brought into view and takes the focus, so that a screen reader reads on
// from there too.
function showFirstResult() {
    const first = element('kits').querySelector('article.kit');
    if (!first || !window.matchMedia('(max-width: 40rem)').matches)
        return;
    first.tabIndex = -1;
    first.scrollIntoView({ block: 'start' });
    first.focus();
}

// No failure of a choice may go unsaid.
async function chooseSafely(gather) {
    try {
        const { files, problems } = await gather();
        await choose(files, problems);
    } catch (error) {
        setStatus(`Can't read the chosen files: ${error.message}`, 0);
        conversionFinished();
    }
}

function wire() {
    for (const id of ['kit-files', 'zip-files', 'kit-folder']) {
        const input = element(id);
        input.addEventListener('change', () => {
            if (!input.files.length)
                return;
            const files = pickedFiles(input);
            // Choosing the same file again, changed or not, is a new choice.
            input.value = '';
            chooseSafely(async () => ({ files, problems: [] }));
        });
    }
    if ('webkitdirectory' in document.createElement('input'))
        element('folder-picker').hidden = false;
    const zone = element('drop-zone');
    zone.addEventListener('dragover', (event) => {
        event.preventDefault();
        zone.classList.add('dragging');
    });
    zone.addEventListener('dragleave', () => zone.classList.remove('dragging'));
    zone.addEventListener('drop', (event) => {
        event.preventDefault();
        zone.classList.remove('dragging');
        const drop = takeDrop(event.dataTransfer);
        chooseSafely(() => droppedFiles(drop));
    });
    const rerun = async () => {
        if (!page.kits.length)
            return;
        if (page.running)
            await cancelRun();
        convert();
    };
    element('cancel').addEventListener('click', cancel);
    const noteMapInput = element('note-map-file');
    noteMapInput.addEventListener('change', async () => {
        const file = noteMapInput.files[0];
        if (!file)
            return;
        noteMapInput.value = '';
        try {
            page.noteMap = await file.text();
            page.noteMapName = file.name;
        } catch (error) {
            setStatus(`Can't read ${file.name}: ${error.message}`, 0);
            return;
        }
        element('note-map-name').textContent = `Notes: ${file.name} first, then guessed from the names.`;
        rerun();
    });
    for (const box of document.querySelectorAll('input[name="format"], #recover'))
        box.addEventListener('change', rerun);
    element('code-page').addEventListener('change', () => {
        storeCodePage(element('code-page').value);
        rerun();
    });
    element('download').addEventListener('click', () => downloadZip(null));
    element('player').addEventListener('error', () => {
        if (element('player').getAttribute('src'))
            setStatus(`Can't play ${element('now-playing').textContent}: this browser could not play the sound.`);
    });
    if ('showDirectoryPicker' in window) {
        element('save-folder').hidden = false;
        element('save-folder').addEventListener('click', saveToFolder);
    }
}

async function start() {
    wire();
    try {
        page.worker = await startWorker();
        startCodePage();
        page.timings.ready = performance.now();
        document.body.dataset.ready = 'true';
        setStatus('Ready: choose kits.', 0);
    } catch (error) {
        setStatus(`This browser can't run the converter: ${error.message}`, 0);
    }
}

start();
