'use strict';
// The page's figures in one browser engine (KELDRANE_BROWSER, as for the
// tests), each beside its peer measured in the same engine: the time from
// navigation to the complete menu (peer: a blank page's load); in Chromium
// also the main thread's CPU time over 10 s idle at the menu and in the line
// editor (peer: a blank page over the same 10 s, from Chromium's own
// performance metrics); the longest main-thread stall while a 2 MB paste is
// taken at a prompt (peer: the same paste into a blank page's textarea).
// Prints
// "FIGURE|name|value|unit|peer|peer value|target|ratio|spread" lines for
// bench/run. Usage: node bench/page_bench.js [keldrane.html]
const path = require('node:path');
const {PageSession, closeBrowser, needs, sleep} = require('../tests/web/page_session');

const kLoads = 7;
const kIdleRuns = 3;
const kIdleSeconds = 10;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function figure(name, values, unit, peer, peerValues, target) {
  const value = median(values);
  const peerValue = median(peerValues);
  const ratios = values.map((v, i) => v / peerValues[i]);
  const spread = `${Math.min(...values).toPrecision(3)}-${Math.max(...values).toPrecision(3)} ${unit}`;
  console.log(`FIGURE|${name}|${value.toPrecision(6)}|${unit}|${peer}|${peerValue.toPrecision(6)}|` +
              `${target}|${median(ratios).toPrecision(6)}|${spread}`);
}

// The moment, from the start of navigation, at which the rows first show the
// whole menu: its last choice, its question and the frame's bottom row. Run
// before the page's own scripts where the engine can; elsewhere as soon as
// the navigation returns, which is before the menu on every engine measured
// (a menu already complete then is timed at that moment, a bound from above).
function watchForMenu() {
  const complete = () => {
    const rows = [...document.querySelectorAll('.xterm-rows > div')].map(
        (row) => row.textContent.replace(/\u00a0/g, ' '));
    return rows.length >= 23 && rows[0] === '#'.repeat(80) && rows[22] === '#'.repeat(80) &&
           rows[14].includes('(9) CAPACITANCE OF CAPACITOR') &&
           rows[19].includes('SELECT ONE OF THE ABOVE :');
  };
  const observer = new MutationObserver(() => {
    if (!complete()) return;
    window.menuCompleteAt = performance.now();
    observer.disconnect();
  });
  const watch = () => {
    if (complete()) window.menuCompleteAt = performance.now();
    else observer.observe(document.body, {subtree: true, childList: true, characterData: true});
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', watch);
  else watch();
}

const kEarly = !needs('initScript').skip;

// The engine and its version, as the figures name it.
let engineName = '';

const kPasteBytes = 2 * 1024 * 1024;
const kPasteRuns = 3;

// In the page: a chain of zero-delay timers that keeps the longest gap
// between two of its turns, the longest time the main thread did nothing else.
function startHeartbeat() {
  window.longestStall = 0;
  let last = performance.now();
  const beat = () => {
    const now = performance.now();
    window.longestStall = Math.max(window.longestStall, now - last);
    last = now;
    setTimeout(beat, 0);
  };
  setTimeout(beat, 0);
}

// In the page: a paste of the given size as the browser hands it over, into
// the element the selector names (the widget's input, or a plain textarea).
function pasteInto([selector, size]) {
  const data = new DataTransfer();
  data.setData('text/plain', '1234567890'.repeat(Math.ceil(size / 10)).slice(0, size));
  const event = new ClipboardEvent('paste', {bubbles: true, cancelable: true});
  Object.defineProperty(event, 'clipboardData', {value: data});
  document.querySelector(selector).dispatchEvent(event);
}

// The longest main-thread stall, in ms, from a 2 MB paste until the screen is
// at rest again: at the energy screen's first prompt, or (the peer) into the
// textarea of a blank page, which the browser alone handles.
async function pasteStall(where) {
  const blank = where === 'blank';
  const session = await PageSession.open(blank ? {file: path.join(__dirname, 'blank.html')} : {});
  let selector = '.xterm-helper-textarea';
  if (blank) {
    selector = 'textarea';
    await session.evaluate(() => document.body.appendChild(document.createElement('textarea')));
  } else {
    await session.waitForMenu();
    await session.press('4');
    await session.waitForText(10, 10, 'ENTER PEAK CAPACITOR VOLTAGE :? ');
    await session.settle(500);
  }
  await session.evaluate(startHeartbeat);
  await sleep(200);
  await session.evaluate(pasteInto, [selector, kPasteBytes]);
  // Each look at the screen waits for the main thread, so the rest comes only
  // once the page has taken the whole paste.
  await session.settle(1000);
  const stall = await session.evaluate(() => window.longestStall);
  await session.close();
  return stall;
}

async function menuTime() {
  const session = await PageSession.open(kEarly ? {init: watchForMenu} : {});
  if (!kEarly) await session.evaluate(watchForMenu);
  await session.waitUntil(() => session.evaluate(() => window.menuCompleteAt !== undefined));
  const time = await session.evaluate(() => window.menuCompleteAt);
  engineName = await session.engine.version();
  await session.close();
  return time;
}

async function blankLoadTime() {
  const session = await PageSession.open({file: path.join(__dirname, 'blank.html')});
  const time = await session.evaluate(
      () => performance.getEntriesByType('navigation')[0].loadEventEnd);
  await session.close();
  return time;
}

// Milliseconds of main-thread task time over the idle period.
async function idleCpu(session) {
  const cdp = await session.cdp();
  await cdp.send('Performance.enable');
  const taskTime = async () => (await cdp.send('Performance.getMetrics')).metrics.find(
      (metric) => metric.name === 'TaskDuration').value;
  const before = await taskTime();
  await sleep(kIdleSeconds * 1000);
  const after = await taskTime();
  return (after - before) * 1000;
}

async function idleAt(where) {
  const session = await PageSession.open(
      where === 'blank' ? {file: path.join(__dirname, 'blank.html')} : {});
  if (where !== 'blank') await session.waitForMenu();
  if (where === 'editor') {
    await session.press('4');
    await session.waitForText(10, 10, 'ENTER PEAK CAPACITOR VOLTAGE :? ');
  }
  await session.settle(500);
  const cpu = await idleCpu(session);
  await session.close();
  return cpu;
}

async function main() {
  const page = process.argv[2] ? path.resolve(process.argv[2]) : undefined;
  if (page) process.env.KELDRANE_WEB_PAGE = page;
  const loads = [];
  const blanks = [];
  // Interleaved, so that whatever else the machine does weighs on both alike.
  for (let i = 0; i < kLoads; ++i) {
    loads.push(await menuTime());
    blanks.push(await blankLoadTime());
  }
  figure(`page: navigation to the complete menu, ${engineName}`, loads, 'ms',
         'blank page load', blanks, '<= 500');
  const pasted = [];
  const pastedBlank = [];
  for (let i = 0; i < kPasteRuns; ++i) {
    pasted.push(await pasteStall('editor'));
    pastedBlank.push(await pasteStall('blank'));
  }
  figure(`page: longest main-thread stall in a 2 MB paste at a prompt, ${engineName}`, pasted,
         'ms', 'the paste into a blank page\'s textarea', pastedBlank, '<= 100');
  if (!needs('cdp').skip) {
    const menu = [];
    const editor = [];
    const blank = [];
    for (let i = 0; i < kIdleRuns; ++i) {
      menu.push(await idleAt('menu'));
      editor.push(await idleAt('editor'));
      blank.push(await idleAt('blank'));
    }
    figure(`page: main-thread CPU in ${kIdleSeconds} s idle at the menu, ${engineName}`, menu,
           'ms', 'blank page', blank, '< 20');
    figure(`page: main-thread CPU in ${kIdleSeconds} s idle in the line editor, ${engineName}`,
           editor, 'ms', 'blank page', blank, '< 20');
  }
  await closeBrowser();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
