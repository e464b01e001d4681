// The page as an app: it installs its service worker, runs offline with its stock, loads its
// icons, and takes a new build whole on the next load with a network.
//
// Usage: node offline_test.mjs SITE_DIR NATIVE_BOOKSHOP
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';

import {newPage, openPage, programWaits, record, siteSuite, stockInPage, type} from './support.mjs';

let page;

const suite = siteSuite('offline_test', async () => {
    page = await newPage(suite.browser);
});
const {site, scratch} = suite;
const repository = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const makeSite = path.join(repository, 'web');

function buildOf(siteFolder) {
    return /name="bookshop-build" content="([0-9a-f]+)"/.exec(
        fs.readFileSync(path.join(siteFolder, 'index.html'), 'utf8'))[1];
}

// The manifest's icons as the page loads them: [src, width, height] each.
async function manifestIcons() {
    return page.evaluate(async () => {
        const link = document.querySelector('link[rel="manifest"]');
        const manifest = await (await fetch(link.href)).json();
        return Promise.all(manifest.icons.map((icon) => new Promise((resolve) => {
            const image = new Image();
            image.onload = () => resolve([icon.src, image.naturalWidth, image.naturalHeight]);
            image.onerror = () => resolve([icon.src, 0, 0]);
            image.src = icon.src;
        })));
    });
}

const kIcons = [['icon-192.png', 192, 192], ['icon-512.png', 512, 512],
                ['icon-maskable-512.png', 512, 512]];

// Once this build's service worker controls the page and keeps this build alone.
async function keptForOffline(build) {
    await page.waitForFunction(async (wanted) => {
        const names = await caches.keys();
        return navigator.serviceWorker.controller !== null && names.length === 1 &&
               names[0] === 'bookshop-' + wanted;
    }, {timeout: 30000, polling: 200}, build);
}

test('after one visit the page runs offline, with its stock and its icons', async () => {
    await openPage(page, suite.server.url);
    assert.deepEqual(await manifestIcons(), kIcons);
    await type(page, '  1\nab cd 5\n y\n');
    await programWaits(page);
    await keptForOffline(buildOf(site));

    suite.server.close();
    await openPage(page, suite.server.url);
    assert.deepEqual(await stockInPage(page), record('ab', 'cd', 5));
    assert.deepEqual(await manifestIcons(), kIcons);
    await page.goto(new URL('notices.html', suite.server.url).href);
    assert.match(await page.$eval('body', (body) => body.textContent), /Hershey/);
});

test('a new build is taken whole on the next load with a network', async () => {
    // The same site with a changed program, put together by the site's own build step.
    const changed = path.join(scratch, 'changed-build');
    fs.cpSync(site, changed, {recursive: true});
    fs.appendFileSync(path.join(changed, 'bookshop.js'), '\nwindow.bookshopTestBuild = 2;\n');
    const secondSite = path.join(scratch, 'second-site');
    execFileSync('python3', [path.join(makeSite, 'make_site.py'), makeSite, changed, secondSite,
                             path.join(repository, 'LICENSE')]);
    const second = buildOf(secondSite);
    assert.notEqual(second, buildOf(site));

    suite.server.root = secondSite;
    await suite.server.reopen();
    suite.server.requests.length = 0;
    await openPage(page, suite.server.url);
    assert.equal(await page.evaluate(() => window.bookshopTestBuild), 2);
    assert.equal(await page.$eval('meta[name="bookshop-build"]', (meta) => meta.content), second);
    // Every file of the program came as the new build's, none from the old build's cache.
    const files = await page.evaluate(() => performance.getEntriesByType('resource')
        .map((entry) => new URL(entry.name)).filter((url) => /^\/bookshop\./.test(url.pathname))
        .map((url) => url.pathname + url.search));
    assert.deepEqual(files.sort(), ['.data', '.js', '.wasm'].map(
        (suffix) => `/bookshop${suffix}?build=${second}`));
    assert.deepEqual(await stockInPage(page), record('ab', 'cd', 5));
    await keptForOffline(second);

    suite.server.close();
    await openPage(page, suite.server.url);
    assert.equal(await page.evaluate(() => window.bookshopTestBuild), 2);
});
