// The screen fits the page: inside it, 4:3, filling most of its width or height, with the
// page's keyboard, when shown, wholly in view beside or below it, every key at least 28 px
// across and high with its label inside it, and the Keyboard button in view; full screen is
// never smaller than the page's own fit.
//
// Usage: node fit_test.mjs SITE_DIR NATIVE_BOOKSHOP
import assert from 'node:assert/strict';
import path from 'node:path';
import {test} from 'node:test';

import {kHeight, kWidth, newPage, screenPlace, siteSuite} from './support.mjs';

const suite = siteSuite('fit_test');
const {scratch} = suite;

function assertFits(name, place) {
    const {left, top, width, height, pageWidth, pageHeight} = place;
    const inside = (box) => box.left >= -0.5 && box.top >= -0.5 && box.right <= pageWidth + 0.5 &&
                            box.bottom <= pageHeight + 0.5;
    const screen = {left, top, right: left + width, bottom: top + height};
    assert.ok(inside(screen), `${name}: the screen ${JSON.stringify(screen)} leaves the page`);
    assert.ok(Math.abs(width * kHeight - height * kWidth) < kWidth, `${name}: not 4:3`);
    // The screen, with the keyboard when it shows, fills most of the page's width or height.
    const keys = place.keyboard || screen;
    const filled = {width: Math.max(screen.right, keys.right) - Math.min(screen.left, keys.left),
                    height: Math.max(screen.bottom, keys.bottom) - Math.min(screen.top, keys.top)};
    assert.ok(filled.width >= 0.8 * pageWidth || filled.height >= 0.8 * pageHeight,
              `${name}: ${width}x${height} (${JSON.stringify(filled)} with the keyboard) ` +
              `fills too little of ${pageWidth}x${pageHeight}`);
    if (place.keyboard) {
        assert.ok(inside(keys), `${name}: the keyboard ${JSON.stringify(keys)} leaves the page`);
        const apart = keys.left >= screen.right || keys.right <= screen.left ||
                      keys.top >= screen.bottom || keys.bottom <= screen.top;
        assert.ok(apart, `${name}: the keyboard covers the screen`);
    }
}

// The page's keys and the Keyboard button: where they are, and whether each label fits.
async function controlsPlace(page) {
    return page.evaluate(() => {
        const place = (element) => {
            const box = element.getBoundingClientRect();
            return {left: box.left, top: box.top, right: box.right, bottom: box.bottom,
                    width: box.width, height: box.height};
        };
        const keyboard = document.getElementById('keyboard');
        return {
            keys: keyboard.hidden ? [] : Array.from(keyboard.querySelectorAll('button'), (key) => ({
                name: key.dataset.key, ...place(key), labelFits: key.scrollWidth <= key.clientWidth,
            })),
            keyboardButton: place(document.getElementById('show-keyboard')),
        };
    });
}

function assertControlsInView(name, place, controls) {
    const inside = (box) => box.left >= -0.5 && box.top >= -0.5 &&
                            box.right <= place.pageWidth + 0.5 && box.bottom <= place.pageHeight + 0.5;
    assert.ok(inside(controls.keyboardButton),
              `${name}: the Keyboard button ${JSON.stringify(controls.keyboardButton)} is out of view`);
    for (const key of controls.keys) {
        assert.ok(inside(key), `${name}: key ${key.name} ${JSON.stringify(key)} is out of view`);
        assert.ok(key.width >= 28 - 0.01 && key.height >= 28 - 0.01,
                  `${name}: key ${key.name} is ${key.width}x${key.height}`);
        assert.ok(key.labelFits, `${name}: the label of ${key.name} overflows its key`);
    }
}

const kSizes = [[640, 360], [390, 844], [844, 390], [1024, 768], [1280, 800], [1366, 768],
                [1920, 1080]];

for (const [width, height] of kSizes) {
    for (const touch of [false, true]) {
        const name = `${width}x${height}${touch ? '-touch' : ''}`;
        test(`at ${name}, with and without the page's keyboard`, async () => {
            const page = await newPage(suite.browser);
            await page.setViewport({width, height, hasTouch: touch, isMobile: touch,
                                    deviceScaleFactor: touch ? 3 : 1});
            await page.goto(suite.server.url);
            await page.waitForFunction(() => Module.firstFrameMs !== undefined, {timeout: 30000});
            for (const state of ['first', 'toggled']) {
                if (state === 'toggled') {
                    await page.click('#show-keyboard');
                }
                const place = await screenPlace(page);
                assert.equal(place.pageWidth, width);
                assert.equal(Boolean(place.keyboard), touch === (state === 'first'),
                             `${name}: the keyboard ${place.keyboard ? 'shows' : 'hides'}`);
                await page.screenshot({path: path.join(scratch, `${name}-${state}.png`)});
                const shownName = `${name}, ${place.keyboard ? 'with' : 'without'} keyboard`;
                assertFits(shownName, place);
                assertControlsInView(shownName, place, await controlsPlace(page));
                if (width === 640 && height === 360 && place.keyboard) {
                    assert.ok(place.width >= 320 && place.height >= 240,
                              `${shownName}: the screen is ${place.width}x${place.height}`);
                }

                await page.click('#full-screen');
                await page.waitForFunction(() => document.fullscreenElement !== null);
                const full = await screenPlace(page);
                assert.ok(full.width >= place.width - 0.5,
                          `${shownName}: full screen ${full.width} px wide, the page ${place.width}`);
                await page.evaluate(() => document.exitFullscreen());
                await page.waitForFunction(() => document.fullscreenElement === null);
            }
            await page.close();
        });
    }
}
