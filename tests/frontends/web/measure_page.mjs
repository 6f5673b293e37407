// Measures the web page in headless Chromium (not a test: figures for the
// record, printed as text):
//   - milliseconds of wasm per frame in every segment (the page's
//     segmentCosts: the least mean of 60 batches of 10 frames, the loop of
//     build/bench/web/web_frame_bench, whose least of its repetitions is the
//     native counterpart);
//   - the page's weight without the music, gzip-compressed as a static host
//     serves it, and the music's weight;
//   - the start, over STARTS fresh loads (default 3), each tapping play as
//     soon as the page offers it: milliseconds from the navigation to the
//     first paint (which holds the progress line), to the script's first
//     progress, to the first piece of music decoded, to the play button, and
//     to the first frame; and from the tap to the first frame;
//   - milliseconds for the automatic level to go through the stand-in from
//     its start to 465 s (a jump far ahead);
//   - frames per second from requestAnimationFrame over the whole heaviest
//     segment, with the stand-in playing;
//   - screenshots at the given show times, and of the page on a phone, a
//     tablet and a desktop, into SHOTS (when set).
//
//   node tests/frontends/web/measure_page.mjs [build/web]      (SHOTS=folder to save screenshots)
import { readFileSync, mkdirSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { join, resolve } from 'node:path';
import { launchChromium, openShow } from './browser.mjs';
import { serveFolder } from './static_server.mjs';

const folder = resolve(process.argv[2] ?? 'build/web');
const shots = process.env.SHOTS;

const weight = ['index.html', 'show.js', 'page_state.js', 'page_view.js', 'page_music.js', 'page_listen.js', 'listen_worklet.js', 'music_pieces.js', 'vexmorine.js', 'vexmorine.wasm', 'font.psf', 'standin.level']
  .map((name) => gzipSync(readFileSync(join(folder, name)), { level: 9 }).length)
  .reduce((sum, size) => sum + size, 0);
console.log(`page without music, gzip -9: ${weight} bytes`);
const music = readFileSync(join(folder, 'standin.ogg'));
console.log(`music (standin.ogg): ${music.length} bytes, gzip -9: ${gzipSync(music, { level: 9 }).length} bytes`);
const starts = Number(process.env.STARTS ?? 3);

const server = await serveFolder(folder);
const chromium = await launchChromium({ autoplay: true });
try {
  console.log(`browser: ${await chromium.browser.version()}`);
  const figures = [];
  for (let run = 0; run < starts; run++) {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 800, height: 600 });
    await page.goto(server.url, { waitUntil: 'domcontentloaded' });
    await page.waitForFunction(() => window.vexmorine !== undefined, { timeout: 60000 });
    await page.evaluate(() => window.vexmorine.playable);
    await page.click('#start');
    await page.waitForFunction(() => window.vexmorine.timings.firstFrame !== undefined, { timeout: 60000 });
    figures.push(await page.evaluate(() => {
      const paint = performance.getEntriesByName('first-contentful-paint')[0] ?? performance.getEntriesByName('first-paint')[0];
      return { paint: paint?.startTime, ...window.vexmorine.timings };
    }));
    await page.close();
  }
  const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const row = (name, pick) => {
    const values = figures.map(pick);
    console.log(`start, ${name}: median ${median(values).toFixed(0)} ms (${values.map((v) => v.toFixed(0)).join(', ')})`);
  };
  row('navigation to first paint (the progress line)', (f) => f.paint);
  row("navigation to the script's first progress", (f) => f.progress);
  row('navigation to the first piece of music decoded', (f) => f.firstPiece);
  row('navigation to the play button', (f) => f.playable);
  row('navigation to the first frame, tapping play at once', (f) => f.firstFrame);
  row('tap to the first frame', (f) => f.firstFrame - f.tap);
  const { page } = await openShow(chromium.browser, server.url);
  const costs = await page.evaluate(() => window.vexmorine.segmentCosts(60));
  costs.forEach((ms, segment) => console.log(`segment ${segment + 1}: ${ms.toFixed(3)} ms per frame (wasm)`));
  const heaviest = costs.indexOf(Math.max(...costs));
  const catchUp = await page.evaluate(() => window.vexmorine.levelCatchUpCost(465, 5));
  console.log(`the level through the stand-in from its start to 465 s: ${catchUp.toFixed(1)} ms`);

  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.vexmorine !== undefined);
  await page.evaluate(() => window.vexmorine.ready);
  await page.evaluate(() => window.vexmorine.play(0));
  const [start, end] = await page.evaluate((s) => [window.vexmorine.segmentStart(s), window.vexmorine.segmentStart(s + 1)],
                                          heaviest);
  await page.evaluate((s) => {
    window.vexmorine.jump(s);
    window.vexmorine.frameLog.frames.length = 0;
    window.vexmorine.frameLog.recording = true;
  }, heaviest);
  await page.waitForFunction((last) => window.vexmorine.showTime() >= last, { timeout: (end - start + 30) * 1000, polling: 500 },
                             end);
  const frames = await page.evaluate((s) => {
    window.vexmorine.frameLog.recording = false;
    return window.vexmorine.frameLog.frames.filter((frame) => frame.segment === s).map((frame) => frame.timestamp);
  }, heaviest);
  const gaps = frames.slice(1).map((time, i) => time - frames[i]);
  const seconds = (frames[frames.length - 1] - frames[0]) / 1000;
  console.log(`segment ${heaviest + 1} (${start} to ${end} s) played: ${frames.length} frames in ${seconds.toFixed(2)} s, ` +
              `${((frames.length - 1) / seconds).toFixed(1)} frames/s, longest gap ${Math.max(...gaps).toFixed(1)} ms, ` +
              `gaps over 20 ms: ${gaps.filter((gap) => gap > 20).length}`);

  if (shots) {
    mkdirSync(shots, { recursive: true });
    await page.setViewport({ width: 1366, height: 900 });
    // The show ended with the segment above: a new one.
    await page.evaluate(() => window.vexmorine.play(0));
    for (const time of [3, 70, 465]) {
      await page.evaluate((t) => window.vexmorine.seek(Math.max(0, t - 2)), time);
      await page.waitForFunction((t) => window.vexmorine.showTime() >= t, { timeout: 10000, polling: 20 }, time);
      const file = join(shots, `web_${time}s.png`);
      await page.screenshot({ path: file });
      console.log(`screenshot at ${(await page.evaluate(() => window.vexmorine.showTime())).toFixed(2)} s: ${file}`);
    }
    // The page on a phone, a tablet and a desktop, opened on a link to 70 s:
    // the moment's picture under its play button.
    const sizes = {
      phone: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
      tablet: { width: 768, height: 1024, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
      desktop: { width: 1366, height: 768 },
    };
    for (const [name, viewport] of Object.entries(sizes)) {
      const sized = await chromium.browser.newPage();
      await sized.setViewport(viewport);
      await sized.goto(`${server.url}#t=70`, { waitUntil: 'load' });
      await sized.waitForFunction(() => window.vexmorine?.moment()?.drawn, { timeout: 60000, polling: 50 });
      const box = await sized.$eval('#screen', (canvas) => canvas.getBoundingClientRect().toJSON());
      const file = join(shots, `web_${name}.png`);
      await sized.screenshot({ path: file });
      console.log(`screenshot ${viewport.width} x ${viewport.height}: the picture ${box.width} x ${box.height} at ` +
                  `${box.left}, ${box.top}: ${file}`);
      await sized.close();
    }
  }
} finally {
  await chromium.close();
  await server.close();
}
