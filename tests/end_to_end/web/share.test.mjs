// "Copy link": an address that plays the run again exactly as far as the picture shows.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  decodePng, pictureDifference, runHeadless, servedPageInChromium, shownPicture, status, waitForEnd,
} from './harness.mjs';

const shared = servedPageInChromium();

async function pageAllowedTheClipboard(query) {
  const context = await shared.browser.newContext({ viewport: { width: 1280, height: 1024 } });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: shared.server.url });
  const page = await context.newPage();
  await page.goto(`${shared.server.url}?${query}`);
  return { context, page };
}

async function copiedLink(page) {
  await page.click('#copy');
  await page.waitForFunction(() => document.getElementById('line').textContent.startsWith('Link copied'));
  return new URL(await page.evaluate(() => navigator.clipboard.readText()));
}

// Some keys while the run goes on, of the kinds that change it most.
async function steer(page) {
  await page.click('#screen');
  for (const key of ['6', 'n', '2', 'c', '8', '5', '4']) {
    await page.keyboard.press(key);
    await page.waitForTimeout(120);
  }
}

test('a link copied after the run plays the same run to the same picture', async () => {
  const { context, page } = await pageAllowedTheClipboard('pace=1000&steps=4000&seed=random');
  await steer(page);
  const ended = await waitForEnd(page);
  const link = await copiedLink(page);
  assert.equal(link.origin + link.pathname, shared.server.url);
  assert.equal(link.searchParams.get('seed'), String(ended.seed));
  assert.equal(link.searchParams.get('pace'), '1000');
  assert.equal(link.searchParams.get('steps'), '4000');
  assert.equal(link.searchParams.get('keys'), ended.keys);
  const picture = await shownPicture(page);

  const replay = await context.newPage();
  await replay.goto(link.href);
  const replayed = await waitForEnd(replay);
  assert.equal(replayed.steps, 4000);
  assert.deepEqual(pictureDifference(await shownPicture(replay), { width: 640, height: 480, indices: picture }), { count: 0, first: null });
  await context.close();
});

test('a link copied while the run goes on plays it as far as the picture showed', async () => {
  const { context, page } = await pageAllowedTheClipboard('pace=1000&tones');
  await steer(page);
  const link = await copiedLink(page);
  const steps = Number(link.searchParams.get('steps'));
  assert.ok(steps > 100, `${steps} steps`);
  // The status, which the page hears of a few times a second, catches up with the picture.
  await page.waitForFunction((shown) => window.trazolinStatus().steps >= shown, steps);
  const { keys } = await status(page);
  assert.equal(link.searchParams.has('tones'), true);
  // The link's keys are those the run had received by then.
  assert.ok(keys.startsWith(link.searchParams.get('keys')), `${link.searchParams.get('keys')} of ${keys}`);
  await context.close();

  const [expected, replay] = await Promise.all([
    runHeadless(['--pace', '0', '--tones', '--steps', String(steps), '--seed', link.searchParams.get('seed'), '--png', 'picture.png'],
      { keys: link.searchParams.get('keys'), outputs: ['picture.png'] }),
    shared.browser.newPage(),
  ]);
  await replay.goto(link.href.replace('pace=1000', 'pace=0'));
  await waitForEnd(replay);
  assert.deepEqual(pictureDifference(await shownPicture(replay), decodePng(expected['picture.png'])), { count: 0, first: null });
  await replay.close();
});
