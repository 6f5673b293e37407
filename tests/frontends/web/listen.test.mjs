// Listening in the page, in Chromium with a fake microphone that plays a
// WAV made here (the browser's question answered yes): the page says what
// it listens to and how to stop, the picture follows the sound (lit while
// it plays), and a second click stops.
//
//   WEB_PAGE=build/web node --test tests/frontends/web/listen.test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, openShow } from './browser.mjs';
import { litShare } from './pictures.mjs';
import { serveFolder } from './static_server.mjs';
import { wav } from './sounds.mjs';

const repository = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const pageFolder = process.env.WEB_PAGE ?? join(repository, 'build/web');
// Every wait is for an event, bounded generously for a loaded machine.
const generous = 60000;

let server;
let chromium;
let scratch;

before(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'vexmorine-listen-test-'));
  // Chords in the bands the show reads (200 and 350 Hz), pulsing twice a
  // second: a sound that lights the picture.
  const sound = join(scratch, 'chords.wav');
  writeFileSync(sound, wav(2, 4, (i) => {
    const t = i / 44100;
    return 0.3 * (0.6 + 0.4 * Math.cos(2 * Math.PI * 2 * t)) * (Math.sin(2 * Math.PI * 200 * t) + Math.sin(2 * Math.PI * 350 * t));
  }));
  server = await serveFolder(pageFolder);
  chromium = await launchChromium({ fakeSound: sound });
});

after(async () => {
  await chromium?.close();
  await server?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

function until(page, condition, argument) {
  return page.waitForFunction(condition, { timeout: generous, polling: 50 }, argument);
}

describe('listening to the microphone', () => {
  test('says what it listens to and how to stop, the picture follows the sound, and stopping ends it', async () => {
    const { page, errors } = await openShow(chromium.browser, server.url, { until: 'playable' });
    try {
      await page.click('#listen-microphone');
      await until(page, () => window.vexmorine.listening() !== null);
      const message = await page.$eval('#message', (node) => node.textContent);
      assert.match(message, /^Listening to .+\. Silence is black\. To stop: Esc, q or "Stop listening"\.$/);
      assert.equal(await page.$eval('#listen-microphone', (button) => button.textContent), 'Stop listening');
      assert.equal(await page.evaluate(() => window.vexmorine.state()), 'playing');
      // The show runs on its own clock and draws with the sound heard.
      await until(page, () => window.vexmorine.showTime() > 1 && window.vexmorine.timings.firstFrame !== undefined);
      await until(page, () => {
        const canvas = document.getElementById('screen');
        const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let lit = 0;
        for (let i = 0; i < rgba.length; i += 4) if (rgba[i] || rgba[i + 1] || rgba[i + 2]) lit++;
        return lit > rgba.length / 4 / 10;
      });
      assert.ok((await litShare(page)) > 0.1);

      await page.click('#listen-microphone');
      await until(page, () => window.vexmorine.listening() === null);
      assert.equal(await page.$eval('#message', (node) => node.textContent), 'Stopped listening.');
      assert.equal(await page.evaluate(() => window.vexmorine.state()), 'stopped');
      assert.equal(await page.$eval('#listen-microphone', (button) => button.textContent), 'Listen: microphone');
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });
});
