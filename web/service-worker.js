// The page's service worker: keeps one build's files for use offline, and never mixes builds.
//
// Each build's files are kept in a cache of its own, named by the build (a hash of all its
// files), and checked against their hashes as they are kept: a build is kept whole or not at
// all. The page asks for every file with its build's name, so it gets that build's files
// only. The page itself comes from the network while there is one (a new build is seen at
// once), and from the cache offline. A new worker replaces the old build's cache.
'use strict';

const kBuild = '@BUILD@';
const kFiles = @FILES@;  // every file but this one, with its SHA-256
const kCache = 'bookshop-' + kBuild;
const kPage = 'index.html';

function buildUrl(name, build) {
    return new URL(name + '?build=' + build, self.registration.scope).href;
}

function hex(digest) {
    return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

async function keepFile(cache, name) {
    const reply = await fetch(buildUrl(name, kBuild), {cache: 'no-store'});
    if (!reply.ok) throw new Error(name + ': ' + reply.status + ' ' + reply.statusText);
    const bytes = await reply.arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', bytes)) !== kFiles[name]) {
        throw new Error(name + ' on the server is not the one of build ' + kBuild);
    }
    await cache.put(buildUrl(name, kBuild), new Response(bytes, {headers: reply.headers}));
}

self.addEventListener('install', (event) => {
    event.waitUntil((async () => {
        const cache = await caches.open(kCache);
        try {
            await Promise.all(Object.keys(kFiles).map((name) => keepFile(cache, name)));
        } catch (error) {
            await caches.delete(kCache);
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

async function pageReply(request, name) {
    try {
        return await fetch(request);
    } catch (error) {
        const page = await kept(name, kBuild);
        if (page) return page;
        throw error;
    }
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
        event.respondWith(pageReply(request, name));
    } else {
        event.respondWith(fileReply(request, name, url.searchParams.get('build') || kBuild));
    }
});
