// Pictures of the page for the README and for looking at it:
//   node screenshots.mjs OUTDIR [TAB...]
// writes web-1024.png (a switch flipped, so marked) and web-360.png of the
// Switches tab, web-1024-TAB.png
// and web-360-TAB.png of each TAB named, and web-print.png, the first page
// of the printed sheet (pdftoppm, from poppler-utils).
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { showTab, startBrowser, tempDir } from './fixtures.mjs';

const [out, ...tabs] = process.argv.slice(2);
if (!out) {
  process.stderr.write('usage: node screenshots.mjs OUTDIR [TAB...]\n');
  process.exit(2);
}
mkdirSync(out, { recursive: true });
const chromium = await startBrowser();
const scratch = tempDir('shots');
try {
  const sizes = [
    { name: '1024', viewport: { width: 1024, height: 768 } },
    { name: '360', viewport: { width: 360, height: 640, isMobile: true, hasTouch: true, deviceScaleFactor: 1 } },
  ];
  for (const { name, viewport } of sizes) {
    const { page } = await chromium.open(undefined, { viewport });
    if (name === '1024')
      await page.click('[role="switch"][data-position="2"][data-switch="3"]');
    await page.screenshot({ path: join(out, `web-${name}.png`) });
    for (const tab of tabs) {
      await showTab(page, tab);
      // The whole page, as tall as it scrolls.
      const height = await page.evaluate(() => document.documentElement.scrollHeight);
      await page.setViewport({ ...viewport, height: Math.max(viewport.height, height) });
      await page.screenshot({ path: join(out, `web-${name}-${tab.replace(/\W/g, '')}.png`) });
      await page.setViewport(viewport);
    }
    await page.close();
  }
  const { page } = await chromium.open(undefined, {
    before: (p) => p.evaluateOnNewDocument(() => { window.print = () => {}; }),
  });
  await page.click('#Print1');
  const pdf = join(scratch, 'sheet.pdf');
  writeFileSync(pdf, await page.pdf({ format: 'Letter' }));
  execFileSync('pdftoppm', ['-png', '-r', '80', '-f', '1', '-l', '1', '-singlefile', pdf, join(out, 'web-print')]);
  await page.close();
} finally {
  await chromium.close();
  rmSync(scratch, { recursive: true, force: true });
}
