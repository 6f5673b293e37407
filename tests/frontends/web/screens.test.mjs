// The web page on any screen, its start, its links to a moment and its
// touch gestures, in a real browser (Debian's Chromium, headless) against
// the page as scripts/web.sh builds it, served from 127.0.0.1:
//   - the picture's place and size on a phone, a tablet and two desktops,
//     the controls under it, and a screenshot at a phone's size that shows
//     the picture;
//   - the progress from the first paint, before any music; the show starts
//     and draws its first frame while the music is still arriving, and
//     waits where it catches up with the decoding;
//   - #t=SECONDS, #t=M:SS and #s=N show the picture that `vexmorine render
//     --music --fps 30 --png --at` gives for that moment, byte for byte, and
//     the show plays on from there; while paused, the address follows;
//   - touches: a tap starts, pauses and resumes, swipes move between
//     segments and step the level, and the hint says so once.
//
// WEB_PAGE names the page's folder (build/web), VEXMORINE the native program
// (build/src/app/vexmorine), CHROMIUM the browser (/usr/bin/chromium).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, openShow } from './browser.mjs';
import { serveFolder } from './static_server.mjs';
import { canvasRgb, firstDifference, litShareOf, pngRgb } from './pictures.mjs';

const repository = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const pageFolder = process.env.WEB_PAGE ?? join(repository, 'build/web');
const vexmorine = process.env.VEXMORINE ?? join(repository, 'build/src/app/vexmorine');
// Every wait is for an event, bounded generously for a loaded machine.
const generous = 60000;
const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

let server;
let chromium;
let scratch;

before(async () => {
  server = await serveFolder(pageFolder);
  chromium = await launchChromium();
  scratch = mkdtempSync(join(tmpdir(), 'vexmorine-screens-test-'));
});

after(async () => {
  await chromium?.close();
  await server?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

function until(page, condition, argument) {
  return page.waitForFunction(condition, { timeout: generous, polling: 20 }, argument);
}

// The boxes of the canvas and the controls, and the page's scrolling width.
function layout(page) {
  return page.evaluate(() => {
    const box = (id) => {
      const { left, top, right, bottom, width, height } = document.getElementById(id).getBoundingClientRect();
      return { left, top, right, bottom, width, height };
    };
    return { canvas: box('screen'), controls: box('controls'), scrollWidth: document.documentElement.scrollWidth };
  });
}

// 3 s of a 16-bit stereo WAV at 44100 Hz: 200 Hz on the left, 350 Hz on
// the right.
function stereoWav() {
  const frames = 3 * 44100;
  const file = Buffer.alloc(44 + 4 * frames);
  file.write('RIFF', 0);
  file.writeUInt32LE(36 + 4 * frames, 4);
  file.write('WAVEfmt ', 8);
  file.writeUInt32LE(16, 16);
  file.writeUInt16LE(1, 20);
  file.writeUInt16LE(2, 22);
  file.writeUInt32LE(44100, 24);
  file.writeUInt32LE(4 * 44100, 28);
  file.writeUInt16LE(4, 32);
  file.writeUInt16LE(16, 34);
  file.write('data', 36);
  file.writeUInt32LE(4 * frames, 40);
  for (let i = 0; i < frames; i++) {
    for (let c = 0; c < 2; c++) {
      file.writeInt16LE(Math.round(16000 * Math.sin((2 * Math.PI * (c ? 350 : 200) * i) / 44100)), 44 + 4 * i + 2 * c);
    }
  }
  return file;
}

// A frame script of the 10 s up to 70 s, 4 frames a second, every bin
// swinging: a lit picture.
const litScript = Array.from({ length: 41 }, (_, k) => {
  const values = Array.from({ length: 11 }, (_, bin) => (0.5 + 0.5 * Math.sin(k * 0.37 + bin * 1.3)).toFixed(4));
  return `${60 + k / 4} ${values.join(' ')}\n`;
}).join('');

describe('the picture on any screen', () => {
  const screens = [
    { name: 'phone 390 x 844, touch', viewport: phone, width: [300, 390] },
    { name: 'tablet 768 x 1024, touch', viewport: { width: 768, height: 1024, deviceScaleFactor: 2, isMobile: true,
                                                     hasTouch: true }, width: [640, 640] },
    // 1280 x 800 does not fit under 768 px: the largest whole multiple that does.
    { name: 'desktop 1366 x 768', viewport: { width: 1366, height: 768 }, width: [640, 640] },
    { name: 'desktop 1920 x 1080', viewport: { width: 1920, height: 1080 }, width: [1280, 1280] },
  ];
  for (const { name, viewport, width } of screens) {
    test(`${name}: the whole picture in the window, ${width[0]} to ${width[1]} px wide, the controls under it`,
         async () => {
      const { page, errors } = await openShow(chromium.browser, server.url, { viewport, until: 'playable' });
      try {
        const { canvas, controls, scrollWidth } = await layout(page);
        assert.ok(canvas.left >= 0 && canvas.top >= 0, `top left at ${canvas.left}, ${canvas.top}`);
        assert.ok(canvas.right <= viewport.width && canvas.bottom <= viewport.height,
                  `bottom right at ${canvas.right}, ${canvas.bottom}`);
        assert.ok(canvas.width >= width[0] && canvas.width <= width[1], `${canvas.width} px wide`);
        assert.ok(Math.abs(canvas.width / canvas.height - 8 / 5) < 0.01, `${canvas.width} x ${canvas.height}`);
        assert.ok(controls.top >= canvas.bottom, 'the controls are under the picture');
        assert.ok(scrollWidth <= viewport.width, `nothing runs off the side (${scrollWidth} px)`);
        assert.deepEqual(errors, []);
      } finally {
        await page.close();
      }
    });
  }

  test('phone: a screenshot shows the picture, every cell pixel a block of its own colour', async () => {
    const { page, errors } = await openShow(chromium.browser, server.url, { viewport: phone, until: 'playable' });
    try {
      assert.equal(await page.evaluate((text) => window.vexmorine.runScript(text, 70), litScript), 41);
      // The picture alone: the start button over it is hidden.
      await page.$eval('#start', (button) => (button.hidden = true));
      const { canvas } = await layout(page);
      const shot = await page.screenshot({ type: 'png' });
      // The screenshot is in device pixels.
      const scale = phone.deviceScaleFactor;
      const box = { x: Math.round(canvas.left * scale), y: Math.round(canvas.top * scale),
                    width: Math.round(canvas.width * scale), height: Math.round(canvas.height * scale) };
      const shown = await pngRgb(page, Buffer.from(shot), box);
      const drawn = await canvasRgb(page);
      assert.ok(litShareOf(drawn) > 0.05, `the still is lit (${litShareOf(drawn)})`);
      // Each picture pixel's colour at the middle of its block on the screen:
      // no blur mixes them (the edges of blocks may fall either way).
      let same = 0;
      for (let y = 0; y < 400; y++) {
        for (let x = 0; x < 640; x++) {
          const sx = Math.floor(((x + 0.5) * box.width) / 640);
          const sy = Math.floor(((y + 0.5) * box.height) / 400);
          const a = 3 * (y * 640 + x);
          const b = 3 * (sy * box.width + sx);
          if (drawn[a] === shown[b] && drawn[a + 1] === shown[b + 1] && drawn[a + 2] === shown[b + 2]) same++;
        }
      }
      assert.ok(same / (640 * 400) > 0.9, `${((100 * same) / (640 * 400)).toFixed(1)}% of the pixels shown as drawn`);
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });
});

describe('the start', () => {
  // The music decoded as it arrives gives the samples of the whole file
  // decoded at once: the stand-in (Ogg Vorbis, in pieces), its first MB (cut
  // inside a page) and a WAV (whole).
  const files = [
    { name: 'the stand-in, in pieces', url: 'standin.ogg', pieces: (count) => count > 10 },
    { name: 'the stand-in cut inside a page, in pieces', url: 'standin.ogg', cut: 1000000, pieces: (count) => count > 2 },
    { name: 'a WAV, whole', wav: true, pieces: (count) => count === 1 },
  ];
  for (const { name, url, cut, wav, pieces } of files) {
    test(`music decoded as it arrives: ${name}, every sample as decoded at once`, async () => {
      const { page, errors } = await openShow(chromium.browser, server.url, { until: 'playable' });
      try {
        const bytes = wav ? Buffer.from(stereoWav()).toString('base64') : null;
        const result = await page.evaluate(async (file, length, data) => {
          const { decodeAsItArrives } = await import('./music_pieces.js');
          const body = async () => {
            if (data) return new Response(Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
            const response = await fetch(file);
            return length ? new Response((await response.arrayBuffer()).slice(0, length)) : response;
          };
          const pieces = [];
          await decodeAsItArrives(await body(), { rate: 44100, firstSeconds: 2, seconds: 30,
                                                  onPiece: (piece) => pieces.push(piece), onBytes: () => {} });
          const whole = await new OfflineAudioContext(2, 1, 44100).decodeAudioData(await (await body()).arrayBuffer());
          let gaps = 0;
          let differing = -1;
          pieces.forEach((piece, i) => {
            if (piece.from !== (i ? pieces[i - 1].to : 0)) gaps++;
            for (let c = 0; c < whole.numberOfChannels && differing < 0; c++) {
              const part = piece.buffer.getChannelData(c);
              const all = whole.getChannelData(c);
              for (let k = 0; k < part.length; k++) {
                if (part[k] !== all[piece.from + k]) {
                  differing = piece.from + k;
                  break;
                }
              }
            }
          });
          return { count: pieces.length, gaps, differing, end: pieces[pieces.length - 1].to, length: whole.length };
        }, url, cut, bytes);
        assert.ok(pieces(result.count), `${result.count} pieces`);
        assert.equal(result.gaps, 0, 'each piece starts where the one before ends');
        assert.equal(result.end, result.length, 'the last piece ends with the track');
        assert.equal(result.differing, -1, `first differing sample at ${result.differing}`);
        assert.deepEqual(errors, []);
      } finally {
        await page.close();
      }
    });
  }

  test('says what it loads from the first paint, and the show starts while the music still arrives', async () => {
    const page = await chromium.browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    try {
      // A slow connection: the stand-in takes many seconds to arrive.
      const session = await page.createCDPSession();
      await session.send('Network.enable');
      await session.send('Network.emulateNetworkConditions',
                         { offline: false, latency: 20, downloadThroughput: 400000, uploadThroughput: 400000 });
      await page.goto(server.url, { waitUntil: 'domcontentloaded', timeout: generous });
      // The page as it is first shown: the progress line is in it.
      const first = await page.$eval('#progress', (line) => ({ shown: !line.hidden && line.offsetHeight > 0,
                                                               text: line.textContent }));
      assert.ok(first.shown, 'the progress line shows');
      assert.match(first.text, /Loading the show|Music: fetched/);
      await page.waitForFunction(() => window.vexmorine !== undefined, { timeout: generous });
      await until(page, () => /Music: fetched [\d.]+ of [\d.]+ MB/.test(document.getElementById('progress-text').textContent));
      await page.evaluate(() => window.vexmorine.playable);
      assert.equal(await page.evaluate(() => window.vexmorine.musicComplete()), false, 'playable before the music is whole');
      await page.click('#start');
      await until(page, () => window.vexmorine.timings.firstFrame !== undefined);
      const timings = await page.evaluate(() => window.vexmorine.timings);
      assert.ok(timings.progress <= timings.playable && timings.playable <= timings.tap && timings.tap <= timings.firstFrame);
      assert.equal(await page.evaluate(() => window.vexmorine.musicComplete()), false,
                   'the first frame before the music is whole');
      assert.equal(await page.evaluate(() => window.vexmorine.state()), 'playing');
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });
});

describe('a show that catches up with the decoding', () => {
  test('waits for the music, as a video does, and goes on once it is there', async () => {
    const page = await chromium.browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    try {
      const session = await page.createCDPSession();
      await session.send('Network.enable');
      const speed = (bytesPerSecond) => session.send('Network.emulateNetworkConditions',
                                                     { offline: false, latency: 20, downloadThroughput: bytesPerSecond,
                                                       uploadThroughput: bytesPerSecond });
      await speed(300000);
      await page.goto(server.url, { waitUntil: 'domcontentloaded', timeout: generous });
      await page.waitForFunction(() => window.vexmorine !== undefined, { timeout: generous });
      await page.evaluate(() => window.vexmorine.playable);
      await page.click('#start');
      await until(page, () => window.vexmorine.state() === 'playing');
      // Far past what has arrived: the show waits, its time held.
      await page.evaluate(() => window.vexmorine.seek(400));
      await until(page, () => window.vexmorine.audioState() === 'suspended' && window.vexmorine.musicDecoded() < 400);
      assert.equal(await page.evaluate(() => window.vexmorine.state()), 'playing');
      assert.ok(Math.abs((await page.evaluate(() => window.vexmorine.showTime())) - 400) < 0.5);
      assert.match(await page.$eval('#progress-text', (node) => node.textContent), /Music: fetched/);
      // The rest arrives: the show goes on from where it waited.
      await speed(-1);
      await until(page, () => window.vexmorine.audioState() === 'running' && window.vexmorine.showTime() > 400.2);
      assert.ok(await page.evaluate(() => window.vexmorine.musicDecoded()) >= 400);
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });
});

describe('links to a moment', () => {
  // segment 4 starts at 59.52 s
  const moments = [
    { fragment: '#t=20', time: 20 },
    { fragment: '#t=1:10', time: 70 },
    { fragment: '#s=4', time: 59.52 },
  ];
  for (const { fragment, time } of moments) {
    test(`${fragment} shows render --music --png --at ${time}, and the show plays on from there`, async () => {
      const png = join(scratch, `moment_${time}.png`);
      execFileSync(vexmorine, ['render', '--music', join(pageFolder, 'standin.ogg'), '--fps', '30', '--png', png,
                               '--at', String(time)], { stdio: 'pipe' });
      const { page, errors } = await openShow(chromium.browser, server.url, { fragment, until: 'playable' });
      try {
        await until(page, () => window.vexmorine.moment()?.drawn === true);
        const expected = await pngRgb(page, png);
        const actual = await canvasRgb(page);
        const differing = firstDifference(actual, expected);
        assert.equal(differing, -1, `first differing byte at ${differing} (pixel ${Math.floor(differing / 3)})`);
        assert.match(await page.$eval('#start', (button) => button.textContent), /^Play from \d+:\d\d$/);

        await page.click('#start');
        await until(page, () => window.vexmorine.timings.firstFrame !== undefined);
        const { firstFrameTime, firstFrameSegment } = await page.evaluate(() => window.vexmorine.timings);
        assert.ok(firstFrameTime >= time && firstFrameTime < time + 5, `the first frame at ${firstFrameTime} s`);
        assert.equal(firstFrameSegment, await page.evaluate((t) => window.vexmorine.segmentAt(t), time));
        assert.deepEqual(errors, []);
      } finally {
        await page.close();
      }
    });
  }

  test('a new fragment on an open page: playing, the show jumps there; stopped, its picture waits for a tap',
       async () => {
    const { page, errors } = await openShow(chromium.browser, server.url, { until: 'playable' });
    try {
      await page.click('#start');
      await until(page, () => window.vexmorine.state() === 'playing');
      await page.evaluate(() => (location.hash = '#s=3'));
      await until(page, () => window.vexmorine.showTime() >= window.vexmorine.segmentStart(2) &&
                              window.vexmorine.segment() === 2);
      await page.keyboard.press('Escape');
      await until(page, () => window.vexmorine.state() === 'stopped');
      await page.evaluate(() => (location.hash = '#t=0:20'));
      await until(page, () => window.vexmorine.moment()?.drawn === true && !document.getElementById('start').hidden);
      assert.equal(await page.$eval('#start', (button) => button.textContent), 'Play from 0:20');
      assert.equal(await page.evaluate(() => window.vexmorine.state()), 'waiting');
      await page.click('#start');
      await until(page, () => window.vexmorine.timings.firstFrameTime >= 20);
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });

  test('while paused the address names the moment shown, and a jump moves it', async () => {
    const { page, errors } = await openShow(chromium.browser, server.url, { until: 'playable' });
    try {
      await page.click('#start');
      await until(page, () => window.vexmorine.showTime() > 0.5);
      await page.keyboard.press('Space');
      await until(page, () => window.vexmorine.audioState() === 'suspended');
      const paused = await page.evaluate(() => [location.hash, window.vexmorine.showTime()]);
      const named = /^#t=(\d+):(\d\d\.\d\d)$/.exec(paused[0]);
      assert.ok(named, `the address ends in ${paused[0]}`);
      assert.ok(Math.abs(Number(named[1]) * 60 + Number(named[2]) - paused[1]) <= 0.01);
      await page.keyboard.press('ArrowRight');
      const next = await page.evaluate(() => window.vexmorine.segmentStart(1));
      await until(page, (start) => location.hash === `#t=0:${start.toFixed(2).padStart(5, '0')}`, next);
      assert.equal(await page.evaluate(() => window.vexmorine.state()), 'paused');
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });
});

describe('touch', () => {
  // A finger from (x, y) moved by (dx, dy), through the DevTools protocol's
  // touch events as a touch screen gives them.
  async function touch(page, session, dx = 0, dy = 0) {
    const { canvas } = await layout(page);
    const x = canvas.left + canvas.width / 2;
    const y = canvas.top + canvas.height / 2;
    await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    if (dx || dy) {
      for (const step of [0.5, 1]) {
        await session.send('Input.dispatchTouchEvent',
                           { type: 'touchMove', touchPoints: [{ x: x + dx * step, y: y + dy * step }] });
      }
    }
    await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  test('a tap starts, pauses and resumes; swipes move between segments and step the level; the hint shows once',
       async () => {
    const { page, errors } = await openShow(chromium.browser, server.url, { viewport: phone, until: 'playable' });
    const session = await page.createCDPSession();
    try {
      const look = () => page.evaluate(() => ({ state: window.vexmorine.state(), knob: window.vexmorine.knob(),
                                                hint: !document.getElementById('hint').hidden }));
      await touch(page, session);
      await until(page, () => window.vexmorine.state() === 'playing');
      assert.equal((await look()).hint, true, 'the hint shows the first time');
      await until(page, () => window.vexmorine.segment() === 0 && window.vexmorine.timings.firstFrame !== undefined);

      await touch(page, session);
      await until(page, () => window.vexmorine.state() === 'paused' && window.vexmorine.audioState() === 'suspended');
      await touch(page, session);
      await until(page, () => window.vexmorine.state() === 'playing');

      // Left: the next segment; right: back.
      await touch(page, session, -150, 10);
      await until(page, () => window.vexmorine.showTime() >= window.vexmorine.segmentStart(1) &&
                              window.vexmorine.segment() === 1);
      await touch(page, session, 150, -10);
      await until(page, () => window.vexmorine.showTime() < window.vexmorine.segmentStart(1) &&
                              window.vexmorine.segment() === 0);

      // Down: a step lower; up: back.
      const top = (await look()).knob;
      await touch(page, session, 5, 120);
      await until(page, (knob) => window.vexmorine.knob() === knob - 1, top);
      await touch(page, session, -5, -120);
      await until(page, (knob) => window.vexmorine.knob() === knob, top);
      assert.equal((await look()).state, 'playing');
      assert.equal((await look()).hint, false, 'the hint goes once the gestures are used');
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }

    // The same browser again: the hint has been shown.
    const again = await openShow(chromium.browser, server.url, { viewport: phone, until: 'playable' });
    try {
      const session2 = await again.page.createCDPSession();
      await touch(again.page, session2);
      await until(again.page, () => window.vexmorine.state() === 'playing');
      assert.equal(await again.page.$eval('#hint', (node) => node.hidden), true, 'no hint the second time');
    } finally {
      await again.page.close();
    }
  });
});
