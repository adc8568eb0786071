// The tones, through WebAudio. Browsers allow sound only after a gesture, so the page starts it
// on the first click, tap or key. Each tone is a square oscillator scheduled on the audio clock a
// steady lead behind the run's, so that tones keep their lengths whatever the page is doing: the
// lead covers the run's gathered waits (a frame, 33 ms) and the part of the output the browser
// has rendered ahead (some 40 ms).

const lead = 0.08;
const resync = 0.02;
const peak = 8000 / 32768;

export class Speaker {
  #audio = null;

  get on() { return this.#audio !== null; }

  start() {
    const context = new AudioContext();
    const gain = new GainNode(context, { gain: peak });
    gain.connect(context.destination);
    this.#audio = { context, gain, oscillator: null, offset: null, last: 0 };
  }

  // From `at` (seconds on the page's clock) on, a square wave of `frequency` Hz.
  sound(at, frequency) {
    const audio = this.#playing();
    if (!audio) return;
    const time = this.#audioTime(at);
    this.#stopTone(time);
    // A pitch at or above half the sample rate cannot be played: it stays silent, as in --wav.
    if (frequency >= audio.context.sampleRate / 2) return;
    const oscillator = new OscillatorNode(audio.context, { type: 'square', frequency });
    oscillator.connect(audio.gain);
    oscillator.start(time);
    audio.oscillator = oscillator;
  }

  silence(at) {
    if (this.#playing()) this.#stopTone(this.#audioTime(at));
  }

  // At once, as when the run has ended.
  hush() {
    if (this.#audio) this.#stopTone(this.#audio.context.currentTime);
  }

  #playing() {
    return this.#audio && this.#audio.context.state === 'running' ? this.#audio : null;
  }

  // The audio clock's time for `at` on the page's clock. The two clocks are tied again only in
  // silence, when a small jump cannot be heard.
  #audioTime(at) {
    const audio = this.#audio;
    // Until the first samples are out, the output's time stamp is not known yet.
    const stamp = audio.context.getOutputTimestamp();
    const offset = stamp.performanceTime > 0 ? stamp.contextTime - stamp.performanceTime / 1000
      : audio.context.currentTime - performance.now() / 1000;
    if (audio.offset === null || (!audio.oscillator && Math.abs(offset - audio.offset) > resync)) {
      audio.offset = offset;
    }
    const time = Math.max(at + audio.offset + lead, audio.context.currentTime, audio.last);
    audio.last = time;
    return time;
  }

  #stopTone(time) {
    if (this.#audio.oscillator) this.#audio.oscillator.stop(time);
    this.#audio.oscillator = null;
  }
}
