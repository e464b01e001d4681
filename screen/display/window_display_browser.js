// The page side of the browser display (screen/display/window_display_browser.cpp): the picture
// canvas, keys as PC key codes (from the hardware keyboard and the page's own), the key waits,
// full screen and the PNG download.
mergeInto(LibraryManager.library, {
    // BookshopPcKeys, the PC key codes, is screen/console/pc_keys.h's, written at build time.
    $BookshopWeb__deps: ['$BookshopPcKeys'],
    $BookshopWeb: {
        keys: [],
        keyWaiter: null,
        keysTaken: 0,
        screenshotCount: 0,
        screenshotName: null,  // {prefix, digits, suffix}
        canvas: null,
        context: null,
        characterBytes: null,  // Unicode character -> code page 437 byte, for bytes 0x80..0xFF

        // The browser's names of the keys that reach the program as the extended key code
        // followed by their PC scan code, to the names of BookshopPcKeys.scanCodes. The keypad
        // without Num Lock reports these names too, as it does on the PC.
        extendedKeyNames: {
            ArrowUp: 'up',
            ArrowDown: 'down',
            ArrowLeft: 'left',
            ArrowRight: 'right',
            Home: 'home',
            End: 'end',
            PageUp: 'page_up',
            PageDown: 'page_down',
            Insert: 'insert',
            Delete: 'delete',
            F1: 'f1',
            F2: 'f2',
            F3: 'f3',
            F4: 'f4',
            F5: 'f5',
            F6: 'f6',
            F7: 'f7',
            F8: 'f8',
            F9: 'f9',
            F10: 'f10',
            F11: 'f11',
            F12: 'f12',
        },
        // The browser's names of the keys that reach the program as one control code.
        controlKeyNames: {Enter: 'enter', Backspace: 'backspace', Escape: 'escape', Tab: 'tab'},

        // The PC key bytes of a key press, or null when it reaches nothing. `event` is a
        // keydown event, or a key of the page's own keyboard as {key} alone: it has no
        // modifier keys, and Shift is in the key it gives.
        keyBytes: function(event) {
            const altGraph = Boolean(event.getModifierState && event.getModifierState('AltGraph'));
            const place = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(event.code || '');
            if (event.altKey && !event.ctrlKey && !event.metaKey && !altGraph && place) {
                // Alt names a key by its place, as the PC's scan codes do, whatever the layout.
                return [BookshopPcKeys.extendedKey,
                        place[1] ? BookshopPcKeys.altLetterScanCodes[place[1].charCodeAt(0) - 65]
                                 : BookshopPcKeys.altDigitScanCodes[Number(place[2])]];
            }
            if (event.ctrlKey && !event.altKey && !event.metaKey && !altGraph) {
                // Ctrl with a letter gives its control code.
                const letter = /^[a-z]$/i.test(event.key) ? event.key.toUpperCase()
                                                          : place && place[1];
                if (letter)
                    return [BookshopPcKeys.controlCodes[letter.charCodeAt(0) - 65]];
            }
            if (event.key in BookshopWeb.controlKeyNames)
                return [BookshopPcKeys[BookshopWeb.controlKeyNames[event.key]]];
            if (event.key in BookshopWeb.extendedKeyNames) {
                return [BookshopPcKeys.extendedKey,
                        BookshopPcKeys.scanCodes[BookshopWeb.extendedKeyNames[event.key]]];
            }
            const characters = Array.from(event.key);
            const shortcut = (event.ctrlKey || event.metaKey) && !altGraph;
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
            if (BookshopWeb.typeKey(event))
                event.preventDefault();
        },

        // Hands the program the bytes of a key press (a keydown event or a key of the page's
        // own keyboard); false when the key reaches nothing.
        typeKey: function(event) {
            const bytes = BookshopWeb.keyBytes(event);
            if (bytes === null)
                return false;
            BookshopWeb.deliver(bytes);
            return true;
        },

        deliver: function(bytes) {
            BookshopWeb.keys.push(...bytes);
            if (BookshopWeb.keyWaiter)
                BookshopWeb.keyWaiter();
        },

        // The page decides what goes to full screen and how it is laid out there.
        toggleFullScreen: function() {
            if (Module['toggleFullScreen'])
                Module['toggleFullScreen']();
        },

        // Named as the window names its screenshots (screen/display/screenshot_name.h), from
        // the pattern the program hands over when it opens.
        downloadScreenshot: function() {
            const pattern = BookshopWeb.screenshotName;
            const number = String(++BookshopWeb.screenshotCount).padStart(pattern.digits, '0');
            const name = pattern.prefix + number + pattern.suffix;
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
    bookshop_web_open: function(highHalf, screenshotPrefix, screenshotDigits, screenshotSuffix) {
        BookshopWeb.screenshotName = {
            prefix: UTF8ToString(screenshotPrefix),
            digits: screenshotDigits,
            suffix: UTF8ToString(screenshotSuffix),
        };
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

    // The screen's text at a wait (screen/picture/screen_text.h): the page mirrors it for
    // screen readers and large print.
    bookshop_web_present_text: function(text, length) {
        if (Module['onScreenText'])
            Module['onScreenText'](UTF8ToString(text, length));
    },

    // Before a wait: whether it takes any key (the page then lets a tap on the screen be one).
    bookshop_web_present_ask: function(anyKey) {
        if (Module['onAsk'])
            Module['onAsk'](Boolean(anyKey));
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
            const take = function() {
                ++BookshopWeb.keysTaken;
                if (Module['onKeyTaken'])
                    Module['onKeyTaken'](BookshopWeb.keysTaken);
                wakeUp(BookshopWeb.keys.shift());
            };
            if (BookshopWeb.keys.length > 0) {
                take();
                return;
            }
            // Seen by the tests: the program waits, with every typed key taken. The page
            // hears of each wait by onKeyWait.
            Module['waitingForKey'] = true;
            if (Module['onKeyWait'])
                Module['onKeyWait'](BookshopWeb.keysTaken);
            BookshopWeb.keyWaiter = function() {
                BookshopWeb.keyWaiter = null;
                Module['waitingForKey'] = false;
                take();
            };
        });
    },
});
