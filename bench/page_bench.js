'use strict';
// The page's figures in headless Chromium, each beside its peer measured in
// the same browser: the time from navigation to the complete menu (peer: a
// blank page's load), the main thread's CPU time over 10 s idle at the menu
// and in the line editor (peer: a blank page over the same 10 s, from
// Chromium's own performance metrics). Prints
// "FIGURE|name|value|unit|peer|peer value|target|ratio|spread" lines for
// bench/run. Usage: node bench/page_bench.js [keldrane.html]
const path = require('node:path');
const {PageSession, closeBrowser, sleep} = require('../tests/web/page_session');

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
// whole menu: its last choice, its question and the frame's bottom row.
function watchForMenu() {
  const observer = new MutationObserver(() => {
    const rows = [...document.querySelectorAll('.xterm-rows > div')].map(
        (row) => row.textContent.replace(/\u00a0/g, ' '));
    if (rows.length >= 23 && rows[0] === '#'.repeat(80) && rows[22] === '#'.repeat(80) &&
        rows[14].includes('(9) CAPACITANCE OF CAPACITOR') &&
        rows[19].includes('SELECT ONE OF THE ABOVE :')) {
      window.menuCompleteAt = performance.now();
      observer.disconnect();
    }
  });
  document.addEventListener('DOMContentLoaded', () => {
    observer.observe(document.body, {subtree: true, childList: true, characterData: true});
  });
}

async function menuTime() {
  const session = await PageSession.open({init: watchForMenu});
  await session.waitUntil(() => session.page.evaluate(() => window.menuCompleteAt !== undefined));
  const time = await session.page.evaluate(() => window.menuCompleteAt);
  await session.close();
  return time;
}

async function blankLoadTime() {
  const session = await PageSession.open({file: path.join(__dirname, 'blank.html')});
  const time = await session.page.evaluate(
      () => performance.getEntriesByType('navigation')[0].loadEventEnd);
  await session.close();
  return time;
}

// Milliseconds of main-thread task time over the idle period.
async function idleCpu(session) {
  const cdp = await session.context.newCDPSession(session.page);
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
  figure('page: navigation to the complete menu, headless Chromium', loads, 'ms',
         'blank page load', blanks, '<= 500');
  const menu = [];
  const editor = [];
  const blank = [];
  for (let i = 0; i < kIdleRuns; ++i) {
    menu.push(await idleAt('menu'));
    editor.push(await idleAt('editor'));
    blank.push(await idleAt('blank'));
  }
  figure(`page: main-thread CPU in ${kIdleSeconds} s idle at the menu`, menu, 'ms',
         'blank page', blank, '< 20');
  figure(`page: main-thread CPU in ${kIdleSeconds} s idle in the line editor`, editor, 'ms',
         'blank page', blank, '< 20');
  await closeBrowser();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
