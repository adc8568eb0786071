// The tones in a stretch of sound, found from its samples alone: each tone's pitch from the
// spacing of its zero crossings, its length from where it begins to where it ends.

// A tone ends where the sound stays below a quarter of its peak this long.
const silenceSeconds = 0.002;
// Successive half periods this close together belong to one tone.
const sameTone = 0.03;
// A stretch of fewer half periods is where two tones meet, not a tone.
const shortestTone = 4;

export function tonesOf(samples, sampleRate) {
  let peak = 0;
  for (const sample of samples) peak = Math.max(peak, Math.abs(sample));
  if (peak === 0) return [];
  const threshold = peak / 4;
  const silence = Math.round(silenceSeconds * sampleRate);

  // The stretches of sound, and the zero crossings inside each (with hysteresis, so that the
  // ringing of a band-limited edge never counts twice).
  const stretches = [];
  let current = null;
  let sign = 0;
  let lastLoud = -Infinity;
  for (let i = 0; i < samples.length; ++i) {
    const x = samples[i];
    if (Math.abs(x) <= threshold) continue;
    if (!current || i - lastLoud > silence) {
      current = { start: i, end: i, crossings: [] };
      stretches.push(current);
      sign = Math.sign(x);
    } else if (Math.sign(x) !== sign) {
      // The crossing lies between the last sample of the old sign and the first of the new.
      let j = i;
      while (j > lastLoud && Math.sign(samples[j - 1]) !== sign) --j;
      const a = samples[j - 1];
      const b = samples[j];
      current.crossings.push(j - 1 + a / (a - b));
      sign = Math.sign(x);
    }
    current.end = i;
    lastLoud = i;
  }

  const tones = [];
  for (const stretch of stretches) {
    // Runs of like half periods are the tones of the stretch; what lies between them goes to
    // the tone before.
    const c = stretch.crossings;
    const runs = [];
    for (let k = 0; k + 1 < c.length; ++k) {
      const half = c[k + 1] - c[k];
      const run = runs[runs.length - 1];
      if (run && Math.abs(half - run.total / run.count) <= sameTone * half) {
        run.total += half;
        run.count += 1;
        run.last = k + 1;
      } else {
        runs.push({ first: k, last: k + 1, total: half, count: 1 });
      }
    }
    const real = runs.filter((run) => run.count >= shortestTone);
    real.forEach((run, index) => {
      const begin = index === 0 ? stretch.start : c[run.first];
      const end = index === real.length - 1 ? stretch.end + 1 : c[real[index + 1].first];
      tones.push({
        start: begin / sampleRate,
        seconds: (end - begin) / sampleRate,
        frequency: sampleRate / (2 * (run.total / run.count)),
      });
    });
  }
  return tones;
}

// The samples of a 16-bit mono WAV file, as --wav writes it.
export function wavSamples(bytes) {
  let at = 12;
  let sampleRate = 0;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString('latin1', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'fmt ') sampleRate = bytes.readUInt32LE(at + 12);
    if (id === 'data') {
      const samples = new Float32Array(size / 2);
      for (let i = 0; i < samples.length; ++i) samples[i] = bytes.readInt16LE(at + 8 + 2 * i) / 32768;
      return { sampleRate, samples };
    }
    at += 8 + size + (size & 1);
  }
  throw new Error('no data in the WAV file');
}
