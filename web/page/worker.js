'use strict';
// The worker side of the page: runs the tool, one module per run, with the
// user's kits mounted read-only where it reads them, and hands each file
// the tool writes to the page as soon as it is complete.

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

// WORKERFS asks the browser for every read on its own, and each ask costs
// about as much as reading a megabyte: the SoundFont's reads of 1 MB ran at
// a third of the speed of large ones. Reads in order (from the start, or on
// from the last such read or past the end of what was read ahead) read
// 16 MB ahead: a small kit comes in one read. A read elsewhere gets 64 KB
// at least (as dear as a few bytes, and a head is read in several parts),
// kept apart from what was read ahead: the tool looks at the next entry's
// head and comes back, and a test, doing that for every sample, read its
// kit twice over when each look replaced the 16 MB read ahead. Reads that
// go on past such a read for a third time are reading in order there. The
// bytes go into the module's memory as bytes (its HEAP8 is signed: a copy
// into it from an unsigned array would convert each byte).
const readAheadBytes = 16 * 1024 * 1024;
const asideBytes = 64 * 1024;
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

// What a read earlier kept has for one at `position`: copied into `target`,
// and how many bytes.
function fromRead(kept, position, target) {
    if (!kept || position < kept.start || position >= kept.start + kept.bytes.length)
        return 0;
    const from = position - kept.start;
    const bytes = Math.min(target.length, kept.bytes.length - from);
    target.set(kept.bytes.subarray(from, from + bytes));
    return bytes;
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
        const reading = stream.reading || (stream.reading = { end: 0, asideReads: 0 });
        let done = fromRead(stream.readAhead, position, target);
        const fromAside = done === 0 && (done = fromRead(stream.aside, position, target)) > 0;
        const at = position + done;
        const aside = stream.aside;
        if (done < wanted && (done === 0 || fromAside) && position !== reading.end) {
            reading.asideReads = aside && at === aside.start + aside.bytes.length ? reading.asideReads + 1 : 0;
            if (reading.asideReads >= 2)
                reading.end = at;
        }
        const inOrder = (done > 0 && !fromAside) || position === reading.end || at === reading.end;
        if (done < wanted) {
            const left = wanted - done;
            const bytes = readBlob(blob, at, Math.min(blob.size, at + Math.max(left, inOrder ? readAheadBytes : asideBytes)));
            if (inOrder)
                stream.readAhead = { start: at, bytes };
            else
                stream.aside = { start: at, bytes };
            const taken = Math.min(left, bytes.length);
            target.set(bytes.subarray(0, taken), done);
            done += taken;
        }
        if (inOrder)
            reading.end = position + done;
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

// ---- written files leave as they are complete -----------------------------
//
// The tool writes each file under a hidden name of its own, closes it, and
// then renames it to the file's name, which it never opens for writing
// again (src/platform). Its bytes never go into the module's file system:
// each write is copied from the module's memory into one buffer, used over
// and over, and each time that holds 16 MB (and when the run ends) its
// bytes go into one Blob, which the browser may keep outside this worker,
// on its disk. A file is the list of its places in those Blobs (`parts`),
// cut out by the page: a slice made here stopped the tool for about 2 ms,
// most of the conversion of small kits. A fresh array for each file, grown
// as it was written, cost more than the tool's own work, and a Blob for
// each part as much again: the browser takes about a millisecond for each,
// whatever its size, and a kit has hundreds of small files.
//
// On the way the page gets what it needs of a file: its CRC for the zip,
// worked out by the module on each write's bytes where they lie, and at
// the close its waveform. At the rename the file goes to the page, once its
// parts are all in Blobs. The node keeps its size and reads from its parts:
// the tool still looks into files it wrote (a second kit of the same name
// compares its samples with the folder's).
//
// WebKit refuses a file:// page's worker the reading of Blobs, its own
// too, so what the worker needs again comes from memory: the buffer before
// the last Blob is kept (two are used in turn), and so is the start of each
// file while it is open, where the tool writes again (the SoundFont's
// head).

const openedForWriting = 3;  // O_WRONLY | O_RDWR
const stageBytes = 16 * 1024 * 1024;
const headBytes = 64 * 1024;
const ioError = 29;  // EIO in the module's numbering

function isWave(bytes) {
    const tag = (at) => String.fromCharCode(...bytes.subarray(at, at + 4));
    return bytes.length >= 12 && tag(0) === 'RIFF' && tag(8) === 'WAVE';
}

const mediaType = (wave) => (wave ? 'audio/wav' : 'application/octet-stream');

// The written files of one run: the buffer and its fill, the parts that
// still lie in it, and the files closed that wait for theirs to be in a
// Blob before they go.
function outputStore(module) {
    return { module, stage: new Uint8Array(stageBytes), used: 0, staged: [], waiting: [], flushes: 0,
             previous: null, spare: null, heads: [] };
}

// The CRC of bytes after those `crc` is that of; in the module where they
// lie in its memory.
function crcOnward(store, crc, bytes) {
    if (bytes.buffer === store.module.HEAPU8.buffer)
        return store.module._zeverive_page_crc32(crc, bytes.byteOffset, bytes.length) >>> 0;
    return crc32(bytes, crc);
}

// The buffer's bytes go into one Blob, each part that lay in it now a place
// in that Blob.
function flushStage(store) {
    if (store.used === 0)
        return;
    const blob = new Blob([store.stage.subarray(0, store.used)]);
    for (const part of store.staged)
        part.blob = blob;
    const free = store.previous ? store.previous.bytes : store.spare || new Uint8Array(stageBytes);
    store.previous = { blob, bytes: store.stage };
    store.stage = free;
    store.staged = [];
    store.used = 0;
    ++store.flushes;
}

// A part: { blob, at, bytes }, its blob null while it lies in the buffer at
// `at`. A write as large as the buffer gets a Blob of its own.
function stagedPart(store, bytes) {
    if (bytes.length >= stageBytes)
        return { blob: new Blob([bytes]), at: 0, bytes: bytes.length };
    if (store.used + bytes.length > stageBytes)
        flushStage(store);
    const part = { blob: null, at: store.used, bytes: bytes.length };
    store.stage.set(bytes, store.used);
    store.used += bytes.length;
    store.staged.push(part);
    return part;
}

function append(store, file, bytes) {
    if (bytes.length === 0)
        return;
    const last = file.parts[file.parts.length - 1];
    // Bytes that follow their file's last part in the buffer go with it.
    if (last && last.blob === null && last.at + last.bytes === store.used &&
        store.used + bytes.length <= stageBytes) {
        store.stage.set(bytes, store.used);
        store.used += bytes.length;
        last.bytes += bytes.length;
    } else
        file.parts.push(stagedPart(store, bytes));
    file.crc = crcOnward(store, file.crc, bytes);
    file.size += bytes.length;
}

// The parts that hold bytes `from` to `to` of a file, cut to them.
function partsBetween(parts, from, to) {
    const found = [];
    let start = 0;
    for (const part of parts) {
        const end = start + part.bytes;
        const first = Math.max(from, start);
        const last = Math.min(to, end);
        if (first < last)
            found.push({ ...part, at: part.at + first - start, bytes: last - first });
        start = end;
    }
    return found;
}

// Bytes of a file from `position` into `target`, from the buffers or from
// the Blobs.
function readParts(store, file, position, target) {
    let done = 0;
    for (const part of partsBetween(file.parts, position, position + target.length)) {
        const into = target.subarray(done, done + part.bytes);
        const inMemory = part.blob === null ? store.stage
            : store.previous && part.blob === store.previous.blob ? store.previous.bytes : null;
        if (inMemory)
            into.set(inMemory.subarray(part.at, part.at + part.bytes));
        else
            into.set(readBlob(part.blob, part.at, part.at + part.bytes));
        done += part.bytes;
    }
}

// The start of an open file, as the tool wrote it: { bytes, used }.
function keepHead(store, file, bytes, position) {
    if (position >= headBytes)
        return;
    if (!file.head)
        file.head = { bytes: store.heads.pop() || new Uint8Array(headBytes), used: 0 };
    const kept = bytes.subarray(0, headBytes - position);
    file.head.bytes.set(kept, position);
    file.head.used = Math.max(file.head.used, position + kept.length);
}

// What a write replaces: from the file's start kept, else from its parts.
function oldBytes(store, file, position, length) {
    const old = new Uint8Array(length);
    if (file.head && position + length <= file.head.used)
        old.set(file.head.bytes.subarray(position, position + length));
    else
        readParts(store, file, position, old);
    return old;
}

// A write over bytes already written (the SoundFont's head, written last at
// its start): its bytes become a part of their own, and the CRC changes by
// the difference of the old and the new bytes moved past those after them
// (the CRC is linear in the bytes, less what their length alone gives).
// The parts are cut after the new bytes are in the buffer, which may have
// gone into a Blob to make room; cuts still in the buffer get their Blob
// with it at the next.
function overwrite(store, file, bytes, position) {
    const old = oldBytes(store, file, position, bytes.length);
    const difference = (crcOnward(store, 0, bytes) ^ crc32(old)) >>> 0;
    file.crc = (file.crc ^ crc32Combine(difference, 0, file.size - position - bytes.length)) >>> 0;
    const part = stagedPart(store, bytes);
    const before = partsBetween(file.parts, 0, position);
    const after = partsBetween(file.parts, position + bytes.length, file.size);
    for (const cut of [...before, ...after])
        if (cut.blob === null)
            store.staged.push(cut);
    file.parts = [...before, part, ...after];
}

// Writes go at the end or over what is there; none leave a gap.
function writeFile(store, node, bytes, position) {
    const file = node.written;
    if (position > file.size)
        throw new store.module.FS.ErrnoError(ioError);
    const over = Math.min(bytes.length, file.size - position);
    if (over > 0)
        overwrite(store, file, bytes.subarray(0, over), position);
    append(store, file, bytes.subarray(over));
    keepHead(store, file, bytes, position);
    node.usedBytes = file.size;
}

// A file's bytes in one piece: where they lie so in a buffer, else put
// together in an array kept for this (a fresh one for each WAV file cost
// as much as the rest of its way); null where a Blob could not be read.
function wholeFile(store, file) {
    const part = file.parts.length === 1 ? file.parts[0] : null;
    const inMemory = !part ? null : part.blob === null ? store.stage
        : store.previous && part.blob === store.previous.blob ? store.previous.bytes : null;
    if (inMemory)
        return inMemory.subarray(part.at, part.at + part.bytes);
    if (!store.whole || store.whole.length < file.size)
        store.whole = new Uint8Array(Math.max(file.size, 2 * (store.whole ? store.whole.length : 0)));
    const bytes = store.whole.subarray(0, file.size);
    try {
        readParts(store, file, 0, bytes);
    } catch (error) {
        return null;
    }
    return bytes;
}

// At the close: the waveform of a WAV file, flat where its bytes could not
// be read again (WebKit, a sample past 16 MB); the start kept goes back for
// the next file.
function closeFile(store, node, waveColumns) {
    const file = node.written;
    const wave = Boolean(file.head) && isWave(file.head.bytes.subarray(0, file.head.used));
    file.mediaType = mediaType(wave);
    if (wave) {
        const bytes = wholeFile(store, file);
        file.wave = bytes ? waveSummary(bytes, waveColumns) : { peaks: new Float32Array(2 * waveColumns) };
    }
    if (file.head)
        store.heads.push(file.head.bytes);
    file.head = null;
    file.closed = true;
}

// What the page gets of a file: its parts' Blobs and places, and what was
// worked out of it.
function fileMessage(file) {
    return { bytes: file.size, crc: file.crc, wave: file.wave, mediaType: file.mediaType,
             parts: file.parts.map(({ blob, at, bytes }) => ({ blob, at, bytes })) };
}

const inBlobs = (file) => file.parts.every((part) => part.blob !== null);

// send(path inside root, the file's message), once for each file. At the
// run's end the function returned puts what is left in the buffer into its
// Blob and sends the files still waiting and those of `nodes`.
function passOnWrittenFiles(module, root, waveColumns, send) {
    const FS = module.FS;
    const store = outputStore(module);
    let flushes = 0;
    const sendWaiting = () => {
        const waiting = store.waiting;
        store.waiting = [];
        for (const node of waiting)
            sendFile(FS, node, root, send, store);
    };
    const memfs = FS.filesystems.MEMFS;
    const fileOps = memfs.ops_table.file.stream;
    const close = FS.close;
    FS.close = function (stream) {
        const node = stream.node;
        const writing = node && node.written && !node.written.closed && (stream.flags & openedForWriting) !== 0;
        const result = close.call(this, stream);
        if (writing)
            closeFile(store, node, waveColumns);
        return result;
    };
    const rename = FS.rename;
    FS.rename = function (oldPath, newPath) {
        const result = rename.call(this, oldPath, newPath);
        sendFile(FS, FS.lookupPath(newPath).node, root, send, store);
        return result;
    };
    const write = fileOps.write;
    // A file the tool starts (empty, never written) is one of these; those
    // the page put there first are not.
    fileOps.write = function (stream, buffer, offset, length, position, canOwn) {
        const node = stream.node;
        if (!node.written && node.usedBytes === 0 && !node.contents?.length)
            node.written = { size: 0, crc: 0, parts: [] };
        if (!node.written)
            return write.call(this, stream, buffer, offset, length, position, canOwn);
        // Its bytes may have gone to the page.
        if (node.written.closed)
            throw new FS.ErrnoError(ioError);
        writeFile(store, node, new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length), position);
        if (store.flushes !== flushes) {
            flushes = store.flushes;
            sendWaiting();
        }
        return length;
    };
    const read = fileOps.read;
    fileOps.read = function (stream, buffer, offset, length, position) {
        const node = stream.node;
        if (!node.written)
            return read.call(this, stream, buffer, offset, length, position);
        const wanted = Math.max(0, Math.min(length, node.written.size - position));
        if (wanted > 0)
            readParts(store, node.written, position, new Uint8Array(buffer.buffer, buffer.byteOffset + offset, wanted));
        return wanted;
    };
    return (nodes) => {
        flushStage(store);
        sendWaiting();
        for (const node of nodes)
            sendFile(FS, node, root, send, store);
    };
}

// A file goes once it is closed, named inside the output folder and in
// Blobs; till then a closed file waits for the buffer's next Blob.
function sendFile(FS, node, root, send, store) {
    const file = node.written;
    if (!file || !file.closed || file.sent)
        return;
    if (!inBlobs(file)) {
        if (!store.waiting.includes(node))
            store.waiting.push(node);
        return;
    }
    const path = FS.getPath(node);
    if (!path.startsWith(root + '/'))
        return;
    file.sent = true;
    send(path.slice(root.length + 1), fileMessage(file));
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
    // Set up after the files the page put there: those the tool passes over.
    const root = request.outputDir ? '/' + request.outputDir : null;
    const send = (path, file) => postMessage({ type: 'written', id: request.id, path, ...file });
    const sendRest = root ? passOnWrittenFiles(module, root, request.waveColumns || 200, send) : () => {};
    let status;
    try {
        status = module.callMain(request.args);
    } catch (error) {
        // The module aborted: memory the browser would not give, above all.
        messages.push(String(error && error.message || error));
        status = -1;
    }
    // What waits goes now, and what the tool wrote and did not rename; the
    // list is all it left there, in the order of a walk.
    const files = root ? writtenFiles(module.FS, root) : [];
    sendRest(files.filter((file) => !file.directory).map((file) => FS.lookupPath(file.fsPath).node));
    return { status, log: output.take(), messages, files };
}

function isDirectory(FS, path) {
    return FS.isDir(FS.stat(path).mode);
}

// Every folder under the output folder, and every file the tool wrote
// there (not those the page put there first), with its path inside it;
// folders end in "/".
function writtenFiles(FS, root) {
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
            } else if (FS.lookupPath(path).node.written?.closed)
                found.push({ path: prefix + name, fsPath: path });
        }
    };
    walk(root, '');
    return found;
}

const pointSamples = 4096;
const littleEndian = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;

// What the tool gives every sample's file, as its WAV header says
// (src/wav/pcm.h): one sound, mono 16-bit PCM, so that a frame is one Int16.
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

// A run with an output folder hands its files over as they are written
// ('written'); its reply lists all it left there.
async function run(request) {
    const result = await runTool(request);
    postMessage({ type: 'ran', id: request.id, status: result.status, log: result.log,
                  messages: result.messages, files: result.files.map(({ path, directory }) => (
                      directory ? { path, directory } : { path })) });
}

self.onmessage = async (event) => {
    const request = event.data;
    try {
        switch (request.type) {
        case 'run':
            await run(request);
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
        default:
            throw new Error('unknown request ' + request.type);
        }
    } catch (error) {
        postMessage({ type: 'failed', id: request.id, message: String(error && error.message || error) });
    }
};
postMessage({ type: 'started' });
