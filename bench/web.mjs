// The web build's figures in one run, on the machine at hand:
//
//   node bench/web.mjs [--rounds N] [--no-show]
//
// - the zoomer's frame and the title's colour frame in WebAssembly under node
//   beside the same frames native, with the fastest and with the plain
//   versions of the hot loops (web_frames), the two taking turns: each
//   frame's median and minimum over every repetition, on the clock;
// - the page's size as a host sends it, gzip-compressed;
// - in headless Chromium: the time from opening the page until the program
//   is compiled, ready to be made; from the viewer's key to the first frame
//   (the program made then), and from a click after the pointer moved over
//   the page (the program made as it moved); and both together for a viewer
//   who presses at once;
// - the processor time of the browser and of the page's own process over the
//   whole show, in steps of 5 seconds (left out with --no-show: the show
//   takes 4½ minutes).
//
// It needs build/ (bench/web_frames, the program) and build-web/ (tools/web.sh
// --test builds both and installs the browser's driver in tests/web/).
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { join, resolve } from 'node:path';
import { launch, lineMatching, openPage, sleep } from '../tests/web/browser.mjs';
import { serve } from '../tests/web/server.mjs';

const root = resolve(import.meta.dirname, '..');
const native = resolve(root, process.env.MORVANE_HOST_BUILD ?? 'build');
const web = resolve(root, process.env.MORVANE_WEB_BUILD ?? 'build-web');
const args = process.argv.slice(2);
const rounds = args.includes('--rounds') ? Number(args[args.indexOf('--rounds') + 1]) : 4;
const wholeShow = !args.includes('--no-show');

const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

// ---- The frames ----------------------------------------------------------

function frames() {
  const times = {}; // name → { native: [], web: [] }
  const options = ['--benchmark_format=json', '--benchmark_repetitions=5', '--benchmark_min_time=0.2'];
  const programs = {
    native: [join(native, 'bench/web_frames'), options],
    web: ['node', ['--no-experimental-fetch', join(web, 'bench/web_frames.js'), ...options]],
  };
  console.log(`== frames, native and in WebAssembly under node, taking turns (${rounds} rounds); load ${load()}`);
  for (let round = 0; round < rounds; ++round)
    for (const [where, [command, commandArgs]] of Object.entries(programs)) {
      const run = spawnSync(command, commandArgs, { encoding: 'utf8', maxBuffer: 1 << 26 });
      if (run.status !== 0) throw new Error(`${command} failed: ${run.stderr}`);
      const json = JSON.parse(run.stdout.slice(run.stdout.indexOf('{')));
      for (const b of json.benchmarks) {
        if (b.run_type !== 'iteration') continue;
        const name = b.run_name.replace(/\/real_time$/, '');
        ((times[name] ??= { native: [], web: [] })[where]).push(b.real_time);
      }
      process.stdout.write('.');
    }
  console.log(`\nload ${load()}`);
  const figure = (name, where) => times[name] && { median: median(times[name][where]), min: Math.min(...times[name][where]) };
  const cell = (f) => (f ? `${f.median.toFixed(1).padStart(7)} (${f.min.toFixed(1).padStart(6)})` : ''.padStart(16));
  console.log(`${''.padEnd(26)} ${'native fastest'.padStart(16)} ${'native plain'.padStart(16)} ${'WebAssembly'.padStart(16)}   WebAssembly ÷ native plain`);
  console.log(`${''.padEnd(26)} ${'µs, median (min)'.padStart(16)}`);
  const rows = [
    ['plain frame copy', 'plain_frame_copy', 'plain_frame_copy'],
    ['zoomer frame', 'zoomer_frame/plain:0/letters:0', 'zoomer_frame/plain:1/letters:0'],
    ['zoomer frame with letters', 'zoomer_frame/plain:0/letters:1', 'zoomer_frame/plain:1/letters:1'],
    ['title colour frame', 'title_colour_frame/plain:0', 'title_colour_frame/plain:1'],
  ];
  for (const [label, fastest, plain] of rows) {
    const wasm = figure(plain, 'web');
    const ratio = wasm && `${(wasm.median / figure(plain, 'native').median).toFixed(2)} × (min ${(wasm.min / figure(plain, 'native').min).toFixed(2)} ×)`;
    const goal = label === 'plain frame copy' ? '' : '   goal ≤ 2 ×';
    console.log(`${label.padEnd(26)} ${cell(figure(fastest, 'native'))} ${cell(figure(plain, 'native'))} ${cell(wasm)}   ${ratio}${goal}`);
  }
}

// ---- The page's size ------------------------------------------------------

function size() {
  const folder = join(web, 'morvane-web');
  let raw = 0, compressed = 0;
  console.log('\n== the page as a host sends it (gzip -9)');
  for (const file of readdirSync(folder).sort()) {
    const bytes = readFileSync(join(folder, file));
    const gz = gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    compressed += gz;
    console.log(`${file.padEnd(22)} ${String(bytes.length).padStart(9)} bytes ${String(gz).padStart(9)} gzip-compressed`);
  }
  console.log(`${'all'.padEnd(22)} ${String(raw).padStart(9)} bytes ${String(compressed).padStart(9)} gzip-compressed (${(compressed / 1e6).toFixed(2)} MB; goal ≤ 3 MB)`);
}

// ---- The start -------------------------------------------------------------

// In a browser that runs already, as a viewer's does: each time in a fresh
// context of its own, so that nothing of the page is kept from before.
async function start(server) {
  console.log('\n== the start in headless Chromium, on 127.0.0.1 (goal: first frame < 1 s)');
  const samples = { ready: [], key: [], click: [], both: [] };
  const { browser, close } = await launch({ autoplay: true });
  try {
    for (let i = 0; i < 6; ++i) {
      // A key at once; a key after a second's look; a click after a second
      // in which the pointer moved over the page (which makes the program).
      for (const viewer of ['both', 'key', 'click']) {
        const context = await browser.createBrowserContext();
        try {
          const page = await context.newPage();
          await page.goto(server.address, { waitUntil: 'domcontentloaded' });
          await page.waitForFunction(() => self.morvane?.state === 'start', { polling: 5 });
          if (viewer !== 'both') {
            // The program compiled, as when the viewer looks first.
            await page.waitForFunction(() => self.morvane.compiled(), { polling: 5 });
            samples.ready.push(await page.evaluate(() => performance.now()));
            if (viewer === 'click') await page.mouse.move(640, 500, { steps: 5 });
            await sleep(1000);
          }
          if (viewer === 'click') await page.mouse.click(640, 500);
          else await page.keyboard.press('Enter');
          await page.waitForFunction(() => self.morvane.firstFrameMs() !== null, { polling: 5, timeout: 30_000 });
          if (viewer === 'both') samples.both.push(await page.evaluate(() => performance.now()));
          else samples[viewer].push(await page.evaluate(() => self.morvane.firstFrameMs()));
        } finally {
          await context.close();
        }
      }
    }
  } finally {
    await close();
  }
  const line = (label, values) =>
    console.log(`${label.padEnd(58)} median ${median(values).toFixed(0)} ms (min ${Math.min(...values).toFixed(0)}, max ${Math.max(...values).toFixed(0)})`);
  line('opening the page to the program compiled', samples.ready);
  line('the key to the first frame, the program compiled', samples.key);
  line('the click to the first frame, the pointer moved before', samples.click);
  line('opening the page, a key at once, to the first frame', samples.both);
}

// ---- Processor time over the show -------------------------------------------

const ticks = 100; // USER_HZ
function processTree(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const all = [];
  const walk = (p) => {
    all.push(p);
    for (const c of children.get(p) ?? []) walk(c);
  };
  walk(pid);
  return all;
}
function cpuSeconds(pids) {
  let sum = 0;
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      sum += Number(fields[11]) + Number(fields[12]);
    } catch {
      // gone meanwhile
    }
  }
  return sum / ticks;
}
const isRenderer = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
  } catch {
    return false;
  }
};

async function show(server) {
  console.log('\n== processor time over the whole show, in 5-second steps (% of one processor)');
  console.log('   (headless Chromium draws without a graphics processor: its compositing is counted too)');
  const { browser, close } = await launch({ autoplay: true });
  try {
    const { page, lines } = await openPage(browser, server.address);
    await page.waitForFunction(() => self.morvane?.state === 'start');
    const tree = () => processTree(browser.process().pid);
    await page.keyboard.press('Enter');
    await lineMatching(lines, /^morvane: sunrise/);
    let before = { at: performance.now(), all: cpuSeconds(tree()), page: cpuSeconds(tree().filter(isRenderer)) };
    const steps = [];
    while ((await page.evaluate(() => self.morvane.state)) !== 'ended') {
      await sleep(5000);
      const now = { at: performance.now(), all: cpuSeconds(tree()), page: cpuSeconds(tree().filter(isRenderer)) };
      const seconds = (now.at - before.at) / 1000;
      const scene = [...lines].reverse().find((l) => /^morvane: [a-z]/.test(l.text))?.text.split(' ')[1] ?? '';
      const step = { song: await page.evaluate(() => self.morvane.songSeconds()), scene, all: (now.all - before.all) / seconds, page: (now.page - before.page) / seconds };
      steps.push(step);
      console.log(`${step.song.toFixed(0).padStart(4)} s  ${step.scene.padEnd(13)} browser ${(step.all * 100).toFixed(0).padStart(3)} %   page ${(step.page * 100).toFixed(0).padStart(3)} %`);
      before = now;
    }
    const most = (key) => Math.max(...steps.map((s) => s[key]));
    console.log(`most in a step: browser ${(most('all') * 100).toFixed(0)} %, page ${(most('page') * 100).toFixed(0)} % (the desktop's goal: no step above 20 %); load ${load()}`);
  } finally {
    await close();
  }
}

frames();
size();
const { server, address } = await serve(web, { headers: true });
try {
  await start({ address });
  if (wholeShow) await show({ address });
} finally {
  server.close();
}
