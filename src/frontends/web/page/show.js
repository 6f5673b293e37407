// The page's front end of the show, its entry module: it plays the music through the Web Audio
// API and, once per animation frame, hands the show (vexmorine.wasm, through
// src/frontends/web/web_entry.cpp) the show time and the 1024 mono samples at 44100 Hz
// that end at the playback position; the show analyses them, draws the
// frame and gives back the 640 x 400 picture, which goes to the canvas as is.
//
// The show time is the music's playback position (the AudioContext's clock
// from where the music was started), so pausing the context holds both.
// Keys, as in the terminal: Esc and q stop, Space pauses and resumes, Right
// and Left jump to the start of the next and the previous segment, the music
// following, Up and Down step the level knob; a click on the picture pauses
// and resumes. On a touch screen: a tap pauses and resumes, a swipe left or right moves a segment on or back, a
// swipe up or down steps the level. The page title is the show's frame-rate
// title.
//
// The start: the page says what it fetches and decodes from its first paint
// (the progress line). The stand-in (standin.ogg) is fetched as a stream and
// decoded in pieces of whole Ogg pages (music_pieces.js), so the show can
// start once its first seconds are decoded; the rest follows while it
// plays. A piece's samples are the very samples of the whole file decoded
// at once, so the show's spectrum is render's all the same.
//
// Music: the stand-in until the user picks or drops a file; anything the
// browser decodes is taken, and a file it cannot decode leaves the show
// going on with the music it had. A track is decoded at 44100 Hz and played
// over and over until the show ends, as `render --music` plays it. The
// show's automatic level follows every sample of that stream from the
// track's start gain: the stand-in's is the native scan's, written beside it
// by scripts/web.sh (standin.level); another track's comes from the same
// scan's excerpts of the samples the browser decoded (a ReplayGain tag is
// not seen: the browser does not give it).
//
// A link to a moment: #t=SECONDS, #t=M:SS or #s=N (the start of segment N,
// counted from 1) shows that moment's picture, as `render --music --fps 30
// --png --at` draws it, and the show plays on from there. While the show is
// paused, the address names the moment shown.
//
// window.vexmorine is the page's handle for tests and measurements.
//
// The page's modules: page_state.js (the one state object, the phases),
// page_view.js (the elements, the lines under the picture, painting),
// page_music.js (the music: fetched, decoded, in the show, on the
// speakers), music_pieces.js (decoding as the music arrives), page_listen.js
// and listen_worklet.js (listening to the microphone or a tab), and this
// one: the frames, playing, links to a moment, touch, keys, and the start.
import createShowModule from './vexmorine.js';
import { analysisRate, heapF32, isRunning, page, Phase } from './page_state.js';
import {
  analyseMusicAt, decodeMusic, decodedAt, decodedUpTo, fetchBytes, handMusicToShow, joinPieces, loadStandIn,
  scanStartGain, showTime, speakers, startMusicAt, stopMusic, updateMusicProgress,
} from './page_music.js';
import { listeningFrameDue, noteListenedSpectrum, startListening, stopListening } from './page_listen.js';
import {
  clock, fileInput, fitCanvas, hideHint, loadFont, paint, progressLine, say, screen, showProgress, showTouchHint,
  stage, startButton,
} from './page_view.js';

// A moment's picture is drawn as render draws it, at 30 frames a second: the
// frames of the last seconds before it bring the afterglow and the beat
// level to where render's are (2 s gave render's very pixels at 20 and 70 s
// of the stand-in, 1 s did not; 3 s leaves a margin).
const momentFps = 30;
const momentLeadSeconds = 3;
// A swipe moves at least this many CSS pixels; a tap at most the tap's.
const swipeLength = 40;
const tapLength = 12;

showProgress('Loading the show: the program, the font and the music…');

// Everything is fetched at once: the program, the font, the stand-in's level
// and the stand-in itself.
const moduleLoading = createShowModule();
const fontLoading = fetchBytes('font.psf');
const levelLoading = fetch('standin.level').then((response) => (response.ok ? response.text() : ''), () => '');
const musicResponse = fetch('standin.ogg');

// ---- Frames ----------------------------------------------------------------

function drawFrame(time) {
  analyseMusicAt(time);
  page.segmentShown = page.wasm._show_next_segment(page.show);
  if (!page.wasm._show_draw_frame(page.show, time, performance.now())) return false;
  paint();
  return true;
}

function tick(timestamp) {
  requestAnimationFrame(tick);
  if (page.phase !== Phase.playing) return;
  if (page.listening && !listeningFrameDue(timestamp)) return;
  const time = Math.fround(showTime());
  // The music is not decoded that far yet (a slow connection): the show
  // waits for it, as a video does.
  if (!decodedAt(time)) {
    if (!page.starved) {
      page.starved = true;
      page.audio.suspend();
      updateMusicProgress();
    }
    return;
  }
  if (page.starved) {
    page.starved = false;
    page.audio.resume();
  }
  if (!drawFrame(time)) {
    end(Phase.ended, 'The end.');
    return;
  }
  if (page.listening) noteListenedSpectrum(timestamp);
  if (page.timings.firstFrame === undefined) {
    page.timings.firstFrame = performance.now();
    page.timings.firstFrameTime = time;
    page.timings.firstFrameSegment = page.segmentShown;
  }
  if (page.frameLog.recording) page.frameLog.frames.push({ timestamp, segment: page.segmentShown });
}

// ---- Playing ---------------------------------------------------------------

// Starts the show at the start of `segment`, or at the moment linked to
// when its picture is on the canvas (the show goes on from it).
async function play(segment = 0) {
  // Not before the show can start, nor before the moment linked to is shown.
  if (page.phase === Phase.loading || (page.phase === Phase.waiting && page.moment && !page.moment.drawn)) return;
  page.timings.tap = performance.now();
  page.timings.firstFrame = undefined;
  if (stopListening()) showListening();
  showFlashNote();
  await speakers().resume();
  hideHint();
  if (page.moment?.drawn && page.phase === Phase.waiting) {
    // The frame after the picture is drawn by the segment that holds the
    // moment, even where the picture's frame was the one before it.
    page.wasm._show_jump_to_segment(page.show, Math.min(page.wasm._show_segment_at(page.moment.time), page.segmentCount - 1));
    startMusicAt(page.moment.time);
  } else {
    page.wasm._show_set_level(page.show, page.music ? page.music.startGainDb : 0, page.knob);
    page.wasm._show_start(page.show, performance.now());
    page.wasm._show_jump_to_segment(page.show, segment);
    startMusicAt(page.wasm._show_segment_start(segment));
  }
  if (page.moment) page.moment.drawn = false;
  startButton.hidden = true;
  page.phase = Phase.playing;
  showTouchHint();
}

function pause() {
  if (page.phase !== Phase.playing) return;
  page.phase = Phase.paused;
  page.audio.suspend();
  followShowInAddress();
}

async function resume() {
  if (page.phase !== Phase.paused) return;
  hideHint();
  page.phase = Phase.playing;
  if (!page.starved) await page.audio.resume();
}

function end(phase, text) {
  if (stopListening()) showListening();
  stopMusic();
  page.phase = phase;
  page.starved = false;
  startButton.textContent = 'Play the show again';
  startButton.hidden = false;
  say(text, true);
}

function jump(segment) {
  if (segment < 0 || segment >= page.segmentCount) return;
  page.wasm._show_jump_to_segment(page.show, segment);
  startMusicAt(page.wasm._show_segment_start(segment));
  followShowInAddress();
}

// Plays on from `seconds`, drawn by the segment that holds it (the last
// from the end of the show on).
function seek(seconds) {
  page.wasm._show_jump_to_segment(page.show, Math.min(page.wasm._show_segment_at(seconds), page.segmentCount - 1));
  startMusicAt(seconds);
  followShowInAddress();
}

// Up and Down: the knob one step; the level at the new knob goes through
// the music from its start, as `render --music --level` would, over the next
// frames, and takes over once it has caught up.
function stepKnob(step) {
  const stepped = Math.min(page.wasm._show_highest_level_knob(), Math.max(page.wasm._show_lowest_level_knob(), page.knob + step));
  if (stepped === page.knob) return;
  page.knob = stepped;
  page.wasm._show_change_level_knob(page.show, page.knob);
  say(`Level ${page.knob}.`, true);
}

function togglePause() {
  if (page.phase === Phase.playing) pause();
  else if (page.phase === Phase.paused) resume();
}

// ---- Calm --------------------------------------------------------------------

// The Calm switch: the show's light changes slowly over large areas, under
// the flash thresholds, for the music and for listening alike. The choice
// is remembered in the browser; the note beside the switch says, before the
// show plays, that the show flashes and that Calm avoids it.
const calmSwitch = document.getElementById('calm');
const flashNote = document.getElementById('flash-note');
const calmKey = 'vexmorine.calm';

function rememberedCalm() {
  try {
    return localStorage.getItem(calmKey) === '1';
  } catch {
    return false;
  }
}

function setCalm(calm) {
  page.calm = calm;
  calmSwitch.checked = calm;
  if (page.wasm) page.wasm._show_set_calm(page.show, calm ? 1 : 0);
  showFlashNote();
  try {
    localStorage.setItem(calmKey, calm ? '1' : '0');
  } catch {
    // Storage refused: the switch holds for this page only.
  }
}

// The note stands beside the switch until the show first plays, unless the
// show is calm.
function showFlashNote() {
  flashNote.hidden = page.calm || page.timings.tap !== undefined;
}

// ---- Listening -------------------------------------------------------------

const listenButtons = {
  microphone: document.getElementById('listen-microphone'),
  tab: document.getElementById('listen-tab'),
};

// The listen buttons say what a click does: listen to their source, or,
// for the one listening, stop.
function showListening() {
  for (const [kind, button] of Object.entries(listenButtons)) {
    const active = page.listening?.kind === kind;
    button.textContent = active ? 'Stop listening' : button.dataset.listen;
    button.hidden = Boolean(page.listening) && !active;
  }
}

// The show follows the sound of `kind` ('microphone' or 'tab') from its
// start, once the browser has asked the person; the page says what it
// listens to and how to stop. A second click on the button stops.
async function listenTo(kind) {
  if (page.phase === Phase.loading) return;
  if (page.listening) {
    end(Phase.stopped, 'Stopped listening.');
    return;
  }
  say(kind === 'tab' ? 'Choose what to share, with its sound…' : 'The browser asks for the microphone…', true);
  let label;
  try {
    label = await startListening(kind, () => end(Phase.stopped, 'The sound shared has ended.'));
  } catch (error) {
    say(`Cannot listen: ${error.message || error.name}. The show goes on with its music.`);
    return;
  }
  page.timings.tap = performance.now();
  page.timings.firstFrame = undefined;
  showFlashNote();
  hideHint();
  page.wasm._show_start(page.show, performance.now());
  page.wasm._show_jump_to_segment(page.show, 0);
  startMusicAt(0);
  if (page.moment) page.moment.drawn = false;
  startButton.hidden = true;
  page.phase = Phase.playing;
  showListening();
  say(`Listening to ${label}. Silence is black. To stop: Esc, q or "Stop listening".`, true);
}

// ---- Links to a moment -----------------------------------------------------

// The show time that an address's fragment names, or null: #t=SECONDS,
// #t=M:SS (seconds may have decimals) or #s=N, the start of segment N
// counted from 1; within the show.
function momentOf(fragment) {
  const time = /^#t=(?:(\d+):)?(\d+(?:\.\d*)?)$/.exec(fragment);
  const segment = /^#s=(\d+)$/.exec(fragment);
  let seconds = null;
  if (time) seconds = Number(time[1] ?? 0) * 60 + Number(time[2]);
  else if (segment && Number(segment[1]) >= 1 && Number(segment[1]) <= page.segmentCount) {
    seconds = page.wasm._show_segment_start(Number(segment[1]) - 1);
  }
  return seconds !== null && seconds < page.wasm._show_length() ? seconds : null;
}

// #t=M:SS.ss of the moment shown, while the show is paused.
function followShowInAddress() {
  if (page.phase !== Phase.paused) return;
  const hundredths = Math.round(showTime() * 100);
  const seconds = ((hundredths % 6000) / 100).toFixed(2).padStart(5, '0');
  history.replaceState(null, '', `#t=${Math.floor(hundredths / 6000)}:${seconds}`);
}

// The picture at `time` as `render --music --fps 30 --png --at` draws it:
// the frames at k / 30 s of the last seconds up to it; the show goes on
// from there.
function drawMoment(time) {
  const last = Math.floor(time * momentFps) + 1;
  let k = last;
  while (k > 0 && Math.fround(k / momentFps) > time) k--;
  const first = Math.max(0, k - momentLeadSeconds * momentFps);
  page.wasm._show_start(page.show, performance.now());
  if (first > 0) page.wasm._show_jump_to_segment(page.show, page.wasm._show_segment_at(Math.fround(first / momentFps)));
  for (let frame = first; frame <= k; frame++) {
    const frameTime = Math.fround(frame / momentFps);
    analyseMusicAt(frameTime);
    if (!page.wasm._show_draw_frame(page.show, frameTime, performance.now())) break;
  }
  paint();
}

// The address names a moment: once the music is decoded that far, its
// picture is shown and the show starts from it.
async function goToMoment(fragment) {
  const time = momentOf(fragment);
  if (time === null) return;
  if (isRunning()) {
    await decodedUpTo(time);
    seek(time);
    return;
  }
  // Stopped or over: the page waits for a tap again, to play from the moment.
  if (page.phase !== Phase.loading) page.phase = Phase.waiting;
  page.moment = { time, drawn: false };
  startButton.hidden = true;
  updateMusicProgress();
  await decodedUpTo(time);
  if (page.moment?.time !== time || isRunning()) return;
  drawMoment(time);
  page.moment.drawn = true;
  updateMusicProgress();
  startButton.textContent = `Play from ${clock(time)}`;
  if (page.phase === Phase.waiting) startButton.hidden = false;
}

// ---- Touch -----------------------------------------------------------------

function onTouchStart(event) {
  if (event.touches.length !== 1) {
    page.touchStart = null;
    return;
  }
  const touch = event.touches[0];
  page.touchStart = { x: touch.clientX, y: touch.clientY };
}

// A tap pauses and resumes (or starts); a swipe left goes to the next
// segment, right to the one before; up and down step the level.
function onTouchEnd(event) {
  if (!page.touchStart || event.changedTouches.length !== 1) return;
  const touch = event.changedTouches[0];
  const dx = touch.clientX - page.touchStart.x;
  const dy = touch.clientY - page.touchStart.y;
  page.touchStart = null;
  // No mouse events after it: the tap is handled here.
  event.preventDefault();
  const running = isRunning();
  if (Math.abs(dx) <= tapLength && Math.abs(dy) <= tapLength) {
    if (running) togglePause();
    else play(0);
  } else if (running && Math.abs(dx) >= swipeLength && Math.abs(dx) > Math.abs(dy)) {
    hideHint();
    jump(dx < 0 ? page.segmentShown + 1 : Math.max(0, page.segmentShown - 1));
  } else if (running && Math.abs(dy) >= swipeLength) {
    hideHint();
    stepKnob(dy < 0 ? 1 : -1);
  }
}

// ---- The page's controls ---------------------------------------------------

async function onKey(event) {
  const running = isRunning();
  if (event.key === 'Escape' || event.key === 'q') {
    if (running) {
      await page.audio.resume();
      end(Phase.stopped, 'Stopped.');
    }
  } else if (event.key === ' ') {
    event.preventDefault();
    togglePause();
  } else if (event.key === 'ArrowRight' && running) {
    event.preventDefault();
    jump(page.segmentShown + 1);
  } else if (event.key === 'ArrowLeft' && running) {
    event.preventDefault();
    jump(Math.max(0, page.segmentShown - 1));
  } else if ((event.key === 'ArrowUp' || event.key === 'ArrowDown') && running) {
    event.preventDefault();
    stepKnob(event.key === 'ArrowUp' ? 1 : -1);
  }
}

async function takeMusicFile(file) {
  if (!file || page.phase === Phase.loading) return;
  try {
    say(`Decoding ${file.name}…`, true);
    const taken = await decodeMusic(file.name, await file.arrayBuffer());
    if (stopListening()) showListening();
    page.music = taken;
    handMusicToShow();
    say(`Now playing ${file.name}.`, true);
    if (isRunning()) await play(0);
  } catch (error) {
    say(`Cannot play ${file.name}: this browser cannot decode it. The show goes on with ${page.music ? page.music.name : 'no music'}.`);
  }
}

// Full screen, turned to landscape where the browser lets a page do it.
async function toggleFullScreen() {
  if (document.fullscreenElement) {
    await document.exitFullscreen();
    return;
  }
  await stage.requestFullscreen();
  const orientation = window.screen.orientation;
  if (orientation && typeof orientation.lock === 'function') orientation.lock('landscape').catch(() => {});
}

function listen() {
  window.addEventListener('keydown', onKey);
  window.addEventListener('resize', fitCanvas);
  window.addEventListener('hashchange', () => {
    if (page.wasm) goToMoment(location.hash);
  });
  document.addEventListener('fullscreenchange', fitCanvas);
  startButton.addEventListener('click', () => play(0));
  // A click on the picture, as a tap: starts, pauses, resumes.
  screen.addEventListener('click', () => {
    if (isRunning()) togglePause();
    else play(0);
  });
  screen.addEventListener('touchstart', onTouchStart, { passive: true });
  screen.addEventListener('touchend', onTouchEnd);
  screen.addEventListener('touchcancel', () => (page.touchStart = null));
  document.getElementById('fullscreen').addEventListener('click', () => toggleFullScreen().catch(() => {}));
  fileInput.addEventListener('change', () => takeMusicFile(fileInput.files[0]));
  calmSwitch.addEventListener('change', () => setCalm(calmSwitch.checked));
  for (const [kind, button] of Object.entries(listenButtons)) {
    button.dataset.listen = button.textContent;
    button.addEventListener('click', () => listenTo(kind));
  }
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    takeMusicFile(event.dataTransfer.files[0]);
  });
}

// ---- Tests and measurements ------------------------------------------------

// Draws a frame script as `render --script FILE --at LAST_TIME` does, leaving
// its last frame on the canvas; returns the frames drawn (-1: a bad script).
function runScript(text, lastTime) {
  page.phase = Phase.stopped;
  stopMusic();
  const bytes = new TextEncoder().encode(text);
  const address = page.wasm._malloc(bytes.length + 1);
  page.wasm.HEAPU8.set(bytes, address);
  page.wasm.HEAPU8[address + bytes.length] = 0;
  const drawn = page.wasm._show_run_script(page.show, address, lastTime);
  page.wasm._free(address);
  if (drawn > 0) paint();
  return drawn;
}

// Draws the frames at k / fps seconds with the music's spectrum at each, up
// to the last at or before `lastTime`, as `render --music --fps FPS --png
// --at LAST_TIME` does, leaving the last on the canvas; returns the frames
// drawn. The level starts afresh, or with `keepLevel` goes on from where it
// is (at the default knob, it gives the same gains).
function runMusic(fps, lastTime, keepLevel = false) {
  page.phase = Phase.stopped;
  stopMusic();
  if (!keepLevel) page.wasm._show_set_level(page.show, page.music ? page.music.startGainDb : 0, page.wasm._show_default_level_knob());
  page.wasm._show_start(page.show, 0);
  let drawn = 0;
  for (let k = 0; Math.fround(k / fps) <= lastTime; k++) {
    const time = Math.fround(k / fps);
    analyseMusicAt(time);
    if (!page.wasm._show_draw_frame(page.show, time, Math.floor(time * 1000))) break;
    drawn++;
  }
  if (drawn > 0) paint();
  return drawn;
}

// Milliseconds of wasm per frame in each segment at the middle of the
// segment with a steady spectrum (bins 0 to 10 at 0.3 + 0.05 k): the least
// mean over `batches` batches of 10 frames, so that a busy machine's pauses
// count as little as they can.
function segmentCosts(batches) {
  page.phase = Phase.stopped;
  stopMusic();
  const spectrum = heapF32(page.wasm._show_spectrum(page.show), 512);
  const costs = [];
  for (let segment = 0; segment < page.segmentCount; segment++) {
    const middle = Math.fround((page.wasm._show_segment_start(segment) + page.wasm._show_segment_start(segment + 1)) / 2);
    page.wasm._show_start(page.show, 0);
    spectrum.fill(0);
    for (let bin = 0; bin <= 10; bin++) spectrum[bin] = Math.fround(0.3 + 0.05 * bin);
    let least = Infinity;
    for (let batch = 0; batch < batches; batch++) {
      const begin = performance.now();
      for (let i = 0; i < 10; i++) {
        page.wasm._show_jump_to_segment(page.show, segment);
        page.wasm._show_draw_frame(page.show, middle, 0);
      }
      least = Math.min(least, (performance.now() - begin) / 10);
    }
    costs.push(least);
  }
  return costs;
}

// Milliseconds for the level to go through the music from its start to
// `seconds`, as for a jump far ahead: the least of `runs`.
function levelCatchUpCost(seconds, runs) {
  page.phase = Phase.stopped;
  stopMusic();
  let least = Infinity;
  for (let run = 0; run < runs; run++) {
    page.wasm._show_set_level(page.show, page.music ? page.music.startGainDb : 0, page.knob);
    const begin = performance.now();
    analyseMusicAt(seconds);
    least = Math.min(least, performance.now() - begin);
  }
  return least;
}

// ---- The start -------------------------------------------------------------

// The stand-in is read as it arrives, from the start, whatever else is still
// loading: its pieces wait for the show's module.
page.standIn = { name: 'the stand-in', pieces: [], decoded: 0, length: undefined, complete: false, startGainDb: undefined };
page.music = page.standIn;
const standInLoading = musicResponse.then(loadStandIn);
standInLoading.catch(() => {});

let markPlayable;
const playable = new Promise((resolve) => (markPlayable = resolve));

function becomePlayable() {
  page.phase = Phase.waiting;
  if (!page.moment || page.moment.drawn) startButton.hidden = false;
  page.timings.playable = performance.now();
  markPlayable();
}

function musicWhole() {
  hideProgressLine();
  if (page.phase === Phase.loading) becomePlayable();
}

function hideProgressLine() {
  progressLine.hidden = true;
  fitCanvas();
}

async function main() {
  listen();
  const [module, font, levelText] = await Promise.all([moduleLoading, fontLoading, levelLoading]);
  page.wasm = module;
  page.show = page.wasm._show_create();
  page.segmentCount = page.wasm._show_segment_count();
  page.knob = page.wasm._show_default_level_knob();
  setCalm(rememberedCalm());
  loadFont(font);
  fitCanvas();
  // The native scan's start gain, when the folder has it.
  const startGainDb = Number.parseFloat(levelText);
  const standIn = page.standIn;
  standIn.startGainDb = Number.isFinite(startGainDb) ? startGainDb : undefined;
  try {
    if (standIn.startGainDb === undefined) {
      // Without it, the stand-in's own scan, once it is whole.
      await standInLoading;
      standIn.startGainDb = scanStartGain(joinPieces(standIn.pieces));
    }
    handMusicToShow();
    updateMusicProgress();
    if (momentOf(location.hash) !== null) goToMoment(location.hash);
    // Playable once the first piece is decoded.
    await Promise.race([decodedUpTo(1 / analysisRate), standInLoading]);
    becomePlayable();
    await standInLoading;
    if (page.music === standIn) musicWhole();
  } catch (error) {
    hideProgressLine();
    if (page.music === standIn) {
      page.music = null;
      handMusicToShow();
    }
    if (page.phase === Phase.loading) becomePlayable();
    say('The stand-in music could not be loaded; drop a music file on the page.');
  }
}

fitCanvas();
requestAnimationFrame(tick);
const ready = main();
window.vexmorine = {
  ready,
  playable,
  timings: page.timings,
  runScript,
  runMusic,
  musicStartGain: () => (page.music ? page.music.startGainDb : undefined),
  musicDecoded: () => (page.music ? page.music.decoded / analysisRate : 0),
  musicComplete: () => Boolean(page.music?.complete),
  knob: () => page.knob,
  segmentCosts,
  levelCatchUpCost,
  frameLog: page.frameLog,
  play,
  jump,
  seek,
  takeMusicFile,
  state: () => page.phase,
  audioState: () => (page.audio ? page.audio.state : 'suspended'),
  showTime,
  segment: () => page.segmentShown,
  segmentStart: (segment) => page.wasm._show_segment_start(segment),
  segmentAt: (time) => page.wasm._show_segment_at(time),
  moment: () => (page.moment ? { ...page.moment } : null),
  setCalm,
  calm: () => page.calm,
  listenTo,
  listening: () =>
    page.listening ? { kind: page.listening.kind, label: page.listening.label, resting: page.listening.silentSince !== null } : null,
};
