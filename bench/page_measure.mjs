#!/usr/bin/env node
// The page against the native program, side by side:
//   - speed: the same million-step run without keys (pace=0&steps=1000000 in the page,
//     --headless --pace 0 --steps 1000000 natively), its pictures checked equal first; target:
//     the page at least 0.6 of the native speed;
//   - processor at the default pace: every process of Debian's Chromium showing the page, less a
//     blank page's; target at most 10 % of a core. Beside it, in the same run, the browser's own
//     cost of a page that only changes a few rows of a canvas at every frame (the floor of any
//     page that draws each frame), and the desktop program in a window at scale 1 under Xvfb
//     together with the X server showing it; all after a warm-up.
//
//   node bench/page_measure.mjs [--binary build/release/trazolin] [--runs 5] [--seconds 10]
//
// Needs make web, make web-driver and the release build (make build-release).

import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

const source = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const options = { binary: path.join(source, 'build/release/trazolin'), runs: 5, seconds: 10, warmUp: 2 };
for (let i = 2; i < process.argv.length; i += 2) {
  const name = process.argv[i].replace(/^--/, '');
  if (!(name in options)) throw new Error(`unknown option ${process.argv[i]}`);
  options[name] = typeof options[name] === 'number' ? Number(process.argv[i + 1]) : path.resolve(process.argv[i + 1]);
}
process.env.TRAZOLIN_PAGE_DIR ??= path.join(source, 'build/web');
process.env.TRAZOLIN_BINARY = options.binary;
const harness = await import(path.join(source, 'tests/end_to_end/web/harness.mjs'));

const steps = 1_000_000;
const speedTarget = 0.6;
const processorTarget = 10;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Processor seconds (user and system, every thread) of the processes below `root`, or of `pids`.
function processorSeconds({ root, pids }) {
  const children = new Map();
  const used = new Map();
  for (const entry of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
      used.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / 100);
    } catch {
      // The process ended meanwhile.
    }
  }
  let total = 0;
  const add = (pid, below) => {
    if (!below) total += used.get(pid) ?? 0;
    for (const child of children.get(pid) ?? []) add(child, false);
  };
  if (root) add(root, true);
  for (const pid of pids ?? []) total += used.get(pid) ?? 0;
  return total;
}

// The share of one core each of `whos` used over the measured stretch.
async function processorShares(...whos) {
  const before = whos.map(processorSeconds);
  const started = Date.now();
  await sleep(options.seconds * 1000);
  const seconds = (Date.now() - started) / 1000;
  return whos.map((who, i) => (100 * (processorSeconds(who) - before[i])) / seconds);
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function measureSpeed(browser, server) {
  // The same work first: the page's picture is the program's.
  const expected = await harness.runHeadless(['--pace', '0', '--steps', String(steps), '--png', 'picture.png'],
    { outputs: ['picture.png'] });
  const { page } = await harness.openPage(browser, server, `pace=0&steps=${steps}`);
  const ended = await harness.waitForEnd(page, 600000);
  const difference = harness.pictureDifference(await harness.shownPicture(page), harness.decodePng(expected['picture.png']));
  await page.close();
  if (ended.steps !== steps || difference.count !== 0) throw new Error(`the page ran other steps: ${JSON.stringify([ended, difference])}`);

  const pageSeconds = [];
  const nativeSeconds = [];
  const keys = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'trazolin-bench-')), 'none.keys');
  fs.writeFileSync(keys, '');
  for (let run = 0; run < options.runs; ++run) {
    const opened = await harness.openPage(browser, server, `pace=0&steps=${steps}`);
    pageSeconds.push((await harness.waitForEnd(opened.page, 600000)).seconds);
    await opened.page.close();
    const started = process.hrtime.bigint();
    await promisify(execFile)(options.binary, ['--headless', '--pace', '0', '--steps', String(steps), '--keys', keys]);
    nativeSeconds.push(Number(process.hrtime.bigint() - started) / 1e9);
  }
  fs.rmSync(path.dirname(keys), { recursive: true, force: true });
  return { page: median(pageSeconds), native: median(nativeSeconds), pageBest: Math.min(...pageSeconds), nativeBest: Math.min(...nativeSeconds) };
}

// A page that puts twenty new rows into a 640 × 480 canvas at every frame, and does nothing else.
const floorPage = `<!doctype html><body style="margin:0;background:#000"><canvas width="640" height="480"></canvas><script>
  const context = document.querySelector('canvas').getContext('2d', { alpha: false });
  const rows = new ImageData(640, 20);
  let frame = 0;
  const show = () => { rows.data.fill(++frame & 255); context.putImageData(rows, 0, (frame * 7) % 460); requestAnimationFrame(show); };
  requestAnimationFrame(show);
</script>`;

async function measurePageProcessor(browser, server) {
  const { page } = await harness.openPage(browser, server, '', { viewport: { width: 800, height: 600 } });
  await sleep(options.warmUp * 1000);
  const before = await harness.status(page);
  const [share] = await processorShares({ root: process.pid });
  const after = await harness.status(page);
  await page.close();
  const other = await browser.newPage({ viewport: { width: 800, height: 600 } });
  await sleep(options.warmUp * 1000);
  const [blank] = await processorShares({ root: process.pid });
  // What the browser itself takes to show any canvas that changes at every frame.
  await other.setContent(floorPage);
  await sleep(options.warmUp * 1000);
  const [floor] = await processorShares({ root: process.pid });
  await other.close();
  return { share, blank, floor, stepsPerSecond: (after.steps - before.steps) / (after.seconds - before.seconds) };
}

// Xvfb on a free display, which it names through a pipe of its own.
async function startXvfb() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    server.on('exit', () => reject(new Error('Xvfb ended before it gave its display')));
  });
  return { server, display };
}

async function measureDesktopProcessor() {
  const { server, display } = await startXvfb();
  const env = { ...process.env, DISPLAY: display, SDL_AUDIODRIVER: 'dummy' };
  delete env.WAYLAND_DISPLAY;
  delete env.SDL_VIDEODRIVER;
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'trazolin-bench-'));
  fs.writeFileSync(path.join(scratch, 'none.keys'), '');
  const program = spawn(options.binary, ['--window', '--scale', '1', '--keys', path.join(scratch, 'none.keys')],
    { env, stdio: 'ignore' });
  try {
    await promisify(execFile)('xdotool', ['search', '--sync', '--onlyvisible', '--name', '^trazolin$'], { env, timeout: 20000 });
    await sleep(options.warmUp * 1000);
    const [own, xServer] = await processorShares({ pids: [program.pid] }, { pids: [server.pid] });
    return { own, xServer };
  } finally {
    program.kill('SIGTERM');
    await new Promise((resolve) => program.on('exit', resolve));
    server.kill('SIGTERM');
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

for (const [what, file] of [['the release build', options.binary], ['the page', path.join(process.env.TRAZOLIN_PAGE_DIR, 'trazolin.wasm')]]) {
  if (!fs.existsSync(file)) throw new Error(`${what} is missing: ${file} (make build-release, make web)`);
}
const server = await harness.servePage();
const browser = await harness.launchBrowser();
let speed;
let pageProcessor;
try {
  speed = await measureSpeed(browser, server);
  pageProcessor = await measurePageProcessor(browser, server);
} finally {
  await browser.close();
  await server.close();
}
const desktopProcessor = await measureDesktopProcessor();

const ratio = speed.native / speed.page;
const pageCost = pageProcessor.share - pageProcessor.blank;
const checks = [
  [ratio >= speedTarget, `speed: ${steps} steps in ${speed.page.toFixed(3)} s in the page, ${speed.native.toFixed(3)} s natively ` +
    `(medians of ${options.runs}; best ${speed.pageBest.toFixed(3)} and ${speed.nativeBest.toFixed(3)}): ` +
    `the page at ${(100 * ratio).toFixed(0)} % of the native speed (target at least ${100 * speedTarget} %)`],
  [pageCost <= processorTarget,
    `processor at the default pace: the page ${pageCost.toFixed(1)} % of one core ` +
    `(${pageProcessor.share.toFixed(1)} % for every process of the browser, less ${pageProcessor.blank.toFixed(1)} % for a blank ` +
    `page; ${pageProcessor.stepsPerSecond.toFixed(1)} steps a second) (target at most ${processorTarget} %); beside it the ` +
    `browser alone takes ${(pageProcessor.floor - pageProcessor.blank).toFixed(1)} % to show twenty changed rows of a canvas ` +
    `every frame, and the desktop window ${(desktopProcessor.own + desktopProcessor.xServer).toFixed(1)} % ` +
    `(${desktopProcessor.own.toFixed(1)} % the program, ${desktopProcessor.xServer.toFixed(1)} % the X server showing it)`],
];
console.log(`page measure, ${os.cpus().length} processors, load average ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}:`);
for (const [met, line] of checks) console.log(`  ${met ? 'met ' : 'MISSED'} ${line}`);
process.exitCode = checks.every(([met]) => met) ? 0 : 1;
