'use strict';
// The page in a real browser: Debian's chromium, driven headless from
// file:// by playwright-core, against the native tool on the same kits.
//
//   node page_test.js CASE --page zeverive.html --zeverive BIN --kitgen BIN
//        --kitfolder BIN --demo demo.drumkit --modules web/node_modules
//        --chromium /usr/bin/chromium --scratch DIR [--screenshot FILE]
//
// CASE: conversion, play, keyboard or layout. Every case fails when the page
// asks for anything but file:, data: and blob: URLs or logs an error.
// Exits 77 (a skip) when playwright-core can't be loaded.

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const formats = 'hydrogen,drumgizmo,sf2,sfz';
const skipStatus = 77;

function parseArguments(argv) {
    const options = { case: argv[0] };
    for (let i = 1; i < argv.length; i += 2) {
        if (!argv[i].startsWith('--') || i + 1 >= argv.length)
            throw new Error(`bad argument ${argv[i]}`);
        options[argv[i].slice(2)] = argv[i + 1];
    }
    for (const needed of ['page', 'zeverive', 'kitgen', 'kitfolder', 'demo', 'modules', 'chromium', 'scratch'])
        if (!options[needed])
            throw new Error(`--${needed} is missing`);
    // The native runs happen in the scratch folder.
    for (const [key, value] of Object.entries(options))
        if (key !== 'case')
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
        const flags = entry.utf8 ? 0x0800 : 0;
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
        'hostile.drumkit': fs.readFileSync(Buffer.concat([Buffer.from(made + '/'), hostileFile])),
        'notakit.drumkit': Buffer.from('not a kit at all\n'),
    };
    const rock = fs.readFileSync(path.join(made, 'rock.drumkit'));
    const inZip = [
        { path: 'b/rock.drumkit', bytes: rock, name: Buffer.from('b/rock.drumkit'), deflate: true },
        { path: 'a/rock.drumkit', bytes: whole, name: Buffer.from('a/rock.drumkit'), utf8: true },
        // 0x82 is é in code page 437.
        { path: 'café.drumkit', bytes: rock, name: Buffer.from([...Buffer.from('caf'), 0x82, ...Buffer.from('.drumkit')]) },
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
function zipEntries(bytes) {
    let end = bytes.length - 22;
    while (end >= 0 && bytes.readUInt32LE(end) !== 0x06054b50)
        --end;
    assert.ok(end >= 0, 'the download is not a zip');
    const count = bytes.readUInt16LE(end + 10);
    let at = bytes.readUInt32LE(end + 16);
    const found = new Map();
    for (let i = 0; i < count; ++i) {
        assert.equal(bytes.readUInt32LE(at), 0x02014b50, 'the zip\'s directory is damaged');
        const method = bytes.readUInt16LE(at + 10);
        const crc = bytes.readUInt32LE(at + 16);
        const packed = bytes.readUInt32LE(at + 20);
        const nameBytes = bytes.readUInt16LE(at + 28);
        const skip = nameBytes + bytes.readUInt16LE(at + 30) + bytes.readUInt16LE(at + 32);
        const local = bytes.readUInt32LE(at + 42);
        const name = bytes.subarray(at + 46, at + 46 + nameBytes).toString('latin1');
        at += 46 + skip;
        const dataStart = local + 30 + bytes.readUInt16LE(local + 26) + bytes.readUInt16LE(local + 28);
        const packedData = bytes.subarray(dataStart, dataStart + packed);
        const data = method === 8 ? zlib.inflateRawSync(packedData) : Buffer.from(packedData);
        assert.ok(!found.has(name), `the zip holds ${name} twice`);
        if (name.endsWith('/')) {
            found.set(name, null);
        } else {
            assert.equal(crc32(data), crc, `the CRC of ${name} in the zip is wrong`);
            found.set(name, data);
        }
    }
    return found;
}

// ---- the browser ----------------------------------------------------------------------

async function openPage(options, context) {
    const page = await context.newPage();
    const problems = [];
    page.on('request', (request) => {
        const url = request.url();
        if (!/^(file|data|blob):/.test(url))
            problems.push(`request for ${url}`);
    });
    page.on('console', (message) => {
        if (message.type() === 'error')
            problems.push(`console error: ${message.text()}`);
    });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    // For the report of a failure: what the page said last.
    options.lastPage = page;
    options.lastProblems = problems;
    const opened = Date.now();
    await page.goto('file://' + path.resolve(options.page));
    await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
    return { page, problems, readyMs: Date.now() - opened };
}

const conversionsDone = (page) => page.evaluate(() => Number(document.body.dataset.conversions || 0));

async function waitForConversion(page, before) {
    await page.waitForFunction((count) => Number(document.body.dataset.conversions || 0) > count,
        before, { timeout: 120000 });
}

async function choose(page, files) {
    const before = await conversionsDone(page);
    await page.setInputFiles('#kit-files', files);
    await waitForConversion(page, before);
}

// The page's cards, read back: per kit its path, state line, log and rows.
function readCards(page) {
    return page.$$eval('article.kit', (cards) => cards.map((card) => ({
        path: card.dataset.path,
        state: card.dataset.state,
        stateLine: card.querySelector('.state')?.textContent,
        log: card.querySelector('details pre')?.textContent ?? null,
        headers: Array.from(card.querySelectorAll('thead th'), (cell) => cell.textContent),
        rows: Array.from(card.querySelectorAll('tbody tr'), (row) => ({
            name: row.querySelector('td.name').textContent,
            file: row.querySelector('td.file').textContent,
            seconds: row.querySelector('td.seconds').textContent,
            note: row.querySelector('td.note')?.textContent ?? null,
            wave: Boolean(row.querySelector('td.waveform canvas')),
            play: Boolean(row.querySelector('button.play:not([disabled])')),
        })),
    })));
}

async function download(page, trigger, file) {
    const [saved] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }), trigger()]);
    assert.equal(saved.suggestedFilename(), 'zeverive-kits.zip');
    await saved.saveAs(file);
    return fs.readFileSync(file);
}

// ---- the cases ----------------------------------------------------------------------------

// The table against `zeverive -l`, each kit's state and log against the
// native run's, the zip against the native folders, byte for byte.
async function conversionCase(options, context) {
    const kits = makeKits(options);
    const { page, problems } = await openPage(options, context);
    await choose(page, kits.pickedFiles);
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

    for (const card of cards) {
        const toolPath = 'kits/' + card.path;
        const nativeLog = converted.get(toolPath);
        assert.ok(nativeLog, `the native run did not open ${toolPath}`);
        assert.equal(card.log, nativeLog.map(decodeName).join('\n'), `the log of ${card.path}`);
        const completed = nativeLog.some((line) => decodeName(line) === '+ kit completely converted.');
        assert.equal(card.state, completed ? 'converted' : 'failed', `the state of ${card.path}`);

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
        });
    }

    const byName = new Map(cards.map((card) => [card.path, card]));
    assert.match(byName.get('cut.drumkit').stateLine, /^Failed: - unexpected end of file!/);
    assert.match(byName.get('notakit.drumkit').stateLine, /^Failed: .*not a \.drumkit file!/);
    for (const name of ['Café Becken', 'Hi“Hat” open'])
        assert.ok(byName.get('hostile.drumkit').rows.some((row) => row.name === name),
            `the Windows-1252 name ${name} is shown as -k reads it`);

    const zip = zipEntries(await download(page, () => page.click('#download'), path.join(options.scratch, 'page.zip')));
    const expectedFiles = written;
    assert.deepEqual([...zip.keys()].sort(), [...expectedFiles.keys()].sort(), 'the zip holds other paths than the native folders');
    for (const [name, bytes] of expectedFiles) {
        if (bytes === null)
            continue;
        assert.ok(zip.get(name).equals(bytes), `${name} in the zip differs from the native file`);
    }
    assert.ok(zip.has('rock/') && zip.has('rock (2)/'), 'same-named kits get rock/ and rock (2)/');

    // Without formats, the folders are those of `zeverive -k`.
    const before = await conversionsDone(page);
    for (const box of await page.$$('input[name="format"]'))
        await box.uncheck();
    await waitForConversion(page, before);
    const plain = run(options.zeverive, ['-k', '-d', 'zeverive-kits', ...kitArgs], kits.native);
    assert.equal(plain.status, 3);
    const plainZip = zipEntries(await download(page, () => page.click('#download'), path.join(options.scratch, 'plain.zip')));
    const plainFiles = tree(path.join(kits.native, 'zeverive-kits'));
    assert.deepEqual([...plainZip.keys()].sort(), [...plainFiles.keys()].sort());
    for (const [name, bytes] of plainFiles)
        if (bytes !== null)
            assert.ok(plainZip.get(name).equals(bytes), `${name} (without formats) differs`);
    return { page, problems };
}

// A sample played from its button: the audio element gets the sample, as
// long as the listing says it is.
async function playCase(options, context) {
    const { page, problems } = await openPage(options, context);
    await choose(page, [options.demo]);
    const rows = (await readCards(page))[0].rows;
    assert.equal(await page.isVisible('#player-bar'), false, 'the player shows before anything plays');
    for (const index of [0, 2]) {
        await page.locator('tbody tr').nth(index).locator('button.play').click();
        await page.waitForFunction((file) => {
            const player = document.getElementById('player');
            return player.dataset.path?.endsWith('/' + file) && Number.isFinite(player.duration) && player.duration > 0;
        }, rows[index].file, { timeout: 60000 });
        const duration = await page.$eval('#player', (player) => player.duration);
        assert.ok(Math.abs(duration - Number(rows[index].seconds)) < 0.001,
            `${rows[index].name} plays for ${duration} s, the listing says ${rows[index].seconds}`);
        assert.equal(await page.$eval('#now-playing', (node) => node.textContent), `demo: ${rows[index].name}`);
    }
    return { page, problems };
}

async function pressTabUntil(page, test, what) {
    for (let presses = 0; presses < 200; ++presses) {
        await page.keyboard.press('Tab');
        if (await page.evaluate(test))
            return;
    }
    throw new Error(`Tab never reaches ${what}`);
}

// The whole flow by keyboard: Tab to move, Enter to choose the kits, to
// download, to open the log and to play, Space for a checkbox as anywhere.
async function keyboardCase(options, context) {
    const { page, problems } = await openPage(options, context);
    // Asked for first, so that the browser has been told to hand the chooser
    // over before Enter opens it: asked for together with the key press, it
    // was missed on a loaded machine.
    const chooserShown = page.waitForEvent('filechooser', { timeout: 60000 });
    await pressTabUntil(page, () => document.activeElement?.id === 'kit-files', 'the kit picker');
    assert.equal(await page.$eval('#kit-files', (input) => input.labels[0].textContent), 'Choose kits');
    const before = await conversionsDone(page);
    await page.keyboard.press('Enter');
    const chooser = await chooserShown;
    await chooser.setFiles([options.demo]);
    await waitForConversion(page, before);

    // A format box toggled by Space converts again without it.
    await page.evaluate(() => document.activeElement.blur());
    await pressTabUntil(page, () => document.activeElement?.value === 'sfz', 'the SFZ box');
    const again = await conversionsDone(page);
    await page.keyboard.press('Space');
    await waitForConversion(page, again);
    assert.equal(await page.$eval('input[value="sfz"]', (box) => box.checked), false);

    await pressTabUntil(page, () => document.activeElement?.id === 'download', 'Download zip');
    const zip = zipEntries(await download(page, () => page.keyboard.press('Enter'), path.join(options.scratch, 'keys.zip')));
    assert.ok(zip.has('demo/kick.wav') && zip.has('demo/demo.sf2') && !zip.has('demo/demo.sfz'),
        'the zip by keyboard holds the kit without the format turned off');

    await pressTabUntil(page, () => document.activeElement?.tagName === 'SUMMARY', 'Details');
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('article.kit details', (details) => details.open), true);
    await pressTabUntil(page, () => document.activeElement?.classList.contains('play'), 'a play button');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Play kick');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => Number.isFinite(document.getElementById('player').duration), null, { timeout: 60000 });
    return { page, problems };
}

// Screenshots at a phone's and a desktop's width, light and dark, kept in
// the build tree; nothing may stick out sideways on the phone.
async function layoutCase(options, browser) {
    fs.mkdirSync(options.scratch, { recursive: true });
    for (const [width, height] of [[360, 740], [1280, 800]]) {
        for (const scheme of ['light', 'dark']) {
            const context = await browser.newContext({ viewport: { width, height }, colorScheme: scheme });
            const { page, problems } = await openPage(options, context);
            await choose(page, [options.demo]);
            const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
            assert.ok(overflow <= 0, `at ${width} px (${scheme}) the page is ${overflow} px too wide`);
            const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
            const dark = /rgb\((\d+), (\d+), (\d+)\)/.exec(background).slice(1).map(Number).every((channel) => channel < 80);
            assert.equal(dark, scheme === 'dark', `the ${scheme} scheme has the background ${background}`);
            const file = path.join(options.scratch, `page-${width}-${scheme}.png`);
            await page.screenshot({ path: file, fullPage: true });
            if (options.screenshot && width === 1280 && scheme === 'light')
                await page.screenshot({ path: options.screenshot });
            assert.deepEqual(problems, [], 'the page asked the network or logged an error');
            await context.close();
        }
    }
    console.log(`screenshots in ${options.scratch}`);
}

async function main() {
    const options = parseArguments(process.argv.slice(2));
    let chromium;
    try {
        ({ chromium } = require(path.join(path.resolve(options.modules), 'playwright-core')));
    } catch (error) {
        console.log(`web tests skipped: playwright-core not found in ${options.modules} (npm ci in web/): ${error.message}`);
        process.exit(skipStatus);
    }
    const browser = await chromium.launch({ executablePath: options.chromium, args: ['--no-sandbox'] });
    try {
        await runCase(options, browser);
    } catch (error) {
        if (options.lastPage && !options.lastPage.isClosed()) {
            const said = await options.lastPage.evaluate(() => ({
                status: document.getElementById('status')?.textContent,
                report: document.getElementById('report')?.textContent,
                focus: document.activeElement?.outerHTML?.slice(0, 200),
            })).catch((reason) => ({ unreadable: String(reason) }));
            console.error('the page last said:', JSON.stringify(said), 'problems:', JSON.stringify(options.lastProblems));
        }
        throw error;
    } finally {
        await browser.close();
    }
    console.log(`web.${options.case}: passed`);
}

async function runCase(options, browser) {
    if (options.case === 'layout') {
        await layoutCase(options, browser);
        return;
    }
    const cases = { conversion: conversionCase, play: playCase, keyboard: keyboardCase };
    const test = cases[options.case];
    if (!test)
        throw new Error(`no case ${options.case}`);
    fs.mkdirSync(options.scratch, { recursive: true });
    const context = await browser.newContext({ acceptDownloads: true });
    const { problems } = await test(options, context);
    assert.deepEqual(problems, [], 'the page asked the network or logged an error');
}

main().catch((error) => {
    console.error(error.stack || String(error));
    process.exit(1);
});
