// Two tabs of the page on one stock, as two tills: every change of either is kept.
//
// Usage: node two_tabs_test.mjs SITE_DIR NATIVE_BOOKSHOP
// The tabs share the browser's storage and its Web Locks; each is typed into in turn, so the
// interleaving is fixed. A third page then shows what the stock holds.
import assert from 'node:assert/strict';
import {spawn, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';

import {assertSamePixels, canvasScreen, newPage, openPage, pngPixels, programWaits, record,
        siteSuite, stockInPage, type} from './support.mjs';

let first;
let second;

const suite = siteSuite('two_tabs_test', async () => {
    first = await newPage(suite.browser);
    second = await newPage(suite.browser);
});
const {nativeBookshop, scratch} = suite;

// Types into one tab, in front (a tab behind is slowed down), until its program waits again.
async function typeInto(page, keys) {
    await page.bringToFront();
    await type(page, keys);
    await programWaits(page);
}

async function open(page) {
    await page.bringToFront();
    await openPage(page, suite.server.url);
}

// The stock as a page opened now finds it.
async function storedStock() {
    const third = await newPage(suite.browser);
    await openPage(third, suite.server.url);
    const stock = await stockInPage(third);
    await third.close();
    return stock;
}

test('two tabs buying one record each: a third page\'s Show all lists both', async () => {
    await open(first);
    await open(second);
    // Both tabs are typing their record, from the empty stock, before either stores it.
    await typeInto(first, '  1\naa xx 1');
    await typeInto(second, '  1\nbb yy 2');
    await typeInto(first, '\n');
    await typeInto(second, '\n');
    const both = Buffer.concat([record('aa', 'xx', 1), record('bb', 'yy', 2)]);

    const third = await newPage(suite.browser);
    await openPage(third, suite.server.url);
    await typeInto(third, '  2\n');
    await suite.assertSameScreen(third, 'show-all-of-both', '  2\n', both);
    await third.close();
});

test('two tabs deleting different titles: both deletions hold', async () => {
    // From the Buys above, each tab's "Press a key", "y" back to the menu.
    await typeInto(first, ' y\n1\ncc zz 3\n y\n');
    await typeInto(second, ' y\n');
    assert.deepEqual(await storedStock(), Buffer.concat([
        record('aa', 'xx', 1), record('bb', 'yy', 2), record('cc', 'zz', 3)]));
    await typeInto(first, '5\naa');
    await typeInto(second, '5\nbb');
    await typeInto(first, '\n');
    await typeInto(second, '\n');
    assert.deepEqual(await storedStock(), record('cc', 'zz', 3));
    // The first tab, which deleted before the second, reads the stock as it is now.
    await typeInto(first, ' 2\n');
    await suite.assertSameScreen(first, 'show-all-after-both', '  2\n', record('cc', 'zz', 3));
    await typeInto(first, '\ny\n');
});

// The headless display's screen of a Modify whose record another program deletes while the
// new values are typed: the program's own refusal, from two real processes on one stock.
async function headlessModifyOfDeletedRecord(stock) {
    const directory = fs.mkdtempSync(path.join(scratch, 'headless-pair-'));
    fs.writeFileSync(path.join(directory, 'book'), stock);
    const trace = path.join(scratch, 'modify-trace');
    const screenshot = path.join(scratch, 'modify-refused-headless.png');
    const headless = {...process.env, BOOKSHOP_DISPLAY: 'headless'};
    const modifying = spawn(nativeBookshop, [], {
        cwd: directory,
        env: {...headless, BOOKSHOP_TRACE: trace, BOOKSHOP_SCREENSHOT: screenshot},
        stdio: ['pipe', 'ignore', 'ignore'],
    });
    const ended = new Promise((resolve) => modifying.on('exit', resolve));
    modifying.stdin.write('  4\ncc\n\n');
    for (let tries = 0; !fs.existsSync(trace) ||
                        !fs.readFileSync(trace, 'utf8').includes('Enter the book name');
         ++tries) {
        assert.ok(tries < 200, 'the headless Modify never asked for the new values');
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const deleting = spawnSync(nativeBookshop, [], {cwd: directory, input: '  5\ncc\n ',
                                                    env: headless});
    assert.equal(deleting.status, 3, String(deleting.stderr));
    modifying.stdin.end('dd ww 4\n');
    assert.equal(await ended, 3);
    return pngPixels(screenshot);
}

test('a Modify of a record another tab deleted is refused with the program\'s message',
     async () => {
    await open(first);
    await typeInto(first, '  4\ncc\n\n');
    // The second tab, at the Delete's "Press Any Key", goes back to the menu and deletes it.
    await typeInto(second, ' 5\ncc\n');
    await typeInto(first, 'dd ww 4\n');
    assertSamePixels('modify-refused', await canvasScreen(first, scratch, 'modify-refused'),
                     await headlessModifyOfDeletedRecord(record('cc', 'zz', 3)));
    assert.deepEqual(await storedStock(), Buffer.alloc(0));
});
