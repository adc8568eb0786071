'use strict';
// Where the program runs: a worker that draws the page's canvas from afar (an OffscreenCanvas),
// or, in a browser that has none, the page itself. Either way it speaks with the page (page.js)
// by messages only, so that the two sides are the same whichever way they meet. The run is the
// program compiled to WebAssembly (trazolin.js): it calls Module.page below, and this side calls
// its exports whenever the run has given the browser back.

(() => {
  const width = 640;
  const height = 480;
  // How often the page hears how far the run went, at most.
  const statusPeriod = 50;
  let port = null;
  let context = null;
  let started = false;
  let statusSentAt = -Infinity;
  let keysLength = -1;
  let restart = null;

  const post = (message, transfer = []) => port.postMessage(message, transfer);

  function sendStatus() {
    statusSentAt = performance.now();
    const message = {
      type: 'status',
      steps: Module._trazolin_steps(),
      seconds: Module._trazolin_seconds(),
      seed: Module._trazolin_seed(),
    };
    // The key record only when it grew: it may be long.
    const length = Module._trazolin_keys_returned_length();
    if (length !== keysLength) {
      keysLength = length;
      message.keys = Module.UTF8ToString(Module._trazolin_keys_returned());
    }
    post(message);
  }

  // Waits give the browser back. A wait that is already due still lets the events in once,
  // through a message rather than a timer, which browsers hold back.
  const wake = new MessageChannel();
  let woken = null;
  wake.port1.onmessage = () => {
    const resolve = woken;
    woken = null;
    resolve();
  };
  function sleepUntil(until) {
    if (performance.now() - statusSentAt >= statusPeriod) sendStatus();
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

  // Rows of the picture, from the program's memory. The view is made again if that memory grows.
  let picture = null;
  function showPicture(pointer, first, count) {
    const buffer = Module.HEAPU8.buffer;
    if (!picture || picture.buffer !== buffer || picture.pointer !== pointer) {
      const bytes = new Uint8ClampedArray(buffer, pointer, width * height * 4);
      picture = { buffer, pointer, image: new ImageData(bytes, width, height) };
    }
    context.putImageData(picture.image, 0, 0, 0, first, width, count);
  }

  // The times of the run's clock go out as times since the epoch, which the page's clock and a
  // worker's share.
  const epochTime = (seconds) => performance.timeOrigin + seconds * 1000;

  const page = {
    sleepUntil,
    showPicture,
    sound: (at, frequency) => post({ type: 'sound', at: epochTime(at), frequency }),
    silence: (at) => post({ type: 'silence', at: epochTime(at) }),
    runStarted() {
      keysLength = -1;
      sendStatus();
      post({ type: 'started' });
    },
    runEnded() {
      sendStatus();
      post({ type: 'ended' });
    },
    waitForRestart: () => new Promise((resolve) => { restart = resolve; }),
    showMessage: (text) => post({ type: 'message', text }),
  };

  // The colour numbers of the picture shown, as a copy of their own.
  function pictureShown() {
    const pointer = Module._trazolin_picture_shown();
    return pointer ? Module.HEAPU8.slice(pointer, pointer + width * height) : null;
  }

  function answer(question) {
    if (!started) return {};
    if (question === 'picture') {
      const colours = pictureShown();
      return { colours };
    }
    // A saved picture and a link name the steps of the picture they hold: the canvas is
    // brought up to date first.
    Module._trazolin_show_now();
    if (question === 'link') return { query: Module.UTF8ToString(Module._trazolin_replay_query()) };
    const pointer = Module._trazolin_palette();
    return {
      colours: pictureShown(),
      palette: Module.HEAPU8.slice(pointer, pointer + 48),
      seed: Module._trazolin_seed(),
      steps: Module._trazolin_steps_shown(),
    };
  }

  function hear(message) {
    if (message.type === 'key' && started) {
      Module.ccall('trazolin_key', null, ['string', 'string', 'number'], [message.code, message.key, message.modifiers]);
    } else if (message.type === 'restart' && restart) {
      const resolve = restart;
      restart = null;
      resolve();
    } else if (message.type === 'ask') {
      const reply = answer(message.question);
      post({ type: 'answer', id: message.id, ...reply }, reply.colours ? [reply.colours.buffer] : []);
    }
  }

  // The program's code, fetched here so that a failure names its cause. Compiled as it streams
  // in, which also lets the browser keep the compiled code for the next visit; a server that
  // names the file's type otherwise gets it compiled from its bytes.
  async function compiled(imports) {
    let response;
    try {
      response = await fetch('trazolin.wasm', { credentials: 'same-origin' });
    } catch (error) {
      throw new Error(`trazolin.wasm could not be loaded (${error.message})`);
    }
    if (!response.ok) throw new Error(`trazolin.wasm could not be loaded (HTTP ${response.status} ${response.statusText})`);
    if (response.headers.get('Content-Type')?.startsWith('application/wasm')) {
      return WebAssembly.instantiateStreaming(response, imports);
    }
    return WebAssembly.instantiate(await response.arrayBuffer(), imports);
  }
  function instantiateWasm(imports, receive) {
    compiled(imports).then((result) => receive(result.instance), (error) => post({ type: 'failed', reason: error.message }));
    return {};
  }

  function start(query, canvas) {
    context = canvas.getContext('2d', { alpha: false });
    self.Module = {
      page,
      arguments: [query],
      instantiateWasm,
      onRuntimeInitialized() { started = true; },
      onAbort: (what) => post({ type: 'failed', reason: String(what) }),
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
    };
    const failedToLoad = () => post({ type: 'failed', reason: 'trazolin.js could not be loaded' });
    if (typeof importScripts === 'function') {
      try {
        importScripts('trazolin.js');
      } catch {
        failedToLoad();
      }
    } else {
      const script = document.createElement('script');
      script.src = 'trazolin.js';
      script.onerror = failedToLoad;
      document.body.append(script);
    }
  }

  if (typeof importScripts === 'function') {
    port = self;
    self.onmessage = (event) => {
      if (event.data.type === 'start') start(event.data.query, event.data.canvas);
      else hear(event.data);
    };
  } else {
    // On the page: the page hands over its canvas and its end of a channel.
    window.trazolinRunHere = (pagePort, canvas, query) => {
      port = pagePort;
      port.onmessage = (event) => hear(event.data);
      start(query, canvas);
    };
  }
})();
