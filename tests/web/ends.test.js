'use strict';
// The end of a run in the browser: keys typed ahead of the end notice, or
// held down from before it, never start the next run; a press made once the
// notice has been seen does.
const {test, after} = require('node:test');
const assert = require('node:assert/strict');
const {closeBrowser, needs, sleep, withSession} = require('./page_session');

after(closeBrowser);

const kBlankScreen = Array(25).fill(' '.repeat(80));

// The page has ended and stays so: the notice shown, the screen as the run
// left it, no new run started by the keys that came before.
async function assertStaysEnded(s, rows) {
  assert.ok(await s.waitForRestart(), 'the notice takes presses after a moment');
  await sleep(300);
  await s.settle();
  const state = await s.state();
  assert.equal(state.state, 'ended', 'a key typed ahead started a run');
  assert.equal(state.notice, 'KELDRANE ended with exit status 0.');
  assert.deepEqual(await s.rows(), rows);
}

// A fresh press on the focused "Start again" runs the program again.
async function assertStartsAgain(s) {
  assert.equal(await s.evaluate(() => document.activeElement.id), 'restart');
  await s.press('Enter');
  assert.ok(await s.waitForMenu(), (await s.rows()).join('\n'));
  assert.equal((await s.state()).state, 'running');
}

// What users type quickly at the menu: the quit key and what they meant for
// the next run, typed in one go.
const kTypedAhead = [
  {name: 'the key "0" and Enter', keys: '0\r'},
  {name: '"0", "x", Enter and "4"', keys: '0x\r4'},
  {name: '"0", a blank and Enter twice', keys: '0 \r\r'},
];

for (const ahead of kTypedAhead) {
  test(`${ahead.name} typed at once end the run and start none`,
       () => withSession({}, async (s) => {
         assert.ok(await s.waitForMenu());
         await s.type(ahead.keys);
         assert.ok(await s.waitUntil(async () => (await s.state()).state === 'ended'));
         await assertStaysEnded(s, kBlankScreen);
         await assertStartsAgain(s);
       }));
}

test('an Enter typed right after the key that ends a closing wait starts no run',
     () => withSession({}, async (s) => {
       assert.ok(await s.waitForMenu());
       await s.press('4');
       assert.ok(await s.waitForText(10, 10, 'ENTER PEAK CAPACITOR VOLTAGE :? '));
       await s.press('Control+c');
       assert.ok(await s.waitForText(11, 1, 'Hit any key to return to system'));
       await s.settle();
       const rows = await s.rows();
       // The closing wait drops the keys of its first moments: the pair again
       // until one of them ends it.
       for (let attempt = 0; attempt < 50 && (await s.state()).state !== 'ended'; ++attempt) {
         await s.type('y\r');
         await s.waitUntil(async () => (await s.state()).state === 'ended', 100);
       }
       await assertStaysEnded(s, rows);
       await assertStartsAgain(s);
     }));

test('an Enter held down from before the end does not start a run as it repeats',
     needs('cdp'), () => withSession({}, async (s) => {
       assert.ok(await s.waitForMenu());
       const cdp = await s.cdp();
       const enter = {key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r'};
       const zero = {key: '0', code: 'Digit0', windowsVirtualKeyCode: 48, text: '0'};
       // Enter goes down at the menu, which takes it as no choice; "0" ends.
       await cdp.send('Input.dispatchKeyEvent', {type: 'keyDown', ...enter});
       await cdp.send('Input.dispatchKeyEvent', {type: 'keyDown', ...zero});
       await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', ...zero});
       assert.ok(await s.waitUntil(async () => (await s.state()).state === 'ended'));
       assert.ok(await s.waitForRestart());
       // The held key repeats on the focused button and is let go.
       for (let repeat = 0; repeat < 3; ++repeat) {
         await cdp.send('Input.dispatchKeyEvent', {type: 'keyDown', autoRepeat: true, ...enter});
       }
       await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', ...enter});
       await assertStaysEnded(s, kBlankScreen);
       await assertStartsAgain(s);
     }));
