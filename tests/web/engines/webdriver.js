'use strict';
// The WebKit engines through their W3C WebDriver (Classic, over HTTP):
// WebKitGTK's WebKitWebDriver, which starts MiniBrowser in a virtual X
// display of its own, and WPE WebKit's WPEWebDriver, which starts cog
// headless. One driver serves the test file; each page is a session of its
// own, so each starts from a fresh browser.
const fs = require('node:fs');
const net = require('node:net');
const {spawn} = require('node:child_process');
const {sleep, splitChord} = require('./keys');

const kElement = 'element-6066-11e4-a52e-4f735466cecf';

// The keys of WebDriver's keyboard that are no character.
const kKeyCodes = {
  Backspace: '\uE003', Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009',
  Alt: '\uE00A', Pause: '\uE00B', Escape: '\uE00C', PageUp: '\uE00E', PageDown: '\uE00F',
  End: '\uE010', Home: '\uE011', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014',
  ArrowDown: '\uE015', Insert: '\uE016', Delete: '\uE017', Meta: '\uE03D',
};
for (let n = 1; n <= 12; ++n) kKeyCodes[`F${n}`] = String.fromCharCode(0xE031 + n - 1);

function keyValue(name) {
  if (name === '\r' || name === '\n') return kKeyCodes.Enter;
  if (name.length === 1) return name;
  const value = kKeyCodes[name];
  if (value === undefined) throw new Error(`no WebDriver key for "${name}"`);
  return value;
}

// A free port on the loopback interface, for the driver to listen on.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Starts a program in a process group of its own, so that it ends whole,
// with whatever it started.
function startGroup(command, args, options) {
  const child = spawn(command, args, {detached: true, ...options});
  child.on('error', () => {});
  return child;
}

function endGroup(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  try {
    process.kill(-child.pid, 'SIGTERM');
  } catch (error) {
    // Already gone.
  }
}

// A virtual X display: Xvfb picks a free number and writes it to fd 3.
async function startDisplay() {
  const xvfb = startGroup('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24',
                                   '-nolisten', 'tcp'],
                          {stdio: ['ignore', 'ignore', 'ignore', 'pipe']});
  const display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
  return {xvfb, display};
}

class WebDriverError extends Error {}

// A command that outlasts this has hung: the test fails rather than wait on.
const kCommandTimeout = 60000;

class Driver {
  constructor(port) { this.base = `http://127.0.0.1:${port}`; }
  async call(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      signal: AbortSignal.timeout(kCommandTimeout),
      headers: {'content-type': 'application/json; charset=utf-8'},
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json();
    if (!response.ok) {
      const value = reply.value || {};
      throw new WebDriverError(`${method} ${path}: ${value.error}: ${value.message}`);
    }
    return reply.value;
  }
  async waitUntilReady(driver) {
    for (let waited = 0; waited < 10000; waited += 50) {
      if (driver.exitCode !== null) throw new Error('the WebDriver ended at its start');
      try {
        if ((await this.call('GET', '/status')).ready) return;
      } catch (error) {
        // Not listening yet.
      }
      await sleep(50);
    }
    throw new Error('the WebDriver did not answer');
  }
}

// Collects what the page logs as an error or a warning and what it throws,
// from the moment it runs; read back by the page's problems().
function watchProblems() {
  if (window.keldraneProblems) return;
  const problems = window.keldraneProblems = [];
  for (const type of ['error', 'warn']) {
    const original = console[type];
    console[type] = function (...args) {
      problems.push(`${type}: ${args.join(' ')}`);
      return original.apply(this, args);
    };
  }
  window.addEventListener('error', (event) => problems.push(`page error: ${event.message}`));
  window.addEventListener('unhandledrejection',
                          (event) => problems.push(`page error: ${event.reason}`));
}

class WebDriverPage {
  constructor(driver, id, engine) {
    this.driver = driver;
    this.id = id;
    this.engine = engine;
    this.requests = [];
    this.problems = [];
  }
  call(method, path, body) {
    return this.driver.call(method, `/session/${this.id}${path}`, body);
  }
  async goto(url) {
    await this.call('POST', '/url', {url});
    await this.evaluate(watchProblems);
  }
  // Runs fn(arg) in the page; a promise it returns is awaited there.
  async evaluate(fn, arg) {
    const reply = await this.call('POST', '/execute/async', {
      script: `const done = arguments[arguments.length - 1];
               Promise.resolve().then(() => (${fn})(arguments[0])).then(
                   (value) => done({value: value === undefined ? null : value}),
                   (error) => done({error: String(error && error.stack || error)}));`,
      args: [arg === undefined ? null : arg],
    });
    if (reply.error) throw new Error(`in the page: ${reply.error}`);
    return reply.value;
  }
  keys(actions) {
    return this.call('POST', '/actions', {actions: [{type: 'key', id: 'keyboard', actions}]});
  }
  async press(chord) {
    const {modifiers, key} = splitChord(chord);
    const held = modifiers.map(keyValue);
    const value = keyValue(key);
    await this.keys([...held.map((v) => ({type: 'keyDown', value: v})),
                     {type: 'keyDown', value}, {type: 'keyUp', value},
                     ...held.reverse().map((v) => ({type: 'keyUp', value: v}))]);
  }
  // One key down and up at a time: within one sequence of actions the
  // engine drops a character that repeats the one before.
  async type(text) {
    for (const character of text) await this.press(character);
  }
  async element(selector) {
    const found = await this.call('POST', '/element', {using: 'css selector', value: selector});
    return found[kElement];
  }
  async click(selector) {
    await this.call('POST', `/element/${await this.element(selector)}/click`, {});
  }
  // The window is sized so that the page's viewport has the size asked for.
  async setViewport({width, height}) {
    let outer = {width, height};
    for (let attempt = 0; attempt < 3; ++attempt) {
      await this.call('POST', '/window/rect', outer);
      const inner = await this.evaluate(() => [window.innerWidth, window.innerHeight]);
      if (inner[0] === width && inner[1] === height) return;
      outer = {width: outer.width + width - inner[0], height: outer.height + height - inner[1]};
    }
    throw new Error(`the viewport cannot be ${width} x ${height}`);
  }
  // What left the page as the engine's resource timing lists it, and what
  // the page logged or threw since it was opened.
  async observe() {
    const seen = await this.evaluate(() => ({
      requests: performance.getEntriesByType('resource').map((entry) => entry.name),
      problems: window.keldraneProblems || [],
    }));
    this.requests = seen.requests;
    this.problems = seen.problems;
  }
  async close() {
    await this.call('DELETE', '');
  }
}

const kNoScriptFirst = 'WebDriver Classic runs no script before the page\'s own';
const kNoDevTools = 'WebKit has no DevTools protocol';
const kNoDownloads = 'WebDriver Classic has no access to downloads';
const kNoInput = 'WebDriver Classic has no text input without key presses';

function miniBrowserPath() {
  if (process.env.KELDRANE_MINIBROWSER) return process.env.KELDRANE_MINIBROWSER;
  for (const dir of fs.readdirSync('/usr/lib')) {
    const candidate = `/usr/lib/${dir}/webkit2gtk-4.1/MiniBrowser`;
    if (fs.existsSync(candidate)) return candidate;
  }
  return 'MiniBrowser';
}

const kFlavours = {
  // WebKitGTK: MiniBrowser is a desktop window, in a display of its own.
  webkit: {
    label: 'WebKitGTK',
    driver: 'WebKitWebDriver',
    display: true,
    capabilities: () => ({'webkitgtk:browserOptions': {binary: miniBrowserPath(),
                                                       args: ['--automation']}}),
    cannot: {
      initScript: kNoScriptFirst,
      phone: 'MiniBrowser\'s window is at least 447 px wide and has no touch input',
      cdp: kNoDevTools,
      downloads: kNoDownloads,
      insertText: kNoInput,
      scriptsOff: 'MiniBrowser takes no settings from the command line in automation mode',
    },
  },
  // WPE WebKit: cog with its headless platform, at the size it starts with.
  wpe: {
    label: 'WPE WebKit',
    driver: 'WPEWebDriver',
    display: false,
    capabilities: () => ({'wpe:browserOptions': {binary: 'cog',
                                                 args: ['--automation', '--platform=headless']}}),
    cannot: {
      initScript: kNoScriptFirst,
      phone: 'cog\'s headless window has one size and no touch input',
      resize: 'cog\'s headless window has one size (800 x 600)',
      cdp: kNoDevTools,
      downloads: kNoDownloads,
      insertText: kNoInput,
      scriptsOff: 'cog takes no settings for a page opened by its WebDriver',
    },
  },
};

const kEndingSignals = ['SIGINT', 'SIGTERM', 'SIGHUP'];

class WebDriverEngine {
  constructor(flavour) {
    this.name = flavour;
    this.flavour = kFlavours[flavour];
    this.cannot = this.flavour.cannot;
    this.browserVersion = '';
  }
  async start() {
    const environment = {...process.env};
    if (this.flavour.display) {
      const {xvfb, display} = await startDisplay();
      this.xvfb = xvfb;
      environment.DISPLAY = display;
    }
    const port = await freePort();
    this.process = startGroup(this.flavour.driver, [`--port=${port}`],
                              {env: environment, stdio: ['ignore', 'ignore', 'ignore']});
    // A test process that ends without stop(), or is stopped by a signal,
    // still ends its driver and display.
    this.onExit = () => this.end();
    process.on('exit', this.onExit);
    this.onSignal = (signal) => {
      this.end();
      this.forgetProcessEnds();
      process.kill(process.pid, signal);
    };
    for (const signal of kEndingSignals) process.on(signal, this.onSignal);
    this.driver = new Driver(port);
    await this.driver.waitUntilReady(this.process);
  }
  async version() { return this.browserVersion; }
  async openPage({viewport, mobile, init, scripts}) {
    for (const [needed, why] of [[mobile, 'phone'], [init.length > 0, 'initScript'],
                                 [!scripts, 'scriptsOff']]) {
      if (needed && this.cannot[why]) throw new Error(`${this.name}: ${this.cannot[why]}`);
    }
    const session = await this.driver.call('POST', '/session', {
      capabilities: {alwaysMatch: this.flavour.capabilities()},
    });
    const {browserName, browserVersion} = session.capabilities;
    this.browserVersion = `${this.flavour.label} ${browserVersion} (${browserName})`;
    const page = new WebDriverPage(this.driver, session.sessionId, this);
    if (!this.cannot.resize) await page.setViewport(viewport);
    return page;
  }
  end() {
    endGroup(this.process);
    endGroup(this.xvfb);
  }
  forgetProcessEnds() {
    process.removeListener('exit', this.onExit);
    for (const signal of kEndingSignals) process.removeListener(signal, this.onSignal);
  }
  async stop() {
    this.end();
    this.forgetProcessEnds();
  }
}

module.exports = {WebDriverEngine};
