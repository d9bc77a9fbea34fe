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

  // What a user waits for: from the mouse button's release (the click) to
  // the presentation of the frame that shows its result, read from the
  // browser's own latency trace of that input event (its timestamp is the
  // event's, its end the frame's presentation). Less the one idle span in
  // it: the page has finished with the event and waits for the next frame
  // to begin (vsync); anything else the main thread does meanwhile (the
  // page's own tasks meeting the click) is counted. The button goes down
  // and up as a hand does it, after the pointer came over the element and
  // that frame was drawn, so no earlier event's work falls into the span.
  const idleStage = 'RendererMainFinishedToBeginImplFrame';
  const pause = (ms) => new Promise((done) => setTimeout(done, ms));
  const clickLikeAHand = async (selector) => {
    const box = await (await page.$(selector)).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await pause(60);
    await page.mouse.down();
    await pause(90);
    await page.mouse.up();
    await pause(150);
  };
  // Runs `body` with the input trace on; resolves to the waits of each
  // release in it, in order.
  const releaseWaits = async (body) => {
    const chunks = [];
    const collected = new Promise((done) => cdp.once('Tracing.tracingComplete', done));
    const onData = ({ value }) => chunks.push(...value);
    cdp.on('Tracing.dataCollected', onData);
    await cdp.send('Tracing.start', { traceConfig: { includedCategories: ['input'] }, transferMode: 'ReportEvents' });
    await body();
    await cdp.send('Tracing.end');
    await collected;
    cdp.off('Tracing.dataCollected', onData);
    // Async spans: an EventLatency and its stages, nested within it, share
    // an id, which a later event may take again once this one has ended.
    const key = (e) => JSON.stringify(e.id2 || e.id);
    const begun = new Map();
    const events = new Map();
    const latencies = [];
    for (const e of chunks.sort((a, b) => a.ts - b.ts)) {
      const at = `${e.name} ${key(e)}`;
      if (e.ph === 'b') {
        begun.set(at, e.ts);
        if (e.name === 'EventLatency')
          events.set(key(e), { type: e.args?.event_latency?.event_type, idle: 0, stages: [] });
      } else if (e.ph === 'e' && begun.has(at)) {
        const span = (e.ts - begun.get(at)) / 1000;
        begun.delete(at);
        const event = events.get(key(e));
        if (!event)
          continue;
        if (e.name === 'EventLatency') {
          events.delete(key(e));
          if (event.type === 'MOUSE_RELEASED')
            latencies.push({ span, ...event });
        } else {
          event.stages.push([e.name, span]);
          if (e.name === idleStage)
            event.idle += span;
        }
      }
    }
    return latencies.map(({ span, idle }) => span - idle);
  };
  const measured = async (what, selectors) => {
    const waits = await releaseWaits(async () => {
      for (const selector of selectors)
        await (typeof selector === 'function' ? selector() : clickLikeAHand(selector));
    });
    const clicks = selectors.filter((s) => typeof s !== 'function').length;
    if (waits.length !== clicks)
      throw new Error(`${what}: the trace holds ${waits.length} releases for ${clicks} clicks`);
    return waits;
  };

  // Each page's first showing after a load (its styles are made then),
  // then the changes back and forth.
  const firstRuns = [];
  for (let i = 0; i < Math.max(3, Math.floor(runs / 4)); ++i) {
    firstRuns.push(async () => {
      await page.reload();
      await page.waitForSelector('html[data-ready="pages"]');
    });
    for (let t = 2; t <= 6; ++t)
      firstRuns.push(`[role="tab"]:nth-child(${t})`);
  }
  const firsts = await measured('first showings', firstRuns);
  const changes = await measured('page changes', Array.from({ length: runs },
    (_, i) => `[role="tab"]:nth-child(${i % 2 ? 1 : 2 + (i % 5)})`));
  await clickLikeAHand('[role="tab"]:nth-child(1)');
  const flips = await measured('flips', Array.from({ length: runs },
    (_, i) => `[role="switch"][data-position="1"][data-switch="${1 + (i % 8)}"]`));
  // The budget is judged on the median; the slowest run says how much
  // room is left.
  const judge = (what, xs) => {
    verdict(`${what}, click to its frame presented, CPU ${slowdown}x slower, median of ${xs.length}`, median(xs), 'ms', 16, true);
    console.log(`    (the slowest of the ${xs.length}: ${Math.max(...xs).toFixed(1)} ms)`);
  };
  judge('a page\'s first showing', firsts);
  judge('a page change', changes);
  judge('a switch flip', flips);
} finally {
  await chromium.close();
}
process.exit(failed ? 1 : 0);
