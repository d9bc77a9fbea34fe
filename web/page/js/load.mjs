// The core module, started from bytes the page already holds: the one file
// carries them inline as hex (Chromium refuses to fetch a .wasm from
// file://), the site beside the page.
import createCore from './om7core.mjs';

function inlineBytes() {
  const block = document.getElementById('core-wasm');
  if (!block)
    return null;
  const hex = block.textContent.trim();
  block.remove();
  if (typeof Uint8Array.fromHex === 'function')
    return Uint8Array.fromHex(hex);
  const digit = new Uint8Array(128);
  for (let i = 0; i < 16; ++i)
    digit['0123456789abcdef'.charCodeAt(i)] = i;
  const bytes = new Uint8Array(hex.length >> 1);
  for (let i = 0, j = 0; i < bytes.length; ++i, j += 2)
    bytes[i] = (digit[hex.charCodeAt(j)] << 4) | digit[hex.charCodeAt(j + 1)];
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
