// The browser build in headless Chromium: screen, full screen, stock in the browser, the ends.
//
// Usage: node browser_test.mjs BUILD_WEB_DIR NATIVE_BOOKSHOP
// Serves BUILD_WEB_DIR on 127.0.0.1, types into the page and compares its canvas pixel for
// pixel with the headless display's screenshot after the same keys (NATIVE_BOOKSHOP).
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';

import puppeteer from 'puppeteer-core';

const [buildWeb, nativeBookshop] = process.argv.slice(2).map((given) => path.resolve(given));
assert.ok(buildWeb && nativeBookshop, 'usage: browser_test.mjs BUILD_WEB_DIR NATIVE_BOOKSHOP');
assert.ok(fs.existsSync(path.join(buildWeb, 'bookshop.html')),
          `${buildWeb}/bookshop.html is missing: run "make web" first`);

const kRecordSize = 42;
const kWidth = 640;
const kHeight = 480;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'bookshop-web-test-'));
const downloads = path.join(scratch, 'downloads');
fs.mkdirSync(downloads);
const kTypes = {
    '.html': 'text/html',
    '.js': 'text/javascript',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
};

let server;
let browser;
let page;
let pageUrl;

// The 42 bytes of a record: title and author as 20 zero-padded bytes, copies little-endian.
function record(title, author, copies) {
    const bytes = Buffer.alloc(kRecordSize);
    bytes.write(title, 0, 'latin1');
    bytes.write(author, 20, 'latin1');
    bytes.writeInt16LE(copies, 40);
    return bytes;
}

// The headless display's screen after `keys` (the program then ends for want of keys), as
// RGBA bytes. `stock` is the "book" file it starts with, if any.
function headlessScreen(name, keys, stock) {
    const directory = fs.mkdtempSync(path.join(scratch, 'headless-'));
    if (stock) fs.writeFileSync(path.join(directory, 'book'), stock);
    const screenshot = path.join(scratch, `${name}-headless.png`);
    const run = spawnSync(nativeBookshop, [], {
        cwd: directory,
        input: Buffer.from(keys, 'latin1'),  // one byte a key, as the headless display reads
        env: {...process.env, BOOKSHOP_DISPLAY: 'headless', BOOKSHOP_SCREENSHOT: screenshot},
    });
    assert.equal(run.status, 3, `headless run "${name}": ${run.stderr}`);
    return execFileSync('convert', [screenshot, '-depth', '8', 'rgba:-'], {maxBuffer: 1 << 24});
}

// The canvas as RGBA bytes, once the program waits for a key and has taken every typed one.
async function canvasScreen(name) {
    await page.waitForFunction(() => Module.waitingForKey && BookshopWeb.keys.length === 0);
    await page.screenshot({path: path.join(scratch, `${name}-page.png`)});
    const base64 = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let text = '';
        for (let at = 0; at < pixels.length; at += 0x8000) {
            text += String.fromCharCode.apply(null, pixels.subarray(at, at + 0x8000));
        }
        return btoa(text);
    });
    return Buffer.from(base64, 'base64');
}

async function assertSameScreen(name, keysSoFar, stock) {
    const expected = headlessScreen(name, keysSoFar, stock);
    const shown = await canvasScreen(name);
    assert.equal(shown.length, kWidth * kHeight * 4);
    if (!shown.equals(expected)) {
        let differing = 0;
        for (let i = 0; i < shown.length; ++i) differing += shown[i] !== expected[i] ? 1 : 0;
        assert.fail(`${name}: ${differing} bytes differ from the headless screenshot`);
    }
}

// Types keys as the headless display reads them: "\n" is Enter, other bytes are characters.
async function type(keys) {
    for (const key of keys) {
        await page.keyboard.press(key === '\n' ? 'Enter' : key);
    }
}

async function openPage() {
    await page.goto(pageUrl);
    await page.waitForFunction(() => Module.firstFrameMs !== undefined, {timeout: 30000});
    await page.waitForFunction(() => Module.waitingForKey, {timeout: 30000});
    const [firstFrameMs, titleMs] =
        await page.evaluate(() => [Module.firstFrameMs, Module.firstKeyWaitMs]);
    return {loadToFirstFrameMs: firstFrameMs, openingMs: titleMs - firstFrameMs};
}

async function stockInPage() {
    return Buffer.from(await page.evaluate(() => {
        const stock = '/stock/book';
        return FS.analyzePath(stock).exists ? Array.from(FS.readFile(stock)) : [];
    }));
}

// The path of the downloaded file `name`, once it is there (at most 5 s).
async function downloaded(name) {
    const file = path.join(downloads, name);
    for (let tries = 0; tries < 100 && !fs.existsSync(file); ++tries) {
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return file;
}

async function downloadStock() {
    fs.rmSync(path.join(downloads, 'book'), {force: true});
    await page.click('#download-stock');
    return fs.readFileSync(await downloaded('book'));
}

// Chooses `name` holding `bytes` through Upload stock; returns the page's message about it.
async function uploadRefused(name, bytes) {
    const file = path.join(scratch, name);
    fs.writeFileSync(file, bytes);
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#upload-stock')]);
    await chooser.accept([file]);
    await page.waitForFunction(() => document.getElementById('message').textContent !== '');
    return page.$eval('#message', (element) => element.textContent);
}

// Where the screen's pixels are on the page (the canvas's content box), the page's size, and
// the id of the element in full screen, if any.
async function screenPlace() {
    return page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const box = canvas.getBoundingClientRect();
        const style = getComputedStyle(canvas);
        const padding = (side) => parseFloat(style.getPropertyValue(`padding-${side}`));
        return {
            left: box.left + padding('left'),
            top: box.top + padding('top'),
            width: box.width - padding('left') - padding('right'),
            height: box.height - padding('top') - padding('bottom'),
            pageWidth: window.innerWidth,
            pageHeight: window.innerHeight,
            fullScreen: document.fullscreenElement ? document.fullscreenElement.id : null,
        };
    });
}

async function pressAltEnter() {
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
}

before(async () => {
    server = http.createServer((request, response) => {
        const name = path.basename(new URL(request.url, 'http://127.0.0.1').pathname);
        const file = path.join(buildWeb, name);
        if (!(path.extname(name) in kTypes) || !fs.existsSync(file)) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, {'Content-Type': kTypes[path.extname(name)]});
        fs.createReadStream(file).pipe(response);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    pageUrl = `http://127.0.0.1:${server.address().port}/bookshop.html`;

    const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                   '--disable-background-networking', '--disable-component-update',
                   '--disable-sync', '--window-size=1400,1100'];
    if (process.getuid() === 0) flags.push('--no-sandbox');
    browser = await puppeteer.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        userDataDir: path.join(scratch, 'profile'),
        args: flags,
    });
    page = await browser.newPage();
    await page.setViewport({width: 1400, height: 1100});
    page.on('pageerror', (error) => console.error('page error:', error.message));
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
});

after(async () => {
    if (browser) await browser.close();
    if (server) server.close();
    // The page's screenshots stay for a look when something failed.
    if (process.exitCode) {
        console.log(`page and headless screenshots in ${scratch}`);
    } else if (!process.env.BOOKSHOP_KEEP_SCREENS) {
        fs.rmSync(scratch, {recursive: true, force: true});
    }
});

test('the opening, credits and menu appear as the headless display shows them', async () => {
    const times = await openPage();
    // For the record, not a check (a loaded machine draws slower); the delays add to 2.81 s.
    console.log(`page load to first frame: ${times.loadToFirstFrameMs.toFixed(0)} ms; ` +
                `opening to the title: ${(times.openingMs / 1000).toFixed(2)} s`);
    await assertSameScreen('title', '');
    await type(' ');
    await assertSameScreen('credits', ' ');
    await type(' ');
    await assertSameScreen('menu', '  ');
    // A character beyond ASCII arrives as its code page 437 byte (\x82 is é).
    await type('1\nab');
    await page.evaluate(() => document.dispatchEvent(new KeyboardEvent('keydown', {key: 'é'})));
    await type(' cd');
    await assertSameScreen('buy-typing', '  1\nab\x82 cd');
});

test('a bought record is kept across a reload and listed by Show all', async () => {
    // Go on from the Buy screen above: copies, a key, "y" back to the menu.
    await type(' 5\n y\n');
    await page.waitForFunction(() => Module.waitingForKey && BookshopWeb.keys.length === 0);
    assert.deepEqual(await stockInPage(), record('ab\x82', 'cd', 5));
    await openPage();
    await type('  2\n');
    await assertSameScreen('show-all', '  2\n', record('ab\x82', 'cd', 5));
    // A "no" at Show all's continue prompt ends the program: the page says so.
    await type('\nn\n');
    await page.waitForSelector('#restart', {visible: true});
    assert.equal(await page.$eval('#message', (element) => element.textContent),
                 'The program has ended.');
});

test('Download stock gives the stock file; an upload of a partial record is refused', async () => {
    assert.deepEqual(await downloadStock(), record('ab\x82', 'cd', 5));
    const refusal = await uploadRefused('hundred-bytes', Buffer.alloc(100, 0x41));
    assert.match(refusal, /not a whole number of 42-byte records\. The stock is unchanged\./);
    assert.deepEqual(await stockInPage(), record('ab\x82', 'cd', 5));
    assert.deepEqual(await downloadStock(), record('ab\x82', 'cd', 5));

    // A whole number of records replaces the stock after the confirmation, and the program
    // starts again with it.
    const replacement = Buffer.concat([record('ef', 'gh', 1), record('ij', 'kl', -2)]);
    let question = '';
    page.once('dialog', (dialog) => {
        question = dialog.message();
        dialog.accept();
    });
    const file = path.join(scratch, 'two-records');
    fs.writeFileSync(file, replacement);
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#upload-stock')]);
    await Promise.all([page.waitForNavigation(), chooser.accept([file])]);
    assert.match(question, /the 2 records of "two-records"/);
    await page.waitForFunction(() => Module.waitingForKey, {timeout: 30000});
    assert.deepEqual(await stockInPage(), replacement);
});

test('Modify and Delete are kept across a reload', async () => {
    await openPage();
    assert.deepEqual(await stockInPage(),
                     Buffer.concat([record('ef', 'gh', 1), record('ij', 'kl', -2)]));
    await type('  4\nij\n\nmn op 3\ny\n');
    await type('5\nef\n ');
    await page.waitForFunction(() => Module.waitingForKey && BookshopWeb.keys.length === 0);
    await openPage();
    assert.deepEqual(await stockInPage(), record('mn', 'op', 3));
    assert.deepEqual(await page.evaluate(() => FS.readdir('/stock')), ['.', '..', 'book']);
});

test('Exit shows the ended line, and the restart button brings the opening back', async () => {
    await type('  6\n');
    await assertSameScreen('exit-question', '  6\n');
    // Ctrl+F5 downloads the screen as a PNG and never reaches the program (had it, the
    // question would have taken its 0 and the next screen would differ).
    await page.keyboard.down('Control');
    await page.keyboard.press('F5');
    await page.keyboard.up('Control');
    const screenshot = await downloaded('bookshop-0001.png');
    assert.ok(execFileSync('convert', [screenshot, '-depth', '8', 'rgba:-'], {maxBuffer: 1 << 24})
                  .equals(headlessScreen('exit-question', '  6\n')));
    // A cursor key (0 and its scan code) abandons the exit: back to the menu.
    await page.keyboard.press('ArrowUp');
    await assertSameScreen('exit-abandoned', '  6\n\0H');
    await type('6\n  ');
    await page.waitForSelector('#restart', {visible: true});
    assert.equal(await page.$eval('#message', (element) => element.textContent),
                 'The program has ended.');
    await page.screenshot({path: path.join(scratch, 'ended-page.png')});
    await Promise.all([page.waitForNavigation(), page.click('#restart')]);
    await page.waitForFunction(() => Module.waitingForKey, {timeout: 30000});
    await assertSameScreen('title-again', '');
});

test('Alt+Enter toggles full screen at a whole scale and never reaches the program', async () => {
    // Go on from the title above: had Enter reached the program, the credits would show.
    const inWindow = await screenPlace();
    await pressAltEnter();
    await page.waitForFunction(() => document.fullscreenElement !== null);
    const full = await screenPlace();
    assert.equal(full.fullScreen, 'screen');
    const scale = full.width / kWidth;
    assert.ok(Number.isInteger(scale) && scale >= 1, `full screen scale ${scale}`);
    assert.equal(full.height, kHeight * scale);
    assert.ok(kWidth * (scale + 1) > full.pageWidth || kHeight * (scale + 1) > full.pageHeight,
              `scale ${scale} is not the largest that fits ${full.pageWidth}x${full.pageHeight}`);
    assert.ok(Math.abs(full.left - (full.pageWidth - full.width) / 2) <= 0.5, 'not centred');
    assert.ok(Math.abs(full.top - (full.pageHeight - full.height) / 2) <= 0.5, 'not centred');
    await assertSameScreen('title-full-screen', '');

    await pressAltEnter();
    await page.waitForFunction(() => document.fullscreenElement === null);
    assert.deepEqual(await screenPlace(), inWindow);
    await assertSameScreen('title-window-again', '');
});
