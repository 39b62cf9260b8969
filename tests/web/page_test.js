'use strict';
// The page in a real browser from file://, against the native tool on the
// same kits: Debian's chromium, firefox-esr or WebKitGTK (see browsers.js).
//
//   node page_test.js CASE --browser chromium|firefox|webkit --page zeverive.html
//        --zeverive BIN --kitgen BIN --kitfolder BIN --kitdamage BIN --demo demo.drumkit
//        --modules web/node_modules --scratch DIR [--screenshot FILE]
//        [--chromium BIN] [--firefox BIN] [--webkitdriver BIN --minibrowser BIN]
//
// CASE: conversion, drop, notes, play, keyboard, layout or codepages. Every case
// fails when the page asks for anything but file:, data: and blob: URLs or logs an
// error. Exits 77 (a skip) when the browser's driver module can't be loaded.

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { openBrowser, Missing } = require('./browsers.js');

const formats = 'hydrogen,drumgizmo,sf2,sfz';
const skipStatus = 77;

function parseArguments(argv) {
    const options = { case: argv[0] };
    for (let i = 1; i < argv.length; i += 2) {
        if (!argv[i].startsWith('--') || i + 1 >= argv.length)
            throw new Error(`bad argument ${argv[i]}`);
        options[argv[i].slice(2)] = argv[i + 1];
    }
    const browserNeeds = { chromium: ['chromium'], firefox: ['firefox'], webkit: ['webkitdriver', 'minibrowser'] };
    if (!browserNeeds[options.browser])
        throw new Error('--browser must be chromium, firefox or webkit');
    for (const needed of ['page', 'zeverive', 'kitgen', 'kitfolder', 'kitdamage', 'demo', 'modules', 'scratch',
                          ...browserNeeds[options.browser]])
        if (!options[needed])
            throw new Error(`--${needed} is missing`);
    // The native runs happen in the scratch folder.
    for (const [key, value] of Object.entries(options))
        if (key !== 'case' && key !== 'browser')
            options[key] = path.resolve(value);
    return options;
}

// ---- the kits -----------------------------------------------------------------

// A zip writer of our own, for the collection the user brings: one entry
// stored, one deflated, one name in code page 437 without the UTF-8 flag.
function zipOf(entries) {
    const locals = [];
    const central = [];
    let offset = 0;
    for (const entry of entries) {
        const data = entry.deflate ? zlib.deflateRawSync(entry.bytes) : entry.bytes;
        const crc = zlib.crc32 ? zlib.crc32(entry.bytes) : crc32(entry.bytes);
        const flags = (entry.utf8 ? 0x0800 : 0) | (entry.encrypted ? 0x0001 : 0);
        const method = entry.deflate ? 8 : 0;
        const local = Buffer.alloc(30);
        local.writeUInt32LE(0x04034b50, 0);
        local.writeUInt16LE(20, 4);
        local.writeUInt16LE(flags, 6);
        local.writeUInt16LE(method, 8);
        local.writeUInt32LE(crc, 14);
        local.writeUInt32LE(data.length, 18);
        local.writeUInt32LE(entry.bytes.length, 22);
        local.writeUInt16LE(entry.name.length, 26);
        locals.push(local, entry.name, data);
        const header = Buffer.alloc(46);
        header.writeUInt32LE(0x02014b50, 0);
        header.writeUInt16LE(20, 4);
        header.writeUInt16LE(20, 6);
        header.writeUInt16LE(flags, 8);
        header.writeUInt16LE(method, 10);
        header.writeUInt32LE(crc, 16);
        header.writeUInt32LE(data.length, 20);
        header.writeUInt32LE(entry.bytes.length, 24);
        header.writeUInt16LE(entry.name.length, 28);
        header.writeUInt32LE(offset, 42);
        central.push(header, entry.name);
        offset += 30 + entry.name.length + data.length;
    }
    const centralBytes = central.reduce((sum, part) => sum + part.length, 0);
    const end = Buffer.alloc(22);
    end.writeUInt32LE(0x06054b50, 0);
    end.writeUInt16LE(entries.length, 8);
    end.writeUInt16LE(entries.length, 10);
    end.writeUInt32LE(centralBytes, 12);
    end.writeUInt32LE(offset, 16);
    return Buffer.concat([...locals, ...central, end]);
}

function crc32(bytes) {
    let crc = 0xffffffff;
    for (const byte of bytes) {
        crc ^= byte;
        for (let k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xedb88320 ^ (crc >>> 1) : crc >>> 1;
    }
    return (crc ^ 0xffffffff) >>> 0;
}

function run(program, args, cwd) {
    const result = childProcess.spawnSync(program, args, { cwd, maxBuffer: 1 << 28 });
    if (result.error)
        throw result.error;
    return { status: result.status, stdout: result.stdout };
}

// The kits of one test: what the user picks (files and a zip), and the same
// kits laid out under kits/ for the native run, each at the path the page
// gives it. paths: in the order the page takes them.
function makeKits(options) {
    const scratch = options.scratch;
    fs.rmSync(scratch, { recursive: true, force: true });
    const picked = path.join(scratch, 'picked');
    const made = path.join(scratch, 'made');
    fs.mkdirSync(picked, { recursive: true });
    fs.mkdirSync(made, { recursive: true });
    const check = (result, what) => assert.equal(result.status, 0, `${what} failed`);
    check(run(options.kitfolder, ['kit', 'hostile', made]), 'zeverive-kitfolder kit hostile');
    // Its file name is not UTF-8: taken as bytes, the page gets it as plain hostile.drumkit.
    const hostileFile = fs.readdirSync(made, { encoding: 'buffer' })
        .find((name) => name.toString('latin1').endsWith('.drumkit'));
    check(run(options.kitgen, ['synthetic', path.join(made, 'whole.drumkit'), '3', '6000', 'tom ']), 'kitgen');
    check(run(options.kitgen, ['synthetic', path.join(made, 'rock.drumkit'), '2', '3000', 'rock ']), 'kitgen');
    const whole = fs.readFileSync(path.join(made, 'whole.drumkit'));

    const files = {
        'demo.drumkit': fs.readFileSync(options.demo),
        // Cut inside the second sample's data: the first is whole, the
        // second written with silence for its missing end.
        'cut.drumkit': whole.subarray(0, whole.length - 7000),
        // One name (as long as the one it replaces) holds 0x96, an en dash in
        // Windows-1252.
        'hostile.drumkit': replaceBytes(fs.readFileSync(Buffer.concat([Buffer.from(made + '/'), hostileFile])),
            Buffer.from('Cowbell'), Buffer.from([...Buffer.from('Snare'), 0x96, ...Buffer.from('1')])),
        'notakit.drumkit': Buffer.from('not a kit at all\n'),
    };
    const rock = fs.readFileSync(path.join(made, 'rock.drumkit'));
    const inZip = [
        { path: 'b/rock.drumkit', bytes: rock, name: Buffer.from('b/rock.drumkit'), deflate: true },
        { path: 'a/rock.drumkit', bytes: whole, name: Buffer.from('a/rock.drumkit'), utf8: true },
        // 0x82 is é in code page 437.
        { path: 'café.drumkit', bytes: rock, name: Buffer.from([...Buffer.from('caf'), 0x82, ...Buffer.from('.drumkit')]) },
        // Flagged UTF-8 but not all of it: a drum and the last character
        // U+10FFFD in four bytes each, the first of two bytes (©) and of
        // three (U+1000), beside bytes that only begin a sequence (0x7F
        // can't follow 0xE1, nor 0xC0 0xF1, nor 0x9F 0xE0), read as
        // Windows-1252.
        { path: '\u{1f941}á\x7f€\u{10fffd}ñÀ€€©\u1000àŸ¿.drumkit', bytes: rock, utf8: true,
          name: Buffer.from([0xf0, 0x9f, 0xa5, 0x81, 0xe1, 0x7f, 0x80, 0xf4, 0x8f, 0xbf, 0xbd, 0xf1, 0xc0, 0x80, 0x80,
                             0xc2, 0xa9, 0xe1, 0x80, 0x80, 0xe0, 0x9f, 0xbf, ...Buffer.from('.drumkit')]) },
    ];
    const pickedFiles = [];
    for (const [name, bytes] of Object.entries(files)) {
        fs.writeFileSync(path.join(picked, name), bytes);
        pickedFiles.push(path.join(picked, name));
    }
    const zipFile = path.join(picked, 'old collection.zip');
    fs.writeFileSync(zipFile, zipOf(inZip));
    pickedFiles.push(zipFile);

    const native = path.join(scratch, 'native');
    const kitPaths = [...Object.keys(files), ...inZip.map((entry) => entry.path)].sort(comparePaths);
    for (const kitPath of kitPaths) {
        const bytes = files[kitPath] || inZip.find((entry) => entry.path === kitPath).bytes;
        fs.mkdirSync(path.dirname(path.join(native, 'kits', kitPath)), { recursive: true });
        fs.writeFileSync(path.join(native, 'kits', kitPath), bytes);
    }
    return { pickedFiles, native, kitPaths };
}

function replaceBytes(bytes, from, to) {
    const at = bytes.indexOf(from);
    assert.ok(at >= 0 && bytes.indexOf(from, at + 1) < 0, `${from} is not once in the kit`);
    return Buffer.concat([bytes.subarray(0, at), to, bytes.subarray(at + from.length)]);
}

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

// ---- what the native tool says and writes ------------------------------------------

// Names as kit folders read them: UTF-8 where a sequence is well formed,
// Windows-1252 for any other byte (node's own decoder of it takes 0x80 to
// 0x9F for Latin-1).
const strictUtf8 = new TextDecoder('utf-8', { fatal: true });
const windows1252High = '€\ufffd‚ƒ„…†‡ˆ‰Š‹Œ\ufffdŽ\ufffd\ufffd‘’“”•–—˜™š›œ\ufffdžŸ';
function decodeName(bytes) {
    let text = '';
    for (let at = 0; at < bytes.length;) {
        let decoded = null;
        for (let length = 1; length <= 4 && decoded === null && at + length <= bytes.length; ++length) {
            try {
                decoded = [strictUtf8.decode(bytes.subarray(at, at + length)), length];
            } catch {
                // Not a whole sequence yet, or none at all.
            }
        }
        if (decoded) {
            text += decoded[0];
            at += decoded[1];
        } else {
            text += bytes[at] < 0xa0 ? windows1252High[bytes[at] - 0x80] : String.fromCharCode(bytes[at]);
            ++at;
        }
    }
    return text;
}

function lines(bytes) {
    const found = [];
    let start = 0;
    for (let i = 0; i < bytes.length; ++i) {
        if (bytes[i] === 0x0a) {
            found.push(bytes.subarray(start, i));
            start = i + 1;
        }
    }
    return found;
}

// Each kit's lines of a run, by the path it was opened as.
function sections(bytes) {
    const found = new Map();
    let current = null;
    for (const line of lines(bytes)) {
        const text = decodeName(line);
        const opened = /^--> kit '(.*)' opened$/s.exec(text);
        if (opened) {
            current = [];
            found.set(opened[1], current);
        } else if (/^[+-] (all kits|some (files|kits))\b/.test(text)) {
            current = null;
        }
        if (current)
            current.push(line);
    }
    return found;
}

// Every folder (ending in "/") and file under root, as its path's bytes
// read as Latin-1 (one character a byte) and its content.
function tree(root) {
    const found = new Map();
    const walk = (directory, prefix) => {
        for (const name of fs.readdirSync(directory, { encoding: 'buffer' })) {
            const full = Buffer.concat([Buffer.from(directory), Buffer.from('/'), name]);
            const key = prefix + name.toString('latin1');
            if (fs.statSync(full).isDirectory()) {
                found.set(key + '/', null);
                walk(full, key + '/');
            } else {
                found.set(key, fs.readFileSync(full));
            }
        }
    };
    walk(root, '');
    return found;
}

// The entries of a zip, keyed the same way; checks each entry's CRC.
// The entries of a zip the page wrote, each checked as a strict reader
// would: the end record agrees with the directory it closes, each local
// header with its directory record, the entries lie one after the other,
// and the Unix modes say which are folders.
function zipEntries(bytes) {
    const end = bytes.length - 22;
    assert.ok(end >= 0 && bytes.readUInt32LE(end) === 0x06054b50, 'the download is not a zip ending in its end record');
    const count = bytes.readUInt16LE(end + 10);
    assert.deepEqual([bytes.readUInt16LE(end + 4), bytes.readUInt16LE(end + 6), bytes.readUInt16LE(end + 8)],
        [0, 0, count], 'the end record\'s disks or entry counts disagree');
    const directory = bytes.readUInt32LE(end + 16);
    assert.equal(directory + bytes.readUInt32LE(end + 12), end, 'the directory\'s offset and size miss the end record');
    let at = directory;
    let nextLocal = 0;
    const found = new Map();
    for (let i = 0; i < count; ++i) {
        assert.equal(bytes.readUInt32LE(at), 0x02014b50, 'the zip\'s directory is damaged');
        assert.equal(bytes.readUInt16LE(at + 4), 0x0314, 'made by another system than Unix');
        const method = bytes.readUInt16LE(at + 10);
        const crc = bytes.readUInt32LE(at + 16);
        const packed = bytes.readUInt32LE(at + 20);
        const nameBytes = bytes.readUInt16LE(at + 28);
        const skip = nameBytes + bytes.readUInt16LE(at + 30) + bytes.readUInt16LE(at + 32);
        const local = bytes.readUInt32LE(at + 42);
        const nameField = bytes.subarray(at + 46, at + 46 + nameBytes);
        const name = nameField.toString('latin1');
        assert.equal(local, nextLocal, `${name} does not follow the entry before it`);
        assert.equal(bytes.readUInt32LE(local), 0x04034b50, `the local header of ${name} is missing`);
        // version needed, flags, method, time, date, CRC, both sizes, name length
        assert.ok(bytes.subarray(local + 4, local + 28).equals(bytes.subarray(at + 6, at + 30)),
            `the local header of ${name} disagrees with its directory record`);
        assert.equal(bytes.readUInt16LE(local + 4), 20, `the version needed for ${name}`);
        assert.ok(bytes.subarray(local + 30, local + 30 + nameBytes).equals(nameField), `the local name of ${name}`);
        // MS-DOS time, in the zone of the machine that packed it, this one.
        const time = bytes.readUInt16LE(at + 12);
        const date = bytes.readUInt16LE(at + 14);
        const stamp = new Date((date >> 9) + 1980, ((date >> 5) & 15) - 1, date & 31,
                               time >> 11, (time >> 5) & 63, (time & 31) * 2);
        // To the even second below, as the format keeps it.
        const [from, to] = bytes.packedBetween || [Date.now() - 10 * 60 * 1000, Date.now()];
        assert.ok(stamp >= Math.floor(from / 2000) * 2000 && stamp <= to, `${name} is dated ${stamp}, not when it was packed`);
        const folder = name.endsWith('/');
        const attributes = bytes.readUInt32LE(at + 38);
        assert.deepEqual([attributes >>> 16, attributes & 0xffff], folder ? [0o040755, 0x10] : [0o100644, 0],
            `the modes of ${name}`);
        at += 46 + skip;
        const dataStart = local + 30 + bytes.readUInt16LE(local + 26) + bytes.readUInt16LE(local + 28);
        nextLocal = dataStart + packed;
        const packedData = bytes.subarray(dataStart, dataStart + packed);
        const data = method === 8 ? zlib.inflateRawSync(packedData) : Buffer.from(packedData);
        assert.ok(!found.has(name), `the zip holds ${name} twice`);
        if (folder) {
            found.set(name, null);
        } else {
            assert.equal(crc32(data), crc, `the CRC of ${name} in the zip is wrong`);
            found.set(name, data);
        }
    }
    assert.equal(at, end, 'the directory holds more than its records');
    assert.equal(nextLocal, directory, 'bytes lie between the last entry and the directory');
    return found;
}

// The flags of every local header, walked from the start of the zip.
function localFlags(bytes) {
    const flags = [];
    let at = 0;
    while (bytes.readUInt32LE(at) === 0x04034b50) {
        flags.push(bytes.readUInt16LE(at + 6));
        at += 30 + bytes.readUInt16LE(at + 18) + bytes.readUInt16LE(at + 26) + bytes.readUInt16LE(at + 28);
    }
    return flags;
}

// Folders ("x/") and files in the order of a walk that takes each folder's
// names in code-point order and enters a folder where it is met.
function depthFirst(keys) {
    const children = new Map();
    for (const key of keys) {
        const parent = key.slice(0, key.slice(0, -1).lastIndexOf('/') + 1);
        if (!children.has(parent))
            children.set(parent, []);
        children.get(parent).push(key);
    }
    const order = [];
    const walk = (folder) => {
        const name = (key) => key.slice(folder.length).replace(/\/$/, '');
        const names = (children.get(folder) || []).sort((a, b) => comparePaths(name(a), name(b)));
        for (const key of names) {
            order.push(key);
            if (key.endsWith('/'))
                walk(key);
        }
    };
    walk('');
    return order;
}

// ---- the browser ----------------------------------------------------------------------

// page: a handle from browsers.js.
async function openPage(options, browser, look) {
    const page = await browser.newPage(look);
    // For the report of a failure: what the page said last.
    options.lastPage = page;
    const opened = Date.now();
    await page.goto('file://' + path.resolve(options.page));
    await page.waitFor(() => document.body.dataset.ready === 'true', null, 30000);
    return { page, readyMs: Date.now() - opened };
}

const conversionsDone = (page) => page.evaluate(() => Number(document.body.dataset.conversions || 0));

async function waitForConversion(page, before) {
    await page.waitFor((count) => Number(document.body.dataset.conversions || 0) > count, before, 120000);
}

async function choose(page, files) {
    const before = await conversionsDone(page);
    await page.setFiles('#kit-files', files);
    await waitForConversion(page, before);
}

// The tool's runs the page's worker has reported so far.
const toolRuns = (page) => page.evaluate(() => window.zeverive.toolRuns);

// A choice runs the tool once: one conversion under --json tells the page
// everything; where the page hands the kits over one at a time, once a kit.
async function checkOneRun(page, runsBefore, what) {
    const after = await page.evaluate(() => ({ runs: window.zeverive.toolRuns, kitByKit: window.zeverive.readInPage,
        kits: window.zeverive.kits.filter((kit) => !kit.unreadable).length }));
    assert.equal(after.runs - runsBefore, after.kitByKit ? after.kits : 1,
        `${what}: the page ran the tool ${after.runs - runsBefore} times` + (after.kitByKit ? ` for ${after.kits} kits` : ''));
}

const textOf = (page, selector) => page.evaluate((query) => document.querySelector(query)?.textContent, selector);

// The page's cards, read back: per kit its path, state line, log and rows.
function readCards(page) {
    return page.evaluate(() => {
        // Whether a waveform is drawn above its middle line and below it,
        // a point of height away from it (the line itself is always drawn).
        const inkOf = (canvas) => {
            if (!canvas)
                return null;
            const { width, height } = canvas;
            const pixels = canvas.getContext('2d').getImageData(0, 0, width, height).data;
            const point = height / 36;
            // top: the highest row drawn, in points above the middle.
            const ink = { above: false, below: false, lastTenth: false, top: 0 };
            for (let y = 0; y < height; ++y) {
                for (let x = 0; x < width; ++x) {
                    if (pixels[(y * width + x) * 4 + 3] === 0)
                        continue;
                    ink.above ||= y < height / 2 - point;
                    ink.below ||= y > height / 2 + point;
                    ink.lastTenth ||= Math.abs(y - height / 2) > point && x >= width * 0.9;
                    ink.top = Math.max(ink.top, (height / 2 - y) / point);
                }
            }
            return ink;
        };
        return Array.from(document.querySelectorAll('article.kit'), (card) => ({
            path: card.dataset.path,
            state: card.dataset.state,
            stateLine: card.querySelector('.state')?.textContent,
            verdict: card.querySelector('.verdict')?.textContent ?? null,
            log: card.querySelector('details pre')?.textContent ?? null,
            headers: Array.from(card.querySelectorAll('thead th'), (cell) => cell.textContent),
            rows: Array.from(card.querySelectorAll('tbody tr'), (row) => ({
                name: row.querySelector('td.name').textContent,
                file: row.querySelector('td.file').textContent,
                seconds: row.querySelector('td.seconds').textContent,
                note: row.querySelector('td.note .note-text')?.textContent ?? null,
                wave: Boolean(row.querySelector('td.waveform canvas')),
                ink: inkOf(row.querySelector('td.waveform canvas')),
                play: Boolean(row.querySelector('button.play:not([disabled])')),
            })),
        }));
    });
}

// A waveform shows the sample's loudest values each way: drawn above the
// middle where the sample rises to a tenth of full scale, and not where
// it never rises above 0; below alike. Its width is the sample's length:
// the sound of its last tenth is drawn in the last tenth of the picture.
function checkWaveform(row, wav, what) {
    let highest = 0;
    let lowest = 0;
    let loudAtTheEnd = false;
    const tenth = 32768 / 10;
    const frames = (wav.length - 44) / 2;
    for (let at = 44; at + 1 < wav.length; at += 2) {
        const value = wav.readInt16LE(at);
        highest = Math.max(highest, value);
        lowest = Math.min(lowest, value);
        // Past the last tenth's first column, with a column's frames to spare.
        loudAtTheEnd ||= (at - 44) / 2 >= frames * 0.91 && Math.abs(value) >= tenth;
    }
    if (loudAtTheEnd)
        assert.ok(row.ink.lastTenth, `${what}: the waveform is not drawn to its end`);
    // Full scale is half the picture's 36 points; the top row drawn is the
    // one the loudest value reaches into.
    const reach = highest / 32767 * 18;
    assert.ok(Math.abs(row.ink.top - reach) <= 1.5, `${what}: the waveform reaches ${row.ink.top} points up, not ${reach}`);
    if (highest >= tenth || highest === 0)
        assert.equal(row.ink.above, highest >= tenth, `${what}: the waveform above the middle (highest ${highest})`);
    if (lowest <= -tenth || lowest === 0)
        assert.equal(row.ink.below, lowest <= -tenth, `${what}: the waveform below the middle (lowest ${lowest})`);
}

// The zip's bytes, which know when they were packed: between the click and
// the download's arrival.
async function download(page, trigger, file) {
    const clicked = Date.now();
    const saved = await page.download(trigger);
    assert.equal(saved.name, 'zeverive-kits.zip');
    fs.writeFileSync(file, saved.bytes);
    saved.bytes.packedBetween = [clicked, Date.now()];
    return saved.bytes;
}

// ---- the cases ----------------------------------------------------------------------------

// The table against `zeverive -l`, each kit's state and log against the
// native run's, the zip against the native folders, byte for byte.
async function conversionCase(options, browser) {
    const kits = makeKits(options);
    const { page } = await openPage(options, browser);
    // Chosen last to first: the page sorts them by path.
    let runsBefore = await toolRuns(page);
    await choose(page, [...kits.pickedFiles].reverse());
    await checkOneRun(page, runsBefore, 'the choice');
    const cards = await readCards(page);
    assert.deepEqual(cards.map((card) => card.path), kits.kitPaths, 'the kits are not in sorted path order');

    const kitArgs = ['--', ...kits.kitPaths.map((kitPath) => 'kits/' + kitPath)];
    const listing = run(options.zeverive, ['-l', '-i', formats, '-d', 'zeverive-kits', ...kitArgs], kits.native);
    // The page's own output folder, so that the logs are the same too.
    const conversion = run(options.zeverive, ['-k', '-i', formats, '-d', 'zeverive-kits', ...kitArgs], kits.native);
    assert.equal(conversion.status, 3, 'the native run should fail the cut kit and the non-kit');
    const written = tree(path.join(kits.native, 'zeverive-kits'));
    fs.renameSync(path.join(kits.native, 'zeverive-kits'), path.join(kits.native, 'with formats'));
    const listed = sections(listing.stdout);
    const converted = sections(conversion.stdout);
    const tested = sections(run(options.zeverive, ['-t', ...kitArgs], kits.native).stdout);

    for (const card of cards) {
        const toolPath = 'kits/' + card.path;
        const nativeLog = converted.get(toolPath);
        assert.ok(nativeLog, `the native run did not open ${toolPath}`);
        assert.equal(card.log, nativeLog.map(decodeName).join('\n'), `the log of ${card.path}`);
        const completed = nativeLog.some((line) => decodeName(line) === '+ kit completely converted.');
        assert.equal(card.state, completed ? 'converted' : 'failed', `the state of ${card.path}`);
        // The verdict is the native test's: intact, or its first line that
        // is neither a count, a sample nor a note, in the page's words.
        const testLines = tested.get(toolPath).slice(1).map(decodeName);
        const verdictLine = testLines.includes('+ kit is intact.') ? 'kit is intact.'
            : testLines.find((line) => !/^(\+ |-> |o |--> )/.test(line)).replace(/\x07/g, '').replace(/^- /, '');
        assert.equal(card.verdict, `Test: ${verdictLine}`, `the verdict of ${card.path}`);

        const expected = [];
        const writtenKeys = [];
        for (const line of listed.get(toolPath)) {
            const fields = [];
            let start = 0;
            for (let i = 0; i <= line.length; ++i) {
                if (i === line.length || line[i] === 0x09) {
                    fields.push(line.subarray(start, i));
                    start = i + 1;
                }
            }
            if (fields.length < 4)
                continue;
            const name = decodeName(fields[0]);
            const listedFile = fields[1].subarray(fields[1].indexOf(0x2f) + 1);
            writtenKeys.push(Buffer.from(listedFile).toString('latin1'));
            expected.push({
                name: name === '' ? '(no name)' : name,
                file: decodeName(fields[1]).split('/').slice(2).join('/'),
                seconds: decodeName(fields[3]),
                note: fields.length > 4 ? decodeName(fields[4]) : null,
            });
        }
        const shown = card.rows.map(({ name, file, seconds, note }) => ({ name, file, seconds, note }));
        assert.deepEqual(shown, expected, `the table of ${card.path} is not the listing`);
        const withNotes = expected.some((row) => row.note !== null);
        assert.equal(card.headers.includes('Note'), withNotes, `the note column of ${card.path}`);
        card.rows.forEach((row, index) => {
            assert.equal(row.wave && row.play, written.has(writtenKeys[index]),
                `${card.path}: ${row.file} has a waveform and a play button just when it was written`);
            if (row.wave)
                checkWaveform(row, written.get(writtenKeys[index]), `${card.path}: ${row.file}`);
        });
    }

    const byName = new Map(cards.map((card) => [card.path, card]));
    // A failed kit's card says the tool's own failure, in the page's words,
    // and how many of its samples the zip holds.
    const writtenSamples = (folder) => [...written.keys()].filter((key) => key.startsWith(folder) && key.endsWith('.wav')).length;
    assert.ok(writtenSamples('cut/') > 0, 'the cut kit wrote samples natively');
    assert.equal(byName.get('cut.drumkit').stateLine,
        `Failed: unexpected end of file! file must be corrupt! ${writtenSamples('cut/')} samples are still in the zip.`);
    assert.match(byName.get('notakit.drumkit').stateLine, /^Failed: (?!- ).*not a \.drumkit file! No sample of it is in the zip\.$/);
    assert.equal(await textOf(page, '#report'), '8 kits: 6 converted, 2 failed');
    for (const card of cards)
        assert.doesNotMatch(card.stateLine, /(^|: )(\+|-|o|->|-->) |-r\b/, `the state of ${card.path} speaks the tool's words`);
    for (const name of ['Café Becken', 'Hi“Hat” open', 'Snare–1'])
        assert.ok(byName.get('hostile.drumkit').rows.some((row) => row.name === name),
            `the Windows-1252 name ${name} is shown as -k reads it`);

    // Packing says how far it is: the bar moves on between none and all.
    await page.evaluate(() => {
        const progress = document.getElementById('progress');
        window.testProgress = [];
        new MutationObserver(() => {
            if (progress.hasAttribute('value'))
                window.testProgress.push(progress.value);
        }).observe(progress, { attributes: true, attributeFilter: ['value'] });
    });
    const zipBytes = await download(page, () => page.click('#download'), path.join(options.scratch, 'page.zip'));
    const packing = await page.evaluate(() => window.testProgress);
    assert.ok(packing.some((fraction) => fraction > 0 && fraction < 1), `packing showed ${JSON.stringify(packing)}`);
    assert.deepEqual(packing, [...packing].sort((a, b) => a - b), 'packing went back');
    assert.match(await textOf(page, '#status'), /^Download started: zeverive-kits\.zip \((\d+ KB|\d+\.\d MB)\)\.$/);
    const zip = zipEntries(zipBytes);
    assert.deepEqual([...zip.keys()], depthFirst([...written.keys()]), 'the zip\'s entries are not in path order');
    assert.deepEqual(localFlags(zipBytes).filter((flags) => !(flags & 0x0800)), [],
        'a local header of the zip lacks the UTF-8 flag');
    const expectedFiles = written;
    assert.deepEqual([...zip.keys()].sort(), [...expectedFiles.keys()].sort(), 'the zip holds other paths than the native folders');
    for (const [name, bytes] of expectedFiles) {
        if (bytes === null)
            continue;
        assert.ok(zip.get(name).equals(bytes), `${name} in the zip differs from the native file`);
    }
    assert.ok(zip.has('rock/') && zip.has('rock (2)/'), 'same-named kits get rock/ and rock (2)/');
    // Each kit's own Download: its folder as the whole zip holds it; a
    // failed kit's too, with the samples it wrote.
    for (const [kitPath, folder] of [['b/rock.drumkit', 'rock (2)'], ['cut.drumkit', 'cut']]) {
        const saved = await page.download(() => page.click(`article.kit[data-path="${kitPath}"] button.kit-download`));
        assert.equal(saved.name, `${folder}.zip`);
        assert.match(await textOf(page, '#status'), new RegExp(`^Download started: ${folder.replace(/[()]/g, '\\$&')}\\.zip \\(`));
        const kitZip = zipEntries(saved.bytes);
        const own = [...zip.keys()].filter((name) => name.startsWith(folder + '/'));
        assert.deepEqual([...kitZip.keys()], own, `the zip of ${kitPath} holds other entries than its folder`);
        for (const name of own)
            assert.ok(name.endsWith('/') || kitZip.get(name).equals(zip.get(name)), `${name} differs in the zip of ${kitPath}`);
    }
    assert.equal(await page.evaluate(() => document.getElementById('save-folder').hidden), browser.name !== 'chromium',
        'Save to folder is offered just where the browser can write to a folder');
    if (browser.name === 'chromium')
        await checkSaveToFolder(page, written);

    // Without formats, the folders are those of `zeverive -k`.
    const before = await conversionsDone(page);
    runsBefore = await toolRuns(page);
    await page.evaluate(() => {
        const boxes = document.querySelectorAll('input[name="format"]');
        boxes.forEach((box) => { box.checked = false; });
        boxes[0].dispatchEvent(new Event('change'));
    });
    await waitForConversion(page, before);
    await checkOneRun(page, runsBefore, 'the choice without formats');
    const plain = run(options.zeverive, ['-k', '-d', 'zeverive-kits', ...kitArgs], kits.native);
    assert.equal(plain.status, 3);
    const plainZip = zipEntries(await download(page, () => page.click('#download'), path.join(options.scratch, 'plain.zip')));
    const plainFiles = tree(path.join(kits.native, 'zeverive-kits'));
    assert.deepEqual([...plainZip.keys()].sort(), [...plainFiles.keys()].sort());
    for (const [name, bytes] of plainFiles)
        if (bytes !== null)
            assert.ok(plainZip.get(name).equals(bytes), `${name} (without formats) differs`);
    return page;
}

// What Chromium gives a page from the disk on a drop: entries whose files
// it refuses, the plain list of files beside them, and, with `folder`, a
// folder that can't be walked. The files come from a picker of the test's.
function dropPicked(withFolder) {
    const files = Array.from(document.getElementById('test-drop').files);
    const refusal = () => new DOMException('refused', 'EncodingError');
    const items = files.map((file) => ({
        kind: 'file',
        webkitGetAsEntry: () => ({ isFile: true, isDirectory: false, name: file.name,
                                   file: (resolve, reject) => setTimeout(() => reject(refusal())) }),
    }));
    const list = [...files];
    if (withFolder) {
        items.push({ kind: 'file', webkitGetAsEntry: () => ({
            isFile: false, isDirectory: true, name: 'more kits',
            createReader: () => ({ readEntries: (resolve, reject) => setTimeout(() => reject(refusal())) }),
        }) });
        list.push(new File([], 'more kits'));
    }
    // As in a browser, the lists are empty once the drop event is over.
    let during = true;
    const event = new Event('drop', { bubbles: true, cancelable: true });
    Object.defineProperty(event, 'dataTransfer', { value: {
        get items() { return during ? items : []; },
        get files() { return during ? list : []; },
    } });
    document.getElementById('drop-zone').dispatchEvent(event);
    during = false;
}

const folderMessage = "Folders can't be dropped on a page opened from the disk; choose the folder with the button.";

// Drops as a page from the disk gets them, what a Mac adds to a zip, a zip
// entry that climbs out, a zip without kits, the same file chosen twice,
// and Cancel.
async function dropCase(options, browser) {
    fs.rmSync(options.scratch, { recursive: true, force: true });
    fs.mkdirSync(options.scratch, { recursive: true });
    const demo = fs.readFileSync(options.demo);
    const file = (name, bytes) => {
        fs.writeFileSync(path.join(options.scratch, name), bytes);
        return path.join(options.scratch, name);
    };
    const entry = (name, bytes, more = {}) => ({ name: Buffer.from(name), bytes, ...more });
    const dropped = [
        file('z.drumkit', demo),
        file('notakit.drumkit', Buffer.from('not a kit\n')),
        file('mac.zip', zipOf([entry('__MACOSX/._a.drumkit', Buffer.from('mac')), entry('._b.drumkit', Buffer.from('mac')),
                               entry('../../old/kick.drumkit', demo), entry('a.drumkit', demo),
                               // Its name in code page 437 (0x82 is é), beside flags that say nothing of names.
                               entry([...Buffer.from('lock'), 0x82, ...Buffer.from('d.drumkit')], demo, { encrypted: true }),
                               // The path of a file dropped beside it, another kit (cut short).
                               entry('z.drumkit', demo.subarray(0, demo.length - 100))])),
        file('empty.zip', zipOf([entry('readme.txt', Buffer.from('no kits here\n'))])),
    ];
    const { page } = await openPage(options, browser);
    await page.evaluate(() => {
        const input = document.createElement('input');
        Object.assign(input, { type: 'file', multiple: true, id: 'test-drop' });
        document.body.prepend(input);
    });
    await page.setFiles('#test-drop', dropped);
    let before = await conversionsDone(page);
    await page.evaluate(dropPicked, true);
    await waitForConversion(page, before);
    const cards = await readCards(page);
    assert.deepEqual(cards.map((card) => card.path),
        ['a.drumkit', 'lock\u00e9d.drumkit', 'notakit.drumkit', 'old/kick.drumkit', 'z.drumkit', 'z.drumkit'],
        'the dropped kits are not in path order, or a zip entry climbed out');
    // Of one path, each kit is read for itself, in the order of the drop.
    assert.deepEqual(cards.map((card) => card.state), ['converted', 'failed', 'failed', 'converted', 'converted', 'failed']);
    assert.equal(cards[1].stateLine, "Failed: 'lock\u00e9d.drumkit' is encrypted in the zip");
    const report = await textOf(page, '#report');
    for (const line of ['6 kits: 3 converted, 3 failed', folderMessage, 'empty.zip holds no .drumkit file.',
                        '2 Mac records (__MACOSX/, ._ files) left out.'])
        assert.ok(report.includes(line), `the report "${report}" lacks "${line}"`);
    const zip = zipEntries(await download(page, () => page.click('#download'), path.join(options.scratch, 'drop.zip')));
    assert.ok(zip.has('kick/kick.wav') && zip.has('a/') && zip.has('z/'), 'the dropped kits are in the zip');
    assert.deepEqual([...zip.keys()].filter((name) => name.split('/').includes('..')), []);

    // A folder alone: said in the status, nothing run.
    await page.evaluate(() => {
        document.getElementById('test-drop').remove();
        const input = document.createElement('input');
        Object.assign(input, { type: 'file', id: 'test-drop' });
        document.body.prepend(input);
    });
    await page.evaluate(dropPicked, true);
    await page.waitFor((said) => document.getElementById('status').textContent === said, folderMessage, 30000);

    // The same file chosen twice converts twice; a zip without kits is named.
    for (let round = 0; round < 2; ++round)
        await choose(page, [dropped[0]]);
    await page.setFiles('#zip-files', [dropped[3]]);
    await page.waitFor(() => document.getElementById('status').textContent === 'empty.zip holds no .drumkit file.',
        null, 30000);
    assert.equal(await textOf(page, '#report'), 'No kits found. empty.zip holds no .drumkit file.');

    // Cancel ends the run where it is, and the next choice runs anew.
    const big = file('big.drumkit', fs.readFileSync(makeBigKit(options)));
    before = await conversionsDone(page);
    await page.setFiles('#kit-files', [big]);
    // Pressed from inside the page the moment the run starts: a round trip
    // to the driver for each look would let a fast run end first.
    await page.evaluate(async () => {
        while (!window.zeverive.running)
            await new Promise((resolve) => setTimeout(resolve, 5));
        document.getElementById('cancel').click();
    });
    await waitForConversion(page, before);
    assert.match(await textOf(page, '#status'), /^Cancelled: 1 kit dropped while (reading|listing|testing|converting); .*nothing of this run is kept\.$/);
    assert.equal(await page.evaluate(() => document.querySelectorAll('article.kit').length), 0);
    await choose(page, [dropped[0]]);
    assert.equal((await readCards(page))[0].state, 'converted');

    // A kit that converts but has a sample past its count is damaged, not
    // converted, and the way to that sample is the page's, not -r.
    const damagedFile = damagedKit(options, 'count-one-too-low');
    await choose(page, [damagedFile]);
    const damaged = await page.evaluate(() => ({
        state: document.querySelector('article.kit').dataset.state,
        words: Array.from(document.querySelectorAll('article.kit > p'), (line) => line.textContent),
        notes: Array.from(document.querySelectorAll('article.kit > p.note'), (line) => line.textContent),
    }));
    assert.equal(damaged.state, 'damaged');
    assert.ok(damaged.words.includes(
        "Damaged: 1 sample beyond the kit's count is not in the zip. Tick Recover damaged kits to get it."),
        `the damaged kit says ${JSON.stringify(damaged.words)}`);
    assert.ok(damaged.words.includes('Test: kit is damaged!'));
    // The test's notes are the native -t's, in the page's words.
    const nativeTest = sections(run(options.zeverive, ['-t', '--', path.basename(damagedFile)], path.dirname(damagedFile)).stdout);
    const nativeNotes = nativeTest.get(path.basename(damagedFile)).map(decodeName).filter((line) => line.startsWith('o '))
        .map((line) => line.slice(2).replace(/; -r recovers them$/, ''));
    assert.ok(nativeNotes.length >= 2, 'the native test gave the damaged kit no notes');
    assert.deepEqual(damaged.notes, nativeNotes, 'the damaged kit\'s notes are not the test\'s');
    assert.deepEqual(damaged.words.filter((line) => /(^|\s)-r\b|^(\+|-|o|->|-->) /.test(line)), []);
    assert.equal(await textOf(page, '#report'), '1 kit: 1 damaged');
    before = await conversionsDone(page);
    await page.evaluate(() => document.getElementById('recover').click());
    await waitForConversion(page, before);
    const recovered = await readCards(page);
    assert.equal(recovered[0].state, 'recovered');
    assert.match(recovered[0].stateLine, /^Recovered: recovered \d+ of an unknown number of samples$/);

    // A picker closed with nothing chosen leaves the results as they are.
    // Choosing nothing reads no file: what it would do is done once the
    // tasks queued before a timer of 0 ms have run.
    const after = await page.evaluate(async () => {
        document.getElementById('kit-files').dispatchEvent(new Event('change'));
        await new Promise((resolve) => setTimeout(resolve, 0));
        return { report: document.getElementById('report').textContent, kits: document.querySelectorAll('article.kit').length };
    });
    assert.deepEqual(after, { report: '1 kit: 1 recovered', kits: 1 }, 'choosing nothing changed the results');
    return page;
}

// One kit of zeverive-kitdamage's kinds, by the end of its name.
function damagedKit(options, kind) {
    const folder = path.join(options.scratch, 'damaged');
    fs.mkdirSync(folder, { recursive: true });
    assert.equal(run(options.kitdamage, ['kits', '7', '12', folder]).status, 0);
    const name = fs.readdirSync(folder).find((file) => file.endsWith(`-${kind}.drumkit`));
    assert.ok(name, `zeverive-kitdamage made no ${kind} kit`);
    return path.join(folder, name);
}

function makeBigKit(options) {
    const big = path.join(options.scratch, 'made-big.drumkit');
    assert.equal(run(options.kitgen, ['synthetic', big, '40', '1000000', 'big '], options.scratch).status, 0);
    return big;
}

// A kit whose SoundFont passes the worker's buffer more than once, so that
// its head, written last, lands on bytes long gone into a Blob (which WebKit
// won't let a file:// page's worker read): the zip still holds every file
// as the native run wrote it, in every browser.
async function largeCase(options, browser) {
    const big = makeBigKit(options);
    const native = path.join(options.scratch, 'large-native');
    fs.rmSync(native, { recursive: true, force: true });
    fs.mkdirSync(native);
    assert.equal(run(options.zeverive, ['-i', formats, '-d', 'zeverive-kits', '--', big], native).status, 0);
    const written = tree(path.join(native, 'zeverive-kits'));
    const font = [...written.keys()].find((name) => name.endsWith('.sf2'));
    assert.ok(font && written.get(font).length > 32 * 1024 * 1024, 'the SoundFont is too small to pass the buffer twice');
    const { page } = await openPage(options, browser);
    await choose(page, [big]);
    const zip = zipEntries(await download(page, () => page.click('#download'), path.join(options.scratch, 'large.zip')));
    assert.deepEqual([...zip.keys()].sort(), [...written.keys()].sort(), 'the zip holds other paths than the native folder');
    for (const [name, bytes] of written)
        if (bytes !== null)
            assert.ok(zip.get(name).equals(bytes), `${name} in the zip differs from the native file`);
    return page;
}

// A folder of the test's own stands for the one the user would pick (a
// headless browser shows no picker), holding one file already: every other
// file is written as the native run wrote it, that one is kept.
async function checkSaveToFolder(page, written) {
    await page.evaluate(() => {
        const files = new Map([['demo/', null], ['demo/kick.wav', new Blob(['mine'])]]);
        window.testFolder = files;
        const missing = () => new DOMException('no such entry', 'NotFoundError');
        const folder = (prefix) => ({
            async getDirectoryHandle(name, { create } = {}) {
                if (!files.has(prefix + name + '/')) {
                    if (!create)
                        throw missing();
                    files.set(prefix + name + '/', null);
                }
                return folder(prefix + name + '/');
            },
            async getFileHandle(name, { create } = {}) {
                if (!files.has(prefix + name) && !create)
                    throw missing();
                return { async createWritable() {
                    const parts = [];
                    return { async write(part) { parts.push(part); }, async close() { files.set(prefix + name, new Blob(parts)); } };
                } };
            },
        });
        window.showDirectoryPicker = async () => folder('');
    });
    await page.click('#save-folder');
    await page.waitFor(() => /^(Saved|Can't)/.test(document.getElementById('status').textContent), null, 60000);
    const fileCount = [...written.values()].filter((bytes) => bytes !== null).length;
    assert.equal(await textOf(page, '#status'), `Saved ${fileCount - 1} files; 1 already there, kept as they were.`);
    const saved = await page.evaluate(async () => {
        const found = {};
        for (const [name, blob] of window.testFolder)
            found[name] = blob && Array.from(new Uint8Array(await blob.arrayBuffer()), (byte) => String.fromCharCode(byte)).join('');
        return found;
    });
    assert.deepEqual(Object.keys(saved).sort(), [...written.keys()].map((key) => Buffer.from(key, 'latin1').toString()).sort(),
        'the folder holds other paths than the native folders');
    for (const [key, bytes] of written) {
        const name = Buffer.from(key, 'latin1').toString();
        if (bytes !== null)
            assert.ok(Buffer.from(saved[name], 'latin1').equals(name === 'demo/kick.wav' ? Buffer.from('mine') : bytes),
                `${name} in the folder`);
    }
}

// A sample's note changed on the page, and a note map loaded: the zip is
// what the command writes with the same map, for the kit of a numbered
// folder too.
async function notesCase(options, browser) {
    fs.rmSync(options.scratch, { recursive: true, force: true });
    const native = path.join(options.scratch, 'native');
    fs.mkdirSync(path.join(native, 'kits', 'a'), { recursive: true });
    fs.mkdirSync(path.join(native, 'kits', 'b'), { recursive: true });
    const kitFile = (name) => path.join(native, 'kits', name);
    assert.equal(run(options.kitgen, ['synthetic', kitFile('a/rock.drumkit'), '2', '3000', 'tom ']).status, 0);
    assert.equal(run(options.kitgen, ['synthetic', kitFile('b/rock.drumkit'), '2', '3000', 'snare ']).status, 0);
    fs.copyFileSync(options.demo, kitFile('demo.drumkit'));
    const zipFile = path.join(options.scratch, 'rocks.zip');
    fs.writeFileSync(zipFile, zipOf(['a/rock.drumkit', 'b/rock.drumkit'].map((name) =>
        ({ name: Buffer.from(name), bytes: fs.readFileSync(kitFile(name)) }))));
    const { page } = await openPage(options, browser);
    await choose(page, [zipFile, kitFile('demo.drumkit')]);

    const nativeZip = (map) => {
        fs.writeFileSync(path.join(native, 'map.txt'), map);
        fs.rmSync(path.join(native, 'zeverive-kits'), { recursive: true, force: true });
        run(options.zeverive, ['-i', formats, '-m', 'map.txt', '-d', 'zeverive-kits', '--',
                               'kits/a/rock.drumkit', 'kits/b/rock.drumkit', 'kits/demo.drumkit'], native);
        return tree(path.join(native, 'zeverive-kits'));
    };
    const sameAsNative = async (map, what) => {
        const expected = nativeZip(map);
        const zip = zipEntries(await download(page, () => page.click('#download'), path.join(options.scratch, 'notes.zip')));
        assert.deepEqual([...zip.keys()].sort(), [...expected.keys()].sort(), `${what}: other paths than the command's`);
        for (const [name, bytes] of expected)
            assert.ok(bytes === null || zip.get(name).equals(bytes), `${what}: ${name} differs from the command's`);
    };

    let before = await conversionsDone(page);
    const runsBefore = await toolRuns(page);
    await page.evaluate(() => {
        const select = document.querySelector('article.kit[data-path="b/rock.drumkit"] select[aria-label="Note of snare 1"]');
        select.value = '40';
        select.dispatchEvent(new Event('change'));
    });
    await waitForConversion(page, before);
    assert.equal(await textOf(page, '#status'), 'instrument files of rock (2) updated');
    assert.equal(await toolRuns(page) - runsBefore, 1, 'a changed note runs the tool once, on its kit alone');
    const shown = await page.evaluate(() => Array.from(
        document.querySelectorAll('article.kit[data-path="b/rock.drumkit"] td.note .note-text'), (cell) => cell.textContent));
    assert.ok(shown.includes('40 Electric Snare'), `the table shows the notes ${JSON.stringify(shown)}`);
    await sameAsNative('40 snare 1\n', 'after a note changed');

    before = await conversionsDone(page);
    // 34 is just below the General MIDI drums: each select holds it as a
    // choice of its own.
    await page.setFiles('#note-map-file', [file(options.scratch, 'toms.txt', '34 tom*\n')]);
    await waitForConversion(page, before);
    await sameAsNative('40 snare 1\n34 tom*\n', 'with a note map loaded');
    const toms = await page.evaluate(() => Array.from(
        document.querySelectorAll('article.kit[data-path="a/rock.drumkit"] select.note-choice'),
        (select) => [select.value, select.selectedOptions[0]?.textContent]));
    assert.ok(toms.length > 0 && toms.every(([value, text]) => value === '34' && text.startsWith('34')),
        `the toms' selects show ${JSON.stringify(toms)}`);

    // A map the tool refuses is said with the user's name for it, and
    // the page goes on without it.
    before = await conversionsDone(page);
    await page.setFiles('#note-map-file', [file(options.scratch, 'bad.txt', '999 kick\n')]);
    await waitForConversion(page, before);
    assert.match(await textOf(page, '#report'), /^The conversion stopped: the note map 'bad\.txt', line 1: /);
    assert.equal(await textOf(page, '#note-map-name'), 'Notes: guessed from the names.');

    // A note map picker closed with nothing chosen changes nothing (as the
    // kits' picker, in the drop case), and fails nowhere.
    const said = await page.evaluate(async () => {
        const input = document.getElementById('note-map-file');
        const texts = () => ['status', 'report', 'note-map-name'].map((id) => document.getElementById(id).textContent);
        const errors = [];
        const onRejection = (event) => errors.push(String(event.reason));
        window.addEventListener('unhandledrejection', onRejection);
        const before = texts();
        input.dispatchEvent(new Event('change'));
        // Choosing nothing reads no file: what it would do is done, and a
        // failure of it reported, within two tasks.
        for (let task = 0; task < 2; ++task)
            await new Promise((resolve) => setTimeout(resolve, 0));
        window.removeEventListener('unhandledrejection', onRejection);
        return { files: input.files.length, before, after: texts(), errors };
    });
    assert.deepEqual(said, { ...said, files: 0, after: said.before, errors: [] }, 'choosing no note map did something');
    return page;
}

function file(folder, name, text) {
    fs.writeFileSync(path.join(folder, name), text);
    return path.join(folder, name);
}

// The kits' language: under each code page chosen the zip is
// `zeverive -c CP -i ...`'s folders and the table names the samples as
// their makers wrote them, the names the tool's table of stored names
// holds. In Chromium, where the test can set the browser's language, the
// choice starts from it, every kit of the table is tried and the choice
// is kept; elsewhere one small kit of each of 1251 and 932 is tried.
const chosenCodePage = () => document.getElementById('code-page').value;

async function codePagesCase(options, browser) {
    const scratch = options.scratch;
    fs.rmSync(scratch, { recursive: true, force: true });
    const made = path.join(scratch, 'kits');
    fs.mkdirSync(made, { recursive: true });
    assert.equal(run(options.kitgen, ['code-pages', made]).status, 0, 'zeverive-kitgen code-pages failed');
    const everyBrowser = browser.name === 'chromium';
    const kitFiles = everyBrowser
        ? fs.readdirSync(made).filter((name) => name.endsWith('.drumkit')).sort(comparePaths)
        : ['names-1251.drumkit', 'names-932.drumkit'];
    for (const name of kitFiles)
        assert.ok(fs.existsSync(path.join(made, name)), `zeverive-kitgen code-pages made no ${name}`);
    const picked = kitFiles.map((name) => path.join(made, name));
    const kitArgs = ['--', ...kitFiles.map((name) => 'kits/' + name)];

    if (everyBrowser)
        await startsFromTheLanguage(options, browser);

    const { page } = await openPage(options, browser, { locale: 'ru-RU' });
    await choose(page, picked);
    for (const codePage of everyBrowser ? ['1251', '932', 'utf-8'] : ['1251', '932']) {
        if (await page.evaluate(chosenCodePage) !== codePage) {
            const before = await conversionsDone(page);
            await page.select('#code-page', codePage);
            await waitForConversion(page, before);
        }
        const native = path.join(scratch, 'native-' + codePage);
        fs.mkdirSync(native, { recursive: true });
        fs.cpSync(made, path.join(native, 'kits'), { recursive: true });
        const choice = codePage === 'utf-8' ? [] : ['-c', codePage];
        const conversion = run(options.zeverive, ['-i', formats, ...choice, '-d', 'zeverive-kits', ...kitArgs], native);
        assert.equal(conversion.status, 0, `the native run with -c ${codePage} failed`);
        const written = tree(path.join(native, 'zeverive-kits'));
        const zip = zipEntries(await download(page, () => page.click('#download'),
            path.join(scratch, `page-${codePage}.zip`)));
        assert.deepEqual([...zip.keys()].sort(), [...written.keys()].sort(),
            `under ${codePage} the zip holds other paths than zeverive -c ${codePage}`);
        for (const [name, bytes] of written)
            if (bytes !== null)
                assert.ok(zip.get(name).equals(bytes), `${name} in the zip differs under ${codePage}`);

        // The table's kit of this code page: each name as its file has it.
        const own = (await readCards(page)).find((card) => card.path === `names-${codePage}.drumkit`);
        assert.ok(own && own.rows.length > 0, `no table for the kit of ${codePage}`);
        for (const row of own.rows)
            assert.equal(row.name + '.wav', row.file, `under ${codePage} the table names ${row.file} otherwise`);
    }
    if (!everyBrowser)
        return page;
    // Kept for the next visit.
    await page.select('#code-page', '932');
    await page.raw.reload();
    await page.waitFor(() => document.body.dataset.ready === 'true', null, 30000);
    assert.equal(await page.evaluate(chosenCodePage), '932', 'the choice is not kept');
    return page;
}

// A fresh browser for each language, nothing stored yet: the choice starts
// at the code page of the language's Windows systems, shown beside the kits.
async function startsFromTheLanguage(options, browser) {
    const startsAt = {
        'en-US': 'utf-8', 'pt-BR': 'utf-8', 'ru-RU': '1251', uk: '1251', 'sr-Latn-RS': '1251', ja: '932',
        'zh-CN': '936', 'zh-SG': '936', 'zh-TW': '950', 'zh-HK': '950', zh: 'utf-8', 'ko-KR': '949',
        el: '1253', 'pl-PL': '1250', ro: '1250', 'tr-TR': '1254', az: '1254', he: '1255', 'ar-EG': '1256',
        fa: '1256', lt: '1257', et: '1257', vi: '1258', th: '874',
    };
    for (const [locale, codePage] of Object.entries(startsAt)) {
        const { page } = await openPage(options, browser, { locale });
        assert.equal(await page.evaluate(chosenCodePage), codePage, `a browser in ${locale} starts at ${codePage}`);
        assert.equal(await page.raw.isVisible('#code-page'), true);
        assert.deepEqual(await page.problems(), []);
        await page.close();
    }
}

// A sample played from its button: the audio element gets the sample, as
// long as the listing says it is.
async function playCase(options, browser) {
    const { page } = await openPage(options, browser);
    await choose(page, [options.demo]);
    const rows = (await readCards(page))[0].rows;
    assert.equal(await page.evaluate(() => document.getElementById('player-bar').hidden), true,
        'the player shows before anything plays');
    // The first sample again plays the file the page already holds, not
    // another copy from the worker.
    const sources = [];
    for (const index of [0, 2, 0]) {
        await page.evaluate((row) => document.querySelectorAll('tbody tr')[row].querySelector('button.play').click(), index);
        await page.waitFor((file) => {
            const player = document.getElementById('player');
            return player.dataset.path?.endsWith('/' + file) && Number.isFinite(player.duration) && player.duration > 0;
        }, rows[index].file, 60000);
        const duration = await page.evaluate(() => document.getElementById('player').duration);
        assert.ok(Math.abs(duration - Number(rows[index].seconds)) < 0.001,
            `${rows[index].name} plays for ${duration} s, the listing says ${rows[index].seconds}`);
        assert.equal(await textOf(page, '#now-playing'), `demo: ${rows[index].name}`);
        sources.push(await page.evaluate(() => document.getElementById('player').src));
    }
    assert.equal(sources[2], sources[0], 'the first sample played again came anew from the worker');
    assert.notEqual(sources[1], sources[0]);
    // A sound the browser can't play is said, not passed over.
    await page.evaluate(() => {
        const player = document.getElementById('player');
        player.src = 'data:audio/wav;base64,AAAA';
    });
    await page.waitFor(() => /^Can't play demo: /.test(document.getElementById('status').textContent), null, 30000);
    return page;
}

async function pressTabUntil(page, test, what) {
    for (let presses = 0; presses < 200; ++presses) {
        await page.press('Tab');
        if (await page.evaluate(test))
            return;
    }
    throw new Error(`Tab never reaches ${what}`);
}

// The whole flow by keyboard: Tab to move, Enter to choose the kits, to
// download, to open the log and to play, Space for a checkbox as anywhere.
async function keyboardCase(options, browser) {
    const { page } = await openPage(options, browser);
    // Asked for first, so that the browser has been told to hand the chooser
    // over before Enter opens it: asked for together with the key press, it
    // was missed on a loaded machine. Only playwright catches the chooser;
    // under the other drivers the focused picker is given the file.
    const chooserShown = browser.name === 'chromium' ? page.raw.waitForEvent('filechooser', { timeout: 60000 }) : null;
    await pressTabUntil(page, () => document.activeElement?.id === 'kit-files', 'the kit picker');
    assert.equal(await page.evaluate(() => document.getElementById('kit-files').labels[0].textContent), 'Choose kits');
    const before = await conversionsDone(page);
    if (chooserShown) {
        await page.press('Enter');
        const chooser = await chooserShown;
        await chooser.setFiles([options.demo]);
    } else {
        await page.setFiles('#kit-files', [options.demo]);
    }
    await waitForConversion(page, before);

    // A format box toggled by Space converts again without it.
    await page.evaluate(() => document.activeElement.blur());
    await pressTabUntil(page, () => document.activeElement?.value === 'sfz', 'the SFZ box');
    const again = await conversionsDone(page);
    await page.press('Space');
    await waitForConversion(page, again);
    assert.equal(await page.evaluate(() => document.querySelector('input[value="sfz"]').checked), false);

    await pressTabUntil(page, () => document.activeElement?.id === 'download', 'Download zip');
    const zip = zipEntries(await download(page, () => page.press('Enter'), path.join(options.scratch, 'keys.zip')));
    assert.ok(zip.has('demo/kick.wav') && zip.has('demo/demo.sf2') && !zip.has('demo/demo.sfz'),
        'the zip by keyboard holds the kit without the format turned off');

    await pressTabUntil(page, () => document.activeElement?.tagName === 'SUMMARY', 'Details');
    await page.press('Enter');
    assert.equal(await page.evaluate(() => document.querySelector('article.kit details').open), true);
    await pressTabUntil(page, () => document.activeElement?.classList.contains('play'), 'a play button');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Play kick');
    await page.press('Enter');
    // Where there is no sound device (Firefox here) the player fails, and
    // the page says so; either way Enter reached the player.
    await page.waitFor(() => Number.isFinite(document.getElementById('player').duration) ||
        /^Can't play /.test(document.getElementById('status').textContent), null, 60000);
    return page;
}

// The kit of awkward names, made once per run.
function hostileKit(options) {
    const folder = path.join(options.scratch, 'hostile');
    if (!fs.existsSync(folder)) {
        fs.mkdirSync(folder, { recursive: true });
        assert.equal(run(options.kitfolder, ['kit', 'hostile', folder]).status, 0);
    }
    const name = fs.readdirSync(folder, { encoding: 'buffer' }).find((file) => file.toString('latin1').endsWith('.drumkit'));
    const copy = path.join(options.scratch, 'hostile.drumkit');
    fs.copyFileSync(Buffer.concat([Buffer.from(folder + '/'), name]), copy);
    return copy;
}

// Screenshots at a phone's and a desktop's width, light and dark, kept in
// the build tree; nothing may stick out sideways on the phone.
async function layoutCase(options, browser) {
    fs.mkdirSync(options.scratch, { recursive: true });
    for (const [width, height] of [[360, 740], [1280, 800]]) {
        for (const scheme of ['light', 'dark']) {
            const { page } = await openPage(options, browser, { viewport: { width, height }, colorScheme: scheme });
            const narrow = width < 640;
            await choose(page, [options.demo]);
            const focused = await page.evaluate(() => document.activeElement === document.querySelector('article.kit'));
            assert.equal(focused, narrow, `at ${width} px the first result ${narrow ? 'lacks' : 'takes'} the focus`);
            if (narrow)
                assert.ok(await page.evaluate(() => document.querySelector('article.kit').getBoundingClientRect().top < window.innerHeight),
                    'the first result is not scrolled into view');

            const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
            assert.ok(overflow <= 0, `at ${width} px (${scheme}) the page is ${overflow} px too wide`);
            const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
            const dark = /rgb\((\d+), (\d+), (\d+)\)/.exec(background).slice(1).map(Number).every((channel) => channel < 80);
            assert.equal(dark, scheme === 'dark', `the ${scheme} scheme has the background ${background}`);
            const file = path.join(options.scratch, `page-${width}-${scheme}.png`);
            await page.screenshot(file, true);
            if (options.screenshot && width === 1280 && scheme === 'light')
                await page.screenshot(options.screenshot, false);
            // Beside names of 32 characters, too (after the pictures, which
            // show the demo kit alone), Play stays one word.
            await choose(page, [options.demo, hostileKit(options)]);
            const wrapped = await page.evaluate(() => Array.from(document.querySelectorAll('button.play')).filter((button) => {
                const range = document.createRange();
                range.selectNodeContents(button);
                return range.getClientRects().length !== 1;
            }).length);
            assert.equal(wrapped, 0, `at ${width} px ${wrapped} Play buttons wrap`);
            assert.deepEqual(await page.problems(), [], 'the page asked the network or logged an error');
            await page.close();
        }
    }
    console.log(`screenshots in ${options.scratch}`);
}

async function main() {
    const options = parseArguments(process.argv.slice(2));
    fs.mkdirSync(options.scratch, { recursive: true });
    let browser;
    try {
        browser = await openBrowser(options.browser, options);
    } catch (error) {
        if (!(error instanceof Missing))
            throw error;
        console.log(`web tests skipped: ${error.message}`);
        process.exit(skipStatus);
    }
    try {
        await runCase(options, browser);
    } catch (error) {
        if (options.lastPage) {
            const said = await options.lastPage.evaluate(() => ({
                status: document.getElementById('status')?.textContent,
                report: document.getElementById('report')?.textContent,
                focus: document.activeElement?.outerHTML?.slice(0, 200),
            })).catch((reason) => ({ unreadable: String(reason) }));
            const problems = await options.lastPage.problems().catch(() => []);
            console.error('the page last said:', JSON.stringify(said), 'problems:', JSON.stringify(problems));
        }
        throw error;
    } finally {
        await browser.close();
    }
    console.log(`web.${options.browser}.${options.case}: passed`);
}

async function runCase(options, browser) {
    if (options.case === 'layout') {
        await layoutCase(options, browser);
        return;
    }
    const cases = { conversion: conversionCase, drop: dropCase, notes: notesCase, play: playCase, keyboard: keyboardCase,
                    codepages: codePagesCase, large: largeCase };
    const test = cases[options.case];
    if (!test)
        throw new Error(`no case ${options.case}`);
    const page = await test(options, browser);
    assert.deepEqual(await page.problems(), [], 'the page asked the network or logged an error');
}

main().catch((error) => {
    console.error(error.stack || String(error));
    process.exit(1);
});
