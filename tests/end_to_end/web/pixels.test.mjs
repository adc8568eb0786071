// The page's picture equals the headless program's --png of the same run, pixel for pixel, for
// runs that cover every pattern kind, renewals and tones, whether the picture is drawn from a
// worker or, in a browser that cannot hand a worker the canvas, from the page.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';

import {
  decodePng, keysQuery, openPage, pictureDifference, runHeadless, servedPageInChromium, shownPicture, waitForEnd,
} from './harness.mjs';

const source = new URL('../../../', import.meta.url);
const keysOf = (file) => fs.readFileSync(new URL(file, source), 'utf8');

const runs = [
  { name: 'the first step', steps: 1 },
  { name: 'circles of the first pattern', steps: 3000 },
  { name: 'squares heading off', steps: 12000, keys: keysOf('docs/squares.keys') },
  { name: 'scattered lines', steps: 300, keys: keysOf('docs/lines.keys') },
  { name: 'pulsing circles', steps: 2000, keys: keysOf('docs/circles.keys') },
  { name: 'a renewal by the count', steps: 30040 },
  // Every kind comes up; tones off, so that the run takes no real time.
  { name: 'renewals of every kind, ended by F1', keys: keysOf('tests/end_to_end/reference/renewals.keys').replace(/^1 c$/m, '') },
  { name: 'a tour with bounce tones, ended by Escape', keys: keysOf('tests/end_to_end/reference/circle_tour.keys') },
  { name: 'bounce tones from the start', steps: 400, query: 'tones', args: ['--tones'] },
  { name: 'another seed', steps: 3000, query: 'seed=4242', args: ['--seed', '4242'] },
  { name: "a key file's seed", steps: 3000, keys: 'seed 777\n1 n\n' },
];

const shared = servedPageInChromium();

for (const run of runs) {
  test(run.name, async () => {
    const args = ['--pace', '0', '--png', 'picture.png', ...(run.args ?? [])];
    const query = ['pace=0'];
    if (run.steps) {
      args.push('--steps', String(run.steps));
      query.push(`steps=${run.steps}`);
    }
    if (run.keys) query.push(keysQuery(run.keys));
    if (run.query) query.push(run.query);
    const [expected, { page, messages }] = await Promise.all([
      runHeadless(args, { keys: run.keys, outputs: ['picture.png'] }),
      openPage(shared.browser, shared.server, query.join('&')),
    ]);
    const ended = await waitForEnd(page);
    const headlessPicture = decodePng(expected['picture.png']);
    const pagePicture = await shownPicture(page);
    assert.equal(pagePicture.length, 640 * 480);
    assert.deepEqual(pictureDifference(pagePicture, headlessPicture), { count: 0, first: null });
    if (run.steps) assert.equal(ended.steps, run.steps);
    assert.deepEqual(messages, []);
    await page.close();
  });
}

test('a random seed is drawn for the run, named, and gives the run of that seed', async () => {
  const { page, messages } = await openPage(shared.browser, shared.server, 'pace=0&steps=3000&seed=random');
  const { seed } = await waitForEnd(page);
  assert.ok(Number.isInteger(seed) && seed >= 0 && seed <= 0xFFFFFF, String(seed));
  assert.match(await page.textContent('#line'), new RegExp(`\\(seed ${seed}\\)`));
  const expected = await runHeadless(['--pace', '0', '--steps', '3000', '--seed', String(seed), '--png', 'picture.png'],
    { outputs: ['picture.png'] });
  assert.deepEqual(pictureDifference(await shownPicture(page), decodePng(expected['picture.png'])), { count: 0, first: null });
  assert.deepEqual(messages, []);
  await page.close();
});

test('without a canvas a worker can draw, the page draws it itself, as exactly', async () => {
  const keys = keysOf('docs/squares.keys');
  const noOffscreen = () => { delete HTMLCanvasElement.prototype.transferControlToOffscreen; };
  const [expected, { page, messages }] = await Promise.all([
    runHeadless(['--pace', '0', '--steps', '12000', '--png', 'picture.png'], { keys, outputs: ['picture.png'] }),
    openPage(shared.browser, shared.server, `pace=0&steps=12000&${keysQuery(keys)}`, { initScript: noOffscreen }),
  ]);
  await waitForEnd(page);
  assert.equal(await page.evaluate(() => document.getElementById('screen').getContext('2d') !== null), true);
  assert.deepEqual(pictureDifference(await shownPicture(page), decodePng(expected['picture.png'])), { count: 0, first: null });
  assert.deepEqual(messages, []);
  await page.close();
});
