#!/usr/bin/env node
// Puts the page together from web/page and the build's generated parts:
//   OUT/xrom7k.html  one self-contained file: scripts, styles, the form data
//                    and the module inlined (Chromium will not fetch a .wasm
//                    from file://), so it opens from disk with no network;
//                    the module deflated, then base64: a third of the text
//                    the browser's parser would otherwise wade through;
//   OUT/site/        the same page as separate files with a manifest and a
//                    service worker, for any static server.
// Usage: node assemble.mjs --core DIR --page DIR --out DIR
// The core folder holds the module's ES loader (om7core.mjs), the module
// (om7core.wasm) and the form data generated from the desktop's form
// (form.json); the page imports them from js/.
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, posix } from 'node:path';
import { deflateRawSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const iconsDir = join(here, '..', 'assets', 'icons');

// A module of the page: its imports are single lines of the form
// `import { a, b } from './x.mjs';` or `import x from './x.mjs';`, its
// exports `export function|const|let|class NAME`, `export { a, b };` or
// `export default EXPR;`. That is all the one file's bundling understands,
// and it refuses anything else rather than guess.
const importLine = /^import\s+(?:(\w+)|\{([^}]*)\})\s+from\s+'(\.\/[\w./-]+)';\s*$/;

function parseModule(path, text) {
  const imports = [];
  const exports = [];
  const body = [];
  for (const line of text.split('\n')) {
    const imp = importLine.exec(line);
    if (imp) {
      imports.push({ name: imp[1], names: imp[2], from: imp[3] });
      continue;
    }
    if (/^import[\s{(]/.test(line) && !/^import\s*\(/.test(line))
      throw new Error(`${path}: an import the bundling does not understand: ${line}`);
    let m;
    if ((m = /^export\s+(?:async\s+)?(?:function\*?|const|let|var|class)\s+(\w+)/.exec(line))) {
      exports.push([m[1], m[1]]);
      body.push(line.replace(/^export\s+/, ''));
    } else if ((m = /^export\s+default\s+(.*)$/.exec(line))) {
      body.push(`const __default = ${m[1]}`);
      exports.push(['default', '__default']);
    } else if ((m = /^export\s*\{([^}]*)\};?\s*$/.exec(line))) {
      for (const spec of m[1].split(',').map((s) => s.trim()).filter(Boolean)) {
        const [local, as] = spec.split(/\s+as\s+/);
        exports.push([as || local, local]);
      }
    } else if (/^export\b/.test(line)) {
      throw new Error(`${path}: an export the bundling does not understand: ${line}`);
    } else {
      body.push(line);
    }
  }
  return { imports, exports, body: body.join('\n') };
}

// The modules reachable from `entry`, each wrapped in an async function of
// its own so that their top-level names cannot meet (and a top-level await
// still works), in an order where every module
// comes after what it imports.
function bundle(entry, read) {
  const order = [];
  const seen = new Map();
  const visit = (path, trail) => {
    if (seen.has(path)) {
      if (!order.includes(path))
        throw new Error(`import cycle: ${[...trail, path].join(' -> ')}`);
      return;
    }
    const mod = parseModule(path, read(path));
    seen.set(path, mod);
    for (const imp of mod.imports)
      visit(posix.normalize(posix.join(posix.dirname(path), imp.from)), [...trail, path]);
    order.push(path);
  };
  visit(entry, []);
  const ident = (path) => '__m_' + path.replace(/\W/g, '_');
  const parts = order.map((path) => {
    const mod = seen.get(path);
    const head = mod.imports.map((imp) => {
      const from = ident(posix.normalize(posix.join(posix.dirname(path), imp.from)));
      if (imp.name)
        return `const ${imp.name} = ${from}.default;`;
      const names = imp.names.split(',').map((s) => s.trim()).filter(Boolean)
        .map((s) => s.replace(/\s+as\s+/, ': '));
      return `const { ${names.join(', ')} } = ${from};`;
    });
    const exported = mod.exports.map(([as, local]) => `${as}: ${local}`).join(', ');
    return `const ${ident(path)} = await (async () => {\n${head.join('\n')}\n${mod.body}\nreturn { ${exported} };\n})();`;
  });
  return parts.join('\n');
}

const sha256 = (text) => "'sha256-" + createHash('sha256').update(text, 'utf8').digest('base64') + "'";

// Characters that would end a <script> or <style> element early.
function inlineSafe(text, what) {
  if (/<\/(script|style)/i.test(text) || /<!--/.test(text))
    throw new Error(`${what} holds text that cannot be inlined as it stands`);
  return text;
}

function options(argv) {
  const opts = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!/^--(core|page|out)$/.test(argv[i]) || argv[i + 1] === undefined)
      return null;
    opts[argv[i].slice(2)] = argv[i + 1];
  }
  return opts.core && opts.page && opts.out ? opts : null;
}

function main(argv) {
  const opts = options(argv);
  if (!opts) {
    process.stderr.write('usage: assemble.mjs --core DIR --page DIR --out DIR\n');
    process.exit(2);
  }
  const { out, page: pageDir } = opts;
  const coreWasm = join(opts.core, 'om7core.wasm');
  // The form data as one JSON text parsed at run time: quicker to load
  // than the same data as an object literal.
  const formData = JSON.parse(readFileSync(join(opts.core, 'form.json'), 'utf8'));
  const formModule = `export const form = JSON.parse(${JSON.stringify(JSON.stringify(formData))});\n`;
  const generated = { 'js/om7core.mjs': readFileSync(join(opts.core, 'om7core.mjs'), 'utf8'), 'js/form.mjs': formModule };
  const read = (path) => generated[path] ?? readFileSync(join(pageDir, path), 'utf8');
  const html = readFileSync(join(pageDir, 'index.html'), 'utf8');
  const css = readFileSync(join(pageDir, 'page.css'), 'utf8');
  const wasm = readFileSync(coreWasm);
  const iconSvg = readFileSync(join(iconsDir, 'xrom7k.svg'), 'utf8');

  // The one file.
  const script = inlineSafe(bundle('js/main.mjs', read), 'the page\'s scripts');
  const style = inlineSafe(css, 'the page\'s style sheet');
  const iconUrl = 'data:image/svg+xml;base64,' + Buffer.from(iconSvg).toString('base64');
  const oneCsp = [
    "default-src 'none'",
    `script-src ${sha256(script)} 'wasm-unsafe-eval'`,
    `style-src ${sha256(style)}`,
    'img-src data:',
    "base-uri 'none'",
    "form-action 'none'",
  ].join('; ');
  const one = html
    .replace('<!--csp-->', `<meta http-equiv="Content-Security-Policy" content="${oneCsp}">`)
    .replace('<!--icon-->', `<link rel="icon" href="${iconUrl}">`)
    .replace('<!--style-->', () => `<style>${style}</style>`)
    .replace('<!--core-->', () =>
      `<script type="application/octet-stream" id="core-wasm">${deflateRawSync(wasm, { level: 9 }).toString('base64')}</script>`)
    .replace('<!--script-->', () => `<script type="module">${script}</script>`);
  mkdirSync(out, { recursive: true });
  writeFileSync(join(out, 'xrom7k.html'), one);

  // The site: the same modules as files, cached by the service worker.
  const site = join(out, 'site');
  rmSync(site, { recursive: true, force: true });
  mkdirSync(join(site, 'js'), { recursive: true });
  mkdirSync(join(site, 'icons'), { recursive: true });
  const files = ['index.html', 'page.css', 'om7core.wasm', 'manifest.webmanifest',
    'icons/xrom7k.svg', 'icons/xrom7k-256.png', 'icons/maskable-192.png', 'icons/maskable-512.png'];
  for (const name of readdirSync(join(pageDir, 'js')).filter((n) => n.endsWith('.mjs'))) {
    copyFileSync(join(pageDir, 'js', name), join(site, 'js', name));
    files.push(`js/${name}`);
  }
  for (const [name, text] of Object.entries(generated)) {
    writeFileSync(join(site, name), text);
    files.push(name);
  }
  copyFileSync(coreWasm, join(site, 'om7core.wasm'));
  copyFileSync(join(pageDir, 'page.css'), join(site, 'page.css'));
  copyFileSync(join(iconsDir, 'xrom7k.svg'), join(site, 'icons', 'xrom7k.svg'));
  copyFileSync(join(iconsDir, 'hicolor', '256x256', 'apps', 'xrom7k.png'), join(site, 'icons', 'xrom7k-256.png'));
  for (const size of [192, 512])
    copyFileSync(join(iconsDir, 'web', `maskable-${size}.png`), join(site, 'icons', `maskable-${size}.png`));
  copyFileSync(join(pageDir, 'manifest.webmanifest'), join(site, 'manifest.webmanifest'));

  const siteCsp = [
    "default-src 'self'",
    "script-src 'self' 'wasm-unsafe-eval'",
    "style-src 'self'",
    "img-src 'self'",
    "connect-src 'self'",
    "manifest-src 'self'",
    "worker-src 'self'",
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
  ].join('; ');
  const sitePage = html
    .replace('<!--csp-->', `<meta http-equiv="Content-Security-Policy" content="${siteCsp}">`)
    .replace('<!--icon-->', '<link rel="icon" href="icons/xrom7k.svg" type="image/svg+xml">' +
      '\n<link rel="manifest" href="manifest.webmanifest">')
    .replace('<!--style-->', '<link rel="stylesheet" href="page.css">')
    .replace('<!--core-->', '')
    .replace('<!--script-->', '<script type="module" src="js/main.mjs"></script>');
  writeFileSync(join(site, 'index.html'), sitePage);

  // The worker's cache is named after everything it holds, so a new build
  // replaces the old cache at once and a visit never mixes two builds.
  files.sort();
  const digest = createHash('sha256');
  for (const name of files)
    digest.update(name).update(readFileSync(join(site, name)));
  const worker = readFileSync(join(pageDir, 'sw.js'), 'utf8')
    .replace("'@FILES@'", JSON.stringify(files))
    .replace('@VERSION@', digest.digest('hex').slice(0, 16));
  writeFileSync(join(site, 'sw.js'), worker);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1])
  main(process.argv.slice(2));
