// Reading and writing settings files in a browser: a file is read only when
// the user picks or drops it; a save is a download, or a write back to the
// opened file where the browser lets the page keep one (File System Access).

export function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  // Long enough for a slow phone to have started the download.
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// Writes `bytes` over the file behind `handle`; false when the browser or
// the file refuses.
export async function writeBack(handle, bytes) {
  let writable;
  try {
    if (handle.requestPermission && (await handle.requestPermission({ mode: 'readwrite' })) !== 'granted')
      return false;
    writable = await handle.createWritable();
    await writable.write(bytes);
    await writable.close();
    return true;
  } catch {
    if (writable)
      await writable.abort().catch(() => {});
    return false;
  }
}

// What a save compares to see whether another program changed the file
// since the page read or wrote it: its time, its size and its first bytes,
// the ones a save overwrites (two writes within one tick of the clock leave
// the time as it was).
export function fileMark(file, head) {
  return { lastModified: file.lastModified, size: file.size, head };
}

// What became of the file behind `handle` since `mark`: 'changed',
// 'removed', or null for nothing seen (a write that fails then says so).
export async function changeSince(handle, mark) {
  try {
    const file = await handle.getFile();
    const head = new Uint8Array(await file.slice(0, mark.head.length).arrayBuffer());
    const same = file.lastModified === mark.lastModified && file.size === mark.size
      && head.length === mark.head.length && head.every((b, i) => b === mark.head[i]);
    return same ? null : 'changed';
  } catch (e) {
    if (e && e.name === 'NotFoundError')
      return 'removed';
    // The file changed between its look and its read.
    if (e && e.name === 'NotReadableError')
      return 'changed';
    return null;
  }
}

// Asks for a file: the File System Access picker where there is one (so
// Save can write back), else the page's <input type=file>. Resolves to
// { file, handle } or null when the user cancels.
export function pickFile(input) {
  if (typeof window.showOpenFilePicker === 'function') {
    return window.showOpenFilePicker({ multiple: false }).then(
      async ([handle]) => ({ file: await handle.getFile(), handle }),
      (e) => {
        if (e && e.name === 'AbortError')
          return null;
        throw e;
      });
  }
  return new Promise((resolve) => {
    const done = () => {
      input.removeEventListener('change', onChange);
      input.removeEventListener('cancel', onCancel);
    };
    const onChange = () => {
      done();
      const file = input.files && input.files[0];
      input.value = '';
      resolve(file ? { file, handle: null } : null);
    };
    const onCancel = () => {
      done();
      resolve(null);
    };
    input.addEventListener('change', onChange);
    input.addEventListener('cancel', onCancel);
    input.click();
  });
}

// The file of a drop, with its handle where the browser gives one. Call it
// within the drop event: its items are gone once the event is over.
export function droppedFile(dataTransfer) {
  const file = dataTransfer.files && dataTransfer.files[0];
  const item = [...(dataTransfer.items || [])].find((i) => i.kind === 'file');
  const handle = item && typeof item.getAsFileSystemHandle === 'function'
    ? item.getAsFileSystemHandle().catch(() => null) : Promise.resolve(null);
  if (!file)
    return null;
  return handle.then((h) => ({ file, handle: h && h.kind === 'file' ? h : null }));
}
