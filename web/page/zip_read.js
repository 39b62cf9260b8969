'use strict';
// The kits inside a zip file: its central directory read from the end of
// the file, each .drumkit entry handed out as a Blob, stored ones as a slice
// of the file itself, deflated ones inflated by the browser.

class ZipError extends Error {}

async function bytesOf(blob, start, end) {
    return new Uint8Array(await blob.slice(start, end).arrayBuffer());
}

async function findEndOfDirectory(file) {
    // The end record is 22 bytes and may carry a comment of up to 65535.
    const tailStart = Math.max(0, file.size - 22 - 0xffff);
    const tail = await bytesOf(file, tailStart, file.size);
    const view = new DataView(tail.buffer);
    for (let at = tail.length - 22; at >= 0; --at) {
        if (view.getUint32(at, true) !== 0x06054b50)
            continue;
        const entries = view.getUint16(at + 10, true);
        const directoryBytes = view.getUint32(at + 12, true);
        const directoryStart = view.getUint32(at + 16, true);
        if (entries === 0xffff || directoryBytes === 0xffffffff || directoryStart === 0xffffffff)
            throw new ZipError('it is a zip64 file, which this page does not read; unpack it and choose the kits');
        if (directoryStart + directoryBytes > file.size)
            throw new ZipError('its table of contents lies past its end: the file is cut short');
        return { entries, directoryStart, directoryBytes };
    }
    throw new ZipError('it is not a zip file, or its end is missing');
}

// A name in the zip as a path of plain parts: "\" taken as "/", and no
// part that climbs out ("..") or stands for nothing.
function cleanZipPath(name) {
    return name.replace(/\\/g, '/').split('/')
        .filter((part) => part !== '' && part !== '.' && part !== '..').join('/');
}

async function inflate(blob) {
    const stream = blob.stream().pipeThrough(new DecompressionStream('deflate-raw'));
    return new Response(stream).blob();
}

// Every .drumkit entry of the zip: { path, size, open() -> Promise<Blob> }.
async function zipKits(file) {
    const end = await findEndOfDirectory(file);
    const directory = await bytesOf(file, end.directoryStart, end.directoryStart + end.directoryBytes);
    const view = new DataView(directory.buffer);
    const kits = [];
    let at = 0;
    for (let index = 0; index < end.entries; ++index) {
        if (at + 46 > directory.length || view.getUint32(at, true) !== 0x02014b50)
            throw new ZipError('its table of contents is damaged');
        const flags = view.getUint16(at + 8, true);
        const method = view.getUint16(at + 10, true);
        const packedBytes = view.getUint32(at + 20, true);
        const size = view.getUint32(at + 24, true);
        const nameBytes = view.getUint16(at + 28, true);
        const extraBytes = view.getUint16(at + 30, true);
        const commentBytes = view.getUint16(at + 32, true);
        const localStart = view.getUint32(at + 42, true);
        const rawName = directory.subarray(at + 46, at + 46 + nameBytes);
        at += 46 + nameBytes + extraBytes + commentBytes;
        const name = flags & 0x0800 ? decodeText(rawName) : decodeCp437(rawName);
        const path = cleanZipPath(name);
        if (name.endsWith('/') || !/\.drumkit$/i.test(path))
            continue;
        kits.push({ path, size, open: () => openEntry(file, path, flags, method, localStart, packedBytes) });
    }
    return kits;
}

async function openEntry(file, path, flags, method, localStart, packedBytes) {
    if (flags & 0x0001)
        throw new ZipError(`'${path}' is encrypted in the zip`);
    const local = await bytesOf(file, localStart, localStart + 30);
    const view = new DataView(local.buffer);
    if (local.length < 30 || view.getUint32(0, true) !== 0x04034b50)
        throw new ZipError(`the zip's entry for '${path}' is damaged`);
    const dataStart = localStart + 30 + view.getUint16(26, true) + view.getUint16(28, true);
    const packed = file.slice(dataStart, dataStart + packedBytes);
    switch (method) {
    case 0:
        return packed;
    case 8:
        return inflate(packed);
    default:
        throw new ZipError(`'${path}' is packed in a way this page does not read (method ${method})`);
    }
}
