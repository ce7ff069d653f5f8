// The transcript of a session: the completed segments, reconciled with the
// service's raw transcription at its end.
const WHITE = /\s+/;

function words(text: string): string[] {
  return text.split(WHITE).filter((w) => w !== "");
}

export function mergeSegments(segments: readonly string[], raw: string): string[] {
  const kept = segments.filter((s) => s.trim() !== "");
  const rawWords = words(raw);
  if (rawWords.length === 0) return kept;
  if (kept.length === 0) return [rawWords.join(" ")];
  const segmentWords = kept.flatMap(words);
  const prefix = segmentWords.every((w, i) => rawWords[i] === w) && segmentWords.length <= rawWords.length;
  if (prefix) {
    const rest = rawWords.slice(segmentWords.length);
    return rest.length ? [...kept, rest.join(" ")] : kept;
  }
  return rawWords.length > segmentWords.length ? [rawWords.join(" ")] : kept;
}

export function joinTranscript(segments: readonly string[]): string {
  return segments.join(" ").replace(/\s+/g, " ").trim();
}

export function finalSegments(segments: readonly string[]): string[] {
  return segments.map((s) => s.trim()).filter((s) => s !== "");
}
