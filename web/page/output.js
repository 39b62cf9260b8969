'use strict';
// What the tool wrote, as the worker hands it over while a run goes on:
// each file's Blob (cut here from the worker's) with its size, CRC and
// waveform, by its path in the output folder, and the run's list of the
// folders and files it left there. The page plays, zips and saves from this; the worker keeps none.
//
// An output: { files: Map(path -> { blob, bytes, crc, wave }),
//              paths: [{ path, directory }] }, folders ending in "/".

// The files of one run as they come, then the run's own list, which holds
// only what the run left in place.
function outputCollector() {
    const files = new Map();
    return {
        add(message) {
            // A file comes as its places in Blobs it shares with others.
            const cut = (part) => part.blob.slice(part.at, part.at + part.bytes, message.mediaType);
            const blob = message.parts.length === 1 ? cut(message.parts[0])
                : new Blob(message.parts.map(cut), { type: message.mediaType });
            files.set(message.path, { blob, bytes: message.bytes, crc: message.crc, wave: message.wave });
        },
        finish(paths) {
            const kept = new Map();
            for (const entry of paths)
                if (!entry.directory && files.has(entry.path))
                    kept.set(entry.path, files.get(entry.path));
            return { files: kept, paths: paths.filter((entry) => entry.directory || kept.has(entry.path)) };
        },
    };
}

// Paths in the order of a walk that takes each folder's names sorted.
function walkOrder(a, b) {
    const left = a.path.replace(/\/$/, '').split('/');
    const right = b.path.replace(/\/$/, '').split('/');
    for (let i = 0; i < Math.min(left.length, right.length); ++i)
        if (left[i] !== right[i])
            return left[i] < right[i] ? -1 : 1;
    return left.length - right.length;
}

const isInstrumentFile = (entry) => !entry.directory && !/\.wav$/i.test(entry.path);

// The output with the instrument files of one kit's folder made anew in a
// run of that kit alone (its notes changed): they stand in for the old
// ones, its WAV files (the same) staying those it had.
function withNewInstrumentFiles(output, folder, made) {
    const own = (entry) => entry.path.startsWith(folder + '/');
    const paths = output.paths.filter((entry) => !(own(entry) && isInstrumentFile(entry)));
    const files = new Map([...output.files].filter(([path]) => !(own({ path }) && isInstrumentFile({ path }))));
    const known = new Set(paths.map((entry) => entry.path));
    for (const entry of made.paths.filter(own)) {
        if (isInstrumentFile(entry)) {
            paths.push(entry);
            files.set(entry.path, made.files.get(entry.path));
        } else if (entry.directory && !known.has(entry.path))
            paths.push(entry);
    }
    return { files, paths: paths.sort(walkOrder) };
}

// Two outputs as one: the kits of a choice run one at a time write into
// folders of their own.
function joinedOutputs(first, second) {
    const known = new Set(first.paths.map((entry) => entry.path));
    return { files: new Map([...first.files, ...second.files]),
             paths: [...first.paths, ...second.paths.filter((entry) => !known.has(entry.path))].sort(walkOrder) };
}

// The zip's entries: { path, size, crc, blob } for files, { path } for
// folders, in walk order; those of one kit's folder, or all.
function zipEntries(output, folder) {
    const inside = (entry) => !folder || entry.path.startsWith(folder + '/');
    return output.paths.filter(inside).map((entry) => {
        if (entry.directory)
            return { path: entry.path };
        const file = output.files.get(entry.path);
        return { path: entry.path, size: file.bytes, crc: file.crc, blob: file.blob };
    });
}
