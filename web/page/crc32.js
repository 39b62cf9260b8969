'use strict';
// The CRC-32 of zip entries. The module works it out on the bytes of each
// write (web/module/crc32.cpp); this one takes the few bytes that are not
// in its memory: those a write replaces, and files the page wrote itself.

// Eight tables, for eight bytes a step ("slicing by 8"): twice as fast as a
// byte a step.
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

// The CRC of two runs of bytes one after the other, from the CRC of each
// and the length of the second: a file written in parts whose start is
// written last gets its CRC without reading its parts back. Appending
// zero bits is a linear map of the CRC; squaring its matrix doubles the
// bits appended (as zlib's crc32_combine does).
function gf2Times(matrix, vector) {
    let sum = 0;
    for (let i = 0; vector !== 0; ++i, vector >>>= 1)
        if (vector & 1)
            sum ^= matrix[i];
    return sum >>> 0;
}

function gf2Square(square, matrix) {
    for (let n = 0; n < 32; ++n)
        square[n] = gf2Times(matrix, matrix[n]);
}

function crc32Combine(first, second, secondBytes) {
    if (secondBytes <= 0)
        return first >>> 0;
    const even = new Uint32Array(32);
    const odd = new Uint32Array(32);
    // The map of one zero bit, then of two and of four.
    odd[0] = 0xedb88320;
    for (let n = 1; n < 32; ++n)
        odd[n] = 1 << (n - 1);
    gf2Square(even, odd);
    gf2Square(odd, even);
    let crc = first >>> 0;
    let left = secondBytes;
    // Each turn appends the zero bytes of one bit of the length.
    for (;;) {
        gf2Square(even, odd);
        if (left % 2 === 1)
            crc = gf2Times(even, crc);
        left = Math.floor(left / 2);
        if (left === 0)
            break;
        gf2Square(odd, even);
        if (left % 2 === 1)
            crc = gf2Times(odd, crc);
        left = Math.floor(left / 2);
        if (left === 0)
            break;
    }
    return (crc ^ second) >>> 0;
}
