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
// again (src/platform). At the close the bytes leave the module's file
// system for a Blob, which the browser may keep outside this worker, on
// its disk, with what the page needs of them worked out on the way: the
// CRC of the zip and the waveform. At the rename the file goes to the
// page. The node keeps its size and reads from its Blob: the tool still
// looks into files it wrote (a second kit of the same name compares its
// samples with the folder's).

const openedForWriting = 3;  // O_WRONLY | O_RDWR
const crcStepBytes = 16 * 1024 * 1024;

function crcOf(bytes) {
    let crc = 0;
    for (let at = 0; at < bytes.length; at += crcStepBytes)
        crc = crc32(bytes.subarray(at, at + crcStepBytes), crc);
    return crc;
}

function isWave(bytes) {
    const tag = (at) => String.fromCharCode(...bytes.subarray(at, at + 4));
    return bytes.length >= 12 && tag(0) === 'RIFF' && tag(8) === 'WAVE';
}

// MEMFS keeps a file's bytes in one array, often larger than the file,
// and signed where the file's first write took a copy of the module's
// memory.
function contentsOf(node, bytes) {
    const contents = node.contents;
    return contents ? new Uint8Array(contents.buffer, contents.byteOffset, bytes) : new Uint8Array(0);
}

// A file that grows past two of these goes on to Blob parts of at least one
// as it is written (the SoundFont holds every sample of its kit): only its
// first part and the end being written stay in memory. The first stays
// because the tool writes the SoundFont's head last, at its start.
const spillBytes = 16 * 1024 * 1024;

// node.spill: { head, parts, crcs, end }: the file's first bytes, then its
// bytes up to `end` in Blobs, with the CRC of each; MEMFS's array holds
// those from `end` on.
function spillOut(node) {
    // The array holds the file from its start the first time, from `end`
    // after that.
    const first = !node.spill;
    if (first)
        node.spill = { head: contentsOf(node, spillBytes).slice(), parts: [], crcs: [], end: spillBytes };
    const spill = node.spill;
    const from = first ? spillBytes : 0;
    const tail = contentsOf(node, from + node.usedBytes - spill.end).subarray(from);
    if (tail.length) {
        spill.parts.push(new Blob([tail]));
        spill.crcs.push(crcOf(tail));
    }
    spill.end = node.usedBytes;
    node.contents = null;
}

// Writes at the end go to MEMFS's array, as if the file began at `end`;
// writes into the first part go there; none can go between.
const ioError = 29;  // EIO in the module's numbering

function spillingWrite(FS, write, stream, buffer, offset, length, position, canOwn) {
    const node = stream.node;
    const spill = node.spill;
    if (!spill) {
        const written = write.call(this, stream, buffer, offset, length, position, canOwn);
        if (node.usedBytes >= 2 * spillBytes && position + written === node.usedBytes)
            spillOut(node);
        return written;
    }
    if (position + length <= spill.head.length) {
        spill.head.set(new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length), position);
        return length;
    }
    if (position < spill.end)
        throw new FS.ErrnoError(ioError);
    const used = node.usedBytes;
    node.usedBytes = used - spill.end;
    let written;
    try {
        written = write.call(this, stream, buffer, offset, length, position - spill.end, canOwn);
    } finally {
        node.usedBytes = Math.max(used, spill.end + node.usedBytes);
    }
    if (node.usedBytes - spill.end >= spillBytes)
        spillOut(node);
    return written;
}

const mediaType = (wave) => (wave ? 'audio/wav' : 'application/octet-stream');

// The file's bytes as one Blob, and the CRC and waveform from them: a
// spilled file's CRC from its head's and its parts', its waveform (a WAV
// file that large is rare) from its bytes read back. A file that did not
// spill waits in node.pending for its batch.
function setAside(node, waveColumns) {
    if (!node.spill) {
        const bytes = contentsOf(node, node.usedBytes);
        const wave = isWave(bytes);
        node.pending = { bytes: bytes.length, crc: crcOf(bytes), wave: wave ? waveSummary(bytes, waveColumns) : undefined,
                         mediaType: mediaType(wave) };
        return;
    }
    spillOut(node);
    const whole = new Blob([node.spill.head, ...node.spill.parts]);
    let crc = crcOf(node.spill.head);
    node.spill.parts.forEach((part, index) => { crc = crc32Combine(crc, node.spill.crcs[index], part.size); });
    const waveBytes = isWave(node.spill.head) ? readBlob(whole, 0, whole.size) : null;
    node.setAside = { blob: new Blob([whole], { type: mediaType(waveBytes) }), bytes: whole.size, crc,
                      wave: waveBytes ? waveSummary(waveBytes, waveColumns) : undefined };
    node.spill = null;
    node.contents = null;
}

// Files that did not spill go out together: a Blob costs the browser about
// a millisecond whatever its size, and a kit has hundreds of small files.
// They wait, readable as they were, until they come to this or the run
// ends, and then go in one Blob, each file a place in it (`at`) that the
// page cuts out: a slice made here stopped the tool for about 2 ms, most
// of the conversion of small kits, where the page cuts its slices while
// the tool goes on.
const batchBytes = 16 * 1024 * 1024;

function sendBatch(batch, FS, root, send) {
    if (!batch.nodes.length)
        return;
    const blob = new Blob(batch.nodes.map((node) => contentsOf(node, node.usedBytes)));
    let at = 0;
    for (const node of batch.nodes) {
        node.setAside = { ...node.pending, blob, at };
        at += node.pending.bytes;
        node.pending = null;
        node.contents = null;
        if (node.named)
            sendFile(FS, node, root, send);
    }
    batch.nodes = [];
    batch.bytes = 0;
}

// send(path inside root, what was set aside), once for each file; the
// function returned sends the files still waiting.
function passOnWrittenFiles(module, root, waveColumns, send) {
    const FS = module.FS;
    const batch = { nodes: [], bytes: 0 };
    const memfs = FS.filesystems.MEMFS;
    const fileOps = memfs.ops_table.file.stream;
    const close = FS.close;
    FS.close = function (stream) {
        const node = stream.node;
        const writing = node && node.stream_ops === fileOps && (stream.flags & openedForWriting) !== 0 &&
            !node.setAside && !node.pending;
        const result = close.call(this, stream);
        if (writing)
            setAside(node, waveColumns);
        if (writing && node.pending) {
            batch.nodes.push(node);
            batch.bytes += node.usedBytes;
            if (batch.bytes >= batchBytes)
                sendBatch(batch, FS, root, send);
        }
        return result;
    };
    const rename = FS.rename;
    FS.rename = function (oldPath, newPath) {
        const result = rename.call(this, oldPath, newPath);
        sendFile(FS, FS.lookupPath(newPath).node, root, send);
        return result;
    };
    const write = fileOps.write;
    fileOps.write = function (...args) {
        return spillingWrite.call(this, FS, write, ...args);
    };
    const read = fileOps.read;
    fileOps.read = function (stream, buffer, offset, length, position) {
        const node = stream.node;
        if (node.spill)
            throw new FS.ErrnoError(ioError);
        if (!node.setAside)
            return read.call(this, stream, buffer, offset, length, position);
        const wanted = Math.max(0, Math.min(length, node.usedBytes - position));
        if (wanted > 0)
            new Uint8Array(buffer.buffer, buffer.byteOffset + offset, wanted)
                .set(readBlob(node.setAside.blob, (node.setAside.at || 0) + position,
                              (node.setAside.at || 0) + position + wanted));
        return wanted;
    };
    return () => sendBatch(batch, FS, root, send);
}

function sendFile(FS, node, root, send) {
    if (node.pending) {
        node.named = true;
        return;
    }
    const path = FS.getPath(node);
    if (!node.setAside || node.sent || !path.startsWith(root + '/'))
        return;
    node.sent = true;
    send(path.slice(root.length + 1), node.setAside);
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
    // Set up after the files the page put there: those the tool passes over.
    const root = request.outputDir ? '/' + request.outputDir : null;
    const send = (path, file) => postMessage({ type: 'written', id: request.id, path, ...file });
    const sendWaiting = root ? passOnWrittenFiles(module, root, request.waveColumns || 200, send) : () => {};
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
    sendWaiting();
    const files = root ? writtenFiles(module.FS, root) : [];
    for (const file of files)
        if (!file.directory)
            sendFile(module.FS, FS.lookupPath(file.fsPath).node, root, send);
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
            } else if (FS.lookupPath(path).node.setAside)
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
