'use strict';
// The page's record of what a run wrote, under node: the files the worker
// hands over kept just where the run's list holds them, one kit's
// instrument files made anew, and the outputs of kits run one at a time
// joined, each with its paths in the order of a walk that takes each
// folder's names sorted, the order the zip and the list of files show.
//
//   node output_test.js PAGE_DIR

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const [pageDir] = process.argv.slice(2);
vm.runInThisContext(fs.readFileSync(path.join(pageDir, 'output.js'), 'utf8'), { filename: 'output.js' });

// An output from its paths, folders ending in "/"; each file's Blob holds
// its path and `from`, so a file taken from the wrong output shows.
function outputOf(from, paths) {
    const files = new Map(paths.filter((p) => !p.endsWith('/')).map((p) => [p, {
        blob: new Blob([`${from}:${p}`]), bytes: p.length, crc: 0, wave: null }]));
    return { files, paths: paths.map((p) => ({ path: p, directory: p.endsWith('/') })) };
}

// Which output each file of `output` came from, by its path, in order.
async function origins(output) {
    assert.deepEqual([...output.files.keys()].sort(),
        output.paths.filter((entry) => !entry.directory).map((entry) => entry.path).sort(),
        'the files are not those the paths list');
    const result = [];
    for (const entry of output.paths)
        result.push(entry.directory ? entry.path : await output.files.get(entry.path).blob.text());
    return result;
}

const twoKits = ['Jazz/', 'Jazz/drumkit.xml', 'Jazz/ride.wav',
                 'Rock/', 'Rock/drumkit.xml', 'Rock/kick.wav', 'Rock/snare.wav',
                 'Rock (2)/', 'Rock (2)/drumkit.xml', 'Rock (2)/tom.wav'];

// Rock's notes changed: its run alone writes the instrument files again,
// with the formats asked for now. Its WAV files stay the ones it had, and
// Rock (2), whose name begins with Rock's, keeps its own files.
const newInstrumentCases = [
    { name: 'the same formats',
      made: ['Rock/', 'Rock/drumkit.xml', 'Rock/kick.wav', 'Rock/snare.wav'],
      expected: ['Jazz/', 'old:Jazz/drumkit.xml', 'old:Jazz/ride.wav',
                 'Rock/', 'new:Rock/drumkit.xml', 'old:Rock/kick.wav', 'old:Rock/snare.wav',
                 'Rock (2)/', 'old:Rock (2)/drumkit.xml', 'old:Rock (2)/tom.wav'] },
    // New files whose names sort before the WAV files, and a new folder.
    { name: 'a SoundFont and DrumGizmo instead of Hydrogen',
      made: ['Rock/', 'Rock/Rock.sf2', 'Rock/Rock.xml', 'Rock/instruments/', 'Rock/instruments/kick.xml',
             'Rock/kick.wav', 'Rock/snare.wav'],
      expected: ['Jazz/', 'old:Jazz/drumkit.xml', 'old:Jazz/ride.wav',
                 'Rock/', 'new:Rock/Rock.sf2', 'new:Rock/Rock.xml', 'Rock/instruments/',
                 'new:Rock/instruments/kick.xml', 'old:Rock/kick.wav', 'old:Rock/snare.wav',
                 'Rock (2)/', 'old:Rock (2)/drumkit.xml', 'old:Rock (2)/tom.wav'] },
    { name: 'no instrument files any more',
      made: ['Rock/', 'Rock/kick.wav', 'Rock/snare.wav'],
      expected: ['Jazz/', 'old:Jazz/drumkit.xml', 'old:Jazz/ride.wav',
                 'Rock/', 'old:Rock/kick.wav', 'old:Rock/snare.wav',
                 'Rock (2)/', 'old:Rock (2)/drumkit.xml', 'old:Rock (2)/tom.wav'] },
];

// Kits chosen one at a time, in the order the user picked them, each run
// writing its own folder; a folder both runs list is listed once.
const joinCases = [
    { name: 'picked in walk order', first: ['Jazz/', 'Jazz/ride.wav'], second: ['Rock/', 'Rock/kick.wav'],
      expected: ['Jazz/', 'first:Jazz/ride.wav', 'Rock/', 'second:Rock/kick.wav'] },
    { name: 'picked against walk order', first: ['Rock/', 'Rock/kick.wav', 'Rock/snare.wav'],
      second: ['Jazz/', 'Jazz/drumkit.xml', 'Jazz/ride.wav'],
      expected: ['Jazz/', 'second:Jazz/drumkit.xml', 'second:Jazz/ride.wav',
                 'Rock/', 'first:Rock/kick.wav', 'first:Rock/snare.wav'] },
    { name: 'a folder both list', first: ['out/', 'out/Rock/', 'out/Rock/kick.wav'],
      second: ['out/', 'out/Jazz/', 'out/Jazz/ride.wav'],
      expected: ['out/', 'out/Jazz/', 'second:out/Jazz/ride.wav', 'out/Rock/', 'first:out/Rock/kick.wav'] },
];

// The worker's messages, each file as its places in Blobs it shares with
// others (one place, or two Blobs' ends), then the run's list: a file the
// run didn't leave in place (one it removed again) is not kept, nor is a
// listed file never handed over.
async function checkCollector() {
    const collector = outputCollector();
    const shared = new Blob(['snarekick<xml']);
    const next = new Blob(['/>gone']);
    const file = (path, parts, bytes, crc, wave) => ({ path, parts, bytes, crc, wave, mediaType: wave ? 'audio/wav' : '' });
    collector.add(file('Rock/snare.wav', [{ blob: shared, at: 0, bytes: 5 }], 5, 1, 'w1'));
    collector.add(file('Rock/kick.wav', [{ blob: shared, at: 5, bytes: 4 }], 4, 2, 'w2'));
    collector.add(file('Rock/drumkit.xml', [{ blob: shared, at: 9, bytes: 4 }, { blob: next, at: 0, bytes: 2 }], 6, 3, null));
    collector.add(file('Rock/gone.wav', [{ blob: next, at: 2, bytes: 4 }], 4, 4, null));
    const output = collector.finish([{ path: 'Rock/', directory: true }, { path: 'Rock/drumkit.xml', directory: false },
        { path: 'Rock/kick.wav', directory: false }, { path: 'Rock/never.wav', directory: false },
        { path: 'Rock/snare.wav', directory: false }]);
    assert.deepEqual(output.paths.map((entry) => entry.path), ['Rock/', 'Rock/drumkit.xml', 'Rock/kick.wav', 'Rock/snare.wav'],
        'the collected paths');
    const kick = output.files.get('Rock/kick.wav');
    assert.deepEqual([await kick.blob.text(), kick.blob.type, kick.bytes, kick.crc, kick.wave],
        ['kick', 'audio/wav', 4, 2, 'w2'], 'a file in a shared Blob');
    assert.equal(await output.files.get('Rock/drumkit.xml').blob.text(), '<xml/>', 'a file in two Blobs');
    assert.ok(!output.files.has('Rock/gone.wav'), 'a file removed again is kept');

    // The zip's entries: all, or one kit's folder's (not Rock (2)'s).
    const zipped = zipEntries(outputOf('old', twoKits), 'Rock');
    assert.deepEqual(zipped.map((entry) => [entry.path, entry.size]),
        [['Rock/', undefined], ['Rock/drumkit.xml', 16], ['Rock/kick.wav', 13], ['Rock/snare.wav', 14]], 'one kit\'s zip entries');
    assert.deepEqual(zipEntries(outputOf('old', twoKits)).map((entry) => entry.path), twoKits, 'all zip entries');
}

async function main() {
    await checkCollector();
    for (const testCase of newInstrumentCases) {
        const output = withNewInstrumentFiles(outputOf('old', twoKits), 'Rock', outputOf('new', testCase.made));
        assert.deepEqual(await origins(output), testCase.expected, `new instrument files: ${testCase.name}`);
    }
    for (const testCase of joinCases) {
        const output = joinedOutputs(outputOf('first', testCase.first), outputOf('second', testCase.second));
        assert.deepEqual(await origins(output), testCase.expected, `joined outputs: ${testCase.name}`);
    }
}

main().catch((error) => {
    console.error(error.stack || String(error));
    process.exit(1);
});
