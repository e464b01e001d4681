// The page side of the browser display (screen/display/window_display_browser.cpp): the canvas, the
// keyboard as PC key codes, full screen, the PNG download, and the stock directory in IndexedDB.
mergeInto(LibraryManager.library, {
    $BookshopWeb: {
        keys: [],
        keyWaiter: null,
        screenshotCount: 0,
        canvas: null,
        context: null,
        characterBytes: null,  // Unicode character -> code page 437 byte, for bytes 0x80..0xFF

        // Keys that reach the program as 0 followed by their PC scan code. The keypad without
        // Num Lock reports these names too, as it does on the PC.
        scanCodes: {
            ArrowUp: 72,
            ArrowDown: 80,
            ArrowLeft: 75,
            ArrowRight: 77,
            Home: 71,
            End: 79,
            PageUp: 73,
            PageDown: 81,
            Insert: 82,
            Delete: 83,
            F1: 59,
            F2: 60,
            F3: 61,
            F4: 62,
            F5: 63,
            F6: 64,
            F7: 65,
            F8: 66,
            F9: 67,
            F10: 68,
            F11: 133,
            F12: 134,
        },
        controlKeys: {Enter: 13, Backspace: 8, Escape: 27, Tab: 9},

        // The PC key bytes of a key press, or null when it reaches nothing.
        keyBytes: function(event) {
            if (event.key in BookshopWeb.controlKeys)
                return [BookshopWeb.controlKeys[event.key]];
            if (event.key in BookshopWeb.scanCodes)
                return [0, BookshopWeb.scanCodes[event.key]];
            const characters = Array.from(event.key);
            const shortcut =
                (event.ctrlKey || event.metaKey) && !event.getModifierState('AltGraph');
            if (characters.length !== 1 || shortcut)
                return null;
            const code = characters[0].codePointAt(0);
            if (code >= 0x20 && code < 0x7F)
                return [code];
            const byte = BookshopWeb.characterBytes.get(code);
            return byte === undefined ? null : [byte];
        },

        onKeyDown: function(event) {
            if (event.ctrlKey && event.key === 'F5') {
                event.preventDefault();
                BookshopWeb.downloadScreenshot();
                return;
            }
            if (event.altKey && event.key === 'Enter') {
                event.preventDefault();
                BookshopWeb.toggleFullScreen();
                return;
            }
            const bytes = BookshopWeb.keyBytes(event);
            if (bytes === null)
                return;
            event.preventDefault();
            BookshopWeb.keys.push(...bytes);
            if (BookshopWeb.keyWaiter)
                BookshopWeb.keyWaiter();
        },

        // The canvas alone fills the screen; the page keeps its whole-factor scale there.
        toggleFullScreen: function() {
            if (document.fullscreenElement) {
                document.exitFullscreen();
            } else if (BookshopWeb.canvas.requestFullscreen) {
                BookshopWeb.canvas.requestFullscreen().catch(function(error) {
                    console.error('bookshop: no full screen: ' + error.message);
                });
            }
        },

        downloadScreenshot: function() {
            const name =
                'bookshop-' + String(++BookshopWeb.screenshotCount).padStart(4, '0') + '.png';
            BookshopWeb.canvas.toBlob(
                function(blob) { BookshopWeb.download(blob, name); }, 'image/png');
        },

        download: function(blob, name) {
            const link = document.createElement('a');
            link.href = URL.createObjectURL(blob);
            link.download = name;
            document.body.appendChild(link);
            link.click();
            link.remove();
            setTimeout(function() { URL.revokeObjectURL(link.href); }, 1000);
        },
    },

    bookshop_web_open__deps: ['$BookshopWeb'],
    bookshop_web_open: function(highHalf) {
        BookshopWeb.characterBytes = new Map();
        for (let i = 0; i < 128; ++i) {
            const character = HEAPU32[(highHalf >> 2) + i];
            if (character !== 0 && !BookshopWeb.characterBytes.has(character)) {
                BookshopWeb.characterBytes.set(character, 0x80 + i);
            }
        }
        BookshopWeb.canvas = Module['canvas'];
        BookshopWeb.context = BookshopWeb.canvas.getContext('2d');
        document.addEventListener('keydown', BookshopWeb.onKeyDown);
    },

    bookshop_web_present__deps: ['$BookshopWeb'],
    bookshop_web_present: function(rgba) {
        const width = BookshopWeb.canvas.width;
        const height = BookshopWeb.canvas.height;
        const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
        BookshopWeb.context.putImageData(new ImageData(pixels, width, height), 0, 0);
        if (Module['onFrame'])
            Module['onFrame']();
    },

    bookshop_web_close__deps: ['$BookshopWeb'],
    bookshop_web_close: function() {
        document.removeEventListener('keydown', BookshopWeb.onKeyDown);
        if (Module['onProgramEnd'])
            Module['onProgramEnd']();
    },

    bookshop_web_next_key__deps: ['$BookshopWeb'],
    bookshop_web_next_key: function() {
        return Asyncify.handleSleep(function(wakeUp) {
            if (BookshopWeb.keys.length > 0) {
                wakeUp(BookshopWeb.keys.shift());
                return;
            }
            // Seen by the page's tests: the program waits and every typed key is taken.
            Module['waitingForKey'] = true;
            if (Module['onKeyWait'])
                Module['onKeyWait']();
            BookshopWeb.keyWaiter = function() {
                BookshopWeb.keyWaiter = null;
                Module['waitingForKey'] = false;
                wakeUp(BookshopWeb.keys.shift());
            };
        });
    },

    // Writes the stock directory back to IndexedDB; 1 when it is kept, 0 when it failed.
    bookshop_web_keep_stock__deps: ['$BookshopWeb', '$FS'],
    bookshop_web_keep_stock: function() {
        return Asyncify.handleSleep(function(wakeUp) {
            FS.syncfs(false, function(error) {
                if (Module['onStockKept'])
                    Module['onStockKept'](error);
                wakeUp(error ? 0 : 1);
            });
        });
    },
});
