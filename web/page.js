// The browser page's own part: the screen's size and place, the keyboard on the page, the
// stock buttons, and the service worker that keeps the page for offline use.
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
const about = document.getElementById('about');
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

function say(text) {
    message.textContent = text;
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
const kKeyRows = [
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
const kKeyboardRows = kKeyRows.length;
const kKeyGap = 4;  // px, as in the page's style

let shift = false;     // for the next key only
let capsLock = false;  // until tapped again
const characterButtons = [];

function buildKeyboard() {
    for (const row of kKeyRows) {
        for (const key of row) {
            const element = document.createElement(key.key === undefined ? 'span' : 'button');
            element.style.gridColumn = 'span ' + key.width;
            if (key.key === undefined) {
                element.className = 'gap';
            } else {
                element.type = 'button';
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
    // A tap must not take the focus (nor start a selection): typed keys go to the program.
    keyboard.addEventListener('pointerdown', (event) => event.preventDefault());
    keyboard.addEventListener('click', (event) => {
        const button = event.target.closest('button');
        if (button) tapKey(button.dataset.key);
    });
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
    if (shown && characterButtons.length === 0) buildKeyboard();
    keyboard.hidden = !shown;
    showKeyboardButton.setAttribute('aria-pressed', String(shown));
    layOut();
    window.scrollTo(0, 0);
}

// ---- The screen's size: 4:3, the largest that fits beside or above the keyboard and the text.

const kAboutMinWidth = 260;
const kAboutMaxWidth = 420;
const kKeyboardMaxWidth = 15 * 56;  // 15 keys across
const kKeyboardMinWidth = 15 * 24;
const kKeyMaxHeight = 52;

function fitScale(width, height) {
    return Math.max(0.01, Math.min(width / kScreenWidth, height / kScreenHeight));
}

// A keyboard below the screen and `width` px wide has keys about square; one beside the screen
// takes the height it may have. Either way, at most `most` px high.
function keyboardHeight(width, most) {
    const row = width === undefined ? kKeyMaxHeight
                                    : Math.min(kKeyMaxHeight, Math.max(34, 0.8 * width / 15));
    return Math.min(most, kKeyboardRows * row + (kKeyboardRows - 1) * kKeyGap);
}

// Every way the screen, the keyboard (when shown) and the text (out of full screen) may share
// `width` x `height`, with the screen's scale in each.
function layouts(width, height, fullScreen) {
    const margin = fullScreen ? 0 : kGap;
    const innerWidth = width - 2 * margin;
    const innerHeight = height - 2 * margin;
    const aboutWidth = Math.min(kAboutMaxWidth, Math.max(kAboutMinWidth, Math.round(0.28 * width)));
    const found = [];
    for (const aboutBeside of fullScreen ? [false] : [false, true]) {
        const stageWidth = aboutBeside ? innerWidth - aboutWidth - kGap : innerWidth;
        const common = {aboutBeside, aboutWidth, stageWidth};
        if (keyboard.hidden) {
            found.push({...common, scale: fitScale(stageWidth, innerHeight), stageHeight: innerHeight});
            continue;
        }
        const belowWidth = Math.min(stageWidth, kKeyboardMaxWidth);
        const belowHeight = keyboardHeight(belowWidth, innerHeight);
        found.push({...common, keyboardPlace: 'below', keyboardWidth: belowWidth,
                    keyboardHeight: belowHeight,
                    scale: fitScale(stageWidth, innerHeight - belowHeight - kGap)});
        const screenWidth = Math.min(stageWidth - kKeyboardMinWidth - kGap,
                                     innerHeight * kScreenWidth / kScreenHeight);
        const besideWidth = Math.min(kKeyboardMaxWidth, stageWidth - screenWidth - kGap);
        found.push({...common, keyboardPlace: 'beside', keyboardWidth: besideWidth,
                    keyboardHeight: keyboardHeight(undefined, innerHeight),
                    scale: fitScale(screenWidth, innerHeight)});
    }
    return found;
}

// The text goes beside the screen when the screen keeps most of its size that way.
function bestLayout(width, height, fullScreen) {
    const best = (list) => list.reduce((one, other) => (other.scale > one.scale ? other : one));
    const all = layouts(width, height, fullScreen);
    const below = best(all.filter((layout) => !layout.aboutBeside));
    const beside = all.filter((layout) => layout.aboutBeside);
    if (beside.length > 0 && best(beside).scale >= 0.85 * below.scale) return best(beside);
    return below;
}

// Whole factors keep every pixel square; where the largest whole factor leaves much of the room
// empty, the screen is drawn at that factor, sharp, and the browser scales it smoothly the rest
// of the way.
function screenScaling(scale) {
    const ratio = window.devicePixelRatio || 1;
    const wanted = scale * ratio;
    const whole = Math.floor(wanted);
    if (whole >= 1 && whole >= 0.9 * wanted) {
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

function layOut() {
    const fullScreen = document.fullscreenElement === stage;
    // The viewport's own size: on a phone, innerWidth grows with whatever is wider than it.
    const viewport = document.documentElement;
    const layout = bestLayout(viewport.clientWidth, viewport.clientHeight, fullScreen);
    const scaling = screenScaling(layout.scale);
    if (screen.width !== kScreenWidth * scaling.drawnAt) {
        screen.width = kScreenWidth * scaling.drawnAt;
        screen.height = kScreenHeight * scaling.drawnAt;
    }
    screen.classList.toggle('sharp', scaling.sharp);
    screen.style.width = px(scaling.width);
    screen.style.height = px(scaling.height);
    showPicture();

    const keyboardBelow = layout.keyboardPlace === 'below';
    stage.classList.toggle('keyboard-below', keyboardBelow);
    if (layout.keyboardPlace) {
        keyboard.style.width = px(layout.keyboardWidth);
        keyboard.style.height = px(layout.keyboardHeight);
        // Labels grow with the keys, from a phone's to a desktop's.
        keyboard.style.fontSize = px(Math.round(Math.min(20, Math.max(13, layout.keyboardWidth / 40))));
    }
    page.classList.toggle('about-below', !layout.aboutBeside);
    about.style.flexBasis = layout.aboutBeside ? px(layout.aboutWidth) : 'auto';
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

// ---- Buttons. They keep no focus, so that Enter and Space typed afterwards reach the program.

function onClick(element, action) {
    element.addEventListener('click', () => {
        element.blur();
        action();
    });
}

onClick(showKeyboardButton, () => setKeyboardShown(keyboard.hidden));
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
    say('Downloaded "book": ' + Math.floor(bytes.length / kRecordSize) + ' records.');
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
    // A change like the program's: under the lock that the tabs share, saved in one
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
            console.error('bookshop: the page is not kept for offline use: ' + error.message);
        });
    }
    // The stock should outlive the browser's clean-ups of storage it thinks unused.
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
}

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
    // The stock directory is saved in the browser's storage (records/stock_storage.js); it is
    // loaded before the program starts.
    preRun: [() => {
        FS.mkdir(kStockDirectory);
        FS.chdir(kStockDirectory);
        addRunDependency('stock');
        BookshopStock.load().catch((error) => {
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
        hint.hidden = keysTaken >= 2;
        if (!Module.firstKeyWaitMs) Module.firstKeyWaitMs = performance.now();
        keepForOffline();
    },
    onKeyTaken: () => {
        hint.hidden = true;
        keepForOffline();
    },
    onProgramEnd: () => {
        say('The program has ended.');
        restartButton.hidden = false;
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
    window.addEventListener('resize', layOut);
    document.addEventListener('fullscreenchange', layOut);
}
})();
