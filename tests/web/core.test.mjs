// The module's own paths the page relies on beyond what om7tool can be
// asked (differential.test.mjs compares the rest with om7tool): opening a
// file as the window does, errors as JavaScript Errors, the picture's
// geometry and the marking of changed switches.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const coreDir = path.join(process.env.OM7_WEB_OUT ?? path.join(root, 'build-web'), 'core');

let core;
let defaults;

before(async () => {
  const { default: createCore } = await import(pathToFileURL(path.join(coreDir, 'om7core.mjs')));
  core = await createCore({ wasmBinary: fs.readFileSync(path.join(coreDir, 'om7core.wasm')) });
  defaults = core.defaults();
});

const fileOf = (settings, tail = []) => new Uint8Array([...core.writeFile(settings), ...tail]);

test('opening a file gives the window\'s messages, pages, switches and tail', () => {
  // A long name is cut in the read box before the short file's note.
  const long = core.readFile(new Uint8Array([1]), 'x'.repeat(400)).messages[0].text;
  assert.equal(long, `${`Configuration read from ${'x'.repeat(400)}`.slice(0, 255)}\n\nOnly 1 of the 76 bytes of a settings file were in it: the settings past them kept the values they had.`);
  const cases = [
    { name: 'a good file', bytes: fileOf({ ...defaults, CTIndex: 300 }),
      errors: [], short: false, tail: [] },
    // The line voltage refreshes Alarm2 first, and the first failure stops it.
    { name: 'a line voltage outside its list', bytes: fileOf({ ...defaults, LineACIndex: 40 }),
      errors: ["'' is not a valid number"], short: false, tail: [] },
    { name: 'a tail past byte 75', bytes: fileOf(defaults, [7, 0, 255]), errors: [], short: false, tail: [7, 0, 255] },
    { name: 'three bytes', bytes: new Uint8Array([44, 1, 3]), errors: [], short: true, tail: [],
      note: 'Only 3 of the 76 bytes of a settings file were in it: the settings past them kept the values they had.' },
    { name: 'an empty file', bytes: new Uint8Array(), errors: [], short: true, tail: [],
      note: 'The file was empty: every setting kept the value it had.' },
  ];
  const current = { ...defaults, PulseRateIndex: 9 };
  for (const c of cases) {
    const opened = core.readFile(c.bytes, 'SITE.OM7', current);
    const read = `Configuration read from SITE.OM7${c.note ? `\n\n${c.note}` : ''}`;
    assert.deepEqual(opened.messages[0], { text: read, title: 'Information', icon: 'information', buttons: ['ok'] }, c.name);
    assert.deepEqual(opened.messages.slice(1).map((m) => [m.text, m.title, m.icon, m.buttons.join()]),
      c.errors.map((e) => [e, 'Error', 'critical', 'cancel']), c.name);
    assert.equal(opened.short, c.short, c.name);
    assert.deepEqual([...opened.tail], c.tail, c.name);
    assert.deepEqual(opened.pages, core.throughThePages(opened.settings), c.name);
    assert.deepEqual(opened.words, core.encode(opened.settings), c.name);
    // Saved as the window saves: the pages' record, the tail after it.
    assert.deepEqual([...core.writeFile(opened.pages, opened.tail)].slice(76), c.tail, c.name);
  }
  // A short file leaves the rest of the record as it was.
  const short = core.readFile(new Uint8Array([44, 1, 3]), 'S.OM7', current);
  assert.equal(short.settings.CTIndex, 300);
  assert.equal(short.settings.PTIndex, 3); // its low byte only: the high byte kept
  assert.equal(short.settings.PulseRateIndex, 9);
  assert.equal(core.readFile(new Uint8Array(), 'E.OM7').settings.PulseRateIndex, defaults.PulseRateIndex);
});

test('a C++ exception reaches JavaScript as an Error with its message', () => {
  const cases = [
    [() => core.encode({}), /^the settings lack CTIndex$/],
    [() => core.encode({ ...defaults, Hz50: 256 }), /^Hz50 is outside 0\.\.255$/],
    [() => core.sheet(core.encode(defaults), { ...defaults, 'Alarm1.OverIndex': 9 }), /^Alarm1: an index lies outside its list/],
    [() => core.parseWords('00 01'), /^expected 15 switch words/],
    [() => core.switchName(16, 1), /^no switch 1 at position 16$/],
  ];
  for (const [call, message] of cases) {
    assert.throws(call, (e) => e instanceof Error && message.test(e.message));
  }
  // The module goes on working after a throw.
  assert.equal(core.formatWords(core.encode(defaults)), '00 07 00 00 00 01 00 00 00 00 00 00 c0 00 00 00');
});

test('the picture\'s geometry: sixteen banks of eight slots, exact boxes', () => {
  const g = core.geometry();
  assert.deepEqual([g.width, g.height, g.banks.length], [470, 275, 16]);
  assert.deepEqual(g.colours, { slot: '#808080', outline: '#000000', body: '#ffffff', lever: '#ffffff', marked: '#b00000', panel: '#c0c0c0', focus: '#00008b' });
  assert.equal(g.changedRing, 2);
  const box = (x, y, width, height) => ({ x, y, width, height });
  assert.deepEqual(g.banks[0].slots[0], { switch: 1, slot: box(18, 7, 12, 6), off: box(18, 7, 8, 6), on: box(22, 7, 8, 6), focus: box(16, 5, 16, 10) });
  assert.deepEqual(g.banks[15].slots[7].slot, box(438, 213, 12, 6));
  assert.deepEqual([g.banks[9].outline, g.banks[9].rotary], [box(69, 153, 30, 69), box(65, 230, 38, 36)]);
  // The one bank's shape a page that places the banks itself takes: every
  // bank is bank 0 moved by its step.
  const shape = core.bankShape();
  assert.deepEqual([shape.colours, shape.focusWidth, shape.changedRing], [g.colours, g.focusWidth, g.changedRing]);
  const moved = (b, dx, dy) => ({ ...b, x: b.x + dx, y: b.y + dy });
  for (const bank of g.banks) {
    const dx = shape.step.x * (bank.position % 8);
    const dy = shape.step.y * Math.floor(bank.position / 8);
    assert.deepEqual(bank.outline, moved(shape.bank.outline, dx, dy));
    assert.deepEqual(bank.slots.map((s) => [s.slot, s.off, s.on, s.focus]),
      shape.bank.slots.map((s) => [s.slot, s.off, s.on, s.focus].map((b) => moved(b, dx, dy))));
  }
  // All the names at once, as one by one.
  const names = core.switchNames();
  assert.equal(names.length, 128);
  names.forEach((name, i) => assert.equal(name, core.switchName(i >> 3, (i & 7) + 1)));
});

test('changed switches are marked by lever and by bank, switches only', () => {
  const shown = core.encode(defaults);
  const now = [...shown];
  now[1] ^= 0b10;   // position 1, switch 2
  now[4] ^= 0x100;  // above switch 8: no switch
  const marks = core.changedSwitches(now, shown);
  assert.deepEqual(marks[1], { levers: 2, bank: true });
  assert.deepEqual(marks[4], { levers: 0, bank: false });
  assert.equal(marks.filter((m) => m.bank).length, 1);
  // Decoding the flipped word changes the setting that switch holds.
  assert.equal(core.decode(now, defaults).Hz50, 1 - defaults.Hz50);
  // Version104 has no switch: a decode keeps it; Mega follows Kilo.
  const decoded = core.decode(shown, { ...defaults, Version104: 1, KiloUnits: 0, MegaUnits: 0 });
  assert.deepEqual([decoded.Version104, decoded.KiloUnits, decoded.MegaUnits], [1, 1, 0]);
});

// The desktop's test holds its switches' descriptions to the same list
// (tests/ui/test_pagebindings.cpp): what ON stands for, by the pages' words.
test('what ON stands for, and "changed", as the desktop describes a switch', () => {
  const lines = fs.readFileSync(path.join(root, 'tests/ui/fixtures/switch-meanings.txt'), 'utf8').trimEnd().split('\n');
  const banks = { defaults: core.encode(defaults), 'all-on': [0, ...Array(15).fill(0xff)] };
  const described = Object.fromEntries(Object.entries(banks).map(([name, w]) => [name, core.switchDescriptions(w, w)]));
  assert.equal(lines.length, 256);
  for (const line of lines) {
    const [bank, position, switchNumber, ...words] = line.split(' ');
    assert.equal(described[bank][8 * Number(position) + Number(switchNumber) - 1], words.join(' '), line);
  }
  // Against the banks shown last, a flipped lever says so, a switch of no setting too.
  const flipped = [...banks.defaults];
  flipped[1] ^= 0b10;
  flipped[5] ^= 0b100;
  const withChanges = core.switchDescriptions(flipped, banks.defaults);
  assert.equal(withChanges[8 * 1 + 1], 'ON: 60 Hertz, changed');
  assert.equal(withChanges[8 * 5 + 2], 'changed');
  assert.equal(withChanges.filter((d) => d.endsWith('changed')).length, 2);
  assert.equal(core.shownValue({ ...defaults, LineACIndex: 3 }, 'LineACIndex'), `${core.catalogue().lists.LineAC[3]} VAC`);
  assert.equal(core.shownValue({ ...defaults, CTIndex: -1 }, 'CTIndex'), 'outside the list');
  assert.equal(core.shownValue({ ...defaults, Version104: 7 }, 'Version104'), 'checked');
});
