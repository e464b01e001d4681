// The page on touch screens alone: its own keyboard shows by itself and taps on it type as keys.
//
// Usage: node touch_test.mjs SITE_DIR NATIVE_BOOKSHOP
import assert from 'node:assert/strict';
import path from 'node:path';
import {test} from 'node:test';

import {devices, newPage, openPage, programWaits, record, siteSuite, stockInPage} from
    './support.mjs';

const suite = siteSuite('touch_test');

// A page on `device`, in a context of its own (empty storage), at the title.
async function devicePage(device) {
    const context = await suite.browser.createBrowserContext();
    const page = await newPage(context);
    await page.emulate(devices[device]);
    await openPage(page, suite.server.url);
    return page;
}

// The key of the page's keyboard whose name (its label, or its aria-label) is `name`.
async function key(page, name) {
    const keyboard = await page.$('#keyboard');
    const found = await keyboard.$(`::-p-aria([name="${name}"][role="button"])`);
    assert.ok(found, `no key named "${name}" on the page's keyboard`);
    return found;
}

// Taps the keys that type `text` ("\n" is Enter, a capital or a shifted sign takes Shift first).
async function tapText(page, text) {
    for (const character of text) {
        const shifted = /[A-Z!@#$%^&*()_+{}|:"<>?~]/.test(character);
        if (shifted) await (await key(page, 'Shift')).tap();
        const name = {'\n': 'Enter', ' ': 'Space'}[character] ?? character;
        await (await key(page, name)).tap();
    }
}

for (const device of ['iPad Pro 11', 'iPhone 13']) {
    test(`on ${device}, taps alone pass the title and credits, buy, show and leave`, async () => {
        const page = await devicePage(device);
        assert.equal(await page.$eval('#keyboard', (element) => element.hidden), false,
                     'the keyboard does not show by itself on a touch screen');
        const steps = [
            ['credits', ' '],
            ['menu', ' '],
            ['buy-typing', '1\nDune! Herbert'],
            ['show-all', ' 3\n y\n2\n'],
        ];
        let typed = '';
        for (const [name, taps] of steps) {
            await tapText(page, taps);
            typed += taps;
            await suite.assertSameScreen(page, `${device}-${name}`, typed);
        }
        assert.deepEqual(await stockInPage(page), record('Dune!', 'Herbert', 3));
        // A "no" at Show all's continue prompt ends the program.
        await tapText(page, 'n\n');
        await page.waitForSelector('#restart', {visible: true});
        await page.browserContext().close();
    });
}

test('every key of the page\'s keyboard, plain and shifted, types what the same key types',
     async () => {
    const page = await devicePage('iPhone 13');
    await programWaits(page);
    // What reaches the program is caught, so that it stays at its title.
    await page.evaluate(() => {
        window.caughtKeys = [];
        BookshopWeb.deliver = (bytes) => window.caughtKeys.push(bytes);
    });
    const caught = () => page.evaluate(() => window.caughtKeys.splice(0));
    const buttons = await page.$$('#keyboard button[data-key]');
    const tapped = [];  // [the hardware key for the same character or key, bytes of the tap]
    for (const shifted of [false, true]) {
        for (const button of buttons) {
            const dataKey = await button.evaluate((element) => element.dataset.key);
            if (dataKey === 'Shift' || dataKey === 'CapsLock') continue;
            if (shifted) await (await key(page, 'Shift')).tap();
            const label = await button.evaluate((element) => element.textContent);
            await button.tap();
            const hardware = dataKey === ' ' ? 'Space' : dataKey.length === 1 ? label : dataKey;
            tapped.push([hardware, (await caught())[0]]);
        }
    }
    assert.ok(tapped.some(([hardware]) => hardware === '~'), 'no shifted keys were tapped');
    for (const [hardware, bytes] of tapped) {
        await page.keyboard.press(hardware);
        assert.deepEqual(bytes, (await caught())[0], `the key "${hardware}"`);
    }
    await page.browserContext().close();
});

// A tap on the screen is the key the program waits for where any key will do (Space, as on
// the title and the credits); where it waits for a typed line, a tap types nothing.
test('a tap on the screen at a wait for any key is that key, and nothing at a typed line',
     async () => {
    const page = await devicePage('iPhone 13');
    // Nor may a swipe reload the page or a double tap zoom it in the middle of a dialog.
    const touchStyle = await page.evaluate(() => [document.documentElement, document.body,
                                                  document.getElementById('screen')].map(
        (element) => [getComputedStyle(element).overscrollBehaviorY,
                      getComputedStyle(element).touchAction]));
    assert.deepEqual(touchStyle.slice(0, 2), [['none', 'manipulation'], ['none', 'manipulation']]);
    assert.equal(touchStyle[2][1], 'manipulation');
    const screenSays = () => page.$eval('#screen-text', (element) => element.textContent);
    const tapScreen = async () => {
        await (await page.$('#screen')).tap();
        await programWaits(page);
    };
    await tapScreen();
    assert.match(await screenSays(), /Developed By/);
    await tapScreen();
    assert.match(await screenSays(), /WHAT DO U WANT TO DO/);
    const taken = await page.evaluate(() => BookshopWeb.keysTaken);
    await tapScreen();
    assert.equal(await page.evaluate(() => BookshopWeb.keysTaken), taken,
                 'a tap at the menu\'s typed choice typed a key');
    await page.browserContext().close();
});
