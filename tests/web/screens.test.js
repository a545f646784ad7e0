'use strict';
// The menu and the calculation screens in the browser, from the same tables
// as the terminal's end-to-end tests.
const {test, after} = require('node:test');
const assert = require('node:assert/strict');
const {closeBrowser, needs, framedScreen, framedRow, put, cases, withSession} =
    require('./page_session');

after(closeBrowser);

const kBrightWhite = 'rgb(255, 255, 255)';
const kBlack = 'rgb(0, 0, 0)';
const {screens, faults, refusals} = cases('screens.json');

// Each character is bright white on black, blinking nowhere.
async function assertBrightWhiteOnBlack(session) {
  for (const cell of await session.colours()) {
    if (cell.text.trim() === '') continue;
    assert.equal(cell.colour, kBrightWhite, `row ${cell.row}: "${cell.text}"`);
    assert.ok([kBlack, 'rgba(0, 0, 0, 0)'].includes(cell.background), `row ${cell.row}`);
    assert.equal(cell.blink, 'none', `row ${cell.row}`);
  }
}

const menu = cases('menu.json');

function menuImage(notice) {
  const image = framedScreen();
  for (const line of menu.lines) put(image, line.row, line.column, line.text);
  put(image, menu.notice.row, menu.notice.column, notice);
  return image;
}

async function assertMenu(session) {
  const rows = await session.rows();
  // The notice on row 5 is the implementer's: from column 10 to before the frame.
  const notice = rows[menu.notice.row - 1].substr(menu.notice.column - 1, 80 - menu.notice.column);
  assert.notEqual(notice.trim(), '', 'no notice on row 5');
  assert.deepEqual(rows, menuImage(notice));
  assert.equal((await session.cursor()).visible, false, 'no cursor at the menu');
  await assertBrightWhiteOnBlack(session);
}

async function typeEntries(session, entries) {
  for (const entry of entries) {
    assert.ok(await session.waitForText(entry.row, 10, entry.prompt + '? '),
              `row ${entry.row}: ${await session.rowText(entry.row)}`);
    await session.type(entry.typed);
    await session.press('Enter');
  }
}

function screenWithEntries(screen) {
  const image = framedScreen();
  for (const line of screen.instructions) put(image, line.row, 10, line.text);
  for (const entry of screen.entries) put(image, entry.row, 10, `${entry.prompt}? ${entry.typed}`);
  return image;
}

test('the menu is shown in full, focused, with no key pressed', () => withSession({}, async (s) => {
  assert.ok(await s.waitForMenu(), (await s.rows()).join('\n'));
  await assertMenu(s);
  assert.equal(await s.evaluate(() => document.activeElement.className),
               'xterm-helper-textarea', 'the widget has the focus');
}));

test('keys that are no choice leave the menu as it is', () => withSession({}, async (s) => {
  assert.ok(await s.waitForMenu());
  const before = await s.rows();
  for (const key of ['1', 'a', 'Enter', 'F1', 'ArrowUp', 'Escape']) await s.press(key);
  await s.settle();
  assert.deepEqual(await s.rows(), before);
}));

for (const screen of screens) {
  test(`${screen.name}: the result, then one key brings back the menu`,
       () => withSession({}, async (s) => {
         assert.ok(await s.waitForMenu());
         await s.press(screen.menuKey);
         await typeEntries(s, screen.entries);
         assert.ok(await s.waitForText(23, 20, screen.continuePrompt), await s.rowText(23));
         await s.settle();
         const image = screenWithEntries(screen);
         for (const result of screen.results) {
           put(image, result.row, 10, `${result.label}${result.number} ${result.unit}`);
         }
         put(image, 23, 20, screen.continuePrompt);
         assert.deepEqual(await s.rows(), image);
         await assertBrightWhiteOnBlack(s);
         assert.equal((await s.cursor()).visible, false);

         await s.press(screen.returnKey.press);
         assert.ok(await s.waitForMenu());
         await assertMenu(s);
         await s.press('0');
         assert.ok(await s.waitUntil(async () => (await s.state()).state === 'ended'));
         assert.equal((await s.state()).exitStatus, '0');
       }));
}

for (const fault of faults) {
  test(`${fault.name}: the run-time error report ends the run with 255`,
       () => withSession({}, async (s) => {
         assert.ok(await s.waitForMenu());
         await s.press(fault.menuKey);
         await typeEntries(s, fault.entries);
         const reportRow = fault.entries[fault.entries.length - 1].row + 2;
         const waitRow = reportRow + 2;
         assert.ok(await s.waitForText(waitRow, 1, 'Hit any key to return to system'),
                   (await s.rows()).join('\n'));
         await s.settle();
         const report = await s.textAt(reportRow, 1, 79);
         assert.match(report, new RegExp(
             `^${fault.message} in module MORVIDAN at address [0-9A-F]{4}:[0-9A-F]{4} *$`));
         const image = screenWithEntries(fault);
         put(image, reportRow, 1, report);
         put(image, waitRow, 1, 'Hit any key to return to system');
         assert.deepEqual(await s.rows(), image);
         assert.equal((await s.state()).state, 'running', 'the report waits for a key');

         assert.equal(await s.pressUntilEnd('x'), 255);
         assert.deepEqual(await s.rows(), image, 'the key is not shown');
         assert.equal((await s.state()).notice, 'KELDRANE ended with exit status 255.');
         // The cursor is shown again on the row below the closing wait.
         assert.ok(await s.waitForCursorAt(waitRow + 1, 1), JSON.stringify(await s.cursor()));
         // A run after an error starts from the wipe and the menu again.
         assert.ok(await s.waitForRestart());
         await s.click('#restart');
         assert.ok(await s.waitForMenu());
         await assertMenu(s);
       }));
}

const kVoltagePrompt = 'ENTER PEAK CAPACITOR VOLTAGE :? ';

for (const refusal of refusals) {
  test(`${refusal.name}: refused below the entry and asked for again`,
       () => withSession({}, async (s) => {
         assert.ok(await s.waitForMenu());
         await s.press('4');
         assert.ok(await s.waitForText(10, 10, kVoltagePrompt));
         await s.type(refusal.entry);
         await s.press('Enter');
         const promptRow = 12 + refusal.messages.length;
         assert.ok(await s.waitForText(promptRow, 1, kVoltagePrompt), (await s.rows()).join('\n'));
         for (const [i, message] of refusal.messages.entries()) {
           assert.equal(await s.rowText(12 + i), framedRow(message));
         }
         const cursor = await s.cursor();
         assert.deepEqual([cursor.row, cursor.column], [promptRow, kVoltagePrompt.length + 1]);
         await s.type('1000');
         await s.press('Enter');
         await s.type('1');
         await s.press('Enter');
         assert.ok(await s.waitForText(14, 10, 'ENERGY STORED IN CAPACITOR =  .5  JOULES'));
       }));
}

test('NO87 from the query string is written before the first paint, its bytes as glyphs',
     needs('initScript'), () => withSession({query: 'NO87=' + encodeURIComponent('  no coprocessor \u00e9')},
                       async (s) => {
       assert.ok(await s.waitForMenu());
       const input = await s.widgetInput();
       // The value's UTF-8 bytes are code page 437 glyphs, as on a terminal.
       const line = 'no coprocessor \u251c\u2310\r\n';
       assert.ok(input.includes(line), JSON.stringify(input.slice(0, 80)));
       assert.ok(input.indexOf(line) < input.indexOf('\x1b[H'), 'the echo comes before the screen');
     }));

test('a blank NO87 writes nothing', needs('initScript'), () => withSession({query: 'NO87=%20%09'}, async (s) => {
  assert.ok(await s.waitForMenu());
  const input = await s.widgetInput();
  assert.ok(input.startsWith('\x1b[?2004h\x1b[?2026h'), JSON.stringify(input.slice(0, 40)));
}));

// Where the widget's cells end, and whether anything beside them shows a
// scrollbar or makes the page scroll.
function layout() {
  const cells = document.querySelector('.xterm-screen').getBoundingClientRect();
  const bars = [...document.querySelectorAll('#screen .scrollbar, #screen .xterm-viewport')]
      .filter((bar) => getComputedStyle(bar).display !== 'none' && bar.offsetWidth > 0);
  return {right: cells.right, bottom: cells.bottom, bars: bars.length,
          rows: document.querySelectorAll('.xterm-rows > div').length,
          scrolls: document.documentElement.scrollWidth > window.innerWidth ||
                   document.documentElement.scrollHeight > window.innerHeight};
}

test('the font follows the window, the cells stay 80 x 25, and no scrollbar shows',
     needs('resize'), () => withSession({viewport: {width: 1280, height: 720}}, async (s) => {
       assert.ok(await s.waitForMenu());
       const wide = await s.evaluate(layout);
       assert.deepEqual([wide.bars, wide.rows, wide.scrolls], [0, 25, false]);
       assert.ok(wide.bottom <= 720 && wide.right <= 1280, JSON.stringify(wide));

       await s.setViewport({width: 640, height: 400});
       assert.ok(await s.waitUntil(async () => (await s.evaluate(layout)).right <= 640));
       const narrow = await s.evaluate(layout);
       assert.deepEqual([narrow.bars, narrow.rows, narrow.scrolls], [0, 25, false]);
       assert.ok(narrow.bottom <= 400, JSON.stringify(narrow));
       // The font grew back to use the space: more than half of the width.
       assert.ok(narrow.right > 320, JSON.stringify(narrow));
       await assertMenu(s);
     }));

test('keys typed while the page loads are kept for the program', () => withSession({}, async (s) => {
  // At once, before the wipe has begun: the menu's choice and the entries.
  assert.ok(await s.waitForSelector('.xterm-helper-textarea'));
  await s.type('41000\r1\r');
  assert.ok(await s.waitForText(14, 10, 'ENERGY STORED IN CAPACITOR =  .5  JOULES'),
            (await s.rows()).join('\n'));
}));

// Desktop windows: the cells take at least 90 % of the window's width or of
// its height, whichever binds, with the controls below them.
const kDesktopWindows = [
  {width: 1280, height: 720},
  {width: 1920, height: 1080},
  {width: 1024, height: 768},
  {width: 800, height: 600},
];

for (const [index, size] of kDesktopWindows.entries()) {
  test(`on a ${size.width} x ${size.height} window the cells fill 90 % of its width or height`,
       index === 0 ? {} : needs('resize'), () => withSession({viewport: size}, async (s) => {
         assert.ok(await s.waitForMenu());
         const seen = await s.evaluate(() => {
           const cells = document.querySelector('.xterm-screen').getBoundingClientRect();
           return {width: cells.width, height: cells.height, right: cells.right,
                   bottom: cells.bottom, windowWidth: window.innerWidth,
                   windowHeight: window.innerHeight};
         });
         const filled = Math.max(seen.width / seen.windowWidth, seen.height / seen.windowHeight);
         assert.ok(filled >= 0.9, `${Math.round(filled * 100)} %: ${JSON.stringify(seen)}`);
         assert.ok(seen.right <= seen.windowWidth && seen.bottom <= seen.windowHeight,
                   JSON.stringify(seen));
       }));
}
