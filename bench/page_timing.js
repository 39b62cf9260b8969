'use strict';
// Times the web page in headless chromium, as a user meets it: from opening
// the page to its being ready, from choosing a kit to its table shown (the
// conversion), and from clicking "Download zip" to the zip saved. Each run
// opens the page afresh. Writes JSON: { ready_ms, conversion_ms, zip_ms },
// one figure a run each, and the zip's size.
//
//   node page_timing.js PAGE KIT RUNS MODULES CHROMIUM OUT.json
// Exits 77 when playwright-core can't be loaded.

const fs = require('node:fs');
const path = require('node:path');

async function main() {
    const [pageFile, kit, runs, modules, chromiumPath, out] = process.argv.slice(2);
    let chromium;
    try {
        ({ chromium } = require(path.join(path.resolve(modules), 'playwright-core')));
    } catch (error) {
        console.log(`page timing skipped: playwright-core not found in ${modules}: ${error.message}`);
        process.exit(77);
    }
    const browser = await chromium.launch({ executablePath: chromiumPath, args: ['--no-sandbox'] });
    const result = { ready_ms: [], conversion_ms: [], zip_ms: [], zip_bytes: 0 };
    try {
        for (let run = 0; run < Number(runs); ++run) {
            const context = await browser.newContext({ acceptDownloads: true });
            const page = await context.newPage();
            await page.goto('file://' + path.resolve(pageFile));
            await page.waitForSelector('body[data-ready="true"]', { timeout: 60000 });
            // The page's own clock starts when it is opened.
            result.ready_ms.push(await page.evaluate(() => window.zeverive.timings.ready));
            await page.setInputFiles('#kit-files', [kit]);
            await page.waitForFunction(() => Number(document.body.dataset.conversions || 0) > 0, null,
                { timeout: 600000 });
            const state = await page.evaluate(() => ({
                ...window.zeverive.timings, status: document.getElementById('status').textContent }));
            if (!/^Done: every kit converted completely/.test(state.status))
                throw new Error(`the page did not convert ${kit}: ${state.status}`);
            result.conversion_ms.push(state.tableShown - state.chosen);
            const clicked = Date.now();
            const [download] = await Promise.all([page.waitForEvent('download', { timeout: 600000 }),
                                                  page.click('#download')]);
            const saved = await download.path();
            result.zip_ms.push(Date.now() - clicked);
            result.zip_bytes = fs.statSync(saved).size;
            await context.close();
        }
    } finally {
        await browser.close();
    }
    fs.writeFileSync(out, JSON.stringify(result));
}

main().catch((error) => {
    console.error(error.stack || String(error));
    process.exit(1);
});
