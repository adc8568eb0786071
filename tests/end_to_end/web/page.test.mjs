// The page as a visitor meets it: served by a plain static server, quiet in the console, the
// picture as large as it fits on whole device pixels at any ratio, full screen never from a key,
// the picture saved as --png writes it, and whatever went wrong said over the picture.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import zlib from 'node:zlib';

import {
  decodePng, keysQuery, openPage, pageDir, pictureDifference, servePage, servedPageInChromium, settled,
  shownPicture, status, waitForEnd,
} from './harness.mjs';

const shared = servedPageInChromium();
const squaresKeys = fs.readFileSync(new URL('../../../docs/squares.keys', import.meta.url), 'utf8');
const squaresQuery = `pace=0&steps=12000&${keysQuery(squaresKeys)}`;

test('the page needs nothing but its own few files, at most 300 KB compressed', () => {
  const files = fs.readdirSync(pageDir).sort();
  assert.deepEqual(files, ['browser_shortcuts.js', 'index.html', 'indexed_png.js', 'manifest.webmanifest', 'page.css',
    'page.js', 'picture_fit.js', 'run.js', 'service_worker.js', 'speaker.js', 'trazolin-192.png', 'trazolin-512.png',
    'trazolin.js', 'trazolin.png', 'trazolin.wasm']);
  // What a first visit loads: all but the app's icons.
  const loaded = files.filter((name) => !/^trazolin-\d+\.png$/.test(name));
  const compressed = loaded.reduce((sum, name) => sum + zlib.gzipSync(fs.readFileSync(path.join(pageDir, name)), { level: 9 }).length, 0);
  console.log(`the page's files: ${(compressed / 1024).toFixed(1)} KB gzip-compressed`);
  assert.ok(compressed <= 300 * 1024, `${compressed} bytes`);
});

test('a run loads every file it asks for, favicon included, and says nothing in the console', async () => {
  shared.server.requests.length = 0;
  const { page, messages } = await openPage(shared.browser, shared.server);
  await page.click('#screen');
  await page.waitForFunction(() => window.trazolinStatus().steps > 500);
  assert.equal((await status(page)).state, 'running');
  assert.deepEqual(shared.server.requests.filter((r) => r.status !== 200), []);
  assert.ok(shared.server.requests.some((r) => r.name === '/trazolin.png'), JSON.stringify(shared.server.requests));
  assert.equal(await page.textContent('#about'), 'version 0.1.0 · MIT licence');
  assert.match(await page.textContent('#legend'), /^Keys: 8 2 4 6 head up, down, left, right/);
  assert.deepEqual(messages, []);
  await page.close();
});

// Where the picture goes: its size in device pixels, `scale` times 640 × 480 or, between whole
// scales, at least `fills` of the stage's width or height.
const windows = [
  { viewport: { width: 1280, height: 1024 }, ratio: 1, scale: 2 },
  { viewport: { width: 800, height: 600 }, ratio: 1, scale: 1 },
  { viewport: { width: 2560, height: 1440 }, ratio: 1, scale: 2 },
  { viewport: { width: 2100, height: 1600 }, ratio: 1, scale: 3 },
  // On a screen of two device pixels a CSS pixel, scale 3 is 1.5 CSS pixels a picture pixel.
  { viewport: { width: 1280, height: 800 }, ratio: 2, scale: 3 },
  { viewport: { width: 1280, height: 1024 }, ratio: 1.25, scale: 2 },
  { viewport: { width: 1280, height: 1024 }, ratio: 1.5, scale: 3 },
  // Too small for the picture, or a whole scale too far from filling it: scaled between.
  { viewport: { width: 500, height: 400 }, ratio: 1, fills: 0.97 },
  { viewport: { width: 1280, height: 720 }, ratio: 1.5, fills: 0.97 },
];

async function pictureLayout(page) {
  await settled(page);
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const stage = document.getElementById('stage').getBoundingClientRect();
    const device = (value) => value * devicePixelRatio;
    return {
      buffer: [canvas.width, canvas.height],
      box: [box.left, box.top, box.width, box.height].map(device),
      stage: [stage.left, stage.top, stage.width, stage.height].map(device),
      rendering: getComputedStyle(canvas).imageRendering,
      background: getComputedStyle(document.body).backgroundColor,
    };
  });
}

for (const { viewport, ratio, scale, fills } of windows) {
  const what = scale ? `at scale ${scale}` : `filling at least ${fills * 100} %`;
  test(`${viewport.width} × ${viewport.height} at ${ratio} device pixels a pixel shows the picture ${what}, centred, uncropped`, async () => {
    const context = await shared.browser.newContext({ viewport, deviceScaleFactor: ratio });
    const page = await context.newPage();
    await page.goto(`${shared.server.url}?steps=10`);
    await waitForEnd(page);
    const layout = await pictureLayout(page);
    const [left, top, width, height] = layout.box;
    const [stageLeft, stageTop, stageWidth, stageHeight] = layout.stage;
    assert.deepEqual(layout.buffer, [640, 480]);
    for (const edge of layout.box) assert.ok(Math.abs(edge - Math.round(edge)) < 0.05, `an edge between device pixels: ${layout.box}`);
    if (scale) {
      assert.deepEqual([width, height].map(Math.round), [640 * scale, 480 * scale]);
    } else {
      assert.equal(Math.round(width) * 3, Math.round(height) * 4);
      assert.ok(width >= fills * stageWidth || height >= fills * stageHeight, JSON.stringify(layout));
    }
    assert.ok(left >= stageLeft - 0.05 && top >= stageTop - 0.05 && left + width <= stageLeft + stageWidth + 0.05 &&
      top + height <= stageTop + stageHeight + 0.05, `cropped: ${JSON.stringify(layout)}`);
    const margins = [left - stageLeft, stageLeft + stageWidth - left - width, top - stageTop, stageTop + stageHeight - top - height];
    // Centred to a whole CSS pixel of a device pixel, or to the few it takes to meet one.
    const slack = 4 * ratio;
    assert.ok(Math.abs(margins[0] - margins[1]) <= slack && Math.abs(margins[2] - margins[3]) <= slack, JSON.stringify(margins));
    assert.equal(layout.rendering, 'pixelated');
    assert.equal(layout.background, 'rgb(0, 0, 0)');
    await context.close();
  });
}

// Every device pixel of the canvas on the screen against the picture pixel it shows, and the
// device rows and columns just outside it against the page's black: a row blended with the page
// would differ. Between whole scales, where the browser picks the nearest picture pixel its own
// way, every device pixel must still be one of the 16 colours. The squares of docs/squares.keys
// reach the picture's last row.
async function screenAgainstPicture(page) {
  const [left, top, width, height] = (await pictureLayout(page)).box.map(Math.round);
  const colours = await shownPicture(page);
  const screen = decodePng(await page.screenshot());
  const palette = decodePng(fs.readFileSync(new URL('../../../docs/squares.png', import.meta.url))).palette;
  const paletteColours = new Set(Array.from({ length: 16 }, (_, i) => palette.readUIntBE(i * 3, 3)));
  const whole = width % 640 === 0 && width / 640 === height / 480;
  let wrong = 0;
  const rgbAt = (x, y) => screen.rgb.subarray((y * screen.width + x) * 3, (y * screen.width + x) * 3 + 3);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const shown = rgbAt(left + x, top + y);
      const index = colours[Math.floor(y * 480 / height) * 640 + Math.floor(x * 640 / width)];
      const right = whole ? shown.equals(palette.subarray(index * 3, index * 3 + 3)) : paletteColours.has(shown.readUIntBE(0, 3));
      if (!right) wrong += 1;
    }
  }
  let outside = 0;
  const lit = (x, y) => x >= 0 && x < screen.width && y >= 0 && y < screen.height && rgbAt(x, y).some(Boolean);
  for (let x = left; x < left + width; ++x) outside += lit(x, top - 1) + lit(x, top + height);
  for (let y = top; y < top + height; ++y) outside += lit(left - 1, y) + lit(left + width, y);
  return { wrong, outside, lastRowDrawn: colours.subarray(479 * 640).some(Boolean) };
}

const noOffscreenCanvas = () => { delete HTMLCanvasElement.prototype.transferControlToOffscreen; };
const screens = [
  // The README's picture.
  { viewport: { width: 800, height: 600 }, ratio: 1, keep: process.env.TRAZOLIN_SCREENSHOT },
  { viewport: { width: 1280, height: 1024 }, ratio: 1 },
  { viewport: { width: 1280, height: 1024 }, ratio: 1.25 },
  { viewport: { width: 1280, height: 1024 }, ratio: 1.5 },
  // A canvas the page draws itself is painted where the page puts it, between pixels or not.
  { viewport: { width: 1280, height: 1024 }, ratio: 1.25, initScript: noOffscreenCanvas, by: 'the page' },
  { viewport: { width: 1280, height: 1024 }, ratio: 1.5, initScript: noOffscreenCanvas, by: 'the page' },
  { viewport: { width: 412, height: 915 }, ratio: 2.625, phone: true, initScript: noOffscreenCanvas, by: 'the page' },
];

for (const { viewport, ratio, keep, phone, initScript, by } of screens) {
  const name = `${viewport.width} × ${viewport.height} at ${ratio} device pixels a pixel shows each pixel of the picture ` +
    `${phone ? 'in one of the 16 colours' : 'as a crisp square'}, to the last row${by ? `, drawn by ${by}` : ''}`;
  test(name, async () => {
    const context = await shared.browser.newContext({ viewport, deviceScaleFactor: ratio, hasTouch: !!phone, isMobile: !!phone });
    const page = await context.newPage();
    if (initScript) await page.addInitScript(initScript);
    await page.goto(`${shared.server.url}?${squaresQuery}`);
    await waitForEnd(page);
    if (keep) fs.writeFileSync(keep, await page.screenshot());
    assert.deepEqual(await screenAgainstPicture(page), { wrong: 0, outside: 0, lastRowDrawn: true });
    await context.close();
  });
}

test('full screen comes from the button and a double click, never from a key; the run\'s keys reach no browser default', async () => {
  const { page, messages } = await openPage(shared.browser, shared.server);
  await page.click('#screen');
  const fullScreen = () => page.evaluate(() => document.fullscreenElement !== null);
  await page.evaluate(() => {
    window.defaultsLeft = [];
    window.addEventListener('keydown', (event) => { if (!event.defaultPrevented) window.defaultsLeft.push(event.key); });
  });
  for (const key of ['8', '2', '4', '6', '5', 'n', 'c']) await page.keyboard.press(key);
  assert.equal(await fullScreen(), false);
  assert.deepEqual(await page.evaluate(() => window.defaultsLeft), []);
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement !== null);
  assert.equal(await page.textContent('#fullscreen'), 'Leave full screen');
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement === null);
  await page.dblclick('#screen');
  await page.waitForFunction(() => document.fullscreenElement !== null);
  assert.equal((await status(page)).state, 'running');
  assert.deepEqual(messages, []);
  await page.close();
});

test('"Save picture" saves the 16-colour picture shown, named by its seed and step', async () => {
  const { page } = await openPage(shared.browser, shared.server, 'pace=0&steps=3000&seed=4242');
  await waitForEnd(page);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  assert.equal(download.suggestedFilename(), 'trazolin-seed4242-step3000.png');
  const saved = decodePng(fs.readFileSync(await download.path()));
  const program = decodePng(fs.readFileSync(new URL('../../../docs/squares.png', import.meta.url)));
  assert.deepEqual([saved.width, saved.height, saved.depth], [640, 480, 4]);
  assert.ok(saved.palette.equals(program.palette), 'the palette of --png');
  assert.deepEqual(pictureDifference(await shownPicture(page), saved), { count: 0, first: null });
  await page.close();
});

const refusals = [
  { query: 'pace=fast', line: "trazolin: pace 'fast' is not a whole number; N is from 0 to 1000000" },
  { query: 'seed=lucky', line: "trazolin: seed 'lucky' is not a whole number; N is from 0 to 16777215, or random" },
  { query: keysQuery('1 c\n0 6\n'), line: 'trazolin: keys:2: the step is 0; steps count from 1' },
  // A NUL reaches the program's script whole, as a file's would.
  { query: 'keys=1%20c%00', line: 'trazolin: keys:1: the control byte \\x00 stands in the line; a key script is text' },
  { query: 'keys=1%20c%0A2%20%00%0A', line: 'trazolin: keys:2: the control byte \\x00 stands in the line; a key script is text' },
  { query: 'pace=0&step=100', line: "trazolin: unknown parameter 'step'; the address takes pace, steps, seed, tones and keys" },
  { query: 'pace=10&pace=20', line: "trazolin: pace is given twice ('10' and '20')" },
];

async function noticeShown(page) {
  await page.waitForFunction(() => !document.getElementById('notice').hidden);
  return page.evaluate(() => {
    const notice = document.getElementById('notice');
    return {
      text: notice.textContent,
      large: parseFloat(getComputedStyle(notice).fontSize) >= 18,
      overPicture: notice.parentElement === document.getElementById('screen').parentElement,
      saving: !document.getElementById('save').disabled,
      copying: !document.getElementById('copy').disabled,
    };
  });
}

for (const { query, line } of refusals) {
  test(`the address ?${query} is refused in the command line's one line, over the picture, and runs nothing`, async () => {
    const { page, messages } = await openPage(shared.browser, shared.server, query);
    assert.deepEqual(await noticeShown(page), { text: line, large: true, overPicture: true, saving: false, copying: false });
    assert.deepEqual(await status(page), { state: 'ended', steps: 0, seconds: 0, seed: 0, keys: '' });
    assert.deepEqual(messages, []);
    await page.close();
  });
}

test('opened as a file, the page says it must be served, and how', async () => {
  const page = await shared.browser.newPage();
  await page.goto(`file://${path.join(pageDir, 'index.html')}`);
  const shown = await noticeShown(page);
  assert.equal(shown.text, 'This page must be served over http(s): run make serve and open the address it prints.');
  assert.equal(shown.saving, false);
  await page.close();
});

for (const missing of ['trazolin.wasm', 'trazolin.js', 'run.js']) {
  test(`a server without ${missing} gets the reason on the page`, async () => {
    const server = await servePage({ missing: [missing] });
    const page = await shared.browser.newPage();
    await page.goto(server.url);
    const shown = await noticeShown(page);
    assert.match(shown.text, new RegExp(`^trazolin could not start: ${missing.replace('.', '\\.')} could not be loaded`));
    assert.equal(shown.saving, false);
    await page.close();
    await server.close();
  });
}

test('while a step waits for a tone, input is handled within 50 ms and frames keep coming', async () => {
  // Unpaced, with bounce tones from the first step: the run spends its time in tone waits.
  const keys = fs.readFileSync(new URL('../reference/circle_tour.keys', import.meta.url), 'utf8');
  const { page, messages } = await openPage(shared.browser, shared.server, `pace=0&${keysQuery(keys)}`);
  await page.click('#screen');
  await page.waitForFunction(() => window.trazolinStatus().seconds > 0.5);
  const before = await status(page);
  await page.evaluate(() => {
    window.latencies = [];
    window.frames = 0;
    window.addEventListener('keydown', (event) => window.latencies.push(performance.now() - event.timeStamp));
    const count = () => { window.frames += 1; requestAnimationFrame(count); };
    requestAnimationFrame(count);
  });
  const started = Date.now();
  for (let i = 0; i < 10; ++i) {
    await page.keyboard.press('Shift');
    await page.waitForTimeout(90);
  }
  const { latencies, frames } = await page.evaluate(() => ({ latencies: window.latencies, frames: window.frames }));
  const seconds = (Date.now() - started) / 1000;
  const after = await status(page);
  // Tone waits: the run's time went on far faster than its steps would take unpaced.
  assert.ok(after.seconds - before.seconds > 0.5 && after.steps - before.steps < 1000, JSON.stringify([before, after]));
  assert.equal(latencies.length, 10);
  assert.ok(Math.max(...latencies) < 50, `latencies ${latencies.map((l) => l.toFixed(1))} ms`);
  assert.ok(frames / seconds > 30, `${(frames / seconds).toFixed(1)} frames a second`);
  assert.deepEqual(messages, []);
  await page.close();
});
