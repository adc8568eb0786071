// The page as an app: a manifest and icons that make it installable, and a service worker that
// keeps its files, so that once loaded it opens and runs with its server gone.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { decodePng, launchBrowser, launchWithProfile, pageDir, servePage, shownPicture, waitForEnd } from './harness.mjs';

let browser = null;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

test('the manifest names the app, its start and its icons, the program\'s own picture at 192 and 512 pixels', () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(pageDir, 'manifest.webmanifest'), 'utf8'));
  assert.equal(manifest.name, 'trazolin');
  assert.equal(manifest.start_url, './');
  assert.equal(manifest.display, 'standalone');
  for (const size of [192, 512]) {
    const icon = manifest.icons.find((entry) => entry.sizes === `${size}x${size}`);
    assert.ok(icon, `no icon of ${size} pixels`);
    const picture = decodePng(fs.readFileSync(path.join(pageDir, icon.src)));
    assert.deepEqual([picture.width, picture.height], [size, size]);
  }
});

test('the browser finds the page installable', async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'trazolin-profile-'));
  const server = await servePage();
  const context = await launchWithProfile(profile);
  try {
    const page = await context.newPage();
    await page.goto(server.url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    const session = await context.newCDPSession(page);
    const { errors } = await session.send('Page.getAppManifest');
    assert.deepEqual(errors, []);
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
  } finally {
    await context.close();
    await server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
});

test('after one load the page opens and runs with its server stopped', async () => {
  const context = await browser.newContext();
  const server = await servePage();
  const first = await context.newPage();
  await first.goto(`${server.url}?pace=0&steps=10`);
  await first.evaluate(() => navigator.serviceWorker.ready);
  await waitForEnd(first);
  await server.close();
  await assert.rejects(fetch(server.url), 'the server still answers');

  const offline = await context.newPage();
  const messages = [];
  offline.on('console', (message) => messages.push(message.text()));
  await offline.goto(`${server.url}?pace=0&steps=3000`);
  const ended = await waitForEnd(offline);
  assert.equal(ended.steps, 3000);
  assert.equal(await offline.evaluate(() => document.getElementById('notice').hidden), true);
  assert.equal((await shownPicture(offline)).length, 640 * 480);
  assert.deepEqual(messages, []);
  await context.close();
});
