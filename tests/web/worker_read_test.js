'use strict';
// The worker's reads of a kit for the tool, under node: every read gets
// the kit's own bytes, reads in order read far ahead, a look elsewhere
// keeps what was read ahead, a kit the page read itself is read from its
// pieces, and the progress the reads show never passes the end. The
// browser's synchronous reader is stood in for by one that counts the
// reads of the kit's file.
//
//   node worker_read_test.js PAGE_DIR

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

// A file of the browser's as the worker sees it: slices, read whole.
class FakeBlob {
    constructor(bytes) {
        this.bytes = bytes;
        this.size = bytes.length;
    }

    slice(start, end) {
        return new FakeBlob(this.bytes.subarray(start, end));
    }
}

const fileReads = [];
globalThis.FileReaderSync = class {
    readAsArrayBuffer(blob) {
        fileReads.push(blob.size);
        return blob.bytes.slice().buffer;
    }
};
globalThis.self = globalThis;
globalThis.postMessage = () => {};

const [pageDir] = process.argv.slice(2);
vm.runInThisContext(fs.readFileSync(path.join(pageDir, 'worker.js'), 'utf8'), { filename: 'worker.js' });

const MiB = 1024 * 1024;
const KiB = 1024;

function moduleWithReads(read) {
    return { FS: { filesystems: { WORKERFS: { stream_ops: { read } } } } };
}

// Bytes unlike their neighbours, so a byte from the wrong place shows.
const kitBytes = new Uint8Array(40 * MiB);
for (let i = 0; i < kitBytes.length; ++i)
    kitBytes[i] = (i * 31 + (i >> 11)) & 0xff;

// Each read: where and how much the tool asks for, and the sizes of the
// reads of the file it takes (none: it is served from what was read).
const readCases = [
    { name: 'the start, in order', reads: [[0, 100, [16 * MiB]], [100, 1000, []], [1100, 4000, []]] },
    { name: 'a look elsewhere and back',
      reads: [[0, 100, [16 * MiB]], [30 * MiB, 39, [64 * KiB]], [30 * MiB + 39, 100, []], [100, 500, []]] },
    { name: 'on past what was read ahead',
      reads: [[0, 100, [16 * MiB]], [16 * MiB - 10, 20, [16 * MiB]], [32 * MiB - 5, 10, [8 * MiB]]] },
    { name: 'on from the last byte read ahead', reads: [[0, 100, [16 * MiB]], [16 * MiB - 1, 20, [16 * MiB]]] },
    // Reads that go on past a look elsewhere for the third time are read
    // in order there.
    { name: 'reading on past a look elsewhere',
      reads: [[0, 100, [16 * MiB]], [20 * MiB, 64 * KiB + 1, [64 * KiB + 1]],
              [20 * MiB + 64 * KiB + 1, 64 * KiB, [64 * KiB]], [20 * MiB + 128 * KiB + 1, 10, [16 * MiB]],
              [20 * MiB + 128 * KiB + 11, 10, []]] },
    { name: 'the end of the file', reads: [[40 * MiB - 8, 100, [8]], [40 * MiB, 10, []]] },
];

function checkReads(testCase) {
    const module = moduleWithReads(null);
    readAhead(module);
    const read = module.FS.filesystems.WORKERFS.stream_ops.read;
    const stream = { node: { contents: new FakeBlob(kitBytes) } };
    const heap = new Int8Array(1 * MiB);
    testCase.reads.forEach(([position, length, expectedReads], index) => {
        const what = `${testCase.name}, read ${index + 1}`;
        fileReads.length = 0;
        heap.fill(0);
        const got = read(stream, heap, 16, length, position);
        const wanted = Math.max(0, Math.min(length, kitBytes.length - position));
        assert.equal(got, wanted, `${what}: bytes read`);
        assert.deepEqual(new Uint8Array(heap.buffer, 16, got), kitBytes.subarray(position, position + got),
            `${what}: other bytes`);
        assert.deepEqual(fileReads, expectedReads, `${what}: the reads of the file`);
    });
}

// A kit the page read itself, in pieces of one size but the last.
function checkPieces() {
    const module = moduleWithReads(null);
    readAhead(module);
    const read = module.FS.filesystems.WORKERFS.stream_ops.read;
    const bytes = kitBytes.subarray(0, 1000);
    const pieces = [0, 300, 600, 900].map((start) => bytes.slice(start, start + 300));
    const stream = { node: { contents: { size: bytes.length, pieces, pieceBytes: 300 } } };
    const heap = new Int8Array(2000);
    for (const [position, length] of [[0, 1000], [299, 2], [250, 700], [990, 50]]) {
        fileReads.length = 0;
        heap.fill(0);
        const got = read(stream, heap, 0, length, position);
        assert.equal(got, Math.min(length, bytes.length - position), `pieces at ${position}: bytes read`);
        assert.deepEqual(new Uint8Array(heap.buffer, 0, got), bytes.subarray(position, position + got),
            `pieces at ${position}: other bytes`);
        assert.deepEqual(fileReads, [], 'a kit in pieces is read from the file');
    }
}

// Reads of more bytes than the run was said to read (a head looked at
// twice) show a full bar, never more; a read shows at most ten times a
// second, the first at once.
function checkProgress() {
    const realNow = Date.now;
    let now = 1000000;
    Date.now = () => now;
    try {
        const sizes = [100, 400, 300, 500, 200];
        const module = moduleWithReads((length) => length);
        const shown = [];
        watchReads(module, 1000, (fraction) => shown.push(fraction));
        const read = module.FS.filesystems.WORKERFS.stream_ops.read;
        for (const size of sizes) {
            assert.equal(read(size), size, 'the read\'s count passed on');
            now += 101;
        }
        read(1);
        assert.deepEqual(shown, [0.1, 0.5, 0.8, 1, 1, 1], 'the progress shown');
        now += 50;
        read(1);
        now += 50;
        read(1);
        assert.equal(shown.length, 6, 'a read 100 ms after the last showed again');
        now += 1;
        read(1);
        assert.equal(shown.length, 7, 'a read 101 ms after the last did not show');
        const none = [];
        const empty = moduleWithReads((length) => length);
        watchReads(empty, 0, (fraction) => none.push(fraction));
        now += 101;
        empty.FS.filesystems.WORKERFS.stream_ops.read(10);
        assert.deepEqual(none, [0], 'a run said to read nothing');
    } finally {
        Date.now = realNow;
    }
}

for (const testCase of readCases)
    checkReads(testCase);
checkPieces();
checkProgress();
