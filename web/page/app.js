'use strict';
// The page: gathers the user's kits, has the worker run the tool on them,
// and shows, plays, zips and saves what it wrote.

const outputFolder = 'zeverive-kits';
const waveColumns = 160;
const page = {
    worker: null,
    requests: new Map(),
    nextRequest: 1,
    knowsTestMode: false,
    kits: [],          // the kits chosen, sorted by path
    generation: 0,     // bumped by every new choice; older runs are dropped
    converted: false,  // the worker holds the last conversion's files
    fileUrls: new Map(),
    timings: {},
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
            page.requests.delete(message.id);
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

function ask(request, progress) {
    const id = page.nextRequest++;
    return new Promise((resolve, reject) => {
        page.requests.set(id, { resolve, reject, progress });
        page.worker.postMessage({ ...request, id });
    });
}

function runTool(args, kits, extra = {}, progress) {
    return ask({ type: 'run', args, kits: kits.map((kit) => ({ mountName: kit.mountName, blob: kit.blob })),
                 ...extra }, progress);
}

// ---- gathering kits ----------------------------------------------------------

const isKit = (name) => /\.drumkit$/i.test(name);
const isZip = (name) => /\.zip$/i.test(name);

// Each kit: { path, size, blob or open(), from }. Files that are neither
// kits nor zips are counted, not taken.
async function gatherKits(files) {
    const kits = [];
    const problems = [];
    let ignored = 0;
    for (const { file, path } of files) {
        if (isKit(path)) {
            kits.push({ path, size: file.size, blob: file });
        } else if (isZip(path)) {
            try {
                for (const entry of await zipKits(file))
                    kits.push({ path: entry.path, size: entry.size, open: entry.open, from: path });
            } catch (error) {
                problems.push(`${path}: ${error.message}`);
            }
        } else {
            ++ignored;
        }
    }
    return { kits, problems, ignored };
}

function pickedFiles(input) {
    return Array.from(input.files, (file) => ({ file, path: file.webkitRelativePath || file.name }));
}

// Dropped folders are walked to their last file.
async function droppedFiles(dataTransfer) {
    const entries = Array.from(dataTransfer.items || [])
        .map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry()).filter(Boolean);
    if (!entries.length)
        return Array.from(dataTransfer.files, (file) => ({ file, path: file.name }));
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

// The options of a run: with formats, as `zeverive -i FORMATS`; without, as
// `zeverive -k`; and -r when recovery is asked for.
function folderOptions() {
    const formats = chosenFormats();
    const options = formats.length ? ['-i', formats.join(',')] : ['-k'];
    if (page.knowsTestMode && element('recover').checked)
        options.push('-r');
    return { formats, options };
}

const kitArguments = (kits) => ['--', ...kits.map((kit) => 'kits/' + kit.mountName)];

function sectionsByPath(run) {
    const sections = new Map();
    for (const section of splitRun(run.log).kits)
        sections.set(section.path, section);
    return sections;
}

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

// chosenAt: when the user chose the kits, for the timings.
async function convert(chosenAt = performance.now()) {
    const generation = ++page.generation;
    const stale = () => generation !== page.generation;
    page.converted = false;
    page.timings = { ...page.timings, chosen: chosenAt, tableShown: undefined, zipSaved: undefined };
    element('download').disabled = true;
    element('save-folder').disabled = true;
    element('report').hidden = true;
    releaseFileUrls();

    const kits = page.kits;
    setStatus(`Reading ${kits.length} kit${kits.length === 1 ? '' : 's'}…`, null);
    await openKits(kits);
    if (stale())
        return;
    const readable = kits.filter((kit) => !kit.unreadable);
    assignMountNames(readable);
    const { formats, options } = folderOptions();
    const kitBytes = readable.reduce((sum, kit) => sum + kit.size, 0);

    try {
        const listing = await runTool(['-l', ...options, '-d', outputFolder, ...kitArguments(readable)], readable);
        if (stale())
            return;
        let testing = null;
        if (page.knowsTestMode) {
            setStatus('Testing the kits…', null);
            testing = await runTool(['-t', ...kitArguments(readable)], readable);
            if (stale())
                return;
        }
        setStatus('Converting…', 0);
        // The SoundFont reads the kits a second time.
        const passes = formats.includes('sf2') ? 2 : 1;
        const conversion = await runTool(['-d', outputFolder, ...options, ...kitArguments(readable)], readable,
            { outputDir: outputFolder, readBytes: kitBytes * passes, waveColumns },
            (fraction) => { if (!stale()) setStatus('Converting…', fraction); });
        if (stale())
            return;
        page.converted = conversion.status >= 0;
        showKits(kits, listing, testing, conversion);
        page.timings.tableShown = performance.now();
        const report = splitRun(conversion.log).report;
        const problem = memoryMessage(conversion);
        showReport(problem || report[0] || '', problem ? false : conversion.status === 0);
        setStatus(problem ? 'Stopped.' : `Done: ${describeStatus(conversion.status)}`, 1);
        element('download').disabled = !page.converted;
        element('save-folder').disabled = !page.converted;
    } catch (error) {
        if (stale())
            return;
        showReport(/memory|allocation/i.test(error.message)
            ? 'The browser would not give this page the memory these kits need. ' +
              'Close other tabs and try again, convert fewer kits at a time, or use the zeverive program.'
            : `The conversion stopped: ${error.message}`, false);
        setStatus('Stopped.', 0);
    }
    conversionFinished();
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

function showKits(kits, listing, testing, conversion) {
    const listed = sectionsByPath(listing);
    const tested = testing ? sectionsByPath(testing) : new Map();
    const convertedKits = sectionsByPath(conversion);
    const waves = new Map(conversion.files.map((file) => [file.path, file]));
    const list = element('kits');
    list.replaceChildren();
    kits.forEach((kit, index) => {
        const toolPath = 'kits/' + kit.mountName;
        list.append(kitCard(kit, index, listed.get(toolPath), tested.get(toolPath),
                            convertedKits.get(toolPath), waves));
    });
}

function kitCard(kit, index, listed, tested, converted, waves) {
    const id = `kit-${index + 1}`;
    const base = kit.path.slice(kit.path.lastIndexOf('/') + 1).replace(/\.drumkit$/i, '');
    const samples = listed ? listedSamples(listed) : [];
    const folder = samples.length ? samples[0].file.split('/')[1] : null;
    const card = make('article', { class: 'kit', 'aria-labelledby': `${id}-name` });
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
    const state = converted ? conversionState(converted) : { state: 'failed', line: 'the tool did not open it' };
    card.dataset.state = state.state;
    const stateWords = { converted: 'Converted', recovered: 'Recovered', failed: 'Failed' };
    card.append(make('p', { class: `state ${state.state}` },
        state.state === 'converted' ? 'Converted' : `${stateWords[state.state]}: ${state.line}`));
    if (tested) {
        const verdict = testVerdict(tested);
        card.append(make('p', { class: `verdict ${verdict.intact ? 'intact' : 'damaged'}` },
            `Test: ${verdict.line}`));
        for (const note of verdict.notes)
            card.append(make('p', { class: 'note' }, note));
    }
    const log = converted ? kitText(converted).join('\n') : '';
    card.append(make('details', {}, make('summary', {}, 'Details'),
        make('pre', { 'aria-label': `The tool's log for ${base}` }, log)));
    if (samples.length)
        card.append(sampleTable(samples, base, id, waves));
    return card;
}

function sampleTable(samples, kitName, id, waves) {
    // The note is the listing's fifth field; a tool that doesn't print it
    // gets no column for it.
    const withNotes = samples.some((sample) => sample.note);
    const titles = ['Name', 'File', 'Seconds', ...(withNotes ? ['Note'] : []), 'Waveform', 'Play'];
    const head = make('tr', {},
        ...titles.map((title) => make('th', { scope: 'col', class: title.toLowerCase() }, title)));
    const body = make('tbody');
    samples.forEach((sample, index) => {
        // The listing names the file with the output folder in front.
        const path = sample.file.split('/').slice(1).join('/');
        const fileName = path.slice(path.indexOf('/') + 1);
        const written = waves.get(path);
        const shownName = sample.name === '' ? '(no name)' : sample.name;
        const note = sample.note ? `${sample.note.number ?? ''} ${sample.note.name}`.trim() : '–';
        const play = make('button', { type: 'button', class: 'play', 'aria-label': `Play ${shownName}` }, 'Play');
        if (written)
            play.addEventListener('click', () => playSample(path, `${kitName}: ${shownName}`));
        else
            play.disabled = true;
        const cells = [
            make('td', { class: 'name' }, shownName),
            make('td', { class: 'file' }, fileName),
            make('td', { class: 'seconds' }, sample.seconds),
            ...(withNotes ? [make('td', { class: 'note' }, note)] : []),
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
        const reply = await ask({ type: 'file', path });
        if (generation !== page.generation)
            return;
        url = URL.createObjectURL(reply.blob);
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
        // shows the player's controls.
        if (error.name !== 'NotAllowedError' && error.name !== 'AbortError')
            setStatus(`Can't play the sample: ${error.message}`);
    }
}

async function downloadZip() {
    setStatus('Packing the zip…', null);
    try {
        const reply = await ask({ type: 'zip', time: Date.now() });
        const url = URL.createObjectURL(reply.blob);
        const link = make('a', { href: url, download: 'zeverive-kits.zip' });
        document.body.append(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60000);
        page.timings.zipSaved = performance.now();
        setStatus(`Saved zeverive-kits.zip (${formatBytes(reply.blob.size)}).`, 1);
    } catch (error) {
        setStatus(`Can't make the zip: ${error.message}`, 0);
    }
}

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
        const reply = await ask({ type: 'files' });
        let written = 0;
        const kept = [];
        for (const [index, file] of reply.files.entries()) {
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
            setStatus('Saving…', (index + 1) / reply.files.length);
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

async function choose(files) {
    const chosenAt = performance.now();
    const { kits, problems, ignored } = await gatherKits(files);
    kits.sort((a, b) => comparePaths(a.path, b.path));
    const notes = [...problems];
    if (ignored)
        notes.push(`${ignored} file${ignored === 1 ? ' was' : 's were'} left alone: neither .drumkit nor .zip.`);
    if (!kits.length) {
        showReport(['No kits found.', ...notes].join(' '), false);
        setStatus('Ready: choose kits.', 0);
        return;
    }
    page.kits = kits;
    await convert(chosenAt);
    if (notes.length) {
        const report = element('report');
        report.textContent = [report.textContent, ...notes].filter(Boolean).join(' ');
        report.hidden = false;
    }
}

function wire() {
    for (const id of ['kit-files', 'zip-files', 'kit-folder']) {
        const input = element(id);
        input.addEventListener('change', () => {
            if (input.files.length)
                choose(pickedFiles(input));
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
    zone.addEventListener('drop', async (event) => {
        event.preventDefault();
        zone.classList.remove('dragging');
        choose(await droppedFiles(event.dataTransfer));
    });
    const rerun = () => {
        if (page.kits.length)
            convert();
    };
    for (const box of document.querySelectorAll('input[name="format"], #recover'))
        box.addEventListener('change', rerun);
    element('download').addEventListener('click', downloadZip);
    if ('showDirectoryPicker' in window) {
        element('save-folder').hidden = false;
        element('save-folder').addEventListener('click', saveToFolder);
    }
}

async function start() {
    wire();
    try {
        page.worker = await startWorker();
        const help = await runTool(['--help'], []);
        page.knowsTestMode = knowsTestMode(decodeText(help.log));
        element('recover-choice').hidden = !page.knowsTestMode;
        page.timings.ready = performance.now();
        document.body.dataset.ready = 'true';
        setStatus('Ready: choose kits.', 0);
    } catch (error) {
        setStatus(`This browser can't run the converter: ${error.message}`, 0);
    }
}

start();
