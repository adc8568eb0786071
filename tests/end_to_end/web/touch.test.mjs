// The page on a phone: the picture across the screen's width, on whole device pixels, and keys on
// the screen below it, a tap on each the same keystroke as the key typed.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  decodePng, openPage, pictureDifference, runHeadless, servedPageInChromium, settled, shownPicture, status,
  waitForEnd,
} from './harness.mjs';

const shared = servedPageInChromium();
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

async function keyRecord(page) {
  return (await status(page)).keys.split('\n').filter((line) => /^[0-9]/.test(line));
}

test('on a phone the keys are on the screen, thumb-sized, below the picture, which fills the width', async () => {
  const context = await shared.browser.newContext(phone);
  const page = await context.newPage();
  await page.goto(`${shared.server.url}?pace=100`);
  await page.waitForFunction(() => window.trazolinStatus().steps > 0);
  await settled(page);
  const layout = await page.evaluate(() => {
    const rect = (element) => element.getBoundingClientRect().toJSON();
    return {
      picture: rect(document.getElementById('screen')),
      keys: [...document.querySelectorAll('#keypad button')].map((button) => ({ text: button.textContent, ...rect(button) })),
      width: document.documentElement.clientWidth,
      height: document.documentElement.clientHeight,
    };
  });
  assert.deepEqual(layout.keys.map((key) => key.text), ['n', '8', 'c', '4', '5', '6', '2', 'End run']);
  assert.ok(layout.picture.width >= 0.9 * layout.width, `the picture ${layout.picture.width} px of ${layout.width}`);
  assert.ok(layout.picture.bottom <= layout.height, 'the picture below the screen');
  for (const key of layout.keys) {
    assert.ok(key.width >= 48 && key.height >= 48, `${key.text}: ${key.width} × ${key.height}`);
    assert.ok(key.top >= layout.picture.bottom && key.bottom <= layout.height, `${key.text} not below the picture on the screen`);
  }
  // Laid out as a keypad: 8 above 5 above 2, 4 and 6 either side of 5.
  const at = Object.fromEntries(layout.keys.map((key) => [key.text, key]));
  assert.ok(at['8'].bottom <= at['5'].top && at['5'].bottom <= at['2'].top && at['4'].right <= at['5'].left &&
    at['5'].right <= at['6'].left && Math.abs(at['8'].left - at['2'].left) < 1, JSON.stringify(at));
  // The picture's corners on device pixels, and the device rows and columns around it the page's black.
  const shot = decodePng(await page.screenshot());
  const [left, top, width, height] = ['left', 'top', 'width', 'height'].map((side) => Math.round(layout.picture[side] * 3));
  const lit = (x, y) => shot.rgb.subarray((y * shot.width + x) * 3, (y * shot.width + x) * 3 + 3).some(Boolean);
  let outside = 0;
  for (let x = left; x < left + width; ++x) outside += lit(x, top - 1) + lit(x, top + height);
  for (let y = top; y < top + height; ++y) outside += (left > 0 && lit(left - 1, y)) + lit(left + width, y);
  assert.equal(outside, 0);
  await context.close();
});

test('on a phone a tap on n renews the pattern and 6 steers, as the keys typed do, exactly', async () => {
  const context = await shared.browser.newContext(phone);
  const page = await context.newPage();
  const messages = [];
  page.on('console', (message) => messages.push(message.text()));
  await page.goto(`${shared.server.url}?pace=500`);
  await page.waitForFunction(() => window.trazolinStatus().steps > 300);
  await page.tap('#keypad button[data-key="n"]');
  await page.waitForFunction(() => /^[0-9]+ n$/m.test(window.trazolinStatus().keys));
  await page.waitForTimeout(300);
  await page.tap('#keypad button[data-key="6"]');
  await page.waitForFunction(() => /^[0-9]+ 6$/m.test(window.trazolinStatus().keys));
  await page.waitForTimeout(300);
  await page.tap('#keypad .ending');
  const ended = await waitForEnd(page);
  const record = await keyRecord(page);
  assert.deepEqual(record.map((line) => line.split(' ')[1]), ['n', '6', '\\x1B']);
  // The headless program, given those keys at those steps, draws the same picture.
  const expected = await runHeadless(['--pace', '0', '--png', 'picture.png'], { keys: ended.keys, outputs: ['picture.png'] });
  assert.deepEqual(pictureDifference(await shownPicture(page), decodePng(expected['picture.png'])), { count: 0, first: null });
  // After the end, a tap starts a fresh run.
  await page.tap('#keypad button[data-key="5"]');
  await page.waitForFunction(() => window.trazolinStatus().state === 'running');
  assert.deepEqual(messages, []);
  await context.close();
});

test('the on-screen keys can be had without a touch screen, and put away', async () => {
  const { page } = await openPage(shared.browser, shared.server, 'pace=100');
  assert.equal(await page.isVisible('#keypad'), false);
  await page.click('#keys');
  assert.equal(await page.isVisible('#keypad'), true);
  assert.equal(await page.getAttribute('#keys', 'aria-pressed'), 'true');
  await page.click('#keypad button[data-key="4"]');
  await page.waitForFunction(() => /^[0-9]+ 4$/m.test(window.trazolinStatus().keys));
  await page.click('#keys');
  assert.equal(await page.isVisible('#keypad'), false);
  await page.close();
});
