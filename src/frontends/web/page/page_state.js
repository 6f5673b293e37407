// The page's state: one object that every part of the page reads and
// changes (page), the phases the page goes through (Phase), and the
// analysis's rate and window, as the show's program has them.

export const analysisRate = 44100;
export const analysisWindow = 1024;

// 'loading', 'waiting' (for a tap to start), 'playing', 'paused', 'stopped'
// (Esc) or 'ended' (the show is over).
export const Phase = Object.freeze({
  loading: 'loading',
  waiting: 'waiting',
  playing: 'playing',
  paused: 'paused',
  stopped: 'stopped',
  ended: 'ended',
});

export const page = {
  wasm: null,  // the show's program, once loaded
  show: 0,     // the show in it
  segmentCount: 0,
  phase: Phase.loading,
  // The music the show plays, or null: { pieces: [{ from, to, buffer }],
  // decoded, length, complete, startGainDb, name }: pieces in order, each the
  // samples [from, to) of the track; decoded is the end of the last; length
  // and complete once the track is whole.
  music: null,
  // The stand-in's music object while it is the one loading (the music it is
  // by identity, not by name).
  standIn: null,
  knob: 0,             // the level knob, set once the show's module is there
  calm: false,         // the calm show (Calm), remembered in the browser
  musicAddress: 0,     // the show's copy of the track, in the program's memory
  musicKept: 0,        // and how many samples of it it keeps
  audio: null,         // the speakers' AudioContext, made at the first start
  musicOffset: 0,      // show time at which the music was last started
  musicStarted: 0,     // the AudioContext's time then
  musicRun: null,      // the music's sources now scheduled, and where they started
  segmentShown: 0,     // the segment that drew the last frame
  image: null,         // the picture's ImageData
  starved: false,      // playing, but the music is not decoded that far yet
  moment: null,        // the moment the page was linked to: { time, drawn }
  touchStart: null,    // where a one-finger touch began: { x, y }
  // While the show follows captured sound instead of the music
  // (page_listen.js): { kind, stream, label, silentSince, lastDrawn, ... }.
  listening: null,
  // Bytes of the stand-in fetched and decoded, of its total (0: unknown).
  musicProgress: { fetched: 0, decoded: 0, total: 0 },
  // Waiters for the music decoded up to a sample: [{ position, resolve }].
  decodeWaiters: [],
  // Animation-frame times of the frames drawn while recording (measurements).
  frameLog: { recording: false, frames: [] },
  // Times in milliseconds since the navigation started (measurements): the
  // script's first progress, the first piece of music decoded, the moment the
  // show could start, the last start (a tap on play) and the first frame
  // drawn after it.
  timings: {
    progress: undefined,
    firstPiece: undefined,
    playable: undefined,
    tap: undefined,
    firstFrame: undefined,
    firstFrameTime: undefined,  // its show time
    firstFrameSegment: undefined,
  },
};

export function isRunning() {
  return page.phase === Phase.playing || page.phase === Phase.paused;
}

export function heapF32(address, length) {
  return page.wasm.HEAPF32.subarray(address >> 2, (address >> 2) + length);
}
