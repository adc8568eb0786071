// The page as a visitor meets it: served by a plain static server, quiet in the console, the
// picture crisp at a whole scale, full screen never from a key, the picture saved as a PNG, an
// unusable address refused in one line, and the page responsive while a step waits for a tone.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import zlib from 'node:zlib';

import {
  canvasPixels, decodePng, keysQuery, openPage, pageDir, pictureDifference, servedPageInChromium, status,
  waitForEnd,
} from './harness.mjs';

const shared = servedPageInChromium();

test('the page needs nothing but its own few files, at most 300 KB compressed', () => {
  const files = fs.readdirSync(pageDir).sort();
  assert.deepEqual(files, ['index.html', 'page.js', 'trazolin.js', 'trazolin.png', 'trazolin.wasm']);
  const compressed = files.reduce((sum, name) => sum + zlib.gzipSync(fs.readFileSync(path.join(pageDir, name)), { level: 9 }).length, 0);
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
  assert.deepEqual(messages, []);
  await page.close();
});

const windows = [
  { viewport: { width: 1280, height: 1024 }, ratio: 1, scale: 2 },
  { viewport: { width: 800, height: 600 }, ratio: 1, scale: 1 },
  { viewport: { width: 2560, height: 1440 }, ratio: 1, scale: 2 },
  { viewport: { width: 2100, height: 1600 }, ratio: 1, scale: 3 },
  // On a screen of two device pixels a CSS pixel, scale 3 is 1.5 CSS pixels a picture pixel.
  { viewport: { width: 1280, height: 800 }, ratio: 2, scale: 3 },
];

for (const { viewport, ratio, scale } of windows) {
  test(`${viewport.width} × ${viewport.height} at ${ratio} device pixels a pixel shows the picture at scale ${scale}, centred`, async () => {
    const context = await shared.browser.newContext({ viewport, deviceScaleFactor: ratio });
    const page = await context.newPage();
    await page.goto(`${shared.server.url}?steps=10`);
    await waitForEnd(page);
    const layout = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const box = canvas.getBoundingClientRect();
      const stage = document.getElementById('stage').getBoundingClientRect();
      return {
        buffer: [canvas.width, canvas.height],
        size: [box.width * devicePixelRatio, box.height * devicePixelRatio],
        margins: [box.left - stage.left, stage.right - box.right, box.top - stage.top, stage.bottom - box.bottom],
        rendering: getComputedStyle(canvas).imageRendering,
        background: getComputedStyle(document.body).backgroundColor,
      };
    });
    assert.deepEqual(layout.buffer, [640, 480]);
    assert.deepEqual(layout.size.map(Math.round), [640 * scale, 480 * scale]);
    const [left, right, top, bottom] = layout.margins;
    assert.ok(Math.abs(left - right) <= 1 && Math.abs(top - bottom) <= 1, JSON.stringify(layout.margins));
    assert.equal(layout.rendering, 'pixelated');
    assert.equal(layout.background, 'rgb(0, 0, 0)');
    await context.close();
  });
}

// The squares of docs/squares.keys, at two window sizes; the first is the README's picture.
const screens = [
  { viewport: { width: 800, height: 560 }, scale: 1, keep: process.env.TRAZOLIN_SCREENSHOT },
  { viewport: { width: 1280, height: 1024 }, scale: 2 },
];

for (const { viewport, scale, keep } of screens) {
  test(`the screen shows each pixel of the picture as a crisp square at scale ${scale}`, async () => {
    const keys = fs.readFileSync(new URL('../../../docs/squares.keys', import.meta.url), 'utf8');
    const { page, messages } = await openPage(shared.browser, shared.server, `pace=0&steps=12000&${keysQuery(keys)}`, { viewport });
    await waitForEnd(page);
    const box = await page.evaluate(() => {
      const { left, top } = document.getElementById('screen').getBoundingClientRect();
      return { left: Math.round(left * devicePixelRatio), top: Math.round(top * devicePixelRatio) };
    });
    const shot = await page.screenshot();
    if (keep) fs.writeFileSync(keep, shot);
    const screen = decodePng(shot);
    const picture = await canvasPixels(page);
    let wrong = 0;
    for (let y = 0; y < 480 * scale; ++y) {
      for (let x = 0; x < 640 * scale; ++x) {
        const from = ((Math.floor(y / scale) * 640) + Math.floor(x / scale)) * 4;
        const at = ((box.top + y) * screen.width + box.left + x) * 3;
        if (screen.rgb[at] !== picture.rgba[from] || screen.rgb[at + 1] !== picture.rgba[from + 1] ||
            screen.rgb[at + 2] !== picture.rgba[from + 2]) wrong += 1;
      }
    }
    assert.equal(wrong, 0, `${wrong} screen pixels differ from the picture's`);
    assert.deepEqual(messages, []);
    await page.close();
  });
}

test('full screen comes from the button and a double click, never from a key; keys reach no browser default', async () => {
  const { page, messages } = await openPage(shared.browser, shared.server);
  await page.click('#screen');
  const fullScreen = () => page.evaluate(() => document.fullscreenElement !== null);
  await page.evaluate(() => {
    window.defaultsLeft = [];
    window.addEventListener('keydown', (event) => { if (!event.defaultPrevented) window.defaultsLeft.push(event.key); });
  });
  for (const key of ['Shift', 'Alt', 'Control', 'CapsLock', '8', '2', 'n']) await page.keyboard.press(key);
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

test('"Save picture" saves the PNG of the picture shown', async () => {
  const { page } = await openPage(shared.browser, shared.server, 'pace=0&steps=3000');
  await waitForEnd(page);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  assert.equal(download.suggestedFilename(), 'trazolin.png');
  const saved = decodePng(fs.readFileSync(await download.path()));
  assert.deepEqual([saved.width, saved.height], [640, 480]);
  assert.deepEqual(pictureDifference(await canvasPixels(page), saved), { count: 0, first: null });
  await page.close();
});

const refusals = [
  { query: 'pace=fast', line: "trazolin: pace 'fast' is not a whole number; N is from 0 to 1000000" },
  { query: 'seed=lucky', line: "trazolin: seed 'lucky' is not a whole number; N is from 0 to 16777215, or random" },
  { query: keysQuery('1 c\n0 6\n'), line: 'trazolin: keys:2: the step is 0; steps count from 1' },
  { query: 'keys=1%20c%0A2%20%00%0A', line: 'trazolin: keys:2: the control byte \\x00 stands in the line; a key script is text' },
  { query: 'pace=0&step=100', line: "trazolin: unknown parameter 'step'; the address takes pace, steps, seed, tones and keys" },
  { query: 'pace=10&pace=20', line: "trazolin: pace is given twice ('10' and '20')" },
];

for (const { query, line } of refusals) {
  test(`the address ?${query} is refused in one line and runs nothing`, async () => {
    const { page, messages } = await openPage(shared.browser, shared.server, query);
    await waitForEnd(page);
    assert.equal(await page.textContent('#line'), line);
    assert.equal((await status(page)).steps, 0);
    assert.deepEqual(messages, []);
    await page.close();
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
