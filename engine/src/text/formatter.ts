// The dictation formatter's frame: the two styles, the stage order, filler
// removal and the list of what the Smart style changed.
import { clinicalNumerals } from "./clinical-numerals";
import { applySpokenCorrections } from "./corrections";
import { foldText, formattingLanguage } from "./fold";
import { isAnyNumberWordKey } from "./number-words";
import { writeSpokenNumbers } from "./numbers";
import { applySpokenPunctuation } from "./punctuation";

export type DictationStyle = "smart" | "verbatim";
export type DictationInput = string | string[];

export interface NumberChange {
  said: string;
  written: string;
}

export interface Cleanup {
  numbers: NumberChange[];
  fillers: number;
}

export interface StyledText {
  style: string;
  text: string;
  original: string;
  cleanup: Cleanup;
}

export function emptyCleanup(): Cleanup {
  return { numbers: [], fillers: 0 };
}

export function isDictationStyle(value: unknown): value is DictationStyle {
  return value === "smart" || value === "verbatim";
}

export function toDictationStyle(value: unknown): DictationStyle {
  return isDictationStyle(value) ? value : "smart";
}

function joined(input: DictationInput): string {
  return typeof input === "string" ? input : input.join(" ");
}

function finalCleanup(text: string): string {
  return text
    .replace(/([.?!])[\s.]*\./g, "$1")
    .replace(/(?<![ \t])[ \t]+\n/g, "\n")
    .replace(/\n[ \t]+/g, "\n")
    .replace(/\n{3,}/g, "\n\n")
    .replace(/^[a-z]/, (c) => c.toUpperCase())
    .replace(/([.?!]\s+)([a-z])/g, (_, a: string, c: string) => a + c.toUpperCase())
    .replace(/(\n)([a-z])/g, (_, a: string, c: string) => a + c.toUpperCase())
    .replace(/ {2,}/g, " ")
    .trim();
}

// Steps 1 to 4: corrections, spoken punctuation, corrections again.
function punctuated(input: DictationInput, language: string | null | undefined): string {
  const first = applySpokenCorrections(joined(input), language);
  const marked = applySpokenPunctuation(first.applied > 0 ? first.text : input, language);
  return applySpokenCorrections(marked, language).text;
}

export function formatDictation(input: DictationInput, language?: string | null): string {
  const text = punctuated(input, language);
  return finalCleanup(writeSpokenNumbers(clinicalNumerals(text), language));
}

export function formatVerbatim(input: DictationInput, language?: string | null): string {
  return finalCleanup(punctuated(input, language));
}

const FILLER = new RegExp(
  "(?<=^|[\\s,.;:!?])([Uu]m+|[Uu]h+m*|[Ee]rm+|[Hh]m+|[mM]{2,}|[Ee]uh|er)(?=$|[\\s,.;:!?]),?",
  "g",
);

// "5 mm" and "cinq mm" are a measurement, not a hum.
function afterNumber(text: string, offset: number): boolean {
  const before = /(\S+)\s+$/.exec(text.slice(Math.max(0, offset - 40), offset));
  if (!before) return false;
  const word = before[1];
  return /[0-9]$/.test(word) || isAnyNumberWordKey(foldText(word.replace(/[,.;:!?]+$/, "")));
}

export function removeFillers(text: string, language?: string | null): { text: string; count: number } {
  let count = 0;
  const portuguese = formattingLanguage(language) === "por";
  text = text.replace(FILLER, (whole: string, word: string, offset: number, all: string) => {
    if (/^[mM]+$/.test(word) && afterNumber(all, offset)) return whole;
    // Portuguese "um" is the article or the number one.
    if (portuguese && /^[Uu]m$/.test(word)) return whole;
    count++;
    return "";
  });
  text = text.replace(/(?:えーと|えっと|あのー)[、,]?/g, () => {
    count++;
    return "";
  });
  text = text
    .replace(/\s{2,}/g, (run) => (run.includes("\n") ? run : " "))
    .replace(/(?<!\s)\s+(?=[,.;:!?])/g, "")
    .replace(/^[\s,]+/, "");
  return { text, count };
}

// Above this many table cells the comparison is skipped: a page has no
// memory to spare for a dictation of thousands of words squared.
export const NUMBER_CHANGES_MAX_CELLS = 4_000_000;

function matchKey(word: string): string {
  return word.toLowerCase().replace(/^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu, "");
}

export function numberChanges(said: string, written: string): NumberChange[] {
  const a = said.split(/\s+/).filter(Boolean);
  const b = written.split(/\s+/).filter(Boolean);
  const n = a.length;
  const m = b.length;
  if ((n + 1) * (m + 1) > NUMBER_CHANGES_MAX_CELLS) return [];
  // Words as small integers; an empty key gets a value the other side never has.
  const ids = new Map<string, number>();
  const idOf = (w: string, empty: number) => {
    const k = matchKey(w);
    if (k === "") return empty;
    let id = ids.get(k);
    if (id === undefined) ids.set(k, (id = ids.size));
    return id;
  };
  const ka = Int32Array.from(a, (w) => idOf(w, -1));
  const kb = Int32Array.from(b, (w) => idOf(w, -2));
  const same = (i: number, j: number) => ka[i] === kb[j];
  // lcs[i][j]: longest common subsequence of a[i..] and b[j..]; its values
  // never pass min(n, m) <= 2000, so 16 bits are enough.
  const w = m + 1;
  const lcs = new Uint16Array((n + 1) * w);
  for (let i = n - 1; i >= 0; i--) {
    const row = i * w;
    const below = row + w;
    const x = ka[i];
    for (let j = m - 1; j >= 0; j--) {
      if (x === kb[j]) lcs[row + j] = lcs[below + j + 1] + 1;
      else {
        const down = lcs[below + j];
        const right = lcs[row + j + 1];
        lcs[row + j] = down > right ? down : right;
      }
    }
  }
  const out: NumberChange[] = [];
  let pendingSaid: string[] = [];
  let pendingWritten: string[] = [];
  const close = () => {
    const s = pendingSaid.join(" ").replace(/[,.;:!?]+$/, "");
    const t = pendingWritten.join(" ").replace(/[,.;:!?]+$/, "");
    if (s !== "" && t !== "" && /\p{N}/u.test(t) && s !== t) out.push({ said: s, written: t });
    pendingSaid = [];
    pendingWritten = [];
  };
  let i = 0;
  let j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && same(i, j)) {
      close();
      i++;
      j++;
    } else if (j < m && (i >= n || lcs[i * w + j + 1] >= lcs[(i + 1) * w + j])) {
      pendingWritten.push(b[j]);
      j++;
    } else {
      pendingSaid.push(a[i]);
      i++;
    }
  }
  close();
  return out;
}

export function cleanupSummary(cleanup: Cleanup): string | undefined {
  const parts: string[] = [];
  if (cleanup.numbers.length > 0) {
    const first = cleanup.numbers[0];
    let part = `"${first.said}" → ${first.written}`;
    if (cleanup.numbers.length > 1) part += ` and ${cleanup.numbers.length - 1} more`;
    parts.push(part);
  }
  if (cleanup.fillers !== 0) parts.push(`${cleanup.fillers} filler word${cleanup.fillers === 1 ? "" : "s"}`);
  return parts.length === 0 ? undefined : "Cleaned up: " + parts.join(", ");
}

export function applyStyle(input: DictationInput, style: string, language?: string | null): StyledText {
  const original = formatVerbatim(input, language);
  if (style === "verbatim") return { style, text: original, original, cleanup: emptyCleanup() };
  let fillers = 0;
  let cleaned: DictationInput;
  if (typeof input === "string") {
    const r = removeFillers(input, language);
    fillers = r.count;
    cleaned = r.text;
  } else {
    cleaned = [];
    for (const segment of input) {
      const r = removeFillers(segment, language);
      fillers += r.count;
      if (r.text.trim() !== "") cleaned.push(r.text);
    }
  }
  const text = formatDictation(cleaned, language);
  const comparison = formatVerbatim(cleaned, language);
  return { style, text, original, cleanup: { numbers: numberChanges(comparison, text), fillers } };
}
