// The web page in a real browser (Debian's Chromium, headless) against the
// page as scripts/web.sh builds it, served from 127.0.0.1:
//   - a frame script drawn by the page gives the canvas pixels that
//     `vexmorine render --png --at` gives for the same script, byte for byte;
//   - the stand-in, decoded by the browser and drawn at 30 frames a second,
//     gives the pixels of `vexmorine render --music --fps 30 --png --at`,
//     and so does a short track that plays over and over, its level found
//     by the page's own scan;
//   - after a click, the stand-in plays: the AudioContext runs, the frames
//     light up and the title counts the frame rate;
//   - a dropped file the browser cannot decode gives a message and the show
//     goes on with its music; a dropped file it can decode drives the show.
//
// WEB_PAGE names the page's folder (build/web), VEXMORINE the native program
// (build/src/app/vexmorine), CHROMIUM the browser (/usr/bin/chromium).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, openShow } from './browser.mjs';
import { serveFolder } from './static_server.mjs';
import { canvasRgb, litShare, pngRgb } from './pictures.mjs';
import { wav } from './sounds.mjs';

const repository = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const pageFolder = process.env.WEB_PAGE ?? join(repository, 'build/web');
const vexmorine = process.env.VEXMORINE ?? join(repository, 'build/src/app/vexmorine');
// Every wait is for an event (a message, a state, a title), bounded
// generously for a loaded machine: a passing test never waits that long.
const generous = 60000;

// Frames at 4 per second over the whole show, every bin 0..10 swinging
// between 0 and 1 at its own pace: every segment, lit and dark cells.
function frameScript() {
  const lines = ['# show_time, then bins 0 to 10'];
  for (let k = 0; k <= 4 * 470; k++) {
    const values = [];
    for (let bin = 0; bin <= 10; bin++) values.push((0.5 + 0.5 * Math.sin(k * 0.37 + bin * 1.3)).toFixed(4));
    lines.push(`${(k / 4).toFixed(2)} ${values.join(' ')}`);
  }
  return lines.join('\n') + '\n';
}

function sineWav() {
  return wav(1, 1, (i) => 0.5 * Math.sin((2 * Math.PI * 440 * i) / 44100));
}

// 7.5 s of stereo in the bands the show reads (200 Hz on the left, 350 Hz on
// the right), 2.5 s loud, 2.5 s 30 dB quieter, 2.5 s of beats: the level has
// to follow, and the track plays three times before 20 s.
function shortTrackWav() {
  const rate = 44100;
  return wav(2, 7.5, (i, c) => {
    const t = i / rate;
    const loudness = t < 2.5 ? 0.6 : t < 5 ? 0.02 : 0.6 * (0.5 + 0.5 * Math.cos(2 * Math.PI * 2 * t));
    return loudness * Math.sin(2 * Math.PI * (c === 0 ? 200 : 350) * t);
  });
}

// Drops a file on the page as a viewer's drag and drop does.
function dropFile(page, name, type, bytes) {
  return page.evaluate((fileName, fileType, data) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], fileName, { type: fileType }));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, name, type, Buffer.from(bytes).toString('base64'));
}

let server;
let chromium;
let scratch;

before(async () => {
  server = await serveFolder(pageFolder);
  chromium = await launchChromium();
  scratch = mkdtempSync(join(tmpdir(), 'vexmorine-web-test-'));
});

after(async () => {
  await chromium?.close();
  await server?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

describe('a frame script drawn by the page', () => {
  const script = frameScript();
  let page;
  let errors;
  before(async () => ({ page, errors } = await openShow(chromium.browser, server.url)));
  after(() => page?.close());
  // Times in the first plasmas, the cubes, the middle and the finale.
  for (const time of [20, 70, 205.5, 465]) {
    test(`equals render --png at ${time} s`, async () => {
      const scriptFile = join(scratch, 'frames.txt');
      writeFileSync(scriptFile, script);
      const png = join(scratch, `still_${time}.png`);
      execFileSync(vexmorine, ['render', '--script', scriptFile, '--png', png, '--at', String(time)], { stdio: 'pipe' });
      const drawn = await page.evaluate((text, at) => window.vexmorine.runScript(text, at), script, time);
      assert.equal(drawn, Math.floor(time * 4) + 1);
      const expected = await pngRgb(page, png);
      const actual = await canvasRgb(page);
      assert.equal(actual.length, 640 * 400 * 3);
      const differing = actual.findIndex((byte, i) => byte !== expected[i]);
      assert.equal(differing, -1, `first differing byte at ${differing} (pixel ${Math.floor(differing / 3)})`);
      assert.ok((await litShare(page)) > 0, 'the still is not all black');
      assert.deepEqual(errors, []);
    });
  }
});

// 3 s at 30 frames a second of a strobe: every bin 0..10 at 0.9 for 0.1 s,
// then at 0 for 0.1 s.
function strobeScript() {
  const lines = ['# show_time, then bins 0 to 10'];
  for (let k = 0; k <= 90; k++) {
    const level = Math.floor(k / 3) % 2 === 0 ? '0.9000' : '0.0000';
    lines.push(`${(k / 30).toFixed(4)} ${Array(11).fill(level).join(' ')}`);
  }
  return lines.join('\n') + '\n';
}

describe('the Calm switch', () => {
  test('the word before play stands beside it; calm, the page draws render --calm\'s pixels; the choice is kept',
       async () => {
    const { page, errors } = await openShow(chromium.browser, server.url);
    try {
      assert.equal(await page.$eval('#flash-note', (note) => (note.hidden ? '' : note.textContent)),
                   'The show has flashing light: Calm avoids it.');
      assert.equal(await page.evaluate(() => window.vexmorine.calm()), false);
      await page.click('#calm');
      assert.equal(await page.evaluate(() => window.vexmorine.calm()), true);
      assert.equal(await page.$eval('#flash-note', (note) => note.hidden), true);

      const script = strobeScript();
      const scriptFile = join(scratch, 'strobe.txt');
      writeFileSync(scriptFile, script);
      const png = join(scratch, 'strobe_calm.png');
      execFileSync(vexmorine, ['render', '--script', scriptFile, '--calm', '--png', png, '--at', '2.9'], { stdio: 'pipe' });
      assert.ok((await page.evaluate((text) => window.vexmorine.runScript(text, 2.9), script)) > 0);
      const expected = await pngRgb(page, png);
      const actual = await canvasRgb(page);
      const differing = actual.findIndex((byte, i) => byte !== expected[i]);
      assert.equal(differing, -1, `first differing byte at ${differing} (pixel ${Math.floor(differing / 3)})`);

      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction(() => window.vexmorine !== undefined, { timeout: generous });
      await page.evaluate(() => window.vexmorine.ready);
      assert.equal(await page.evaluate(() => window.vexmorine.calm()), true);
      assert.equal(await page.$eval('#calm', (box) => box.checked), true);
      await page.click('#calm');
      assert.equal(await page.evaluate(() => window.vexmorine.calm()), false);
      assert.deepEqual(errors, []);
    } finally {
      // The other tests share this browser's storage: they draw the designed show.
      await page.evaluate(() => localStorage.removeItem('vexmorine.calm')).catch(() => {});
      await page.close();
    }
  });
});

describe('the stand-in drawn by the page at 30 frames a second', () => {
  let page;
  let errors;
  before(async () => ({ page, errors } = await openShow(chromium.browser, server.url)));
  after(() => page?.close());
  for (const time of [20, 70]) {
    test(`equals render --music --png at ${time} s`, async () => {
      const png = join(scratch, `music_${time}.png`);
      execFileSync(vexmorine, ['render', '--music', join(pageFolder, 'standin.ogg'), '--fps', '30', '--png', png,
                               '--at', String(time)], { stdio: 'pipe' });
      const drawn = await page.evaluate((at) => window.vexmorine.runMusic(30, at), time);
      assert.equal(drawn, time * 30 + 1);
      const expected = await pngRgb(page, png);
      const actual = await canvasRgb(page);
      const differing = actual.findIndex((byte, i) => byte !== expected[i]);
      assert.equal(differing, -1, `first differing byte at ${differing} (pixel ${Math.floor(differing / 3)})`);
      assert.ok((await litShare(page)) > 0.1, 'the still is lit');
      assert.deepEqual(errors, []);
    });
  }
});

describe('a short track dropped on the page, drawn at 30 frames a second', () => {
  let page;
  let errors;
  before(async () => ({ page, errors } = await openShow(chromium.browser, server.url)));
  after(() => page?.close());
  test('plays over and over and equals render --music --png at 20 s, the level read back', async () => {
    const track = join(scratch, 'short.wav');
    writeFileSync(track, shortTrackWav());
    await dropFile(page, 'short.wav', 'audio/wav', readFileSync(track));
    await page.waitForFunction(() => document.getElementById('message').textContent.includes('Now playing short.wav'),
                               { timeout: generous });
    const png = join(scratch, 'short_20.png');
    execFileSync(vexmorine, ['render', '--music', track, '--fps', '30', '--png', png, '--at', '20'], { stdio: 'pipe' });
    // The level goes through the track to 40 s first: the frames up to 20 s
    // read back the gains it gave on the way.
    await page.evaluate(() => window.vexmorine.levelCatchUpCost(40, 1));
    assert.equal(await page.evaluate(() => window.vexmorine.runMusic(30, 20, true)), 20 * 30 + 1);
    const expected = await pngRgb(page, png);
    const actual = await canvasRgb(page);
    const differing = actual.findIndex((byte, i) => byte !== expected[i]);
    assert.equal(differing, -1, `first differing byte at ${differing} (pixel ${Math.floor(differing / 3)})`);
    assert.ok((await litShare(page)) > 0.1, 'the still is lit');
    assert.deepEqual(errors, []);
  });
});

describe('the show with the stand-in', () => {
  let page;
  let errors;
  before(async () => {
    ({ page, errors } = await openShow(chromium.browser, server.url));
    await page.click('#start');
    // The stand-in's first seconds are quiet: wait for the picture to light.
    await page.waitForFunction(() => {
      const canvas = document.getElementById('screen');
      const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let lit = 0;
      for (let i = 0; i < rgba.length; i += 4) if (rgba[i] || rgba[i + 1] || rgba[i + 2]) lit++;
      return lit > rgba.length / 4 / 100;
    }, { timeout: generous, polling: 250 });
  });
  after(() => page?.close());

  test('plays after a click: the audio runs, the frames light up, the title counts', async () => {
    assert.equal(await page.evaluate(() => window.vexmorine.audioState()), 'running');
    assert.equal(await page.evaluate(() => window.vexmorine.state()), 'playing');
    assert.ok(await page.evaluate(() => window.vexmorine.showTime()) > 0);
    await page.waitForFunction(() => /^VexMorine : \u00a0FPS=\d{4}$/.test(document.title), { timeout: generous });
    assert.deepEqual(errors, []);
  });

  test('a dropped file the browser cannot decode: a message, and the show goes on', async () => {
    const before = await page.evaluate(() => window.vexmorine.showTime());
    await dropFile(page, 'broken.ogg', 'audio/ogg', Buffer.from('OggS this is not music at all'));
    await page.waitForFunction(() => document.getElementById('message').textContent.includes('broken.ogg'),
                               { timeout: generous });
    assert.match(await page.$eval('#message', (node) => node.textContent), /Cannot play broken\.ogg.*stand-in/);
    // The show goes on: its time moves past the time of the drop.
    await page.waitForFunction((time) => window.vexmorine.showTime() > time, { timeout: generous }, before);
    assert.equal(await page.evaluate(() => window.vexmorine.state()), 'playing');
    assert.ok((await litShare(page)) > 0);
  });

  test('a dropped file the browser decodes drives the show from its start', async () => {
    await dropFile(page, 'sine.wav', 'audio/wav', sineWav());
    await page.waitForFunction(() => document.getElementById('message').textContent.includes('Now playing sine.wav'),
                               { timeout: generous });
    assert.equal(await page.evaluate(() => window.vexmorine.state()), 'playing');
    assert.ok(await page.evaluate(() => window.vexmorine.showTime()) < 5);
    assert.deepEqual(errors, []);
  });

  test('keys: Space pauses and resumes, Right and Left jump a segment, Up and Down step the level, Esc and q stop; ' +
       'a click on the picture pauses and resumes', async () => {
    const look = () => page.evaluate(() => ({
      state: window.vexmorine.state(),
      audio: window.vexmorine.audioState(),
      time: window.vexmorine.showTime(),
    }));
    // Each key's effect is waited for (in the page, every 20 ms).
    const until = (condition, argument) =>
      page.waitForFunction(condition, { timeout: generous, polling: 20 }, argument);
    // The page's next `count` animation frames: time that passes for a show
    // that runs.
    const animationFrames = (count) => page.evaluate((left) => new Promise((done) => {
      const tick = () => (--left <= 0 ? done() : requestAnimationFrame(tick));
      requestAnimationFrame(tick);
    }), count);
    await page.keyboard.press('Space');
    await until(() => window.vexmorine.state() === 'paused' && window.vexmorine.audioState() === 'suspended');
    const paused = await look();
    await animationFrames(10);
    assert.equal((await look()).time, paused.time, 'the show time holds while paused');
    await page.keyboard.press('Space');
    await until((time) => window.vexmorine.state() === 'playing' && window.vexmorine.showTime() > time, paused.time);

    const inSegment = (segment) => until((s) => {
      const time = window.vexmorine.showTime();
      return time >= window.vexmorine.segmentStart(s) && time < window.vexmorine.segmentStart(s + 1);
    }, segment);
    await page.keyboard.press('ArrowRight');
    await inSegment(1);
    await page.keyboard.press('ArrowRight');
    await until(() => window.vexmorine.showTime() >= window.vexmorine.segmentStart(2));
    await page.keyboard.press('ArrowLeft');
    await inSegment(1);

    const knob = () => page.evaluate(() => window.vexmorine.knob());
    const top = await knob();
    await page.keyboard.press('ArrowDown');
    assert.equal(await knob(), top - 1);
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    assert.equal(await knob(), top, 'the knob stops at its top');
    assert.equal((await look()).state, 'playing');

    // A click on the picture pauses and resumes too.
    await page.click('#screen');
    await until(() => window.vexmorine.state() === 'paused' && window.vexmorine.audioState() === 'suspended');
    await page.click('#screen');
    await until(() => window.vexmorine.state() === 'playing');

    await page.keyboard.press('Escape');
    await until(() => window.vexmorine.state() === 'stopped');
    assert.equal(await page.$eval('#start', (button) => button.hidden), false);
    await page.click('#start');
    await until(() => window.vexmorine.state() === 'playing');
    await page.keyboard.press('q');
    await until(() => window.vexmorine.state() === 'stopped');
  });
});
