// Debian's Chromium, headless, for the tests: a fresh profile each time,
// nothing fetched behind the page's back, audio allowed to start without a
// gesture only where a test asks (the others click, as a viewer does).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

export const chromiumPath = process.env.CHROMIUM ?? '/usr/bin/chromium';

// `fakeSound`: a WAV file that Chromium's fake microphone plays over and
// over, the browser's question answered yes, for the tests of listening.
export async function launchChromium({ autoplay = false, fakeSound = null } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'vexmorine-chromium-'));
  const args = [
    '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--mute-audio',
    // A page in the background still gets its animation frames.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
  ];
  if (autoplay) args.push('--autoplay-policy=no-user-gesture-required');
  if (fakeSound) {
    args.push('--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream',
              `--use-file-for-fake-audio-capture=${fakeSound}`);
  }
  const browser = await puppeteer.launch({
    executablePath: chromiumPath,
    headless: true,
    userDataDir: profile,
    args,
  });
  return {
    browser,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens the page (at `fragment`, e.g. "#t=70") in a window of `viewport`
// and waits until the show can start ('playable': its first seconds of
// music are decoded) or until its font and whole music are loaded ('ready').
export async function openShow(browser, url, { viewport = { width: 800, height: 600 }, until = 'ready', fragment = '' } = {}) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url + fragment, { waitUntil: 'load' });
  // Bounded generously for a loaded machine.
  await page.waitForFunction(() => window.vexmorine !== undefined, { timeout: 60000 });
  await page.evaluate((what) => window.vexmorine[what], until);
  return { page, errors };
}
