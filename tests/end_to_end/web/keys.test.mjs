// Keys typed into the page reach the run as the desktop's key strings, and a key that ends the
// run leaves its picture until another key or a click starts a fresh run.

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
  // The first gesture turns the sound on and is no key of the run.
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
  { press: 'Control+KeyC', keyString: '\\x03' },
  { press: 'Alt+KeyQ', keyString: '\\x00\\x10' },
  { press: 'Tab', keyString: '\\x09' },
  { press: 'Space', keyString: '\\x20' },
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

test('a click starts a fresh run after the end, and modifiers alone do not', async () => {
  const { page } = await startedPage('steps=50');
  await page.waitForFunction(() => window.trazolinStatus().state === 'ended');
  assert.equal((await status(page)).steps, 50);
  await page.keyboard.press('Shift');
  await page.waitForTimeout(200);
  assert.equal((await status(page)).state, 'ended');
  await page.click('#screen');
  await page.waitForFunction(() => window.trazolinStatus().state === 'running');
  await page.close();
});
