'use strict';
// Debian's chromium, headless, through playwright-core: every capability the
// page's tests use, the DevTools protocol among them.
const fs = require('node:fs');
const path = require('node:path');
const {chromium} = require('playwright-core');

// The browser named by KELDRANE_CHROMIUM, or chromium on the PATH.
function chromiumPath() {
  if (process.env.KELDRANE_CHROMIUM) return process.env.KELDRANE_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (dir && fs.existsSync(candidate)) return candidate;
  }
  return '/usr/bin/chromium';
}

class ChromiumPage {
  constructor(context, page) {
    this.context = context;
    this.page = page;
    this.requests = [];
    this.problems = [];
  }
  goto(url) { return this.page.goto(url); }
  evaluate(fn, arg) { return this.page.evaluate(fn, arg); }
  press(key) { return this.page.keyboard.press(key); }
  type(text) { return this.page.keyboard.type(text); }
  insertText(text) { return this.page.keyboard.insertText(text); }
  click(selector) { return this.page.click(selector); }
  tap(selector) { return this.page.tap(selector); }
  setViewport(size) { return this.page.setViewportSize(size); }
  async download(selector) {
    const [download] = await Promise.all([this.page.waitForEvent('download'),
                                          this.page.click(selector)]);
    return {name: download.suggestedFilename(),
            text: fs.readFileSync(await download.path(), 'utf8')};
  }
  cdp() { return this.context.newCDPSession(this.page); }
  close() { return this.context.close(); }
}

class ChromiumEngine {
  constructor() {
    this.name = 'chromium';
    this.cannot = {};
    this.browser = null;
  }
  async start() {
    // The sandbox needs user namespaces, which a root CI run does not have.
    this.browser = await chromium.launch({
      executablePath: chromiumPath(),
      headless: true,
      args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
    });
  }
  version() { return `Chromium ${this.browser.version()}`; }
  async openPage({viewport, mobile, init, scripts}) {
    const context = await this.browser.newContext({viewport, acceptDownloads: true,
                                                   isMobile: mobile, hasTouch: mobile,
                                                   javaScriptEnabled: scripts});
    const page = new ChromiumPage(context, await context.newPage());
    page.page.on('request', (request) => page.requests.push(request.url()));
    page.page.on('console', (message) => {
      if (message.type() === 'error' || message.type() === 'warning') {
        page.problems.push(`${message.type()}: ${message.text()}`);
      }
    });
    page.page.on('pageerror', (error) => page.problems.push(`page error: ${error.message}`));
    for (const script of init) await page.page.addInitScript(script);
    return page;
  }
  async stop() { await this.browser.close(); }
}

module.exports = {ChromiumEngine};
