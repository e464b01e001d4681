// The browser build in headless Chromium: screen, keys, full screen, stock in the browser, the ends.
//
// Usage: node browser_test.mjs SITE_DIR NATIVE_BOOKSHOP
// Serves the site folder on 127.0.0.1, types into the page and compares its screen pixel for
// pixel with the headless display's screenshot after the same keys (NATIVE_BOOKSHOP).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';

import {headlessScreen, kHeight, kWidth, newPage, openPage as openSite, pngPixels, programWaits,
        record, screenPlace, siteSuite, stockInPage, type as typeInto} from './support.mjs';

let page;

const suite = siteSuite('browser_test', async () => {
    page = await newPage(suite.browser);
    await page.setViewport({width: 1400, height: 1100});
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
});
const {nativeBookshop, scratch} = suite;
const downloads = path.join(scratch, 'downloads');
fs.mkdirSync(downloads);

async function assertSameScreen(name, keysSoFar, stock) {
    await suite.assertSameScreen(page, name, keysSoFar, stock);
}

async function type(keys) {
    await typeInto(page, keys);
}

async function openPage() {
    return openSite(page, suite.server.url);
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

// Presses `key` with `modifier` held (none when it is null).
async function pressWith(modifier, key) {
    if (modifier) await page.keyboard.down(modifier);
    await page.keyboard.press(key);
    if (modifier) await page.keyboard.up(modifier);
}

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
    await programWaits(page);
    assert.deepEqual(await stockInPage(page), record('ab\x82', 'cd', 5));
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
    assert.deepEqual(await stockInPage(page), record('ab\x82', 'cd', 5));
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
    assert.deepEqual(await stockInPage(page), replacement);
});

test('Modify and Delete are kept across a reload', async () => {
    await openPage();
    assert.deepEqual(await stockInPage(page),
                     Buffer.concat([record('ef', 'gh', 1), record('ij', 'kl', -2)]));
    await type('  4\nij\n\nmn op 3\ny\n');
    await type('5\nef\n ');
    await programWaits(page);
    await openPage();
    assert.deepEqual(await stockInPage(page), record('mn', 'op', 3));
    assert.deepEqual(await page.evaluate(() => FS.readdir('/stock')), ['.', '..', 'book']);
});

test('Exit shows the ended line, and the restart button brings the opening back', async () => {
    await type('  6\n');
    await assertSameScreen('exit-question', '  6\n');
    // Ctrl+F5 downloads the screen as a PNG and never reaches the program (had it, the
    // question would have taken its 0 and the next screen would differ).
    await pressWith('Control', 'F5');
    const screenshot = await downloaded('bookshop-0001.png');
    assert.ok(pngPixels(screenshot).equals(
        headlessScreen(nativeBookshop, scratch, 'exit-question', '  6\n')));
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

// The screen's place once it stops moving (a layout follows each resize of the page).
async function settledScreenPlace() {
    let place = await screenPlace(page);
    for (let tries = 0; tries < 50; ++tries) {
        await new Promise((resolve) => setTimeout(resolve, 100));
        const now = await screenPlace(page);
        if (JSON.stringify(now) === JSON.stringify(place)) return now;
        place = now;
    }
    return place;
}

test('Alt+Enter toggles full screen, the screen as large as fits, and never reaches the program',
     async () => {
    // Go on from the title above: had Enter reached the program, the credits would show.
    const inWindow = await settledScreenPlace();
    await pressWith('Alt', 'Enter');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    const full = await settledScreenPlace();
    assert.equal(full.fullScreen, 'stage');
    assert.ok(Math.abs(full.width * kHeight - full.height * kWidth) < kWidth, 'not 4:3');
    assert.ok(full.width >= 0.85 * full.pageWidth || full.height >= 0.85 * full.pageHeight,
              `${full.width}x${full.height} fills too little of ${full.pageWidth}x${full.pageHeight}`);
    assert.ok(Math.abs(full.left - (full.pageWidth - full.width) / 2) <= 0.5, 'not centred');
    assert.ok(Math.abs(full.top - (full.pageHeight - full.height) / 2) <= 0.5, 'not centred');
    await assertSameScreen('title-full-screen', '');

    await pressWith('Alt', 'Enter');
    await page.waitForFunction(() => document.fullscreenElement === null);
    // Back where it was on the page, though leaving full screen may scroll the page.
    const onPage = (place) => ({...place, left: place.left + place.scrollX,
                                top: place.top + place.scrollY, scrollX: 0, scrollY: 0});
    assert.deepEqual(onPage(await settledScreenPlace()), onPage(inWindow));
    await assertSameScreen('title-window-again', '');
});

test('cursor and function keys give 0 and their scan code, Alt with a letter or digit too, ' +
     'Ctrl with a letter its control code', async () => {
    // Keys pressed here are caught before they reach the program, whose state stays as it is.
    await page.evaluate(() => {
        window.caughtKeys = [];
        window.passKey = BookshopWeb.deliver;
        BookshopWeb.deliver = (bytes) => window.caughtKeys.push(bytes);
    });
    const cases = [
        ['Alt', 'a', [0, 30]], ['Alt', 'q', [0, 16]], ['Alt', 'm', [0, 50]],
        ['Alt', 'z', [0, 44]], ['Alt', '1', [0, 120]], ['Alt', '9', [0, 128]],
        ['Alt', '0', [0, 129]], ['Control', 'a', [1]], ['Control', 'c', [3]],
        ['Control', 'z', [26]], ['Alt', 'ArrowUp', [0, 72]], ['Control', 'Enter', [13]],
        [null, 'ArrowUp', [0, 72]], [null, 'ArrowDown', [0, 80]], [null, 'ArrowLeft', [0, 75]],
        [null, 'ArrowRight', [0, 77]], [null, 'Home', [0, 71]], [null, 'End', [0, 79]],
        [null, 'PageUp', [0, 73]], [null, 'PageDown', [0, 81]], [null, 'Insert', [0, 82]],
        [null, 'Delete', [0, 83]], [null, 'F1', [0, 59]], [null, 'F10', [0, 68]],
        [null, 'F11', [0, 133]], [null, 'F12', [0, 134]], [null, 'Enter', [13]],
        [null, 'Backspace', [8]], [null, 'Escape', [27]], [null, 'Tab', [9]],
    ];
    for (const [modifier, key] of cases) await pressWith(modifier, key);
    const caught = await page.evaluate(() => {
        BookshopWeb.deliver = window.passKey;
        return window.caughtKeys;
    });
    assert.deepEqual(caught, cases.map(([, , bytes]) => bytes));

    // As the program takes them: Alt+X at the exit question is an extended key, which leads
    // back to the menu, as the headless display's 0 and 45 do.
    await type('  6\n');
    await pressWith('Alt', 'x');
    await assertSameScreen('exit-alt-x', '  6\n\0-');
});

test('a Buy that the browser\'s storage refuses leaves the kept stock, which the next read shows',
     async () => {
    // Go on from the menu above. The storage refuses the Buy's write back.
    const said = [];
    page.on('console', (message) => said.push(message.text()));
    await page.evaluate(() => {
        const transaction = IDBDatabase.prototype.transaction;
        IDBDatabase.prototype.transaction = function(stores, mode, options) {
            if (mode !== 'readwrite') return transaction.call(this, stores, mode, options);
            IDBDatabase.prototype.transaction = transaction;
            throw new DOMException('refused by the test', 'QuotaExceededError');
        };
    });
    await type('1\nqq rr 7\n');
    await programWaits(page);
    assert.ok(said.some((text) => text.includes('refused by the test')), said.join('\n'));
    assert.deepEqual(await stockInPage(page),
                     Buffer.concat([record('mn', 'op', 3), record('qq', 'rr', 7)]));
    // The record the program added in memory goes as the menu reads the stock again.
    await type(' y\n');
    await programWaits(page);
    assert.deepEqual(await stockInPage(page), record('mn', 'op', 3));
});
