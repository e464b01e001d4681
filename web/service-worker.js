// The page's service worker: keeps one build's files for use offline, and never mixes builds.
//
// Each build's files are kept in a cache of its own, named by the build (a hash of all its
// files), and checked against their hashes as they are kept: a build is kept whole or not at
// all. The page asks for every file with its build's name, so it gets that build's files
// only. The page itself comes from the network while there is one (a new build is seen at
// once), and from the cache offline or when the network has not answered within
// kNetworkPatienceMs (a shop's Wi-Fi that takes the connection and never answers). A new
// worker replaces the old build's cache.
//
// The files are kept as the browser already has them from the page's own load where it can
// (the HTTP cache: a first visit downloads each file once), and checked all the same; only a
// file that is not there, or not this build's, is fetched again. A copy of the site whose
// files are not its build's is refused, and the page is told why.
'use strict';

const kBuild = '@BUILD@';
const kFiles = @FILES@;  // every file but this one, with its SHA-256
const kCache = 'bookshop-' + kBuild;
const kPage = 'index.html';
const kNetworkPatienceMs = 3000;

// The pages this worker answered from the cache because the network did not: each asks.
const startedFromCache = new Set();

function buildUrl(name, build) {
    return new URL(name + '?build=' + build, self.registration.scope).href;
}

function hex(digest) {
    return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// The file's reply and bytes when they are the build's; null when they are another's.
async function buildFile(name, cacheMode) {
    const reply = await fetch(buildUrl(name, kBuild), {cache: cacheMode});
    if (!reply.ok) throw new Error(name + ': ' + reply.status + ' ' + reply.statusText);
    const bytes = await reply.arrayBuffer();
    const matches = hex(await crypto.subtle.digest('SHA-256', bytes)) === kFiles[name];
    return matches ? {reply, bytes} : null;
}

async function keepFile(cache, name) {
    const file = (await buildFile(name, 'force-cache')) || (await buildFile(name, 'no-store'));
    if (file === null) {
        throw new Error(name + ' on the server is not the one of build ' + kBuild);
    }
    await cache.put(buildUrl(name, kBuild), new Response(file.bytes, {headers: file.reply.headers}));
}

async function tellPages(news) {
    for (const client of await self.clients.matchAll({type: 'window', includeUncontrolled: true})) {
        client.postMessage(news);
    }
}

self.addEventListener('install', (event) => {
    event.waitUntil((async () => {
        const cache = await caches.open(kCache);
        try {
            await Promise.all(Object.keys(kFiles).map((name) => keepFile(cache, name)));
        } catch (error) {
            await caches.delete(kCache);
            await tellPages({kind: 'refused', reason: error.message});
            throw error;
        }
        await self.skipWaiting();
    })());
});

self.addEventListener('activate', (event) => {
    event.waitUntil((async () => {
        for (const name of await caches.keys()) {
            if (name.startsWith('bookshop-') && name !== kCache) await caches.delete(name);
        }
        await self.clients.claim();
    })());
});

// The file `url` names within the site ('' for the page), or null for anything else.
function siteFile(url) {
    const scope = new URL(self.registration.scope);
    if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
    const name = url.pathname.slice(scope.pathname.length) || kPage;
    return name in kFiles ? name : null;
}

async function kept(name, build) {
    return caches.match(buildUrl(name, build), {cacheName: 'bookshop-' + build});
}

// The network's page, unless the network fails or keeps silent for kNetworkPatienceMs while
// a kept page is there: then the kept one, and the page is told it started offline.
async function pageReply(event, name) {
    const fromNetwork = fetch(event.request);
    const silence = new Promise((resolve) => setTimeout(resolve, kNetworkPatienceMs));
    const first = await Promise.race([fromNetwork.catch(() => null), silence.then(() => null)]);
    if (first) return first;
    const page = await kept(name, kBuild);
    if (!page) return fromNetwork;
    if (event.resultingClientId) startedFromCache.add(event.resultingClientId);
    return page;
}

async function fileReply(request, name, build) {
    return (await kept(name, build)) || fetch(request);
}

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET') return;
    const url = new URL(request.url);
    const name = siteFile(url);
    if (name === null) return;
    if (request.mode === 'navigate') {
        event.respondWith(pageReply(event, name));
    } else {
        event.respondWith(fileReply(request, name, url.searchParams.get('build') || kBuild));
    }
});

// A page asks how it was served, to say that it started offline.
self.addEventListener('message', (event) => {
    if (event.data && event.data.kind === 'how-served' && event.source) {
        const fromCache = startedFromCache.delete(event.source.id);
        event.source.postMessage({kind: 'served', fromCache});
    }
});
