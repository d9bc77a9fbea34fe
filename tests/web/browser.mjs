// Starts Debian's Chromium headless for the page's tests and benchmarks:
// a fresh profile in a folder of its own, nothing that calls home, and the
// sandbox dropped only where Chromium refuses it (running as root).
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';

import puppeteer from 'puppeteer-core';

// OM7_CHROMIUM names the browser; else the first chromium on PATH.
export function findChromium(env = process.env) {
  if (env.OM7_CHROMIUM)
    return env.OM7_CHROMIUM;
  for (const dir of (env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('no chromium on PATH (scripts/install-deps --web installs it; OM7_CHROMIUM names another)');
}

export const chromiumArgs = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// Resolves to { browser, profile, close() }; close() ends the browser and
// removes its profile.
export async function launchBrowser({ args = [], ...options } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'om7-chromium-'));
  const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath: findChromium(),
      headless: true,
      userDataDir: profile,
      args: [...chromiumArgs, ...(asRoot ? ['--no-sandbox'] : []), ...args],
      ...options,
    });
  } catch (e) {
    rmSync(profile, { recursive: true, force: true });
    throw e;
  }
  return {
    browser,
    profile,
    async close() {
      try {
        await browser.close();
      } finally {
        rmSync(profile, { recursive: true, force: true });
      }
    },
  };
}
