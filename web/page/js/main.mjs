// The page: the desktop's window in a browser, over the same core. The
// commands keep the desktop's order of steps: the record and the controls
// meet at page changes, saves and prints; the switches are encoded then;
// the red marks compare with the switches as they stood after start-up,
// New or Open.
import { el, withoutAmpersand } from './dom.mjs';
import { form } from './form.mjs';
import { loadCore } from './load.mjs';
import { buildBanks } from './switches.mjs';
import { buildPages } from './pages.mjs';
import { messageBox } from './messagebox.mjs';
import { changeSince, download, droppedFile, fileMark, pickFile, writeBack } from './files.mjs';

const $ = (id) => document.getElementById(id);
const noTail = new Uint8Array(0);
// Tails up to this size are held in memory; longer ones stay a slice of
// the opened file until they are written out.
const tailInMemory = 1 << 20;

let core;
try {
  core = await loadCore();
} catch (e) {
  // A browser too old for the module (or for DecompressionStream) says so
  // instead of loading for ever.
  $('loading').textContent = String(e && e.message || e);
  throw e;
}
const state = {
  settings: null,
  // The settings as the pages show them when they were last opened, made
  // new or saved: leaving the page with others asks first.
  kept: '',
  words: null,
  shown: null,
  fileName: core.untitled,
  handle: null,
  // The file behind the handle as the page last read or wrote it, and
  // whether that was a save.
  mark: null,
  markSaved: false,
  tail: noTail,
};
let pages = null;
let busy = Promise.resolve();

// One command at a time, as the desktop's modal boxes make it.
function command(run) {
  const next = busy.then(run).catch((e) => messageBox({ text: String(e && e.message || e), icon: 'critical', buttons: ['ok'] }));
  busy = next;
  return next;
}

// --- the notebook ---------------------------------------------------------

const notebook = $('notebook');
$('loading').remove();
const tablist = el('div', { role: 'tablist', 'aria-label': form.title });
notebook.append(tablist);
const tabs = [];
const panels = new Map();
for (const page of form.pages) {
  const tab = el('button', {
    type: 'button', role: 'tab', id: `tab-${page.name}`, 'aria-controls': page.name,
    'aria-selected': 'false', tabindex: '-1', text: page.title,
  });
  const panel = el('section', { role: 'tabpanel', id: page.name, 'aria-labelledby': tab.id });
  // A page not shown stays laid out but unrendered (hidden until found):
  // showing it again costs no style work, and the browser's find still
  // finds its texts.
  panel.setAttribute('hidden', 'until-found');
  panel.addEventListener('beforematch', () => showTab(tabs.indexOf(tab), false));
  tablist.append(tab);
  notebook.append(panel);
  tabs.push(tab);
  panels.set(page.title, panel);
}
let currentTab = -1;

// The long lists a page's preparation (below) has yet to reach: skipped by
// the browser's style and layout until then, and at once when their page
// is shown.
const skippedLists = new Set();
function skipList(select) {
  select.style.contentVisibility = 'hidden';
  skippedLists.add(select);
}
function unskipList(select) {
  if (!skippedLists.delete(select))
    return;
  select.style.removeProperty('content-visibility');
  if (!select.getAttribute('style'))
    select.removeAttribute('style');
}
const unskipLists = (panel) => skippedLists.forEach((select) => panel.contains(select) && unskipList(select));

function showTab(index, focus) {
  if (index === currentTab)
    return;
  const first = currentTab < 0;
  tabs.forEach((tab, i) => {
    tab.setAttribute('aria-selected', String(i === index));
    tab.tabIndex = i === index ? 0 : -1;
    const panel = $(tab.getAttribute('aria-controls'));
    if (i === index) {
      unskipLists(panel);
      panel.removeAttribute('hidden');
    } else {
      panel.setAttribute('hidden', 'until-found');
    }
  });
  currentTab = index;
  if (focus)
    tabs[index].focus();
  if (!first)
    pageChanged();
}

tablist.addEventListener('click', (event) => {
  const index = tabs.indexOf(event.target.closest('[role="tab"]'));
  if (index >= 0)
    showTab(index, false);
});
tablist.addEventListener('keydown', (event) => {
  const moves = { ArrowRight: currentTab + 1, ArrowLeft: currentTab - 1, Home: 0, End: tabs.length - 1 };
  if (!(event.key in moves))
    return;
  event.preventDefault();
  showTab((moves[event.key] + tabs.length) % tabs.length, true);
});

// --- the Switches page ----------------------------------------------------

const switchesPanel = panels.get(form.pages[0].title);
const wordsForm = el('form', { className: 'words', novalidate: '' });
const wordsInput = el('input', {
  type: 'text', id: 'words', autocomplete: 'off', autocapitalize: 'off', spellcheck: 'false',
  'aria-describedby': 'words-message', inputmode: 'text',
});
const wordsMessage = el('p', { className: 'message', id: 'words-message', 'aria-live': 'polite' });
wordsForm.append(
  el('label', { for: 'words', text: 'Switch words:' }), wordsInput,
  el('button', { type: 'submit', text: 'Set switches' }), wordsMessage);
const banksHolder = el('div', { className: 'banks', role: 'group', 'aria-label': switchesPanel.getAttribute('aria-label') || form.pages[0].title });
switchesPanel.append(wordsForm, banksHolder);
const banks = buildBanks(core, banksHolder, (position, switchNumber) => command(() => flip(position, switchNumber)));

function paint() {
  banks.paint(state.words, state.shown);
  if (document.activeElement !== wordsInput) {
    wordsInput.value = core.formatWords(state.words);
    wordsInput.removeAttribute('aria-invalid');
  }
}

wordsForm.addEventListener('submit', (event) => {
  event.preventDefault();
  command(async () => {
    let words;
    try {
      words = core.parseWords(wordsInput.value);
    } catch (e) {
      wordsInput.setAttribute('aria-invalid', 'true');
      wordsMessage.textContent = e.message;
      return;
    }
    wordsInput.removeAttribute('aria-invalid');
    wordsMessage.textContent = '';
    state.words = words;
    await switchesRead();
    wordsInput.value = core.formatWords(state.words);
  });
});

// --- the record and the pages ---------------------------------------------

function pagesNow() {
  if (!pages) {
    pages = buildPages(core, form, (title) => panels.get(title), {
      lineChanged: () => command(() => refreshAlarms(1, 0)),
      alarmChanged: (alarm) => command(() => refreshAlarms(alarm)),
    });
    pages.varToObj(state.settings);
    refreshLabelsQuietly();
  }
  return pages;
}

const objToVar = () => { state.settings = pagesNow().objToVar(state.settings); };
const varToObj = () => pagesNow().varToObj(state.settings);

// The trip and reset labels of the alarms named (in that order) from what
// their controls show; an alarm whose lists do not convert keeps its old
// labels, after the desktop's message.
async function refreshAlarms(...alarms) {
  const results = core.labels(pagesNow().objToVar(state.settings));
  for (const alarm of alarms) {
    if (results[alarm].error)
      await messageBox({ text: results[alarm].error, icon: 'critical', buttons: ['cancel'] });
    else
      pages.setLabels(alarm, results[alarm]);
  }
}

// After a read whose messages the desktop has already shown.
function refreshLabelsQuietly() {
  const results = core.labels(pages.objToVar(state.settings));
  for (const alarm of [1, 0])
    if (!results[alarm].error)
      pages.setLabels(alarm, results[alarm]);
}

function encode() {
  state.words = core.encode(state.settings);
}

function pageChanged() {
  command(() => {
    objToVar();
    encode();
    paint();
  });
}

// The switches were changed on the picture or typed in: the settings
// follow them, and so do the pages and both alarms' labels.
async function switchesRead() {
  state.settings = core.decode(state.words, state.settings);
  varToObj();
  await refreshAlarms(1, 0);
  paint();
}

async function flip(position, switchNumber) {
  state.words = state.words.slice();
  state.words[position] ^= 1 << (switchNumber - 1);
  await switchesRead();
}

// --- the title and the file commands --------------------------------------

function showTitle() {
  const text = core.title(state.fileName);
  document.title = text;
  $('title').textContent = text;
}

async function formCreate() {
  state.settings = core.defaults();
  state.fileName = core.untitled;
  state.handle = null;
  state.mark = null;
  state.tail = noTail;
  if (pages)
    varToObj();
  encode();
  state.shown = state.words.slice();
  keep();
  paint();
  showTitle();
  if (pages)
    await refreshAlarms(1, 0);
}

const settingsKey = (settings) => Object.keys(settings).sort().map((k) => `${k}=${settings[k]}`).join(';');
const keep = () => { state.kept = settingsKey(core.throughThePages(state.settings)); };
const shownNow = () => (pages ? pages.objToVar(state.settings) : core.throughThePages(state.settings));

// The desktop asks before it closes; a browser asks for the page only when
// its settings differ from the ones last opened, made new or saved.
window.addEventListener('beforeunload', (event) => {
  if (state.settings && settingsKey(shownNow()) !== state.kept) {
    event.preventDefault();
    event.returnValue = '';
  }
});

function savedBytes() {
  return new Blob([core.writeFile(state.settings, noTail), state.tail]);
}

// Save, or Save As: true when the settings were handed on (written back, or
// given to the browser as a download).
async function save(saveAs) {
  const before = state.settings;
  objToVar();
  if (!saveAs && state.handle) {
    // What another program wrote there since is not overwritten unasked.
    const change = state.mark && await changeSince(state.handle, state.mark);
    if (change && await messageBox(core.fileChangedQuestion(state.fileName, change, state.markSaved)) !== 'yes') {
      state.settings = before;
      return false;
    }
    const bytes = savedBytes();
    const written = await writeBack(state.handle, bytes);
    if (written) {
      keep();
      const head = new Uint8Array(await bytes.slice(0, 76).arrayBuffer());
      const file = await state.handle.getFile().catch(() => null);
      state.mark = file && fileMark({ lastModified: file.lastModified, size: bytes.size }, head);
      state.markSaved = true;
    }
    await messageBox(written ? core.savedMessage(state.fileName) : core.writeErrorMessage(state.fileName));
    if (written && !(state.tail instanceof Uint8Array)) {
      // The long tail was a slice of the file just replaced: take it anew.
      state.tail = (await state.handle.getFile()).slice(76);
    }
    return written;
  }
  download(savedBytes(), state.fileName);
  keep();
  return true;
}

// The desktop's save prompt; false when the command is to stop there.
async function askToSave(which) {
  const answer = await messageBox(core.question(which));
  if (answer === 'cancel')
    return false;
  if (answer === 'yes')
    return save(false);
  return true;
}

async function openFile(picked) {
  if (!picked)
    return;
  const { file, handle } = picked;
  // Everything is read before the first message: once the last box is
  // answered the rest runs at once, before the user can pick anything
  // that it would overwrite.
  let head = null;
  let tail = noTail;
  try {
    head = new Uint8Array(await file.slice(0, 76).arrayBuffer());
    tail = file.size - 76 <= tailInMemory ? new Uint8Array(await file.slice(76).arrayBuffer()) : file.slice(76);
  } catch {
    head = null;
    await messageBox(core.readErrorMessage(file.name));
  }
  state.fileName = file.name;
  if (head) {
    const read = core.readFile(head, file.name);
    for (const msg of read.messages)
      await messageBox(msg);
    state.settings = read.settings;
    state.handle = handle;
    state.mark = handle && fileMark(file, head);
    state.markSaved = false;
    state.tail = tail;
    varToObj();
    refreshLabelsQuietly();
    keep();
  }
  encode();
  state.shown = state.words.slice();
  paint();
  showTitle();
}

function print() {
  objToVar();
  encode();
  paint();
  const lines = core.sheet(state.words, state.settings, [pages.labelTexts(0), pages.labelTexts(1)]);
  const sheet = $('sheet');
  const sheetPages = [];
  let page = [];
  for (const line of lines) {
    if (line === '\f') {
      sheetPages.push(page);
      page = [];
    } else {
      page.push(line);
    }
  }
  if (page.length)
    sheetPages.push(page);
  sheet.replaceChildren(...sheetPages.map((p) => el('pre', { text: p.join('\n') })));
}

// The File menu's commands that a page can carry out, as buttons in the
// menu's order with its captions.
const commands = {
  New1: async () => {
    if (await askToSave('new'))
      await formCreate();
  },
  Open1: async () => {
    if (await askToSave('open'))
      await openFile(await pickFile($('OpenFileBox')));
  },
  Save1: () => save(false),
  SaveAs1: () => save(true),
  Print1: () => {
    print();
    window.print();
  },
};
const fileMenu = form.menus.find((m) => m.name === 'File1');
const commandBar = $('commands');
commandBar.setAttribute('aria-label', withoutAmpersand(fileMenu.title));
for (const item of fileMenu.items) {
  if (item && commands[item.name]) {
    const button = el('button', { type: 'button', id: item.name, text: withoutAmpersand(item.text) });
    button.addEventListener('click', () => command(commands[item.name]));
    commandBar.append(button);
  }
}
// The browser's own Print command prints the same sheet.
window.addEventListener('beforeprint', () => {
  if (pages)
    print();
});

// A file held over the page outlines it, until the drag leaves or drops.
let dragEnd = 0;
document.addEventListener('dragover', (event) => {
  if (event.dataTransfer && [...event.dataTransfer.types].includes('Files')) {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    document.documentElement.classList.add('dropping');
    clearTimeout(dragEnd);
    dragEnd = setTimeout(() => document.documentElement.classList.remove('dropping'), 300);
  }
});
document.addEventListener('drop', (event) => {
  if (!event.dataTransfer || ![...event.dataTransfer.types].includes('Files'))
    return;
  event.preventDefault();
  document.documentElement.classList.remove('dropping');
  const picked = droppedFile(event.dataTransfer);
  command(async () => {
    if (picked && await askToSave('open'))
      await openFile(await picked);
  });
});

// --- start ----------------------------------------------------------------

showTab(0, false);
await formCreate();
document.documentElement.dataset.ready = 'switches';
// A page shown for the first time would style and lay out all its
// controls then, the long lists' every option with them. Each page not
// shown does that once beforehand, unseen: it is shown and hidden again
// within one task, so no frame draws it and no one meets it, and a hidden
// page keeps its styles and layout. Only a page after the one shown at
// that moment, so nothing in sight moves. A list of hundreds of items is a
// task of its own (the rest of its page skips it meanwhile), so that a
// click meets no more than one list's share of the work.
const longList = 100;
function prepareHiddenPages() {
  const after = (panel) => {
    const shown = $(tabs[currentTab].getAttribute('aria-controls'));
    return panel.hasAttribute('hidden') && shown.compareDocumentPosition(panel) & Node.DOCUMENT_POSITION_FOLLOWING;
  };
  const layOut = (panel) => {
    panel.removeAttribute('hidden');
    panel.getBoundingClientRect();
    panel.setAttribute('hidden', 'until-found');
  };
  const steps = [];
  for (const panel of panels.values()) {
    if (!panel.hasAttribute('hidden'))
      continue;
    const lists = [...panel.querySelectorAll('select')].filter((select) => select.options.length >= longList);
    lists.forEach(skipList);
    steps.push(() => after(panel) && layOut(panel));
    for (const select of lists) {
      steps.push(() => {
        if (!skippedLists.has(select))
          return;
        unskipList(select);
        if (after(panel))
          layOut(panel);
      });
    }
  }
  return steps.reduce((before, step) => before.then(() => new Promise((done) => setTimeout(() => {
    step();
    done();
  }, 0))), Promise.resolve());
}

// The first frame shows the switches ("ready" for the benchmark); the
// settings pages are built right after it (at once in a tab not shown,
// which gets no frames), or sooner when a command needs them, and then
// made ready to show, a page a task.
function buildPagesSoon() {
  setTimeout(() => command(pagesNow).then(prepareHiddenPages).then(() => {
    document.documentElement.dataset.ready = 'pages';
  }), 0);
}
if (document.visibilityState === 'hidden') {
  buildPagesSoon();
} else {
  requestAnimationFrame(() => setTimeout(() => {
    performance.mark('xrom7k-switches-shown');
    buildPagesSoon();
  }, 0));
}

if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol))
  navigator.serviceWorker.register('sw.js');
