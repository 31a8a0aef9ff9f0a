// The page on a phone and as a link, in headless Chromium (run by
// tools/web.sh --test after page.test.mjs): on a phone's screen with touch,
// a tap starts the show, drags steer it as the arrow keys do, a swipe
// leaves neither the page nor the show, the screen is kept on while it
// plays, the page frozen a while plays on with its sound, and the Escape
// control ends it, each screen fitting the smallest phone's too; after a
// first visit the page plays with the network gone, a new build on the
// host taking the old one's place, and its manifest makes it installable; Lighthouse on its mobile preset, from a host that
// compresses. Screenshots of the phone held upright and turned stay in
// build-web/web-test/ to be looked at.
//
// MORVANE_WEB_BUILD names the page's folder (build-web).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import lighthouse from 'lighthouse';
import { pageFunctions } from 'lighthouse/core/lib/page-functions.js';
import { chromiumMissing, launch, lineMatching, phone, phoneAgent, phoneTurned, sleep } from './browser.mjs';
import { serve } from './server.mjs';

const root = resolve(import.meta.dirname, '../..');
const build = resolve(root, process.env.MORVANE_WEB_BUILD ?? 'build-web');
const shots = join(build, 'web-test');
const skip = chromiumMissing() ?? false;
// The keys' virtual-key codes.
const VK = { Escape: 0x1b, ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28 };

let server;
before(async () => {
  if (skip) return;
  mkdirSync(shots, { recursive: true });
  server = await serve(build, { headers: true });
});
after(() => server?.server.close());

async function onPhone(browser, address) {
  const page = await browser.newPage();
  await page.setUserAgent(phoneAgent);
  await page.setViewport(phone);
  const lines = [];
  page.on('console', (message) => lines.push({ at: performance.now(), text: message.text() }));
  page.on('pageerror', (error) => lines.push({ at: performance.now(), text: `page error: ${error.message}` }));
  await page.goto(address, { waitUntil: 'load' });
  await page.waitForFunction(() => self.morvane?.state === 'start', { timeout: 30_000 });
  return { page, lines };
}

const state = (page) => page.evaluate(() => self.morvane.state);
const words = (page) => page.evaluate(() => self.morvane.words());
const keysTyped = (page) => page.evaluate(() => self.morvane.keysTyped());
const box = (page, selector) =>
  page.$eval(selector, (element) => {
    const { x, y, width, height } = element.getBoundingClientRect();
    return { x, y, width, height };
  });

// The page as the phone shows it, held upright and turned, saved as
// phone-NAME-upright.png and phone-NAME-turned.png; and whether all of
// `selector` fits the smallest of phones, 360×640. The phone is left upright.
async function shootBothWays(page, name, selector) {
  for (const [way, viewport] of [['upright', phone], ['turned', phoneTurned]]) {
    await page.setViewport(viewport);
    await sleep(300);
    await page.screenshot({ path: join(shots, `phone-${name}-${way}.png`) });
  }
  await page.setViewport({ ...phone, width: 360, height: 640 });
  await sleep(300);
  const fits = await page.$eval(selector, (element) => {
    const { left, top, right, bottom } = element.getBoundingClientRect();
    return left >= 0 && top >= 0 && right <= 360 && bottom <= 640 && element.scrollHeight <= element.clientHeight &&
      document.documentElement.scrollWidth <= 360;
  });
  assert.ok(fits, `${selector} does not fit a screen of 360×640`);
  await page.setViewport(phone);
}

// A finger drawn from one point to another in `steps` moves.
async function drawFinger(page, [fromX, fromY], [toX, toY], steps = 12) {
  await page.touchscreen.touchStart(fromX, fromY);
  for (let i = 1; i <= steps; ++i) {
    await page.touchscreen.touchMove(fromX + ((toX - fromX) * i) / steps, fromY + ((toY - fromY) * i) / steps);
    await sleep(16);
  }
  await page.touchscreen.touchEnd();
}

// The frames drawn and the song heard over `ms`.
async function pace(page, ms) {
  const from = { words: await words(page), song: await page.evaluate(() => self.morvane.songSeconds()) };
  await sleep(ms);
  const to = { words: await words(page), song: await page.evaluate(() => self.morvane.songSeconds()) };
  return {
    frames: to.words.frames_drawn - from.words.frames_drawn,
    published: to.words.frames_published - from.words.frames_published,
    song: to.song - from.song,
    loud: to.words.sound_loud - from.words.sound_loud,
  };
}

// Lighthouse's mobile preset slows the processor 4 times, which makes a
// mid-tier phone of a high-end desktop, whose benchmark index Lighthouse
// puts at 1,500 to 2,000; on another machine, as on this one when others
// keep it busy, it asks for the slowdown to be scaled to the machine's
// index, so that the phone it stands for stays the same.
const presetSlowdown = 4;
const presetMachineIndex = 1750;

// One run of Lighthouse on the page with its mobile preset, the processor's
// slowdown scaled to this machine's speed as it is measured just before:
// the scores of its categories, out of 100.
async function lighthouseRun() {
  const { browser, close } = await launch();
  try {
    const blank = await browser.newPage();
    const indices = [];
    for (let i = 0; i < 3; ++i) indices.push(await blank.evaluate(pageFunctions.computeBenchmarkIndex));
    await blank.close();
    const index = indices.sort((a, b) => a - b)[1];
    const cpuSlowdownMultiplier = (presetSlowdown * index) / presetMachineIndex;
    const port = Number(new URL(browser.wsEndpoint()).port);
    const { lhr } = await lighthouse(server.address, { port, logLevel: 'error', output: 'json', throttling: { cpuSlowdownMultiplier } });
    const scores = Object.fromEntries(Object.values(lhr.categories).map(({ id, score }) => [id, Math.round(score * 100)]));
    const short = Object.values(lhr.audits)
      .filter(({ score, scoreDisplayMode }) => scoreDisplayMode !== 'informative' && score !== null && score < 1)
      .map(({ id, displayValue }) => `${id}${displayValue ? ` (${displayValue})` : ''}`);
    const metrics = ['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time', 'cumulative-layout-shift', 'speed-index']
      .map((id) => `${id} ${lhr.audits[id].displayValue}`);
    console.log(`Lighthouse ${lhr.lighthouseVersion}: ${JSON.stringify(scores)}; ${metrics.join(', ')}; this machine's ` +
      `benchmark index ${index.toFixed(0)} before, ${lhr.environment.benchmarkIndex.toFixed(0)} during, the processor slowed ` +
      `${cpuSlowdownMultiplier.toFixed(2)} times; below full marks: ${short.join(', ') || 'none'}`);
    return { scores };
  } finally {
    await close();
  }
}

describe('the page on a phone and as a link', { skip }, () => {
  test('on a phone: a tap starts, drags steer, swipes keep the show, the screen stays on, a frozen page plays on, the Escape control ends it', async () => {
    // Sound as a phone's browser allows it: only after the viewer's tap.
    const { browser, close } = await launch();
    try {
      const { page, lines } = await onPhone(browser, `${server.address}?seed=7`);
      const start = await page.evaluate(() => document.getElementById('start-hint').textContent);
      assert.equal(start, 'Tap to start');
      // Upright, the picture fills the phone's width.
      const picture = await box(page, '#screen');
      assert.ok(picture.width > phone.width - 1 && picture.width <= phone.width, `the picture is ${picture.width} wide`);
      await shootBothWays(page, 'start', '#start');

      const tapped = performance.now();
      await page.touchscreen.tap(phone.width / 2, phone.height / 2);
      await lineMatching(lines, /^morvane: sunrise/, { after: tapped });
      assert.equal(await page.$eval('#escape', (button) => button.textContent), 'End');
      assert.deepEqual(await keysTyped(page), {}, 'the tap that started the show steered it');
      await page.waitForFunction(() => self.morvane.screenKeptOn(), { timeout: 5000 });

      // Across turns as Left and Right, up and down zooms as Up and Down:
      // a key a 32nd of the picture's width.
      const step = picture.width / 32;
      const middle = [phone.width / 2, phone.height / 2];
      await drawFinger(page, middle, [middle[0] + 5.5 * step, middle[1]]);
      await drawFinger(page, middle, [middle[0], middle[1] - 3.5 * step]);
      await drawFinger(page, middle, [middle[0] - 2.5 * step, middle[1] + 1.5 * step]);
      assert.deepEqual(await keysTyped(page), { [VK.ArrowRight]: 5, [VK.ArrowUp]: 3, [VK.ArrowLeft]: 2, [VK.ArrowDown]: 1 });
      await page.waitForFunction(() => {
        const w = self.morvane.words();
        return w.keys_taken === 11 && w.keys_written === 11;
      }, { timeout: 2000 });

      // Swipes across the whole picture, as to go back or forward, and a pull down.
      const address = page.url();
      for (const [from, to] of [[[5, middle[1]], [phone.width - 5, middle[1]]], [[phone.width - 5, middle[1]], [5, middle[1]]], [[middle[0], 120], [middle[0], phone.height - 20]]])
        await drawFinger(page, from, to, 20);
      await sleep(500);
      assert.equal(page.url(), address);
      assert.equal(await state(page), 'running');
      assert.deepEqual(await page.evaluate(() => [scrollX, scrollY, visualViewport.scale]), [0, 0, 1]);
      await shootBothWays(page, 'sunrise', '#show');

      // Another app in front, and the page frozen there for ten seconds, as
      // a phone freezes a page in the background; then the page again.
      const session = await page.createCDPSession();
      const before = await page.evaluate(() => self.morvane.songSeconds());
      const other = await browser.newPage();
      await other.bringToFront();
      await session.send('Page.setWebLifecycleState', { state: 'frozen' });
      await sleep(10_000);
      await session.send('Page.setWebLifecycleState', { state: 'active' });
      await page.bringToFront();
      await other.close();
      await sleep(200);
      const resumed = await pace(page, 2000);
      const song = await page.evaluate(() => self.morvane.songSeconds());
      console.log(`frozen for 10 s: the song went from ${before.toFixed(2)} s to ${song.toFixed(2)} s; then in 2 s ` +
        `${resumed.published} frames made, ${resumed.frames} drawn, ${resumed.song.toFixed(2)} s of the song, ${resumed.loud} frames loud`);
      assert.ok(resumed.published <= 2 * 62 && resumed.frames > 60, `${resumed.frames} frames drawn, ${resumed.published} made in 2 s`);
      assert.ok(resumed.song > 1.5 && resumed.loud > 0, 'the song did not play on with its sound');
      assert.ok(await page.evaluate(() => self.morvane.screenKeptOn()), 'the screen is not kept on after the freeze');

      // The Escape control, within a finger's reach.
      const escape = await box(page, '#escape');
      assert.ok(escape.width >= 44 && escape.height >= 44, `the Escape control is ${escape.width}×${escape.height}`);
      await page.touchscreen.tap(escape.x + escape.width / 2, escape.y + escape.height / 2);
      await page.waitForFunction(() => self.morvane.state === 'ended', { timeout: 5000 });
      assert.equal((await keysTyped(page))[VK.Escape], 1);
      assert.equal(await page.evaluate(() => self.morvane.screenKeptOn()), false);
      // The browser's swipes are the browser's again.
      assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('stage')).touchAction), 'auto');
      await shootBothWays(page, 'ended', '#ended');
    } finally {
      await close();
    }
  });

  test('after a first visit the page plays with the network gone, a new build replacing the one kept; its manifest makes it installable', async () => {
    // The zip's page on a host of its own, to be given a new build and then shut down.
    const folder = mkdtempSync(join(tmpdir(), 'morvane-host-'));
    cpSync(join(build, 'morvane-web'), folder, { recursive: true });
    const host = await serve(folder, { headers: true });
    const { browser, close } = await launch();
    try {
      const { page, lines } = await onPhone(browser, host.address);
      // The service worker has kept the build's files once it controls the page.
      await page.waitForFunction(() => Boolean(navigator.serviceWorker.controller), { timeout: 30_000 });
      const session = await page.createCDPSession();
      const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const manifest = await session.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, []);

      // A new build served: its worker keeps its files instead, and the
      // page, its show not begun, loads itself again with them.
      const worker = join(folder, 'service-worker.js');
      const built = readFileSync(worker, 'utf8');
      const version = built.match(/version: '([0-9a-f]+)'/)[1];
      writeFileSync(worker, built.replace(`version: '${version}'`, `version: '${version}0'`));
      const page2 = join(folder, 'index.html');
      writeFileSync(page2, readFileSync(page2, 'utf8').replace('<title>', '<meta name="build" content="new">\n  <title>'));
      const reloaded = page.waitForNavigation({ waitUntil: 'load' });
      await page.evaluate(() => navigator.serviceWorker.getRegistration().then((registration) => registration.update()));
      await reloaded;
      await page.waitForFunction(() => self.morvane?.state === 'start', { timeout: 30_000 });
      assert.equal(await page.$eval('meta[name="build"]', (meta) => meta.content), 'new');
      assert.deepEqual(await page.evaluate(() => caches.keys()), [`morvane-${version}0`]);

      host.server.close();
      host.server.closeAllConnections();
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction(() => self.morvane?.state === 'start', { timeout: 30_000 });
      const tapped = performance.now();
      await page.touchscreen.tap(phone.width / 2, phone.height / 2);
      await lineMatching(lines, /^morvane: sunrise/, { after: tapped });
      await page.waitForFunction(() => self.morvane.words().frames_drawn > 30 && self.morvane.words().sound_loud > 0, { timeout: 10_000 });
    } finally {
      await close();
      host.server.close();
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test('Lighthouse on its mobile preset, the page sent compressed: performance at least 95, the rest 100', async () => {
    // Lighthouse estimates a phone from what this machine does, and a run
    // varies with what else the machine does meanwhile (a burst of other
    // work makes the page's tasks look long): where a run falls short, up
    // to two more are made.
    const runs = [];
    do runs.push(await lighthouseRun());
    while (runs.at(-1).scores.performance < 95 && runs.length < 3);
    assert.ok(runs.at(-1).scores.performance >= 95, `performance ${runs.map((run) => run.scores.performance).join(', ')}`);
    for (const { scores } of runs)
      assert.deepEqual({ ...scores, performance: 100 }, { performance: 100, accessibility: 100, 'best-practices': 100, seo: 100 });
  });

});
