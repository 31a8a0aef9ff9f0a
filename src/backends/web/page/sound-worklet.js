// The show's sound in the audio thread: each quantum of 128 frames is taken
// from the ring of 16-bit stereo frames that the program's sound device
// fills in the shared memory (web_sound.cpp), and the device is woken once
// the ring holds no more than the page's wake point (`wakeAt`). A ring that
// has run dry plays silence, counted while the song plays, so that a gap is
// seen; and the fewest frames the ring held once the device had filled it
// for the song, so that a wake that came late is seen too.

// Louder than this counts as sound, not silence (of 32768).
const whisper = 256;

class MorvaneSound extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const given = options.processorOptions;
    this.words = new Int32Array(given.memory, given.words, given.wordNames.length);
    this.word = Object.fromEntries(given.wordNames.map((name, index) => [name, index]));
    this.ring = new Int16Array(given.memory, given.sound, given.soundFrames * 2);
    this.ringMask = given.soundFrames - 1;
    this.wakeAt = given.wakeAt;
    this.filled = false; // for the song playing now
    this.closed = false;
    this.port.onmessage = () => {
      this.closed = true;
    };
  }

  process(inputs, outputs) {
    if (this.closed) return false;
    const { words, word, ring, ringMask } = this;
    const [left, right] = outputs[0];
    const count = left.length;
    const read = Atomics.load(words, word.sound_read);
    const held = (Atomics.load(words, word.sound_written) - read) | 0;
    const taken = Math.max(0, Math.min(count, held));
    let loud = 0;
    for (let i = 0; i < taken; ++i) {
      const at = ((read + i) & ringMask) * 2;
      const l = ring[at], r = ring[at + 1];
      left[i] = l / 32768;
      if (right) right[i] = r / 32768;
      if (l > whisper || l < -whisper || r > whisper || r < -whisper) ++loud;
    }
    left.fill(0, taken);
    if (right) right.fill(0, taken);
    Atomics.store(words, word.sound_read, (read + taken) | 0);
    if (loud) Atomics.add(words, word.sound_loud, loud);
    const kept = held - taken;
    if (Atomics.load(words, word.sound_playing)) {
      if (taken < count) Atomics.add(words, word.sound_missing, count - taken);
      this.noteFill(kept);
    } else {
      this.filled = false;
    }
    if (kept <= this.wakeAt) Atomics.notify(words, word.sound_read);
    return true;
  }

  // The ring starts empty and the device fills it at the song's start in
  // one go: from then on it should never hold much less than the mark.
  noteFill(kept) {
    const { words, word } = this;
    if (!this.filled) this.filled = kept > this.wakeAt;
    if (this.filled && kept < Atomics.load(words, word.sound_lowest)) Atomics.store(words, word.sound_lowest, kept);
  }
}

registerProcessor('morvane-sound', MorvaneSound);
