'use strict';
// The page's reading of text under node: the tool's output, UTF-8 with raw
// names beside it read as Windows-1252; its lines and fields; zip names in
// code page 437; and the order of paths by their code points.
//
//   node text_test.js PAGE_DIR

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const [pageDir] = process.argv.slice(2);
vm.runInThisContext(fs.readFileSync(path.join(pageDir, 'text.js'), 'utf8'), { filename: 'text.js' });

const bytesOf = (...parts) => new Uint8Array(parts.flatMap((part) => (typeof part === 'string'
    ? [...Buffer.from(part, 'latin1')] : part)));

// Bytes, and the text they read as: each well-formed UTF-8 sequence as
// itself, every other byte as Windows-1252.
const decodeCases = [
    ['plain ASCII', bytesOf('kick 1'), 'kick 1'],
    ['UTF-8 alone', bytesOf([0x43, 0x61, 0x66, 0xc3, 0xa9]), 'Café'],
    ['a raw name beside its UTF-8 file name', bytesOf('Caf', [0xe9], '\tCaf', [0xc3, 0xa9]), 'Café\tCafé'],
    ['Windows-1252 punctuation', bytesOf([0x93, 0x48, 0x94, 0x96, 0x80]), '\u201cH\u201d\u2013\u20ac'],
    ['bytes Windows-1252 leaves undefined', bytesOf([0x81, 0x8d, 0x8f, 0x90, 0x9d]), '\ufffd'.repeat(5)],
    ['the top of Latin-1', bytesOf([0xa0, 0xbf, 0xdf]), '\u00a0\u00bf\u00df'],
    ['a two-byte sequence at the edges', bytesOf([0xc2, 0x80, 0xdf, 0xbf, 0xe9]), '\u0080\u07ff\u00e9'],
    ['a lead of two bytes too low', bytesOf([0xc1, 0xbf, 0xe9]), '\u00c1\u00bf\u00e9'],
    ['three bytes, the third no continuation', bytesOf([0xe2, 0x82, 0x41, 0xe9]), '\u00e2\u201aA\u00e9'],
    ['three bytes at the edges', bytesOf([0xe0, 0xa0, 0x80, 0xef, 0xbf, 0xbd, 0xe9]), '\u0800\ufffd\u00e9'],
    ['an overlong three-byte sequence', bytesOf([0xe0, 0x9f, 0xbf, 0xe9]), '\u00e0\u0178\u00bf\u00e9'],
    ['a surrogate', bytesOf([0xed, 0xa0, 0x80, 0xe9]), '\u00ed\u00a0\u20ac\u00e9'],
    ['the last three-byte lead below the surrogates', bytesOf([0xed, 0x9f, 0xbf, 0xe9]), '\ud7ff\u00e9'],
    ['four bytes at the edges', bytesOf([0xf0, 0x90, 0x80, 0x80, 0xf4, 0x8f, 0xbf, 0xbf, 0xe9]),
     '\u{10000}\u{10ffff}\u00e9'],
    ['an overlong four-byte sequence', bytesOf([0xf0, 0x8f, 0xbf, 0xbf, 0xe9]), '\u00f0\ufffd\u00bf\u00bf\u00e9'],
    ['past the last code point', bytesOf([0xf4, 0x90, 0x80, 0x80, 0xe9]), '\u00f4\ufffd\u20ac\u20ac\u00e9'],
    ['a lead past 0xF4', bytesOf([0xf5, 0x80, 0xe9]), '\u00f5\u20ac\u00e9'],
    ['four bytes, the fourth no continuation', bytesOf([0xf0, 0x9f, 0x98, 0x41, 0xe9]), '\u00f0\u0178\u02dcA\u00e9'],
    ['a sequence cut by the end', bytesOf([0xe9, 0xe2, 0x82]), '\u00e9\u00e2\u201a'],
    ['DEL, the last byte of ASCII', bytesOf([0x7f, 0xe9]), '\u007f\u00e9'],
    // Second bytes just outside the continuations, and just inside.
    ['after each lead a byte below the continuations',
     bytesOf([0xc2, 0x7f, 0xe1, 0x7f, 0xf1, 0x7f, 0xe9]), '\u00c2\u007f\u00e1\u007f\u00f1\u007f\u00e9'],
    ['after each lead a byte above the continuations',
     bytesOf([0xc2, 0xc0, 0xe1, 0xc0, 0xf1, 0xc0, 0xe9]), '\u00c2\u00c0\u00e1\u00c0\u00f1\u00c0\u00e9'],
    ['a byte just outside the continuations before continuations',
     bytesOf([0xe1, 0x7f, 0x80, 0xe1, 0xc0, 0x80, 0xf1, 0x7f, 0x80, 0x80, 0xf1, 0xc0, 0x80, 0x80]),
     '\u00e1\u007f\u20ac\u00e1\u00c0\u20ac\u00f1\u007f\u20ac\u20ac\u00f1\u00c0\u20ac\u20ac'],
    ['the lowest and highest continuations after each lead',
     bytesOf([0xe1, 0x80, 0x80, 0xe1, 0xbf, 0xbf, 0xf1, 0x80, 0x80, 0x80, 0xf1, 0xbf, 0xbf, 0xbf, 0xe9]),
     '\u1000\u1fff\u{40000}\u{7ffff}\u00e9'],
    ['a lead past 0xF4 before three continuations', bytesOf([0xf5, 0x80, 0x80, 0x80, 0xe9]),
     '\u00f5\u20ac\u20ac\u20ac\u00e9'],
];

function checkDecoding() {
    for (const [name, bytes, text] of decodeCases)
        assert.equal(decodeText(bytes), text, `decodeText: ${name}`);
}

function checkLinesAndFields() {
    const strings = (list) => list.map((bytes) => Buffer.from(bytes).toString('latin1'));
    assert.deepEqual(strings(byteLines(bytesOf('one\ntwo\n\nfour'))), ['one', 'two', '', 'four'], 'lines, the last unended');
    assert.deepEqual(strings(byteLines(bytesOf('\none\n'))), ['', 'one'], 'lines, an empty first one');
    assert.deepEqual(strings(byteLines(bytesOf(''))), [], 'no lines');
    assert.deepEqual(strings(byteFields(bytesOf('a\tbc\t\td'))), ['a', 'bc', '', 'd'], 'fields');
    assert.deepEqual(strings(byteFields(bytesOf('\t'))), ['', ''], 'two empty fields');
    assert.deepEqual(strings(byteFields(bytesOf(''))), [''], 'one empty field');
}

function checkCp437() {
    assert.equal(decodeCp437(bytesOf('A', [0x7f, 0x80, 0x82, 0xe1, 0xfe, 0xff])), 'A\u007fÇéß■\u00a0', 'code page 437');
}

// Paths sorted by code point, not by UTF-16 unit: a character past U+FFFF
// comes after U+FFFD.
function checkOrder() {
    const paths = ['b', 'a\u{1f941}', 'a\ufffd', 'ab', 'a', 'A', 'é', 'a/b'];
    assert.deepEqual([...paths].sort(comparePaths), ['A', 'a', 'a/b', 'ab', 'a\ufffd', 'a\u{1f941}', 'b', 'é'],
        'the order of paths');
    assert.equal(comparePaths('kit', 'kit'), 0, 'a path against itself');
}

checkDecoding();
checkLinesAndFields();
checkCp437();
checkOrder();
