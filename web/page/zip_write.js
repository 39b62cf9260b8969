'use strict';
// A zip of stored entries, put together from the written files' own Blobs
// with the headers between them: no file's bytes are copied, and the
// browser may keep the parts, and the zip, on its disk. The WAV files are
// PCM and the SoundFont holds them, so deflating would cost time and save
// little. Names are UTF-8, flagged as such. Sizes and offsets past 32 bits,
// and more entries than 16 bits count, take the ZIP64 records.

// MS-DOS date and time, the only ones a plain zip entry has.
function dosDateTime(date) {
    const year = Math.max(date.getFullYear(), 1980);
    return {
        time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
        date: ((year - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
    };
}

// From these on a field holds its ZIP64 mark and the value goes into the
// ZIP64 records. Tests lower them to see those records without gigabytes.
const zip64Limits = { bytes: 0xffffffff, entries: 0xffff };
const zip64Mark = 0xffffffff;
const zip64Extra = 0x0001;
// Versions needed to extract: 2.0 for plain stored entries, 4.5 for ZIP64.
const plainVersion = 20;
const zip64Version = 45;
// Made by: Unix (3), so the modes in the central directory count.
const madeOnUnix = 3 << 8;
const utf8Flag = 0x0800;
const utf8Encoder = new TextEncoder();

function headerBytes(size) {
    const bytes = new Uint8Array(size);
    return { bytes, view: new DataView(bytes.buffer) };
}

// The ZIP64 extra field with the values that passed their 32-bit field.
function extraField(values) {
    if (!values.length)
        return new Uint8Array(0);
    const { bytes, view } = headerBytes(4 + 8 * values.length);
    view.setUint16(0, zip64Extra, true);
    view.setUint16(2, 8 * values.length, true);
    values.forEach((value, index) => view.setBigUint64(4 + 8 * index, BigInt(value), true));
    return bytes;
}

const field32 = (value, limits) => (value >= limits.bytes ? zip64Mark : value);

function localHeader(entry, name, stamp, limits) {
    const large = entry.size >= limits.bytes;
    // A local header's ZIP64 field holds both sizes or none.
    const extra = extraField(large ? [entry.size, entry.size] : []);
    const { bytes, view } = headerBytes(30 + name.length + extra.length);
    view.setUint32(0, 0x04034b50, true);
    view.setUint16(4, large ? zip64Version : plainVersion, true);
    view.setUint16(6, utf8Flag, true);
    view.setUint16(8, 0, true);
    view.setUint16(10, stamp.time, true);
    view.setUint16(12, stamp.date, true);
    view.setUint32(14, entry.crc, true);
    view.setUint32(18, field32(entry.size, limits), true);
    view.setUint32(22, field32(entry.size, limits), true);
    view.setUint16(26, name.length, true);
    view.setUint16(28, extra.length, true);
    bytes.set(name, 30);
    bytes.set(extra, 30 + name.length);
    return bytes;
}

function centralHeader(entry, name, stamp, offset, limits) {
    // In the central directory the field holds what passed, in this order.
    const passed = [entry.size, entry.size, offset].filter((value) => value >= limits.bytes);
    const extra = extraField(passed);
    const version = passed.length ? zip64Version : plainVersion;
    const { bytes, view } = headerBytes(46 + name.length + extra.length);
    view.setUint32(0, 0x02014b50, true);
    view.setUint16(4, madeOnUnix | version, true);
    view.setUint16(6, version, true);
    view.setUint16(8, utf8Flag, true);
    view.setUint16(10, 0, true);
    view.setUint16(12, stamp.time, true);
    view.setUint16(14, stamp.date, true);
    view.setUint32(16, entry.crc, true);
    view.setUint32(20, field32(entry.size, limits), true);
    view.setUint32(24, field32(entry.size, limits), true);
    view.setUint16(28, name.length, true);
    view.setUint16(30, extra.length, true);
    const mode = entry.blob ? 0o100644 : 0o040755;
    view.setUint32(38, ((mode << 16) | (entry.blob ? 0 : 0x10)) >>> 0, true);
    view.setUint32(42, field32(offset, limits), true);
    bytes.set(name, 46);
    bytes.set(extra, 46 + name.length);
    return bytes;
}

// The end of the zip: the ZIP64 end record and its locator where the count,
// the directory's size or its offset passed, then the plain end record.
function endRecords(count, directoryStart, directoryBytes, limits) {
    const records = [];
    const large = count >= limits.entries || directoryStart >= limits.bytes || directoryBytes >= limits.bytes;
    if (large) {
        const record = headerBytes(56);
        record.view.setUint32(0, 0x06064b50, true);
        record.view.setBigUint64(4, 44n, true);
        record.view.setUint16(12, madeOnUnix | zip64Version, true);
        record.view.setUint16(14, zip64Version, true);
        record.view.setBigUint64(24, BigInt(count), true);
        record.view.setBigUint64(32, BigInt(count), true);
        record.view.setBigUint64(40, BigInt(directoryBytes), true);
        record.view.setBigUint64(48, BigInt(directoryStart), true);
        const locator = headerBytes(20);
        locator.view.setUint32(0, 0x07064b50, true);
        locator.view.setBigUint64(8, BigInt(directoryStart + directoryBytes), true);
        locator.view.setUint32(16, 1, true);
        records.push(record.bytes, locator.bytes);
    }
    const end = headerBytes(22);
    const shortCount = count >= limits.entries ? 0xffff : count;
    end.view.setUint32(0, 0x06054b50, true);
    end.view.setUint16(8, shortCount, true);
    end.view.setUint16(10, shortCount, true);
    end.view.setUint32(12, field32(directoryBytes, limits), true);
    end.view.setUint32(16, field32(directoryStart, limits), true);
    records.push(end.bytes);
    return records;
}

const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

// `entries`: { path, size, crc, blob } for files, { path ending in "/" }
// for folders, in the order they go into the zip. report(fraction) hears
// of each hundredth of the bytes, the page drawing its bar between them.
async function zipBlob(entries, when, report = () => {}, limits = zip64Limits) {
    const stamp = dosDateTime(when ? new Date(when) : new Date());
    const parts = [];
    const central = [];
    let offset = 0;
    let totalBytes = 0;
    for (const entry of entries)
        totalBytes += entry.blob ? entry.size : 0;
    let doneBytes = 0;
    let reported = 0;
    for (const entry of entries) {
        const name = utf8Encoder.encode(entry.path);
        const file = entry.blob ? entry : { size: 0, crc: 0, blob: null };
        const local = localHeader(file, name, stamp, limits);
        parts.push(local);
        if (file.blob)
            parts.push(file.blob);
        central.push(centralHeader(file, name, stamp, offset, limits));
        offset += local.length + file.size;
        doneBytes += file.size;
        if (totalBytes > 0 && doneBytes - reported >= totalBytes / 100) {
            reported = doneBytes;
            report(doneBytes / totalBytes);
            await nextTurn();
        }
    }
    const directoryBytes = central.reduce((sum, header) => sum + header.length, 0);
    const end = endRecords(entries.length, offset, directoryBytes, limits);
    return new Blob([...parts, ...central, ...end], { type: 'application/zip' });
}
