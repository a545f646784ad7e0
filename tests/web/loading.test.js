'use strict';
// The page's start: the menu soon after the page opens, and where the page
// cannot run at all (scripts off, no WebAssembly, a widget script the engine
// cannot run), a plain notice of what it needs instead of a black screen.
const {test, after} = require('node:test');
const assert = require('node:assert/strict');
const {PageSession, closeBrowser, needs, withSession} = require('./page_session');

after(closeBrowser);

// A load that takes this long is a fault, however slow the machine.
const kMenuDeadline = 5000;

test('the menu is complete within a few seconds of the navigation', () => withSession({},
  async (s) => {
    assert.ok(await s.waitUntil(() => s.menuShown(), 3 * kMenuDeadline), 'the menu never came');
    // Since the navigation began, in the page's own clock.
    const since = await s.evaluate(() => performance.now());
    assert.ok(since < kMenuDeadline, `the menu was complete ${Math.round(since)} ms after it`);
  }));

// What a person sees of the page: the visible text, the notice's among it,
// and whether any screen or button shows.
function visiblePage() {
  const shown = (element) => !!element && element.getClientRects().length > 0 &&
                             getComputedStyle(element).visibility !== 'hidden';
  return {
    text: document.body.innerText.replace(/\s+/g, ' ').trim(),
    rows: document.querySelectorAll('.xterm-rows > div').length,
    buttons: [...document.querySelectorAll('button, summary')].filter(shown).length,
  };
}

const kNeedsWebAssembly = 'KELDRANE cannot run in this browser: it needs WebAssembly and a ' +
                          'script engine as recent as Chromium 100, Firefox 115 or Safari 15.';

async function assertNotice(s, notice) {
  assert.ok(await s.waitUntil(async () => (await s.evaluate(visiblePage)).text === notice),
            JSON.stringify(await s.evaluate(visiblePage)));
  assert.deepEqual(await s.evaluate(visiblePage), {text: notice, rows: 0, buttons: 0});
}

test('without WebAssembly the page says what it needs', needs('initScript'),
     () => withSession({init: () => delete window.WebAssembly}, async (s) => {
       await assertNotice(s, kNeedsWebAssembly);
       assert.equal((await s.state()).state, 'cannot-run');
     }));

test('where the widget\'s script cannot run the page says what it needs', needs('initScript'),
     async () => {
       // As in an engine that cannot parse it: the widget never arrives.
       const s = await PageSession.open({init: () => Object.defineProperty(window, 'Terminal', {
         configurable: true,
         get() { return undefined; },
         set() { throw new SyntaxError('the widget cannot be parsed here'); },
       })});
       try {
         await assertNotice(s, kNeedsWebAssembly);
         assert.ok((await s.problems()).some((problem) => problem.includes('cannot be parsed')),
                   JSON.stringify(await s.problems()));
       } finally {
         await s.close();
       }
     });

test('with scripts off the page says what it needs', needs('scriptsOff'),
     () => withSession({scripts: false}, async (s) => {
       await assertNotice(s, 'KELDRANE runs as a script in this page: turn on JavaScript for ' +
                             'it, or open it in a browser that runs scripts and WebAssembly ' +
                             '(Chromium 100, Firefox 115, Safari 15 or later).');
     }));
