// The browser build's program under node, run as the Linux build is run in a folder: the
// stock folder is the program's own file system in memory, as in the page, and the trace
// file is the machine's (under /host). The folder's files are copied in before main and
// copied back out, in place of what was there, when the program ends.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
    const fs = require('fs');
    const folder = process.cwd();
    FS.mkdir('/host');
    FS.mount(NODEFS, {root: '/'}, '/host');
    FS.mkdir('/stock');
    for (const name of fs.readdirSync(folder)) {
        FS.writeFile('/stock/' + name, fs.readFileSync(folder + '/' + name));
    }
    FS.chdir('/stock');
    for (const name of ['BOOKSHOP_DISPLAY', 'BOOKSHOP_TRACE']) {
        if (process.env[name] === undefined) continue;
        ENV[name] = name === 'BOOKSHOP_TRACE' ? '/host' + require('path').resolve(process.env[name])
                                              : process.env[name];
    }
    Module['onExit'] = function() {
        for (const name of fs.readdirSync(folder)) fs.rmSync(folder + '/' + name);
        for (const name of FS.readdir('/stock')) {
            if (name !== '.' && name !== '..') {
                fs.writeFileSync(folder + '/' + name, FS.readFile('/stock/' + name));
            }
        }
    };
});
