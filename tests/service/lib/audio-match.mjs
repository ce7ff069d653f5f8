// Which registered utterance a stream of received audio is: 20 ms log-RMS
// envelopes compared by normalised cross-correlation over a window of lags, so
// leading silence, a late start or a little clipping do not matter but other
// words do. Plus the 16-bit mono WAV form the stand-in reads and returns.

export const ENVELOPE_MS = 20;
export const MAX_LAG_MS = 2000;
// Calibrated on six espeak sentences: other words score at most 0.67, the same
// words delayed, quieter and with noise above 0.9.
export const MATCH_THRESHOLD = 0.8;
// Most of the utterance must lie inside the received audio: a part alone
// correlates too easily with other words.
const MIN_OVERLAP = 0.9;
const FLOOR_DB = -90;

// The samples of a PCM WAV (16-bit, mono); anything else is an error in words.
export function readWav(buffer) {
  const bytes = Buffer.isBuffer(buffer) ? buffer : Buffer.from(buffer);
  if (bytes.length < 12 || bytes.toString('ascii', 0, 4) !== 'RIFF' || bytes.toString('ascii', 8, 12) !== 'WAVE') {
    throw new Error('not a WAV file');
  }
  let format = null;
  let data = null;
  for (let at = 12; at + 8 <= bytes.length;) {
    const id = bytes.toString('ascii', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    const body = bytes.subarray(at + 8, Math.min(bytes.length, at + 8 + size));
    if (id === 'fmt ' && body.length >= 16) {
      format = { tag: body.readUInt16LE(0), channels: body.readUInt16LE(2), rate: body.readUInt32LE(4), bits: body.readUInt16LE(14) };
    } else if (id === 'data') {
      data = body;
    }
    at += 8 + size + (size % 2);
  }
  if (!format || !data) throw new Error('WAV file without format or data');
  if (format.tag !== 1 || format.bits !== 16 || format.channels !== 1) {
    throw new Error(`WAV must be 16-bit mono PCM (got format ${format.tag}, ${format.bits} bits, ${format.channels} channels)`);
  }
  return { rate: format.rate, samples: int16FromLittleEndian(data) };
}

export function int16FromLittleEndian(bytes) {
  const samples = new Int16Array(bytes.length >> 1);
  for (let i = 0; i < samples.length; i++) samples[i] = bytes.readInt16LE(2 * i);
  return samples;
}

export function writeWav(samples, rate) {
  const out = Buffer.alloc(44 + samples.length * 2);
  out.write('RIFF', 0, 'ascii');
  out.writeUInt32LE(36 + samples.length * 2, 4);
  out.write('WAVEfmt ', 8, 'ascii');
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20);
  out.writeUInt16LE(1, 22);
  out.writeUInt32LE(rate, 24);
  out.writeUInt32LE(rate * 2, 28);
  out.writeUInt16LE(2, 32);
  out.writeUInt16LE(16, 34);
  out.write('data', 36, 'ascii');
  out.writeUInt32LE(samples.length * 2, 40);
  for (let i = 0; i < samples.length; i++) out.writeInt16LE(samples[i], 44 + 2 * i);
  return out;
}

// Level in dB of every 20 ms of the samples.
export function envelope(samples, rate) {
  const step = Math.max(1, Math.round((rate * ENVELOPE_MS) / 1000));
  const frames = Math.floor(samples.length / step);
  const out = new Float64Array(frames);
  for (let f = 0; f < frames; f++) {
    let sum = 0;
    for (let i = f * step; i < (f + 1) * step; i++) sum += (samples[i] / 32768) ** 2;
    const rms = Math.sqrt(sum / step);
    out[f] = rms > 0 ? Math.max(FLOOR_DB, 20 * Math.log10(rms)) : FLOOR_DB;
  }
  return out;
}

function correlation(a, aStart, b, bStart, length) {
  let ma = 0;
  let mb = 0;
  for (let i = 0; i < length; i++) {
    ma += a[aStart + i];
    mb += b[bStart + i];
  }
  ma /= length;
  mb /= length;
  let ab = 0;
  let aa = 0;
  let bb = 0;
  for (let i = 0; i < length; i++) {
    const x = a[aStart + i] - ma;
    const y = b[bStart + i] - mb;
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  return aa > 0 && bb > 0 ? ab / Math.sqrt(aa * bb) : 0;
}

// The best correlation of the utterance's envelope with the received one at any
// shift within ±2 s, over nearly all of the utterance; 0 for silence.
export function matchScore(received, utterance) {
  const maxLag = Math.round(MAX_LAG_MS / ENVELOPE_MS);
  const minOverlap = Math.max(5, Math.ceil(utterance.length * MIN_OVERLAP));
  let best = 0;
  for (let lag = -maxLag; lag <= maxLag; lag++) {
    const uStart = Math.max(0, -lag);
    const rStart = Math.max(0, lag);
    const length = Math.min(utterance.length - uStart, received.length - rStart);
    if (length < minOverlap) continue;
    best = Math.max(best, correlation(received, rStart, utterance, uStart, length));
  }
  return best;
}
