// The browser page's own part: the screen's size and place, the keyboard on the page, the
// screen's text for screen readers and large print, the focus, the stock buttons, and the
// service worker that keeps the page for offline use.
(function() {
'use strict';

const kRecordSize = 42;
const kStockDirectory = '/stock';
const kStockPath = kStockDirectory + '/book';
const kScreenWidth = 640;
const kScreenHeight = 480;
const kGap = 8;  // px between the page's parts and around them
const kBuild = document.querySelector('meta[name="bookshop-build"]').content;

const page = document.getElementById('page');
const stage = document.getElementById('stage');
const screen = document.getElementById('screen');
const keyboard = document.getElementById('keyboard');
const side = document.getElementById('side');
const bar = document.getElementById('bar');
const about = document.getElementById('about');
const screenText = document.getElementById('screen-text');
const screenNews = document.getElementById('screen-news');
const showTextButton = document.getElementById('show-text');
const hint = document.getElementById('hint');
const message = document.getElementById('message');
const showKeyboardButton = document.getElementById('show-keyboard');
const restartButton = document.getElementById('restart');
const uploadFile = document.getElementById('upload-file');

// The program draws into this picture at 640 x 480; the page shows it on `screen`.
const picture = document.createElement('canvas');
picture.width = kScreenWidth;
picture.height = kScreenHeight;
const screenContext = screen.getContext('2d');

// What the page says stays in view: the layout makes room for it.
function say(text) {
    message.textContent = text;
    layOut();
}

function showHint(shown) {
    if (hint.hidden === !shown) return;
    hint.hidden = !shown;
    layOut();
}

// ---- The keyboard on the page: a PC's keys, each tap typed as that key is on a PC.

// Shift's characters on a PC keyboard, beside the plain ones.
const kShifted = {
    '1': '!', '2': '@', '3': '#', '4': '$', '5': '%', '6': '^', '7': '&', '8': '*', '9': '(',
    '0': ')', '-': '_', '=': '+', '[': '{', ']': '}', '\\': '|', ';': ':', '\'': '"', ',': '<',
    '.': '>', '/': '?', '`': '~',
};

// A row of character keys, a key (4 quarters) wide each.
function characterKeys(characters) {
    return Array.from(characters, (character) => ({key: character, width: 4}));
}

// The rows, 60 quarters of a key wide; `name` is the key's name where its label is short.
const kWideRows = [
    [{key: 'Escape', label: 'Esc', width: 4}, ...characterKeys('1234567890-='),
     {key: 'Backspace', label: 'Bksp', name: 'Backspace', width: 8}],
    [{key: 'Tab', label: 'Tab', width: 6}, ...characterKeys('qwertyuiop[]'),
     {key: '\\', width: 6}],
    [{key: 'CapsLock', label: 'Caps', name: 'Caps Lock', width: 7},
     ...characterKeys('asdfghjkl;\''), {key: 'Enter', label: 'Enter', width: 9}],
    [{key: 'Shift', label: 'Shift', width: 9}, ...characterKeys('zxcvbnm,./'), {width: 3},
     {key: 'ArrowUp', label: '↑', name: 'Up', width: 4}, {width: 4}],
    [...characterKeys('`'), {key: ' ', label: 'Space', width: 40}, {width: 4},
     {key: 'ArrowLeft', label: '←', name: 'Left', width: 4},
     {key: 'ArrowDown', label: '↓', name: 'Down', width: 4},
     {key: 'ArrowRight', label: '→', name: 'Right', width: 4}],
];

// The same keys for a short or narrow screen: 10 keys across (a key a column), so that
// every key stays at least kLeastKey px wide beside a phone's screen held sideways.
const kCompactRows = [
    characterKeys('1234567890'), characterKeys('qwertyuiop'), characterKeys('asdfghjkl;'),
    characterKeys('zxcvbnm,./'),
    [{key: 'Escape', label: 'Esc', width: 2}, ...characterKeys('-=[]\\\'`'),
     {key: 'ArrowUp', label: '↑', name: 'Up', width: 1}],
    [{key: 'Tab', label: 'Tab', width: 2}, {key: 'CapsLock', label: 'Caps', name: 'Caps Lock', width: 2},
     {key: ' ', label: 'Space', width: 3}, {key: 'ArrowLeft', label: '←', name: 'Left', width: 1},
     {key: 'ArrowDown', label: '↓', name: 'Down', width: 1},
     {key: 'ArrowRight', label: '→', name: 'Right', width: 1}],
    [{key: 'Shift', label: 'Shift', width: 3},
     {key: 'Backspace', label: 'Bksp', name: 'Backspace', width: 3},
     {key: 'Enter', label: 'Enter', width: 4}],
].map((row) => row.map((key) => (key.key && key.key.length === 1 && key.width === 4
                                      ? {...key, width: 1} : key)));

// Both shapes: their rows, how many columns wide, the gap between keys (px, as in the style).
const kKeyboards = {
    wide: {rows: kWideRows, columns: 60, keyColumns: 4, gap: 4},
    compact: {rows: kCompactRows, columns: 10, keyColumns: 1, gap: 2},
};
const kLeastKey = 28;  // px: the least a key may be across and high

let shift = false;     // for the next key only
let capsLock = false;  // until tapped again
let characterButtons = [];
let keyboardShape = null;  // the shape built, a key of kKeyboards

function buildKeyboard(shape) {
    if (keyboardShape === shape) return;
    if (keyboardShape === null) {
        // A tap must not take the focus (nor start a selection): typed keys go to the program.
        keyboard.addEventListener('pointerdown', (event) => event.preventDefault());
        keyboard.addEventListener('click', (event) => {
            const button = event.target.closest('button');
            if (button) tapKey(button.dataset.key);
        });
    }
    keyboardShape = shape;
    keyboard.replaceChildren();
    keyboard.classList.toggle('compact', shape === 'compact');
    characterButtons = [];
    for (const row of kKeyboards[shape].rows) {
        for (const key of row) {
            const element = document.createElement(key.key === undefined ? 'span' : 'button');
            element.style.gridColumn = 'span ' + key.width;
            if (key.key === undefined) {
                element.className = 'gap';
            } else {
                element.type = 'button';
                // The device's own keys reach the program: the page's are for touch, and
                // stay out of the page's Tab order.
                element.tabIndex = -1;
                element.dataset.key = key.key;
                element.textContent = key.label || key.key;
                if (key.name) element.setAttribute('aria-label', key.name);
                if (key.key === 'Shift' || key.key === 'CapsLock') {
                    element.setAttribute('aria-pressed', 'false');
                }
                if (key.key.length === 1 && key.key !== ' ') characterButtons.push(element);
            }
            keyboard.appendChild(element);
        }
    }
    showShiftState();
}

// The character a character key types now, with Shift and Caps Lock as on a PC.
function typedCharacter(character) {
    if (/^[a-z]$/.test(character)) {
        return shift !== capsLock ? character.toUpperCase() : character;
    }
    return shift && character in kShifted ? kShifted[character] : character;
}

function showShiftState() {
    for (const button of characterButtons) {
        button.textContent = typedCharacter(button.dataset.key);
    }
    keyboard.querySelector('[data-key="Shift"]').setAttribute('aria-pressed', String(shift));
    keyboard.querySelector('[data-key="CapsLock"]').setAttribute('aria-pressed', String(capsLock));
}

function tapKey(key) {
    if (key === 'Shift' || key === 'CapsLock') {
        if (key === 'Shift') shift = !shift;
        else capsLock = !capsLock;
        showShiftState();
        return;
    }
    // The same path as a key of the device's keyboard, so that the bytes are the same. The
    // program's script may still be loading when the first key is tapped.
    if (typeof BookshopWeb !== 'undefined') {
        BookshopWeb.typeKey({key: key.length === 1 ? typedCharacter(key) : key});
    }
    if (shift) {
        shift = false;
        showShiftState();
    }
}

// The screen comes into view with the keyboard, which the button below it may have scrolled away.
function setKeyboardShown(shown) {
    keyboard.hidden = !shown;
    showKeyboardButton.setAttribute('aria-pressed', String(shown));
    layOut();
    window.scrollTo(0, 0);
}

// ---- The screen's size: 4:3, the largest that fits beside or above the keyboard and the text.

const kAboutMinWidth = 260;
const kAboutLeastWidthShort = 180;
const kAboutMaxWidth = 420;
const kKeyMostWidth = 56;
const kKeyMaxHeight = 52;

function fitScale(width, height) {
    return Math.max(0.01, Math.min(width / kScreenWidth, height / kScreenHeight));
}

// How wide one character key is on a keyboard of `shape` that is `width` px wide.
function keyWidth(shape, width) {
    const {columns, keyColumns, gap} = kKeyboards[shape];
    return keyColumns * (width - (columns - 1) * gap) / columns + (keyColumns - 1) * gap;
}

// The narrowest and the widest keyboard of `shape`: keys kLeastKey and kKeyMostWidth px wide.
function keyboardWidths(shape) {
    const {columns, keyColumns, gap} = kKeyboards[shape];
    const across = (key) => columns * (key - (keyColumns - 1) * gap) / keyColumns + (columns - 1) * gap;
    return {least: across(kLeastKey), most: across(kKeyMostWidth)};
}

// A keyboard's height from the height of its rows.
function keyboardHeightOf(shape, row) {
    const {rows, gap} = kKeyboards[shape];
    return rows.length * row + (rows.length - 1) * gap;
}

// Every way the screen, the keyboard (when shown, in either shape) and the page's controls and
// text (out of full screen) may share `width` x `height`, with the screen's scale in each and
// whether every key is at least kLeastKey px across and high. The controls come right after
// the screen and keyboard, so a layout that puts the text below keeps them in view too.
function layouts(width, height, fullScreen, gap, controlsHeight) {
    const margin = fullScreen ? 0 : gap;
    const innerWidth = width - 2 * margin;
    const innerHeight = height - 2 * margin;
    // A short page (a phone held sideways) gives the text beside the screen less width.
    const aboutLeast = height < 480 ? kAboutLeastWidthShort : kAboutMinWidth;
    const aboutWidth = Math.min(kAboutMaxWidth, Math.max(aboutLeast, Math.round(0.28 * width)));
    const found = [];
    for (const aboutBeside of fullScreen ? [false] : [false, true]) {
        const stageWidth = aboutBeside ? innerWidth - aboutWidth - gap : innerWidth;
        const stageHeight = aboutBeside || fullScreen ? innerHeight
                                                      : innerHeight - controlsHeight - gap;
        const common = {aboutBeside, aboutWidth, stageWidth, gap};
        if (keyboard.hidden) {
            found.push({...common, scale: fitScale(stageWidth, stageHeight), keysFit: true});
            continue;
        }
        for (const shape of Object.keys(kKeyboards)) {
            const {least, most} = keyboardWidths(shape);
            // A keyboard below is no wider than the screen above it: a narrower one is lower
            // and leaves the screen more height. A few rounds find the width.
            const heightBelow = (keysWidth) => Math.min(stageHeight, keyboardHeightOf(
                shape, Math.min(kKeyMaxHeight, Math.max(kLeastKey, 0.8 * keyWidth(shape, keysWidth)))));
            let belowWidth = Math.min(stageWidth, most);
            for (let round = 0; round < 4; ++round) {
                const screenScale = fitScale(stageWidth, stageHeight - heightBelow(belowWidth) - gap);
                belowWidth = Math.max(Math.min(least, stageWidth),
                                      Math.min(stageWidth, most, kScreenWidth * screenScale));
            }
            const belowHeight = heightBelow(belowWidth);
            const belowRow = (belowHeight - keyboardHeightOf(shape, 0)) / kKeyboards[shape].rows.length;
            found.push({...common, shape, keyboardPlace: 'below', keyboardWidth: belowWidth,
                        keyboardHeight: belowHeight,
                        keysFit: belowWidth >= least - 0.01 && belowRow >= kLeastKey - 0.01,
                        scale: fitScale(stageWidth, stageHeight - belowHeight - gap)});
            const screenWidth = Math.min(stageWidth - least - gap,
                                         stageHeight * kScreenWidth / kScreenHeight);
            const besideWidth = Math.min(most, stageWidth - screenWidth - gap);
            const besideHeight = Math.min(stageHeight, keyboardHeightOf(shape, kKeyMaxHeight));
            const besideRow = (besideHeight - keyboardHeightOf(shape, 0)) / kKeyboards[shape].rows.length;
            found.push({...common, shape, keyboardPlace: 'beside', keyboardWidth: besideWidth,
                        keyboardHeight: besideHeight,
                        keysFit: besideWidth >= least - 0.01 && besideRow >= kLeastKey - 0.01,
                        scale: fitScale(screenWidth, stageHeight)});
        }
    }
    return found;
}

// Keys big enough come first; the wide keyboard, a PC's, where it keeps most of the screen's
// size; the text beside the screen where the screen keeps most of its size that way (or half
// of it, while the screen's text is shown as large print, which is then in view beside it).
function bestLayout(width, height, fullScreen, gap, controlsHeight) {
    const best = (list) => list.reduce((one, other) => (other.scale > one.scale ? other : one));
    const all = layouts(width, height, fullScreen, gap, controlsHeight);
    const fitting = all.filter((layout) => layout.keysFit);
    let pool = fitting.length > 0 ? fitting : all;
    const wide = pool.filter((layout) => layout.shape !== 'compact');
    const compact = pool.filter((layout) => layout.shape === 'compact');
    if (wide.length > 0 && (compact.length === 0 || best(wide).scale >= 0.95 * best(compact).scale)) {
        pool = wide;
    } else {
        pool = compact;
    }
    const below = pool.filter((layout) => !layout.aboutBeside);
    const beside = pool.filter((layout) => layout.aboutBeside);
    if (below.length === 0) return best(beside);
    const share = screenTextShown() ? 0.5 : 0.85;
    if (beside.length > 0 && best(beside).scale >= share * best(below).scale) return best(beside);
    return best(below);
}

// Whole factors keep every pixel square; where the largest whole factor leaves much of the room
// empty, the screen is drawn at that factor, sharp, and the browser scales it smoothly the rest
// of the way. A size at least `least` px wide is kept (full screen is never smaller than the
// page's own fit).
function screenScaling(scale, least = 0) {
    const ratio = window.devicePixelRatio || 1;
    const wanted = scale * ratio;
    const whole = Math.floor(wanted);
    if (whole >= 1 && whole >= 0.9 * wanted && kScreenWidth * whole / ratio >= least - 0.5) {
        return {width: kScreenWidth * whole / ratio, height: kScreenHeight * whole / ratio,
                drawnAt: 1, sharp: true};
    }
    return {width: kScreenWidth * scale, height: kScreenHeight * scale,
            drawnAt: Math.max(1, whole), sharp: false};
}

function showPicture() {
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(picture, 0, 0, screen.width, screen.height);
}

function px(value) {
    return value + 'px';
}

// The height of the controls and what the page says when they have `width` px, as they wrap.
function barHeightAt(width) {
    bar.style.width = px(width);
    const height = bar.offsetHeight;
    bar.style.width = '';
    return height;
}

// Each key's label at the size its key allows: one that would overflow is made smaller.
function fitKeyLabels(shape, width) {
    const size = Math.round(Math.min(20, Math.max(11, keyWidth(shape, width) / 2.2)));
    keyboard.style.fontSize = px(size);
    for (const button of keyboard.querySelectorAll('button')) {
        button.style.fontSize = '';
        for (let smaller = size; button.scrollWidth > button.clientWidth && smaller > 8;) {
            button.style.fontSize = px(--smaller);
        }
    }
}

let pageScreenWidth = 0;  // the screen's width on the page, out of full screen

function layOut() {
    const fullScreen = document.fullscreenElement === stage;
    // The viewport's own size: on a phone, innerWidth grows with whatever is wider than it.
    const viewport = document.documentElement;
    const width = viewport.clientWidth;
    const height = viewport.clientHeight;
    // A short or narrow screen (a phone) keeps less room around its parts.
    const gap = width < 480 || height < 480 ? 4 : kGap;
    page.style.setProperty('--gap', px(gap));
    const controlsHeight = fullScreen ? 0 : barHeightAt(width - 2 * gap);
    const layout = bestLayout(width, height, fullScreen, gap, controlsHeight);
    const scaling = screenScaling(layout.scale, fullScreen ? pageScreenWidth : 0);
    if (!fullScreen) pageScreenWidth = scaling.width;
    if (screen.width !== kScreenWidth * scaling.drawnAt) {
        screen.width = kScreenWidth * scaling.drawnAt;
        screen.height = kScreenHeight * scaling.drawnAt;
    }
    screen.classList.toggle('sharp', scaling.sharp);
    screen.style.width = px(scaling.width);
    screen.style.height = px(scaling.height);
    showPicture();

    stage.classList.toggle('keyboard-below', layout.keyboardPlace === 'below');
    if (layout.keyboardPlace) {
        buildKeyboard(layout.shape);
        keyboard.style.width = px(layout.keyboardWidth);
        keyboard.style.height = px(layout.keyboardHeight);
        fitKeyLabels(layout.shape, layout.keyboardWidth);
    }
    page.classList.toggle('about-below', !layout.aboutBeside);
    side.style.flexBasis = layout.aboutBeside ? px(layout.aboutWidth) : 'auto';
    // Beside the text, the screen keeps to its own width, and the two are centred together.
    stage.style.width = fullScreen || layout.aboutBeside ? '' : px(layout.stageWidth);
}

function toggleFullScreen() {
    if (document.fullscreenElement) {
        document.exitFullscreen();
    } else if (stage.requestFullscreen) {
        stage.requestFullscreen().catch((error) => say('No full screen here: ' + error.message));
    }
}

// ---- The focus. The screen is an application region: while it has the focus (or nothing
// has), every key goes to the program. F6, which the program has no use for, moves the focus
// from the screen to the controls and back, as between the panes of an application; Tab and
// Shift+Tab move between the controls and into the screen as on any page. A focused button
// takes Enter and Space itself.

let lastControl = showKeyboardButton;  // where F6 goes from the screen

function programHasKeys() {
    const focused = document.activeElement;
    return focused === screen || focused === null || focused === document.body;
}

function focusScreen() {
    screen.focus({preventScroll: true});
}

// Before the program's own key handler (on the document): F6, and keys meant for a control.
window.addEventListener('keydown', (event) => {
    if (event.key === 'F6' && !event.altKey && !event.ctrlKey && !event.metaKey) {
        event.preventDefault();
        event.stopPropagation();
        if (document.activeElement === screen) {
            (lastControl.hidden ? showKeyboardButton : lastControl).focus();
        } else {
            focusScreen();
        }
        return;
    }
    // A focused control keeps its keys; the page's own shortcuts work everywhere.
    const shortcut = (event.altKey && event.key === 'Enter') || (event.ctrlKey && event.key === 'F5');
    if (!programHasKeys() && !shortcut) event.stopPropagation();
}, true);

document.addEventListener('focusin', (event) => {
    if (side.contains(event.target)) lastControl = event.target;
});

// ---- Buttons. Clicked with a pointer, a button gives the focus back to the screen, so that
// the keys typed next reach the program; used from the keyboard, it keeps the focus.

function onClick(element, action) {
    element.addEventListener('click', (event) => {
        const byPointer = event.detail > 0;
        action();
        if (byPointer) focusScreen();
    });
}

onClick(showKeyboardButton, () => setKeyboardShown(keyboard.hidden));
function screenTextShown() {
    return !screenText.classList.contains('reader-only');
}

onClick(showTextButton, () => {
    const shown = screenText.classList.toggle('reader-only') === false;
    showTextButton.setAttribute('aria-pressed', String(shown));
    layOut();
    if (shown) screenText.scrollIntoView({block: 'nearest'});
});
onClick(document.getElementById('full-screen'), toggleFullScreen);

// The stock as it is stored now, whichever tab changed it last.
onClick(document.getElementById('download-stock'), async () => {
    let stored;
    try {
        stored = (await BookshopStock.readStored()).files.get(kStockPath);
    } catch (error) {
        say('The stored stock could not be read: ' + error);
        return;
    }
    if (!stored) {
        say('There is no stock yet.');
        return;
    }
    const bytes = stored.contents;
    BookshopWeb.download(new Blob([bytes], {type: 'application/octet-stream'}), 'book');
    const records = Math.floor(bytes.length / kRecordSize);
    say('Downloaded "book": ' + records + (records === 1 ? ' record.' : ' records.'));
});

onClick(document.getElementById('upload-stock'), () => uploadFile.click());
uploadFile.addEventListener('change', async () => {
    const file = uploadFile.files[0];
    uploadFile.value = '';
    if (!file) return;
    if (file.size % kRecordSize !== 0) {
        say('"' + file.name + '" is not a stock file: its ' + file.size +
            ' bytes are not a whole number of ' + kRecordSize +
            '-byte records. The stock is unchanged.');
        return;
    }
    const records = file.size / kRecordSize;
    if (!window.confirm('Replace the whole stock with the ' + records + ' records of "' +
                        file.name + '"? The program starts again with it.')) {
        say('The stock is unchanged.');
        return;
    }
    // A change like the program's: under the lock that the tabs share, kept in one
    // transaction, so the stored stock is the whole old or the whole new file.
    const bytes = new Uint8Array(await file.arrayBuffer());
    try {
        await BookshopStock.changeUnderLock(() => FS.writeFile(kStockPath, bytes));
    } catch (error) {
        say('The stock could not be saved in this browser: ' + error);
        return;
    }
    // The program starts again, so that no operation it was in (a Modify between reading a
    // record and writing it back) writes into the new stock what it read from the old.
    window.location.reload();
});

onClick(restartButton, () => window.location.reload());

// ---- Offline: once the program runs, the service worker keeps this build's files.

let keptForOffline = false;

// Called once the program first asks for a key, so that nothing slows the start.
function keepForOffline() {
    if (keptForOffline) return;
    keptForOffline = true;
    if ('serviceWorker' in navigator) {
        navigator.serviceWorker.register('service-worker.js').catch((error) => {
            say('Offline use is not available here: ' + error.message);
        });
    }
    // The stock should outlive the browser's clean-ups of storage it thinks unused.
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
}

// What the service worker says: that it refused this copy of the site (a file that is not
// the one of its build, so nothing is kept for offline use), or how it served this page.
function hearServiceWorker() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.addEventListener('message', (event) => {
        const news = event.data || {};
        if (news.kind === 'refused') {
            say('Offline use is not available for this copy of the page: ' + news.reason + '.');
        } else if (news.kind === 'served' && news.fromCache) {
            say('Started offline: the network did not answer, so the page started from its ' +
                'copy in this browser.');
        }
    });
    navigator.serviceWorker.startMessages();
    if (navigator.serviceWorker.controller) {
        navigator.serviceWorker.controller.postMessage({kind: 'how-served'});
    }
}
hearServiceWorker();

// ---- The screen's text: the mirror of the screen for screen readers and large print, and
// what changed at each wait, for the live region to say.

let shownText = '';
let shownLines = [];

function paragraphs(lines) {
    return lines.map((line) => {
        const paragraph = document.createElement('p');
        paragraph.textContent = line;
        return paragraph;
    });
}

// A new screen is said whole; on the same screen, what follows the lines that stayed.
function showScreenText(text) {
    if (text === shownText) return;
    shownText = text;
    const lines = text.split('\n').filter((line) => line !== '');
    let same = 0;
    while (same < lines.length && same < shownLines.length && lines[same] === shownLines[same]) {
        ++same;
    }
    shownLines = lines;
    screenText.replaceChildren(...paragraphs(lines));
    if (same < lines.length) screenNews.replaceChildren(...paragraphs(lines.slice(same)));
}

// A tap on the screen where the program waits for any key is that key: Space.
let waitsForAnyKey = false;
screen.addEventListener('click', (event) => {
    if (event.pointerType === 'mouse' || !waitsForAnyKey) return;
    if (typeof BookshopWeb !== 'undefined' && BookshopWeb.keys.length === 0) {
        BookshopWeb.typeKey({key: ' '});
    }
});

// ---- The program.

function showText() {
    about.classList.remove('later');
}
// A program that never shows a frame (it could not be loaded) leaves the page its text.
setTimeout(showText, 3000);

window.Module = {
    canvas: picture,
    // Every file of one build is asked for with its build's name, so that the service worker
    // never answers with another build's file.
    locateFile: (path, prefix) => prefix + path + '?build=' + kBuild,
    // The stock directory is kept in the browser's storage (records/stock_storage.js); it is
    // brought in before the program starts.
    preRun: [() => {
        FS.mkdir(kStockDirectory);
        FS.chdir(kStockDirectory);
        addRunDependency('stock');
        BookshopStock.bringIn().catch((error) => {
            say('The stored stock could not be read: ' + error);
        }).finally(() => removeRunDependency('stock'));
        startPage();
    }],
    // When the screen was first shown and the program first waited for a key (the title),
    // in ms since the page began loading: for measurements of start-up and the opening.
    onFrame: () => {
        showPicture();
        if (!Module.firstFrameMs) {
            Module.firstFrameMs = performance.now();
            // The text follows in the frame after.
            requestAnimationFrame(() => setTimeout(showText));
        }
    },
    // The title and then the credits wait for a key: the first two keys taken.
    onKeyWait: (keysTaken) => {
        showHint(keysTaken < 2);
        if (!Module.firstKeyWaitMs) Module.firstKeyWaitMs = performance.now();
        keepForOffline();
    },
    onKeyTaken: () => {
        showHint(false);
        waitsForAnyKey = false;
        keepForOffline();
    },
    onAsk: (anyKey) => {
        waitsForAnyKey = anyKey;
    },
    onScreenText: showScreenText,
    onProgramEnd: () => {
        say('The program has ended.');
        restartButton.hidden = false;
        waitsForAnyKey = false;
        layOut();
    },
    onNoSharedLock: () => {
        say('This browser gives the page no lock shared by its tabs: use one tab at a time.');
    },
    toggleFullScreen: toggleFullScreen,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
};

// The page is laid out while the stored stock is read, before the program starts: that takes a
// few milliseconds, which the download of the program and the reading of the stock need not wait
// for. A touch screen first gets the keyboard on the page; elsewhere the Keyboard button
// shows it.
function startPage() {
    setKeyboardShown(window.matchMedia('(pointer: coarse)').matches);
    if (programHasKeys()) focusScreen();
    window.addEventListener('resize', layOut);
    document.addEventListener('fullscreenchange', () => {
        layOut();
        // The controls are outside the full screen: the screen takes the focus there, and
        // keeps it after (F6 goes back to the control it left).
        if (document.fullscreenElement || programHasKeys()) focusScreen();
    });
}
})();
