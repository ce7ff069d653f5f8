// Pure tones as 16-bit mono WAV, and the main frequency of a recording's loud part: what the
// visit tests play into a microphone and read back from what was recorded.
import { writeWav } from './audio-match.mjs';

export function toneWav(hz, seconds, rate = 48000, amplitude = 14000) {
  const samples = new Int16Array(Math.round(seconds * rate));
  for (let i = 0; i < samples.length; i++) samples[i] = Math.round(Math.sin((2 * Math.PI * hz * i) / rate) * amplitude);
  return writeWav(samples, rate);
}

// From the zero crossings between the first and the last sample above `threshold`; `seconds`
// is how long that loud part lasts (0 Hz when it is shorter than a tenth of a second).
export function loudFrequency(wav, threshold = 1500) {
  const rate = wav.readUInt32LE(24);
  const samples = new Int16Array(wav.buffer.slice(wav.byteOffset + 44, wav.byteOffset + wav.length));
  let first = -1;
  let last = -1;
  for (let i = 0; i < samples.length; i++) {
    if (Math.abs(samples[i]) > threshold) {
      if (first < 0) first = i;
      last = i;
    }
  }
  const seconds = first < 0 ? 0 : (last - first) / rate;
  if (seconds < 0.1) return { hz: 0, seconds };
  let crossings = 0;
  for (let i = first + 1; i <= last; i++) if ((samples[i - 1] < 0) !== (samples[i] < 0)) crossings++;
  return { hz: crossings / 2 / seconds, seconds };
}
