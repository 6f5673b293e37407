// The page's front end of the show: it plays the music through the Web Audio
// API and, once per animation frame, hands the show (vexmorine.wasm, through
// src/frontends/web/web_entry.cpp) the show time and the 1024 mono samples at 44100 Hz
// that end at the playback position; the show analyses them, draws the
// frame and gives back the 640 x 400 picture, which goes to the canvas as is.
//
// The show time is the music's playback position (the AudioContext's clock
// from where the music was started), so pausing the context holds both.
// Keys, as in the terminal: Esc and q stop, Space pauses and resumes, Right
// and Left jump to the start of the next and the previous segment, the music
// following, Up and Down step the level knob. The page title is the show's
// frame-rate title.
//
// Music: the stand-in (standin.ogg) until the user picks or drops a file;
// anything the browser decodes is taken, and a file it cannot decode leaves
// the show going on with the music it had. A track is decoded whole at
// 44100 Hz and played over and over until the show ends, as `render --music`
// plays it. The show's automatic level follows every sample of that stream
// from the track's start gain: the stand-in's is the native scan's, written
// beside it by scripts/web.sh (standin.level); another track's comes from
// the same scan's excerpts of the samples the browser decoded (a ReplayGain
// tag is not seen: the browser does not give it).
//
// window.vexmorine is the page's handle for tests and measurements.
import createShowModule from './vexmorine.js';

const analysisRate = 44100;
const analysisWindow = 1024;

const screen = document.getElementById('screen');
const stage = document.getElementById('stage');
const startButton = document.getElementById('start');
const message = document.getElementById('message');
const fileInput = document.getElementById('music-file');
const context2d = screen.getContext('2d', { alpha: false });

const wasm = await createShowModule();
const show = wasm._show_create();
const segmentCount = wasm._show_segment_count();

// The state of the page: 'waiting' (for a click to start), 'playing',
// 'paused', 'stopped' (Esc) or 'ended' (the show is over).
let state = 'waiting';
let music = null;  // { name, buffer, startGainDb }
let knob = 0;      // the level knob, set once the show's module is there
let source = null;
let musicOffset = 0;   // show time at which the music was last started
let musicStarted = 0;  // the AudioContext's time then
let segmentShown = 0;  // the segment that drew the last frame
let image = null;
// Animation-frame times of the frames drawn while recording (measurements).
const frameLog = { recording: false, frames: [] };

function say(text, isNote = false) {
  message.textContent = text;
  message.classList.toggle('note', isNote);
}

function heapF32(address, length) {
  return wasm.HEAPF32.subarray(address >> 2, (address >> 2) + length);
}

function cString(address) {
  const bytes = wasm.HEAPU8;
  let end = address;
  while (bytes[end] !== 0) end++;
  return new TextDecoder().decode(bytes.subarray(address, end));
}

async function loadFont() {
  const response = await fetch('font.psf');
  if (!response.ok) throw new Error(`font.psf: ${response.status}`);
  const bytes = new Uint8Array(await response.arrayBuffer());
  const address = wasm._malloc(bytes.length);
  wasm.HEAPU8.set(bytes, address);
  const loaded = wasm._show_load_font(show, address, bytes.length);
  wasm._free(address);
  if (!loaded) throw new Error('font.psf is not a console font');
  image = context2d.createImageData(wasm._show_width(show), wasm._show_height(show));
}

// Whole steps of device pixels, as large as the window (or the full screen) allows.
function fitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const full = document.fullscreenElement === stage;
  const room = full ? [window.innerWidth, window.innerHeight]
                    : [window.innerWidth, window.innerHeight - 80];
  const scale = Math.max(1, Math.floor(Math.min(room[0] * ratio / screen.width, room[1] * ratio / screen.height)));
  screen.style.width = `${(screen.width * scale) / ratio}px`;
  screen.style.height = `${(screen.height * scale) / ratio}px`;
}

// The whole track at 44100 Hz, its mono mix (L + R) / 2 in float, as the
// player mixes what it sends to the device (handed to the show for the
// length of the show only: the rest is never heard), and its start gain: the
// one given, else the scan's over the excerpts of the whole track.
async function decodeMusic(name, bytes, startGainDb) {
  const decoder = new OfflineAudioContext(2, 1, analysisRate);
  const buffer = await decoder.decodeAudioData(bytes);
  const left = buffer.getChannelData(0);
  const right = buffer.numberOfChannels > 1 ? buffer.getChannelData(1) : left;
  const mixed = (from, to, into) => {
    for (let i = from; i < to; i++) into[i - from] = (left[i] + right[i]) * 0.5;
  };
  if (startGainDb === undefined) {
    const windowAddress = wasm._show_analysis_window(show);
    wasm._show_clear_level(show);
    const scan = (from, to) => {
      for (let start = from; start + analysisWindow <= Math.min(to, buffer.length); start += analysisWindow) {
        mixed(start, start + analysisWindow, heapF32(windowAddress, analysisWindow));
        wasm._show_add_level_window(show);
      }
    };
    const duration = buffer.length / analysisRate;
    if (wasm._show_scanned_in_excerpts(duration)) {
      const excerpt = Math.round(wasm._show_scan_excerpt_seconds() * analysisRate);
      for (let k = 0; k < wasm._show_scan_excerpts(); k++) {
        const from = Math.round(wasm._show_scan_excerpt_start(duration, k) * analysisRate);
        scan(from, from + excerpt);
      }
    } else {
      scan(0, buffer.length);
    }
    startGainDb = wasm._show_scanned_level_gain(show);
  }
  return { name, buffer, mixed, startGainDb };
}

// The show takes the track (or silence) and starts its level again.
function handMusicToShow() {
  const length = music ? music.buffer.length : 0;
  const kept = Math.min(length, Math.ceil(wasm._show_length() * analysisRate) + analysisWindow);
  const address = wasm._show_set_music(show, length, kept);
  if (music) music.mixed(0, kept, heapF32(address, kept));
  wasm._show_set_level(show, music ? music.startGainDb : 0, knob);
}

const audio = new AudioContext({ sampleRate: analysisRate });

function startMusicAt(seconds) {
  if (source) {
    source.stop();
    source.disconnect();
    source = null;
  }
  musicOffset = seconds;
  musicStarted = audio.currentTime;
  if (music && Number.isFinite(seconds)) {
    source = audio.createBufferSource();
    source.buffer = music.buffer;
    source.loop = true;
    source.connect(audio.destination);
    source.start(0, (seconds * analysisRate % music.buffer.length) / analysisRate);
  }
}

function stopMusic() {
  startMusicAt(Infinity);
}

// The show time heard now: the context's time of the sample leaving the
// speakers (behind currentTime by the output latency) where the browser
// tells it.
function showTime() {
  const heard = audio.getOutputTimestamp ? audio.getOutputTimestamp().contextTime : undefined;
  const now = heard > 0 ? heard : audio.currentTime;
  return musicOffset + Math.max(0, now - musicStarted);
}

// The spectrum heard at `time`: of the 1024 samples ending just before
// stream sample floor(time x 44100), at the level the stream before them
// brings.
function analyseMusicAt(time) {
  wasm._show_analyse_music_at(show, Math.max(0, Math.floor(time * analysisRate)));
}

function drawFrame(time) {
  analyseMusicAt(time);
  segmentShown = wasm._show_next_segment(show);
  if (!wasm._show_draw_frame(show, time, performance.now())) return false;
  paint();
  return true;
}

function paint() {
  image.data.set(wasm.HEAPU8.subarray(wasm._show_pixels(show), wasm._show_pixels(show) + image.data.length));
  context2d.putImageData(image, 0, 0);
  // A browser shows a run of spaces in a title as one: the second and later
  // spaces of a run become no-break spaces, so the title reads as the show's.
  if (wasm._show_title_changed(show)) document.title = cString(wasm._show_title(show)).replace(/(?<= ) /g, '\u00a0');
}

function tick(timestamp) {
  requestAnimationFrame(tick);
  if (state !== 'playing') return;
  if (!drawFrame(Math.fround(showTime()))) {
    end('ended', 'The end. Click to play the show again.');
    return;
  }
  if (frameLog.recording) frameLog.frames.push({ timestamp, segment: segmentShown });
}

async function play(segment = 0) {
  await audio.resume();
  wasm._show_set_level(show, music ? music.startGainDb : 0, knob);
  wasm._show_start(show, performance.now());
  wasm._show_jump_to_segment(show, segment);
  startMusicAt(wasm._show_segment_start(segment));
  startButton.hidden = true;
  state = 'playing';
}

function end(newState, text) {
  stopMusic();
  state = newState;
  startButton.textContent = 'Play the show again';
  startButton.hidden = false;
  say(text, true);
}

function jump(segment) {
  if (segment < 0 || segment >= segmentCount) return;
  wasm._show_jump_to_segment(show, segment);
  startMusicAt(wasm._show_segment_start(segment));
}

// Plays on from `seconds`, drawn by the segment that holds it (the last
// from the end of the show on).
function seek(seconds) {
  wasm._show_jump_to_segment(show, Math.min(wasm._show_segment_at(seconds), segmentCount - 1));
  startMusicAt(seconds);
}

// Up and Down: the knob one step; the level at the new knob goes through
// the music from its start, as `render --music --level` would, over the next
// frames, and takes over once it has caught up.
function stepKnob(step) {
  const stepped = Math.min(wasm._show_highest_level_knob(), Math.max(wasm._show_lowest_level_knob(), knob + step));
  if (stepped === knob) return;
  knob = stepped;
  wasm._show_change_level_knob(show, knob);
  say(`Level ${knob}.`, true);
}

async function onKey(event) {
  if (event.key === 'Escape' || event.key === 'q') {
    if (state === 'playing' || state === 'paused') {
      await audio.resume();
      end('stopped', 'Stopped. Click to play the show again.');
    }
  } else if (event.key === ' ') {
    event.preventDefault();
    if (state === 'playing') {
      state = 'paused';
      await audio.suspend();
    } else if (state === 'paused') {
      await audio.resume();
      state = 'playing';
    }
  } else if (event.key === 'ArrowRight' && (state === 'playing' || state === 'paused')) {
    event.preventDefault();
    jump(segmentShown + 1);
  } else if (event.key === 'ArrowLeft' && (state === 'playing' || state === 'paused')) {
    event.preventDefault();
    jump(Math.max(0, segmentShown - 1));
  } else if ((event.key === 'ArrowUp' || event.key === 'ArrowDown') && (state === 'playing' || state === 'paused')) {
    event.preventDefault();
    stepKnob(event.key === 'ArrowUp' ? 1 : -1);
  }
}

async function takeMusicFile(file) {
  if (!file) return;
  try {
    const taken = await decodeMusic(file.name, await file.arrayBuffer());
    music = taken;
    handMusicToShow();
    say(`Now playing ${file.name}.`, true);
    if (state === 'playing' || state === 'paused') await play(0);
  } catch (error) {
    say(`Cannot play ${file.name}: this browser cannot decode it. The show goes on with ${music ? music.name : 'no music'}.`);
  }
}

function listen() {
  window.addEventListener('keydown', onKey);
  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', fitCanvas);
  startButton.addEventListener('click', () => play(0));
  screen.addEventListener('click', () => {
    if (state !== 'playing' && state !== 'paused') play(0);
  });
  document.getElementById('fullscreen').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen();
  });
  fileInput.addEventListener('change', () => takeMusicFile(fileInput.files[0]));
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

// Draws a frame script as `render --script FILE --at LAST_TIME` does, leaving
// its last frame on the canvas; returns the frames drawn (-1: a bad script).
function runScript(text, lastTime) {
  state = 'stopped';
  stopMusic();
  const bytes = new TextEncoder().encode(text);
  const address = wasm._malloc(bytes.length + 1);
  wasm.HEAPU8.set(bytes, address);
  wasm.HEAPU8[address + bytes.length] = 0;
  const drawn = wasm._show_run_script(show, address, lastTime);
  wasm._free(address);
  if (drawn > 0) paint();
  return drawn;
}

// Draws the frames at k / fps seconds with the music's spectrum at each, up
// to the last at or before `lastTime`, as `render --music --fps FPS --png
// --at LAST_TIME` does, leaving the last on the canvas; returns the frames
// drawn. The level starts afresh, or with `keepLevel` goes on from where it
// is (at the default knob, it gives the same gains).
function runMusic(fps, lastTime, keepLevel = false) {
  state = 'stopped';
  stopMusic();
  if (!keepLevel) wasm._show_set_level(show, music ? music.startGainDb : 0, wasm._show_default_level_knob());
  wasm._show_start(show, 0);
  let drawn = 0;
  for (let k = 0; Math.fround(k / fps) <= lastTime; k++) {
    const time = Math.fround(k / fps);
    analyseMusicAt(time);
    if (!wasm._show_draw_frame(show, time, Math.floor(time * 1000))) break;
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
  state = 'stopped';
  stopMusic();
  const spectrum = heapF32(wasm._show_spectrum(show), 512);
  const costs = [];
  for (let segment = 0; segment < segmentCount; segment++) {
    const middle = Math.fround((wasm._show_segment_start(segment) + wasm._show_segment_start(segment + 1)) / 2);
    wasm._show_start(show, 0);
    spectrum.fill(0);
    for (let bin = 0; bin <= 10; bin++) spectrum[bin] = Math.fround(0.3 + 0.05 * bin);
    let least = Infinity;
    for (let batch = 0; batch < batches; batch++) {
      const begin = performance.now();
      for (let i = 0; i < 10; i++) {
        wasm._show_jump_to_segment(show, segment);
        wasm._show_draw_frame(show, middle, 0);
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
  state = 'stopped';
  stopMusic();
  let least = Infinity;
  for (let run = 0; run < runs; run++) {
    wasm._show_set_level(show, music ? music.startGainDb : 0, knob);
    const begin = performance.now();
    analyseMusicAt(seconds);
    least = Math.min(least, performance.now() - begin);
  }
  return least;
}

async function main() {
  knob = wasm._show_default_level_knob();
  handMusicToShow();
  fitCanvas();
  listen();
  await loadFont();
  try {
    const response = await fetch('standin.ogg');
    if (!response.ok) throw new Error(`${response.status}`);
    // The native scan's start gain, when the folder has it.
    const level = await fetch('standin.level');
    const startGainDb = level.ok ? Number.parseFloat(await level.text()) : undefined;
    music = await decodeMusic('the stand-in', await response.arrayBuffer(),
                              Number.isFinite(startGainDb) ? startGainDb : undefined);
    handMusicToShow();
  } catch (error) {
    say('The stand-in music could not be loaded; drop a music file on the page.');
  }
  requestAnimationFrame(tick);
  startButton.hidden = false;
}

const ready = main();
window.vexmorine = {
  ready,
  runScript,
  runMusic,
  musicStartGain: () => (music ? music.startGainDb : undefined),
  knob: () => knob,
  segmentCosts,
  levelCatchUpCost,
  frameLog,
  play,
  jump,
  seek,
  takeMusicFile,
  state: () => state,
  audioState: () => audio.state,
  showTime,
  segmentStart: (segment) => wasm._show_segment_start(segment),
};
