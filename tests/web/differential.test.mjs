// The web module against the native om7tool, byte for byte: seeded
// settings files of every sort (in range, out of range, short, long,
// Booleans other than 0 and 1) through both, for every output they share.
// It runs the very files the page ships (build-web/core), in node: the
// WebAssembly is the same bytes in any engine, and node needs no browser.
//
//   OM7TOOL=build/bin/om7tool OM7_WEB_OUT=build-web node --test tests/web/differential.test.mjs
// OM7_SEED picks another set of records; OM7_RECORDS another count.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const om7tool = process.env.OM7TOOL ?? path.join(root, 'build/bin/om7tool');
const coreDir = path.join(process.env.OM7_WEB_OUT ?? path.join(root, 'build-web'), 'core');
const seed = Number(process.env.OM7_SEED ?? 26);
const recordCount = Number(process.env.OM7_RECORDS ?? 1200);

// mulberry32: small, seeded, the same sequence everywhere.
function random(seedValue) {
  let a = seedValue >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const kinds = ['in range', 'out of range', 'short', 'long', 'Booleans of 2'];

// The 76 bytes of a record of `kind`, laid out from the module's catalogue.
function makeRecord(core, catalogue, next, kind) {
  const int = (n) => Math.floor(next() * n);
  const bytes = new Uint8Array(76);
  for (const s of catalogue.settings) {
    if (s.kind === 'index') {
      const count = catalogue.lists[s.list].length;
      let value = int(count);
      if (kind === 'out of range' && next() < 0.3)
        value = [count, count + int(600), -1, -1 - int(32767), 32767][int(5)];
      bytes[s.fileOffset] = value & 0xff;
      bytes[s.fileOffset + 1] = (value >> 8) & 0xff;
    } else {
      bytes[s.fileOffset] = kind === 'Booleans of 2' && next() < 0.5 ? 2 + int(254) : int(2);
    }
  }
  if (kind === 'short') return bytes.slice(0, int(76));
  if (kind === 'long') {
    const tail = new Uint8Array(1 + int(200)).map(() => int(256));
    const all = new Uint8Array(76 + tail.length);
    all.set(bytes);
    all.set(tail, 76);
    return all;
  }
  return bytes;
}

// A value for `set` as a user might type it, often one that is refused.
function typedValue(catalogue, s, next) {
  const int = (n) => Math.floor(next() * n);
  if (s.kind === 'boolean') return ['true', 'FALSE', 'True', 'yes', '1', ''][int(6)];
  const items = catalogue.lists[s.list];
  return [items[int(items.length)], `#${int(items.length + 5)}`, `#${-int(3)}`, 'x', '#99999999999999999999'][int(5)];
}

function run(args) {
  return new Promise((resolve) => {
    execFile(om7tool, args, { encoding: 'buffer', maxBuffer: 1 << 24 }, (error, stdout, stderr) => {
      resolve({ status: error ? error.code : 0, stdout: stdout.toString('latin1'), stderr: stderr.toString() });
    });
  });
}

// Runs `jobs` (functions returning promises) a few at a time.
async function inParallel(jobs, width = Math.max(2, Math.min(8, os.availableParallelism?.() ?? 4))) {
  const results = new Array(jobs.length);
  let next = 0;
  await Promise.all(Array.from({ length: width }, async () => {
    while (next < jobs.length) {
      const i = next++;
      results[i] = await jobs[i]();
    }
  }));
  return results;
}

const latin1 = (bytes) => Buffer.from(bytes).toString('latin1');
const hex = (word) => word.toString(16).padStart(2, '0');

let core;
let catalogue;
let folder;
let records;

before(async () => {
  assert.ok(fs.existsSync(om7tool), `no om7tool at ${om7tool} (build it first, or set OM7TOOL)`);
  const { default: createCore } = await import(pathToFileURL(path.join(coreDir, 'om7core.mjs')));
  core = await createCore({ wasmBinary: fs.readFileSync(path.join(coreDir, 'om7core.wasm')) });
  catalogue = core.catalogue();
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'om7-differential-'));
  const next = random(seed);
  records = Array.from({ length: recordCount }, (_, i) => {
    const kind = kinds[i % kinds.length];
    const bytes = makeRecord(core, catalogue, next, kind);
    const file = path.join(folder, `r${i}.om7`);
    fs.writeFileSync(file, bytes);
    const words = Array.from({ length: 15 }, () => Math.floor(next() * 256));
    const named = catalogue.settings[Math.floor(next() * catalogue.settings.length)];
    return { i, kind, bytes, file, words, named, typed: typedValue(catalogue, named, next) };
  });
});

after(() => {
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

// Compares each record's native output with the module's; reports the
// first few differences by record and kind.
async function compareAll(what, native, module) {
  const outputs = await inParallel(records.map((r) => () => native(r)));
  const differences = [];
  records.forEach((r, i) => {
    const want = outputs[i];
    const got = module(r);
    if (got !== want) differences.push(`record ${r.i} (${r.kind}): om7tool ${JSON.stringify(want).slice(0, 300)}\n  module  ${JSON.stringify(got).slice(0, 300)}`);
  });
  assert.equal(differences.length, 0, `${what}: ${differences.length} of ${records.length} differ\n${differences.slice(0, 5).join('\n')}`);
  assert.ok(records.length >= 1000 || process.env.OM7_RECORDS, 'at least 1,000 records');
}

const opened = (r) => core.readFile(r.bytes, path.basename(r.file));
const failure = (command, text, file) => `om7tool ${command}: ${file ? `${file}: ` : ''}${text}\n`;

test('every kind of record is among them', () => {
  const seen = new Set(records.map((r) => r.kind));
  assert.deepEqual([...seen].sort(), [...kinds].sort());
  assert.ok(records.some((r) => r.bytes.length < 76) && records.some((r) => r.bytes.length > 76));
});

test('encode: the sixteen switch words', () => compareAll('encode',
  async (r) => (await run(['encode', r.file])).stdout,
  (r) => `${core.formatWords(core.encode(opened(r).settings))}\n`));

test('decode: fifteen words into the saved bytes', () => compareAll('decode',
  async (r) => {
    const out = `${r.file}.decoded`;
    const result = await run(['decode', '-o', out, ...r.words.map(hex)]);
    return result.status === 0 ? latin1(fs.readFileSync(out)) : result.stderr;
  },
  (r) => latin1(core.writeFile(core.decode([0, ...r.words], core.defaults())))));

test('show: every value as text', () => compareAll('show',
  async (r) => (await run(['show', r.file])).stdout,
  (r) => core.showText(opened(r).settings)));

test('labels: the six trip/reset texts, or the list check', () => compareAll('labels',
  async (r) => {
    const result = await run(['labels', r.file]);
    return result.status === 0 ? result.stdout : result.stderr;
  },
  (r) => {
    const settings = opened(r).settings;
    const check = core.alarmListCheck(settings);
    if (check) return failure('labels', check);
    return core.labels(settings).map((l) => `${l.over}\n${l.under}\n${l.unbalance}\n`).join('');
  }));

test('sheet: the three pages as the window prints them after opening', () => compareAll('sheet',
  async (r) => {
    const result = await run(['sheet', r.file]);
    return result.status === 0 ? result.stdout : result.stderr;
  },
  (r) => {
    const settings = opened(r).settings;
    const check = core.alarmListCheck(settings);
    if (check) return failure('sheet', check, r.file);
    // om7tool leaves out the last form feed, which would eject a blank page.
    return core.sheetAfterOpening(settings).map((line) => `${line}\n`).join('').replace(/\f\n$/, '');
  }));

test('saved bytes: a value set and written back over the file, its tail kept', () => compareAll('set',
  async (r) => {
    const copy = `${r.file}.set`;
    fs.copyFileSync(r.file, copy);
    const result = await run(['set', copy, `${r.named.name}=${r.typed}`]);
    return result.status === 0 ? latin1(fs.readFileSync(copy)) : result.stderr;
  },
  (r) => {
    const file = opened(r);
    const { settings, error } = core.setValue(file.settings, r.named.name, r.typed);
    if (error) return failure('set', `${r.named.name}: ${error}`);
    return latin1(core.writeFile(settings, file.tail));
  }));

// The desktop's own test holds its names to this list (tests/ui); the
// module reads the captions from the same form at build time.
test('switch names: every switch as the desktop names it', () => {
  const lines = fs.readFileSync(path.join(root, 'tests/ui/fixtures/switch-names.txt'), 'utf8').trimEnd().split('\n');
  assert.equal(lines.length, 128);
  for (const line of lines) {
    const [position, switchNumber, ...words] = line.split(' ');
    const setting = words.join(' ') || 'no setting';
    const p = Number(position);
    assert.equal(core.switchName(p, Number(switchNumber)), `Position ${'0123456789ABCDEF'[p]}, switch ${switchNumber}: ${setting}`);
  }
  assert.equal(core.switchDescription([0, 2, ...Array(14).fill(0)], 1, 2), 'Position 1, switch 2: Frequency Selection, ON');
  assert.equal(core.switchDescription(Array(16).fill(0), 5, 4), 'Position 5, switch 4: no setting, off');
});
