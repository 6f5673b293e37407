// The page's view: its elements, the lines under the picture, the picture's
// size, the touch hint, and painting the show's picture and title. No
// music, no controls.
import { page } from './page_state.js';

const hintKey = 'vexmorine.touch-hint-shown';

export const screen = document.getElementById('screen');
export const stage = document.getElementById('stage');
export const startButton = document.getElementById('start');
export const message = document.getElementById('message');
export const fileInput = document.getElementById('music-file');
export const progressLine = document.getElementById('progress');
export const progressBar = document.getElementById('progress-bar');
export const progressText = document.getElementById('progress-text');
export const controls = document.getElementById('controls');
export const hint = document.getElementById('hint');
export const context2d = screen.getContext('2d', { alpha: false });

export function showProgress(text, fraction) {
  progressLine.hidden = false;
  progressText.textContent = text;
  if (fraction === undefined) progressBar.removeAttribute('value');
  else progressBar.value = Math.min(1, Math.max(0, fraction));
  page.timings.progress ??= performance.now();
}

export function say(text, isNote = false) {
  message.textContent = text;
  message.classList.toggle('note', isNote);
}

export function cString(address) {
  const bytes = page.wasm.HEAPU8;
  let end = address;
  while (bytes[end] !== 0) end++;
  return new TextDecoder().decode(bytes.subarray(address, end));
}

export function clock(seconds) {
  const whole = Math.floor(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

export function megabytes(bytes) {
  return (bytes / 1e6).toFixed(1);
}

export function loadFont(bytes) {
  const address = page.wasm._malloc(bytes.length);
  page.wasm.HEAPU8.set(bytes, address);
  const loaded = page.wasm._show_load_font(page.show, address, bytes.length);
  page.wasm._free(address);
  if (!loaded) throw new Error('font.psf is not a console font');
  page.image = context2d.createImageData(page.wasm._show_width(page.show), page.wasm._show_height(page.show));
}

// The picture's size on the page, in CSS pixels: the largest 8:5 that the
// room leaves (the window, less the lines below the picture; the whole
// screen in full screen), at least 320 wide. Where that is 640 wide or more,
// a whole multiple of 640 x 400 device pixels (never narrower than 640),
// so that every cell's pixel is the same block; below, the whole width.
export function fitCanvas() {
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

export function paint() {
  page.image.data.set(page.wasm.HEAPU8.subarray(page.wasm._show_pixels(page.show), page.wasm._show_pixels(page.show) + page.image.data.length));
  context2d.putImageData(page.image, 0, 0);
  // A browser shows a run of spaces in a title as one: the second and later
  // spaces of a run become no-break spaces, so the title reads as the show's.
  if (page.wasm._show_title_changed(page.show)) document.title = cString(page.wasm._show_title(page.show)).replace(/(?<= ) /g, '\u00a0');
}

// The touch gestures, said once on a touch screen: the first time the show
// plays there.
export function showTouchHint() {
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

export function hideHint() {
  hint.hidden = true;
}
