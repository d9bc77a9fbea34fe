// The settings pages, built from the form data generated from the
// desktop's form: its group boxes, captions and control order. Each setting
// is one native control; the record and the controls are separate copies,
// synchronised at the same moments as on the desktop (varToObj, objToVar).
import { el, withoutAmpersand } from './dom.mjs';

function choice(type, id, name, text) {
  const input = el('input', { type, id, name });
  return { input, row: el('div', { className: 'choice' }, input, el('label', { for: id, text: withoutAmpersand(text) })) };
}

// The widgets of one group box in rows, as the form places them: a widget
// joins the row above while it starts within that row's height ("(Line-
// Line)" under its caption), and a row reads from left to right.
function rowsOf(widgets) {
  const rows = [];
  let bottom = -Infinity;
  for (const w of [...widgets].sort((a, b) => a.geometry.y - b.geometry.y)) {
    if (w.geometry.y >= bottom - 2) {
      rows.push([]);
      bottom = -Infinity;
    }
    rows[rows.length - 1].push(w);
    bottom = Math.max(bottom, w.geometry.y + w.geometry.height);
  }
  return rows.map((row) => row.sort((a, b) => a.geometry.x - b.geometry.x || a.geometry.y - b.geometry.y));
}

// handlers: { lineChanged(), alarmChanged(alarm) } for the desktop's change
// events (the user's picks only: a <select>'s change event never fires for
// the program's own changes).
export function buildPages(core, form, panelOf, handlers) {
  const catalogue = core.catalogue();
  const listOf = new Map(catalogue.settings.map((s) => [s.name, catalogue.lists[s.list]]));
  const controlOf = new Map();
  for (const c of form.controls) {
    controlOf.set(c.control, c);
    if (c.falseControl)
      controlOf.set(c.falseControl, c);
  }
  const trips = new Map();
  form.alarmLabels.forEach((names, alarm) => {
    for (const which of ['over', 'under', 'unbalance'])
      trips.set(names[which], { alarm, which });
  });
  const inputs = new Map();
  const labelEls = [{}, {}];

  function widget(w, row) {
    const c = controlOf.get(w.name);
    switch (w.class) {
    case 'QComboBox': {
      const select = el('select', { id: w.name, name: c.setting });
      for (const [i, text] of listOf.get(c.setting).entries())
        select.add(new Option(text, String(i)));
      select.selectedIndex = -1;
      inputs.set(w.name, select);
      return el('span', { className: 'field' }, select);
    }
    case 'QCheckBox':
    case 'QRadioButton': {
      const type = w.class === 'QCheckBox' ? 'checkbox' : 'radio';
      const { input, row: holder } = choice(type, w.name, c.kind === 'ownbutton' ? 'units' : c.setting, w.text);
      // The name the desktop gives it, where the form gives one beyond
      // its text ("Alarm1 Activation: Overvoltage").
      if (w.accessibleName)
        input.setAttribute('aria-label', w.accessibleName);
      inputs.set(w.name, input);
      if (c.kind === 'ownbutton')
        holder.classList.add('indented');
      return holder;
    }
    case 'QLabel': {
      if (trips.has(w.name)) {
        const { alarm, which } = trips.get(w.name);
        const label = el('p', { className: 'trip', id: w.name, 'aria-live': 'polite', text: w.text });
        labelEls[alarm][which] = label;
        row.classList.add('trips');
        return label;
      }
      if (w.buddy)
        return el('label', { for: w.buddy, id: w.name, text: withoutAmpersand(w.text) });
      return el('span', { id: w.name, className: 'unit', text: w.text });
    }
    default:
      throw new Error(`${w.name}: the page has no control like ${w.class}`);
    }
  }

  for (const page of form.pages) {
    const widgets = form.widgets[page.title] || [];
    const boxes = widgets.filter((w) => w.class === 'QGroupBox' && !widgets.some((o) => o.name === w.parent));
    if (boxes.length === 0)
      continue;
    const holder = el('div', { className: 'page' });
    for (const box of boxes) {
      const set = el('fieldset', { id: box.name }, el('legend', { text: withoutAmpersand(box.title) }));
      for (const rowWidgets of rowsOf(widgets.filter((w) => w.parent === box.name))) {
        const row = el('div', { className: 'row' });
        const firstControl = rowWidgets.findIndex((w) => w.class !== 'QLabel');
        let caption = null;
        rowWidgets.forEach((w, i) => {
          const made = widget(w, row);
          // Labels left of the first control make the row's caption.
          if (w.class === 'QLabel' && i < firstControl) {
            caption = caption || row.appendChild(el('span', { className: 'caption' }));
            caption.append(made);
          } else {
            row.append(made);
          }
        });
        // A drop-down is named by its caption, or by the name the form
        // gives the caption ("Load Shed Parameter" beside "Parameter:").
        for (const w of rowWidgets.filter((x) => x.class === 'QLabel' && x.buddy && x.accessibleName))
          inputs.get(w.buddy).setAttribute('aria-label', w.accessibleName);
        // A drop-down's unit (": 5", "VAC", "%") is its description, as on
        // the desktop.
        const units = rowWidgets.filter((w, i) => w.class === 'QLabel' && !w.buddy && i > firstControl && !trips.has(w.name));
        for (const w of rowWidgets.filter((x) => x.class === 'QComboBox'))
          if (units.length)
            inputs.get(w.name).setAttribute('aria-describedby', units.map((u) => u.name).join(' '));
        // A radio pair whose caption stands beside it is a group of that name.
        const pair = rowWidgets.map((w) => controlOf.get(w.name)).find((c) => c && c.kind === 'radiopair');
        if (pair && pair.captionLabel && rowWidgets.some((w) => w.name === pair.captionLabel)) {
          row.setAttribute('role', 'radiogroup');
          row.setAttribute('aria-labelledby', pair.captionLabel);
        }
        set.append(row);
      }
      holder.append(set);
    }
    panelOf(page.title).append(holder);
  }

  // Each setting bound to its control(s), in the order the desktop writes
  // the record (so Mega is written after Kilo).
  const verCB = inputs.get('VerCB');
  const units = form.controls.filter((c) => c.kind === 'ownbutton').map((c) => inputs.get(c.control));
  const enableUnits = () => {
    for (const input of units)
      input.disabled = !verCB.checked;
  };
  // A control is set only where it shows something else: a flip writes
  // every setting, and most of them stay as they were.
  const check = (input, on) => {
    if (input.checked !== on)
      input.checked = on;
  };
  const bound = form.controls.map((c) => {
    const input = inputs.get(c.control);
    if (!input)
      throw new Error(`the pages have no control ${c.control}`);
    if (c.kind === 'dropdown') {
      const count = input.options.length;
      return {
        name: c.setting,
        read: () => input.selectedIndex,
        write: (v) => {
          const index = v >= 0 && v < count ? v : -1;
          if (input.selectedIndex !== index)
            input.selectedIndex = index;
        },
      };
    }
    if (c.kind === 'radiopair') {
      const other = inputs.get(c.falseControl);
      return {
        name: c.setting,
        read: () => (input.checked ? 1 : 0),
        write: (v) => { check(input, v !== 0); check(other, v === 0); },
      };
    }
    return {
      name: c.setting,
      read: () => (input.checked ? 1 : 0),
      write: (v) => {
        const changes = input.checked !== (v !== 0);
        check(input, v !== 0);
        if (changes && input === verCB)
          enableUnits();
      },
    };
  });
  if (verCB) {
    verCB.addEventListener('change', enableUnits);
    enableUnits();
  }

  // The change events of the desktop: the line settings recompute both
  // alarms, an alarm's own lists that alarm.
  for (const c of form.controls) {
    const select = inputs.get(c.control);
    const m = /^Alarm([12])\.(OverIndex|UnderIndex|UnbalanceIndex|ResetThresholdIndex)$/.exec(c.setting);
    if (c.setting === 'PTIndex' || c.setting === 'LineACIndex')
      select.addEventListener('change', () => handlers.lineChanged());
    else if (m)
      select.addEventListener('change', () => handlers.alarmChanged(Number(m[1]) - 1));
    const trip = { 'OverIndex': 'over', 'UnderIndex': 'under', 'UnbalanceIndex': 'unbalance' }[m && m[2]];
    if (trip) {
      const described = [select.getAttribute('aria-describedby'), labelEls[Number(m[1]) - 1][trip].id];
      select.setAttribute('aria-describedby', described.filter(Boolean).join(' '));
    }
  }

  return {
    varToObj(settings) {
      for (const b of bound)
        b.write(Number(settings[b.name]));
    },
    objToVar(settings) {
      const next = { ...settings };
      for (const b of bound)
        next[b.name] = b.read();
      return next;
    },
    labelTexts(alarm) {
      const l = labelEls[alarm];
      return { over: l.over.textContent, under: l.under.textContent, unbalance: l.unbalance.textContent };
    },
    setLabels(alarm, texts) {
      for (const which of ['over', 'under', 'unbalance']) {
        if (labelEls[alarm][which].textContent !== texts[which])
          labelEls[alarm][which].textContent = texts[which];
      }
    },
  };
}
