// Delete in the page keeps every record it should, wherever they lie between the dropped ones:
// the page's stock after the keys is byte for byte the one the headless display's program
// leaves after the same keys on the same stock, and it is kept across a reload.
//
// Usage: node delete_test.mjs SITE_DIR NATIVE_BOOKSHOP
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';

import {headlessStock, kRecordSize, newPage, openPage, programWaits, record, siteSuite,
        stockInPage, type} from './support.mjs';

let page;

const suite = siteSuite('delete_test', async () => {
    page = await newPage(suite.browser);
});
const {nativeBookshop, scratch} = suite;

// Replaces the page's stock with `bytes` through Upload stock and its confirmation; the page
// then starts the program again with it.
async function uploadStock(name, bytes) {
    const file = path.join(scratch, name);
    fs.writeFileSync(file, bytes);
    page.once('dialog', (dialog) => dialog.accept());
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#upload-stock')]);
    await Promise.all([page.waitForNavigation(), chooser.accept([file])]);
    await page.waitForFunction(() => Module.waitingForKey, {timeout: 30000});
}

// A stock's size and first titles, for a failure's message.
function described(stock) {
    const titles = [];
    for (let at = 0; at + kRecordSize <= stock.length && titles.length < 6; at += kRecordSize) {
        titles.push(stock.toString('latin1', at, at + 20).replace(/\0.*/s, ''));
    }
    return `${stock.length / kRecordSize} records: ${titles.join(' ')}`;
}

function assertSame(what, shown, expected) {
    assert.ok(shown.equals(expected), `${what} (${described(shown)}) is not the headless ` +
              `program's (${described(expected)})`);
}

// Types `keys` from the title on and checks the page's stock, then the stock a reloaded page
// finds, against the headless program's after the same keys on `stock` (and `expected`).
async function assertSameStock(name, keys, stock, expected) {
    await type(page, keys);
    await programWaits(page);
    const native = headlessStock(nativeBookshop, scratch, name, keys, stock);
    assert.deepEqual(native, expected, `${name}: the headless program's stock`);
    assertSame(`${name}: the page's stock`, await stockInPage(page), native);
    await openPage(page, suite.server.url);
    assertSame(`${name}: the kept stock`, await stockInPage(page), native);
}

test('Buy Bee, Ant, Cat, then Delete Ant: Bee and Cat are left', async () => {
    await openPage(page, suite.server.url);
    const buys = '1\nBee au 1\n y\n1\nAnt au 2\n y\n1\nCat au 3\n y\n';
    const left = Buffer.concat([record('Bee', 'au', 1), record('Cat', 'au', 3)]);
    await assertSameStock('bee-ant-cat', `  ${buys}5\nAnt\n `, undefined, left);
    // Show all in the reloaded page lists the two, as the headless display does.
    await type(page, '  2\n');
    await suite.assertSameScreen(page, 'show-all-after-delete', '  2\n', left);
});

test('8,000 records, every other one titled A, Delete A: the other 4,000 are left', async () => {
    const records = Array.from({length: 8000},
                               (_, i) => record(i % 2 === 0 ? 'A' : `B${i}`, 'au', i % 30000));
    const stock = Buffer.concat(records);
    await uploadStock('every-other-A', stock);
    const kept = Buffer.concat(records.filter((_, i) => i % 2 === 1));
    assert.equal(kept.length, 4000 * kRecordSize);
    await assertSameStock('every-other-A', '  5\nA\n ', stock, kept);
});
