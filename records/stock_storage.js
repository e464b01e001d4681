// The browser side of records/file_system_browser.cpp: the stock directory saved in IndexedDB,
// shared by every tab of the page, and the Web Lock that they take turns under.
//
// The program works on its stock files in memory (Emscripten's file system at /stock). Before
// it reads the stock, the stored files are loaded; a change takes the lock shared by all
// tabs, loads the stored files, changes them, saves them all in one durable transaction and
// only then releases the lock. The stored form is one entry per file, keyed by its path
// ({timestamp, mode, contents}), in database "/stock", store "FILE_DATA", and beside them the
// stored stock's version, a new random name with every save: a load whose version is the one
// in memory, with no file in memory changed since, need not read the files.
mergeInto(LibraryManager.library, {
    $BookshopStock__deps: ['$FS'],
    $BookshopStock__postset: 'BookshopStock.database = BookshopStock.openDatabase();',
    $BookshopStock: {
        directory: '/stock',
        kStore: 'FILE_DATA',
        kLockName: 'bookshop-stock',
        kVersionKey: 'bookshop-stock-version',  // no path: never taken for a file
        database: null,      // a promise of the open database, asked for as the page loads
        releaseLock: null,   // while this tab holds the lock: gives it back
        held: false,
        // The stored version that the files in memory were last made, with their listing
        // then; null while they may be other than every stored version.
        inMemory: null,

        openDatabase: function() {
            return new Promise(function(resolve, reject) {
                const request = indexedDB.open(BookshopStock.directory, 21);
                request.onupgradeneeded = function() {
                    const database = request.result;
                    const store = database.objectStoreNames.contains(BookshopStock.kStore)
                        ? request.transaction.objectStore(BookshopStock.kStore)
                        : database.createObjectStore(BookshopStock.kStore);
                    if (!store.indexNames.contains('timestamp'))
                        store.createIndex('timestamp', 'timestamp', {unique: false});
                };
                request.onsuccess = function() { resolve(request.result); };
                request.onerror = function() { reject(request.error); };
            });
        },

        // The stored stock, read in one transaction: its version (null where none is stored)
        // and its files, a Map from path to entry; the files are null when the version is
        // `unless`, which the caller has.
        readStored: async function(unless = null) {
            const database = await BookshopStock.database;
            return new Promise(function(resolve, reject) {
                const transaction = database.transaction([BookshopStock.kStore], 'readonly');
                const store = transaction.objectStore(BookshopStock.kStore);
                const stored = {version: null, files: null};
                const version = store.get(BookshopStock.kVersionKey);
                version.onsuccess = function() {
                    stored.version = version.result === undefined ? null : version.result;
                    if (unless !== null && stored.version === unless) return;
                    stored.files = new Map();
                    const cursor = store.openCursor();
                    cursor.onsuccess = function() {
                        const at = cursor.result;
                        if (!at) return;
                        if (BookshopStock.isStockPath(at.key) && at.value && at.value.contents)
                            stored.files.set(String(at.key), at.value);
                        at.continue();
                    };
                };
                transaction.oncomplete = function() { resolve(stored); };
                transaction.onerror = function() { reject(transaction.error); };
            });
        },

        isStockPath: function(key) {
            return typeof key === 'string' && key.startsWith(BookshopStock.directory + '/');
        },

        localFiles: function() {
            const directory = BookshopStock.directory;
            return FS.readdir(directory)
                .map(function(name) { return directory + '/' + name; })
                .filter(function(path) { return FS.isFile(FS.stat(path).mode); });
        },

        // Each file in memory, as its path and 'size time' (the time to the millisecond).
        localListing: function() {
            const listing = new Map();
            for (const path of BookshopStock.localFiles()) {
                const status = FS.stat(path);
                listing.set(path, status.size + ' ' + Number(status.mtime));
            }
            return listing;
        },

        // The stored version that the files in memory are, or null: every change of a file in
        // memory changes its size or time, or the listing's paths.
        versionInMemory: function() {
            const noted = BookshopStock.inMemory;
            if (noted === null) return null;
            const listing = BookshopStock.localListing();
            const same = listing.size === noted.listing.size &&
                Array.from(listing).every(function([path, state]) {
                    return noted.listing.get(path) === state;
                });
            return same ? noted.version : null;
        },

        newVersion: function() {
            return Array.from(crypto.getRandomValues(new Uint8Array(16)), function(byte) {
                return byte.toString(16).padStart(2, '0');
            }).join('');
        },

        // Makes the files in memory exactly the stored ones.
        load: async function() {
            const stored = await BookshopStock.readStored(BookshopStock.versionInMemory());
            if (stored.files === null) return;
            BookshopStock.inMemory = null;
            for (const path of BookshopStock.localFiles()) {
                if (!stored.files.has(path)) FS.unlink(path);
            }
            stored.files.forEach(function(entry, path) {
                FS.writeFile(path, entry.contents);
                FS.chmod(path, entry.mode);
            });
            if (stored.version !== null)
                BookshopStock.inMemory = {version: stored.version,
                                          listing: BookshopStock.localListing()};
        },

        // Stores the files in memory, and only them, with a new version, in one transaction
        // that is on the disk when it completes.
        save: async function() {
            const listing = BookshopStock.localListing();
            const files = Array.from(listing.keys(), function(path) {
                const status = FS.stat(path);
                return {path: path, entry: {timestamp: status.mtime, mode: status.mode,
                                            contents: FS.readFile(path)}};
            });
            const version = BookshopStock.newVersion();
            BookshopStock.inMemory = null;
            const database = await BookshopStock.database;
            await new Promise(function(resolve, reject) {
                const transaction = database.transaction([BookshopStock.kStore], 'readwrite',
                                                         {durability: 'strict'});
                const store = transaction.objectStore(BookshopStock.kStore);
                for (const file of files) store.put(file.entry, file.path);
                store.put(version, BookshopStock.kVersionKey);
                const storedKeys = store.getAllKeys();
                storedKeys.onsuccess = function() {
                    for (const key of storedKeys.result) {
                        if (BookshopStock.isStockPath(key) && !listing.has(key)) store.delete(key);
                    }
                };
                transaction.oncomplete = function() { resolve(); };
                transaction.onerror = function() { reject(transaction.error); };
                transaction.onabort = function() { reject(transaction.error); };
            });
            BookshopStock.inMemory = {version: version, listing: listing};
        },

        // Takes the lock shared by the page's tabs, once no other tab holds it. Without Web
        // Locks (a page not served from a secure origin) there is none: the page says so.
        takeLock: function() {
            return new Promise(function(resolve) {
                if (!navigator.locks) {
                    if (Module['onNoSharedLock']) Module['onNoSharedLock']();
                    BookshopStock.releaseLock = function() {};
                    resolve();
                    return;
                }
                navigator.locks.request(BookshopStock.kLockName, function() {
                    return new Promise(function(release) {
                        BookshopStock.releaseLock = release;
                        resolve();
                    });
                });
            });
        },

        giveBackLock: function() {
            const release = BookshopStock.releaseLock;
            BookshopStock.releaseLock = null;
            if (release) release();
        },

        // One whole change of the stock from outside the program (the page's Upload stock).
        changeUnderLock: async function(change) {
            await BookshopStock.takeLock();
            try {
                await BookshopStock.load();
                change();
                await BookshopStock.save();
            } finally {
                BookshopStock.giveBackLock();
            }
        },

        // Hands a promise's end to the program waiting through Asyncify: 0, or an error
        // (the failure is said on the console).
        wait: function(work) {
            return Asyncify.handleSleep(function(wakeUp) {
                work().then(function() { wakeUp(0); }, function(error) {
                    console.error('bookshop: the stock in this browser: ' + error);
                    wakeUp(1);
                });
            });
        },
    },

    bookshop_stock_load__deps: ['$BookshopStock'],
    bookshop_stock_load: function() {
        // While this program holds the lock, its files in memory are the stock.
        if (BookshopStock.held) return 0;
        return BookshopStock.wait(BookshopStock.load);
    },

    bookshop_stock_lock__deps: ['$BookshopStock'],
    bookshop_stock_lock: function() {
        return BookshopStock.wait(async function() {
            await BookshopStock.takeLock();
            BookshopStock.held = true;
            try {
                await BookshopStock.load();
            } catch (error) {
                BookshopStock.held = false;
                BookshopStock.giveBackLock();
                throw error;
            }
        });
    },

    bookshop_stock_save_and_unlock__deps: ['$BookshopStock'],
    bookshop_stock_save_and_unlock: function() {
        return BookshopStock.wait(async function() {
            try {
                await BookshopStock.save();
            } finally {
                BookshopStock.held = false;
                BookshopStock.giveBackLock();
            }
        });
    },
});
