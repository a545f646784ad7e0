'use strict';
// The page in a real browser: Debian's chromium, headless, driven through
// playwright-core. A session opens the built file from disk, presses real
// keys and reads the rows the terminal widget puts in the page.
const fs = require('node:fs');
const path = require('node:path');
const assert = require('node:assert/strict');
const {chromium} = require('playwright-core');

const kProjectRoot = path.resolve(__dirname, '..', '..');
// The page under test: KELDRANE_WEB_PAGE, or what scripts/build-web writes.
function pageFile() {
  return path.resolve(
      process.env.KELDRANE_WEB_PAGE || path.join(kProjectRoot, 'build', 'web', 'keldrane.html'));
}
const kColumns = 80;
const kRows = 25;

// The browser named by KELDRANE_CHROMIUM, or chromium on the PATH.
function chromiumPath() {
  if (process.env.KELDRANE_CHROMIUM) return process.env.KELDRANE_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (dir && fs.existsSync(candidate)) return candidate;
  }
  return '/usr/bin/chromium';
}

let browserStarted = null;
function browser() {
  if (!browserStarted) {
    // The sandbox needs user namespaces, which a root CI run does not have.
    browserStarted = chromium.launch({
      executablePath: chromiumPath(),
      headless: true,
      args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
    });
  }
  return browserStarted;
}

async function closeBrowser() {
  if (browserStarted) await (await browserStarted).close();
  browserStarted = null;
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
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

class PageSession {
  // Opens the page, with a query string ("NO87=..."), at a window size, as a
  // phone (touch, mobile viewport) or not; a
  // script to run before the page's own, or another file, for benchmarks.
  static async open({query = '', viewport = {width: 1280, height: 720}, mobile = false, init,
                     file} = {}) {
    const session = new PageSession();
    session.context = await (await browser()).newContext(
        {viewport, acceptDownloads: true, isMobile: mobile, hasTouch: mobile});
    session.page = await session.context.newPage();
    session.requests = [];
    session.problems = [];
    session.page.on('request', (request) => {
      if (request.url() !== session.url) session.requests.push(request.url());
    });
    session.page.on('console', (message) => {
      if (message.type() === 'error' || message.type() === 'warning') {
        session.problems.push(`${message.type()}: ${message.text()}`);
      }
    });
    session.page.on('pageerror', (error) => session.problems.push(`page error: ${error.message}`));
    await session.page.addInitScript(recordWidgetWrites);
    if (init) await session.page.addInitScript(init);
    session.url = 'file://' + (file || pageFile()) + (query ? '?' + query : '');
    await session.page.goto(session.url);
    return session;
  }

  async screen() {
    const screen = await this.page.evaluate(readScreen);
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
  async colours() { return this.page.evaluate(readColours); }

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

  async press(key) { await this.page.keyboard.press(key); }
  async type(text) { await this.page.keyboard.type(text); }
  async click(selector) { await this.page.click(selector); }

  // The page after a run: "running" or "ended", and the exit status shown.
  async state() {
    return this.page.evaluate(() => ({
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
  // Everything the widget was given so far, joined.
  async widgetInput() {
    return (await this.page.evaluate(() => window.widgetWrites)).join('');
  }
  async bells() {
    return this.page.evaluate(() => Number(document.getElementById('screen').dataset.bells || 0));
  }

  async close() {
    await this.context.close();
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
    assert.deepEqual(session.requests, [], 'requests that left the page');
    assert.deepEqual(session.problems, [], 'console errors and warnings');
  } finally {
    await session.close();
  }
}

module.exports = {PageSession, closeBrowser, framedScreen, framedRow, put, cases, sleep, pageFile, withSession};
