// Float samples to signed 16-bit, the one conversion every recording path uses:
// clamped to -1..1, negative values scaled by 32768, the rest by 32767, rounded.
// Not a number becomes silence.
//
// The function stands alone (no outside names): the capture worklet's source
// is built from its text.
export function floatToPcm16(sample: number): number {
  if (!(sample === sample)) return 0;
  const s = sample < -1 ? -1 : sample > 1 ? 1 : sample;
  return (s < 0 ? Math.round(s * 32768) : Math.round(s * 32767)) | 0;
}

export function toPcm16(samples: ArrayLike<number>): Int16Array {
  const out = new Int16Array(samples.length);
  for (let i = 0; i < samples.length; i++) out[i] = floatToPcm16(samples[i]);
  return out;
}
