// The page's side of trazolin: the canvas's place, the keyboard and the on-screen keys, the
// tones, the buttons, what went wrong, and the run's status. The run itself goes on in run.js,
// in a worker where the browser can hand a canvas to one, and the two speak by messages.

import { isAnimatorKey, isBrowserShortcut, isModifierAlone } from './browser_shortcuts.js';
import { indexedPng } from './indexed_png.js';
import { fitPicture } from './picture_fit.js';
import { Speaker } from './speaker.js';

const canvas = document.getElementById('screen');
const stage = document.getElementById('stage');
const notice = document.getElementById('notice');
const line = document.getElementById('line');
const keypad = document.getElementById('keypad');
const saveButton = document.getElementById('save');
const copyButton = document.getElementById('copy');
const fullScreenButton = document.getElementById('fullscreen');
const keysButton = document.getElementById('keys');

const speaker = new Speaker();
const status = { state: 'running', steps: 0, seconds: 0, seed: 0, keys: '' };
let runPort = null;
let running = false;  // whether the run takes keys
let pictureShown = false;

function showNotice(text) {
  notice.textContent = text;
  notice.hidden = false;
  status.state = 'ended';
  running = false;
  line.textContent = '';
  saveButton.disabled = copyButton.disabled = !pictureShown;
}

function failed(reason) {
  showNotice(`trazolin ${pictureShown ? 'stopped' : 'could not start'}: ${reason}`);
}

function hint() {
  const touch = !keypad.hidden;
  const gesture = touch ? 'Tap' : 'Click or press a key';
  return speaker.on ? '' : `${gesture} to turn sound on; c switches bounce tones.`;
}

// The picture, as large as the stage allows, again whenever the stage changes size or moves: the
// lines above and below it may wrap.
const refit = new ResizeObserver(() => fitPicture(canvas, stage));
for (const element of [stage, document.getElementById('top'), document.getElementById('bar')]) refit.observe(element);
window.addEventListener('resize', () => fitPicture(canvas, stage));

// The on-screen keys: shown on a touch screen, and wherever the button asks for them.
function showKeypad(shown) {
  keypad.hidden = !shown;
  keysButton.setAttribute('aria-pressed', String(shown));
  if (running) line.textContent = hint();
}
// The choice is remembered where the browser keeps the page's storage.
function keptChoice() {
  try {
    return localStorage.getItem('trazolin.keypad');
  } catch {
    return null;
  }
}
showKeypad(keptChoice() === null ? matchMedia('(pointer: coarse)').matches : keptChoice() === 'shown');
keysButton.addEventListener('click', () => {
  showKeypad(keypad.hidden);
  try {
    localStorage.setItem('trazolin.keypad', keypad.hidden ? 'hidden' : 'shown');
  } catch {
    // Not kept: the next visit starts from what the screen is.
  }
});

function startSound() {
  if (speaker.on) return;
  speaker.start();
  if (running) line.textContent = hint();
}

function restart() {
  if (status.state === 'ended' && notice.hidden && runPort) runPort.postMessage({ type: 'restart' });
}

function pressKey(code, key, modifiers) {
  if (status.state === 'ended') {
    restart();
  } else if (running) {
    runPort.postMessage({ type: 'key', code, key, modifiers });
  }
}

// Keys go to the run unless they are the browser's own; a key that only turns the sound on is
// no key of the run, unless it is one of the seven the animator takes.
document.addEventListener('keydown', (event) => {
  if (isBrowserShortcut(event) || isModifierAlone(event)) return;
  // Enter and the space bar press the button that has the focus.
  if (event.target instanceof HTMLButtonElement && (event.key === 'Enter' || event.key === ' ')) return;
  event.preventDefault();
  if (!speaker.on && (navigator.userActivation?.isActive ?? true)) {
    startSound();
    if (!isAnimatorKey(event)) return;
  }
  if (event.repeat && status.state === 'ended') return;
  const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
    (event.getModifierState('AltGraph') ? 8 : 0) | (event.getModifierState('NumLock') ? 16 : 0);
  pressKey(event.code, event.key, modifiers);
});
document.addEventListener('pointerdown', startSound);
// A tap on an on-screen key is the key typed.
for (const button of keypad.querySelectorAll('button')) {
  button.addEventListener('click', () => pressKey(button.dataset.code, button.dataset.key, 0));
}
canvas.addEventListener('click', restart);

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

// Questions for the run side, answered by message.
const questions = new Map();
let lastQuestion = 0;
function ask(question) {
  if (!pictureShown) return Promise.resolve({});
  const id = ++lastQuestion;
  runPort.postMessage({ type: 'ask', id, question });
  return new Promise((resolve) => questions.set(id, resolve));
}

saveButton.addEventListener('click', async () => {
  const { colours, palette, seed, steps } = await ask('snapshot');
  if (!colours) return;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(await indexedPng(colours, palette));
  link.download = `trazolin-seed${seed}-step${steps}.png`;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  canvas.focus();
});

copyButton.addEventListener('click', async () => {
  const { query } = await ask('link');
  if (!query) {
    line.textContent = 'This run received more keys than a link can hold.';
    return;
  }
  const link = `${location.origin}${location.pathname}?${query}`;
  try {
    await navigator.clipboard.writeText(link);
    line.textContent = 'Link copied: it plays this run again as far as the picture shows.';
  } catch (error) {
    // Where the clipboard is refused, the address bar holds the link instead.
    history.replaceState(null, '', link);
    line.textContent = `The clipboard refused the link (${error.message}); the address bar holds it now.`;
  }
  canvas.focus();
});

window.trazolinStatus = () => ({ ...status });
// The colour numbers (0 to 15) of the picture shown, 640 × 480 of them row after row; null before
// a run has shown one.
window.trazolinPicture = async () => (await ask('picture')).colours ?? null;

function hear(message) {
  switch (message.type) {
    case 'status':
      Object.assign(status, { steps: message.steps, seconds: message.seconds, seed: message.seed });
      if (message.keys !== undefined) status.keys = message.keys;
      break;
    case 'started':
      status.state = 'running';
      running = true;
      pictureShown = true;
      saveButton.disabled = copyButton.disabled = false;
      line.textContent = hint();
      break;
    case 'ended':
      status.state = 'ended';
      running = false;
      speaker.hush();
      // The seed, so that a run of seed=random can be had again with seed=N.
      line.textContent = `The run (seed ${status.seed}) has ended: a key or a click starts a new one.`;
      break;
    case 'sound':
      speaker.sound((message.at - performance.timeOrigin) / 1000, message.frequency);
      break;
    case 'silence':
      speaker.silence((message.at - performance.timeOrigin) / 1000);
      break;
    case 'message':
      showNotice(message.text);
      break;
    case 'failed':
      failed(message.reason);
      break;
    case 'answer':
      questions.get(message.id)?.(message);
      questions.delete(message.id);
      break;
  }
}

// The run: in a worker that draws the canvas itself where the browser can hand it one, so that
// the page's own thread only shows what it drew; otherwise here, on the page.
function startRun() {
  const query = location.search.slice(1);
  if (typeof Worker === 'function' && 'transferControlToOffscreen' in canvas) {
    const worker = new Worker('run.js');
    worker.onmessage = (event) => hear(event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      failed(event.message || 'run.js could not be loaded');
    };
    const offscreen = canvas.transferControlToOffscreen();
    worker.postMessage({ type: 'start', query, canvas: offscreen }, [offscreen]);
    runPort = worker;
  } else {
    const channel = new MessageChannel();
    channel.port1.onmessage = (event) => hear(event.data);
    const script = document.createElement('script');
    script.src = 'run.js';
    script.onload = () => window.trazolinRunHere(channel.port2, canvas, query);
    script.onerror = () => failed('run.js could not be loaded');
    document.body.append(script);
    runPort = channel.port1;
  }
}

if (location.protocol !== 'file:') {
  startRun();
  // Once loaded, the page opens again without its server, and installs as an app.
  navigator.serviceWorker?.register('service_worker.js').catch((error) => {
    console.warn(`trazolin: the page will not open offline (${error.message})`);
  });
}
canvas.focus();
