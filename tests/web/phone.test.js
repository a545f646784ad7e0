'use strict';
// The page on a phone: a touch screen 390 x 844 upright and 844 x 390 held
// sideways. Readable text, the keys a phone's keyboard lacks as buttons,
// controls large enough for a finger and clear of one another, the keyboard
// opened by a tap, and text as on-screen keyboards and input methods send
// it: a calculation from start to end without a key press.
const {test, after} = require('node:test');
const assert = require('node:assert/strict');
const {closeBrowser, needs, cases, sleep, withSession} = require('./page_session');

after(closeBrowser);

const kUpright = {viewport: {width: 390, height: 844}, mobile: true};
const kSideways = {viewport: {width: 844, height: 390}, mobile: true};
const kVoltagePrompt = 'ENTER PEAK CAPACITOR VOLTAGE :? ';
const kCapacitancePrompt = 'ENTER CAPACITANCE IN uF      :? ';
const kPromptRow = 10;
const kTypingColumn = 10 + kVoltagePrompt.length;
const kFieldWidth = 24;
const kSmallestFont = 12;
const kSmallestControl = 44;

// The buttons for the keys of the editing table.
const kPageKeys = {
  Esc: '#esc-key', Left: '#left-key', Right: '#right-key', Home: '#home-key', End: '#end-key',
  Insert: '#insert-key', Delete: '#delete-key', Tab: '#tab-key', pause: '#pause-key',
};

// Where the cells, the cursor, the screen's area and every control lie, and
// the size of the text.
function layout() {
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return {name: element.id || element.textContent.trim(), left: r.left, top: r.top,
            right: r.right, bottom: r.bottom, width: r.width, height: r.height};
  };
  const cursor = document.querySelector('.xterm-rows .xterm-cursor');
  return {
    window: {width: window.innerWidth, height: window.innerHeight},
    area: box(document.getElementById('screen')),
    cells: box(document.querySelector('.xterm-screen')),
    cursor: cursor ? box(cursor) : null,
    font: parseFloat(getComputedStyle(document.querySelector('.xterm-rows')).fontSize),
    controls: [...document.querySelectorAll('#controls button, #controls summary')]
        .filter((control) => control.getClientRects().length > 0)
        .map(box),
    wholeScreen: !document.getElementById('whole-screen').hidden,
  };
}

function overlaps(a, b) {
  return Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 &&
         Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;
}

function inside(inner, outer) {
  return inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5 &&
         inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5;
}

// Every control at least 44 x 44, inside the window, beside the screen's
// area and beside every other control.
function assertControlsClear(seen) {
  assert.ok(seen.controls.length >= 14, JSON.stringify(seen.controls.map((c) => c.name)));
  for (const [index, control] of seen.controls.entries()) {
    assert.ok(control.width >= kSmallestControl && control.height >= kSmallestControl,
              `${control.name}: ${control.width} x ${control.height}`);
    assert.ok(inside(control, {left: 0, top: 0, ...seen.window,
                               right: seen.window.width, bottom: seen.window.height}),
              `${control.name} leaves the window: ${JSON.stringify(control)}`);
    assert.ok(!overlaps(control, seen.area), `${control.name} covers the screen`);
    for (const other of seen.controls.slice(index + 1)) {
      assert.ok(!overlaps(control, other), `${control.name} and ${other.name} overlap`);
    }
  }
}

async function openEnergyPrompt(s) {
  assert.ok(await s.waitForMenu(), (await s.rows()).join('\n'));
  await s.tap('#screen .xterm-screen');
  await s.insertText('4');
  assert.ok(await s.waitForText(kPromptRow, 10, kVoltagePrompt));
  assert.ok(await s.waitForCursorAt(kPromptRow, kTypingColumn));
}

async function inputHasFocus(s) {
  return s.evaluate(() => document.activeElement === document.querySelector('.xterm-helper-textarea'));
}

test('upright: the text is readable, the view follows the cursor, and "Whole screen" shows all',
     needs('phone'), () => withSession(kUpright, async (s) => {
       assert.ok(await s.waitForMenu());
       let seen = await s.evaluate(layout);
       assert.ok(seen.font >= kSmallestFont, `font ${seen.font} px`);
       assert.ok(seen.wholeScreen, 'no "Whole screen" button');
       assertControlsClear(seen);

       // Typing far along the row: the cursor stays in sight.
       await s.tap('#screen .xterm-screen');
       await s.press('4');
       assert.ok(await s.waitForText(kPromptRow, 10, kVoltagePrompt));
       await s.type('1234567890123456789012345678');
       assert.ok(await s.waitForCursorAt(kPromptRow, kTypingColumn + 28));
       seen = await s.evaluate(layout);
       assert.ok(seen.cursor && inside(seen.cursor, seen.area),
                 `cursor ${JSON.stringify(seen.cursor)} out of ${JSON.stringify(seen.area)}`);
       assert.ok(seen.font >= kSmallestFont, `font ${seen.font} px`);

       // The whole screen on request, and back to the readable view.
       await s.tap('#whole-screen');
       assert.ok(await s.waitUntil(async () => inside((await s.evaluate(layout)).cells,
                                                      (await s.evaluate(layout)).area)));
       assert.equal(await s.evaluate(
           () => document.getElementById('whole-screen').getAttribute('aria-pressed')), 'true');
       assert.ok(await inputHasFocus(s), 'the keyboard stays open');
       await s.tap('#whole-screen');
       assert.ok(await s.waitUntil(async () => (await s.evaluate(layout)).font >= kSmallestFont));
       assertControlsClear(await s.evaluate(layout));
       assert.equal(await s.textAt(kPromptRow, kTypingColumn, 28), '1234567890123456789012345678');
     }));

test('sideways: the whole screen, readable, with the controls beside it',
     needs('phone'), () => withSession(kSideways, async (s) => {
       assert.ok(await s.waitForMenu());
       const seen = await s.evaluate(layout);
       assert.ok(inside(seen.cells, seen.area), JSON.stringify([seen.cells, seen.area]));
       assert.ok(seen.font >= kSmallestFont, `font ${seen.font} px`);
       assert.ok(!seen.wholeScreen, 'the whole screen is shown already');
       assertControlsClear(seen);
     }));

for (const [name, options] of [['upright', kUpright], ['sideways', kSideways]]) {
  test(`${name}: at the end "Start again" is clear of every other control`,
       needs('phone', 'insertText'), () => withSession(options, async (s) => {
         assert.ok(await s.waitForMenu());
         await s.tap('#screen .xterm-screen');
         await s.insertText('0');
         assert.ok(await s.waitForRestart());
         const seen = await s.evaluate(layout);
         assert.ok(seen.controls.some((control) => control.name === 'restart'));
         assertControlsClear(seen);
       }));
}

test('the energy calculation from the menu to the end by taps and text input alone',
     needs('phone', 'insertText'), () => withSession(kUpright, async (s) => {
       assert.ok(await s.waitForMenu());
       await s.evaluate(() => document.activeElement.blur());
       await s.tap('#screen .xterm-screen');
       assert.ok(await inputHasFocus(s), 'a tap on the screen opens the keyboard');
       await s.insertText('4');
       assert.ok(await s.waitForText(kPromptRow, 10, kVoltagePrompt));
       // A phone keyboard's Enter as text: a line end after the digits.
       await s.insertText('1000\n');
       assert.ok(await s.waitForText(12, 10, kCapacitancePrompt), await s.rowText(12));
       await s.insertText('1\n');
       assert.ok(await s.waitForText(14, 10, 'ENERGY STORED IN CAPACITOR =  .5  JOULES'),
                 (await s.rows()).join('\n'));
       assert.ok(await s.waitForText(23, 20, ' HIT ANY KEY TO CONTINUE... '));
       await s.insertText('x');
       assert.ok(await s.waitForMenu());
       await s.insertText('0');
       assert.ok(await s.waitUntil(async () => (await s.state()).state === 'ended'));
       assert.equal((await s.state()).exitStatus, '0');
     }));

test('a tap on the black below the cells opens the keyboard', needs('phone', 'cdp'),
     () => withSession(kUpright, async (s) => {
       assert.ok(await s.waitForMenu());
       await s.evaluate(() => document.activeElement.blur());
       const seen = await s.evaluate(layout);
       const point = {x: seen.area.width / 2, y: (seen.cells.bottom + seen.area.bottom) / 2};
       assert.ok(point.y > seen.cells.bottom + 10, JSON.stringify(seen));
       const cdp = await s.cdp();
       await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [point]});
       await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
       assert.ok(await s.waitUntil(() => inputHasFocus(s)), 'the input has no focus');
     }));

// The editing table's cases whose keys all have a button: text as an
// on-screen keyboard sends it, and taps on the buttons.
const kTappable = cases('editing_keys.json').cases.filter(
    (edit) => edit.steps.every((step) => typeof step === 'string' || kPageKeys[step.key]));

for (const edit of kTappable) {
  test(`the on-page keys: ${edit.name}`, needs('phone', 'insertText'),
       () => withSession(kUpright, async (s) => {
         await openEnergyPrompt(s);
         for (const step of edit.steps) {
           if (typeof step === 'string') await s.insertText(step);
           else await s.tap(kPageKeys[step.key]);
           // Esc outlasts its wait for a sequence; a pause is pending before the next key.
           await sleep(60);
         }
         const column = kTypingColumn + edit.position;
         assert.ok(await s.waitForCursorAt(kPromptRow, column),
                   `cursor ${JSON.stringify(await s.cursor())}, expected column ${column}`);
         assert.equal(await s.textAt(kPromptRow, kTypingColumn, kFieldWidth),
                      edit.line.padEnd(kFieldWidth));
         assert.ok(await inputHasFocus(s), 'a tap on a key closed the keyboard');
       }));
}

// Enter as phone keyboards send it, after the digits 1000: the entry is
// taken once, and the next prompt waits with nothing typed.
const kEnters = [
  {name: 'a key the input method handles (229), then a line break edit',
   send: async (s, cdp) => {
     await cdp.send('Input.dispatchKeyEvent', {type: 'rawKeyDown', windowsVirtualKeyCode: 229,
                                               key: 'Unidentified'});
     await s.evaluate(() => document.querySelector('.xterm-helper-textarea').dispatchEvent(
         new InputEvent('beforeinput', {inputType: 'insertLineBreak', bubbles: true,
                                        cancelable: true})));
     await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', windowsVirtualKeyCode: 229,
                                               key: 'Unidentified'});
   }},
  {name: 'a committed line end', send: (s, cdp) => cdp.send('Input.insertText', {text: '\n'})},
  {name: 'a composition committed with a line end',
   send: async (s, cdp) => {
     await cdp.send('Input.imeSetComposition', {text: '0', selectionStart: 1, selectionEnd: 1});
     await cdp.send('Input.insertText', {text: '0\n'});
   }},
];

for (const enter of kEnters) {
  test(`Enter as ${enter.name}`, needs('phone', 'cdp'), () => withSession(kUpright, async (s) => {
    await openEnergyPrompt(s);
    const cdp = await s.cdp();
    // The composition brings the last digit.
    const digits = enter.name.includes('composition') ? '100' : '1000';
    await cdp.send('Input.insertText', {text: digits});
    assert.ok(await s.waitForText(kPromptRow, kTypingColumn, digits));
    await enter.send(s, cdp);
    assert.ok(await s.waitForText(12, 10, kCapacitancePrompt), (await s.rows()).join('\n'));
    assert.ok(await s.waitForCursorAt(12, 10 + kCapacitancePrompt.length));
    await s.settle();
    assert.equal(await s.textAt(kPromptRow, kTypingColumn, 6), '1000  ');
    assert.equal(await s.textAt(12, 10 + kCapacitancePrompt.length, 6), '      ');
    assert.equal(await s.rowText(14), '#' + ' '.repeat(78) + '#', 'no second entry');
  }));
}

// Sequences of an input method as Android keyboards send them: the
// provisional text of a composition, its changes, its commit or its end
// without one, and text typed around it.
const kCompositions = [
  {name: 'digits composed one by one, then committed',
   steps: [['compose', '1'], ['compose', '12'], ['compose', '123'], ['commit', '123']],
   line: '123'},
  {name: 'two compositions, each committed',
   steps: [['compose', 'A'], ['commit', 'A'], ['compose', 'B'], ['compose', 'BC'],
           ['commit', 'BC']],
   line: 'ABC'},
  {name: 'a composition changed before its commit',
   steps: [['compose', '12'], ['compose', '1'], ['compose', '15'], ['commit', '15']],
   line: '15'},
  {name: 'a composition ended without a commit, then text',
   steps: [['compose', '9'], ['compose', ''], ['commit', '7']],
   line: '7'},
  {name: 'text before and after a composition',
   steps: [['commit', '1'], ['compose', '2'], ['commit', '2'], ['commit', '3']],
   line: '123'},
];

for (const composition of kCompositions) {
  test(`composition: ${composition.name}`, needs('phone', 'cdp'),
       () => withSession(kUpright, async (s) => {
         await openEnergyPrompt(s);
         const cdp = await s.cdp();
         for (const [kind, text] of composition.steps) {
           if (kind === 'compose') {
             await cdp.send('Input.imeSetComposition',
                            {text, selectionStart: text.length, selectionEnd: text.length});
           } else {
             await cdp.send('Input.insertText', {text});
           }
         }
         const column = kTypingColumn + composition.line.length;
         assert.ok(await s.waitForCursorAt(kPromptRow, column),
                   `cursor ${JSON.stringify(await s.cursor())}: ${await s.rowText(kPromptRow)}`);
         await s.settle();
         assert.equal(await s.textAt(kPromptRow, kTypingColumn, kFieldWidth),
                      composition.line.padEnd(kFieldWidth));
         assert.equal(await s.bells(), 0, 'no key was refused');
       }));
}
