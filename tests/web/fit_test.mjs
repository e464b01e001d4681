// The screen fits the page: inside it, 4:3, filling most of its width or height, with the
// page's keyboard, when shown, wholly in view beside or below it.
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
    assert.ok(width >= 0.8 * pageWidth || height >= 0.8 * pageHeight,
              `${name}: ${width}x${height} fills too little of ${pageWidth}x${pageHeight}`);
    if (place.keyboard) {
        const keys = place.keyboard;
        assert.ok(inside(keys), `${name}: the keyboard ${JSON.stringify(keys)} leaves the page`);
        const apart = keys.left >= screen.right || keys.right <= screen.left ||
                      keys.top >= screen.bottom || keys.bottom <= screen.top;
        assert.ok(apart, `${name}: the keyboard covers the screen`);
    }
}

const kSizes = [[390, 844], [844, 390], [1280, 800], [1920, 1080]];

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
                assertFits(`${name}, ${place.keyboard ? 'with' : 'without'} keyboard`, place);
            }
            await page.close();
        });
    }
}
