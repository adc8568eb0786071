// What the browser tests share: the page served on 127.0.0.1, Debian's Chromium driven by
// playwright-core, the picture the page shows, and the headless program's --png and --wav to hold
// them against.

import { execFile } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { promisify } from 'node:util';
import zlib from 'node:zlib';

import { chromium } from 'playwright-core';

export const pageDir = process.env.TRAZOLIN_PAGE_DIR;
export const binary = process.env.TRAZOLIN_BINARY;

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.css': 'text/css; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

// A plain static server of the page's folder, as any web host would be: no special headers.
// The files named in `missing` it answers as a server that lacks them.
export async function servePage({ missing = [] } = {}) {
  const requests = [];
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://page').pathname.replace(/\/$/, '/index.html');
    const file = path.join(pageDir, path.normalize(decodeURIComponent(name)));
    fs.readFile(file, (error, data) => {
      if (error || !file.startsWith(pageDir) || missing.includes(path.basename(file))) {
        requests.push({ name, status: 404 });
        response.writeHead(404);
        response.end();
        return;
      }
      requests.push({ name, status: 200 });
      response.writeHead(200, { 'Content-Type': contentTypes[path.extname(file)] ?? 'application/octet-stream' });
      response.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    // At once, the browser's open connections with it: the page's address then reaches nothing.
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

// Chromium as installed (TRAZOLIN_CHROMIUM, or chromium on PATH). This closed network refuses
// the browser's own connections: they are all turned off. The sandbox stays on except as root,
// where Chromium cannot start with it.
function chromiumPath() {
  if (process.env.TRAZOLIN_CHROMIUM) return process.env.TRAZOLIN_CHROMIUM;
  for (const folder of (process.env.PATH ?? '').split(path.delimiter)) {
    const candidate = path.join(folder, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('chromium is not on PATH (scripts/install-deps --web installs it)');
}

const browserOptions = (extraArguments) => ({
  executablePath: chromiumPath(),
  chromiumSandbox: process.getuid?.() !== 0,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', ...extraArguments],
});

export async function launchBrowser(extraArguments = []) {
  return chromium.launch(browserOptions(extraArguments));
}

// Chromium with a profile of its own in `folder`, as a visitor's is: what a browser allows only
// outside a private window (installing an app) it allows there.
export async function launchWithProfile(folder) {
  return chromium.launchPersistentContext(folder, browserOptions([]));
}

// For a test file: the page served and Chromium started before its tests, both closed after
// them. The fields are there once the tests run.
export function servedPageInChromium() {
  const shared = { server: null, browser: null };
  before(async () => {
    shared.server = await servePage();
    shared.browser = await launchBrowser();
  });
  after(async () => {
    await shared.browser?.close();
    await shared.server?.close();
  });
  return shared;
}

// A page of the program at `query`, with every console message and page error kept.
export async function openPage(browser, server, query = '', { viewport = { width: 1280, height: 1024 }, initScript } = {}) {
  const page = await browser.newPage({ viewport });
  const messages = [];
  page.on('console', (message) => messages.push({ type: message.type(), text: message.text() }));
  page.on('pageerror', (error) => messages.push({ type: 'pageerror', text: error.message }));
  if (initScript) await page.addInitScript(initScript);
  await page.goto(`${server.url}${query ? `?${query}` : ''}`);
  return { page, messages };
}

// After the page has laid itself out again for what it last changed (a line that wraps moves
// the picture).
export async function settled(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

export async function status(page) {
  return page.evaluate(() => window.trazolinStatus());
}

export async function waitForEnd(page, timeout = 120000) {
  await page.waitForFunction(() => window.trazolinStatus().state === 'ended', null, { timeout, polling: 50 });
  return status(page);
}

// The colour numbers of the picture the page shows, 640 × 480 of them, row after row.
export async function shownPicture(page) {
  const bytes = await page.evaluate(async () => {
    const colours = await window.trazolinPicture();
    let text = '';
    for (let i = 0; i < colours.length; i += 0x8000) text += String.fromCharCode(...colours.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(bytes, 'base64');
}

export function keysQuery(keys) {
  return `keys=${encodeURIComponent(keys)}`;
}

// The headless program with `args` and the key file `keys` (empty for none: standard input is
// then left unread), in a scratch folder of its own where the `outputs` it names are written.
export async function runHeadless(args, { keys = '', outputs = [] } = {}) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'trazolin-web-'));
  const files = Object.fromEntries(outputs.map((name) => [name, path.join(scratch, name)]));
  const keyFile = path.join(scratch, 'run.keys');
  fs.writeFileSync(keyFile, keys);
  try {
    await promisify(execFile)(binary, ['--headless', '--keys', keyFile, ...args.map((a) => files[a] ?? a)],
      { maxBuffer: 1 << 20 });
    return Object.fromEntries(outputs.map((name) => [name, fs.readFileSync(files[name])]));
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// The RGB pixels of a PNG: indexed (as --png writes it, its colour numbers and palette too) or
// 8-bit truecolour with or without alpha (a screenshot), decoded here so that nothing of the
// browser's own decoding stands between the pictures compared.
export function decodePng(bytes) {
  let at = 8;
  let header = null;
  let palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colourType: body[9], interlace: body[12] };
    }
    if (type === 'PLTE') palette = body;
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const channels = { 2: 3, 3: 1, 6: 4 }[header?.colourType];
  if (!channels || header.interlace !== 0 || (header.colourType === 3 ? !palette : header.depth !== 8)) {
    throw new Error('not a PNG of a kind the tests read');
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const bitsPerPixel = header.depth * channels;
  const stride = Math.ceil(header.width * bitsPerPixel / 8);
  const before = Math.max(1, bitsPerPixel / 8);  // the byte the filters look back to
  const rows = Buffer.alloc(stride * header.height);
  for (let y = 0; y < header.height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= before ? rows[y * stride + x - before] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const upLeft = x >= before && y > 0 ? rows[(y - 1) * stride + x - before] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      if (filter === 2) predicted = up;
      if (filter === 3) predicted = (left + up) >> 1;
      if (filter === 4) {
        const p = left + up - upLeft;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        predicted = a <= b && a <= c ? left : b <= c ? up : upLeft;
      }
      rows[y * stride + x] = (value + predicted) & 0xFF;
    }
  }
  const rgb = Buffer.alloc(header.width * header.height * 3);
  const indices = header.colourType === 3 ? Buffer.alloc(header.width * header.height) : null;
  for (let y = 0; y < header.height; ++y) {
    for (let x = 0; x < header.width; ++x) {
      const out = (y * header.width + x) * 3;
      if (indices) {
        const perByte = 8 / header.depth;
        const byte = rows[y * stride + Math.floor(x / perByte)];
        const shift = 8 - header.depth * (1 + (x % perByte));
        const index = (byte >> shift) & ((1 << header.depth) - 1);
        indices[y * header.width + x] = index;
        palette.copy(rgb, out, index * 3, index * 3 + 3);
      } else {
        rows.copy(rgb, out, y * stride + x * channels, y * stride + x * channels + 3);
      }
    }
  }
  return { width: header.width, height: header.height, depth: header.depth, rgb, indices, palette };
}

// How the colour numbers of a picture shown differ from an indexed PNG's (whose colour numbers
// are the palette's): the count of differing pixels and the first of them.
export function pictureDifference(colours, png) {
  let count = 0;
  let first = null;
  for (let i = 0; i < png.width * png.height; ++i) {
    if (colours[i] !== png.indices[i]) {
      count += 1;
      first ??= { x: i % png.width, y: Math.floor(i / png.width) };
    }
  }
  return { count, first };
}
