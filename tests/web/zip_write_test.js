'use strict';
// The page's zip writer and the worker's CRC under node, the zips read
// back by two readers of our own choosing (python3's zipfile and
// Info-ZIP's unzip): plain zips, and the ZIP64
// records a zip past 4 GiB or 65,535 entries needs, reached without
// gigabytes by lowering the writer's limits, so that small sizes, offsets
// and counts take the large forms.
//
//   node zip_write_test.js PAGE_DIR SCRATCH
// Exits 77 when python3 or unzip is missing.

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const [pageDir, scratch] = process.argv.slice(2);
for (const file of ['crc32.js', 'zip_write.js'])
    vm.runInThisContext(fs.readFileSync(path.join(pageDir, file), 'utf8'), { filename: file });

function found(program) {
    return childProcess.spawnSync('sh', ['-c', `command -v ${program}`]).status === 0;
}

// Bytes unlike each other, so an entry read from the wrong place shows.
function contentOf(size, seed) {
    const bytes = new Uint8Array(size);
    for (let i = 0; i < size; ++i)
        bytes[i] = (i * 31 + seed * 7 + (i >> 8)) & 0xff;
    return bytes;
}

const files = [
    { path: 'rock/', bytes: null },
    { path: 'rock/Snare–1.wav', bytes: contentOf(3000, 1) },
    { path: 'rock/empty.wav', bytes: contentOf(0, 2) },
    { path: 'rock/instruments/', bytes: null },
    { path: 'rock/instruments/kick.xml', bytes: contentOf(257, 3) },
    { path: 'rock (2)/', bytes: null },
    { path: 'rock (2)/kick.wav', bytes: contentOf(70000, 4) },
];
const entries = files.map((file) => (file.bytes
    ? { path: file.path, size: file.bytes.length, crc: crc32(file.bytes), blob: new Blob([file.bytes]) }
    : { path: file.path }));

// Each case: the writer's limits, and whether the end takes the ZIP64
// records; `large`: the entries whose local header takes the ZIP64 field.
const cases = [
    { name: 'plain', limits: zip64Limits, zip64End: false, large: () => false },
    { name: 'sizes and offsets past the limit', limits: { bytes: 1000, entries: 0xffff },
      zip64End: true, large: (file) => file.bytes && file.bytes.length >= 1000 },
    { name: 'more entries than the limit', limits: { bytes: 0xffffffff, entries: files.length },
      zip64End: true, large: () => false },
    { name: 'every field past the limit', limits: { bytes: 0, entries: 0 },
      zip64End: true, large: () => true },
];

// What python3's zipfile reads: every entry's name, size and CRC, its bytes
// checked against the CRC (testzip), and its bytes in hex.
const pythonReader = `
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    out = {"bad": bad, "entries": [
        {"name": i.filename, "size": i.file_size, "crc": i.CRC, "data": z.read(i).hex(),
         "dir": i.is_dir(), "utf8": bool(i.flag_bits & 0x800)} for i in z.infolist()]}
print(json.dumps(out))
`;

// Signatures and extra fields, walked as a reader would walk them.
function localZip64Fields(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const result = [];
    let at = 0;
    while (view.getUint32(at, true) === 0x04034b50) {
        const nameBytes = view.getUint16(at + 26, true);
        const extraBytes = view.getUint16(at + 28, true);
        const extraId = extraBytes ? view.getUint16(at + 30 + nameBytes, true) : null;
        // The extra field holds the ZIP64 field of both sizes and nothing more.
        assert.equal(extraBytes, extraId === 0x0001 ? 4 + 2 * 8 : 0, 'a local header\'s extra field holds more');
        result.push(extraId === 0x0001);
        const size = extraId === 0x0001 ? Number(view.getBigUint64(at + 30 + nameBytes + 4 + 8, true))
            : view.getUint32(at + 18, true);
        at += 30 + nameBytes + extraBytes + size;
    }
    return result;
}

// The central directory walked from the plain end record, through the
// ZIP64 locator and end record where they are: for each entry, which of
// its size, size and offset fields hold the mark, how many values its
// ZIP64 field holds, and its offset as the field or the ZIP64 field says.
function centralFields(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const end = bytes.length - 22;
    assert.equal(view.getUint32(end, true), 0x06054b50, 'the zip does not end in its end record');
    let count = view.getUint16(end + 10, true);
    let start = view.getUint32(end + 16, true);
    if (view.getUint32(end - 20, true) === 0x07064b50) {
        const record = Number(view.getBigUint64(end - 20 + 8, true));
        assert.equal(view.getUint32(record, true), 0x06064b50, 'the ZIP64 locator points past its end record');
        count = Number(view.getBigUint64(record + 32, true));
        start = Number(view.getBigUint64(record + 48, true));
    }
    const result = [];
    let at = start;
    for (let i = 0; i < count; ++i) {
        assert.equal(view.getUint32(at, true), 0x02014b50, 'the central directory is not where the end says');
        const marked = [20, 24, 42].map((field) => view.getUint32(at + field, true) === 0xffffffff);
        const nameBytes = view.getUint16(at + 28, true);
        const extraBytes = view.getUint16(at + 30, true);
        const values = extraBytes ? view.getUint16(at + 46 + nameBytes + 2, true) / 8 : 0;
        assert.equal(extraBytes, values ? 4 + 8 * values : 0, 'a central header\'s extra field holds more');
        const offset = marked[2] ? Number(view.getBigUint64(at + 46 + nameBytes + 4 + 8 * (values - 1), true))
            : view.getUint32(at + 42, true);
        result.push({ marked, values, offset });
        at += 46 + nameBytes + extraBytes + view.getUint16(at + 32, true);
    }
    return result;
}

function localOffsets(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const offsets = [];
    let at = 0;
    while (view.getUint32(at, true) === 0x04034b50) {
        offsets.push(at);
        const nameBytes = view.getUint16(at + 26, true);
        const extraBytes = view.getUint16(at + 28, true);
        const size = extraBytes ? Number(view.getBigUint64(at + 30 + nameBytes + 4, true)) : view.getUint32(at + 18, true);
        at += 30 + nameBytes + extraBytes + size;
    }
    return offsets;
}

function hasSignature(bytes, signature) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    for (let at = 0; at + 4 <= bytes.length; ++at)
        if (view.getUint32(at, true) === signature)
            return true;
    return false;
}

async function checkCase(zipCase) {
    const reported = [];
    const blob = await zipBlob(entries, Date.UTC(2024, 5, 1, 12), (fraction) => reported.push(fraction),
        zipCase.limits);
    const bytes = new Uint8Array(await blob.arrayBuffer());
    const file = path.join(scratch, zipCase.name.replace(/\W+/g, '-') + '.zip');
    fs.writeFileSync(file, bytes);
    const what = (text) => `${zipCase.name}: ${text}`;

    const read = childProcess.spawnSync('python3', ['-c', pythonReader, file], { encoding: 'utf8' });
    assert.equal(read.status, 0, what(`python3's zipfile refused the zip: ${read.stderr}`));
    const zip = JSON.parse(read.stdout);
    assert.equal(zip.bad, null, what(`the CRC of ${zip.bad} is wrong`));
    assert.deepEqual(zip.entries.map((entry) => entry.name), files.map((entry) => entry.path),
        what('the entries are not those given, in their order'));
    zip.entries.forEach((entry, index) => {
        const given = files[index].bytes;
        assert.equal(entry.dir, given === null, what(`${entry.name} is a folder just when given as one`));
        assert.equal(entry.data, Buffer.from(given || []).toString('hex'), what(`${entry.name} holds other bytes`));
        assert.equal(entry.size, given ? given.length : 0, what(`${entry.name} has another size`));
        assert.ok(entry.utf8, what(`${entry.name} lacks the UTF-8 flag`));
    });

    const tested = childProcess.spawnSync('unzip', ['-t', file], { encoding: 'utf8' });
    assert.equal(tested.status, 0, what(`unzip -t failed: ${tested.stdout}${tested.stderr}`));

    assert.deepEqual(localZip64Fields(bytes), files.map((entry) => Boolean(zipCase.large(entry))),
        what('the local headers with a ZIP64 field are not those of the large entries'));
    // A field holds the mark just when its value reaches the limit, and the
    // ZIP64 field holds those values and no others.
    const offsets = localOffsets(bytes);
    centralFields(bytes).forEach((entry, index) => {
        const size = files[index].bytes ? files[index].bytes.length : 0;
        const passed = [size, size, offsets[index]].map((value) => value >= zipCase.limits.bytes);
        assert.deepEqual(entry.marked, passed, what(`the marks of ${files[index].path}`));
        assert.equal(entry.values, passed.filter(Boolean).length, what(`the ZIP64 field of ${files[index].path}`));
        assert.equal(entry.offset, offsets[index], what(`the offset of ${files[index].path}`));
    });
    const endView = new DataView(bytes.buffer, bytes.length - 22);
    const shortCount = files.length >= zipCase.limits.entries ? 0xffff : files.length;
    assert.deepEqual([endView.getUint16(8, true), endView.getUint16(10, true)], [shortCount, shortCount],
        what('the end record\'s counts'));
    assert.equal(hasSignature(bytes, 0x06064b50) && hasSignature(bytes, 0x07064b50), zipCase.zip64End,
        what('the ZIP64 end record and locator are there just when needed'));
    assert.ok(reported.length > 0 && reported.every((fraction, i) => fraction > 0 && fraction <= 1 &&
        (i === 0 || fraction > reported[i - 1])), what(`progress went ${JSON.stringify(reported)}`));
    assert.equal(reported[reported.length - 1], 1, what('progress did not reach the end'));
}

// A file's CRC from its parts' (the worker's way for files written in
// parts): against the CRC of the whole, cut at every kind of place.
function checkCrcCombine() {
    const whole = contentOf(100000, 9);
    for (const cut of [0, 1, 7, 8, 9, 4096, 65536, 99999, 100000]) {
        const [first, second] = [whole.subarray(0, cut), whole.subarray(cut)];
        assert.equal(crc32Combine(crc32(first), crc32(second), second.length), crc32(whole),
            `the CRC of a file cut at ${cut} from its two parts'`);
    }
    assert.equal(crc32(whole), zlibCrc(whole), 'the CRC itself differs from zlib\'s');
}

function zlibCrc(bytes) {
    const run = childProcess.spawnSync('python3', ['-c', 'import sys, zlib; print(zlib.crc32(sys.stdin.buffer.read()))'],
        { input: Buffer.from(bytes), encoding: 'utf8' });
    return Number(run.stdout.trim());
}

async function main() {
    const missing = ['python3', 'unzip'].filter((program) => !found(program));
    if (missing.length) {
        console.log(`zip test skipped: ${missing.join(', ')} not found`);
        process.exit(77);
    }
    fs.mkdirSync(scratch, { recursive: true });
    checkCrcCombine();
    for (const zipCase of cases)
        await checkCase(zipCase);
    // The directory alone at the limit: every entry below it, its start not.
    const plain = new Uint8Array(await (await zipBlob(entries, Date.UTC(2024, 5, 1, 12))).arrayBuffer());
    const directoryStart = new DataView(plain.buffer).getUint32(plain.length - 22 + 16, true);
    await checkCase({ name: 'the directory starting at the limit', limits: { bytes: directoryStart, entries: 0xffff },
                      zip64End: true, large: () => false });
}

main().catch((error) => {
    console.error(error.stack || String(error));
    process.exit(1);
});
