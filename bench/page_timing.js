'use strict';
// Times the web page as a user meets it, against the native tool (bench/run
// calls it so):
//
//   node page_timing.js compare --page PAGE --zeverive ZEVERIVE --kitgen KITGEN
//       --modules MODULES --chromium CHROMIUM --scratch DIR --out OUT.json [--runs N]
//       [--workloads big,small,gigabyte] [--divide N]
//     The page against the native tool on the same kits, in one run: a
//     200 MB kit, 50 small kits and 1 GB of kits (five of 200 MB), made by
//     the kit generator. For each: the native conversion (the command the
//     page runs for it), the page's conversion (choice to table, its own
//     listing and test runs included), the ratio of the two (fastest run of
//     each), and the peak memory of the page's renderer (VmHWM of the
//     renderer processes of a browser started for that run alone, which
//     hold the page and its worker) and of the browser's own process, which
//     holds the Blobs of the written files. With --firefox FIREFOX and
//     --webkitdriver DRIVER --minibrowser MINIBROWSER (under xvfb-run), the
//     same in Firefox ESR and WebKitGTK through the test's drivers
//     (tests/web/browsers.js), the peak that of their content processes
//     (Firefox's -contentproc ones, WebKitWebProcess). In Chromium also
//     the page's own clock from its opening to its being ready, and the time
//     from clicking "Download zip" to the zip saved. --divide N makes every
//     sample N times smaller (bench/run --smoke: seconds, not minutes).
// Exits 77 when playwright-core can't be loaded.

const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

function loadPlaywright(modules) {
    try {
        return require(path.join(path.resolve(modules), 'playwright-core'));
    } catch (error) {
        console.log(`page timing skipped: playwright-core not found in ${modules}: ${error.message}`);
        process.exit(77);
    }
}

const formats = 'hydrogen,drumgizmo,sf2,sfz';

async function openReadyPage(context, pageFile) {
    const page = await context.newPage();
    await page.goto('file://' + path.resolve(pageFile));
    await page.waitForSelector('body[data-ready="true"]', { timeout: 60000 });
    return page;
}

// Chooses the kits and waits for the tables; the page's own clock says how
// long the conversion took.
async function convertOnPage(page, kits) {
    await page.setInputFiles('#kit-files', kits);
    await page.waitForFunction(() => Number(document.body.dataset.conversions || 0) > 0, null,
        { timeout: 1800000, polling: 200 });
    const state = await page.evaluate(() => ({
        ...window.zeverive.timings, status: document.getElementById('status').textContent }));
    if (!/^Done: every kit converted completely/.test(state.status))
        throw new Error(`the page did not convert ${kits.length} kits: ${state.status}`);
    return state;
}

// ---- the comparison ----------------------------------------------------------

function options(argv) {
    const found = { runs: '3', workloads: 'big,small,gigabyte', divide: '1' };
    for (let i = 0; i < argv.length; i += 2) {
        if (!argv[i].startsWith('--') || i + 1 >= argv.length)
            throw new Error(`page_timing.js compare: what is ${argv[i]}?`);
        found[argv[i].slice(2)] = argv[i + 1];
    }
    for (const needed of ['page', 'zeverive', 'kitgen', 'modules', 'chromium', 'scratch', 'out'])
        if (!found[needed])
            throw new Error(`page_timing.js compare: --${needed} is missing`);
    return found;
}

const megabyte = 1024 * 1024;

// The kits of a workload, made once: `count` kits of `samples` samples of
// `sampleBytes` each.
function makeKits(kitgen, folder, count, samples, sampleBytes) {
    fs.mkdirSync(folder, { recursive: true });
    const kits = [];
    for (let i = 0; i < count; ++i) {
        const kit = path.join(folder, `k${String(i).padStart(3, '0')}.drumkit`);
        if (!fs.existsSync(kit))
            childProcess.execFileSync(kitgen, ['synthetic', kit, String(samples), String(sampleBytes), `s${i}-`]);
        kits.push(kit);
    }
    return kits;
}

function nativeMs(zeverive, kits, scratch) {
    const out = path.join(scratch, 'native-out');
    fs.rmSync(out, { recursive: true, force: true });
    fs.mkdirSync(out);
    const started = process.hrtime.bigint();
    const run = childProcess.spawnSync(path.resolve(zeverive), ['-d', 'zeverive-kits', '-i', formats, '--', ...kits],
        { cwd: out, stdio: 'ignore' });
    const ms = Number(process.hrtime.bigint() - started) / 1e6;
    if (run.status !== 0)
        throw new Error(`the native tool ended with ${run.status} on ${kits.length} kits`);
    fs.rmSync(out, { recursive: true, force: true });
    return ms;
}

// Every process below `root`, from /proc.
function descendants(root) {
    const parents = new Map();
    for (const name of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(name))
            continue;
        try {
            const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
            parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
        } catch {
            // Ended while listed.
        }
    }
    const found = [];
    const walk = (pid) => {
        for (const [child, parent] of parents)
            if (parent === pid) {
                found.push(child);
                walk(child);
            }
    };
    walk(root);
    return found;
}

function peakBytes(pid) {
    try {
        const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
        return Number(/^VmHWM:\s+(\d+) kB/m.exec(status)[1]) * 1024;
    } catch {
        return 0;
    }
}

const isRenderer = (pid) => {
    try {
        return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
    } catch {
        return false;
    }
};

async function zipOnPage(page, scratch) {
    const clicked = Date.now();
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 600000 }),
                                          page.click('#download')]);
    const saved = path.join(scratch, 'page.zip');
    await download.saveAs(saved);
    const zipMs = Date.now() - clicked;
    const zipBytes = fs.statSync(saved).size;
    fs.rmSync(saved);
    return { zipMs, zipBytes };
}

// One conversion on the page in a browser of its own, so that the peaks
// are this run's; without kits, the page opened and ready, for the
// renderer's own share.
async function pageRun(chromium, settings, kits) {
    const server = await chromium.launchServer({ executablePath: settings.chromium, args: ['--no-sandbox'] });
    const browserPid = server.process().pid;
    try {
        const browser = await chromium.connect(server.wsEndpoint());
        const context = await browser.newContext({ acceptDownloads: true });
        const page = await openReadyPage(context, settings.page);
        const state = kits.length ? await convertOnPage(page, kits) : { tableShown: 0, chosen: 0 };
        const renderers = descendants(browserPid).filter(isRenderer);
        const rendererPeak = Math.max(...renderers.map(peakBytes));
        const browserPeak = peakBytes(browserPid);
        // The zip after the peaks, which are the conversion's.
        const zip = kits.length ? await zipOnPage(page, settings.scratch) : {};
        await browser.close();
        return { ms: state.tableShown - state.chosen, readyMs: state.ready, rendererPeak, browserPeak, ...zip };
    } finally {
        await server.close();
    }
}

const contentProcess = { firefox: /-contentproc/, webkit: /WebKitWebProcess/ };

function commandLine(pid) {
    try {
        return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
    } catch {
        return '';
    }
}

// The same in Firefox or WebKit, a browser started for the run alone; the
// page's content processes are this process's descendants.
async function otherBrowserRun(kind, settings, kits) {
    const { openBrowser } = require(path.join(__dirname, '..', 'tests', 'web', 'browsers.js'));
    const browser = await openBrowser(kind, { ...settings, scratch: path.join(settings.scratch, kind) });
    try {
        const page = await browser.newPage();
        await page.goto('file://' + path.resolve(settings.page));
        await page.waitFor(() => document.body.dataset.ready === 'true', null, 60000);
        await page.setFiles('#kit-files', kits.map((kit) => path.resolve(kit)));
        await page.waitFor(() => Number(document.body.dataset.conversions || 0) > 0, null, 1800000);
        const state = await page.evaluate(() => ({
            ...window.zeverive.timings, status: document.getElementById('status').textContent }));
        if (!/^Done: every kit converted completely/.test(state.status))
            throw new Error(`${kind} did not convert ${kits.length} kits: ${state.status}`);
        const peaks = descendants(process.pid).filter((pid) => contentProcess[kind].test(commandLine(pid)))
            .map(peakBytes);
        return { ms: state.tableShown - state.chosen, rendererPeak: Math.max(0, ...peaks), browserPeak: 0 };
    } finally {
        await browser.close();
    }
}

async function compare(argv) {
    const settings = options(argv);
    const { chromium } = loadPlaywright(settings.modules);
    const scratch = path.resolve(settings.scratch);
    const runs = Number(settings.runs);
    const divide = Number(settings.divide);
    const kitsOf = (id, count, samples, sampleBytes) =>
        makeKits(settings.kitgen, path.join(scratch, `${id}-${divide}`), count, samples, Math.ceil(sampleBytes / divide));
    const workloads = [
        { id: 'big', name: '200 MB kit', kits: kitsOf('big', 1, 100, 2 * megabyte), goal: 2 },
        { id: 'small', name: '50 small kits', kits: kitsOf('small', 50, 16, 64 * 1024), goal: 3 },
        { id: 'gigabyte', name: '1 GB of kits', kits: kitsOf('gigabyte', 5, 100, 2 * megabyte), goal: null },
    ].filter((workload) => settings.workloads.split(',').includes(workload.id));
    const results = {
        date: new Date().toISOString(),
        machine: `${os.cpus().length} × ${os.cpus()[0].model}, ${(os.totalmem() / 2 ** 30).toFixed(1)} GiB`,
        chromium: childProcess.execFileSync(settings.chromium, ['--version'], { encoding: 'utf8' }).trim(),
        firefox: settings.firefox ? childProcess.execFileSync(settings.firefox, ['--version'], { encoding: 'utf8' }).trim() : null,
        command: `zeverive -d zeverive-kits -i ${formats} -- KITS`,
        runs,
        divide,
        workloads: [],
    };
    results.idle_renderer_peak_bytes = (await pageRun(chromium, settings, [])).rendererPeak;
    console.log(`chromium, the page ready: renderer peak ${(results.idle_renderer_peak_bytes / megabyte).toFixed(0)} MB`);
    const browsers = ['chromium', ...(settings.firefox ? ['firefox'] : []),
                      ...(settings.webkitdriver ? ['webkit'] : [])];
    for (const [workload, browserName] of workloads.flatMap((one) => browsers.map((name) => [one, name]))) {
        const kitBytes = workload.kits.reduce((sum, kit) => sum + fs.statSync(kit).size, 0);
        const native = [];
        const page = [];
        for (let run = 0; run < runs; ++run) {
            native.push(nativeMs(settings.zeverive, workload.kits, scratch));
            page.push(browserName === 'chromium' ? await pageRun(chromium, settings, workload.kits)
                : await otherBrowserRun(browserName, settings, workload.kits));
        }
        const largestKit = Math.max(...workload.kits.map((kit) => fs.statSync(kit).size));
        const fastest = (values) => Math.min(...values);
        const entry = {
            browser: browserName,
            name: workload.name,
            kits: workload.kits.length,
            kit_bytes: kitBytes,
            native_ms: native,
            page_ms: page.map((run) => run.ms),
            ratio: fastest(page.map((run) => run.ms)) / fastest(native),
            time_goal: workload.goal,
            ready_ms: page.map((run) => run.readyMs).filter((ms) => ms !== undefined),
            zip_ms: page.map((run) => run.zipMs).filter((ms) => ms !== undefined),
            zip_bytes: page.find((run) => run.zipBytes !== undefined)?.zipBytes ?? null,
            renderer_peak_bytes: Math.max(...page.map((run) => run.rendererPeak)),
            browser_peak_bytes: Math.max(...page.map((run) => run.browserPeak)),
            memory_goal_bytes: kitBytes + 256 * megabyte,
            largest_kit_bytes: largestKit,
        };
        results.workloads.push(entry);
        // Each workload's figures are kept as soon as they are there: a
        // browser that dies on a later one leaves those before it.
        fs.writeFileSync(settings.out, JSON.stringify(results, null, 2));
        console.log(`${browserName}, ${entry.name}: page ${entry.ratio.toFixed(2)}× native` +
            `${entry.time_goal ? ` (goal ${entry.time_goal}×)` : ''}, renderer peak ` +
            `${(entry.renderer_peak_bytes / megabyte).toFixed(0)} MB (goal ${(entry.memory_goal_bytes / megabyte).toFixed(0)} MB), ` +
            `browser process peak ${(entry.browser_peak_bytes / megabyte).toFixed(0)} MB`);
    }
}

const argv = process.argv.slice(2);
if (argv[0] !== 'compare') {
    console.error('usage: node page_timing.js compare --page PAGE ... (see the head of this file)');
    process.exit(2);
}
compare(argv.slice(1)).catch((error) => {
    console.error(error.stack || String(error));
    process.exit(1);
});
