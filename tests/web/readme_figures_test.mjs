// README's figures of the browser build against the files the build made: the table of the
// site's files (each row's bytes, plain and gzip -9, within README's tolerance, and every file
// of the site in exactly one row) and a first visit's load before its first frame.
//
// Usage: node readme_figures_test.mjs SITE_DIR README
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';
import zlib from 'node:zlib';

const [site, readmePath] = process.argv.slice(2);
const readme = fs.readFileSync(readmePath, 'utf8');

const tolerance = Number(
    /checks them against the build's files\s+within (\d+) %/.exec(readme)?.[1] ?? NaN);

function sizes(name) {
    const bytes = fs.readFileSync(path.join(site, name));
    return {plain: bytes.length, gzip: zlib.gzipSync(bytes, {level: 9}).length};
}

function near(said, measured) {
    return Math.abs(measured - said) <= said * tolerance / 100;
}

const number = (text) => Number(text.replace(/,/g, ''));

// The rows of the table under "Its files, in bytes": | `a`, `b` | what | bytes | gzip |.
function tableRows() {
    const start = readme.indexOf('Its files, in bytes');
    assert.ok(start >= 0, 'README has no table of the browser build\'s files');
    const rows = [];
    for (const line of readme.slice(start).split('\n').slice(1)) {
        if (rows.length > 0 && !line.startsWith('|')) {
            break;
        }
        const cells = line.split('|').slice(1, -1).map((cell) => cell.trim());
        if (cells.length === 4 && /^`/.test(cells[0])) {
            rows.push({
                names: [...cells[0].matchAll(/`([^`]+)`/g)].map((match) => match[1]),
                plain: number(cells[2]),
                gzip: number(cells[3]),
            });
        }
    }
    return rows;
}

test('README states its tolerance', () => {
    assert.ok(tolerance > 0, 'README says not within what it checks the figures');
});

test('the table names every file of the site once, and nothing else', () => {
    const named = tableRows().flatMap((row) => row.names).sort();
    assert.deepEqual(named, fs.readdirSync(site).sort());
});

test('each row is the build\'s bytes, plain and compressed', () => {
    for (const row of tableRows()) {
        const measured = row.names.map(sizes).reduce(
            (sum, size) => ({plain: sum.plain + size.plain, gzip: sum.gzip + size.gzip}),
            {plain: 0, gzip: 0});
        assert.ok(near(row.plain, measured.plain) && near(row.gzip, measured.gzip),
                  `${row.names.join(', ')}: README says ${row.plain} and ${row.gzip} bytes, ` +
                      `the build has ${measured.plain} and ${measured.gzip}`);
    }
});

test('a first visit loads the files README names before the first frame', () => {
    // Words as README has them, a line end wherever it falls between two.
    const words = (text) => text.split(' ').join('\\s+');
    const sentence = new RegExp(
        words('A first visit loads (.*?) before its first frame, about ([\\d,]+) KB') +
            words(' \\(([\\d,]+) KB compressed\\)'),
        's').exec(readme);
    assert.ok(sentence, 'README does not say what a first visit loads');
    const names = [...sentence[1].matchAll(/`([^`]+)`/g)].map((match) => match[1]);
    const plain = names.reduce((sum, name) => sum + sizes(name).plain, 0);
    const gzip = names.reduce((sum, name) => sum + sizes(name).gzip, 0);
    assert.ok(near(number(sentence[2]) * 1000, plain) && near(number(sentence[3]) * 1000, gzip),
              `README says ${sentence[2]} KB and ${sentence[3]} KB for ${names.join(', ')}; ` +
                  `the build has ${plain} and ${gzip} bytes`);
});
