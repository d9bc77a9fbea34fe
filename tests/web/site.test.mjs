// The site: installable (a manifest with a maskable icon, a service worker)
// and, after one visit, starting with its server gone.
import assert from 'node:assert/strict';
import { after, before, it } from 'node:test';

import { setUp, shownWords, siteDir } from './fixtures.mjs';
import { serveFolder } from './server.mjs';

let chromium;
let core;
before(async () => ({ core, chromium } = await setUp()));
after(() => chromium.close());

it('starts offline after the first visit, asking only its own server', async () => {
  const server = await serveFolder(siteDir);
  let stopped = false;
  try {
    const { page, requests, errors } = await chromium.open(server.url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    assert.deepEqual(errors, []);
    assert.deepEqual(requests.filter((u) => !u.startsWith(server.url)), []);

    const manifest = await page.evaluate(async () =>
      (await fetch(document.querySelector('link[rel="manifest"]').href)).json());
    assert.ok(manifest.icons.some((i) => i.purpose.split(' ').includes('maskable')));
    // Chromium's own verdict on installing it.
    const cdp = await page.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    for (const icon of manifest.icons)
      assert.ok(await page.evaluate(async (src) => (await fetch(src)).ok, icon.src), icon.src);

    await server.close();
    stopped = true;
    const offline = await chromium.browser.newPage();
    const offlineErrors = [];
    offline.on('pageerror', (e) => offlineErrors.push(e.message));
    await offline.goto(server.url);
    await offline.waitForSelector('html[data-ready="pages"]', { timeout: 10000 });
    assert.deepEqual(await shownWords(offline), core.encode(core.defaults()));
    assert.deepEqual(offlineErrors, []);
    await offline.close();
    await page.close();
  } finally {
    if (!stopped)
      await server.close();
  }
});
