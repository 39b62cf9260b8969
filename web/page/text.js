'use strict';
// Text as the tool and old zip files store it.

const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

// Windows-1252 from 0x80 to 0x9F; U+FFFD where it defines nothing. The rest
// of the upper half is Latin-1, whose bytes are their own code points.
const windows1252High =
    '\u20ac\ufffd\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\ufffd\u017d\ufffd' +
    '\ufffd\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\ufffd\u017e\u0178';

// The length of a well-formed UTF-8 sequence at `at`, or 0.
function utf8SequenceBytes(bytes, at) {
    const lead = bytes[at];
    let length = 0;
    let secondLow = 0x80;
    let secondHigh = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        secondLow = lead === 0xe0 ? 0xa0 : 0x80;
        secondHigh = lead === 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        secondLow = lead === 0xf0 ? 0x90 : 0x80;
        secondHigh = lead === 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (at + length > bytes.length || bytes[at + 1] < secondLow || bytes[at + 1] > secondHigh)
        return 0;
    for (let i = 2; i < length; ++i)
        if ((bytes[at + i] & 0xc0) !== 0x80)
            return 0;
    return length;
}

// What the tool prints as the tool's kit folders read it: each well-formed
// UTF-8 sequence as UTF-8 (the names it made), any other byte as
// Windows-1252, the code page of the kits' time (a name stored raw); a
// byte Windows-1252 leaves undefined as `undefinedAs`.
function decodeText(bytes, undefinedAs = '\ufffd') {
    try {
        return strictUtf8.decode(bytes);
    } catch {
        // Mixed: a line may hold a raw name beside the file name made of it.
    }
    let text = '';
    for (let at = 0; at < bytes.length;) {
        const byte = bytes[at];
        const length = byte < 0x80 ? 1 : utf8SequenceBytes(bytes, at);
        if (length === 0) {
            const high = byte < 0xa0 ? windows1252High[byte - 0x80] : String.fromCharCode(byte);
            text += high === '\ufffd' ? undefinedAs : high;
            ++at;
        } else {
            text += strictUtf8.decode(bytes.subarray(at, at + length));
            at += length;
        }
    }
    return text;
}

// The lines of a run's output, each as its bytes, without the newline.
function byteLines(bytes) {
    const lines = [];
    let start = 0;
    for (let i = 0; i < bytes.length; ++i) {
        if (bytes[i] === 0x0a) {
            lines.push(bytes.subarray(start, i));
            start = i + 1;
        }
    }
    if (start < bytes.length)
        lines.push(bytes.subarray(start));
    return lines;
}

// Fields of a line split at its tabs, each still as bytes.
function byteFields(line) {
    const fields = [];
    let start = 0;
    for (let i = 0; i <= line.length; ++i) {
        if (i === line.length || line[i] === 0x09) {
            fields.push(line.subarray(start, i));
            start = i + 1;
        }
    }
    return fields;
}

// Code page 437, the one zip names are in unless their UTF-8 flag is set.
const cp437High =
    'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
    '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

function decodeCp437(bytes) {
    let text = '';
    for (const byte of bytes)
        text += byte < 0x80 ? String.fromCharCode(byte) : cp437High[byte - 0x80];
    return text;
}

// Paths in the order of their characters' code points, the same order for
// every browser and locale.
function comparePaths(a, b) {
    const left = Array.from(a);
    const right = Array.from(b);
    for (let i = 0; i < Math.min(left.length, right.length); ++i) {
        const difference = left[i].codePointAt(0) - right[i].codePointAt(0);
        if (difference !== 0)
            return difference;
    }
    return left.length - right.length;
}
