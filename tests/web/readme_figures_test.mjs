// README's figures of the browser build against the files the build made, in the columns of
// this Debian release (whose Emscripten made them): the table of the site's files (each row's
// bytes, plain and gzip -9, within README's tolerance, and every file of the site in exactly
// one row) and a first visit's load before its first frame. On a release README has no
// figures for, it is skipped (status 77), saying so.
//
// Usage: node readme_figures_test.mjs SITE_DIR README
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';
import zlib from 'node:zlib';

const [site, readmePath] = process.argv.slice(2);
const readme = fs.readFileSync(readmePath, 'utf8');
const release =
    /^VERSION_ID="?([^"\n]*)"?$/m.exec(fs.readFileSync('/etc/os-release', 'utf8'))?.[1];

const tolerance = Number(
    /checks them against the\s+build's files within (\d+) %/.exec(readme)?.[1] ?? NaN);

// The table under "Its files, in bytes": | `a`, `b` | what | Debian 12: bytes | gzip | ... |.
function table() {
    const start = readme.indexOf('Its files, in bytes');
    assert.ok(start >= 0, 'README has no table of the browser build\'s files');
    const lines = readme.slice(start).split('\n');
    const headerAt = lines.findIndex((line) => line.startsWith('| file |'));
    const header = lines[headerAt].split('|').slice(1, -1).map((cell) => cell.trim());
    const rows = [];
    for (const line of lines.slice(headerAt + 2)) {
        if (!line.startsWith('|')) {
            break;
        }
        const cells = line.split('|').slice(1, -1).map((cell) => cell.trim());
        rows.push({names: [...cells[0].matchAll(/`([^`]+)`/g)].map((match) => match[1]), cells});
    }
    return {column: header.indexOf(`Debian ${release}: bytes`), rows};
}

const {column, rows} = table();
if (column < 0) {
    console.log(`readme_figures_test: skipped: README gives no sizes for Debian ${release}'s build`);
    process.exit(77);
}

function sizes(names) {
    const total = {plain: 0, gzip: 0};
    for (const name of names) {
        const bytes = fs.readFileSync(path.join(site, name));
        total.plain += bytes.length;
        total.gzip += zlib.gzipSync(bytes, {level: 9}).length;
    }
    return total;
}

const number = (text) => Number(text.replace(/,/g, ''));

function near(said, measured) {
    return Math.abs(measured - said) <= said * tolerance / 100;
}

test('README states its tolerance', () => {
    assert.ok(tolerance > 0, 'README says not within what it checks the figures');
});

test('the table names every file of the site once, and nothing else', () => {
    assert.deepEqual(rows.flatMap((row) => row.names).sort(), fs.readdirSync(site).sort());
});

test('each row is the build\'s bytes, plain and compressed', () => {
    const wrong = [];
    for (const row of rows) {
        const said = {plain: number(row.cells[column]), gzip: number(row.cells[column + 1])};
        const measured = sizes(row.names);
        if (!near(said.plain, measured.plain) || !near(said.gzip, measured.gzip)) {
            wrong.push(`${row.names.join(', ')}: README says ${row.cells[column]} and ` +
                       `${row.cells[column + 1]}, the build has ${measured.plain} and ` +
                       `${measured.gzip}`);
        }
    }
    assert.deepEqual(wrong, [], `on Debian ${release}:\n${wrong.join('\n')}`);
});

test('a first visit loads the files README names before the first frame', () => {
    // Words as README has them, a line end wherever it falls between two.
    const words = (text) => text.split(' ').join('\\s+');
    const list =
        new RegExp(words('A first visit loads (.*?) before its first frame:'), 's').exec(readme);
    assert.ok(list, 'README does not say what a first visit loads');
    const figures = new RegExp(
        words(`on Debian ${release} about ([\\d,?]+) KB \\(([\\d,?]+) KB compressed\\)`)).exec(
        readme.slice(list.index));
    assert.ok(figures, `README does not say what a first visit loads on Debian ${release}`);
    const names = [...list[1].matchAll(/`([^`]+)`/g)].map((match) => match[1]);
    const measured = sizes(names);
    assert.ok(near(number(figures[1]) * 1000, measured.plain) &&
                  near(number(figures[2]) * 1000, measured.gzip),
              `README says ${figures[1]} KB and ${figures[2]} KB for ${names.join(', ')} on ` +
                  `Debian ${release}; the build has ${measured.plain} and ${measured.gzip} bytes`);
});
