// Debian's Chromium, headless, driven by puppeteer-core, for the page's
// tests: started on a fresh profile with nothing that would reach out of
// this machine, sound allowed without a gesture only where a test asks;
// a phone's screen; and axe-core's look at the page's accessibility.
import { mkdtemp, rm } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

export const chromium = process.env.MORVANE_CHROMIUM ?? '/usr/bin/chromium';

export function chromiumMissing() {
  return existsSync(chromium) ? null : `no Chromium at ${chromium}`;
}

// A browser with a profile of its own, and its close, which removes it;
// `args` adds switches of Chromium's.
export async function launch({ autoplay = false, args: extra = [] } = {}) {
  const profile = await mkdtemp(join(tmpdir(), 'morvane-chromium-'));
  const args = [
    '--headless',
    '--no-sandbox',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-default-apps',
    '--mute-audio',
    `--user-data-dir=${profile}`,
    '--window-size=1280,1024',
  ];
  if (autoplay) args.push('--autoplay-policy=no-user-gesture-required');
  args.push(...extra);
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args,
    defaultViewport: { width: 1280, height: 1024 },
    protocolTimeout: 120_000,
  });
  return {
    browser,
    async close() {
      await browser.close().catch(() => {});
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// A page whose console lines are kept as they come, each with the time it
// came at (performance.now() of this process, in ms).
export async function openPage(browser, address) {
  const page = await browser.newPage();
  const lines = [];
  page.on('console', (message) => lines.push({ at: performance.now(), text: message.text() }));
  page.on('pageerror', (error) => lines.push({ at: performance.now(), text: `page error: ${error.message}` }));
  await page.goto(address, { waitUntil: 'load' });
  return { page, lines };
}

// Waits until a console line matches `pattern`, and returns it.
export async function lineMatching(lines, pattern, { timeout = 30_000, after = 0 } = {}) {
  const until = performance.now() + timeout;
  for (;;) {
    const line = lines.find((l) => l.at >= after && pattern.test(l.text));
    if (line) return line;
    if (performance.now() > until)
      throw new Error(`no console line like ${pattern} within ${timeout} ms; the page said:\n` +
        lines.map((l) => `  ${l.text}`).join('\n'));
    await new Promise((done) => setTimeout(done, 20));
  }
}

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// A phone held upright, as Chromium emulates one: 412×915 CSS pixels of
// 2.625 device pixels each, with touch; turned, it is landscape.
export const phone = { width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };
export const phoneTurned = { ...phone, width: phone.height, height: phone.width, isLandscape: true };
export const phoneAgent =
  'Mozilla/5.0 (Linux; Android 14; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Mobile Safari/537.36';

// What axe-core finds wrong with the page as it is now, one line a rule.
const axeScript = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
export async function axeViolations(page) {
  await page.addScriptTag({ path: axeScript });
  return page.evaluate(async () => {
    const { violations } = await self.axe.run(document);
    return violations.map(({ id, help, nodes }) => `${id}: ${help} (${nodes.map((n) => n.target.join(' ')).join(', ')})`);
  });
}
