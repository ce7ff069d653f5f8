// "new report", "start a new patient", "next case" at the start of a
// dictation: the words that start a report over.
const NEW_WORDS = String.raw`(?:start\s+(?:a\s+)?)?new\s+(?:report|visit|patient|study|case|note)`;
const NEXT_WORDS = String.raw`next\s+(?:patient|report|visit|study|case)`;
const LEADING = new RegExp(String.raw`^\s*(?:${NEW_WORDS}|${NEXT_WORDS})(?![\p{L}\p{N}])[\s,.;:!-]*`, "iu");

export function cutNewReportWords(transcript: string): { said: boolean; rest: string } {
  const match = LEADING.exec(transcript);
  return match ? { said: true, rest: transcript.slice(match[0].length) } : { said: false, rest: transcript };
}
