// The core module, started from bytes the page already holds: the one file
// carries them inline (Chromium refuses to fetch a .wasm from file://), the
// site beside the page.
import createCore from './om7core.mjs';

function inlineBytes() {
  const block = document.getElementById('core-wasm');
  if (!block)
    return null;
  const text = atob(block.textContent.trim());
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i)
    bytes[i] = text.charCodeAt(i);
  block.remove();
  return bytes;
}

export async function loadCore() {
  let wasmBinary = inlineBytes();
  if (!wasmBinary) {
    const response = await fetch(new URL('../om7core.wasm', import.meta.url));
    if (!response.ok)
      throw new Error(`om7core.wasm: ${response.status} ${response.statusText}`);
    wasmBinary = new Uint8Array(await response.arrayBuffer());
  }
  return createCore({ wasmBinary });
}
