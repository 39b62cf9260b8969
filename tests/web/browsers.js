'use strict';
// The three browsers the page is tried in, each behind the same few calls:
// Debian's chromium through playwright-core, its firefox-esr through
// puppeteer-core over WebDriver BiDi, and WebKitGTK's MiniBrowser through
// selenium-webdriver and WebKitWebDriver on a loopback port.
//
// A page handle: evaluate(fn, arg), waitFor(fn, arg, ms), setFiles(selector,
// paths), press(key), click(selector), select(selector, value) (an option of
// a list chosen as a user does), download(trigger) -> { name, bytes },
// problems (what the page asked of the network or logged as an error),
// screenshot(file) and raw (the driver's own page, for what only it does).

const childProcess = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');

class Missing extends Error {}

function load(modules, name) {
    try {
        return require(path.join(path.resolve(modules), name));
    } catch (error) {
        throw new Missing(`${name} not found in ${modules} (npm ci in web/): ${error.message}`);
    }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls in the page: the same in every driver, and a WebDriver has no wait
// of its own for a condition in the page.
async function poll(evaluate, fn, arg, timeout) {
    const until = Date.now() + timeout;
    for (;;) {
        if (await evaluate(fn, arg))
            return;
        if (Date.now() > until)
            throw new Error(`timed out after ${timeout} ms waiting for ${fn.toString().slice(0, 120)}`);
        await sleep(100);
    }
}

// Where the test can't take a real download (Firefox and WebKit under their
// drivers), the page's hand-over is caught: the link it clicks and the Blob
// its URL stands for. Installed once the page is ready; errors the driver
// can't report are gathered too.
function installCatchers() {
    window.testDownloads = [];
    window.testProblems = [];
    const blobs = new Map();
    const create = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
        const url = create.call(URL, blob);
        blobs.set(url, blob);
        return url;
    };
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
        if (this.download && blobs.has(this.href)) {
            window.testDownloads.push({ name: this.download, blob: blobs.get(this.href) });
            return;
        }
        click.call(this);
    };
    window.addEventListener('error', (event) => window.testProblems.push(`page error: ${event.message}`));
    window.addEventListener('unhandledrejection', (event) =>
        window.testProblems.push(`unhandled rejection: ${event.reason && event.reason.message || event.reason}`));
    const error = console.error;
    console.error = (...args) => {
        window.testProblems.push(`console error: ${args.join(' ')}`);
        error.apply(console, args);
    };
}

async function caughtDownload(handle, trigger) {
    const before = await handle.evaluate(() => window.testDownloads.length);
    await trigger();
    await handle.waitFor((count) => window.testDownloads.length > count, before, 120000);
    const caught = await handle.evaluate(async (index) => {
        const { name, blob } = window.testDownloads[index];
        const bytes = new Uint8Array(await blob.arrayBuffer());
        let text = '';
        for (let at = 0; at < bytes.length; at += 0x8000)
            text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
        return { name, base64: btoa(text) };
    }, before);
    return { name: caught.name, bytes: Buffer.from(caught.base64, 'base64') };
}

async function pageProblems(handle, own) {
    const said = await handle.evaluate(() => window.testProblems || []).catch(() => []);
    return [...own, ...said];
}

// playwright's and puppeteer's pages report alike.
function watchPage(page) {
    const problems = [];
    page.on('request', (request) => {
        if (!/^(file|data|blob):/.test(request.url()))
            problems.push(`request for ${request.url()}`);
    });
    page.on('console', (message) => {
        if (message.type() === 'error')
            problems.push(`console error: ${message.text()}`);
    });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    return problems;
}

// ---- Chromium --------------------------------------------------------------------

async function chromium(options) {
    const { chromium: launcher } = load(options.modules, 'playwright-core');
    const browser = await launcher.launch({ executablePath: options.chromium, args: ['--no-sandbox'] });
    return {
        name: 'chromium',
        // The browser's language picks the kits' code page: a Western
        // user's unless the case says otherwise.
        async newPage({ viewport, colorScheme, locale = 'en-US' } = {}) {
            const context = await browser.newContext({ acceptDownloads: true, viewport, colorScheme, locale });
            const page = await context.newPage();
            const problems = watchPage(page);
            const handle = {
                raw: page,
                goto: (url) => page.goto(url),
                evaluate: (fn, arg) => page.evaluate(fn, arg),
                waitFor: (fn, arg, timeout) => page.waitForFunction(fn, arg, { timeout }),
                setFiles: (selector, files) => page.setInputFiles(selector, files),
                press: (key) => page.keyboard.press(key),
                click: (selector) => page.click(selector),
                select: (selector, value) => page.selectOption(selector, value),
                screenshot: (file, fullPage) => page.screenshot({ path: file, fullPage }),
                async download(trigger) {
                    const [saved] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }), trigger()]);
                    const file = path.join(options.scratch, `download-${Date.now()}.zip`);
                    await saved.saveAs(file);
                    return { name: saved.suggestedFilename(), bytes: fs.readFileSync(file) };
                },
                problems: async () => problems,
                close: () => context.close(),
            };
            return handle;
        },
        close: () => browser.close(),
    };
}

// ---- Firefox ESR ---------------------------------------------------------------------

async function firefox(options) {
    const puppeteer = load(options.modules, 'puppeteer-core');
    // A home and profile of its own: nothing of the user's is read or written.
    const home = `${options.scratch}-firefox-home`;
    fs.rmSync(home, { recursive: true, force: true });
    fs.mkdirSync(path.join(home, 'profile'), { recursive: true });
    const browser = await puppeteer.launch({
        browser: 'firefox', protocol: 'webDriverBiDi', executablePath: options.firefox, headless: true,
        userDataDir: path.join(home, 'profile'), env: { ...process.env, HOME: home },
    });
    return {
        name: 'firefox',
        async newPage({ viewport } = {}) {
            const page = await browser.newPage();
            if (viewport)
                await page.setViewport(viewport);
            const problems = watchPage(page);
            const handle = {
                raw: page,
                async goto(url) {
                    await page.goto(url);
                    await page.evaluate(installCatchers);
                },
                evaluate: (fn, arg) => page.evaluate(fn, arg),
                waitFor: (fn, arg, timeout) => poll(handle.evaluate, fn, arg, timeout),
                async setFiles(selector, files) {
                    const input = await page.$(selector);
                    await input.uploadFile(...files);
                },
                press: (key) => page.keyboard.press(key === 'Space' ? ' ' : key),
                click: (selector) => page.click(selector),
                select: (selector, value) => page.select(selector, value),
                screenshot: (file, fullPage) => page.screenshot({ path: file, fullPage }),
                download: (trigger) => caughtDownload(handle, trigger),
                problems: () => pageProblems(handle, problems),
                close: () => page.close(),
            };
            return handle;
        },
        close: () => browser.close(),
    };
}

// ---- WebKitGTK -------------------------------------------------------------------------

function freePort() {
    return new Promise((resolve, reject) => {
        const server = net.createServer();
        server.on('error', reject);
        server.listen(0, '127.0.0.1', () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

async function webdriverUp(port, driverProcess) {
    for (let tries = 0; tries < 100; ++tries) {
        if (driverProcess.exitCode !== null)
            throw new Error(`WebKitWebDriver ended with status ${driverProcess.exitCode}`);
        const up = await new Promise((resolve) => {
            const socket = net.connect(port, '127.0.0.1', () => {
                socket.end();
                resolve(true);
            });
            socket.on('error', () => resolve(false));
        });
        if (up)
            return;
        await sleep(100);
    }
    throw new Error(`WebKitWebDriver does not answer on port ${port}`);
}

async function webkit(options) {
    const { Builder, By, Key } = load(options.modules, 'selenium-webdriver');
    const port = await freePort();
    const driverProcess = childProcess.spawn(options.webkitdriver, [`--port=${port}`, '--host=127.0.0.1'],
        { stdio: ['ignore', 'ignore', 'inherit'] });
    const sessions = [];
    const keys = { Tab: Key.TAB, Enter: Key.ENTER, Space: Key.SPACE };
    try {
        await webdriverUp(port, driverProcess);
    } catch (error) {
        driverProcess.kill();
        throw error;
    }
    return {
        name: 'webkit',
        async newPage({ viewport } = {}) {
            const driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
                browserName: 'MiniBrowser',
                'webkitgtk:browserOptions': { binary: options.minibrowser, args: ['--automation'] },
            }).build();
            sessions.push(driver);
            if (viewport)
                await driver.manage().window().setRect({ width: viewport.width, height: viewport.height });
            const handle = {
                raw: driver,
                async goto(url) {
                    await driver.get(url);
                    await handle.evaluate(installCatchers);
                },
                // A WebDriver runs a function body: the test's function is
                // sent as its source, with its argument.
                evaluate: (fn, arg) => driver.executeScript(`return (${fn}).apply(null, arguments);`, arg),
                waitFor: (fn, arg, timeout) => poll(handle.evaluate, fn, arg, timeout),
                async setFiles(selector, files) {
                    const input = await driver.findElement(By.css(selector));
                    await input.sendKeys(files.join('\n'));
                },
                press: (key) => driver.actions().sendKeys(keys[key] || key).perform(),
                click: async (selector) => (await driver.findElement(By.css(selector))).click(),
                select: async (selector, value) =>
                    (await driver.findElement(By.css(`${selector} option[value="${value}"]`))).click(),
                async screenshot(file) {
                    fs.writeFileSync(file, Buffer.from(await driver.takeScreenshot(), 'base64'));
                },
                download: (trigger) => caughtDownload(handle, trigger),
                problems: () => pageProblems(handle, []),
                close: async () => {
                    await driver.quit();
                    sessions.splice(sessions.indexOf(driver), 1);
                },
            };
            return handle;
        },
        async close() {
            for (const driver of sessions.splice(0))
                await driver.quit().catch(() => {});
            driverProcess.kill();
        },
    };
}

async function openBrowser(kind, options) {
    const open = { chromium, firefox, webkit }[kind];
    if (!open)
        throw new Error(`no browser ${kind}`);
    return open(options);
}

module.exports = { openBrowser, installCatchers, Missing };
