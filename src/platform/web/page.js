'use strict';
// The page's side of trazolin: the canvas and its scale, the keyboard, the tones (WebAudio), the
// buttons and the run's status. The run itself is the program compiled to WebAssembly
// (trazolin.js): it calls Module.page below, and the page calls its exports.

(() => {
  const width = 640;
  const height = 480;
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const line = document.getElementById('line');
  const saveButton = document.getElementById('save');
  const fullScreenButton = document.getElementById('fullscreen');
  const context = canvas.getContext('2d', { alpha: false });

  const help = 'Keys: 8 2 4 6 head, 5 holds, n a new pattern, c tones on and off; any other key ends the run.';
  let state = 'running';
  let started = false;  // whether the program's exports answer yet
  let restart = null;  // ends the wait for a key or a click that starts a fresh run

  // The largest whole scale that fits, in device pixels, so that every pixel of the picture
  // covers the same square of the screen.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.max(1, Math.floor(Math.min(stage.clientWidth * ratio / width,
                                                  stage.clientHeight * ratio / height)));
    canvas.style.width = `${width * scale / ratio}px`;
    canvas.style.height = `${height * scale / ratio}px`;
  }
  window.addEventListener('resize', fit);
  fit();

  // The picture, from the program's memory: only the rows that changed are drawn. The view
  // is made again if that memory grows.
  let picture = null;
  function showPicture(pointer, first, count) {
    const buffer = Module.HEAPU8.buffer;
    if (!picture || picture.buffer !== buffer || picture.pointer !== pointer) {
      picture = { buffer, pointer,
                  image: new ImageData(new Uint8ClampedArray(buffer, pointer, width * height * 4), width, height) };
    }
    context.putImageData(picture.image, 0, 0, 0, first, width, count);
  }
  function showChanges() {
    const count = Module._trazolin_changed_rows();
    if (count > 0) showPicture(Module._trazolin_picture(), Module._trazolin_changed_from(), count);
  }
  // Frames at the display's rate while a run goes on; an ended run's picture stands still.
  let framing = false;
  function frame() {
    showChanges();
    framing = state === 'running';
    if (framing) requestAnimationFrame(frame);
  }
  function startFrames() {
    if (!framing) requestAnimationFrame(frame);
    framing = true;
  }

  // Tones. Browsers allow sound only after a gesture: the first click or key starts it, and is
  // not a key of the run. Each tone is a square oscillator scheduled on the audio clock a
  // steady lead behind the run's, so that tones keep their lengths whatever the page is doing:
  // the lead covers the run's gathered waits (8 ms) and the part of the output the browser has
  // rendered ahead (some 40 ms), with room to spare.
  const lead = 0.08;
  const resync = 0.02;
  const peak = 8000 / 32768;
  let audio = null;
  function startAudio() {
    const audioContext = new AudioContext();
    const gain = new GainNode(audioContext, { gain: peak });
    gain.connect(audioContext.destination);
    audio = { context: audioContext, gain, oscillator: null, offset: null, last: 0 };
    line.textContent = help;
  }
  // The audio clock's time for `at` on the page's clock, in seconds. The two clocks are tied
  // again only in silence, when a small jump cannot be heard.
  function audioTime(at) {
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
  function stopTone(time) {
    if (audio.oscillator) audio.oscillator.stop(time);
    audio.oscillator = null;
  }
  function sound(at, frequency) {
    if (!audio || audio.context.state !== 'running') return;
    const time = audioTime(at);
    stopTone(time);
    // A pitch at or above half the sample rate cannot be played: it stays silent, as in --wav.
    if (frequency >= audio.context.sampleRate / 2) return;
    const oscillator = new OscillatorNode(audio.context, { type: 'square', frequency });
    oscillator.connect(audio.gain);
    oscillator.start(time);
    audio.oscillator = oscillator;
  }
  function silence(at) {
    if (audio && audio.context.state === 'running') stopTone(audioTime(at));
  }

  // Waits give the page back to the browser. A wait that is already due still lets the page
  // run its events once, through a message rather than a timer, which browsers hold back.
  const wake = new MessageChannel();
  let woken = null;
  wake.port1.onmessage = () => { const resolve = woken; woken = null; resolve(); };
  function sleepUntil(until) {
    const left = until - performance.now();
    return new Promise((resolve) => {
      if (left > 0) {
        setTimeout(resolve, Math.ceil(left));
      } else {
        woken = resolve;
        wake.port2.postMessage(null);
      }
    });
  }

  function requestRestart() {
    if (!restart) return;
    const resolve = restart;
    restart = null;
    resolve();
  }

  // Keys go to the run while the page has them; none reaches the browser's own shortcuts.
  const modifierCodes = new Set(['ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft',
    'AltRight', 'MetaLeft', 'MetaRight', 'OSLeft', 'OSRight', 'ContextMenu', 'CapsLock', 'NumLock',
    'ScrollLock']);
  document.addEventListener('keydown', (event) => {
    if (event.target instanceof HTMLButtonElement && (event.key === 'Enter' || event.key === ' ')) return;
    event.preventDefault();
    if (!audio && (navigator.userActivation?.isActive ?? true)) {
      startAudio();
      return;
    }
    if (state === 'ended') {
      if (!event.repeat && !modifierCodes.has(event.code)) requestRestart();
      return;
    }
    if (!started) return;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
      (event.getModifierState('AltGraph') ? 8 : 0) | (event.getModifierState('NumLock') ? 16 : 0);
    Module.ccall('trazolin_key', null, ['string', 'string', 'number'], [event.code, event.key, modifiers]);
  });
  document.addEventListener('pointerdown', () => {
    if (!audio) startAudio();
  });
  canvas.addEventListener('click', () => {
    if (state === 'ended') requestRestart();
  });

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen();
  }
  canvas.addEventListener('dblclick', toggleFullScreen);
  fullScreenButton.addEventListener('click', () => {
    toggleFullScreen();
    canvas.focus();
  });
  document.addEventListener('fullscreenchange', () => {
    fullScreenButton.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
  });

  saveButton.addEventListener('click', () => {
    if (started) showChanges();
    const link = document.createElement('a');
    link.href = canvas.toDataURL('image/png');
    link.download = 'trazolin.png';
    document.body.append(link);
    link.click();
    link.remove();
    canvas.focus();
  });

  window.trazolinStatus = () => ({
    state,
    steps: started ? Module._trazolin_steps() : 0,
    seconds: started ? Module._trazolin_seconds() : 0,
    seed: started ? Module._trazolin_seed() : 0,
    keys: started ? Module.UTF8ToString(Module._trazolin_keys_returned()) : '',
  });

  const page = {
    sleepUntil,
    showPicture,
    sound,
    silence,
    runStarted() {
      state = 'running';
      startFrames();
      line.textContent = audio ? help : `Click or press a key for sound. ${help}`;
    },
    runEnded() {
      state = 'ended';
      if (audio) stopTone(audio.context.currentTime);
      // The seed, so that a run of seed=random can be had again with seed=N.
      line.textContent = `The run (seed ${Module._trazolin_seed()}) has ended: press a key or click the picture to start again.`;
    },
    waitForRestart() {
      return new Promise((resolve) => { restart = resolve; });
    },
    showMessage(text) {
      state = 'ended';
      line.textContent = text;
    },
  };

  window.Module = {
    page,
    // The address's run options, as the address holds them: the program decodes them.
    arguments: [window.location.search.slice(1)],
    onRuntimeInitialized() { started = true; },
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
  };
  canvas.focus();
})();
