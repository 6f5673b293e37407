// Music decoded while it arrives, for the web page (show.js): a file read
// from a fetch's response, decoded by the browser in pieces, so that a show
// can start on its first seconds. No DOM, no show: Web Audio's decoder only.
//
// An Ogg Vorbis file is cut into pieces of whole pages that the browser
// decodes on their own; the samples of every piece are exactly those of the
// whole file decoded at once (the page's tests hold the show's pictures to
// render's, which decodes the file whole). Any other file is decoded whole
// once it has arrived.

// An Ogg Vorbis file as it arrives, cut into pieces of whole pages that the
// browser decodes on their own: each piece is the three header packets and
// a run of audio pages. A Vorbis decoder drops what the first packet it is
// given gives, and every later packet's samples depend on that packet and
// the one before only; so a piece that starts one page before the samples
// it is wanted for gives those samples exactly. Where a piece's samples lie
// in the track: its last page's granule position is the track sample its
// last packet ends at, and no piece but the last is trimmed at its end.
export class OggPieces {
  constructor(expectedLength) {
    this.bytes = new Uint8Array(Math.max(expectedLength, 1 << 16));
    this.length = 0;
    this.pages = [];        // { at, end, granule, continued }
    this.headerEnd = -1;    // the byte after the header packets
    this.firstAudio = -1;   // the first audio page
    this.headerPackets = 0;
    this.nextPage = -1;     // the first page of the next piece
    this.plannedTo = 0;     // the track sample the pieces planned so far reach
    this.serial = undefined;  // the stream's serial number
    this.planned = false;   // the last piece is planned
  }

  append(chunk) {
    if (this.length + chunk.length > this.bytes.length) {
      const grown = new Uint8Array(Math.max(this.bytes.length * 2, this.length + chunk.length));
      grown.set(this.bytes.subarray(0, this.length));
      this.bytes = grown;
    }
    this.bytes.set(chunk, this.length);
    this.length += chunk.length;
    this.readPages();
  }

  readPages() {
    const bytes = this.bytes;
    const view = new DataView(bytes.buffer);
    let at = this.pages.length ? this.pages[this.pages.length - 1].end : 0;
    while (this.length - at >= 27) {
      if (view.getUint32(at, false) !== 0x4f676753) throw new Error('not an Ogg file');  // "OggS"
      const segments = bytes[at + 26];
      if (this.length - at < 27 + segments) return;
      let body = 0;
      for (let i = 0; i < segments; i++) body += bytes[at + 27 + i];
      const end = at + 27 + segments + body;
      if (end > this.length) return;
      const page = { at, end, granule: Number(view.getBigInt64(at + 6, true)), continued: (bytes[at + 5] & 1) !== 0 };
      // One stream only: a second one (chained, or beside the first) would
      // not decode as the headers of the first say.
      const serial = view.getUint32(at + 14, true);
      this.serial ??= serial;
      if (serial !== this.serial) throw new Error('more than one Ogg stream');
      this.pages.push(page);
      if (this.headerEnd < 0) this.readHeaderPage(page, segments);
      at = end;
    }
  }

  // Counts the header packets; the audio must start on a page of its own.
  readHeaderPage(page, segments) {
    const bytes = this.bytes;
    const body = page.at + 27 + segments;
    if (this.pages.length === 1) {
      const vorbis = [1, 0x76, 0x6f, 0x72, 0x62, 0x69, 0x73];  // "\x01vorbis"
      if (vorbis.some((byte, i) => bytes[body + i] !== byte)) throw new Error('not Vorbis');
    }
    for (let i = 0; i < segments; i++) {
      if (bytes[page.at + 27 + i] === 255) continue;
      this.headerPackets++;
      if (this.headerPackets === 3) {
        if (i !== segments - 1) throw new Error('audio shares a page with the headers');
        this.headerEnd = page.end;
        this.firstAudio = this.pages.length;
        this.nextPage = this.firstAudio;
      }
    }
  }

  // The next piece to decode, once its pages are here: at least `samples`
  // of track, or the rest of the file at its end. null: not yet.
  nextPiece(samples, atEnd) {
    if (this.nextPage < 0 || this.nextPage >= this.pages.length) return null;
    const pages = this.pages;
    let last = -1;
    for (let p = this.nextPage; p < pages.length; p++) {
      const isLast = p === pages.length - 1;
      // A piece ends with a packet: where a page's granule is known and the
      // next page does not carry on its last packet.
      const endsPacket = pages[p].granule >= 0 && (isLast ? atEnd : !pages[p + 1].continued);
      if (!endsPacket) continue;
      if (isLast || pages[p].granule - this.plannedTo >= samples) {
        last = p;
        break;
      }
    }
    if (last < 0) return null;
    // The page before the piece's first brings the samples that the
    // decoder drops; it must start with a packet of its own.
    let first = this.nextPage;
    if (first > this.firstAudio) {
      first--;
      while (first > this.firstAudio && pages[first].continued) first--;
    }
    const head = this.bytes.subarray(0, this.headerEnd);
    const audio = this.bytes.subarray(pages[first].at, pages[last].end);
    const bytes = new Uint8Array(head.length + audio.length);
    bytes.set(head);
    bytes.set(audio, head.length);
    const piece = { bytes, from: this.plannedTo, to: pages[last].granule, final: atEnd && last === pages.length - 1,
                    byteEnd: pages[last].end };
    this.plannedTo = piece.to;
    this.nextPage = last + 1;
    this.planned = piece.final;
    return piece;
  }
}

// Decodes one planned piece into a buffer of exactly its samples [from, to).
async function decodePiece(decoder, piece, rate) {
  const decoded = await decoder.decodeAudioData(piece.bytes.buffer);
  const skip = piece.from - (piece.to - decoded.length);
  if (skip < 0 || skip > decoded.length) throw new Error('a piece does not cover its samples');
  const length = piece.to - piece.from;
  const buffer = new AudioBuffer({ length: Math.max(length, 1), numberOfChannels: decoded.numberOfChannels,
                                   sampleRate: rate });
  for (let c = 0; c < decoded.numberOfChannels; c++) {
    buffer.copyToChannel(decoded.getChannelData(c).subarray(skip, skip + length), c);
  }
  return { from: piece.from, to: piece.to, buffer, final: piece.final, byteEnd: piece.byteEnd };
}

// Reads a music file as it arrives (`response`, a fetch's) and decodes it at
// `rate`: in pieces where it is an Ogg Vorbis file, the first of at least
// `firstSeconds`, the next of at least `seconds`, each handed to `onPiece`
// as { from, to, buffer, final, byteEnd } (buffer: an AudioBuffer of the
// track's samples [from, to); byteEnd: the file's bytes decoded so far) as
// soon as it is decoded; else whole, as one piece
// with `restart` set (it replaces any piece given before). `onBytes` hears
// the bytes received and the file's length (0 when the server does not say).
// Resolves once the whole track has been handed over.
export async function decodeAsItArrives(response, { rate, firstSeconds, seconds, onPiece, onBytes }) {
  const total = Number(response.headers.get('Content-Length')) || 0;
  const decoder = new OfflineAudioContext(2, 1, rate);
  const ogg = new OggPieces(total);
  const chunks = [];
  let received = 0;
  let pieced = true;
  let decoding = Promise.resolve();
  const plan = (atEnd) => {
    let piece;
    while (pieced && (piece = ogg.nextPiece((ogg.plannedTo === 0 ? firstSeconds : seconds) * rate, atEnd))) {
      const planned = piece;
      decoding = decoding.then(() => decodePiece(decoder, planned, rate)).then(onPiece);
    }
  };
  const reader = response.body.getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    received += value.length;
    onBytes(received, total);
    if (pieced) {
      try {
        ogg.append(value);
        plan(false);
      } catch {
        pieced = false;
      }
    }
    if (!pieced) chunks.push(value);
  }
  if (pieced) {
    try {
      plan(true);
      // Pages no piece could end on (a file cut short): decoded whole.
      if (!ogg.planned) throw new Error('the file ends inside a packet');
      await decoding;
      return;
    } catch {
      pieced = false;
    }
  }
  // Whole: not an Ogg Vorbis file, or one this way cannot cut.
  const whole = new Uint8Array(ogg.length + chunks.reduce((sum, chunk) => sum + chunk.length, 0));
  whole.set(ogg.bytes.subarray(0, ogg.length));
  let at = ogg.length;
  for (const chunk of chunks) {
    whole.set(chunk, at);
    at += chunk.length;
  }
  await decoding.catch(() => {});
  const buffer = await decoder.decodeAudioData(whole.buffer);
  onPiece({ from: 0, to: buffer.length, buffer, final: true, restart: true, byteEnd: whole.length });
}
