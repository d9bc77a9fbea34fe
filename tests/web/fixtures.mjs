// What the page's tests share: where the built page is, the module itself
// in node (the expected values come from it, never from the page), and the
// page opened in a browser with every request it makes written down.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { launchBrowser } from './browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const webDir = resolve(process.env.OM7_WEB_OUT || join(here, '..', '..', 'build-web'));
export const oneFile = join(webDir, 'xrom7k.html');
export const siteDir = join(webDir, 'site');
export const oneFileUrl = pathToFileURL(oneFile).href;

let corePromise = null;
export function nodeCore() {
  corePromise ||= (async () => {
    const coreDir = join(webDir, 'core');
    const { default: createCore } = await import(pathToFileURL(join(coreDir, 'om7core.mjs')).href);
    return createCore({ wasmBinary: readFileSync(join(coreDir, 'om7core.wasm')) });
  })();
  return corePromise;
}

export const tempDir = (what) => mkdtempSync(join(tmpdir(), `om7-${what}-`));

// What a test file starts with: the module in node and a browser.
export async function setUp(launchOptions) {
  return { core: await nodeCore(), chromium: await startBrowser(launchOptions) };
}

// One browser for a test file: { browser, open(url, options), close() }.
// open() resolves to { page, requests, errors } once the switches are shown;
// requests lists every URL the page asked for.
export async function startBrowser(launchOptions) {
  const chromium = await launchBrowser(launchOptions);
  const opened = [];
  return {
    browser: chromium.browser,
    async open(url = oneFileUrl, { viewport = { width: 1024, height: 768 }, before, ready = 'pages' } = {}) {
      const page = await chromium.browser.newPage();
      opened.push(page);
      const requests = [];
      const errors = [];
      page.on('request', (r) => requests.push(r.url()));
      page.on('pageerror', (e) => errors.push(e.message));
      // Leaving a page with changed settings asks; a test's reload goes on.
      page.on('dialog', (d) => {
        if (d.type() === 'beforeunload')
          d.accept().catch(() => {});
      });
      page.on('console', (m) => {
        if (m.type() === 'error')
          errors.push(m.text());
      });
      await page.setViewport(viewport);
      if (before)
        await before(page);
      await page.goto(url);
      await page.waitForSelector(`html[data-ready="${ready}"]`, { timeout: 10000 });
      return { page, requests, errors };
    },
    async close() {
      await chromium.close();
    },
  };
}

// Downloads of `page` go to a folder of the test's own, each file named by
// its download's id; next() resolves to { name, bytes } of the next one to
// finish, with the name the page gave it.
export async function catchDownloads(page) {
  const dir = tempDir('downloads');
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: dir, eventsEnabled: true });
  const names = new Map();
  const finished = [];
  const waiting = [];
  let count = 0;
  session.on('Browser.downloadWillBegin', (e) => names.set(e.guid, e.suggestedFilename));
  session.on('Browser.downloadProgress', (e) => {
    if (e.state !== 'completed')
      return;
    count += 1;
    const entry = { name: names.get(e.guid), bytes: readFileSync(join(dir, e.guid)) };
    const w = waiting.shift();
    if (w)
      w(entry);
    else
      finished.push(entry);
  });
  return {
    next: () => (finished.length ? Promise.resolve(finished.shift())
      : new Promise((resolveNext) => waiting.push(resolveNext))),
    count: () => count,
    async remove() {
      await session.detach().catch(() => {});
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// --- reading the page as a user sees it ----------------------------------

export async function showTab(page, title) {
  await page.evaluate((t) => {
    [...document.querySelectorAll('[role="tab"]')].find((tab) => tab.textContent === t).click();
  }, title);
}

// The sixteen words the switch buttons show, position 0 first.
export function shownWords(page) {
  return page.evaluate(() => {
    const words = new Array(16).fill(0);
    for (const b of document.querySelectorAll('[role="switch"]')) {
      if (b.getAttribute('aria-checked') === 'true')
        words[Number(b.dataset.position)] |= 1 << (Number(b.dataset.switch) - 1);
    }
    return words;
  });
}

// The switches drawn as changed, as "position:switch" texts, and the banks
// outlined as changed.
export function markedSwitches(page) {
  return page.evaluate(() => ({
    levers: [...document.querySelectorAll('[role="switch"].marked')].map((b) => `${b.dataset.position}:${b.dataset.switch}`),
    banks: [...document.querySelectorAll('.bank.marked')].map((b) => b.getAttribute('aria-label')),
  }));
}

export const switchButton = (position, sw) => `[role="switch"][data-position="${position}"][data-switch="${sw}"]`;

// The message box, once it shows: { title, text, buttons }.
export async function messageBox(page) {
  await page.waitForSelector('#messagebox[open]');
  return page.evaluate(() => ({
    title: document.getElementById('messagebox-title').textContent,
    text: document.getElementById('messagebox-text').textContent,
    buttons: [...document.querySelectorAll('#messagebox-buttons button')].map((b) => b.textContent),
  }));
}

// Presses a button of the open message box and waits until it has closed
// (or the next box has taken its place).
export async function answer(page, buttonText) {
  await page.waitForSelector('#messagebox[open]');
  const shown = await page.evaluate((t) => {
    const box = document.getElementById('messagebox');
    [...box.querySelectorAll('#messagebox-buttons button')].find((b) => b.textContent === t).click();
    return box.dataset.shown;
  }, buttonText);
  await page.waitForFunction((n) => {
    const box = document.getElementById('messagebox');
    return !box.open || box.dataset.shown !== n;
  }, {}, shown);
}

// Waits until the page has finished what the last input started, the
// switches' descriptions (made when the page is idle) included.
export const settled = (page) => page.evaluate(() => new Promise((r) => {
  requestAnimationFrame(() => setTimeout(() => requestIdleCallback(() => r(), { timeout: 500 }), 0));
}));

export function selectedIndex(page, control) {
  return page.$eval(`#${control}`, (s) => s.selectedIndex);
}

export function labelTexts(page, ids) {
  return page.evaluate((list) => list.map((id) => document.getElementById(id).textContent), ids);
}
