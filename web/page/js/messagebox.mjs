// The desktop's message boxes as one modal <dialog>: a text, a kind and a
// set of buttons in, the button pressed out.
const buttonTexts = { yes: 'Yes', no: 'No', ok: 'OK', cancel: 'Cancel' };

let queue = Promise.resolve();
let shownCount = 0;

// msg: { text, icon, buttons, title? }. Resolves to "yes", "no", "ok" or
// "cancel". Escape answers Cancel where the box has it, else its only
// button. Boxes asked for while one is open wait their turn.
export function messageBox(msg) {
  const shown = queue.then(() => showBox(msg));
  queue = shown.catch(() => {});
  return shown;
}

function showBox(msg) {
  const dialog = document.getElementById('messagebox');
  const title = document.getElementById('messagebox-title');
  const text = document.getElementById('messagebox-text');
  const row = document.getElementById('messagebox-buttons');
  const buttons = msg.buttons && msg.buttons.length ? msg.buttons : ['ok'];
  title.textContent = msg.title || document.title;
  text.textContent = msg.text;
  dialog.dataset.icon = msg.icon || 'information';
  dialog.dataset.shown = String(++shownCount);
  row.replaceChildren();
  return new Promise((resolve) => {
    // A button answers at once, in its own click: the command goes on
    // before any other input is handled, as behind a modal box. Escape
    // closes the dialog by itself, which answers as the box's Cancel.
    // The close event comes a task later: one from the box before, met
    // when this one is already open, is not this box's.
    let answered = false;
    const onClose = () => {
      if (!dialog.open)
        settle(buttons.includes('cancel') ? 'cancel' : buttons[buttons.length - 1]);
    };
    const settle = (which) => {
      if (!answered) {
        answered = true;
        dialog.removeEventListener('close', onClose);
        resolve(which);
      }
    };
    const finish = (which) => {
      dialog.close();
      settle(which);
    };
    dialog.addEventListener('close', onClose);
    for (const which of buttons) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = buttonTexts[which] || which;
      button.dataset.answer = which;
      button.addEventListener('click', () => finish(which));
      row.append(button);
    }
    dialog.showModal();
    row.firstElementChild.focus();
  });
}
