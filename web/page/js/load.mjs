// The core module, started from bytes the page already holds: the one file
// carries them inline (Chromium refuses to fetch a .wasm from file://), the
// site beside the page.
import createCore from './om7core.mjs';

// The one file's module: deflated, as base64.
async function inlineBytes() {
  const block = document.getElementById('core-wasm');
  if (!block)
    return null;
  const text = block.textContent.trim();
  block.remove();
  let packed;
  if (typeof Uint8Array.fromBase64 === 'function') {
    packed = Uint8Array.fromBase64(text);
  } else {
    const binary = atob(text);
    packed = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i)
      packed[i] = binary.charCodeAt(i);
  }
  const inflated = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(inflated).arrayBuffer());
}

export async function loadCore() {
  let wasmBinary = await inlineBytes();
  if (!wasmBinary) {
    const response = await fetch(new URL('../om7core.wasm', import.meta.url));
    if (!response.ok)
      throw new Error(`om7core.wasm: ${response.status} ${response.statusText}`);
    wasmBinary = new Uint8Array(await response.arrayBuffer());
  }
  return createCore({ wasmBinary });
}
