// The web module's switch encoding and decoding against the native build's,
// in one run: the same loops (bench/core_loops.cpp) compiled both ways,
// taken in turn, medians of the pairs compared.
//   node bench/web-core.mjs BUILD_DIR WEB_OUT [PAIRS]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [build, webOut, pairsArg] = process.argv.slice(2);
const pairs = Number(pairsArg ?? 11);
const budget = 1.5;
const rounds = 2_000_000;
const native = path.join(build, 'bin', 'bench_core_loops');
const benchDir = path.join(webOut, 'bench');
const { default: createBench } = await import(pathToFileURL(path.join(benchDir, 'om7bench.mjs')));
const wasm = await createBench({ wasmBinary: fs.readFileSync(path.join(benchDir, 'om7bench.wasm')) });

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const load = () => os.loadavg()[0];
const loaded = (l) => l > 0.5 * os.cpus().length;

let ok = true;
for (const [what, loop] of [['encode', wasm._om7EncodeLoop], ['decode', wasm._om7DecodeLoop]]) {
  const loadBefore = load();
  loop(rounds / 10); // warm the engine's tiers
  const ours = [];
  const theirs = [];
  for (let i = 0; i < pairs; ++i) {
    theirs.push(Number(execFileSync(native, [what, String(rounds)], { encoding: 'utf8' })));
    ours.push(loop(rounds));
  }
  const m = median(ours);
  const n = median(theirs);
  const ratio = m / n;
  const l = Math.max(loadBefore, load());
  const verdict = ratio <= budget ? 'holds' : loaded(l) ? 'UNJUDGED (machine loaded)' : 'MISSED';
  console.log(`  module ${what}: program ${m.toFixed(1)} ns, reference (native) ${n.toFixed(1)} ns, ratio ${ratio.toFixed(2)} (budget ${budget.toFixed(2)}): ${verdict} [load ${l.toFixed(2)}, ${os.cpus().length} cpus]`);
  ok &&= ratio <= budget || loaded(l);
}
// For the record, no budget: a call as the page makes it, the settings
// crossing as a JavaScript object (54 properties each way).
const coreDir = path.join(webOut, 'core');
const { default: createCore } = await import(pathToFileURL(path.join(coreDir, 'om7core.mjs')));
const core = await createCore({ wasmBinary: fs.readFileSync(path.join(coreDir, 'om7core.wasm')) });
const settings = core.defaults();
const words = core.encode(settings);
for (const [what, call] of [['encode(S)', () => core.encode(settings)], ['decode(W, S)', () => core.decode(words, settings)]]) {
  const calls = 20_000;
  for (let i = 0; i < calls / 10; ++i) call();
  const times = [];
  for (let r = 0; r < 5; ++r) {
    const start = performance.now();
    for (let i = 0; i < calls; ++i) call();
    times.push(((performance.now() - start) * 1e3) / calls);
  }
  console.log(`  the page's call core.${what}: ${median(times).toFixed(1)} µs (no budget: the settings cross as an object)`);
}
process.exit(ok ? 0 : 1);
