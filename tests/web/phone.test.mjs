// A phone of 360 x 640 CSS pixels with touch: nothing wider than the
// screen, every switch and control a target of at least 24 x 24 pixels,
// and a tap flips a switch.
import assert from 'node:assert/strict';
import { after, before, it } from 'node:test';

import { settled, setUp, shownWords, showTab, switchButton } from './fixtures.mjs';

let chromium;
let core;
before(async () => ({ core, chromium } = await setUp()));
after(() => chromium.close());

const phone = { width: 360, height: 640, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };

it('fits a 360 px phone, with targets of 24 px or more, every tab', async () => {
  const { page } = await chromium.open(undefined, { viewport: phone });
  const titles = await page.$$eval('[role="tab"]', (tabs) => tabs.map((t) => t.textContent));
  assert.equal(titles.length, 6);
  for (const title of titles) {
    await showTab(page, title);
    const layout = await page.evaluate(() => {
      const small = [];
      for (const c of document.querySelectorAll('button, select, input, [role="switch"]')) {
        const r = c.getBoundingClientRect();
        if (r.width === 0 && r.height === 0)
          continue; // not on this tab
        // A check box or radio button counts with its label, which takes the tap too.
        const label = c.labels && c.labels[0] && c.type !== 'text' ? c.labels[0].getBoundingClientRect() : null;
        const width = label ? Math.max(r.right, label.right) - Math.min(r.left, label.left) : r.width;
        const height = label ? Math.max(r.height, label.height) : r.height;
        if (width < 24 || height < 24)
          small.push(`${c.id || c.getAttribute('aria-label')}: ${width}x${height}`);
      }
      return { scroll: document.documentElement.scrollWidth, small };
    });
    assert.ok(layout.scroll <= 360, `${title}: ${layout.scroll} px wide`);
    assert.deepEqual(layout.small, [], title);
  }
  await page.close();
});

it('a tap flips a switch, and the long lists hold every item', async () => {
  const { page } = await chromium.open(undefined, { viewport: phone });
  await page.tap(switchButton(2, 1));
  await settled(page);
  const expected = core.encode(core.defaults());
  expected[2] ^= 1;
  assert.deepEqual(await shownWords(page), expected);
  const lists = core.catalogue().lists;
  await showTab(page, 'Metering');
  assert.equal(await page.$eval('#CTCB', (s) => s.options.length), lists.CT.length);
  await page.select('#PTCB', String(lists.PT.length - 1));
  assert.equal(await page.$eval('#PTCB', (s) => s.selectedOptions[0].textContent), lists.PT[lists.PT.length - 1]);
  await page.close();
});
