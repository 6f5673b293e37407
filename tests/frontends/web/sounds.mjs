// Sounds the page's tests make: WAV files written in memory.

// A 16-bit WAV at 44100 Hz: `channels` channels of `seconds`, the sample of
// channel c at frame i sample(i, c) (-1 to 1).
export function wav(channels, seconds, sample) {
  const rate = 44100;
  const frames = Math.round(seconds * rate);
  const bytes = 2 * channels * frames;
  const file = Buffer.alloc(44 + bytes);
  file.write('RIFF', 0);
  file.writeUInt32LE(36 + bytes, 4);
  file.write('WAVEfmt ', 8);
  file.writeUInt32LE(16, 16);
  file.writeUInt16LE(1, 20);
  file.writeUInt16LE(channels, 22);
  file.writeUInt32LE(rate, 24);
  file.writeUInt32LE(rate * 2 * channels, 28);
  file.writeUInt16LE(2 * channels, 32);
  file.writeUInt16LE(16, 34);
  file.write('data', 36);
  file.writeUInt32LE(bytes, 40);
  for (let i = 0; i < frames; i++) {
    for (let c = 0; c < channels; c++) file.writeInt16LE(Math.round(32767 * sample(i, c)), 44 + 2 * (channels * i + c));
  }
  return file;
}

// One second of a 440 Hz sine, mono.
