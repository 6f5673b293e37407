// Listening: the show follows the sound of the microphone or of a tab (or
// the whole screen's sound where the browser offers it), after the browser
// asks the person, as `vexmorine --listen` follows a capture source. The
// sound goes through the show's own level code (the show's program takes
// every sample, web_show.h); nothing is played. The show runs on the
// speakers' clock from the moment listening starts; silence is black, and
// after 2 s of a silent spectrum the page draws 4 frames a second (it rests)
// until the sound comes back.
import { page } from './page_state.js';
import { speakers } from './page_music.js';

// A silent spectrum for this long puts the show to rest, drawing at most a
// frame every restFrameMs.
export const restAfterSeconds = 2;
export const restFrameMs = 250;

let workletLoading = null;

function captureConstraints() {
  // The sound as it is: no echo cancelling, noise suppression or gain
  // control, which would flatten what the show reads.
  return { echoCancellation: false, noiseSuppression: false, autoGainControl: false };
}

// The captured stream: the microphone, or what the person chooses to share
// (a tab, a window, the screen) with its sound; its pictures are not used.
async function captureStream(kind) {
  if (!navigator.mediaDevices) throw new Error('this browser cannot capture sound here (a page served over https or from this computer can)');
  if (kind === 'microphone') return navigator.mediaDevices.getUserMedia({ audio: captureConstraints() });
  const stream = await navigator.mediaDevices.getDisplayMedia({ video: true, audio: captureConstraints() });
  for (const track of stream.getVideoTracks()) track.stop();
  return stream;
}

// Starts listening to `kind` ('microphone' or 'tab'); `onEnd` is called
// when the source goes away (the person stops sharing). Resolves with the
// source's name; rejects with the browser's reason when it is refused or
// has no sound.
export async function startListening(kind, onEnd) {
  stopListening();
  const audio = speakers();
  await audio.resume();
  const stream = await captureStream(kind);
  const tracks = stream.getAudioTracks();
  if (tracks.length === 0) {
    for (const track of stream.getTracks()) track.stop();
    throw new Error(kind === 'tab' ? 'what was shared has no sound (tick "share audio")' : 'no sound source');
  }
  workletLoading ??= audio.audioWorklet.addModule('listen_worklet.js');
  await workletLoading;
  const source = audio.createMediaStreamSource(new MediaStream(tracks));
  const node = new AudioWorkletNode(audio, 'listen-tap');
  // The ear is pulled by the speakers' graph through a silent gain: the
  // captured sound is never played back.
  const silent = new GainNode(audio, { gain: 0 });
  source.connect(node).connect(silent).connect(audio.destination);
  const buffer = page.wasm._show_listen_buffer(page.show);
  const chunk = page.wasm._show_listen_chunk();
  node.port.onmessage = (event) => {
    if (!page.listening) return;
    const samples = event.data;
    for (let from = 0; from < samples.length; from += chunk) {
      const piece = samples.subarray(from, Math.min(samples.length, from + chunk));
      page.wasm.HEAPF32.set(piece, buffer >> 2);
      page.wasm._show_take_listened(page.show, piece.length);
    }
  };
  const label = tracks[0].label || (kind === 'tab' ? 'the shared sound' : 'the microphone');
  tracks[0].addEventListener('ended', () => {
    if (page.listening?.stream === stream) onEnd();
  });
  page.wasm._show_start_listening(page.show, page.knob);
  page.listening = { kind, stream, source, node, silent, label, silentSince: null, lastDrawn: 0 };
  return label;
}

// Stops listening: the source is released (the browser's indicator goes
// out); the show's level goes back to the music's.
export function stopListening() {
  const listening = page.listening;
  if (!listening) return false;
  page.listening = null;
  listening.node.port.onmessage = null;
  listening.source.disconnect();
  listening.node.disconnect();
  listening.silent.disconnect();
  for (const track of listening.stream.getTracks()) track.stop();
  return true;
}

// Whether a frame is due at `timestamp` (ms): every frame while the sound
// plays; resting after restAfterSeconds of a silent spectrum.
export function listeningFrameDue(timestamp) {
  const listening = page.listening;
  if (!listening.silentSince || timestamp - listening.silentSince < restAfterSeconds * 1000) return true;
  return timestamp - listening.lastDrawn >= restFrameMs;
}

// After a frame: notes whether its spectrum was silent (every bin zero).
export function noteListenedSpectrum(timestamp) {
  const listening = page.listening;
  const address = page.wasm._show_spectrum(page.show) >> 2;
  const spectrum = page.wasm.HEAPF32.subarray(address, address + 512);
  const silent = spectrum.every((value) => value === 0);
  if (!silent) listening.silentSince = null;
  else listening.silentSince ??= timestamp;
  listening.lastDrawn = timestamp;
}
