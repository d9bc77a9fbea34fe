// The switch banks, one per select position, laid out from the desktop
// picture's geometry: each bank's outline, slots and levers keep their
// sizes and places relative to the bank (in picture pixels, scaled by the
// style sheet's --u), while the banks themselves flow to fit the screen.
// Every switch is a button with the switch role, named as the desktop
// names it and checked when ON.
import { el } from './dom.mjs';

const hex = '0123456789ABCDEF';

// Every bank of the picture has the same shape, so the first one's
// measures, relative to its outline, place the parts of all sixteen.
function shapeOf(bank) {
  const o = bank.outline;
  const [first, second] = bank.slots;
  const pitch = second.slot.y - first.slot.y;
  return {
    bw: o.width, bh: o.height,
    x: first.slot.x - o.x, y: first.slot.y - o.y, sw: first.slot.width, sh: first.slot.height,
    pitch, gap: (pitch - first.slot.height) / 2,
    off: first.off.x - first.slot.x, on: first.on.x - first.slot.x, lw: first.off.width,
    // The rotary switch shrinks to the bank's width: its digit is what the
    // picture shows of it.
    dial: Math.min(o.width / 2, bank.rotary.height),
  };
}

// onFlip(position, switchNumber) runs for every click, tap, Space or Enter.
export function buildBanks(core, container, onFlip) {
  const picture = core.bankShape();
  const shape = shapeOf(picture.bank);
  for (const [name, value] of Object.entries(shape))
    container.style.setProperty(`--${name}`, String(value));
  // The picture's own colours: slot, outline, body, lever, the changed mark,
  // the panel behind the banks and the keyboard's focus frame; and the ring
  // that widens a changed bank's outline.
  for (const [name, colour] of Object.entries(picture.colours))
    container.style.setProperty(`--bank-${name}`, colour);
  container.style.setProperty('--bank-focus-width', `${picture.focusWidth}px`);
  container.style.setProperty('--bank-changed-ring', `${picture.changedRing}px`);
  const names = core.switchNames();

  // One bank made once and copied: the numbers 1..8, the "ON" legend, eight
  // switches (the slot is the button's background, the lever its child) and
  // the select position's digit.
  const template = el('div', { className: 'bank', role: 'group' },
    el('span', { className: 'bank-body' }),
    el('span', { className: 'bank-legend', 'aria-hidden': 'true', text: 'ON' }),
    el('span', { className: 'switch-numbers', 'aria-hidden': 'true', text: '12345678'.split('').join('\n') }));
  for (let s = 1; s <= 8; ++s) {
    template.append(el('button', { type: 'button', className: `switch n${s}`, role: 'switch', 'aria-checked': 'false', 'data-switch': String(s) },
      el('span', { className: 'lever' })));
  }
  template.append(el('span', { className: 'rotary', 'aria-hidden': 'true' }));

  const banks = [];
  let current = new Array(16).fill(0);
  for (let p = 0; p < 16; ++p) {
    const group = template.cloneNode(true);
    group.setAttribute('aria-label', `Position ${hex[p]}`);
    group.lastChild.textContent = hex[p];
    const buttons = [...group.querySelectorAll('.switch')];
    for (const button of buttons) {
      button.dataset.position = String(p);
      button.setAttribute('aria-label', names[8 * p + Number(button.dataset.switch) - 1]);
    }
    container.append(group);
    banks.push({ group, buttons });
  }
  // One stop of the Tab key for all 128 switches; the arrows move between
  // them: up and down within a bank, left and right to the neighbouring
  // bank's same switch.
  let focusable = banks[0].buttons[0];
  for (const { buttons } of banks)
    for (const button of buttons)
      button.tabIndex = button === focusable ? 0 : -1;
  container.addEventListener('focusin', (event) => {
    const button = event.target.closest('.switch');
    if (button && button !== focusable) {
      focusable.tabIndex = -1;
      button.tabIndex = 0;
      focusable = button;
    }
  });
  container.addEventListener('keydown', (event) => {
    const button = event.target.closest('.switch');
    const moves = { ArrowUp: [0, -1], ArrowDown: [0, 1], ArrowLeft: [-1, 0], ArrowRight: [1, 0] };
    if (!button || !(event.key in moves) || event.altKey || event.ctrlKey || event.metaKey)
      return;
    event.preventDefault();
    const [dp, ds] = moves[event.key];
    const p = Math.min(banks.length - 1, Math.max(0, Number(button.dataset.position) + dp));
    const j = Math.min(7, Math.max(0, Number(button.dataset.switch) - 1 + ds));
    banks[p].buttons[j].focus();
  });
  container.addEventListener('click', (event) => {
    const button = event.target.closest('.switch');
    if (button)
      onFlip(Number(button.dataset.position), Number(button.dataset.switch));
  });
  // The desktop's tooltip, with the state, made when it can be seen.
  container.addEventListener('pointerover', (event) => {
    const button = event.target.closest('.switch');
    if (button)
      button.title = core.switchDescription(current, Number(button.dataset.position), Number(button.dataset.switch));
  });

  // Each switch's description says, as the desktop's does, what ON stands
  // for and "changed" where the lever differs ("ON: 60 Hertz, changed").
  // They follow when the page is idle after the frame that shows the
  // levers (within a fifth of a second), so that a flip's frame does not
  // wait for 128 texts.
  let describing = null;
  function describeSoon(words, shown) {
    const first = describing === null;
    describing = [words, shown];
    if (!first)
      return;
    const whenIdle = window.requestIdleCallback
      ? (fn) => requestIdleCallback(fn, { timeout: 200 }) : (fn) => setTimeout(fn, 50);
    requestAnimationFrame(() => whenIdle(() => {
      const descriptions = core.switchDescriptions(...describing);
      describing = null;
      banks.forEach(({ buttons }, p) => buttons.forEach((button, j) => {
        const description = descriptions[8 * p + j];
        if ((button.getAttribute('aria-description') || '') === description)
          return;
        if (description)
          button.setAttribute('aria-description', description);
        else
          button.removeAttribute('aria-description');
      }));
    }));
  }

  // Draws the levers of `words` and marks what differs from `shown`, as the
  // desktop's picture does: a changed lever red, its bank outlined red.
  function paint(words, shown) {
    current = words;
    const changed = core.changedSwitches(words, shown);
    for (let p = 0; p < banks.length; ++p) {
      const { group, buttons } = banks[p];
      group.classList.toggle('marked', changed[p].bank);
      for (let j = 0; j < buttons.length; ++j) {
        const button = buttons[j];
        const on = (words[p] >> j) & 1 ? 'true' : 'false';
        if (button.getAttribute('aria-checked') !== on)
          button.setAttribute('aria-checked', on);
        button.classList.toggle('marked', ((changed[p].levers >> j) & 1) === 1);
      }
    }
  }
  // A page change paints what is already there, most of the time.
  let painted = null;
  const same = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);
  return {
    paint(words, shown) {
      if (painted && same(painted[0], words) && same(painted[1], shown))
        return;
      painted = [words.slice(), shown.slice()];
      paint(words, shown);
      describeSoon(words, shown);
    },
  };
}
