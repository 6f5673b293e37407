// The music: the stand-in fetched and decoded as it arrives, a track the
// user gives decoded whole, the show's copy of it (the mono mix the show
// analyses) and the speakers that play it, and the show time heard.
import { decodeAsItArrives } from './music_pieces.js';
import { analysisRate, analysisWindow, heapF32, page } from './page_state.js';
import { clock, megabytes, progressLine, showProgress } from './page_view.js';

// The first piece of the stand-in is short, so that the show starts soon;
// the next are longer, so that fewer decodes cost less.
const firstPieceSeconds = 2;
const pieceSeconds = 30;

export async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

// Fetches and decodes the stand-in, each piece to the show as it comes.
export async function loadStandIn(response) {
  if (!response.ok) throw new Error(`standin.ogg: ${response.status}`);
  await decodeAsItArrives(response, {
    rate: analysisRate,
    firstSeconds: firstPieceSeconds,
    seconds: pieceSeconds,
    onPiece: takePiece,
    onBytes: (fetched, total) => {
      page.musicProgress.fetched = fetched;
      page.musicProgress.total = total;
      updateMusicProgress();
    },
  });
}

export function updateMusicProgress() {
  if (!page.music || page.music.complete || progressLine.hidden) return;
  const decoded = page.music.decoded / analysisRate;
  const fetched = page.musicProgress.total
    ? `${megabytes(page.musicProgress.fetched)} of ${megabytes(page.musicProgress.total)} MB`
    : `${megabytes(page.musicProgress.fetched)} MB`;
  const waitingFor = page.moment && !page.moment.drawn ? `, to ${clock(page.moment.time)} for the moment linked` : '';
  // The bar: half for the bytes fetched, half for the bytes decoded.
  const total = page.musicProgress.total;
  const fraction = total ? (page.musicProgress.fetched + page.musicProgress.decoded) / (2 * total) : undefined;
  showProgress(`Music: fetched ${fetched}, decoded ${clock(decoded)}${waitingFor}…`, fraction);
}

// The stand-in's pieces arrive: each goes to the show and to the speakers.
export function takePiece(piece) {
  if (!page.music || page.music !== page.standIn) return;
  page.timings.firstPiece ??= performance.now();
  page.musicProgress.decoded = piece.byteEnd ?? 0;
  if (piece.restart) page.music.pieces = [];
  page.music.pieces.push(piece);
  page.music.decoded = piece.to;
  if (piece.final) {
    page.music.complete = true;
    page.music.length = piece.to;
  }
  if (page.wasm) {
    // A track shorter than the show plays over and over: the show must know
    // where it ends. Longer, the part past the show is never heard.
    if (piece.restart || (piece.final && page.music.length < keptLength())) handMusicToShow();
    else writePiece(piece);
  }
  if (page.musicRun && !piece.restart) scheduleMusic();
  else if (page.musicRun) startMusicAt(showTime());
  page.decodeWaiters = page.decodeWaiters.filter((waiter) => {
    if (!page.music.complete && waiter.position > page.music.decoded) return true;
    waiter.resolve();
    return false;
  });
  updateMusicProgress();
}

// Resolves once the music is decoded up to `seconds` (or whole).
export function decodedUpTo(seconds) {
  const position = Math.ceil(seconds * analysisRate);
  if (!page.music || page.music.complete || page.music.decoded >= position) return Promise.resolve();
  return new Promise((resolve) => page.decodeWaiters.push({ position, resolve }));
}

export function decodedAt(seconds) {
  return page.listening || !page.music || page.music.complete || page.music.decoded >= Math.floor(seconds * analysisRate);
}

// The samples the show keeps of a track: those it can hear before it ends.
export function keptLength() {
  return Math.ceil(page.wasm._show_length() * analysisRate) + analysisWindow;
}

export function mixMono(buffer, from, to, into) {
  const left = buffer.getChannelData(0);
  const right = buffer.numberOfChannels > 1 ? buffer.getChannelData(1) : left;
  for (let i = from; i < to; i++) into[i - from] = (left[i] + right[i]) * 0.5;
}

// The mono mix (L + R) / 2 of a piece, as the player mixes what it sends to
// the device, into the show's copy of the track.
export function writePiece(piece) {
  const to = Math.min(piece.to, page.musicKept);
  if (to > piece.from) mixMono(piece.buffer, 0, to - piece.from, heapF32(page.musicAddress + 4 * piece.from, to - piece.from));
}

// The show takes the track (or silence) and starts its level again. A track
// not yet whole is taken as long as the show: what is past it is not heard.
export function handMusicToShow() {
  const length = page.music ? page.music.length ?? keptLength() : 0;
  page.musicKept = Math.min(length, keptLength());
  page.musicAddress = page.wasm._show_set_music(page.show, length, page.musicKept);
  if (page.music) for (const piece of page.music.pieces) writePiece(piece);
  page.wasm._show_set_level(page.show, page.music ? page.music.startGainDb : 0, page.knob);
}

// The start gain of a whole track: the scan's over the excerpts of the
// track (analysis/track_level.h), at gain 1.
export function scanStartGain(buffer) {
  const windowAddress = page.wasm._show_analysis_window(page.show);
  page.wasm._show_clear_level(page.show);
  const scan = (from, to) => {
    for (let start = from; start + analysisWindow <= Math.min(to, buffer.length); start += analysisWindow) {
      mixMono(buffer, start, start + analysisWindow, heapF32(windowAddress, analysisWindow));
      page.wasm._show_add_level_window(page.show);
    }
  };
  const duration = buffer.length / analysisRate;
  if (page.wasm._show_scanned_in_excerpts(duration)) {
    const excerpt = Math.round(page.wasm._show_scan_excerpt_seconds() * analysisRate);
    for (let k = 0; k < page.wasm._show_scan_excerpts(); k++) {
      const from = Math.round(page.wasm._show_scan_excerpt_start(duration, k) * analysisRate);
      scan(from, from + excerpt);
    }
  } else {
    scan(0, buffer.length);
  }
  return page.wasm._show_scanned_level_gain(page.show);
}

export function joinPieces(pieces) {
  const length = pieces[pieces.length - 1].to;
  const channels = pieces[0].buffer.numberOfChannels;
  const joined = new AudioBuffer({ length, numberOfChannels: channels, sampleRate: analysisRate });
  for (const piece of pieces) {
    for (let c = 0; c < channels; c++) joined.copyToChannel(piece.buffer.getChannelData(c), c, piece.from);
  }
  return joined;
}

// A track the user gives, decoded whole at 44100 Hz, with its start gain.
export async function decodeMusic(name, bytes) {
  const decoder = new OfflineAudioContext(2, 1, analysisRate);
  const buffer = await decoder.decodeAudioData(bytes);
  return { name, pieces: [{ from: 0, to: buffer.length, buffer }], decoded: buffer.length, length: buffer.length,
           complete: true, startGainDb: scanStartGain(buffer) };
}

export function speakers() {
  page.audio ??= new AudioContext({ sampleRate: analysisRate });
  return page.audio;
}

export function stopSources() {
  for (const source of page.musicRun?.sources ?? []) {
    source.stop();
    source.disconnect();
  }
  page.musicRun = null;
}

// Plays the track from show time `seconds`: one looping source for a whole
// track in one piece, else each piece in its place, as it arrives.
export function startMusicAt(seconds) {
  stopSources();
  page.musicOffset = seconds;
  page.musicStarted = page.audio ? page.audio.currentTime : 0;
  // Listening, nothing is played: the show runs on the speakers' clock alone.
  if (!page.music || page.listening || !Number.isFinite(seconds)) return;
  page.musicStarted = speakers().currentTime;
  page.musicRun = { position: seconds * analysisRate, started: page.musicStarted, sources: [], scheduled: new Set() };
  scheduleMusic();
}

export function scheduleMusic() {
  const length = page.music.length;
  if (page.music.complete && page.music.pieces.length === 1) {
    if (page.musicRun.sources.length) return;
    const source = page.audio.createBufferSource();
    source.buffer = page.music.pieces[0].buffer;
    source.loop = true;
    source.connect(page.audio.destination);
    source.start(0, (page.musicRun.position % length) / analysisRate);
    page.musicRun.sources.push(source);
    return;
  }
  const showEnd = page.wasm._show_length() * analysisRate;
  for (let pass = 0; pass === 0 || (page.music.complete && pass * length < showEnd); pass++) {
    page.music.pieces.forEach((piece, index) => {
      const key = `${pass}:${index}`;
      const from = pass * (length ?? 0) + piece.from;
      const to = pass * (length ?? 0) + piece.to;
      if (page.musicRun.scheduled.has(key) || to <= page.musicRun.position || from >= showEnd) return;
      page.musicRun.scheduled.add(key);
      const source = page.audio.createBufferSource();
      source.buffer = piece.buffer;
      source.connect(page.audio.destination);
      const when = page.musicRun.started + (from - page.musicRun.position) / analysisRate;
      const late = Math.max(0, page.audio.currentTime - when);
      source.start(when + late, late);
      page.musicRun.sources.push(source);
    });
  }
}

export function stopMusic() {
  startMusicAt(Infinity);
}

// The show time heard now: the context's time of the sample leaving the
// speakers (behind currentTime by the output latency) where the browser
// tells it.
export function showTime() {
  if (!page.audio) return page.musicOffset;
  const heard = page.audio.getOutputTimestamp ? page.audio.getOutputTimestamp().contextTime : undefined;
  const now = heard > 0 ? heard : page.audio.currentTime;
  return page.musicOffset + Math.max(0, now - page.musicStarted);
}

// The spectrum heard at `time`: of the 1024 samples ending just before
// stream sample floor(time x 44100), at the level the stream before them
// brings; listening, of the latest sound captured, at its level.
export function analyseMusicAt(time) {
  if (page.listening) page.wasm._show_analyse_listened(page.show);
  else page.wasm._show_analyse_music_at(page.show, Math.max(0, Math.floor(time * analysisRate)));
}
