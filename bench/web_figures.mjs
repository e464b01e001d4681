// The browser build's figures: page load to first frame, the opening's length, the service
// worker's cost and a second visit's load from its cache, the stored stock's load before each
// read, the files served.
//
// Usage: node bench/web_figures.mjs [SITE_DIR]   (build-web/site; RUNS=5 by default)
// Serves SITE_DIR at / on 127.0.0.1 and opens the page RUNS times in headless Chromium, each
// time in a new browser context (empty cache, empty storage). Beside each load, a blank page of
// the same server fetches the same files: load to first frame is shown against that fetch, and
// the opening against the 2.81 s its delays add up to. Each first visit then waits for the
// service worker to keep the build (its cost: the time from the title to the build kept, and
// the bytes it fetched), and a second visit in the same context loads from that cache, shown
// against the first. A last page saves a stock of a million records and loads it, as the
// program does before every read, RUNS times with nothing changed since the last load, shown
// against a load of the whole stock (as after another tab's change). Needs the npm packages
// of tests/web (make tests/web/node_modules).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const repository = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const {kRecordSize, kTypes, launchBrowser} =
    await import(path.join(repository, 'tests/web/support.mjs'));

const buildWeb = path.resolve(process.argv[2] ?? path.join(repository, 'build-web/site'));
const runs = Number(process.env.RUNS ?? 5);
assert.ok(Number.isInteger(runs) && runs > 0, 'RUNS must be a whole number above 0');
assert.ok(fs.existsSync(path.join(buildWeb, 'index.html')),
          `${buildWeb}/index.html is missing: run "make web" first`);

const kOpeningDelaysMs = 2810;
const kStockRecords = 1000000;
const served = fs.readdirSync(buildWeb).filter((name) => path.extname(name) in kTypes).sort();
// What the page loads before its first frame: the page, its script, the program and its data.
const loaded = ['index.html', 'page.js', 'bookshop.js', 'bookshop.wasm', 'bookshop.data'];
let workerBytes = 0;  // served to the service worker, whose requests ask for no cached copy
const kBlankPage = 'blank.html';  // the page of the fetch beside each load, not a file

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname.slice(1) || 'index.html';
    if (name === kBlankPage) {
        response.writeHead(200, {'Content-Type': 'text/html'}).end('<!doctype html>');
        return;
    }
    if (!served.includes(name)) {
        response.writeHead(404).end();
        return;
    }
    response.writeHead(200, {'Content-Type': kTypes[path.extname(name)]});
    if (request.headers['cache-control'] === 'no-cache') {
        workerBytes += fs.statSync(path.join(buildWeb, name)).size;
    }
    fs.createReadStream(path.join(buildWeb, name)).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bookshop-web-figures-'));
const browser = await launchBrowser(profile);

// The page in a new context: when the first frame was shown and the title first waited; then
// how long after the title the service worker had the build kept, with the bytes it fetched;
// then a second visit's first frame, from the service worker's cache.
async function loadPage() {
    const context = await browser.createBrowserContext();
    const visit = async (page) => {
        await page.goto(`${origin}/`);
        await page.waitForFunction(() => Module.firstKeyWaitMs !== undefined, {timeout: 60000});
        return page.evaluate(() => [Module.firstFrameMs, Module.firstKeyWaitMs]);
    };
    const first = await context.newPage();
    const bytesBefore = workerBytes;
    const [firstFrameMs, titleMs] = await visit(first);
    const keptMs = await first.evaluate(async () => {
        await navigator.serviceWorker.ready;
        while (navigator.serviceWorker.controller === null) {
            await new Promise((resolve) => setTimeout(resolve, 5));
        }
        return performance.now();
    });
    const keptBytes = workerBytes - bytesBefore;
    await first.close();
    const [secondFrameMs] = await visit(await context.newPage());
    await context.close();
    return {firstFrameMs, openingMs: titleMs - firstFrameMs, workerMs: keptMs - titleMs,
            keptBytes, secondFrameMs};
}

// The same files fetched by a blank page in a new context, from the start of its navigation.
async function fetchFiles() {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(`${origin}/${kBlankPage}`);
    const fetchMs = await page.evaluate(async (names) => {
        const start = performance.now();
        await Promise.all(names.map((name) => fetch(name).then((reply) => reply.arrayBuffer())));
        return performance.now() - start;
    }, loaded);
    await context.close();
    return fetchMs;
}

// The stored stock's load, RUNS times: with nothing changed since the last one, and whole.
async function loadStoredStock() {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(`${origin}/`);
    await page.waitForFunction(() => Module.firstKeyWaitMs !== undefined, {timeout: 60000});
    const times = await page.evaluate(async (bytes, runs) => {
        await BookshopStock.changeUnderLock(() => FS.writeFile('/stock/book', new Uint8Array(bytes)));
        const unchanged = [];
        const whole = [];
        for (let run = 0; run < runs; ++run) {
            let start = performance.now();
            await BookshopStock.load();
            unchanged.push(performance.now() - start);
            BookshopStock.inMemory = null;  // memory no longer known to be the stored stock
            start = performance.now();
            await BookshopStock.load();
            whole.push(performance.now() - start);
        }
        return {unchanged, whole};
    }, kStockRecords * kRecordSize, runs);
    await context.close();
    return times;
}

const firstFrames = [];
const openings = [];
const fetches = [];
const workerTimes = [];
const keptBytes = [];
const secondFrames = [];
let loads;
try {
    for (let run = 0; run < runs; ++run) {
        const load = await loadPage();
        firstFrames.push(load.firstFrameMs);
        openings.push(load.openingMs);
        workerTimes.push(load.workerMs);
        keptBytes.push(load.keptBytes);
        secondFrames.push(load.secondFrameMs);
        fetches.push(await fetchFiles());
    }
    loads = await loadStoredStock();
} finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
}

console.log(`bookshop in headless Chromium, ${runs} runs, medians:`);
console.log(`  page load to first frame  ${median(firstFrames).toFixed(0).padStart(6)} ms` +
            `   fetching the files alone ${median(fetches).toFixed(0)} ms` +
            `   ratio ${(median(firstFrames) / median(fetches)).toFixed(1)}`);
console.log(`  the opening to the title  ${(median(openings) / 1000).toFixed(2).padStart(6)} s ` +
            `   its delays ${(kOpeningDelaysMs / 1000).toFixed(2)} s` +
            `   ratio ${(median(openings) / kOpeningDelaysMs).toFixed(3)}`);
console.log(`  service worker, first visit ${median(workerTimes).toFixed(0).padStart(5)} ms` +
            ` from the title to the build kept, ${median(keptBytes)} bytes fetched`);
console.log(`  second visit, from cache  ${median(secondFrames).toFixed(0).padStart(6)} ms` +
            `   first visit ${median(firstFrames).toFixed(0)} ms` +
            `   ratio ${(median(secondFrames) / median(firstFrames)).toFixed(2)}`);
console.log(`  stored stock loaded, ${kStockRecords} records, unchanged ` +
            `${median(loads.unchanged).toFixed(1)} ms   whole ` +
            `${median(loads.whole).toFixed(1)} ms` +
            `   ratio ${(median(loads.unchanged) / median(loads.whole)).toFixed(3)}`);
console.log('files served (bytes, and gzip -9 for a server that compresses):');
let total = 0;
let totalCompressed = 0;
for (const name of served) {
    const bytes = fs.readFileSync(path.join(buildWeb, name));
    const compressed = zlib.gzipSync(bytes, {level: 9}).length;
    total += bytes.length;
    totalCompressed += compressed;
    console.log(`  ${name.padEnd(22)} ${String(bytes.length).padStart(9)} ` +
                `${String(compressed).padStart(9)}`);
}
console.log(`  ${'total'.padEnd(22)} ${String(total).padStart(9)} ` +
            `${String(totalCompressed).padStart(9)}`);
