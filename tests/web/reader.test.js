'use strict';
// The page for a screen reader: what its polite live region says, read from
// Chromium's accessibility tree after each event of a run, and the key that
// takes the focus from the screen to the buttons and back in every engine.
const {test, after} = require('node:test');
const assert = require('node:assert/strict');
const {closeBrowser, needs, withSession} = require('./page_session');

after(closeBrowser);

const kScreenLabel = 'KELDRANE calculator screen';

// The accessibility tree as a screen reader gets it: the label of the main
// landmark, and what the polite live region holds, one text per
// announcement, oldest first.
async function readAloud(cdp) {
  const {nodes} = await cdp.send('Accessibility.getFullAXTree');
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const isPolite = (node) => (node.properties || []).some(
      (property) => property.name === 'live' && property.value.value === 'polite');
  const region = nodes.find((node) => isPolite(node) && !isPolite(byId.get(node.parentId) || {}));
  const textOf = (node) => {
    if (node.role && node.role.value === 'StaticText') return node.name.value;
    return (node.childIds || []).map((id) => byId.get(id)).filter(Boolean).map(textOf)
        .filter((text) => text !== '').join(' ');
  };
  const main = nodes.find((node) => node.role && node.role.value === 'main');
  return {
    label: main && main.name ? main.name.value : '',
    said: region ? (region.childIds || []).map((id) => textOf(byId.get(id))) : null,
  };
}

// What the region added since it held the earlier list: it keeps only its
// latest announcements, so the older ones may have gone from its start.
function addedSince(earlier, said) {
  for (let gone = 0; gone <= earlier.length; ++gone) {
    const kept = earlier.slice(gone);
    if (kept.every((text, index) => said[index] === text)) return said.slice(kept.length);
  }
  return said;
}

// Waits until the region has said something new that holds every text of
// the list; all that was new.
async function waitToHear(s, cdp, heardBefore, texts) {
  let fresh = '';
  const heard = await s.waitUntil(async () => {
    fresh = addedSince(heardBefore, (await readAloud(cdp)).said).join(' | ');
    return texts.every((text) => fresh.includes(text));
  }, 5000);
  assert.ok(heard, `expected ${JSON.stringify(texts)}, heard ${JSON.stringify(fresh)}`);
  return fresh;
}

// Readable words: no frame or box characters, no runs of blanks.
function assertReadable(text) {
  assert.doesNotMatch(text, /#|\*\*|[\u2500-\u259f]|\s{2}/, JSON.stringify(text));
}

test('the live region says each prompt, refusal, result, error report and end notice',
     needs('cdp'), () => withSession({}, async (s) => {
       const cdp = await s.cdp();
       await cdp.send('Accessibility.enable');
       assert.ok(await s.waitForMenu());
       assert.ok((await readAloud(cdp)).said !== null, 'no polite live region');
       // The menu is said once it is complete; count from the start.
       let before = [];
       const steps = [
         {keys: [], hear: ['(4) ENERGY STORED IN CAPACITOR', 'SELECT ONE OF THE ABOVE :']},
         {keys: ['4'], hear: ['ENTER PEAK CAPACITOR VOLTAGE :?']},
         {keys: ['12abc', 'Enter'], hear: ['Redo from start', 'ENTER PEAK CAPACITOR VOLTAGE :?']},
         {keys: ['1000', 'Enter'], hear: ['ENTER CAPACITANCE IN uF :?']},
         {keys: ['1', 'Enter'],
          hear: ['ENERGY STORED IN CAPACITOR = .5 JOULES', 'HIT ANY KEY TO CONTINUE...']},
         {keys: ['x'], hear: ['SELECT ONE OF THE ABOVE :']},
         {keys: ['4'], hear: ['ENTER PEAK CAPACITOR VOLTAGE :?']},
         {keys: ['1E+20', 'Enter', '1', 'Enter'],
          hear: ['Overflow in module MORVIDAN at address', 'Hit any key to return to system']},
       ];
       for (const step of steps) {
         for (const key of step.keys) {
           if (key.length > 1 && /^[A-Z][a-z]+$/.test(key)) await s.press(key);
           else await s.type(key);
         }
         const fresh = await waitToHear(s, cdp, before, step.hear);
         assertReadable(fresh);
         // The echo of what was typed is the reader's own, not the region's.
         for (const key of step.keys.filter((typed) => typed.length > 1 && typed !== 'Enter')) {
           assert.ok(!fresh.includes(key), `the entry ${key} was said: ${fresh}`);
         }
         const now = await readAloud(cdp);
         assert.equal(now.label, kScreenLabel);
         before = now.said;
       }
       assert.equal(await s.pressUntilEnd('x'), 255);
       const fresh = await waitToHear(s, cdp, before, ['KELDRANE ended with exit status 255.']);
       assertReadable(fresh);
       assert.equal((await readAloud(cdp)).label, kScreenLabel);
     }));

test('F6 takes the focus from the screen to the buttons and back; Tab stays in the line',
     () => withSession({}, async (s) => {
       const focused = () => s.evaluate(() => document.activeElement.id ||
                                              document.activeElement.className);
       assert.ok(await s.waitForMenu());
       await s.press('4');
       assert.ok(await s.waitForText(10, 10, 'ENTER PEAK CAPACITOR VOLTAGE :? '));
       await s.type('12');
       await s.press('F6');
       assert.equal(await focused(), 'esc-key');
       // From any button back to the screen, which goes on with the entry.
       await s.focus('#labels-key');
       await s.press('F6');
       assert.equal(await focused(), 'xterm-helper-textarea');
       await s.type('3');
       await s.press('Tab');
       await s.type('4');
       assert.ok(await s.waitForText(10, 42, '123     4 '), await s.rowText(10));
       assert.equal(await s.bells(), 0, 'F6 reached the program');
       assert.equal(await focused(), 'xterm-helper-textarea');
     }));
