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
import createShowModule from './vexmorine.js';
import { decodeAsItArrives } from './music_pieces.js';

const analysisRate = 44100;
const analysisWindow = 1024;
// The first piece of the stand-in is short, so that the show starts soon;
// the next are longer, so that fewer decodes cost less.
const firstPieceSeconds = 2;
const pieceSeconds = 30;
// A moment's picture is drawn as render draws it, at 30 frames a second: the
// frames of the last seconds before it bring the afterglow and the beat
// level to where render's are (2 s gave render's very pixels at 20 and 70 s
// of the stand-in, 1 s did not; 3 s leaves a margin).
const momentFps = 30;
const momentLeadSeconds = 3;
// A swipe moves at least this many CSS pixels; a tap at most the tap's.
const swipeLength = 40;
const tapLength = 12;
const hintKey = 'vexmorine.touch-hint-shown';

const screen = document.getElementById('screen');
const stage = document.getElementById('stage');
const startButton = document.getElementById('start');
const message = document.getElementById('message');
const fileInput = document.getElementById('music-file');
const progressLine = document.getElementById('progress');
const progressBar = document.getElementById('progress-bar');
const progressText = document.getElementById('progress-text');
const controls = document.getElementById('controls');
const hint = document.getElementById('hint');
const context2d = screen.getContext('2d', { alpha: false });

// Times in milliseconds since the navigation started (measurements): the
// script's first progress, the first piece of music decoded, the moment the
// show could start, the last start (a tap on play) and the first frame
// drawn after it.
const timings = {
  progress: undefined,
  firstPiece: undefined,
  playable: undefined,
  tap: undefined,
  firstFrame: undefined,
  firstFrameTime: undefined,  // its show time
  firstFrameSegment: undefined,
};

function showProgress(text, fraction) {
  progressLine.hidden = false;
  progressText.textContent = text;
  if (fraction === undefined) progressBar.removeAttribute('value');
  else progressBar.value = Math.min(1, Math.max(0, fraction));
  timings.progress ??= performance.now();
}

showProgress('Loading the show: the program, the font and the music…');

// Everything is fetched at once: the program, the font, the stand-in's level
// and the stand-in itself.
const moduleLoading = createShowModule();
const fontLoading = fetchBytes('font.psf');
const levelLoading = fetch('standin.level').then((response) => (response.ok ? response.text() : ''), () => '');
const musicResponse = fetch('standin.ogg');

let wasm = null;
let show = 0;
let segmentCount = 0;

// The state of the page: 'loading', 'waiting' (for a tap to start),
// 'playing', 'paused', 'stopped' (Esc) or 'ended' (the show is over).
let state = 'loading';
// { name, pieces: [{ from, to, buffer }], decoded, length, complete, startGainDb }:
// pieces in order, each the samples [from, to) of the track; decoded is the
// end of the last; length and complete once the track is whole.
let music = null;
let knob = 0;       // the level knob, set once the show's module is there
let musicOffset = 0;   // show time at which the music was last started
let musicStarted = 0;  // the AudioContext's time then
let musicRun = null;   // the music's sources now scheduled, and where they started
let segmentShown = 0;  // the segment that drew the last frame
let image = null;
let starved = false;   // playing, but the music is not decoded that far yet
// The moment the page was linked to, and whether its picture is on the canvas.
let moment = null;     // { time, drawn }
// Animation-frame times of the frames drawn while recording (measurements).
const frameLog = { recording: false, frames: [] };
// Waiters for the music decoded up to a sample: [{ position, resolve }].
let decodeWaiters = [];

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

async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

function clock(seconds) {
  const whole = Math.floor(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

function megabytes(bytes) {
  return (bytes / 1e6).toFixed(1);
}

function loadFont(bytes) {
  const address = wasm._malloc(bytes.length);
  wasm.HEAPU8.set(bytes, address);
  const loaded = wasm._show_load_font(show, address, bytes.length);
  wasm._free(address);
  if (!loaded) throw new Error('font.psf is not a console font');
  image = context2d.createImageData(wasm._show_width(show), wasm._show_height(show));
}

// The picture's size on the page, in CSS pixels: the largest 8:5 that the
// room leaves (the window, less the lines below the picture; the whole
// screen in full screen), at least 320 wide. Where that is 640 wide or more,
// a whole multiple of 640 x 400 device pixels (never narrower than 640),
// so that every cell's pixel is the same block; below, the whole width.
function fitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const full = document.fullscreenElement === stage;
  const below = full ? 0 : progressLine.offsetHeight + controls.offsetHeight + message.offsetHeight;
  const roomWidth = full ? window.innerWidth : document.documentElement.clientWidth;
  const roomHeight = window.innerHeight - below;
  const fit = Math.max(320, Math.min(roomWidth, (roomHeight * screen.width) / screen.height));
  // CSS pixels may be fractions of a whole multiple (device pixel ratios
  // such as 1.5); the fill is cut to whole CSS pixels so as not to overflow.
  let width = Math.floor(fit);
  if (fit >= screen.width) {
    const scale = Math.floor((fit * ratio) / screen.width);
    width = Math.max(screen.width, (screen.width * scale) / ratio);
  }
  screen.style.width = `${width}px`;
  screen.style.height = `${(width * screen.height) / screen.width}px`;
}

// Bytes of the stand-in fetched and decoded, of its total (0: unknown).
const musicProgress = { fetched: 0, decoded: 0, total: 0 };

// Fetches and decodes the stand-in, each piece to the show as it comes.
async function loadStandIn(response) {
  if (!response.ok) throw new Error(`standin.ogg: ${response.status}`);
  await decodeAsItArrives(response, {
    rate: analysisRate,
    firstSeconds: firstPieceSeconds,
    seconds: pieceSeconds,
    onPiece: takePiece,
    onBytes: (fetched, total) => {
      musicProgress.fetched = fetched;
      musicProgress.total = total;
      updateMusicProgress();
    },
  });
}

function updateMusicProgress() {
  if (!music || music.complete || progressLine.hidden) return;
  const decoded = music.decoded / analysisRate;
  const fetched = musicProgress.total
    ? `${megabytes(musicProgress.fetched)} of ${megabytes(musicProgress.total)} MB`
    : `${megabytes(musicProgress.fetched)} MB`;
  const waitingFor = moment && !moment.drawn ? `, to ${clock(moment.time)} for the moment linked` : '';
  // The bar: half for the bytes fetched, half for the bytes decoded.
  const total = musicProgress.total;
  const fraction = total ? (musicProgress.fetched + musicProgress.decoded) / (2 * total) : undefined;
  showProgress(`Music: fetched ${fetched}, decoded ${clock(decoded)}${waitingFor}…`, fraction);
}

// The stand-in's pieces arrive: each goes to the show and to the speakers.
function takePiece(piece) {
  if (!music || music.name !== 'the stand-in') return;
  timings.firstPiece ??= performance.now();
  musicProgress.decoded = piece.byteEnd ?? 0;
  if (piece.restart) music.pieces = [];
  music.pieces.push(piece);
  music.decoded = piece.to;
  if (piece.final) {
    music.complete = true;
    music.length = piece.to;
  }
  if (wasm) {
    // A track shorter than the show plays over and over: the show must know
    // where it ends. Longer, the part past the show is never heard.
    if (piece.restart || (piece.final && music.length < keptLength())) handMusicToShow();
    else writePiece(piece);
  }
  if (musicRun && !piece.restart) scheduleMusic();
  else if (musicRun) startMusicAt(showTime());
  decodeWaiters = decodeWaiters.filter((waiter) => {
    if (!music.complete && waiter.position > music.decoded) return true;
    waiter.resolve();
    return false;
  });
  updateMusicProgress();
}

// Resolves once the music is decoded up to `seconds` (or whole).
function decodedUpTo(seconds) {
  const position = Math.ceil(seconds * analysisRate);
  if (!music || music.complete || music.decoded >= position) return Promise.resolve();
  return new Promise((resolve) => decodeWaiters.push({ position, resolve }));
}

function decodedAt(seconds) {
  return !music || music.complete || music.decoded >= Math.floor(seconds * analysisRate);
}

// ---- The music in the show -------------------------------------------------

// The samples the show keeps of a track: those it can hear before it ends.
function keptLength() {
  return Math.ceil(wasm._show_length() * analysisRate) + analysisWindow;
}

function mixMono(buffer, from, to, into) {
  const left = buffer.getChannelData(0);
  const right = buffer.numberOfChannels > 1 ? buffer.getChannelData(1) : left;
  for (let i = from; i < to; i++) into[i - from] = (left[i] + right[i]) * 0.5;
}

let musicAddress = 0;
let musicKept = 0;

// The mono mix (L + R) / 2 of a piece, as the player mixes what it sends to
// the device, into the show's copy of the track.
function writePiece(piece) {
  const to = Math.min(piece.to, musicKept);
  if (to > piece.from) mixMono(piece.buffer, 0, to - piece.from, heapF32(musicAddress + 4 * piece.from, to - piece.from));
}

// The show takes the track (or silence) and starts its level again. A track
// not yet whole is taken as long as the show: what is past it is not heard.
function handMusicToShow() {
  const length = music ? music.length ?? keptLength() : 0;
  musicKept = Math.min(length, keptLength());
  musicAddress = wasm._show_set_music(show, length, musicKept);
  if (music) for (const piece of music.pieces) writePiece(piece);
  wasm._show_set_level(show, music ? music.startGainDb : 0, knob);
}

// The start gain of a whole track: the scan's over the excerpts of the
// track (analysis/track_level.h), at gain 1.
function scanStartGain(buffer) {
  const windowAddress = wasm._show_analysis_window(show);
  wasm._show_clear_level(show);
  const scan = (from, to) => {
    for (let start = from; start + analysisWindow <= Math.min(to, buffer.length); start += analysisWindow) {
      mixMono(buffer, start, start + analysisWindow, heapF32(windowAddress, analysisWindow));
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
  return wasm._show_scanned_level_gain(show);
}

function joinPieces(pieces) {
  const length = pieces[pieces.length - 1].to;
  const channels = pieces[0].buffer.numberOfChannels;
  const joined = new AudioBuffer({ length, numberOfChannels: channels, sampleRate: analysisRate });
  for (const piece of pieces) {
    for (let c = 0; c < channels; c++) joined.copyToChannel(piece.buffer.getChannelData(c), c, piece.from);
  }
  return joined;
}

// A track the user gives, decoded whole at 44100 Hz, with its start gain.
async function decodeMusic(name, bytes) {
  const decoder = new OfflineAudioContext(2, 1, analysisRate);
  const buffer = await decoder.decodeAudioData(bytes);
  return { name, pieces: [{ from: 0, to: buffer.length, buffer }], decoded: buffer.length, length: buffer.length,
           complete: true, startGainDb: scanStartGain(buffer) };
}

// The speakers' context, made at the first start: browsers let a page's
// sound start only after a gesture, and made at the load it would only take
// its share of the start's work.
let audio = null;

function speakers() {
  audio ??= new AudioContext({ sampleRate: analysisRate });
  return audio;
}

function stopSources() {
  for (const source of musicRun?.sources ?? []) {
    source.stop();
    source.disconnect();
  }
  musicRun = null;
}

// Plays the track from show time `seconds`: one looping source for a whole
// track in one piece, else each piece in its place, as it arrives.
function startMusicAt(seconds) {
  stopSources();
  musicOffset = seconds;
  musicStarted = audio ? audio.currentTime : 0;
  if (!music || !Number.isFinite(seconds)) return;
  musicStarted = speakers().currentTime;
  musicRun = { position: seconds * analysisRate, started: musicStarted, sources: [], scheduled: new Set() };
  scheduleMusic();
}

function scheduleMusic() {
  const length = music.length;
  if (music.complete && music.pieces.length === 1) {
    if (musicRun.sources.length) return;
    const source = audio.createBufferSource();
    source.buffer = music.pieces[0].buffer;
    source.loop = true;
    source.connect(audio.destination);
    source.start(0, (musicRun.position % length) / analysisRate);
    musicRun.sources.push(source);
    return;
  }
  const showEnd = wasm._show_length() * analysisRate;
  for (let pass = 0; pass === 0 || (music.complete && pass * length < showEnd); pass++) {
    music.pieces.forEach((piece, index) => {
      const key = `${pass}:${index}`;
      const from = pass * (length ?? 0) + piece.from;
      const to = pass * (length ?? 0) + piece.to;
      if (musicRun.scheduled.has(key) || to <= musicRun.position || from >= showEnd) return;
      musicRun.scheduled.add(key);
      const source = audio.createBufferSource();
      source.buffer = piece.buffer;
      source.connect(audio.destination);
      const when = musicRun.started + (from - musicRun.position) / analysisRate;
      const late = Math.max(0, audio.currentTime - when);
      source.start(when + late, late);
      musicRun.sources.push(source);
    });
  }
}

function stopMusic() {
  startMusicAt(Infinity);
}

// The show time heard now: the context's time of the sample leaving the
// speakers (behind currentTime by the output latency) where the browser
// tells it.
function showTime() {
  if (!audio) return musicOffset;
  const heard = audio.getOutputTimestamp ? audio.getOutputTimestamp().contextTime : undefined;
  const now = heard > 0 ? heard : audio.currentTime;
  return musicOffset + Math.max(0, now - musicStarted);
}

// ---- Frames ----------------------------------------------------------------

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
  const time = Math.fround(showTime());
  // The music is not decoded that far yet (a slow connection): the show
  // waits for it, as a video does.
  if (!decodedAt(time)) {
    if (!starved) {
      starved = true;
      audio.suspend();
      updateMusicProgress();
    }
    return;
  }
  if (starved) {
    starved = false;
    audio.resume();
  }
  if (!drawFrame(time)) {
    end('ended', 'The end.');
    return;
  }
  if (timings.firstFrame === undefined) {
    timings.firstFrame = performance.now();
    timings.firstFrameTime = time;
    timings.firstFrameSegment = segmentShown;
  }
  if (frameLog.recording) frameLog.frames.push({ timestamp, segment: segmentShown });
}

// ---- Playing ---------------------------------------------------------------

// Starts the show at the start of `segment`, or at the moment linked to
// when its picture is on the canvas (the show goes on from it).
async function play(segment = 0) {
  // Not before the show can start, nor before the moment linked to is shown.
  if (state === 'loading' || (state === 'waiting' && moment && !moment.drawn)) return;
  timings.tap = performance.now();
  timings.firstFrame = undefined;
  await speakers().resume();
  hideHint();
  if (moment?.drawn && state === 'waiting') {
    // The frame after the picture is drawn by the segment that holds the
    // moment, even where the picture's frame was the one before it.
    wasm._show_jump_to_segment(show, Math.min(wasm._show_segment_at(moment.time), segmentCount - 1));
    startMusicAt(moment.time);
  } else {
    wasm._show_set_level(show, music ? music.startGainDb : 0, knob);
    wasm._show_start(show, performance.now());
    wasm._show_jump_to_segment(show, segment);
    startMusicAt(wasm._show_segment_start(segment));
  }
  if (moment) moment.drawn = false;
  startButton.hidden = true;
  state = 'playing';
  showTouchHint();
}

function pause() {
  if (state !== 'playing') return;
  state = 'paused';
  audio.suspend();
  followShowInAddress();
}

async function resume() {
  if (state !== 'paused') return;
  hideHint();
  state = 'playing';
  if (!starved) await audio.resume();
}

function end(newState, text) {
  stopMusic();
  state = newState;
  starved = false;
  startButton.textContent = 'Play the show again';
  startButton.hidden = false;
  say(text, true);
}

function jump(segment) {
  if (segment < 0 || segment >= segmentCount) return;
  wasm._show_jump_to_segment(show, segment);
  startMusicAt(wasm._show_segment_start(segment));
  followShowInAddress();
}

// Plays on from `seconds`, drawn by the segment that holds it (the last
// from the end of the show on).
function seek(seconds) {
  wasm._show_jump_to_segment(show, Math.min(wasm._show_segment_at(seconds), segmentCount - 1));
  startMusicAt(seconds);
  followShowInAddress();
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

function togglePause() {
  if (state === 'playing') pause();
  else if (state === 'paused') resume();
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
  else if (segment && Number(segment[1]) >= 1 && Number(segment[1]) <= segmentCount) {
    seconds = wasm._show_segment_start(Number(segment[1]) - 1);
  }
  return seconds !== null && seconds < wasm._show_length() ? seconds : null;
}

// #t=M:SS.ss of the moment shown, while the show is paused.
function followShowInAddress() {
  if (state !== 'paused') return;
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
  wasm._show_start(show, performance.now());
  if (first > 0) wasm._show_jump_to_segment(show, wasm._show_segment_at(Math.fround(first / momentFps)));
  for (let frame = first; frame <= k; frame++) {
    const frameTime = Math.fround(frame / momentFps);
    analyseMusicAt(frameTime);
    if (!wasm._show_draw_frame(show, frameTime, performance.now())) break;
  }
  paint();
}

// The address names a moment: once the music is decoded that far, its
// picture is shown and the show starts from it.
async function goToMoment(fragment) {
  const time = momentOf(fragment);
  if (time === null) return;
  if (state === 'playing' || state === 'paused') {
    await decodedUpTo(time);
    seek(time);
    return;
  }
  // Stopped or over: the page waits for a tap again, to play from the moment.
  if (state !== 'loading') state = 'waiting';
  moment = { time, drawn: false };
  startButton.hidden = true;
  updateMusicProgress();
  await decodedUpTo(time);
  if (moment?.time !== time || state === 'playing' || state === 'paused') return;
  drawMoment(time);
  moment.drawn = true;
  updateMusicProgress();
  startButton.textContent = `Play from ${clock(time)}`;
  if (state === 'waiting') startButton.hidden = false;
}

// ---- Touch -----------------------------------------------------------------

let touchStart = null;

function onTouchStart(event) {
  if (event.touches.length !== 1) {
    touchStart = null;
    return;
  }
  const touch = event.touches[0];
  touchStart = { x: touch.clientX, y: touch.clientY };
}

// A tap pauses and resumes (or starts); a swipe left goes to the next
// segment, right to the one before; up and down step the level.
function onTouchEnd(event) {
  if (!touchStart || event.changedTouches.length !== 1) return;
  const touch = event.changedTouches[0];
  const dx = touch.clientX - touchStart.x;
  const dy = touch.clientY - touchStart.y;
  touchStart = null;
  // No mouse events after it: the tap is handled here.
  event.preventDefault();
  const running = state === 'playing' || state === 'paused';
  if (Math.abs(dx) <= tapLength && Math.abs(dy) <= tapLength) {
    if (running) togglePause();
    else play(0);
  } else if (running && Math.abs(dx) >= swipeLength && Math.abs(dx) > Math.abs(dy)) {
    hideHint();
    jump(dx < 0 ? segmentShown + 1 : Math.max(0, segmentShown - 1));
  } else if (running && Math.abs(dy) >= swipeLength) {
    hideHint();
    stepKnob(dy < 0 ? 1 : -1);
  }
}

// The touch gestures, said once on a touch screen: the first time the show
// plays there.
function showTouchHint() {
  if (!window.matchMedia('(pointer: coarse)').matches) return;
  try {
    if (localStorage.getItem(hintKey)) return;
    localStorage.setItem(hintKey, '1');
  } catch {
    // Storage refused: the hint shows each time.
  }
  hint.hidden = false;
  setTimeout(hideHint, 6000);
}

function hideHint() {
  hint.hidden = true;
}

// ---- The page's controls ---------------------------------------------------

async function onKey(event) {
  const running = state === 'playing' || state === 'paused';
  if (event.key === 'Escape' || event.key === 'q') {
    if (running) {
      await audio.resume();
      end('stopped', 'Stopped.');
    }
  } else if (event.key === ' ') {
    event.preventDefault();
    togglePause();
  } else if (event.key === 'ArrowRight' && running) {
    event.preventDefault();
    jump(segmentShown + 1);
  } else if (event.key === 'ArrowLeft' && running) {
    event.preventDefault();
    jump(Math.max(0, segmentShown - 1));
  } else if ((event.key === 'ArrowUp' || event.key === 'ArrowDown') && running) {
    event.preventDefault();
    stepKnob(event.key === 'ArrowUp' ? 1 : -1);
  }
}

async function takeMusicFile(file) {
  if (!file || state === 'loading') return;
  try {
    say(`Decoding ${file.name}…`, true);
    const taken = await decodeMusic(file.name, await file.arrayBuffer());
    music = taken;
    handMusicToShow();
    say(`Now playing ${file.name}.`, true);
    if (state === 'playing' || state === 'paused') await play(0);
  } catch (error) {
    say(`Cannot play ${file.name}: this browser cannot decode it. The show goes on with ${music ? music.name : 'no music'}.`);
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
    if (wasm) goToMoment(location.hash);
  });
  document.addEventListener('fullscreenchange', fitCanvas);
  startButton.addEventListener('click', () => play(0));
  // A click on the picture, as a tap: starts, pauses, resumes.
  screen.addEventListener('click', () => {
    if (state === 'playing' || state === 'paused') togglePause();
    else play(0);
  });
  screen.addEventListener('touchstart', onTouchStart, { passive: true });
  screen.addEventListener('touchend', onTouchEnd);
  screen.addEventListener('touchcancel', () => (touchStart = null));
  document.getElementById('fullscreen').addEventListener('click', () => toggleFullScreen().catch(() => {}));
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

// ---- Tests and measurements ------------------------------------------------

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

// ---- The start -------------------------------------------------------------

// The stand-in is read as it arrives, from the start, whatever else is still
// loading: its pieces wait for the show's module.
music = { name: 'the stand-in', pieces: [], decoded: 0, length: undefined, complete: false, startGainDb: undefined };
const standInLoading = musicResponse.then(loadStandIn);
standInLoading.catch(() => {});

let markPlayable;
const playable = new Promise((resolve) => (markPlayable = resolve));

function becomePlayable() {
  state = 'waiting';
  if (!moment || moment.drawn) startButton.hidden = false;
  timings.playable = performance.now();
  markPlayable();
}

function musicWhole() {
  hideProgressLine();
  if (state === 'loading') becomePlayable();
}

function hideProgressLine() {
  progressLine.hidden = true;
  fitCanvas();
}

async function main() {
  listen();
  const [module, font, levelText] = await Promise.all([moduleLoading, fontLoading, levelLoading]);
  wasm = module;
  show = wasm._show_create();
  segmentCount = wasm._show_segment_count();
  knob = wasm._show_default_level_knob();
  loadFont(font);
  fitCanvas();
  // The native scan's start gain, when the folder has it.
  const startGainDb = Number.parseFloat(levelText);
  const standIn = music;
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
    if (music === standIn) musicWhole();
  } catch (error) {
    hideProgressLine();
    if (music === standIn) {
      music = null;
      handMusicToShow();
    }
    if (state === 'loading') becomePlayable();
    say('The stand-in music could not be loaded; drop a music file on the page.');
  }
}

fitCanvas();
requestAnimationFrame(tick);
const ready = main();
window.vexmorine = {
  ready,
  playable,
  timings,
  runScript,
  runMusic,
  musicStartGain: () => (music ? music.startGainDb : undefined),
  musicDecoded: () => (music ? music.decoded / analysisRate : 0),
  musicComplete: () => Boolean(music?.complete),
  knob: () => knob,
  segmentCosts,
  levelCatchUpCost,
  frameLog,
  play,
  jump,
  seek,
  takeMusicFile,
  state: () => state,
  audioState: () => (audio ? audio.state : 'suspended'),
  showTime,
  segment: () => segmentShown,
  segmentStart: (segment) => wasm._show_segment_start(segment),
  segmentAt: (time) => wasm._show_segment_at(time),
  moment: () => (moment ? { ...moment } : null),
};
