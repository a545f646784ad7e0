'use strict';
// Keys in the browser: the line editor's keys from the terminal tests' table,
// the ends of a run and the restart, the host keys and their buttons, paste
// and the printer copy.
const {test, after} = require('node:test');
const assert = require('node:assert/strict');
const {closeBrowser, needs, framedRow, cases, sleep, withSession} =
    require('./page_session');

after(closeBrowser);

const kVoltagePrompt = 'ENTER PEAK CAPACITOR VOLTAGE :? ';
const kCapacitancePrompt = 'ENTER CAPACITANCE IN uF      :? ';
const kPromptRow = 10;
const kTypingColumn = 10 + kVoltagePrompt.length;
const kFieldWidth = 24;

// The keys of the table as a browser's keyboard presses them.
const kBrowserKeys = {
  'Backspace': 'Backspace',
  'Ctrl+H': 'Control+h',
  'Delete': 'Delete',
  'Left': 'ArrowLeft',
  'Right': 'ArrowRight',
  'Home': 'Home',
  'End': 'End',
  'Ctrl+Left': 'Control+ArrowLeft',
  'Ctrl+Right': 'Control+ArrowRight',
  'Ctrl+End': 'Control+End',
  'Esc': 'Escape',
  'Insert': 'Insert',
  'Tab': 'Tab',
  'pause': 'Control+Alt+s',
};

async function openEnergyPrompt(s) {
  assert.ok(await s.waitForMenu(), (await s.rows()).join('\n'));
  await s.press('4');
  assert.ok(await s.waitForText(kPromptRow, 10, kVoltagePrompt));
  assert.ok(await s.waitUntil(async () => (await s.cursor()).column === kTypingColumn));
}


async function pressSteps(s, steps) {
  // Each step alone, the screen at rest after it, so that Esc outlasts its
  // wait for a sequence and a pause is pending before the next key.
  for (const step of steps) {
    if (typeof step === 'string') await s.type(step);
    else await s.press(kBrowserKeys[step.key]);
    await sleep(60);
  }
}

for (const edit of cases('editing_keys.json').cases) {
  test(`editing key: ${edit.name}`, () => withSession({}, async (s) => {
    await openEnergyPrompt(s);
    const bellsBefore = await s.bells();
    await pressSteps(s, edit.steps);
    const column = kTypingColumn + edit.position;
    assert.ok(await s.waitForCursorAt(kPromptRow, column),
              `cursor ${JSON.stringify(await s.cursor())}, expected column ${column}`);
    assert.equal(await s.textAt(kPromptRow, kTypingColumn, kFieldWidth),
                 edit.line.padEnd(kFieldWidth));
    assert.equal(await s.textAt(kPromptRow, 10, kVoltagePrompt.length), kVoltagePrompt);
    assert.equal(await s.bells() - bellsBefore, 0, 'no bell');
  }));
}

test('Insert shows a block cursor, and Up rings the bell', () => withSession({}, async (s) => {
  await openEnergyPrompt(s);
  assert.equal((await s.cursor()).shape, 'underline');
  await s.press('Insert');
  assert.ok(await s.waitUntil(async () => (await s.cursor()).shape === 'block'));
  const bells = await s.bells();
  await s.press('ArrowUp');
  assert.ok(await s.waitUntil(async () => (await s.bells()) === bells + 1), 'the bell');
}));

for (const breakCase of cases('editing_keys.json').breaks) {
  test(`Ctrl+C ${breakCase.name}: *Break* after the line`, () => withSession({}, async (s) => {
    await openEnergyPrompt(s);
    await pressSteps(s, breakCase.steps);
    await s.press('Control+c');
    assert.ok(await s.waitForText(11, 1, 'Hit any key to return to system'));
    assert.equal(await s.rowText(kPromptRow),
                 framedRow('#' + ' '.repeat(8) + kVoltagePrompt + breakCase.line));
    assert.equal(await s.pressUntilEnd('y'), 0);
    // The cursor is shown again where the closing wait's line end left it.
    assert.ok(await s.waitForCursorAt(12, 1), JSON.stringify(await s.cursor()));
  }));
}

// Ctrl+C, the terminal's host key for Ctrl+Break, and the page's button.
const kBreaks = [
  {name: 'Ctrl+C', press: (s) => s.press('Control+c')},
  {name: 'Ctrl+Alt+B', press: (s) => s.press('Control+Alt+b')},
  {name: 'the Break button', press: (s) => s.click('#break-key')},
];

for (const way of kBreaks) {
  test(`${way.name} writes *Break*, waits for a key and ends with 0; the page starts again`,
       () => withSession({}, async (s) => {
         await openEnergyPrompt(s);
         await s.type('12');
         await way.press(s);
         assert.ok(await s.waitForText(11, 1, 'Hit any key to return to system'),
                   (await s.rows()).join('\n'));
         assert.equal(await s.textAt(kPromptRow, 10, kVoltagePrompt.length + 9),
                      kVoltagePrompt + '12*Break*');
         assert.equal((await s.state()).state, 'running');

         assert.equal(await s.pressUntilEnd('y'), 0);
         assert.equal(await s.rowText(12), '#' + ' '.repeat(78) + '#', 'the key is not shown');
         assert.equal((await s.state()).notice, 'KELDRANE ended with exit status 0.');
         assert.equal(await s.evaluate(() => document.activeElement.id), 'restart');
         assert.ok(await s.waitForCursorAt(12, 1), JSON.stringify(await s.cursor()));

         // Enter on the focused button, once the notice has been seen, starts
         // a new run at the wipe and the menu.
         assert.ok(await s.waitForRestart());
         await s.press('Enter');
         assert.equal((await s.state()).state, 'running');
         assert.ok(await s.waitForMenu());
         await s.press('0');
         assert.ok(await s.waitUntil(async () => (await s.state()).state === 'ended'));
         assert.equal((await s.state()).exitStatus, '0');
       }));
}

test('the key "0" clears the screen and ends the run with 0', () => withSession({}, async (s) => {
  assert.ok(await s.waitForMenu());
  await s.press('0');
  assert.ok(await s.waitUntil(async () => (await s.state()).state === 'ended'));
  assert.deepEqual(await s.rows(), Array(25).fill(' '.repeat(80)));
  assert.equal((await s.state()).notice, 'KELDRANE ended with exit status 0.');
  assert.ok(await s.waitForCursorAt(1, 1), JSON.stringify(await s.cursor()));
  // Keys after the end reach no program.
  await s.focus('.xterm-helper-textarea');
  await s.type('4');
  await s.settle();
  assert.deepEqual(await s.rows(), Array(25).fill(' '.repeat(80)));
}));

test('Ctrl+T and the Key labels button show and hide row 25', () => withSession({}, async (s) => {
  await openEnergyPrompt(s);
  await s.press('Control+t');
  assert.ok(await s.waitUntil(async () => (await s.rowText(25)).trim() !== ''), 'labels shown');
  const labels = await s.rowText(25);
  await s.click('#labels-key');
  assert.ok(await s.waitUntil(async () => (await s.rowText(25)).trim() === ''), 'labels hidden');
  await s.click('#labels-key');
  assert.ok(await s.waitUntil(async () => (await s.rowText(25)) === labels));
  // The focus went back to the screen: typing goes on in the line.
  await s.type('7');
  assert.ok(await s.waitForText(kPromptRow, kTypingColumn, '7'));
}));

// A paste as the browser hands it to the page: the widget brackets it, so its
// line end accepts nothing. The event's clipboard is set on the event itself,
// since not every engine's constructor keeps the one it is given.
async function paste(s, text) {
  await s.evaluate((pasted) => {
    const data = new DataTransfer();
    data.setData('text/plain', pasted);
    const event = new ClipboardEvent('paste', {bubbles: true, cancelable: true});
    Object.defineProperty(event, 'clipboardData', {value: data});
    document.querySelector('.xterm-helper-textarea').dispatchEvent(event);
  }, text);
}

test('a paste with a line end is one entry', () => withSession({}, async (s) => {
  await openEnergyPrompt(s);
  await paste(s, '12\r34');
  await s.settle();
  assert.equal(await s.textAt(kPromptRow, 10, kVoltagePrompt.length + 4), kVoltagePrompt + '1234');
  assert.equal(await s.textAt(12, 10, 32), ' '.repeat(32), 'the paste accepted an entry');
  await s.press('Enter');
  assert.ok(await s.waitForText(12, 10, kCapacitancePrompt));
  await paste(s, '1');
  await s.press('Enter');
  // 0.5 x 1 uF x 1234 V squared.
  assert.ok(await s.waitForText(14, 10, 'ENERGY STORED IN CAPACITOR =  .761378  JOULES'),
            await s.rowText(14));
}));

for (const way of [{name: 'Ctrl+Alt+P', press: (s) => s.press('Control+Alt+p')},
                   {name: 'the Printer copy button', press: (s) => s.click('#printer-key')}]) {
  test(`${way.name} copies the finished line and what follows; the page saves it as a file`,
       needs('downloads'), () => withSession({}, async (s) => {
         await openEnergyPrompt(s);
         assert.equal(await s.isDisabled('#printer-download'), true, 'nothing copied yet');
         await way.press(s);
         // The request is acted on while no key is queued: let it be read alone.
         await sleep(300);
         await s.type('1X');
         await s.press('Backspace');
         await s.type('2');
         await s.press('Enter');
         assert.ok(await s.waitForText(12, 10, kCapacitancePrompt));
         await s.settle();

         const download = await s.download('#printer-download');
         assert.equal(download.name, 'keldrane-printer.txt');
         const printed = download.text;
         assert.equal(printed.slice(0, 4), '12\r\n', JSON.stringify(printed));
         assert.ok(printed.includes('ENTER CAPACITANCE IN uF'), JSON.stringify(printed));
       }));
}

test('the Pause key pauses and Ctrl+Pause breaks, where the browser passes them',
     () => withSession({}, async (s) => {
       await openEnergyPrompt(s);
       // Pause swallows the key that ends it, as the table's Ctrl+Alt+S does.
       await s.type('1');
       await s.press('Pause');
       await sleep(60);
       await s.type('5');
       await sleep(60);
       await s.type('2');
       assert.ok(await s.waitForText(kPromptRow, kTypingColumn, '12 '),
                 await s.rowText(kPromptRow));
       // Ctrl+Pause breaks.
       await s.press('Control+Pause');
       assert.ok(await s.waitForText(11, 1, 'Hit any key to return to system'));
       assert.equal(await s.rowText(11), framedRow('Hit any key to return to system'));
     }));
