// Times of the service's visit records: ISO-like texts that may use a blank
// instead of "T" and may lack an offset, which then means UTC.
const TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:\d{2})$/;
const OFFSET_END = /[+-]\d{2}:?\d{2}$/;

// Milliseconds since the epoch, or null when the text does not read as a time.
export function readVisitTime(value: unknown): number | null {
  if (typeof value !== "string") return null;
  let text = value.trim().replace(" ", "T");
  if (/z$/i.test(text)) text = `${text.slice(0, -1)}Z`;
  else if (OFFSET_END.test(text)) text = text.replace(/([+-]\d{2}):?(\d{2})$/, "$1:$2");
  else text = `${text}Z`;
  // Date.parse alone takes many other forms ("garbage 2024" among them).
  if (!TIME.test(text)) return null;
  const time = Date.parse(text);
  return Number.isFinite(time) ? time : null;
}
