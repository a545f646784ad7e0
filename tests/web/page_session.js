'use strict';
// The page in a real browser, the one KELDRANE_BROWSER names: chromium (the
// default), firefox, webkit (WebKitGTK) or wpe (WPE WebKit). A session opens
// the built file from disk, presses real keys and reads the rows the terminal
// widget puts in the page; each engine's adapter (engines/) does what the
// session asks in its own way and says what it cannot do.
const fs = require('node:fs');
const path = require('node:path');
const assert = require('node:assert/strict');
const {sleep} = require('./engines/keys');

const kProjectRoot = path.resolve(__dirname, '..', '..');
// The page under test: KELDRANE_WEB_PAGE, or what scripts/build-web writes.
function pageFile() {
  return path.resolve(
      process.env.KELDRANE_WEB_PAGE || path.join(kProjectRoot, 'build', 'web', 'keldrane.html'));
}
const kColumns = 80;
const kRows = 25;

const kEngines = {
  chromium: () => new (require('./engines/chromium').ChromiumEngine)(),
  firefox: () => new (require('./engines/firefox').FirefoxEngine)(),
  webkit: () => new (require('./engines/webdriver').WebDriverEngine)('webkit'),
  wpe: () => new (require('./engines/webdriver').WebDriverEngine)('wpe'),
};
const kEngineName = process.env.KELDRANE_BROWSER || 'chromium';
if (!kEngines[kEngineName]) {
  throw new Error(
      `KELDRANE_BROWSER=${kEngineName}: not one of ${Object.keys(kEngines).join(', ')}`);
}
const engine = kEngines[kEngineName]();

let engineStarted = null;
function browser() {
  if (!engineStarted) engineStarted = engine.start().then(() => engine);
  return engineStarted;
}

async function closeBrowser() {
  if (engineStarted) await (await engineStarted).stop();
  engineStarted = null;
}

// The options of a test that needs what some engine cannot do: there it is
// skipped, with the reason. The capabilities: initScript (a script before
// the page's own), phone (a touch screen 390 px wide), resize (the window
// after the start), cdp (Chromium's DevTools protocol), downloads,
// insertText (text typed without key presses), scriptsOff.
function needs(...capabilities) {
  const missing = capabilities.filter((name) => engine.cannot[name]);
  if (missing.length === 0) return {};
  return {skip: `${engine.name}: ${missing.map((name) => engine.cannot[name]).join('; ')}`};
}

// The widget's rows as text, 80 characters each, and where its cursor is: the
// DOM renderer marks the cursor's cell and leaves it out while it is hidden.
function readScreen() {
  const rows = [...document.querySelectorAll('.xterm-rows > div')];
  const screen = {rows: [], cursor: {visible: false, row: 0, column: 0, shape: ''}};
  rows.forEach((row, index) => {
    screen.rows.push(row.textContent.replace(/\u00a0/g, ' '));
    const cursor = row.querySelector('.xterm-cursor');
    if (!cursor) return;
    let column = 1;
    const walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (cursor.contains(node)) break;
      column += node.textContent.length;
    }
    const shape = ['block', 'underline', 'bar', 'outline'].find(
        (name) => cursor.classList.contains(`xterm-cursor-${name}`));
    screen.cursor = {visible: true, row: index + 1, column, shape: shape || ''};
  });
  return screen;
}

// Every character shown and the cells around it, with their colours as drawn.
function readColours() {
  const cells = [];
  document.querySelectorAll('.xterm-rows > div').forEach((row, index) => {
    const walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const style = getComputedStyle(node.parentElement);
      cells.push({row: index + 1, text: node.textContent, colour: style.color,
                  background: style.backgroundColor, blink: style.animationName});
    }
  });
  return cells;
}

// Keeps every text the page hands the widget, in order, for the checks that
// look at what was sent rather than at what the rows show at one moment.
function recordWidgetWrites() {
  let widget;
  window.widgetWrites = [];
  Object.defineProperty(window, 'Terminal', {
    configurable: true,
    get() { return widget; },
    set(original) {
      widget = class extends original {
        write(data, done) {
          window.widgetWrites.push(typeof data === 'string' ? data : new TextDecoder().decode(data));
          return super.write(data, done);
        }
      };
    },
  });
}

// URLs that name what the page holds itself, which never leave it: some
// engines report them as requests.
function leavesThePage(url) {
  return !/^(data|blob):/.test(url);
}

class PageSession {
  // Opens the page, with a query string ("NO87=..."), at a window size, as a
  // phone (touch, mobile viewport) or not, with scripts on or off; scripts
  // to run before the page's own, or another file, for benchmarks.
  static async open({query = '', viewport = {width: 1280, height: 720}, mobile = false, init,
                     file, scripts = true} = {}) {
    const session = new PageSession();
    session.engine = await browser();
    session.view = await session.engine.openPage({
      viewport, mobile, scripts,
      // The record of the widget's input where the engine can have it.
      init: init ? [recordWidgetWrites, init] :
                   engine.cannot.initScript ? [] : [recordWidgetWrites],
    });
    session.url = 'file://' + (file || pageFile()) + (query ? '?' + query : '');
    await session.view.goto(session.url);
    return session;
  }

  // What the page asked for beyond itself, and its console's errors and
  // warnings, as far as the engine lets them be seen.
  async requests() {
    if (this.view.observe) await this.view.observe();
    return this.view.requests.filter((url) => url !== this.url && leavesThePage(url));
  }
  async problems() {
    if (this.view.observe) await this.view.observe();
    return this.view.problems;
  }

  evaluate(fn, arg) { return this.view.evaluate(fn, arg); }
  async focus(selector) {
    await this.evaluate((wanted) => document.querySelector(wanted).focus(), selector);
  }
  async isDisabled(selector) {
    return this.evaluate((wanted) => document.querySelector(wanted).disabled, selector);
  }
  async waitForSelector(selector) {
    return this.waitUntil(() => this.evaluate((wanted) => !!document.querySelector(wanted),
                                              selector));
  }
  setViewport(size) { return this.view.setViewport(size); }
  tap(selector) { return this.view.tap(selector); }
  // Text as an on-screen keyboard commits it: input events, no key presses.
  insertText(text) { return this.view.insertText(text); }
  // Clicks what saves a file; its name and text.
  download(selector) { return this.view.download(selector); }
  // A DevTools protocol session on the page, in Chromium.
  cdp() { return this.view.cdp(); }

  async screen() {
    const screen = await this.evaluate(readScreen);
    screen.rows = screen.rows.map((row) => row.padEnd(kColumns));
    while (screen.rows.length < kRows) screen.rows.push(' '.repeat(kColumns));
    return screen;
  }
  async rows() { return (await this.screen()).rows; }
  async rowText(row) { return (await this.rows())[row - 1]; }
  async textAt(row, column, length) {
    return (await this.rowText(row)).substr(column - 1, length);
  }
  async cursor() { return (await this.screen()).cursor; }
  async colours() { return this.evaluate(readColours); }

  // Waits until the check holds, at most the timeout; whether it did.
  async waitUntil(check, timeout = 10000) {
    const deadline = Date.now() + timeout;
    for (;;) {
      if (await check()) return true;
      if (Date.now() > deadline) return false;
      await sleep(20);
    }
  }
  async waitForText(row, column, text, timeout = 10000) {
    return this.waitUntil(async () => (await this.textAt(row, column, text.length)) === text,
                          timeout);
  }
  // Lets the screen come to rest: no row changes for a while.
  async settle(quiet = 150) {
    let last = JSON.stringify(await this.screen());
    for (let calm = 0; calm < quiet; calm += 30) {
      await sleep(30);
      const now = JSON.stringify(await this.screen());
      if (now !== last) calm = -30;
      last = now;
    }
  }

  async menuShown() {
    return (await this.textAt(20, 10, 25)) === 'SELECT ONE OF THE ABOVE :' &&
           (await this.rowText(23)) === '#'.repeat(kColumns);
  }
  async waitForMenu() {
    const shown = await this.waitUntil(() => this.menuShown());
    await this.settle();
    return shown;
  }

  // A key or a chord, by the names of the DOM's KeyboardEvent.key joined
  // with "+" ("Control+Alt+s", "ArrowLeft"); text one key at a time.
  async press(key) { await this.view.press(key); }
  async type(text) { await this.view.type(text); }
  async click(selector) { await this.view.click(selector); }

  // The page after a run: "running" or "ended", and the exit status shown.
  async state() {
    return this.evaluate(() => ({
      state: document.body.dataset.state,
      exitStatus: document.body.dataset.exitStatus,
      notice: document.getElementById('ended').hidden ?
          '' : document.getElementById('ended-text').textContent,
    }));
  }
  // Presses the key until the run ends (a closing wait drops the keys of its
  // first moments); the exit status, or undefined.
  async pressUntilEnd(key) {
    for (let attempt = 0; attempt < 50; ++attempt) {
      await this.press(key);
      if (await this.waitUntil(async () => (await this.state()).state === 'ended', 100)) {
        return Number((await this.state()).exitStatus);
      }
    }
    return undefined;
  }
  // Waits until "Start again" takes a press: a moment after the end notice
  // shows; whether it does.
  async waitForRestart() {
    return this.waitUntil(() => this.evaluate(() => {
      const restart = document.getElementById('restart');
      return document.body.dataset.state === 'ended' && !restart.hidden &&
             restart.getAttribute('aria-disabled') !== 'true';
    }));
  }
  // Waits until the cursor shows at (row, column); whether it does.
  async waitForCursorAt(row, column) {
    return this.waitUntil(async () => {
      const cursor = await this.cursor();
      return cursor.visible && cursor.row === row && cursor.column === column;
    });
  }
  // Everything the widget was given so far, joined.
  async widgetInput() {
    return (await this.evaluate(() => window.widgetWrites)).join('');
  }
  async bells() {
    return this.evaluate(() => Number(document.getElementById('screen').dataset.bells || 0));
  }

  async close() {
    await this.view.close();
  }
}

// The blank-padded text of an 80-column screen image: the "#" frame on rows 1
// and 23 and the columns 1 and 80 between them.
function framedScreen() {
  const image = [];
  for (let row = 1; row <= kRows; ++row) {
    if (row === 1 || row === 23) image.push('#'.repeat(kColumns));
    else if (row < 23) image.push('#' + ' '.repeat(kColumns - 2) + '#');
    else image.push(' '.repeat(kColumns));
  }
  return image;
}

// Writes text over the image from (row, column), both from 1.
function put(image, row, column, text) {
  const line = image[row - 1];
  image[row - 1] = line.slice(0, column - 1) + text + line.slice(column - 1 + text.length);
}

function framedRow(text) {
  return (text + ' '.repeat(kColumns)).slice(0, kColumns - 1) + '#';
}

// A table of cases that the terminal end-to-end tests read too.
function cases(name) {
  return JSON.parse(fs.readFileSync(path.join(kProjectRoot, 'tests', 'e2e', 'cases', name)));
}

// Runs body on a fresh page, then checks that no request left the page and
// that it logged no error or warning.
async function withSession(options, body) {
  const session = await PageSession.open(options);
  try {
    await body(session);
    assert.deepEqual(await session.requests(), [], 'requests that left the page');
    assert.deepEqual(await session.problems(), [], 'console errors and warnings');
  } finally {
    await session.close();
  }
}

module.exports = {PageSession, closeBrowser, needs, framedScreen, framedRow, put, cases, sleep,
                  pageFile, withSession};
