// Accessibility: axe-core's rules on every tab, and one whole job done
// with the keyboard alone.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before, it } from 'node:test';

import { catchDownloads, messageBox, selectedIndex, settled, setUp, showTab, webDir } from './fixtures.mjs';

const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

let chromium;
let core;
before(async () => ({ core, chromium } = await setUp()));
after(() => chromium.close());

it('axe-core finds no violation on any tab, nor in the message box', async () => {
  // axe is injected as a script of the test's own, which the page's policy
  // would refuse.
  const { page } = await chromium.open(undefined, { before: (p) => p.setBypassCSP(true) });
  await page.addScriptTag({ path: axePath });
  const check = async (where) => {
    const result = await page.evaluate(() => window.axe.run(document, {
      runOnly: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'],
    }));
    assert.ok(result.passes.length > 10, `${where}: axe ran ${result.passes.length} rules`);
    const found = result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).slice(0, 5).join(', ')}`);
    assert.deepEqual(found, [], where);
  };
  const titles = await page.$$eval('[role="tab"]', (tabs) => tabs.map((t) => t.textContent));
  for (const title of titles) {
    await showTab(page, title);
    await check(title);
  }
  await page.click('#New1');
  await messageBox(page);
  await check('the save prompt');
  await page.close();
});

it('the keyboard alone chooses a setting, flips a switch and saves', async () => {
  const { page } = await chromium.open();
  const downloads = await catchDownloads(page);
  try {
    const press = async (key, times = 1) => {
      const [modifier, name] = key.includes('+') ? key.split('+') : [null, key];
      for (let i = 0; i < times; ++i) {
        if (modifier)
          await page.keyboard.down(modifier);
        await page.keyboard.press(name);
        if (modifier)
          await page.keyboard.up(modifier);
      }
      await settled(page);
    };
    const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.textContent);

    // New, Open..., Save, Save As..., Print..., then the selected tab.
    await press('Tab', 6);
    assert.equal(await focused(), 'tab-SwitchesPage');
    await press('ArrowRight');
    assert.equal(await focused(), 'tab-MeteringPage');
    await press('Tab');
    assert.equal(await focused(), 'CTCB');
    await press('ArrowDown', 2);
    assert.equal(await selectedIndex(page, 'CTCB'), 2);

    // Back to the switches: the words field, its button, then the switches.
    await press('Shift+Tab');
    await press('Home');
    assert.equal(await focused(), 'tab-SwitchesPage');
    // The banks are one stop; the arrows move within them.
    await press('Tab', 3);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), core.switchName(0, 1));
    await press('ArrowRight');
    await press('ArrowDown', 9); // past switch 8, which it stays on
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), core.switchName(1, 8));
    await press('Space');
    const settings = { ...core.defaults(), CTIndex: 2 };
    const words = core.encode(settings);
    words[1] ^= 1 << 7;
    const decoded = core.decode(words, settings);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-checked')), (words[1] >> 7) & 1 ? 'true' : 'false');

    // New asks first; Escape is Cancel and keeps everything.
    await page.focus('#New1');
    await press('Enter');
    assert.equal((await messageBox(page)).text, core.question('new').text);
    await press('Escape');
    assert.equal(await page.evaluate(() => document.getElementById('messagebox').open), false);
    assert.equal(await selectedIndex(page, 'CTCB'), decoded.CTIndex);

    // Save As, with Enter on the focused button.
    await press('Tab', 3);
    assert.equal(await focused(), 'SaveAs1');
    await press('Enter');
    const saved = await downloads.next();
    assert.deepEqual(new Uint8Array(saved.bytes), core.writeFile(decoded, new Uint8Array()));
  } finally {
    await downloads.remove();
    await page.close();
  }
});

// What a screen reader is told, from Chromium's accessibility tree: each
// node with its nearest group.
async function accessible(page, cdp, selector) {
  const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
  const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
  const { node } = await cdp.send('DOM.describeNode', { nodeId });
  const { nodes } = await cdp.send('Accessibility.getPartialAXTree', { backendNodeId: node.backendNodeId, fetchRelatives: true });
  const self = nodes.find((n) => n.backendDOMNodeId === node.backendNodeId);
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  let group = byId.get(self.parentId);
  while (group && !['group', 'radiogroup'].includes(group.role.value))
    group = byId.get(group.parentId);
  return {
    role: self.role.value,
    name: self.name ? self.name.value : '',
    description: self.description ? self.description.value : '',
    group: group && group.name ? group.name.value : '',
  };
}

it('every control is named as the desktop names it', async () => {
  // The form data the page was built from, read here as the desktop's form.
  const form = JSON.parse(readFileSync(join(webDir, 'core', 'form.json'), 'utf8'));
  const { page } = await chromium.open();
  const cdp = await page.createCDPSession();
  await cdp.send('Accessibility.enable');
  const widgets = Object.values(form.widgets).flat();
  // Browsers collapse the blanks of an accessible name ("Negative:  Inductive").
  const spoken = (text) => text.replace(/\s+/g, ' ').trim();
  const widget = (name) => {
    const w = widgets.find((x) => x.name === name);
    // The desktop's name: the form's accessible name where it gives one.
    return w && { ...w, text: w.text && spoken(w.text), title: w.title && spoken(w.title), spokenName: spoken(w.accessibleName || w.text || '') };
  };
  const groupTitle = (w) => widget(w.parent).title;
  for (const c of form.controls) {
    await showTab(page, c.page);
    const w = widget(c.control);
    const got = await accessible(page, cdp, `#${c.control}`);
    if (c.kind === 'dropdown') {
      const caption = widget(widgets.find((x) => x.buddy === c.control).name);
      assert.equal(got.role, 'combobox', c.control);
      assert.equal(got.name, caption.spokenName, c.control);
      const unit = widgets.find((x) => x.parent === w.parent && x.class === 'QLabel' && !x.buddy
        && Math.abs(x.geometry.y - caption.geometry.y) < 4 && x.geometry.x > w.geometry.x);
      if (unit)
        assert.ok(got.description.includes(unit.text), `${c.control}: "${got.description}" says ${unit.text}`);
    } else if (c.kind === 'radiopair') {
      const other = await accessible(page, cdp, `#${c.falseControl}`);
      assert.deepEqual([got.role, got.name, other.role, other.name], ['radio', w.spokenName, 'radio', widget(c.falseControl).spokenName], c.control);
      const title = c.captionLabel ? widget(c.captionLabel).text : groupTitle(w);
      assert.equal(got.group, title, c.control);
      assert.equal(other.group, title, c.falseControl);
    } else {
      assert.deepEqual([got.role, got.name], [c.kind === 'checkbox' ? 'checkbox' : 'radio', w.spokenName], c.control);
      assert.equal(got.group, groupTitle(w), c.control);
    }
  }
  // Every switch with its name and, after a flip, its description: what ON
  // stands for, and "changed" where it differs from the switches opened.
  await showTab(page, 'Switches');
  await page.click('[role="switch"][data-position="1"][data-switch="2"]');
  await settled(page);
  const shown = core.encode(core.defaults());
  const words = shown.slice();
  words[1] ^= 2;
  const descriptions = core.switchDescriptions(words, shown);
  assert.match(descriptions[9], /changed/);
  for (let p = 0; p < 16; ++p) {
    for (let sw = 1; sw <= 8; ++sw) {
      const got = await accessible(page, cdp, `[role="switch"][data-position="${p}"][data-switch="${sw}"]`);
      assert.deepEqual([got.role, got.name, got.group, got.description],
        ['switch', core.switchName(p, sw), `Position ${'0123456789ABCDEF'[p]}`, spoken(descriptions[8 * p + sw - 1])]);
    }
  }
  await page.close();
});
