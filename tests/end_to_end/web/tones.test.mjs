// The tones the page's audio graph plays, recorded from its samples, have the pitches and
// lengths of the headless program's --wav of the same run.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';

import { keysQuery, openPage, runHeadless, servedPageInChromium, waitForEnd } from './harness.mjs';
import { tonesOf, wavSamples } from './tones.mjs';

// A tour whose bounces sound fourteen tones, most of them back to back, and one gap. Tones come
// on at step 200, before the first bounce, so that the first gesture is made before any tone.
const keys = fs.readFileSync(new URL('../reference/circle_tour.keys', import.meta.url), 'utf8')
  .replace(/^1 c\n/m, '').replace(/^35 4$/m, '35 4\n200 c');
const toneStep = 200;
const pace = 250;

const shared = servedPageInChromium();

test('the page plays the tones of --wav, each with its pitch and length', async () => {
  const expected = await runHeadless(['--pace', String(pace), '--wav', 'sound.wav'], { keys, outputs: ['sound.wav'] });
  const wav = wavSamples(expected['sound.wav']);
  const wanted = tonesOf(wav.samples, wav.sampleRate);
  assert.ok(wanted.length >= 10, `the run sounds ${wanted.length} tones`);

  const initScript = fs.readFileSync(new URL('audio_recorder.js', import.meta.url), 'utf8');
  const { page, messages } = await openPage(shared.browser, shared.server, `pace=${pace}&${keysQuery(keys)}`, { initScript });
  await page.click('#screen');  // the gesture that lets the page sound
  await waitForEnd(page);
  await page.waitForTimeout(500);  // what was scheduled before the end has played
  const recorded = await page.evaluate(() => {
    const { sampleRate, chunks, connectedAtStep } = window.trazolinRecording;
    const samples = [];
    for (const chunk of chunks) samples.push(...chunk.samples);
    return { sampleRate, samples, connectedAtStep };
  });
  assert.ok(recorded.connectedAtStep !== null && recorded.connectedAtStep < toneStep,
    `the recording began at step ${recorded.connectedAtStep}, after the tones came on`);

  const played = tonesOf(Float32Array.from(recorded.samples), recorded.sampleRate);
  const describe = (tones) => tones.map((t) => `${t.frequency.toFixed(1)} Hz ${(t.seconds * 1000).toFixed(1)} ms`);
  assert.equal(played.length, wanted.length, `played ${describe(played)}; --wav ${describe(wanted)}`);
  played.forEach((tone, i) => {
    const want = wanted[i];
    assert.ok(Math.abs(tone.frequency / want.frequency - 1) < 0.005,
      `tone ${i + 1}: ${tone.frequency.toFixed(2)} Hz, --wav ${want.frequency.toFixed(2)} Hz`);
    // Where two tones meet, each may take up to one cycle of the other.
    const slack = 0.001 + 1 / Math.min(tone.frequency, want.frequency);
    assert.ok(Math.abs(tone.seconds - want.seconds) < slack,
      `tone ${i + 1}: ${(tone.seconds * 1000).toFixed(2)} ms, --wav ${(want.seconds * 1000).toFixed(2)} ms`);
  });
  assert.deepEqual(messages, []);
  await page.close();
});
