'use strict';
// The page's logs against the tool's text: the same command runs with and
// without --json on the same kits, and for every kit the lines the page
// makes of the JSON run's events (log.js) must be the text run's lines for
// that kit, in order, byte for byte as the page decodes them. A line of
// the tool the page words otherwise fails here, for every kit and mode
// below, without a browser.
//
//   node event_lines_test.js PAGE_DIR ZEVERIVE KITGEN KITDAMAGE SCRATCH

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const [pageDir, zeverive, kitgen, kitdamage, scratch] = process.argv.slice(2).map((given) => path.resolve(given));
for (const file of ['text.js', 'log.js'])
    vm.runInThisContext(fs.readFileSync(path.join(pageDir, file), 'utf8'), { filename: file });

const formats = 'hydrogen,drumgizmo,sf2,sfz';
// The page runs the tool with -k or -i, with -r and -c as the user chose.
const modes = [
    ['-k'],
    ['-k', '-r'],
    ['-i', formats],
    ['-i', formats, '-r'],
    ['-k', '-c', '1251'],
];

function makeKits() {
    const kits = path.join(scratch, 'kits');
    fs.rmSync(scratch, { recursive: true, force: true });
    fs.mkdirSync(kits, { recursive: true });
    const quiet = { stdio: ['ignore', 'ignore', 'inherit'] };
    childProcess.execFileSync(kitgen, ['demo', path.join(kits, 'demo.drumkit')], quiet);
    childProcess.execFileSync(kitgen, ['seeds', kits], quiet);
    childProcess.execFileSync(kitgen, ['code-pages', kits], quiet);
    childProcess.execFileSync(kitdamage, ['kits', '11', '12', kits], quiet);
    return kits;
}

function run(arguments_, kits, work) {
    fs.rmSync(work, { recursive: true, force: true });
    fs.mkdirSync(work, { recursive: true });
    fs.cpSync(kits, path.join(work, 'kits'), { recursive: true });
    const names = fs.readdirSync(kits).filter((name) => name.endsWith('.drumkit')).sort().map((name) => 'kits/' + name);
    const done = childProcess.spawnSync(zeverive, [...arguments_, '-d', 'zeverive-kits', '--', ...names],
        { cwd: work, maxBuffer: 256 * 1024 * 1024 });
    return done.stdout;
}

const kits = makeKits();
let checked = 0;
for (const mode of modes) {
    const what = mode.join(' ');
    const text = decodeText(run(mode, kits, path.join(scratch, 'text')));
    const events = runEvents(run(['--json', ...mode], kits, path.join(scratch, 'json')));
    let at = 0;
    for (const [kit, kitEvents] of eventsByKit(events)) {
        const log = kitLog(kitParts(kitEvents).own) + '\n';
        const found = text.indexOf(log, at);
        assert.equal(found, at, `${what}: ${kit}: the page's log\n${log}\nis not the text's, which goes on\n` +
            text.slice(at, at + log.length + 200));
        at += log.length;
        ++checked;
    }
    assert.ok(at > 0, `${what}: no kit was read`);
}
console.log(`the page's logs of ${checked} kits in ${modes.length} modes are the text's`);
