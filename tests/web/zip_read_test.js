'use strict';
// The page's reader of the zips a user brings, under node: the kits of a
// zip the page's own writer made, and the same zip with its end record or
// an entry changed as a damaged or unusual zip has them, each read or
// refused with the words the page shows.
//
//   node zip_read_test.js PAGE_DIR

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const [pageDir] = process.argv.slice(2);
for (const file of ['text.js', 'crc32.js', 'zip_write.js', 'zip_read.js'])
    vm.runInThisContext(fs.readFileSync(path.join(pageDir, file), 'utf8'), { filename: file });

function contentOf(size, seed) {
    const bytes = new Uint8Array(size);
    for (let i = 0; i < size; ++i)
        bytes[i] = (i * 13 + seed) & 0xff;
    return bytes;
}

const files = [
    { path: 'kits/', bytes: null },
    { path: 'kits/Rock.drumkit', bytes: contentOf(300, 1) },
    { path: 'kits/notes.txt', bytes: contentOf(20, 2) },
    { path: 'kits/Jazz.DRUMKIT', bytes: contentOf(50, 3) },
    // Parts that stand for nothing or climb out are left out of the path.
    { path: '/kits/./old/../Old.drumkit', bytes: contentOf(70, 4) },
];
const kits = [['kits/Rock.drumkit', 300], ['kits/Jazz.DRUMKIT', 50], ['kits/old/Old.drumkit', 70]];

async function plainZip() {
    const entries = files.map((file) => (file.bytes
        ? { path: file.path, size: file.bytes.length, crc: crc32(file.bytes), blob: new Blob([file.bytes]) }
        : { path: file.path }));
    return new Uint8Array(await (await zipBlob(entries, Date.UTC(2024, 5, 1, 12))).arrayBuffer());
}

// The zip's bytes changed by `change(bytes, view, end)`, `end` the offset
// of its end record (the writer adds no comment).
function changed(bytes, change, comment) {
    const copy = bytes.slice();
    change(copy, new DataView(copy.buffer), copy.length - 22);
    if (!comment)
        return copy;
    const text = new TextEncoder().encode(comment);
    new DataView(copy.buffer).setUint16(copy.length - 2, text.length, true);
    return new Uint8Array([...copy, ...text]);
}

// Each case: the zip changed, and the kits read from it or the words of
// its refusal (`refused`), or those of the refusal to open its first kit.
const cases = [
    { name: 'as written', change: () => {} },
    // A directory whose size takes in the end record still ends in the file.
    { name: 'the directory runs to the end of the file',
      change: (bytes, view, end) => view.setUint32(end + 12, bytes.length - view.getUint32(end + 16, true), true) },
    { name: 'the directory runs a byte past the end of the file',
      change: (bytes, view, end) => view.setUint32(end + 12, bytes.length + 1 - view.getUint32(end + 16, true), true),
      refused: 'its table of contents lies past its end: the file is cut short' },
    { name: 'a record more than the directory holds',
      change: (bytes, view, end) => view.setUint16(end + 10, files.length + 1, true),
      refused: 'its table of contents is damaged' },
    { name: 'the directory a byte short of its last record\'s fixed part',
      change: (bytes, view, end) => view.setUint32(end + 12, lastRecordAt(view, end) + 45, true),
      refused: 'its table of contents is damaged' },
    { name: 'a comment after the end record', change: (bytes, view, end) => view.setUint16(end + 20, 0, true),
      comment: 'made by hand' },
    { name: 'a ZIP64 directory size', change: (bytes, view, end) => view.setUint32(end + 12, 0xffffffff, true),
      refused: 'it is a zip64 file, which this page does not read; unpack it and choose the kits' },
    { name: 'a ZIP64 directory start', change: (bytes, view, end) => view.setUint32(end + 16, 0xffffffff, true),
      refused: 'it is a zip64 file, which this page does not read; unpack it and choose the kits' },
    { name: 'ZIP64 counts', change: (bytes, view, end) => view.setUint16(end + 10, 0xffff, true),
      refused: 'it is a zip64 file, which this page does not read; unpack it and choose the kits' },
    { name: 'no end record', change: (bytes, view, end) => view.setUint32(end, 0, true),
      refused: 'it is not a zip file, or its end is missing' },
    { name: 'the first kit encrypted', change: (bytes, view) => view.setUint16(recordOf(view, 1) + 8,
        view.getUint16(recordOf(view, 1) + 8, true) | 1, true),
      openRefused: '\'kits/Rock.drumkit\' is encrypted in the zip' },
    { name: 'the first kit packed another way', change: (bytes, view) => view.setUint16(recordOf(view, 1) + 10, 12, true),
      openRefused: '\'kits/Rock.drumkit\' is packed in a way this page does not read (method 12)' },
    { name: 'the first kit\'s local header gone', change: (bytes, view) =>
        view.setUint32(view.getUint32(recordOf(view, 1) + 42, true), 0, true),
      openRefused: 'the zip\'s entry for \'kits/Rock.drumkit\' is damaged' },
];

// The offset of the directory's record `index`.
function recordOf(view, index) {
    const end = view.byteLength - 22;
    let at = view.getUint32(end + 16, true);
    for (let i = 0; i < index; ++i)
        at += 46 + view.getUint16(at + 28, true) + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
    return at;
}

// Where the last record starts, counted from the directory's start.
function lastRecordAt(view, end) {
    return recordOf(view, files.length - 1) - view.getUint32(end + 16, true);
}

async function refusal(promise) {
    try {
        await promise;
    } catch (error) {
        assert.ok(error instanceof ZipError, `not the page's own error: ${error}`);
        return error.message;
    }
    return null;
}

async function checkCase(zip, testCase) {
    const file = new Blob([changed(zip, testCase.change, testCase.comment)]);
    const what = (text) => `${testCase.name}: ${text}`;
    if (testCase.refused) {
        assert.equal(await refusal(zipKits(file)), testCase.refused, what('refused so'));
        return;
    }
    const found = await zipKits(file);
    assert.deepEqual(found.map((kit) => [kit.path, kit.size]), kits, what('the kits'));
    if (testCase.openRefused) {
        assert.equal(await refusal(found[0].open()), testCase.openRefused, what('its first kit refused so'));
        return;
    }
    for (const kit of found) {
        const bytes = new Uint8Array(await (await kit.open()).arrayBuffer());
        assert.deepEqual(bytes, files.find((f) => cleanZipPath(f.path) === kit.path).bytes, what(`${kit.path}'s bytes`));
    }
}

async function main() {
    const zip = await plainZip();
    for (const testCase of cases)
        await checkCase(zip, testCase);
}

main().catch((error) => {
    console.error(error.stack || String(error));
    process.exit(1);
});
