// The page's own paths, in Chromium, on the one self-contained file: every
// expected value comes from the module run in node, never from the page.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import {
  answer, catchDownloads, labelTexts, markedSwitches, messageBox, nodeCore, oneFileUrl, selectedIndex,
  settled, shownWords, showTab, startBrowser, switchButton, tempDir, webDir,
} from './fixtures.mjs';

const labelIds = ['OVDetectLbl1', 'UVDetectLbl1', 'PUDetectLbl1', 'OVDetectLbl', 'UVDetectLbl', 'PUDetectLbl'];
const labelsOf = (core, settings) => core.labels(settings).flatMap((l) => [l.over, l.under, l.unbalance]);

// The test drives <input type=file>, which every browser has; the File
// System Access picker is tested on its own below.
const withoutPicker = (page) => page.evaluateOnNewDocument(() => { window.showOpenFilePicker = undefined; });

let core;
let chromium;
let scratch;
before(async () => {
  core = await nodeCore();
  chromium = await startBrowser();
  scratch = tempDir('page');
});
after(async () => {
  await chromium.close();
  rmSync(scratch, { recursive: true, force: true });
});

// A settings record away from the defaults, in range, with a tail.
function siteSettings() {
  return {
    ...core.defaults(),
    CTIndex: 59, PTIndex: 3, LineACIndex: 5, Hz50: 1, Wire3: 1, Version104: 1, KiloUnits: 0, MegaUnits: 1,
    'Alarm1.OverIndex': 3, 'Alarm1.Enabled': 1, 'Alarm2.UnderIndex': 6, 'Alarm2.CurrentLoss': 1, LSShedIndex: 40,
  };
}

function writeFixture(name, bytes) {
  const path = join(scratch, name);
  writeFileSync(path, bytes);
  return path;
}

async function openThroughInput(page, path) {
  await page.click('#Open1');
  const chooser = page.waitForFileChooser();
  await answer(page, 'No');
  await (await chooser).accept([path]);
}

describe('the one file', () => {
  it('opens from file:// and asks for nothing but itself', async () => {
    const { page, requests, errors } = await chromium.open();
    assert.deepEqual(requests, [oneFileUrl]);
    assert.deepEqual(errors, []);
    const csp = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
    assert.match(csp, /default-src 'none'/);
    assert.match(csp, /script-src 'sha256-[^']+' 'wasm-unsafe-eval'/);
    assert.doesNotMatch(csp, /'unsafe-inline'|'unsafe-eval'/);
    assert.equal(await page.title(), core.title(core.untitled));
    await page.close();
  });

  it('starts the same where the browser has no Uint8Array.fromBase64', async () => {
    const { page, errors } = await chromium.open(undefined, {
      before: (p) => p.evaluateOnNewDocument(() => { delete Uint8Array.fromBase64; }),
    });
    assert.equal(await page.evaluate(() => typeof Uint8Array.fromBase64), 'undefined');
    assert.deepEqual(errors, []);
    assert.deepEqual(await shownWords(page), core.encode(core.defaults()));
    await page.close();
  });
});

describe('settings and switches', () => {
  // The pages not shown are made ready to show while hidden; what they
  // hold must be what the core gives, and nobody may meet them until shown.
  it('every list holds the core\'s items in order, before its page is shown and after', async () => {
    const { page } = await chromium.open();
    const form = JSON.parse(readFileSync(join(webDir, 'core', 'form.json'), 'utf8'));
    const catalogue = core.catalogue();
    const defaults = core.defaults();
    const dropdowns = form.controls.filter((c) => c.kind === 'dropdown');
    const expected = Object.fromEntries(dropdowns.map((c) => [c.control, {
      items: catalogue.lists[catalogue.settings.find((s) => s.name === c.setting).list],
      selected: defaults[c.setting],
    }]));
    const lists = () => page.evaluate((ids) => Object.fromEntries(ids.map((id) => {
      const select = document.getElementById(id);
      return [id, { items: [...select.options].map((o) => o.textContent), selected: select.selectedIndex }];
    })), dropdowns.map((c) => c.control));

    assert.ok(Object.values(expected).some((l) => l.items.length === 512));
    assert.deepEqual(await lists(), expected);
    const shown = await page.evaluate(() => [...document.querySelectorAll('[role="tabpanel"]')]
      .map((p) => [p.id, p.getAttribute('hidden'), p.getBoundingClientRect().height > 0]));
    assert.deepEqual(shown, form.pages.map((p, i) => [p.name, i === 0 ? null : 'until-found', i === 0]));
    const controls = [];
    const walk = (node) => {
      if (['combobox', 'checkbox', 'radio'].includes(node.role))
        controls.push(node.name);
      (node.children || []).forEach(walk);
    };
    walk(await page.accessibility.snapshot());
    assert.deepEqual(controls, []);

    for (const p of form.pages)
      await showTab(page, p.title);
    assert.deepEqual(await lists(), expected);
    await page.close();
  });

  it('a page picked while the pages are made ready shows its long lists whole', async () => {
    // The pick comes in the very task that sets the long lists aside; the
    // lists are read in the frame that shows the page.
    const withLists = (pickEarly) => (page) => page.evaluateOnNewDocument((early) => {
      window.readLists = () => [...document.querySelectorAll('#MeteringPage select')].map((select) => ({
        id: select.id,
        width: Math.round(select.getBoundingClientRect().width),
        visibility: getComputedStyle(select).contentVisibility,
      }));
      if (!early)
        return;
      new MutationObserver((records, observer) => {
        if (records.some((r) => r.target.localName === 'select' && r.target.style.contentVisibility)) {
          observer.disconnect();
          [...document.querySelectorAll('[role="tab"]')].find((tab) => tab.textContent === 'Metering').click();
          requestAnimationFrame(() => { window.listsAtPick = window.readLists(); });
        }
      }).observe(document, { subtree: true, attributes: true, attributeFilter: ['style'] });
    }, pickEarly);
    const { page: early } = await chromium.open(undefined, { before: withLists(true) });
    const { page: later } = await chromium.open(undefined, { before: withLists(false) });
    await showTab(later, 'Metering');
    const whole = await later.evaluate(() => window.readLists());
    assert.ok(whole.some((l) => l.id === 'CTCB' && l.width > 50));
    assert.deepEqual(whole.map((l) => l.visibility), whole.map(() => 'visible'));
    assert.deepEqual(await early.evaluate(() => window.listsAtPick), whole);
    for (const page of [early, later]) {
      await showTab(page, 'Configuration');
      assert.equal(await page.evaluate(() => document.querySelectorAll('select[style]').length), 0);
      await page.close();
    }
  });

  it('a drop-down choice changes the switches at the next page change, marked', async () => {
    const { page } = await chromium.open();
    const defaults = core.defaults();
    await showTab(page, 'Metering');
    await page.select('#CTCB', '37');
    await showTab(page, 'Switches');
    const expected = core.encode({ ...defaults, CTIndex: 37 });
    assert.deepEqual(await shownWords(page), expected);
    const start = core.encode(defaults);
    const differing = [];
    for (let p = 0; p < 16; ++p)
      for (let s = 1; s <= 8; ++s)
        if (((expected[p] ^ start[p]) >> (s - 1)) & 1)
          differing.push(`${p}:${s}`);
    assert.ok(differing.length > 0);
    assert.deepEqual((await markedSwitches(page)).levers, differing);
    assert.equal(await page.$eval('#words', (i) => i.value), core.formatWords(expected));
    await page.close();
  });

  // Which picks recompute the trip labels at once, as the desktop's
  // change events do: the line lists both alarms, an alarm's lists its own.
  const picks = [
    { control: 'PTCB', setting: 'PTIndex', index: 9, changes: labelIds },
    { control: 'LineACCB', setting: 'LineACIndex', index: 7, changes: labelIds },
    { control: 'ResetThresholdCB', setting: 'Alarm2.ResetThresholdIndex', index: 5, changes: labelIds.slice(3) },
    { control: 'OverDetectCB1', setting: 'Alarm1.OverIndex', index: 6, changes: labelIds.slice(0, 3) },
    { control: 'CTCB', setting: 'CTIndex', index: 200, changes: [] },
  ];
  it('the trip and reset labels follow the picks that feed them', async () => {
    const { page } = await chromium.open();
    const before = labelsOf(core, core.defaults());
    assert.deepEqual(await labelTexts(page, labelIds), before);
    for (const pick of picks) {
      await page.reload();
      await page.waitForSelector('html[data-ready="pages"]');
      await page.select(`#${pick.control}`, String(pick.index));
      await settled(page);
      const after = labelsOf(core, { ...core.defaults(), [pick.setting]: pick.index });
      const expected = labelIds.map((id, i) => (pick.changes.includes(id) ? after[i] : before[i]));
      assert.deepEqual(await labelTexts(page, labelIds), expected, pick.control);
      assert.ok(pick.changes.length === 0 || expected.some((t, i) => t !== before[i]), `${pick.control} is a real change`);
    }
    assert.equal(await page.$eval('#OVDetectLbl1', (l) => l.getAttribute('aria-live')), 'polite');
    await page.close();
  });

  it('a flipped switch changes the pages and the labels, and is marked until flipped back', async () => {
    const { page } = await chromium.open();
    const defaults = core.defaults();
    const start = core.encode(defaults);
    // Position 1, switch 4 carries a bit of the line voltage.
    assert.match(core.switchName(1, 4), /^Position 1, switch 4: /);
    await page.click(switchButton(1, 4));
    await settled(page);
    const flipped = start.slice();
    flipped[1] ^= 1 << 3;
    const decoded = core.decode(flipped, defaults);
    assert.notEqual(decoded.LineACIndex, defaults.LineACIndex);
    assert.equal(await selectedIndex(page, 'LineACCB'), decoded.LineACIndex);
    assert.deepEqual(await labelTexts(page, labelIds), labelsOf(core, decoded));
    assert.deepEqual(await markedSwitches(page), { levers: ['1:4'], banks: ['Position 1'] });
    assert.equal(await page.$eval(switchButton(1, 4), (b) => b.getAttribute('aria-checked')),
      (flipped[1] >> 3) & 1 ? 'true' : 'false');

    // Space flips it back, from the keyboard.
    await page.focus(switchButton(1, 4));
    await page.keyboard.press('Space');
    await settled(page);
    assert.deepEqual(await shownWords(page), start);
    assert.deepEqual(await markedSwitches(page), { levers: [], banks: [] });
    assert.equal(await selectedIndex(page, 'LineACCB'), defaults.LineACIndex);
    await page.close();
  });

  it('a switch of position 0 shows flipped until the next page change puts back the settings', async () => {
    const { page } = await chromium.open();
    await page.click(switchButton(0, 1));
    await settled(page);
    assert.deepEqual(await markedSwitches(page), { levers: ['0:1'], banks: ['Position 0'] });
    await showTab(page, 'Metering');
    await showTab(page, 'Switches');
    assert.deepEqual(await markedSwitches(page), { levers: [], banks: [] });
    assert.deepEqual(await shownWords(page), core.encode(core.defaults()));
    await page.close();
  });

  it('typed switch words set the switches and the pages at once', async () => {
    const { page } = await chromium.open();
    const wanted = siteSettings();
    const words = core.encode(wanted);
    const hex = words.slice(1).map((w) => w.toString(16).padStart(2, '0'));
    // Position 3 as eight 0/1 digits, switch 1 first.
    hex[2] = [0, 1, 2, 3, 4, 5, 6, 7].map((s) => (words[3] >> s) & 1).join('');
    const decoded = core.decode(words, core.defaults());
    const cases = [
      { typed: hex.join(' '), words, settings: decoded },
      { typed: 'zz 00', error: () => core.parseWords('zz 00') },
    ];
    for (const c of cases) {
      const before = await shownWords(page);
      await page.$eval('#words', (i) => { i.value = ''; });
      await page.type('#words', c.typed);
      await page.keyboard.press('Enter');
      await settled(page);
      if (c.error) {
        const message = (() => { try { c.error(); } catch (e) { return e.message; } return ''; })();
        assert.ok(message);
        assert.equal(await page.$eval('#words-message', (m) => m.textContent), message);
        assert.equal(await page.$eval('#words', (i) => i.getAttribute('aria-invalid')), 'true');
        assert.deepEqual(await shownWords(page), before);
        continue;
      }
      assert.deepEqual(await shownWords(page), c.words);
      for (const [control, setting] of [['CTCB', 'CTIndex'], ['PTCB', 'PTIndex'], ['LSShedCB', 'LSShedIndex'], ['OverDetectCB1', 'Alarm1.OverIndex']])
        assert.equal(await selectedIndex(page, control), c.settings[setting], control);
      assert.equal(await page.$eval('#W3RB', (r) => r.checked), c.settings.Wire3 !== 0);
      assert.deepEqual(await labelTexts(page, labelIds), labelsOf(core, c.settings));
    }
    await page.close();
  });
  // Kilo and Mega as the desktop shows them: each button bound to a field
  // of its own, both true shows Mega, both false neither; they are enabled
  // exactly while Version 1.04+ is checked.
  const units = [
    { kilo: 1, mega: 1, version: 1, shown: [false, true], enabled: true },
    { kilo: 0, mega: 0, version: 0, shown: [false, false], enabled: false },
    { kilo: 1, mega: 0, version: 0, shown: [true, false], enabled: false },
  ];
  it('Version 1.04+ with Kilo and Mega as on the desktop', async () => {
    const { page } = await chromium.open(undefined, { before: withoutPicker });
    for (const u of units) {
      const bytes = core.writeFile({ ...core.defaults(), KiloUnits: u.kilo, MegaUnits: u.mega, Version104: u.version }, new Uint8Array());
      await openThroughInput(page, writeFixture('UNITS.OM7', bytes));
      await answer(page, 'OK');
      await settled(page);
      const state = () => page.evaluate(() => ['VerKRB', 'VerMRB', 'VerCB'].map((id) => {
        const input = document.getElementById(id);
        return { checked: input.checked, enabled: !input.disabled };
      }));
      const [k, m, v] = await state();
      const row = JSON.stringify(u);
      assert.deepEqual([k.checked, m.checked], u.shown, row);
      assert.deepEqual([k.enabled, m.enabled, v.checked], [u.enabled, u.enabled, u.version === 1], row);
      // A click on Version 1.04+ turns the units on or off, and changes nothing else.
      await showTab(page, 'Configuration');
      await page.click('#VerCB');
      const [k2, m2] = await state();
      assert.deepEqual([k2.checked, m2.checked, k2.enabled, m2.enabled], [...u.shown, !u.enabled, !u.enabled], row);
      await showTab(page, 'Switches');
      const expected = core.encode({ ...core.throughThePages(core.readFile(bytes, 'UNITS.OM7').settings), Version104: u.version ? 0 : 1 });
      assert.deepEqual(await shownWords(page), expected, row);
    }
    await page.close();
  });
});

describe('files', () => {
  it('Open reads a file with the desktop\'s messages; Save As downloads its bytes with the tail', async () => {
    const wanted = siteSettings();
    const tail = new Uint8Array([0x54, 0x41, 0x49, 0x4c, 0, 255, 13, 10]);
    const bytes = core.writeFile(wanted, tail);
    const path = writeFixture('SITE1.OM7', bytes);
    const { page } = await chromium.open(undefined, { before: withoutPicker });
    const downloads = await catchDownloads(page);
    try {
      await openThroughInput(page, path);
      for (const msg of core.readFile(bytes, 'SITE1.OM7').messages) {
        assert.equal((await messageBox(page)).text, msg.text);
        await answer(page, 'OK');
      }
      await settled(page);
      assert.equal(await page.title(), core.title('SITE1.OM7'));
      assert.deepEqual(await shownWords(page), core.encode(wanted));
      assert.deepEqual(await markedSwitches(page), { levers: [], banks: [] });
      assert.equal(await selectedIndex(page, 'CTCB'), wanted.CTIndex);
      assert.equal(await page.$eval('#VerMRB', (r) => r.checked && !r.disabled), true);

      await page.click('#SaveAs1');
      let saved = await downloads.next();
      assert.equal(saved.name, 'SITE1.OM7');
      assert.deepEqual(new Uint8Array(saved.bytes), bytes);

      await showTab(page, 'Metering');
      await page.select('#PTCB', '100');
      await page.click('#SaveAs1');
      saved = await downloads.next();
      assert.deepEqual(new Uint8Array(saved.bytes), core.writeFile({ ...wanted, PTIndex: 100 }, tail));
    } finally {
      await downloads.remove();
      await page.close();
    }
  });

  // Files the desktop reads with a message, and what the pages then show.
  const badFiles = [
    { name: 'SHORT.OM7', bytes: (c) => c.writeFile(siteSettings(), new Uint8Array()).slice(0, 9) },
    { name: 'EMPTY.OM7', bytes: () => new Uint8Array() },
    {
      name: 'RANGE.OM7',
      bytes: (c) => {
        const b = c.writeFile(c.defaults(), new Uint8Array());
        b[0] = 0x58; b[1] = 0x02; // CTIndex 600
        b[4] = 0x40; // LineACIndex 64, which the alarms cannot convert
        return b;
      },
    },
  ];
  it('every odd file gets the desktop\'s messages, and the pages show what it holds', async () => {
    const { page } = await chromium.open(undefined, { before: withoutPicker });
    for (const f of badFiles) {
      const bytes = f.bytes(core);
      const read = core.readFile(bytes, f.name);
      await openThroughInput(page, writeFixture(f.name, bytes));
      for (const msg of read.messages) {
        const shown = await messageBox(page);
        assert.equal(shown.text, msg.text, f.name);
        assert.equal(shown.buttons.length, msg.buttons.length, f.name);
        await answer(page, shown.buttons[shown.buttons.length - 1]);
      }
      await settled(page);
      assert.equal(await page.title(), core.title(f.name));
      assert.equal(await selectedIndex(page, 'CTCB'), read.pages.CTIndex, f.name);
      assert.equal(await selectedIndex(page, 'LineACCB'), read.pages.LineACIndex, f.name);
      assert.deepEqual(await shownWords(page), read.words, f.name);
    }
    await page.close();
  });

  // A File System Access picker over one file in memory, as the browser's
  // would hand it; window.disk plays another program: it changes the
  // file's bytes or time, or removes it.
  const pickerOver = (name, initial) => (p) => p.evaluateOnNewDocument((fileName, bytes) => {
    let content = new Uint8Array(bytes);
    let modified = 1700000000000;
    let present = true;
    window.written = [];
    window.disk = {
      change({ bytes: other = [...content], touch = true }) {
        content = new Uint8Array(other);
        modified += touch ? 1000 : 0;
      },
      remove() { present = false; },
      bytes: () => [...content],
    };
    const gone = () => new DOMException('no file', 'NotFoundError');
    window.showOpenFilePicker = async () => [{
      kind: 'file',
      name: fileName,
      getFile: async () => {
        if (!present)
          throw gone();
        return new File([content], fileName, { lastModified: modified });
      },
      requestPermission: async () => 'granted',
      createWritable: async () => {
        if (!present)
          throw gone();
        const parts = [];
        return {
          write: async (data) => { parts.push(new Uint8Array(await new Blob([data]).arrayBuffer())); },
          close: async () => {
            content = new Uint8Array(await new Blob(parts).arrayBuffer());
            modified += 1000;
            window.written.push([...content]);
          },
          abort: async () => {},
        };
      },
    }];
  }, name, [...initial]);

  async function openThroughPicker(name, bytes) {
    const { page } = await chromium.open(undefined, { before: pickerOver(name, bytes) });
    await page.click('#Open1');
    await answer(page, 'No');
    await answer(page, 'OK');
    return page;
  }

  it('Save writes back to a file opened through the File System Access picker', async () => {
    const wanted = siteSettings();
    const tail = new Uint8Array([1, 2, 3]);
    const page = await openThroughPicker('BACK.OM7', core.writeFile(wanted, tail));
    await showTab(page, 'Metering');
    await page.select('#CTCB', '3');
    await page.click('#Save1');
    assert.equal((await messageBox(page)).text, core.savedMessage('BACK.OM7').text);
    await answer(page, 'OK');
    const written = await page.evaluate(() => window.written);
    assert.equal(written.length, 1);
    assert.deepEqual(new Uint8Array(written[0]), core.writeFile({ ...wanted, CTIndex: 3 }, tail));
    await page.close();
  });

  // What another program did to the file between Open and Save, and the
  // answer to the question it brings.
  const otherPrograms = [
    { name: 'nothing', act: null, question: null, written: true },
    { name: 'its bytes, same size and time, then No', act: (d) => d.change({ bytes: new Array(76).fill(7), touch: false }), question: 'changed', answer: 'No', written: false },
    { name: 'its time only, then Yes', act: (d) => d.change({ touch: true }), question: 'changed', answer: 'Yes', written: true },
    { name: 'a longer file, then Escape', act: (d) => d.change({ bytes: new Array(90).fill(1), touch: false }), question: 'changed', answer: 'Escape', written: false },
    { name: 'it removed, then No', act: (d) => d.remove(), question: 'removed', answer: 'No', written: false },
  ];
  it('Save asks before writing over what another program did to the file', async () => {
    const wanted = siteSettings();
    const opened = core.writeFile(wanted, new Uint8Array());
    for (const row of otherPrograms) {
      const page = await openThroughPicker('BACK.OM7', opened);
      await showTab(page, 'Metering');
      await page.select('#CTCB', '3');
      const theirs = row.act ? await page.evaluate(`(${row.act})(window.disk), window.disk.bytes()`) : null;
      await page.click('#Save1');
      if (row.question) {
        const box = await messageBox(page);
        assert.deepEqual(box, {
          title: 'Warning', text: core.fileChangedQuestion('BACK.OM7', row.question, false).text, buttons: ['Yes', 'No'],
        }, row.name);
        if (row.answer === 'Escape')
          await page.keyboard.press('Escape');
        else
          await answer(page, row.answer);
      }
      if (row.written) {
        assert.equal((await messageBox(page)).text, core.savedMessage('BACK.OM7').text, row.name);
        await answer(page, 'OK');
        const written = await page.evaluate(() => window.written);
        assert.deepEqual(written.map((w) => new Uint8Array(w)), [core.writeFile({ ...wanted, CTIndex: 3 }, new Uint8Array())], row.name);
      } else {
        await settled(page);
        assert.equal(await page.$eval('#messagebox', (d) => d.open), false, row.name);
        assert.deepEqual(await page.evaluate(() => window.written), [], row.name);
        if (theirs)
          assert.deepEqual(await page.evaluate(() => window.disk.bytes()), theirs, row.name);
        // The page keeps the user's pick for a later save.
        assert.equal(await selectedIndex(page, 'CTCB'), 3, row.name);
      }
      await page.close();
    }
  });

  it('after its own save the page asks about changes since then, once answered not again', async () => {
    const wanted = siteSettings();
    const page = await openThroughPicker('BACK.OM7', core.writeFile(wanted, new Uint8Array()));
    await page.click('#Save1');
    await answer(page, 'OK');
    await page.evaluate(() => window.disk.change({ touch: true }));
    await page.click('#Save1');
    assert.equal((await messageBox(page)).text, core.fileChangedQuestion('BACK.OM7', 'changed', true).text);
    await answer(page, 'Yes');
    await answer(page, 'OK');
    await page.click('#Save1');
    assert.equal((await messageBox(page)).text, core.savedMessage('BACK.OM7').text);
    await answer(page, 'OK');
    assert.equal((await page.evaluate(() => window.written)).length, 3);
    await page.close();
  });

  it('a file dropped on the page is opened after the question', async () => {
    const wanted = siteSettings();
    const bytes = core.writeFile(wanted, new Uint8Array());
    const { page } = await chromium.open();
    await page.evaluate((content) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(content)], 'DROP.OM7'));
      for (const type of ['dragover', 'drop'])
        document.body.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
    }, [...bytes]);
    assert.equal((await messageBox(page)).text, core.question('open').text);
    await answer(page, 'No');
    assert.equal((await messageBox(page)).text, core.readFile(bytes, 'DROP.OM7').messages[0].text);
    await answer(page, 'OK');
    await settled(page);
    assert.equal(await page.title(), core.title('DROP.OM7'));
    assert.deepEqual(await shownWords(page), core.encode(wanted));
    await page.close();
  });

  // Leaving the page asks first only when its settings are not as last
  // opened, made new or saved.
  const leaving = [
    { what: 'a flipped switch that changes a setting', act: (p) => p.click(switchButton(1, 4)), asks: true },
    { what: 'a switch of position 0, which holds none', act: (p) => p.click(switchButton(0, 1)), asks: false },
    {
      what: 'a change saved',
      act: async (p) => {
        const downloads = await catchDownloads(p);
        await p.click(switchButton(1, 4));
        await p.click('#SaveAs1');
        await downloads.next();
        await downloads.remove();
      },
      asks: false,
    },
  ];
  it('leaving the page asks only with settings not kept', async () => {
    for (const l of leaving) {
      const { page } = await chromium.open();
      await l.act(page);
      await settled(page);
      let asked = false;
      page.on('dialog', (d) => {
        asked = asked || d.type() === 'beforeunload';
      });
      await page.close({ runBeforeUnload: true });
      await new Promise((r) => setTimeout(r, 300));
      assert.equal(asked, l.asks, l.what);
    }
  });

  // The save prompt before New and Open, and what each answer does.
  const prompts = [
    { command: 'New1', which: 'new', reply: 'Cancel', ct: 12, downloads: 0, chooser: false },
    { command: 'New1', which: 'new', reply: 'No', ct: 0, downloads: 0, chooser: false },
    { command: 'New1', which: 'new', reply: 'Yes', ct: 0, downloads: 1, chooser: false },
    { command: 'Open1', which: 'open', reply: 'Cancel', ct: 12, downloads: 0, chooser: false },
    { command: 'Open1', which: 'open', reply: 'Yes', ct: 12, downloads: 1, chooser: true },
  ];
  it('New and Open ask about saving first, as the desktop does', async () => {
    const { page } = await chromium.open(undefined, { before: withoutPicker });
    for (const p of prompts) {
      await page.reload();
      await page.waitForSelector('html[data-ready="pages"]');
      const downloads = await catchDownloads(page);
      await showTab(page, 'Metering');
      await page.select('#CTCB', '12');
      await page.click(`#${p.command}`);
      const box = await messageBox(page);
      const question = core.question(p.which);
      assert.equal(box.text, question.text);
      assert.deepEqual(box.buttons, ['Yes', 'No', 'Cancel']);
      const chooser = p.chooser ? page.waitForFileChooser() : null;
      await answer(page, p.reply);
      if (chooser)
        await (await chooser).cancel();
      if (p.downloads) {
        const saved = await downloads.next();
        assert.equal(saved.name, core.untitled);
        assert.deepEqual(new Uint8Array(saved.bytes), core.writeFile({ ...core.defaults(), CTIndex: 12 }, new Uint8Array()));
      }
      await settled(page);
      assert.equal(downloads.count(), p.downloads, `${p.command} ${p.reply}`);
      assert.equal(await selectedIndex(page, 'CTCB'), p.ct, `${p.command} ${p.reply}`);
      // The page shown stays.
      assert.equal(await page.$eval('[role="tab"][aria-selected="true"]', (t) => t.textContent), 'Metering');
      await downloads.remove();
    }
    await page.close();
  });
});

describe('print', () => {
  it('prints the three pages of the sheet and nothing else', async () => {
    const { page } = await chromium.open(undefined, {
      // The browser's print dialog stands for the PDF made below.
      before: (p) => p.evaluateOnNewDocument(() => {
        window.printed = 0;
        window.print = () => { window.printed += 1; };
      }),
    });
    await showTab(page, 'Metering');
    await page.select('#CTCB', '59');
    await page.click('#Print1');
    await settled(page);
    assert.equal(await page.evaluate(() => window.printed), 1);
    const settings = { ...core.defaults(), CTIndex: 59 };
    const lines = core.sheet(core.encode(settings), settings);
    const sheetPages = lines.join('\n').split('\f').map((p) => p.split('\n').filter((l) => l.trim()))
      .filter((p) => p.length);
    assert.equal(sheetPages.length, 3);
    const words = (line) => line.trim().split(/\s+/);
    for (const format of ['Letter', 'A4']) {
      const pdf = join(scratch, `sheet-${format}.pdf`);
      writeFileSync(pdf, await page.pdf({ format }));
      const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
      assert.match(info, /^Pages:\s+3$/m);
      for (let i = 0; i < 3; ++i) {
        const text = execFileSync('pdftotext', ['-layout', '-f', String(i + 1), '-l', String(i + 1), pdf, '-'], { encoding: 'utf8' });
        const printed = text.split('\n').filter((l) => l.trim()).map(words);
        assert.deepEqual(printed, sheetPages[i].map(words), `${format} page ${i + 1}`);
      }

      // Column for column: every word of the first page starts where its
      // character column puts it in a monospace face ("off" must not shrink).
      const boxes = execFileSync('pdftotext', ['-bbox', '-f', '1', '-l', '1', pdf, '-'], { encoding: 'utf8' });
      const printedWords = [...boxes.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)<\/word>/g)]
        .map((m) => ({ x: Number(m[1]), y: Math.round(Number(m[2])), width: Number(m[3]) - Number(m[1]), text: m[4] }))
        .sort((a, b) => a.y - b.y || a.x - b.x);
      const columns = sheetPages[0].flatMap((line) => [...line.matchAll(/\S+/g)].map((m) => ({ column: m.index, text: m[0] })));
      assert.deepEqual(printedWords.map((w) => w.text), columns.map((c) => c.text));
      const longest = printedWords.reduce((a, b) => (b.text.length > a.text.length ? b : a));
      const advance = longest.width / longest.text.length;
      const left = printedWords[0].x - columns[0].column * advance;
      for (const [k, w] of printedWords.entries())
        assert.ok(Math.abs(w.x - (left + columns[k].column * advance)) < advance / 3, `"${w.text}" (word ${k}) out of its column`);
    }
    await page.close();
  });
});
