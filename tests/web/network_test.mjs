// The page on poor networks and odd copies: a server that takes the connection and never
// answers, the bytes of a first visit, and a copy whose files are not its build's.
//
// Usage: node network_test.mjs SITE_DIR NATIVE_BOOKSHOP
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';

import {newPage, openPage, siteSuite, startServer} from './support.mjs';

const suite = siteSuite('network_test');
const {site, scratch} = suite;

function buildOf(siteFolder) {
    return /name="bookshop-build" content="([0-9a-f]+)"/.exec(
        fs.readFileSync(path.join(siteFolder, 'index.html'), 'utf8'))[1];
}

function siteBytes(siteFolder) {
    return fs.readdirSync(siteFolder).reduce(
        (sum, name) => sum + fs.statSync(path.join(siteFolder, name)).size, 0);
}

// Once the service worker controls the page and has kept the build.
async function keptForOffline(page, build) {
    await page.waitForFunction(async (wanted) => {
        return navigator.serviceWorker.controller !== null &&
               (await caches.keys()).includes('bookshop-' + wanted);
    }, {timeout: 30000, polling: 100}, build);
}

async function message(page) {
    return page.$eval('#message', (element) => element.textContent);
}

test('a first visit fetches each file once', async () => {
    const server = await startServer(site);
    const context = await suite.browser.createBrowserContext();
    const page = await newPage(context);
    await openPage(page, server.url);
    await page.keyboard.press('Space');  // the worker starts once the program takes a key
    await keptForOffline(page, buildOf(site));
    const total = siteBytes(site);
    assert.ok(server.bytes <= 1.1 * total,
              `${server.bytes} bytes served for a site of ${total}: ${server.requests.join(' ')}`);
    await context.close();
    server.close();
});

test('a server that never answers: the reload starts from the kept copy and says so', async () => {
    const server = await startServer(site);
    const context = await suite.browser.createBrowserContext();
    const page = await newPage(context);
    await openPage(page, server.url);
    await page.keyboard.press('Space');
    await keptForOffline(page, buildOf(site));
    assert.doesNotMatch(await message(page), /offline/);

    server.hang = true;
    const start = Date.now();
    await page.reload({waitUntil: 'domcontentloaded', timeout: 10000});
    await page.waitForFunction(() => window.Module && Module.firstFrameMs !== undefined,
                               {timeout: 10000});
    const startedMs = Date.now() - start;
    assert.ok(startedMs < 5000, `the page started after ${startedMs} ms`);
    await page.waitForFunction(() => /Started offline/.test(
        document.getElementById('message').textContent), {timeout: 5000});
    await page.screenshot({path: path.join(scratch, 'hanging-network.png')});
    await context.close();
    server.close();
});

test('a copy whose files are not its build\'s says that offline use is not available', async () => {
    const copy = path.join(scratch, 'tampered-site');
    fs.cpSync(site, copy, {recursive: true});
    fs.appendFileSync(path.join(copy, 'notices.html'), '<!-- changed after the build -->\n');
    const server = await startServer(copy);
    const context = await suite.browser.createBrowserContext();
    const page = await newPage(context);
    await openPage(page, server.url);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => /Offline use is not available for this copy/.test(
        document.getElementById('message').textContent), {timeout: 20000});
    assert.match(await message(page), /notices\.html/);
    assert.deepEqual(await page.evaluate(() => caches.keys()), []);
    await page.screenshot({path: path.join(scratch, 'tampered-copy.png')});
    await context.close();
    server.close();
});
