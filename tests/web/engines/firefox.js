'use strict';
// Debian's firefox-esr, headless, through puppeteer-core over WebDriver BiDi
// (no separate driver). Its downloads go to a folder of the engine's own.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const {sleep, splitChord} = require('./keys');

function firefoxPath() {
  return process.env.KELDRANE_FIREFOX || '/usr/bin/firefox-esr';
}

class FirefoxPage {
  constructor(context, page, downloads) {
    this.context = context;
    this.page = page;
    this.downloads = downloads;
    this.requests = [];
    this.problems = [];
  }
  goto(url) { return this.page.goto(url); }
  evaluate(fn, arg) { return this.page.evaluate(fn, arg); }
  async press(key) {
    const {modifiers, key: last} = splitChord(key);
    for (const modifier of modifiers) await this.page.keyboard.down(modifier);
    await this.page.keyboard.press(last);
    for (const modifier of modifiers.reverse()) await this.page.keyboard.up(modifier);
  }
  type(text) { return this.page.keyboard.type(text); }
  async insertText(text) {
    for (const character of text) await this.page.keyboard.sendCharacter(character);
  }
  click(selector) { return this.page.click(selector); }
  tap(selector) { return this.page.tap(selector); }
  setViewport(size) { return this.page.setViewport(size); }
  // Clicks and waits for the finished file in the emptied download folder
  // (a name already there would be saved under another).
  async download(selector) {
    for (const name of fs.readdirSync(this.downloads)) fs.rmSync(path.join(this.downloads, name));
    const before = new Set();
    await this.page.click(selector);
    for (let waited = 0; waited < 10000; waited += 50) {
      const added = fs.readdirSync(this.downloads).filter(
          (name) => !before.has(name) && !name.endsWith('.part'));
      if (added.length > 0) {
        // A finished file is renamed from its .part: it is whole once named.
        return {name: added[0], text: fs.readFileSync(path.join(this.downloads, added[0]), 'utf8')};
      }
      await sleep(50);
    }
    throw new Error('no download arrived');
  }
  close() { return this.context.close(); }
}

class FirefoxEngine {
  constructor() {
    this.name = 'firefox';
    this.cannot = {
      cdp: 'Firefox has no DevTools protocol (it is driven over WebDriver BiDi)',
      scriptsOff: 'Firefox\'s WebDriver BiDi has no command to turn a page\'s scripts off',
    };
    this.browser = null;
  }
  async start() {
    this.downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'keldrane-firefox-downloads-'));
    this.browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: firefoxPath(),
      headless: true,
      extraPrefsFirefox: {
        'browser.download.dir': this.downloads,
        'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.helperApps.neverAsk.saveToDisk': 'text/plain',
      },
    });
  }
  async version() {
    return (await this.browser.version()).replace(/^firefox\//, 'Firefox ');
  }
  async openPage({viewport, mobile, init, scripts}) {
    const context = await this.browser.createBrowserContext();
    const page = new FirefoxPage(context, await context.newPage(), this.downloads);
    page.page.on('request', (request) => page.requests.push(request.url()));
    page.page.on('console', (message) => {
      if (message.type() === 'error' || message.type() === 'warn') {
        page.problems.push(`${message.type()}: ${message.text()}`);
      }
    });
    page.page.on('pageerror', (error) => page.problems.push(`page error: ${error.message}`));
    await page.page.setViewport({...viewport, isMobile: mobile, hasTouch: mobile});
    for (const script of init) await page.page.evaluateOnNewDocument(script);
    return page;
  }
  async stop() {
    await this.browser.close();
    fs.rmSync(this.downloads, {recursive: true, force: true});
  }
}

module.exports = {FirefoxEngine};
