// The page's ear while listening (page_listen.js): on the audio thread, each
// block of the captured sound, mixed to mono (L + R) / 2 as the program's
// capture is, goes to the page as it comes. Nothing is played.
class ListenTap extends AudioWorkletProcessor {
  process(inputs) {
    const channels = inputs[0];
    if (channels.length > 0) {
      const left = channels[0];
      const right = channels.length > 1 ? channels[1] : left;
      const mono = new Float32Array(left.length);
      for (let i = 0; i < left.length; i++) mono[i] = (left[i] + right[i]) * 0.5;
      this.port.postMessage(mono, [mono.buffer]);
    }
    return true;
  }
}

registerProcessor('listen-tap', ListenTap);
