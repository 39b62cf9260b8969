'use strict';
// A zip of stored entries: the WAV files are PCM and the SoundFont holds
// them, so deflating would cost time and save little. Names are UTF-8,
// flagged as such.

// Eight tables, for eight bytes a step ("slicing by 8"): twice as fast as a
// byte a step, and a zip of a big kit is mostly its CRCs.
const crcTables = (() => {
    const tables = new Uint32Array(8 * 256);
    for (let n = 0; n < 256; ++n) {
        let c = n;
        for (let k = 0; k < 8; ++k)
            c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        tables[n] = c >>> 0;
    }
    for (let n = 0; n < 256; ++n) {
        let c = tables[n];
        for (let table = 1; table < 8; ++table) {
            c = tables[c & 0xff] ^ (c >>> 8);
            tables[table * 256 + n] = c;
        }
    }
    return tables;
})();

// crc: the CRC of the bytes before these, to go on from.
function crc32(bytes, crc = 0) {
    const t = crcTables;
    crc = ~crc;
    let i = 0;
    for (const whole = bytes.length - bytes.length % 8; i < whole; i += 8) {
        const low = (bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | bytes[i + 3] << 24) ^ crc;
        crc = t[1792 + (low & 0xff)] ^ t[1536 + ((low >>> 8) & 0xff)] ^
              t[1280 + ((low >>> 16) & 0xff)] ^ t[1024 + (low >>> 24)] ^
              t[768 + bytes[i + 4]] ^ t[512 + bytes[i + 5]] ^ t[256 + bytes[i + 6]] ^ t[bytes[i + 7]];
    }
    for (; i < bytes.length; ++i)
        crc = t[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return (crc ^ 0xffffffff) >>> 0;
}

// MS-DOS date and time, the only ones a plain zip entry has.
function dosDateTime(date) {
    const year = Math.max(date.getFullYear(), 1980);
    return {
        time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
        date: ((year - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
    };
}

const zipLimit = 0xffffffff;
const utf8Encoder = new TextEncoder();

const crcStepBytes = 16 * 1024 * 1024;

// `entries`: { path, bytes } for files, { path ending in "/", bytes: null }
// for folders, in the order they go into the zip. report(fraction) hears
// of each hundredth of the bytes done: the CRCs are the time it takes.
function zipBlob(entries, when, report = () => {}) {
    const stamp = dosDateTime(when ? new Date(when) : new Date());
    const parts = [];
    const central = [];
    let offset = 0;
    let totalBytes = 0;
    for (const entry of entries)
        totalBytes += entry.bytes ? entry.bytes.length : 0;
    let doneBytes = 0;
    let reported = 0;
    for (const entry of entries) {
        const name = utf8Encoder.encode(entry.path);
        const data = entry.bytes || new Uint8Array(0);
        let crc = 0;
        for (let at = 0; at < data.length; at += crcStepBytes) {
            const step = data.subarray(at, at + crcStepBytes);
            crc = crc32(step, crc);
            doneBytes += step.length;
            if (doneBytes - reported >= totalBytes / 100) {
                reported = doneBytes;
                report(doneBytes / totalBytes);
            }
        }
        if (offset + 30 + name.length + data.length >= zipLimit || entries.length >= 0xffff)
            throw new Error('the converted kits are too large for one zip file (4 GB); save them to a folder instead');
        const local = new DataView(new ArrayBuffer(30));
        local.setUint32(0, 0x04034b50, true);
        local.setUint16(4, 20, true);
        local.setUint16(6, 0x0800, true);
        local.setUint16(8, 0, true);
        local.setUint16(10, stamp.time, true);
        local.setUint16(12, stamp.date, true);
        local.setUint32(14, crc, true);
        local.setUint32(18, data.length, true);
        local.setUint32(22, data.length, true);
        local.setUint16(26, name.length, true);
        local.setUint16(28, 0, true);
        parts.push(local, name, data);

        const header = new DataView(new ArrayBuffer(46));
        header.setUint32(0, 0x02014b50, true);
        header.setUint16(4, 0x0314, true);  // made by: Unix, so the modes below count
        header.setUint16(6, 20, true);
        header.setUint16(8, 0x0800, true);
        header.setUint16(10, 0, true);
        header.setUint16(12, stamp.time, true);
        header.setUint16(14, stamp.date, true);
        header.setUint32(16, crc, true);
        header.setUint32(20, data.length, true);
        header.setUint32(24, data.length, true);
        header.setUint16(28, name.length, true);
        const mode = entry.bytes ? 0o100644 : 0o040755;
        header.setUint32(38, ((mode << 16) | (entry.bytes ? 0 : 0x10)) >>> 0, true);
        header.setUint32(42, offset, true);
        central.push(header, name);
        offset += 30 + name.length + data.length;
    }
    let centralBytes = 0;
    for (const part of central)
        centralBytes += part.byteLength;
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, entries.length, true);
    end.setUint16(10, entries.length, true);
    end.setUint32(12, centralBytes, true);
    end.setUint32(16, offset, true);
    return new Blob([...parts, ...central, end], { type: 'application/zip' });
}
