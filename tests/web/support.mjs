// What the browser tests share: the site's server, headless Chromium, the headless display's
// screenshots to compare with, and reading the page's screen and stock.
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {after, before} from 'node:test';

import puppeteer, {KnownDevices} from 'puppeteer-core';

export const kRecordSize = 42;
export const kWidth = 640;
export const kHeight = 480;

// The content type of each kind of file the site serves.
export const kTypes = {
    '.html': 'text/html',
    '.js': 'text/javascript',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.png': 'image/png',
    '.webmanifest': 'application/manifest+json',
};

// The test's arguments: the site folder of the browser build and the native program.
export function testArguments(script) {
    const [site, nativeBookshop] = process.argv.slice(2).map((given) => path.resolve(given));
    assert.ok(site && nativeBookshop, `usage: ${script} SITE_DIR NATIVE_BOOKSHOP`);
    assert.ok(fs.existsSync(path.join(site, 'index.html')),
              `${site}/index.html is missing: run "make web" first`);
    return {site, nativeBookshop};
}

export function scratchDirectory(name) {
    return fs.mkdtempSync(path.join(os.tmpdir(), `bookshop-web-${name}-`));
}

// Serves a site folder at / on 127.0.0.1, as make run-web does; `root` may change between
// loads (a new build), `requests` lists every file asked for and `bytes` counts the bytes of
// the files served. With `hang` set it takes every request and never answers, as a shop's
// Wi-Fi can.
export async function startServer(root) {
    const server = {root, requests: [], bytes: 0, hang: false};
    server.http = http.createServer((request, response) => {
        const name = new URL(request.url, 'http://127.0.0.1').pathname.slice(1) || 'index.html';
        server.requests.push(name);
        if (server.hang) return;
        const file = path.join(server.root, name);
        if (name.includes('/') || !(path.extname(name) in kTypes) || !fs.existsSync(file)) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, {'Content-Type': kTypes[path.extname(name)]});
        server.bytes += fs.statSync(file).size;
        fs.createReadStream(file).pipe(response);
    });
    await new Promise((resolve) => server.http.listen(0, '127.0.0.1', resolve));
    const port = server.http.address().port;
    server.url = `http://127.0.0.1:${port}/`;
    server.close = () => {
        server.http.close();
        server.http.closeAllConnections();
    };
    // Back on the same port (the same origin), as after a network outage.
    server.reopen = () => new Promise((resolve) => server.http.listen(port, '127.0.0.1', resolve));
    return server;
}

export async function launchBrowser(profile) {
    const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                   '--disable-background-networking', '--disable-component-update',
                   '--disable-sync', '--window-size=1400,1100'];
    if (process.getuid?.() === 0) flags.push('--no-sandbox');
    return puppeteer.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        userDataDir: profile,
        args: flags,
    });
}

export const devices = KnownDevices;

// A new page of a browser or a browser context, which says its uncaught errors on the console.
export async function newPage(owner) {
    const page = await owner.newPage();
    page.on('pageerror', (error) => console.error('page error:', error.message));
    return page;
}

// The 42 bytes of a record: title and author as 20 zero-padded bytes, copies little-endian.
export function record(title, author, copies) {
    const bytes = Buffer.alloc(kRecordSize);
    bytes.write(title, 0, 'latin1');
    bytes.write(author, 20, 'latin1');
    bytes.writeInt16LE(copies, 40);
    return bytes;
}

export function pngPixels(file) {
    return execFileSync('convert', [file, '-depth', '8', 'rgba:-'], {maxBuffer: 1 << 24});
}

// Runs the headless display's program on `keys` (it then ends for want of keys) in a folder
// of its own, which holds `stock` as its "book" file, if given; returns the folder and the
// final screenshot.
function headlessRun(nativeBookshop, scratch, name, keys, stock) {
    const directory = fs.mkdtempSync(path.join(scratch, 'headless-'));
    if (stock) fs.writeFileSync(path.join(directory, 'book'), stock);
    const screenshot = path.join(scratch, `${name}-headless.png`);
    const run = spawnSync(nativeBookshop, [], {
        cwd: directory,
        input: Buffer.from(keys, 'latin1'),  // one byte a key, as the headless display reads
        env: {...process.env, BOOKSHOP_DISPLAY: 'headless', BOOKSHOP_SCREENSHOT: screenshot},
    });
    assert.equal(run.status, 3, `headless run "${name}": ${run.stderr}`);
    return {directory, screenshot};
}

// The headless display's screen after `keys`, as RGBA bytes. `stock` is the "book" file it
// starts with, if any.
export function headlessScreen(nativeBookshop, scratch, name, keys, stock) {
    return pngPixels(headlessRun(nativeBookshop, scratch, name, keys, stock).screenshot);
}

// The stock file that the headless display's program leaves after `keys`, from `stock`.
export function headlessStock(nativeBookshop, scratch, name, keys, stock) {
    const book = path.join(headlessRun(nativeBookshop, scratch, name, keys, stock).directory,
                           'book');
    return fs.existsSync(book) ? fs.readFileSync(book) : Buffer.alloc(0);
}

// Once the program waits for a key and has taken every typed one.
export async function programWaits(page) {
    await page.waitForFunction(() => Module.waitingForKey && BookshopWeb.keys.length === 0,
                               {timeout: 30000});
}

// The program's screen as RGBA bytes, once it waits for a key.
export async function canvasScreen(page, scratch, name) {
    await programWaits(page);
    await page.screenshot({path: path.join(scratch, `${name}-page.png`)});
    const base64 = await page.evaluate(() => {
        const canvas = BookshopWeb.canvas;
        const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let text = '';
        for (let at = 0; at < pixels.length; at += 0x8000) {
            text += String.fromCharCode.apply(null, pixels.subarray(at, at + 0x8000));
        }
        return btoa(text);
    });
    return Buffer.from(base64, 'base64');
}

export function assertSamePixels(name, shown, expected) {
    assert.equal(shown.length, kWidth * kHeight * 4);
    if (!shown.equals(expected)) {
        let differing = 0;
        for (let i = 0; i < shown.length; ++i) differing += shown[i] !== expected[i] ? 1 : 0;
        assert.fail(`${name}: ${differing} bytes differ from the headless screenshot`);
    }
}

// Types keys as the headless display reads them: "\n" is Enter, other bytes are characters.
export async function type(page, keys) {
    for (const key of keys) {
        await page.keyboard.press(key === '\n' ? 'Enter' : key);
    }
}

// Loads the page and waits for the title; returns its start-up times.
export async function openPage(page, url) {
    await page.goto(url);
    await page.waitForFunction(() => Module.firstFrameMs !== undefined, {timeout: 30000});
    await page.waitForFunction(() => Module.waitingForKey, {timeout: 30000});
    const [firstFrameMs, titleMs] =
        await page.evaluate(() => [Module.firstFrameMs, Module.firstKeyWaitMs]);
    return {loadToFirstFrameMs: firstFrameMs, openingMs: titleMs - firstFrameMs};
}

// The stock file as the page's program sees it.
export async function stockInPage(page) {
    return Buffer.from(await page.evaluate(() => {
        const stock = '/stock/book';
        return FS.analyzePath(stock).exists ? Array.from(FS.readFile(stock)) : [];
    }));
}

// Where the screen is in the page's viewport and how far the page is scrolled, and the
// viewport's size.
export async function screenPlace(page) {
    return page.evaluate(() => {
        const box = document.getElementById('screen').getBoundingClientRect();
        const keyboard = document.getElementById('keyboard');
        const keys = keyboard.hidden ? null : keyboard.getBoundingClientRect();
        return {
            left: box.left,
            top: box.top,
            width: box.width,
            height: box.height,
            keyboard: keys && {left: keys.left, top: keys.top, right: keys.right,
                               bottom: keys.bottom},
            pageWidth: document.documentElement.clientWidth,
            pageHeight: document.documentElement.clientHeight,
            scrollX: window.scrollX,
            scrollY: window.scrollY,
            fullScreen: document.fullscreenElement ? document.fullscreenElement.id : null,
        };
    });
}

export function keepOrRemove(scratch) {
    // The page's screenshots stay for a look when something failed.
    if (process.exitCode) {
        console.log(`page and headless screenshots in ${scratch}`);
    } else if (!process.env.BOOKSHOP_KEEP_SCREENS) {
        fs.rmSync(scratch, {recursive: true, force: true});
    }
}

// A test file's site, server and browser: set up before its tests (then `setUp`, if given,
// with the suite), closed after them. `suite.server` and `suite.browser` are there once the
// tests run; `suite.assertSameScreen(page, name, keys, stock)` compares the page's screen,
// once its program waits, with the headless display's after the same `keys` from the title
// (and with the stock file `stock`, if given).
export function siteSuite(name, setUp) {
    const suite = {...testArguments(`${name}.mjs`), scratch: scratchDirectory(name)};
    suite.assertSameScreen = async (page, screenName, keys, stock) => {
        const expected = headlessScreen(suite.nativeBookshop, suite.scratch, screenName, keys,
                                        stock);
        assertSamePixels(screenName, await canvasScreen(page, suite.scratch, screenName), expected);
    };
    before(async () => {
        suite.server = await startServer(suite.site);
        suite.browser = await launchBrowser(path.join(suite.scratch, 'profile'));
        if (setUp) await setUp(suite);
    });
    after(async () => {
        if (suite.browser) await suite.browser.close();
        if (suite.server) suite.server.close();
        keepOrRemove(suite.scratch);
    });
    return suite;
}
