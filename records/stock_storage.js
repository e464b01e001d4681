// The browser side of records/file_system_browser.cpp: the stock directory kept in IndexedDB,
// shared by every tab of the page, and the Web Lock that they take turns under.
//
// The program works on its stock files in memory (Emscripten's file system at /stock). Before
// it reads the stock, the stored files are brought in; a change takes the lock shared by all
// tabs, brings the stored files in, changes them, writes them all back in one durable
// transaction and only then releases the lock. The stored form is one entry per file, keyed
// by its path ({timestamp, mode, contents}), in database "/stock", store "FILE_DATA".
mergeInto(LibraryManager.library, {
    $BookshopStock__deps: ['$FS'],
    $BookshopStock__postset: 'BookshopStock.database = BookshopStock.openDatabase();',
    $BookshopStock: {
        directory: '/stock',
        kStore: 'FILE_DATA',
        kLockName: 'bookshop-stock',
        database: null,      // a promise of the open database, asked for as the page loads
        releaseLock: null,   // while this tab holds the lock: gives it back
        held: false,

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

        // The stored files, as a Map from path to entry.
        readStored: async function() {
            const database = await BookshopStock.database;
            return new Promise(function(resolve, reject) {
                const transaction = database.transaction([BookshopStock.kStore], 'readonly');
                const files = new Map();
                const cursor = transaction.objectStore(BookshopStock.kStore).openCursor();
                cursor.onsuccess = function() {
                    const at = cursor.result;
                    if (!at) return;
                    if (BookshopStock.isStockPath(at.key) && at.value && at.value.contents)
                        files.set(String(at.key), at.value);
                    at.continue();
                };
                transaction.oncomplete = function() { resolve(files); };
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

        // Makes the files in memory exactly the stored ones.
        bringIn: async function() {
            const stored = await BookshopStock.readStored();
            for (const path of BookshopStock.localFiles()) {
                if (!stored.has(path)) FS.unlink(path);
            }
            stored.forEach(function(entry, path) {
                FS.writeFile(path, entry.contents);
                FS.chmod(path, entry.mode);
            });
        },

        // Stores the files in memory, and only them, in one transaction that is on the disk
        // when it completes.
        keep: async function() {
            const database = await BookshopStock.database;
            const local = BookshopStock.localFiles();
            const storedKeys = await new Promise(function(resolve, reject) {
                const request = database.transaction([BookshopStock.kStore], 'readonly')
                    .objectStore(BookshopStock.kStore).getAllKeys();
                request.onsuccess = function() {
                    resolve(request.result.filter(BookshopStock.isStockPath).map(String));
                };
                request.onerror = function() { reject(request.error); };
            });
            return new Promise(function(resolve, reject) {
                const transaction = database.transaction([BookshopStock.kStore], 'readwrite',
                                                         {durability: 'strict'});
                const store = transaction.objectStore(BookshopStock.kStore);
                for (const path of local) {
                    const status = FS.stat(path);
                    store.put({timestamp: status.mtime, mode: status.mode,
                               contents: FS.readFile(path)}, path);
                }
                for (const key of storedKeys) {
                    if (!local.includes(key)) store.delete(key);
                }
                transaction.oncomplete = function() { resolve(); };
                transaction.onerror = function() { reject(transaction.error); };
                transaction.onabort = function() { reject(transaction.error); };
            });
        },

        // Runs `change` (async) under the lock shared by the page's tabs. Without Web Locks (a
        // page not served from a secure origin) there is none: the page says so.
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
                await BookshopStock.bringIn();
                change();
                await BookshopStock.keep();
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

    bookshop_stock_bring_in__deps: ['$BookshopStock'],
    bookshop_stock_bring_in: function() {
        // While this program holds the lock, its files in memory are the stock.
        if (BookshopStock.held) return 0;
        return BookshopStock.wait(BookshopStock.bringIn);
    },

    bookshop_stock_lock__deps: ['$BookshopStock'],
    bookshop_stock_lock: function() {
        return BookshopStock.wait(async function() {
            await BookshopStock.takeLock();
            BookshopStock.held = true;
            try {
                await BookshopStock.bringIn();
            } catch (error) {
                BookshopStock.held = false;
                BookshopStock.giveBackLock();
                throw error;
            }
        });
    },

    bookshop_stock_unlock__deps: ['$BookshopStock'],
    bookshop_stock_unlock: function() {
        return BookshopStock.wait(async function() {
            try {
                await BookshopStock.keep();
            } finally {
                BookshopStock.held = false;
                BookshopStock.giveBackLock();
            }
        });
    },
});
