// The page for a screen reader and for the keyboard alone: the screen's text in reading order
// and the live region that says what changed, as the accessibility tree gives them and as the
// headless display writes them; every control reached and used from the keyboard.
//
// Usage: node access_test.mjs SITE_DIR NATIVE_BOOKSHOP
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';

import {newPage, openPage, programWaits, siteSuite, type} from './support.mjs';

const suite = siteSuite('access_test');
const {nativeBookshop, scratch} = suite;

// The headless display's texts after `keys` (BOOKSHOP_SCREEN_TEXTS), one per wait.
function headlessTexts(keys) {
    const directory = fs.mkdtempSync(path.join(scratch, 'headless-'));
    const texts = path.join(directory, 'texts');
    const run = spawnSync(nativeBookshop, [], {
        cwd: directory,
        input: Buffer.from(keys, 'latin1'),
        env: {...process.env, BOOKSHOP_DISPLAY: 'headless', BOOKSHOP_SCREEN_TEXTS: texts},
    });
    assert.equal(run.status, 3, String(run.stderr));
    return fs.readdirSync(texts).sort().map((name) => fs.readFileSync(path.join(texts, name), 'utf8'));
}

// The accessibility tree's text under the node with `id`'s DOM node, line by line.
async function accessibleLines(page, selector) {
    const session = await page.createCDPSession();
    const {nodes} = await session.send('Accessibility.getFullAXTree');
    const {root} = await session.send('DOM.getDocument', {depth: -1});
    const {nodeId} = await session.send('DOM.querySelector', {nodeId: root.nodeId, selector});
    const {node} = await session.send('DOM.describeNode', {nodeId});
    const byId = new Map(nodes.map((one) => [one.nodeId, one]));
    const top = nodes.find((one) => one.backendDOMNodeId === node.backendNodeId);
    assert.ok(top, `${selector} is not in the accessibility tree`);
    const lines = [];
    const walk = (one) => {
        if (one.role?.value === 'StaticText') lines.push(one.name.value);
        for (const child of one.childIds || []) walk(byId.get(child));
    };
    walk(top);
    await session.detach();
    return {node: top, lines};
}

test('the screen\'s text and its news follow the program, as the headless display has them',
     async () => {
    const page = await newPage(suite.browser);
    await page.setViewport({width: 1280, height: 900});
    await openPage(page, suite.server.url);
    // Every announcement of the live region, in order.
    await page.evaluate(() => {
        window.announced = [];
        new MutationObserver((records) => {
            for (const record of records) {
                const lines = Array.from(record.addedNodes, (line) => line.textContent);
                if (lines.length > 0) window.announced.push(lines);
            }
        }).observe(document.getElementById('screen-news'), {childList: true});
    });
    const keys = '  1\nab cd 5\n';
    await type(page, keys);
    await programWaits(page);

    const texts = headlessTexts(keys);
    const last = texts[texts.length - 1].split('\n').filter((line) => line !== '');
    const mirror = await accessibleLines(page, '#screen-text');
    assert.equal(mirror.node.role.value, 'region');
    assert.equal(mirror.node.name.value, 'The screen\'s text');
    assert.deepEqual(mirror.lines, last);

    const news = await accessibleLines(page, '#screen-news');
    const live = Object.fromEntries((news.node.properties || []).map((p) => [p.name, p.value.value]));
    assert.equal(live.live, 'polite');
    assert.equal(live.atomic, true);
    assert.deepEqual(news.lines, ['Enter Name Of Book : ab cd 5', 'Enter Name Of Author :',
                                  'Enter No. Of Copies :']);
    // A new screen is said whole, then on the same screen only what came: the credits, the
    // menu, Buy's heading and prompt, the typed line's echo and the prompts after it.
    const announced = await page.evaluate(() => window.announced);
    assert.deepEqual(announced, [
        ['Developed By:-', '*TEOLAN BRASKE', '*PELINO DORVETTI'],
        ['WHAT DO U WANT TO DO:', '1 . TO BUY', '2 . TO SHOW ALL BOOKS',
         '3 . TO CHECK AVAILABILITY', '4 . TO MODIFY', '5 . TO DELETE', '6 . TO EXIT',
         'ENTER UR CHOICE:'],
        ['" "ENTER DETAILS ABOUT BOOK U WANT TO PURCHASE" :"', 'Enter Name Of Book :'],
        ['Enter Name Of Book : ab cd 5', 'Enter Name Of Author :', 'Enter No. Of Copies :'],
    ]);

    const screen = await accessibleLines(page, '#screen');
    assert.equal(screen.node.role.value, 'application');

    // The Text button shows the same text as large print beside or below the screen.
    await page.click('#show-text');
    const shown = await page.$eval('#screen-text', (element) => ({
        text: element.innerText.split('\n').filter((line) => line !== ''),
        fontSize: parseFloat(getComputedStyle(element).fontSize),
        width: element.getBoundingClientRect().width,
    }));
    assert.deepEqual(shown.text, last);
    assert.ok(shown.fontSize >= 24 && shown.width > 100, JSON.stringify(shown));
    await page.screenshot({path: path.join(scratch, 'large-text.png')});
    await page.close();
});

const kControls = ['show-keyboard', 'show-text', 'full-screen', 'download-stock', 'upload-stock'];

async function focused(page) {
    return page.evaluate(() => document.activeElement.id);
}

// What using a control did, read after a key on it.
const kEffects = {
    'show-keyboard': (page) => page.$eval('#keyboard', (element) => !element.hidden),
    'show-text': (page) => page.$eval('#screen-text',
                                      (element) => !element.classList.contains('reader-only')),
    'full-screen': (page) => page.evaluate(() => document.fullscreenElement !== null),
    'download-stock': (page) => page.$eval('#message', (element) => element.textContent),
};

test('from the keyboard alone: F6 to the controls and back, each used with Enter and Space',
     async () => {
    const page = await newPage(suite.browser);
    await page.setViewport({width: 1280, height: 900});
    await openPage(page, suite.server.url);
    assert.equal(await focused(page), 'screen');
    await type(page, '  ');  // to the menu, which makes the stock
    await programWaits(page);
    const taken = await page.evaluate(() => BookshopWeb.keysTaken);

    await page.keyboard.press('F6');
    assert.equal(await focused(page), 'show-keyboard');
    for (const [index, id] of kControls.entries()) {
        if (index > 0) {
            await page.keyboard.press('Tab');
            assert.equal(await focused(page), id, 'Tab goes through the controls in order');
        }
        for (const key of ['Enter', 'Space']) {
            if (id === 'full-screen') {
                // Full screen shows the screen alone, and the focus goes to it; Alt+Enter
                // leaves, and F6 comes back to the button.
                await page.keyboard.press(key);
                await page.waitForFunction(() => document.fullscreenElement !== null &&
                                                 document.activeElement.id === 'screen',
                                           {timeout: 3000});
                await page.keyboard.down('Alt');
                await page.keyboard.press('Enter');
                await page.keyboard.up('Alt');
                await page.waitForFunction(() => document.fullscreenElement === null);
                await page.keyboard.press('F6');
            } else if (id === 'upload-stock') {
                // The button asks the file input to choose (headless Chromium opens no
                // chooser for a key's click).
                await page.evaluate(() => {
                    window.chosen = 0;
                    document.getElementById('upload-file')
                        .addEventListener('click', (event) => {
                            ++window.chosen;
                            event.preventDefault();
                        }, {once: true});
                });
                await page.keyboard.press(key);
                assert.equal(await page.evaluate(() => window.chosen), 1, `${key} on ${id}`);
            } else {
                const before = await kEffects[id](page);
                await page.evaluate(() => { document.getElementById('message').textContent = ''; });
                await page.keyboard.press(key);
                await new Promise((resolve) => setTimeout(resolve, 300));
                const after = await kEffects[id](page);
                if (id === 'download-stock') {
                    assert.match(after, /^Downloaded "book": (1 record|\d+ records)\.$/,
                                 `${key} on ${id}`);
                } else {
                    assert.notEqual(after, before, `${key} on ${id} did nothing`);
                }
            }
            assert.equal(await focused(page), id, `${id} keeps the focus after ${key}`);
            const outline = await page.$eval(`#${id}`, (element) => getComputedStyle(element).outlineStyle);
            assert.equal(outline, 'solid', `the focus on ${id} shows`);
        }
    }
    assert.equal(await page.evaluate(() => BookshopWeb.keysTaken), taken,
                 'no key typed on a control reached the program');

    // Back to the screen, which takes the program's keys again, Tab included.
    await page.keyboard.press('F6');
    assert.equal(await focused(page), 'screen');
    assert.equal(await page.$eval('#screen', (element) => getComputedStyle(element).outlineStyle),
                 'solid');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'screen', 'Tab is a key of the program');
    await page.keyboard.press('Backspace');
    await type(page, '6\n');
    await page.waitForFunction(() => Module.waitingForKey && BookshopWeb.keys.length === 0);
    const text = await page.$eval('#screen-text', (element) => element.textContent);
    assert.match(text, /NOW YOU WANT TO GO/);
    // F6 from the screen comes back to the control it left.
    await page.keyboard.press('F6');
    assert.equal(await focused(page), 'upload-stock');
    await page.keyboard.down('Shift');
    for (let step = 0; step < kControls.length; ++step) await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.equal(await focused(page), 'screen', 'Shift+Tab from the first control is the screen');
    await page.close();
});
