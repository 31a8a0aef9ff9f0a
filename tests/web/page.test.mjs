// The page in headless Chromium (run by tools/web.sh --test): the start
// screen; the whole show from a key to its end screen, its pictures judged
// against the desktop program's own frames of the same moments and seed,
// its pace, its sound and the ring it comes through, its scenes on the
// song, Escape in the zoomer, and playing it again; the show's own 60
// frames a second on a display that refreshes faster; the pointer and the
// focus, and Escape in the title; a message box; and the page served
// without the isolating headers, where its service worker makes them, or
// the message that a browser without WebAssembly threads shows (on the
// smallest of phones). axe-core finds nothing wrong with the start screen,
// the end screen, the box or the message.
//
// MORVANE_WEB_BUILD names the page's folder (build-web), MORVANE_WEB_UNPACKED
// the zip's page unpacked (served as a host without headers of its own
// serves it; the page's folder where not given), MORVANE_PROGRAM the desktop
// program that makes the reference frames (build/morvane).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { axeViolations, chromiumMissing, launch, lineMatching, openPage, sleep } from './browser.mjs';
import { judge, readPng, unscale } from './pictures.mjs';
import { serve } from './server.mjs';

const root = resolve(import.meta.dirname, '../..');
const build = resolve(root, process.env.MORVANE_WEB_BUILD ?? 'build-web');
const unpacked = resolve(root, process.env.MORVANE_WEB_UNPACKED ?? build);
const program = resolve(root, process.env.MORVANE_PROGRAM ?? 'build/morvane');
// Screenshots stay here, to be looked at.
const shots = join(build, 'web-test');
const seed = 7;
const skip = chromiumMissing() ?? false;

// An order of the soundtrack: 384 ticks of 2.5 / 130 s.
const orderSeconds = (384 * 2.5) / 130;
// A scene begins when the order it waits for is heard: up to a block of
// the kit's (1024 frames) early, and, looking at the song once a frame, up
// to a frame late, or, in a browser on a busy machine, several (114 ms
// with the Windows show under Wine beside it). A scene off the song is off
// by an order (7.4 s), not by a tenth of a second.
const early = 0.05;
const late = 0.25;

let servers = {};

before(async () => {
  if (skip) return;
  rmSync(shots, { recursive: true, force: true });
  mkdirSync(shots, { recursive: true });
  servers.isolating = await serve(build, { headers: true });
  servers.plain = await serve(unpacked, { headers: false });
});

after(() => {
  for (const { server } of Object.values(servers)) server.close();
});

// The desktop program's frames around moments of the show, with the same
// seed: for each [seconds, spread], every half second (or, with a spread
// of seconds, every second) from `spread` before to `spread` after. A still
// picture needs little spread; a scene that moves at the pace of its frames
// (the fire, the colours, the zoomer) needs seconds of it and many frames,
// so that only what it shows all the while (the logo, the zoomer's frame)
// is judged, and not what its frames happen to share.
function referenceFrames(moments) {
  const folder = mkdtempSync(join(tmpdir(), 'morvane-web-frames-'));
  const files = moments.map(([seconds, spread]) => {
    const step = spread < 1 ? spread : 1;
    const around = [];
    for (let at = seconds - spread; at <= seconds + spread + 1e-9; at += step) around.push([at, join(folder, `${at}.png`)]);
    return around;
  });
  const args = files.flat().flatMap(([at, file]) => ['--shot', String(at), file]);
  const run = spawnSync(program, [...args, '--seed', String(seed)], { encoding: 'utf8' });
  assert.equal(run.status, 0, `${program} --shot ... gave ${run.status}: ${run.stderr}`);
  const frames = files.map((around) => around.map(([, file]) => readPng(file)));
  rmSync(folder, { recursive: true, force: true });
  return frames;
}

// Waits until the page is in `state`, also across the page's loading
// itself once more for its service worker.
async function pageState(page, state, timeout = 30_000) {
  const until = performance.now() + timeout;
  for (;;) {
    try {
      await page.waitForFunction((wanted) => self.morvane?.state === wanted, { timeout: 1000 }, state);
      return;
    } catch (error) {
      if (performance.now() > until) throw error;
    }
  }
}

// Opens the page; the show is not started yet.
async function openShow(browser, { query = `?seed=${seed}`, server = servers.isolating } = {}) {
  const opened = await openPage(browser, server.address + query);
  await pageState(opened.page, 'start');
  return opened;
}

// A key starts the show; resolves once its first scene is on.
async function startShow(page, lines) {
  const pressed = performance.now();
  await page.keyboard.press('Enter');
  await lineMatching(lines, /^morvane: sunrise/, { after: pressed });
}

const words = (page) => page.evaluate(() => self.morvane.words());
const songSeconds = (page) => page.evaluate(() => self.morvane.songSeconds());

async function untilSong(page, seconds) {
  while ((await songSeconds(page)) < seconds) await sleep(20);
}

// The show's picture as the viewer sees it, saved as NAME.png: its pixels
// unscaled from the screen's, and how many of them came out blurred.
async function screenshot(page, name) {
  const rect = await page.evaluate(() => {
    const { x, y, width, height } = document.getElementById('screen').getBoundingClientRect();
    return { x, y, width, height };
  });
  const file = join(shots, `${name}.png`);
  await page.screenshot({ path: file });
  const scale = rect.width / 640;
  assert.ok(Number.isInteger(scale) && rect.height === 480 * scale, `the picture is ${rect.width}×${rect.height}`);
  const shot = readPng(file);
  return { ...unscale(shot, { left: rect.x, top: rect.y, width: 640, height: 480, scale }), shot, rect };
}

function assertLikeFrames(seen, frames, name) {
  const result = judge(seen.picture, frames);
  assert.equal(seen.blurred, 0, `${name}: pixels of the picture are blurred`);
  assert.equal(result.verdict, null, `${name}: ${result.verdict} (the shot is ${join(shots, name)}.png)`);
}

// The page's end screen, with its text.
async function endScreen(page, timeout) {
  await page.waitForFunction(() => self.morvane.state === 'ended', { timeout });
  return page.evaluate(() => document.getElementById('ended-text').textContent);
}

describe('the page in Chromium', { skip }, () => {
  test('the start screen shows the show\'s picture crisply and waits for a click or a key', async () => {
    const { browser, close } = await launch();
    try {
      const { page } = await openShow(browser);
      await sleep(500);
      const start = await page.evaluate(() => ({
        hint: document.getElementById('start-hint').textContent,
        picture: document.querySelector('#start img').naturalWidth,
        canvas: document.getElementById('show').hidden,
        isolated: self.crossOriginIsolated,
      }));
      assert.deepEqual(start, { hint: 'Click or press a key to start', picture: 640, canvas: true, isolated: true });
      assert.deepEqual(await axeViolations(page), []);
      // The picture alone, without the hint and the full-screen button over it.
      await page.evaluate(() => {
        for (const id of ['start-hint', 'full-screen']) document.getElementById(id).hidden = true;
      });
      const seen = await screenshot(page, 'start');
      // 1280×1024: twice the size, black bars above and below.
      assert.deepEqual(seen.rect, { x: 0, y: 32, width: 1280, height: 960 });
      assert.equal(seen.blurred, 0);
      assert.deepEqual(seen.picture.rgb, readPng(join(build, 'start.png')).rgb, 'the start picture is the title as the program shows it');
      for (const y of [0, 31, 992, 1023])
        for (let x = 0; x < 1280; x += 7) assert.deepEqual([...seen.shot.rgb.subarray((y * 1280 + x) * 3, (y * 1280 + x) * 3 + 3)], [0, 0, 0]);
      // The program is compiled by now, and made only when the viewer starts it.
      await page.waitForFunction(() => self.morvane.compiled(), { timeout: 30_000 });
      assert.equal(await words(page), null, 'the program was made before the start');
    } finally {
      await close();
    }
  });

  test('the whole show: its pictures, pace, sound and scenes on the song; Escape in the zoomer; the end screen; playing again', async () => {
    const moments = { sunrise: [1.5, 0.5], 'drop-in': [20, 0.5], fire: [36, 3], colours: [55, 3], zoomer: [90, 3] };
    // The first closing picture, unrolled, 5 seconds into the ending, which
    // begins with the song's order 32 when no Escape cuts the zoomer short.
    const intoEnding = 5;
    const frames = referenceFrames([...Object.values(moments), [32 * orderSeconds + intoEnding, 0.5]]);
    const { browser, close } = await launch({ autoplay: true });
    try {
      const { page, lines } = await openShow(browser);
      await startShow(page, lines);
      // The fewest frames the sound's ring held, apart from the moments in
      // which this test takes and judges a screenshot: the browser's
      // encoding and the judging keep both processors busy then, and the
      // show's threads wait.
      let ringLowest = Infinity;
      const shootAndJudge = async (name, around) => {
        ringLowest = Math.min(ringLowest, await page.evaluate(() => self.morvane.takeSoundLowest()));
        assertLikeFrames(await screenshot(page, name), around, name);
        await sleep(300);
        await page.evaluate(() => self.morvane.takeSoundLowest());
      };

      let i = 0;
      for (const [name, [at]] of Object.entries(moments)) {
        await untilSong(page, at);
        await shootAndJudge(name, frames[i++]);
        if (name === 'colours') {
          // The pace, over five seconds of the title's colours, which draw every frame.
          const from = await words(page);
          const fromAt = performance.now();
          await sleep(5000);
          const to = await words(page);
          const seconds = (performance.now() - fromAt) / 1000;
          const drawn = (to.frames_drawn - from.frames_drawn) / seconds;
          const published = (to.frames_published - from.frames_published) / seconds;
          console.log(`frames a second: ${published.toFixed(1)} made, ${drawn.toFixed(1)} drawn`);
          // Never more than the show's 60; fewer where other programs keep
          // the machine busy, but not half of them, which a wait for two
          // refreshes would make.
          assert.ok(published > 40 && published < 62, `the show made ${published.toFixed(1)} frames a second`);
          assert.ok(drawn > 40 && drawn < 62, `the page drew ${drawn.toFixed(1)} frames a second`);
        }
      }

      // Escape in the zoomer: the closing pictures at once, then the end.
      assert.equal(await page.$eval('#escape', (button) => button.textContent), 'Skip');
      const escaped = performance.now();
      await page.keyboard.press('Escape');
      await lineMatching(lines, /^morvane: ending/, { after: escaped, timeout: 2000 });
      const ending = await songSeconds(page);
      await untilSong(page, ending + intoEnding);
      await shootAndJudge('ending', frames[i]);
      assert.equal(await endScreen(page, 45_000), 'The show has ended.');
      ringLowest = Math.min(ringLowest, await page.evaluate(() => self.morvane.takeSoundLowest()));

      // Each scene began on its order of the song as it was heard.
      const heard = (scene) => Number(lines.find((l) => l.text.startsWith(`morvane: ${scene} at `)).text.match(/at ([0-9.]+) s/)[1]);
      console.log(`scenes at the song's seconds: title ${heard('title')}, zoomer ${heard('zoomer')}`);
      for (const [scene, order] of [['title', 4], ['zoomer', 10]]) {
        assert.ok(heard(scene) >= order * orderSeconds - early && heard(scene) <= order * orderSeconds + late,
          `${scene} began at ${heard(scene)} s of the song, its order ${order} at ${(order * orderSeconds).toFixed(3)} s`);
      }
      const sound = await words(page);
      const lowWater = await page.evaluate(() => self.morvane.soundLowWater());
      const pulls = sound.sound_written / 1024; // the device pulls chunks of 1024 frames
      console.log(`sound: ${sound.sound_read} frames played, ${sound.sound_loud} of them loud, ${sound.sound_missing} missing; ` +
        `the ring held ${ringLowest} frames at the least, its low water mark ${lowWater}; ` +
        `${sound.sound_late_pulls} of ${pulls} chunks pulled as the device's wait ran out`);
      assert.ok(sound.sound_loud > sound.sound_read / 2, 'the song is mostly heard, not silence');
      assert.ok(sound.sound_missing < sound.sound_read / 20, 'the sound had gaps in more than a twentieth of its time');
      // The worklet wakes the device before the ring reaches its mark: the
      // device pulls on that wake, not when its wait runs out. (Where the
      // device's thread waits for a processor, the ring falls below its mark
      // all the same: that is what the mark is for, and the log says how far.)
      assert.ok(lowWater > 0 && sound.sound_late_pulls < pulls / 20, `${sound.sound_late_pulls} chunks were pulled late`);

      // Again from the end screen: a fresh run from the sunrise.
      const again = performance.now();
      await page.click('#again');
      await lineMatching(lines, /^morvane: sunrise at 0\.0/, { after: again });
      await untilSong(page, moments.sunrise[0]);
      assertLikeFrames(await screenshot(page, 'sunrise-again'), frames[0], 'sunrise again');
    } finally {
      await close();
    }
  });
  test('on a display that refreshes faster than 60 times a second, the show keeps its own 60 frames', async (t) => {
    // Without its limit, Chromium refreshes as often as it can draw.
    const { browser, close } = await launch({ autoplay: true, args: ['--disable-frame-rate-limit', '--disable-gpu-vsync'] });
    try {
      const { page, lines } = await openShow(browser);
      await startShow(page, lines);
      // The sunrise's bars, which move at every frame.
      await untilSong(page, 4);
      const refreshes = await page.evaluate(
        () =>
          new Promise((done) => {
            const from = performance.now();
            let count = 0;
            const countOne = () => {
              ++count;
              if (performance.now() - from < 1000) requestAnimationFrame(countOne);
              else done(count / ((performance.now() - from) / 1000));
            };
            requestAnimationFrame(countOne);
          }),
      );
      const from = await words(page);
      const fromAt = performance.now();
      await sleep(4000);
      const to = await words(page);
      const made = (to.frames_published - from.frames_published) / ((performance.now() - fromAt) / 1000);
      console.log(`a display of ${refreshes.toFixed(0)} refreshes a second: ${made.toFixed(1)} frames a second`);
      // A machine kept busy by other programs may not give Chromium the
      // time for a faster display; then there is nothing to see here.
      if (refreshes < 75) {
        t.skip(`Chromium refreshed only ${refreshes.toFixed(0)} times a second on this busy machine`);
        return;
      }
      assert.ok(made > 40 && made < 62, `the show made ${made.toFixed(1)} frames a second`);
    } finally {
      await close();
    }
  });

  test('the pointer shows while another page has the focus; Escape in the title ends the show, after every key', async () => {
    const { browser, close } = await launch({ autoplay: true });
    try {
      const { page, lines } = await openShow(browser);
      await startShow(page, lines);
      // The focus taken and given back, as the activation of the program's window.
      const pointerHidden = () => page.evaluate(() => document.getElementById('stage').classList.contains('no-pointer'));
      await sleep(300);
      assert.equal(await pointerHidden(), true, 'the pointer shows over the show');
      const other = await browser.newPage();
      await other.bringToFront();
      await page.waitForFunction(() => !document.getElementById('stage').classList.contains('no-pointer'), { timeout: 2000 });
      await page.bringToFront();
      await page.waitForFunction(() => document.getElementById('stage').classList.contains('no-pointer'), { timeout: 2000 });
      await other.close();
      await lineMatching(lines, /^morvane: title/, { timeout: 45_000 });
      // Arrows, held long enough to repeat, and the keypad's: each one taken.
      await page.keyboard.down('ArrowLeft');
      await page.keyboard.down('ArrowLeft');
      await page.keyboard.up('ArrowLeft');
      for (const key of ['ArrowUp', 'ArrowRight', 'ArrowDown', 'Numpad4', 'Numpad8']) await page.keyboard.press(key);
      await page.waitForFunction(() => {
        const w = self.morvane.words();
        return w.keys_written === 7 && w.keys_taken === 7;
      }, { timeout: 2000 });
      const escaped = performance.now();
      await page.keyboard.press('Escape');
      assert.equal(await endScreen(page, 5000), 'The show has ended.');
      assert.deepEqual(await axeViolations(page), []);
      await lineMatching(lines, /^morvane: shutdown/, { after: escaped, timeout: 1000 });
      assert.ok(!lines.some((l) => /^morvane: (zoomer|ending)/.test(l.text)), 'the show went on after Escape');
      assert.ok(performance.now() - escaped < 3000, 'the show took long to end');
    } finally {
      await close();
    }
  });

  test('a box is a dialog that the show waits for; Return or Escape closes it and the show ends as after a failure', async () => {
    for (const key of ['Enter', 'Escape']) {
      const { browser, close } = await launch({ autoplay: true });
      try {
        const page = await browser.newPage();
        // A browser that cannot play sound: the show's own failure follows.
        await page.evaluateOnNewDocument(() => {
          AudioWorklet.prototype.addModule = () => Promise.reject(new Error('no sound here'));
        });
        const lines = [];
        page.on('console', (message) => lines.push({ at: performance.now(), text: message.text() }));
        await page.goto(servers.isolating.address, { waitUntil: 'load' });
        await pageState(page, 'start');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => document.getElementById('box').open, { timeout: 20_000 });
        const box = await page.evaluate(() => ({
          caption: document.getElementById('box-caption').textContent,
          text: document.getElementById('box-text').textContent,
        }));
        assert.deepEqual(box, { caption: 'Sound Error', text: 'no sound support detected' });
        if (key === 'Enter') assert.deepEqual(await axeViolations(page), []);
        await lineMatching(lines, /^morvane: Sound Error: no sound support detected$/);
        // The show waits for the box.
        await sleep(500);
        assert.equal(await page.evaluate(() => self.morvane.state), 'running');
        await page.keyboard.press(key);
        assert.equal(await endScreen(page, 5000), 'The show has ended after an error.', key);
        // The keys meant for the box did not reach the show.
        assert.equal(await words(page).then((w) => w.keys_written), 0);
      } finally {
        await close();
      }
    }
  });

  test('served without the isolating headers, the service worker makes them and the show plays', async () => {
    const { browser, close } = await launch({ autoplay: true });
    try {
      const { page, lines } = await openShow(browser, { server: servers.plain });
      const isolation = await page.evaluate(() => ({
        isolated: self.crossOriginIsolated,
        controlled: Boolean(navigator.serviceWorker.controller),
      }));
      assert.deepEqual(isolation, { isolated: true, controlled: true });
      await startShow(page, lines);
      await page.waitForFunction(() => self.morvane.words().frames_drawn > 10, { timeout: 10_000 });
    } finally {
      await close();
    }
  });

  test('a browser that gives no WebAssembly threads gets a message that says what is missing', async () => {
    const { browser, close } = await launch();
    try {
      const page = await browser.newPage();
      // On the smallest of phones, as a browser without service workers, on
      // a host without the headers.
      await page.setViewport({ width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
      await page.setBypassServiceWorker(true);
      await page.goto(servers.plain.address, { waitUntil: 'load' });
      await pageState(page, 'stopped');
      const notice = await page.evaluate(() => ({
        title: document.getElementById('notice-title').textContent,
        text: document.getElementById('notice-text').textContent,
        shown: !document.getElementById('notice').hidden && document.getElementById('start').hidden,
        fits: document.getElementById('notice').scrollHeight <= 640 && document.documentElement.scrollWidth <= 360,
      }));
      assert.equal(notice.title, 'morvane cannot play in this browser.');
      assert.ok(notice.shown);
      assert.ok(notice.fits, 'the message does not fit the screen');
      for (const needed of ['SharedArrayBuffer', 'Cross-Origin-Opener-Policy: same-origin', 'Cross-Origin-Embedder-Policy: require-corp'])
        assert.ok(notice.text.includes(needed), `the message does not name ${needed}: ${notice.text}`);
      assert.deepEqual(await axeViolations(page), []);
    } finally {
      await close();
    }
  });
});
