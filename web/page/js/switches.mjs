// The switch banks, one per select position, laid out from the desktop
// picture's geometry: each bank's outline, slots and levers keep their
// sizes and places relative to the bank (in picture pixels, scaled by the
// style sheet's --u), while the banks themselves flow to fit the screen.
// Every switch is a button with the switch role, named as the desktop
// names it and checked when ON.
const hex = '0123456789ABCDEF';

function setVars(el, vars) {
  for (const [name, value] of Object.entries(vars))
    el.style.setProperty(`--${name}`, String(value));
}

function span(className, text) {
  const el = document.createElement('span');
  el.className = className;
  if (text !== undefined)
    el.textContent = text;
  return el;
}

// onFlip(position, switchNumber) runs for every click, tap, Space or Enter.
export function buildBanks(core, container, onFlip) {
  const geometry = core.geometry();
  const banks = [];
  let current = new Array(16).fill(0);
  const frag = document.createDocumentFragment();
  for (const bank of geometry.banks) {
    const o = bank.outline;
    const slots = bank.slots;
    const pitch = slots[1].slot.y - slots[0].slot.y;
    const gap = (pitch - slots[0].slot.height) / 2;
    const rotary = bank.rotary;
    // The rotary switch shrinks to the bank's width: its digit is what the
    // picture shows of it.
    const dial = Math.min(o.width / 2, rotary.height);
    const group = document.createElement('div');
    group.className = 'bank';
    group.setAttribute('role', 'group');
    group.setAttribute('aria-label', `Position ${hex[bank.position]}`);
    setVars(group, { w: o.width, h: o.height + 3 + dial, bw: o.width, bh: o.height });
    group.append(span('bank-body'));
    const legend = span('bank-legend', 'ON');
    legend.setAttribute('aria-hidden', 'true');
    legend.style.left = `calc(${slots[0].slot.x - o.x + slots[0].slot.width - 8} * var(--u))`;
    legend.style.top = `calc(${Math.max(0, slots[0].slot.y - o.y - 4.5)} * var(--u))`;
    legend.style.fontSize = 'calc(3.6 * var(--u))';
    group.append(legend);
    const buttons = [];
    for (const s of slots) {
      const number = span('switch-number', String(s.switch));
      number.setAttribute('aria-hidden', 'true');
      number.style.left = `calc(${s.slot.x - o.x - 6} * var(--u))`;
      number.style.top = `calc(${s.slot.y - o.y - 0.5} * var(--u))`;
      number.style.fontSize = `calc(${pitch * 0.75} * var(--u))`;
      group.append(number);

      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'switch';
      button.setAttribute('role', 'switch');
      button.setAttribute('aria-checked', 'false');
      button.setAttribute('aria-label', core.switchName(bank.position, s.switch));
      button.dataset.position = String(bank.position);
      button.dataset.switch = String(s.switch);
      setVars(button, {
        x: s.slot.x - o.x, y: s.slot.y - o.y - gap, sw: s.slot.width, pitch, gap, sh: s.slot.height,
        off: s.off.x - s.slot.x, on: s.on.x - s.slot.x, lw: s.off.width,
      });
      button.append(span('slot'), span('lever'));
      button.addEventListener('click', () => onFlip(bank.position, s.switch));
      // The desktop's tooltip, with the state, made when it can be seen.
      button.addEventListener('pointerenter', () => {
        button.title = core.switchDescription(current, bank.position, s.switch);
      });
      group.append(button);
      buttons.push(button);
    }
    const knob = span('rotary', hex[bank.position]);
    knob.setAttribute('aria-hidden', 'true');
    knob.style.left = `calc(${(o.width - dial) / 2} * var(--u))`;
    knob.style.top = `calc(${o.height + 3} * var(--u))`;
    knob.style.width = knob.style.height = `calc(${dial} * var(--u))`;
    group.append(knob);
    frag.append(group);
    banks.push({ group, buttons });
  }
  container.append(frag);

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
  return { paint, banks };
}
