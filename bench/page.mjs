// The page's figures in Debian's Chromium, with budgets:
//   the one file at most 100 KB gzip;
//   navigation to ready (the first frame with the switches) at most 300 ms,
//   a page change (a page's first showing after a load, and any later one)
//   and a switch flip each within one frame (16 ms), all with the CPU
//   slowed four times.
// Usage: node bench/page.mjs BUILD_WEB_DIR [RUNS]
// Exits 1 when a budget is missed on a quiet machine; on a loaded one a
// timed figure over its budget is UNJUDGED (the size never is).
import { readFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

import { launchBrowser } from '../tests/web/browser.mjs';

const [dir, runsArg] = process.argv.slice(2);
if (!dir) {
  process.stderr.write('usage: node bench/page.mjs BUILD_WEB_DIR [RUNS]\n');
  process.exit(2);
}
const runs = Number(runsArg || 21);
const oneFile = resolve(join(dir, 'xrom7k.html'));
const slowdown = 4;
let failed = false;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const loaded = () => loadavg()[0] > 0.5 * cpus().length;
function verdict(what, value, unit, budget, timed) {
  const holds = value <= budget;
  const word = holds ? 'holds' : timed && loaded() ? 'UNJUDGED (machine loaded)' : 'MISSED';
  if (!holds && word === 'MISSED')
    failed = true;
  const load = timed ? ` [load ${loadavg()[0].toFixed(2)}, ${cpus().length} cpus]` : '';
  console.log(`  ${what}: ${value.toFixed(1)} ${unit} (budget ${budget} ${unit}): ${word}${load}`);
}

const html = readFileSync(oneFile);
const gzip = gzipSync(html, { level: 9 }).length;
console.log(`  one file: ${(html.length / 1024).toFixed(1)} KB, module ${(readFileSync(join(dir, 'core', 'om7core.wasm')).length / 1024).toFixed(1)} KB`);
verdict('one file, gzip -9', gzip / 1000, 'KB', 100, false);

const chromium = await launchBrowser();
try {
  const page = await chromium.browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: slowdown });
  const url = pathToFileURL(oneFile).href;

  const ready = [];
  for (let i = 0; i < runs; ++i) {
    await page.goto('about:blank');
    await page.goto(url);
    await page.waitForFunction(() => performance.getEntriesByName('xrom7k-switches-shown').length > 0);
    ready.push(await page.evaluate(() => performance.getEntriesByName('xrom7k-switches-shown')[0].startTime));
  }
  await page.waitForSelector('html[data-ready="pages"]');
  verdict(`navigation to the switches shown, CPU ${slowdown}x slower, median of ${runs}`, median(ready), 'ms', 300, true);

  // The work from a click to the frame that shows its result: the script
  // and the style and layout it causes, then what the frame itself costs
  // after its animation callbacks (paint, commit). The wait for the frame's
  // turn is idle time and not counted.
  const toFrame = (selector) => page.evaluate((sel) => new Promise((done) => {
    const t0 = performance.now();
    document.querySelector(sel).click();
    setTimeout(() => {
      document.documentElement.getBoundingClientRect();
      const laidOut = performance.now();
      requestAnimationFrame(() => {
        const frame = performance.now();
        setTimeout(() => done(laidOut - t0 + performance.now() - frame), 0);
      });
    }, 0);
  }), selector);
  // Each page's first showing after a load (its styles are made then),
  // then the changes back and forth.
  const firsts = [];
  for (let i = 0; i < Math.max(3, Math.floor(runs / 4)); ++i) {
    await page.reload();
    await page.waitForSelector('html[data-ready="pages"]');
    for (let t = 2; t <= 6; ++t)
      firsts.push(await toFrame(`[role="tab"]:nth-child(${t})`));
  }
  const changes = [];
  const flips = [];
  for (let i = 0; i < runs; ++i)
    changes.push(await toFrame(`[role="tab"]:nth-child(${i % 2 ? 1 : 2 + (i % 5)})`));
  await toFrame('[role="tab"]:nth-child(1)');
  for (let i = 0; i < runs; ++i)
    flips.push(await toFrame(`[role="switch"][data-position="1"][data-switch="${1 + (i % 8)}"]`));
  // The budget is judged on the median; the slowest run says how much
  // room is left.
  const judge = (what, xs) => {
    verdict(`${what} to its frame, CPU ${slowdown}x slower, median of ${xs.length}`, median(xs), 'ms', 16, true);
    console.log(`    (the slowest of the ${xs.length}: ${Math.max(...xs).toFixed(1)} ms)`);
  };
  judge('a page\'s first showing', firsts);
  judge('a page change', changes);
  judge('a switch flip', flips);
} finally {
  await chromium.close();
}
process.exit(failed ? 1 : 0);
