'use strict';
// The worker side of the page: runs the tool, one module per run, with the
// user's kits mounted read-only where it reads them and its output kept in
// memory, and hands out what that run wrote.

// The module of the last conversion: its files are what the page shows,
// plays, zips and saves.
let converted = null;

// Standard output as the bytes the tool wrote: names in kits need not be
// UTF-8, so decoding is the page's business.
function byteCollector() {
    let bytes = new Uint8Array(4096);
    let used = 0;
    return {
        add(byte) {
            if (used === bytes.length) {
                const larger = new Uint8Array(bytes.length * 2);
                larger.set(bytes);
                bytes = larger;
            }
            bytes[used++] = byte & 0xff;
        },
        take() { return bytes.slice(0, used); },
    };
}

// MEMFS grows a file past 1 MB by an eighth at a time, copying it whole each
// time: a SoundFont written in blocks of 1 MB costs its size squared. Doubling
// copies each byte about twice.
function growFilesByDoubling(module) {
    module.FS.filesystems.MEMFS.expandFileStorage = function (node, wantedBytes) {
        const capacity = node.contents ? node.contents.length : 0;
        if (capacity >= wantedBytes)
            return;
        const contents = new Uint8Array(Math.max(wantedBytes, capacity * 2, 256));
        if (node.usedBytes > 0)
            contents.set(node.contents.subarray(0, node.usedBytes));
        node.contents = contents;
    };
}

// WORKERFS asks the browser for every read on its own, and each ask costs
// about as much as reading a megabyte: the SoundFont's reads of 1 MB ran at
// a third of the speed of large ones. A read that follows the last one on
// the same file gets the next 16 MB at once; the reads of a listing, which
// jump from head to head, get just what they ask for. The bytes go into
// the module's memory as bytes (its HEAP8 is signed: a copy into it from an
// unsigned array would convert each byte).
const readAheadBytes = 16 * 1024 * 1024;
const blobReader = new FileReaderSync();

function readBlob(blob, start, end) {
    return new Uint8Array(blobReader.readAsArrayBuffer(blob.slice(start, end)));
}

// WebKit refuses every read of a file:// page's files in a worker; the page
// then reads the kits itself and hands them over as pieces of memory, all of
// one size but the last. The check costs one small read per kit.
function workerCanRead(blob) {
    try {
        readBlob(blob, 0, Math.min(1, blob.size));
        return true;
    } catch (error) {
        return false;
    }
}

// Kits the page read itself, by their names in the tool's file system:
// { size, pieces: [Uint8Array], pieceBytes }.
const heldKits = new Map();

function readPieces(kit, position, target) {
    let done = 0;
    while (done < target.length) {
        const at = position + done;
        const piece = kit.pieces[Math.floor(at / kit.pieceBytes)];
        const from = at % kit.pieceBytes;
        const taken = Math.min(target.length - done, piece.length - from);
        target.set(piece.subarray(from, from + taken), done);
        done += taken;
    }
}

function readAhead(module) {
    module.FS.filesystems.WORKERFS.stream_ops.read = function (stream, buffer, offset, length, position) {
        const blob = stream.node.contents;
        const wanted = Math.max(0, Math.min(length, blob.size - position));
        const target = new Uint8Array(buffer.buffer, buffer.byteOffset + offset, wanted);
        if (blob.pieces) {
            readPieces(blob, position, target);
            return wanted;
        }
        let done = 0;
        const cached = stream.readAhead;
        if (cached && position >= cached.start && position < cached.start + cached.bytes.length) {
            const from = position - cached.start;
            done = Math.min(wanted, cached.bytes.length - from);
            target.set(cached.bytes.subarray(from, from + done));
        }
        if (done < wanted) {
            const at = position + done;
            const left = wanted - done;
            if (stream.readEnd === position && left < readAheadBytes) {
                const bytes = readBlob(blob, at, Math.min(blob.size, at + readAheadBytes));
                stream.readAhead = { start: at, bytes };
                const taken = Math.min(left, bytes.length);
                target.set(bytes.subarray(0, taken), done);
                done += taken;
            } else {
                const bytes = readBlob(blob, at, at + left);
                target.set(bytes, done);
                done += bytes.length;
            }
        }
        stream.readEnd = position + done;
        return done;
    };
}

// Progress is the kits' bytes read so far, of all the bytes the run reads.
function watchReads(module, totalBytes, report) {
    const workerfs = module.FS.filesystems.WORKERFS;
    const read = workerfs.stream_ops.read;
    let readBytes = 0;
    let shownAt = 0;
    workerfs.stream_ops.read = function (...args) {
        const got = read.apply(this, args);
        readBytes += got;
        const now = Date.now();
        if (now - shownAt > 100) {
            shownAt = now;
            report(totalBytes > 0 ? Math.min(readBytes / totalBytes, 1) : 0);
        }
        return got;
    };
}

async function runTool(request) {
    const output = byteCollector();
    const messages = [];
    const module = await createZeverive({
        noInitialRun: true,
        stdout: output.add,
        stderr: output.add,
        printErr: (text) => messages.push(text),
    });
    const FS = module.FS;
    growFilesByDoubling(module);
    readAhead(module);
    FS.mkdir('/kits');
    FS.mount(FS.filesystems.WORKERFS,
        { blobs: request.kits.map((kit) => ({ name: kit.mountName, data: kit.blob || heldKits.get(kit.mountName) })) },
        '/kits');
    FS.chdir('/');
    // The user's note map, where -m names it.
    if (request.noteMap !== undefined)
        FS.writeFile(noteMapPath, request.noteMap);
    // Files standing where the kit's folder would go make the tool pass
    // those names over, as it did in the run beside the other kits.
    if (request.blockers) {
        FS.mkdir('/' + request.blockers.folder);
        for (const name of request.blockers.names)
            FS.writeFile(`/${request.blockers.folder}/${name}`, '');
    }
    if (request.readBytes)
        watchReads(module, request.readBytes, (fraction) =>
            postMessage({ type: 'progress', id: request.id, fraction }));
    let status;
    try {
        status = module.callMain(request.args);
    } catch (error) {
        // The module aborted: memory the browser would not give, above all.
        messages.push(String(error && error.message || error));
        status = -1;
    }
    return { module, status, log: output.take(), messages };
}

function isDirectory(FS, path) {
    return FS.isDir(FS.stat(path).mode);
}

// Every folder and file under the output folder, with its path inside it;
// folders end in "/".
function outputFiles(FS, root) {
    const found = [];
    const walk = (directory, prefix) => {
        if (!FS.analyzePath(directory).exists)
            return;
        for (const name of FS.readdir(directory).sort()) {
            if (name === '.' || name === '..')
                continue;
            const path = directory + '/' + name;
            if (isDirectory(FS, path)) {
                found.push({ path: prefix + name + '/', fsPath: path, directory: true });
                walk(path, prefix + name + '/');
            } else
                found.push({ path: prefix + name, fsPath: path });
        }
    };
    walk(root, '');
    return found;
}

function fileBytes(FS, fsPath) {
    // MEMFS keeps a file's bytes in one array, often larger than the file,
    // and signed where the file's first write took a copy of the module's
    // memory.
    const node = FS.lookupPath(fsPath).node;
    const contents = node.contents;
    return contents ? new Uint8Array(contents.buffer, contents.byteOffset, node.usedBytes) : new Uint8Array(0);
}

const pointSamples = 4096;
const littleEndian = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;

// What the tool gives every sample's file, as its names and its WAV header
// say (src/names/names.h, src/wav/pcm.h): the ending, and one sound, mono
// 16-bit PCM, so that a frame is one Int16.
const wavEnding = /\.wav$/i;
const bytesPerFrame = 2;
// The lowest value of a frame, below zero; the highest is one less.
const fullScale = 2 ** (8 * bytesPerFrame - 1);

// A picture of a WAV file the tool wrote: the lowest and highest sample in
// each of `columns` stretches.
function waveSummary(bytes, columns) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let offset = 12;
    let dataStart = -1;
    let dataBytes = 0;
    while (offset + 8 <= bytes.length) {
        const id = String.fromCharCode(bytes[offset], bytes[offset + 1], bytes[offset + 2], bytes[offset + 3]);
        const size = view.getUint32(offset + 4, true);
        if (id === 'data') {
            dataStart = offset + 8;
            dataBytes = Math.min(size, bytes.length - dataStart);
            break;
        }
        offset += 8 + size + (size & 1);
    }
    const peaks = new Float32Array(columns * 2);
    if (dataStart < 0)
        return { peaks };
    const frames = Math.floor(dataBytes / bytesPerFrame);
    // On a little-endian machine (every one a browser runs on) the samples
    // are read as they lie when they start on an even address; a DataView
    // is several times slower.
    const aligned = littleEndian && (bytes.byteOffset + dataStart) % bytesPerFrame === 0;
    const samples = aligned ? new Int16Array(bytes.buffer, bytes.byteOffset + dataStart, frames)
        : Int16Array.from({ length: frames }, (_, frame) => view.getInt16(dataStart + bytesPerFrame * frame, true));
    for (let column = 0; column < columns; ++column) {
        const first = Math.floor(column * frames / columns);
        const end = Math.min(frames, Math.max(first + 1, Math.floor((column + 1) * frames / columns)));
        // A picture 160 points wide needs no more than a few thousand
        // samples a point; a 20 MB sample has 60,000.
        const step = Math.max(1, Math.ceil((end - first) / pointSamples));
        let low = 0;
        let high = 0;
        for (let frame = first; frame < end; frame += step) {
            const value = samples[frame];
            if (value < low) low = value;
            if (value > high) high = value;
        }
        peaks[2 * column] = low / fullScale;
        peaks[2 * column + 1] = high / (fullScale - 1);
    }
    return { peaks };
}

const noteMapPath = '/note-map.txt';

// One kit's instrument files made anew (its notes changed) in a run of its
// own: they stand in for the old ones from then on, the kit's WAV files
// (the same) staying those of the conversion. A module's files are left as
// its run ended: one that has ended makes no new ones.
async function update(request) {
    const result = await runTool(request);
    const root = `/${request.outputDir}/${request.folder}`;
    const FS = result.module.FS;
    const updated = result.status >= 0 && FS.analyzePath(root).exists;
    if (updated)
        converted.updates.set(request.folder, { FS, root });
    postMessage({ type: 'updated', id: request.id, status: result.status, log: result.log, updated });
}

const isInstrumentFile = (file) => !file.directory && !wavEnding.test(file.path);

// Paths in the order of a walk that takes each folder's names sorted.
function walkOrder(a, b) {
    const left = a.path.replace(/\/$/, '').split('/');
    const right = b.path.replace(/\/$/, '').split('/');
    for (let i = 0; i < Math.min(left.length, right.length); ++i)
        if (left[i] !== right[i])
            return left[i] < right[i] ? -1 : 1;
    return left.length - right.length;
}

// Every folder and file of the last conversion as it stands now:
// { path, directory, bytes() }.
function convertedEntries() {
    const entry = (FS, prefix) => (file) => ({ path: prefix + file.path, directory: Boolean(file.directory),
                                               bytes: () => fileBytes(FS, file.fsPath) });
    let entries = outputFiles(converted.FS, converted.root).map(entry(converted.FS, ''));
    for (const [folder, made] of converted.updates) {
        const own = (file) => file.path.startsWith(folder + '/');
        entries = entries.filter((file) => !(own(file) && isInstrumentFile(file)));
        const known = new Set(entries.map((file) => file.path));
        for (const file of outputFiles(made.FS, made.root).map(entry(made.FS, folder + '/')))
            if (isInstrumentFile(file) || (file.directory && !known.has(file.path)))
                entries.push(file);
    }
    return entries.sort(walkOrder);
}

async function run(request) {
    const result = await runTool(request);
    const reply = { type: 'ran', id: request.id, status: result.status, log: result.log,
                    messages: result.messages, files: [] };
    if (request.outputDir) {
        const FS = result.module.FS;
        converted = { FS, root: '/' + request.outputDir, updates: new Map() };
        for (const file of outputFiles(FS, converted.root)) {
            if (file.directory)
                continue;
            const bytes = fileBytes(FS, file.fsPath);
            const entry = { path: file.path, bytes: bytes.length };
            if (wavEnding.test(file.path))
                entry.wave = waveSummary(bytes, request.waveColumns || 200);
            reply.files.push(entry);
        }
    }
    postMessage(reply);
}

// Stored names read in a code page by the tool's own tables, in a module
// of their own that never runs main: the one that ran has ended.
async function namesInCodePage(request) {
    const module = await createZeverive({ noInitialRun: true, printErr: () => {} });
    return request.names.map((bytes) => {
        const at = module._malloc(Math.max(1, bytes.length));
        module.HEAPU8.set(bytes, at);
        const read = module.ccall('zeverive_name_in_code_page', 'string', ['number', 'number', 'string'],
            [at, bytes.length, request.codePage]);
        module._free(at);
        return read;
    });
}

function fileBlob(path, bytes) {
    return new Blob([bytes], { type: wavEnding.test(path) ? 'audio/wav' : 'application/octet-stream' });
}

function convertedFile(path) {
    const found = convertedEntries().find((file) => file.path === path && !file.directory);
    if (!found)
        throw new Error(`no file ${path}`);
    return fileBlob(path, found.bytes());
}

self.onmessage = async (event) => {
    const request = event.data;
    try {
        switch (request.type) {
        case 'run':
            await run(request);
            break;
        case 'update':
            await update(request);
            break;
        case 'probe':
            postMessage({ type: 'probe', id: request.id, readable: request.blobs.every(workerCanRead) });
            break;
        case 'hold':
            heldKits.clear();
            for (const kit of request.kits)
                heldKits.set(kit.mountName, { size: kit.size, pieceBytes: kit.pieceBytes,
                                              pieces: kit.pieces.map((piece) => new Uint8Array(piece)) });
            postMessage({ type: 'held', id: request.id });
            break;
        case 'release':
            heldKits.clear();
            postMessage({ type: 'released', id: request.id });
            break;
        case 'file':
            postMessage({ type: 'file', id: request.id, blob: convertedFile(request.path) });
            break;
        case 'names':
            postMessage({ type: 'names', id: request.id, names: await namesInCodePage(request) });
            break;
        case 'zip': {
            // One kit's zip holds its folder as the whole zip does.
            const inside = (file) => !request.folder || file.path.startsWith(request.folder + '/');
            const files = convertedEntries().filter(inside).map((file) => (
                { path: file.path, bytes: file.directory ? null : file.bytes() }));
            const blob = zipBlob(files, request.time,
                (fraction) => postMessage({ type: 'progress', id: request.id, fraction }));
            postMessage({ type: 'zip', id: request.id, blob });
            break;
        }
        case 'files':
            postMessage({ type: 'files', id: request.id,
                          files: convertedEntries().map((file) => (
                              { path: file.path, blob: file.directory ? null : fileBlob(file.path, file.bytes()) })) });
            break;
        default:
            throw new Error('unknown request ' + request.type);
        }
    } catch (error) {
        postMessage({ type: 'failed', id: request.id, message: String(error && error.message || error) });
    }
};
postMessage({ type: 'started' });
