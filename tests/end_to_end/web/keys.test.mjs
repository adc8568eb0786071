// Keys typed into the page reach the run as the desktop's key strings; the browser's own keys stay
// the browser's; the key that turns the sound on is a key of the run when it is one of the seven;
// and a key that ends the run leaves its picture until another key or a click starts a fresh run.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openPage, servedPageInChromium, status } from './harness.mjs';

const shared = servedPageInChromium();

// The key strings of the run so far, from its key record (its seed and end lines left out).
async function keysReturned(page) {
  return (await status(page)).keys.split('\n').filter((line) => /^[0-9]/.test(line)).map((line) => line.split(' ')[1]);
}

async function waitForKeys(page, count) {
  await page.waitForFunction((n) => window.trazolinStatus().keys.split('\n').length > n, count, { timeout: 10000 });
}

// A keypad key as a keyboard with Num Lock on reports it: its digit as its key. The driver's own
// keyboard knows no Num Lock, so this press goes to the browser's input as it stands.
async function pressWithNumLock(page, digit) {
  const session = await page.context().newCDPSession(page);
  const key = { code: `Numpad${digit}`, key: digit, windowsVirtualKeyCode: 96 + Number(digit), location: 3, isKeypad: true };
  await session.send('Input.dispatchKeyEvent', { type: 'keyDown', text: digit, ...key });
  await session.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
  await session.detach();
}

async function startedPage(query = '') {
  const opened = await openPage(shared.browser, shared.server, query);
  // The first click turns the sound on and is no key of the run.
  await opened.page.click('#screen');
  await opened.page.waitForFunction(() => window.trazolinStatus().steps > 0);
  return opened;
}

test('the seven keys, the keypad and modifiers alone keep the run going; a letter ends it', async () => {
  const { page, messages } = await startedPage();
  for (const key of ['8', '2', '4', '6', '5', 'n', 'c', 'Shift', 'Control', 'Alt', 'CapsLock', 'Shift+Numpad8']) {
    await page.keyboard.press(key);
  }
  await pressWithNumLock(page, '4');
  await waitForKeys(page, 9);
  assert.equal((await status(page)).state, 'running', (await status(page)).keys);
  await page.keyboard.press('q');
  await page.waitForFunction(() => window.trazolinStatus().state === 'ended');
  assert.deepEqual(await keysReturned(page), ['8', '2', '4', '6', '5', 'n', 'c', '8', '4', 'q']);
  assert.deepEqual(messages, []);
  await page.close();
});

const endingKeys = [
  { press: 'ArrowUp', keyString: '\\x00\\x48' },
  { press: 'F1', keyString: '\\x00\\x3B' },
  { press: 'Numpad8', keyString: '\\x00\\x48', name: 'the keypad 8 without Num Lock' },
  { press: 'Escape', keyString: '\\x1B' },
  { press: 'Shift+KeyN', keyString: 'N' },
  { press: 'Space', keyString: '\\x20' },
  { press: 'Enter', keyString: '\\x0D' },
];

test('keys the animator does not use end the run, each as its key string', async () => {
  const { page, messages } = await startedPage();
  for (const { press, keyString, name } of endingKeys) {
    await page.keyboard.press(press);
    await page.waitForFunction(() => window.trazolinStatus().state === 'ended');
    assert.deepEqual(await keysReturned(page), [keyString], name ?? press);
    // The picture stays; the next key starts a fresh run, which it is no key of.
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.trazolinStatus().state === 'running' && window.trazolinStatus().steps > 0);
    assert.deepEqual(await keysReturned(page), []);
  }
  assert.deepEqual(messages, []);
  await page.close();
});

// Reload, full screen, the developer tools, and whatever the browser does with Ctrl, Alt or Meta.
const browserKeys = ['F5', 'F11', 'F12', 'Control+KeyR', 'Control+KeyF', 'Control+KeyL', 'Control+KeyW', 'Control+KeyT',
  'Control+Equal', 'Control+KeyC', 'Control+Shift+KeyI', 'Alt+KeyQ', 'Alt+ArrowLeft', 'Meta+KeyN', 'Tab', 'Shift+Tab'];

test('the browser\'s own keys are left to the browser and are no keys of the run', async () => {
  const { page, messages } = await startedPage();
  // Each as a keydown the page's handler sees, without the browser then acting on it (a real
  // F5 would reload the page under the test).
  const prevented = await page.evaluate((presses) => presses.filter((press) => {
    const parts = press.split('+');
    const code = parts.pop();
    const key = { KeyR: 'r', KeyF: 'f', KeyL: 'l', KeyW: 'w', KeyT: 't', Equal: '=', KeyC: 'c', KeyI: 'I', KeyQ: 'q', KeyN: 'n' }[code] ?? code;
    const event = new KeyboardEvent('keydown', { code, key, bubbles: true, cancelable: true,
      ctrlKey: parts.includes('Control'), altKey: parts.includes('Alt'), metaKey: parts.includes('Meta'), shiftKey: parts.includes('Shift') });
    return !document.getElementById('screen').dispatchEvent(event);
  }), browserKeys);
  assert.deepEqual(prevented, []);
  // And as real presses where the browser does nothing to the page under test.
  for (const press of ['Control+KeyF', 'Control+Equal', 'Alt+KeyQ', 'Control+KeyC']) await page.keyboard.press(press);
  await page.keyboard.press('6');
  await waitForKeys(page, 1);
  assert.deepEqual(await keysReturned(page), ['6']);
  assert.equal((await status(page)).state, 'running');
  // Tab moves between the page's buttons.
  await page.focus('#screen');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'save');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'copy');
  assert.equal((await status(page)).state, 'running');
  assert.deepEqual(messages, []);
  await page.close();
});

// Counts the audio contexts the page makes.
function countAudioContexts() {
  window.audioContexts = 0;
  const NativeAudioContext = window.AudioContext;
  window.AudioContext = class extends NativeAudioContext {
    constructor(...options) {
      super(...options);
      window.audioContexts += 1;
    }
  };
}

test('the key that turns the sound on is a key of the run when it is one of the seven, and only then', async () => {
  const soundOn = (page) => page.waitForFunction(() => window.audioContexts === 1);
  const { page, messages } = await openPage(shared.browser, shared.server, 'pace=100', { initScript: countAudioContexts });
  await page.waitForFunction(() => window.trazolinStatus().steps > 0);
  assert.equal(await page.textContent('#line'), 'Click or press a key to turn sound on; c switches bounce tones.');
  await page.keyboard.press('c');
  await soundOn(page);
  await waitForKeys(page, 1);
  assert.deepEqual(await keysReturned(page), ['c']);
  assert.equal(await page.textContent('#line'), '');
  await page.close();

  // A key that would end the run only turns the sound on.
  const other = await openPage(shared.browser, shared.server, 'pace=100', { initScript: countAudioContexts });
  await other.page.waitForFunction(() => window.trazolinStatus().steps > 0);
  await other.page.keyboard.press('q');
  await soundOn(other.page);
  await other.page.keyboard.press('6');
  await waitForKeys(other.page, 1);
  assert.deepEqual(await keysReturned(other.page), ['6']);
  assert.equal((await status(other.page)).state, 'running');
  assert.deepEqual([...messages, ...other.messages], []);
  await other.page.close();
});

test('a click starts a fresh run after the end, and modifiers alone do not', async () => {
  const { page } = await startedPage('steps=50');
  await page.waitForFunction(() => window.trazolinStatus().state === 'ended');
  assert.equal((await status(page)).steps, 50);
  assert.match(await page.textContent('#line'), /^The run \(seed 327680\) has ended/);
  assert.match(await page.textContent('#legend'), /^Keys: /);
  await page.keyboard.press('Shift');
  await page.waitForTimeout(200);
  assert.equal((await status(page)).state, 'ended');
  await page.click('#screen');
  await page.waitForFunction(() => window.trazolinStatus().state === 'running');
  await page.close();
});
