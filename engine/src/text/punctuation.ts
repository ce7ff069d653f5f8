// Spoken punctuation and capitals: turns spoken marks and layout words into
// marks, decides for words that are also ordinary vocabulary, drops the
// recogniser's own sentence marks in English and lowers the capitals they
// caused, then joins everything with each mark's spacing.
import { isDictionaryWord } from "./dictionary";
import { foldText, formattingLanguage } from "./fold";
import { isDigitWordKey, isNumberWordKey } from "./number-words";
import {
  ABBREVIATIONS, COMMON_WORDS, ENGLISH_ENTRIES, EntrySpec, FRENCH_ENTRIES, FUNCTION_WORDS,
  JOIN_WORDS, NAME_LEAD_WORDS, NAME_WORDS, PORTUGUESE_ENTRIES, PunctuationKind, SPANISH_ENTRIES,
  wordSet,
} from "./punctuation-tables";

export interface PunctuationGuard {
  before: Set<string>;
  after: Set<string>;
  heading: boolean;
}

export interface PunctuationEntry {
  words: string[];
  out: string;
  kind: PunctuationKind;
  guard?: PunctuationGuard;
  own: boolean;
}

export interface SpokenToken {
  lead: string;
  text: string;
  key: string;
  trail: string;
  segment: number;
  newline?: "\n" | "\n\n";
}

interface AcceptedMark {
  start: number;
  end: number;
  entry: PunctuationEntry;
}

type Item =
  | { mark: string }
  | { token: SpokenToken; trail: string; lower: boolean };

const LEAD_CHARS = "(\'“‘¿¡[\"";
const TRAIL_CHARS = ".,;:!?)'”’]\"";
const ANY_MARK = /[.,;:!?]/;
const SENTENCE_MARK = /[.?!]/;
const CAPITALISED = /^\p{Lu}\p{Ll}+(?:['’-]\p{L}+)*$/u;

function foldKey(text: string): string {
  return foldText(text.replace(/[’‘]/g, "'"));
}

function buildEntries(specs: EntrySpec[], own: boolean): PunctuationEntry[] {
  return specs.flatMap((spec) => {
    const guard: PunctuationGuard | undefined =
      spec.before !== undefined || spec.after !== undefined || spec.heading
        ? { before: wordSet(spec.before ?? ""), after: wordSet(spec.after ?? ""), heading: !!spec.heading }
        : undefined;
    return spec.forms.map((form) => ({
      words: foldKey(form).split(/\s+/),
      out: spec.out,
      kind: spec.kind,
      guard,
      own,
    }));
  });
}

const entryLists = new Map<string, PunctuationEntry[]>();

function entriesFor(lang: string | undefined): PunctuationEntry[] {
  const key = lang ?? "";
  let list = entryLists.get(key);
  if (!list) {
    const own = lang === "fra" ? FRENCH_ENTRIES : lang === "spa" ? SPANISH_ENTRIES : lang === "por" ? PORTUGUESE_ENTRIES : [];
    const all = [...buildEntries(ENGLISH_ENTRIES, false), ...buildEntries(own, true)];
    // Array.prototype.sort is stable: equal lengths keep table order.
    list = all.sort((a, b) => b.words.length - a.words.length);
    entryLists.set(key, list);
  }
  return list;
}

function makeToken(piece: string, segment: number): SpokenToken {
  let a = 0;
  while (a < piece.length && LEAD_CHARS.includes(piece[a])) a++;
  let b = piece.length;
  while (b > a && TRAIL_CHARS.includes(piece[b - 1])) b--;
  if (a >= b) return { lead: "", text: piece, key: "", trail: "", segment };
  const text = piece.slice(a, b);
  return { lead: piece.slice(0, a), text, key: foldKey(text), trail: piece.slice(b), segment };
}

export function tokenize(segments: string[]): SpokenToken[] {
  const tokens: SpokenToken[] = [];
  segments.forEach((segment, index) => {
    const parts = segment.match(/\n+|[^ \t\r\f\v\n]+/g) ?? [];
    for (const part of parts) {
      if (part[0] === "\n") tokens.push({ lead: "", text: "", key: "", trail: "", segment: index, newline: part.length > 1 ? "\n\n" : "\n" });
      else tokens.push(makeToken(part, index));
    }
  });
  return tokens;
}

function fits(entry: PunctuationEntry, tokens: SpokenToken[], i: number): boolean {
  const n = entry.words.length;
  if (i + n > tokens.length) return false;
  for (let k = 0; k < n; k++) {
    const t = tokens[i + k];
    if (t.newline || t.key !== entry.words[k]) return false;
    if (k > 0 && t.lead !== "") return false;
    if (k < n - 1 && t.trail !== "" && t.trail !== ",") return false;
  }
  return true;
}

function firstFit(entries: PunctuationEntry[], tokens: SpokenToken[], i: number, unguardedOnly: boolean): PunctuationEntry | undefined {
  for (const e of entries) {
    if (unguardedOnly && e.guard) continue;
    if (fits(e, tokens, i)) return e;
  }
  return undefined;
}

const TIME_UNIT_COMPOUND = /-(?:day|week|month|year|hour|minute)s?$/;

function startsUpper(text: string): boolean {
  return /^\p{Lu}/u.test(text);
}

function decideGuarded(
  entry: PunctuationEntry,
  tokens: SpokenToken[],
  i: number,
  marks: AcceptedMark[],
  markEndingAt: Map<number, AcceptedMark>,
  entries: PunctuationEntry[],
): "word" | "mark" {
  const guard = entry.guard!;
  const j = i + entry.words.length;
  const prev = i > 0 ? tokens[i - 1] : undefined;
  const next = j < tokens.length ? tokens[j] : undefined;
  const first = tokens[i];
  const last = tokens[j - 1];
  const markBefore = markEndingAt.has(i);

  // 1. ordinary-word context
  if (prev && !prev.newline && !markBefore && !ANY_MARK.test(prev.trail) &&
      (guard.before.has(prev.key) || TIME_UNIT_COMPOUND.test(prev.key))) return "word";
  if (next && !next.newline && !ANY_MARK.test(last.trail) && guard.after.has(next.key)) return "word";
  // 2. punctuation around it
  if (markBefore || (prev && ANY_MARK.test(prev.trail)) || SENTENCE_MARK.test(last.trail)) return "mark";
  // 3. end of the dictation
  if (!next) return "mark";
  // 4. a line break or another mark follows
  if (next.newline || firstFit(entries, tokens, j, true)) return "mark";
  // 5. the recogniser's segments and capitals, in the dictation's own language
  if (entry.own) {
    if (next.segment !== last.segment) return "mark";
    if (prev && !prev.newline && prev.segment === first.segment && startsUpper(first.text)) return "mark";
    if (/^\p{Ll}/u.test(first.text) && /^\p{Lu}\p{Ll}/u.test(next.text)) return "mark";
  }
  // 6. a short heading ("Impression colon ...")
  if (guard.heading) {
    let words = 0;
    let k = i - 1;
    while (k >= 0 && words < 4) {
      const t = tokens[k];
      if (t.newline) break;
      const m = markEndingAt.get(k + 1);
      if (m && m.end === k + 1) {
        if (/[.?!\n]/.test(m.entry.out)) break;
        k = m.start - 1;
        continue;
      }
      if (SENTENCE_MARK.test(t.trail)) break;
      words++;
      k--;
    }
    if (words >= 1 && words <= 3) return "mark";
  }
  void marks;
  return "word";
}

// A decimal comma spoken as a word ("deux virgule cinq") must reach the
// number stage as a word, or the dose would be split in two.
function isSpokenDecimalComma(entry: PunctuationEntry, tokens: SpokenToken[], i: number, lang: string | undefined): boolean {
  if (!entry.own || entry.out !== "," || entry.words.length !== 1) return false;
  if (!(lang === "fra" && entry.words[0] === "virgule") && !(lang === "por" && entry.words[0] === "virgula")) return false;
  const prev = tokens[i - 1];
  const next = tokens[i + 1];
  if (!prev || !next || prev.newline || next.newline) return false;
  if (prev.trail !== "" || tokens[i].trail !== "" || next.lead !== "") return false;
  const isNumber = (t: SpokenToken) => /^[0-9]+(?:[.,][0-9]+)?$/.test(t.text);
  return (isNumber(prev) || isNumberWordKey(prev.key, lang!)) && (isNumber(next) || isDigitWordKey(next.key, lang!));
}

function scan(tokens: SpokenToken[], entries: PunctuationEntry[], lang: string | undefined): AcceptedMark[] {
  const marks: AcceptedMark[] = [];
  const markEndingAt = new Map<number, AcceptedMark>();
  let i = 0;
  while (i < tokens.length) {
    const entry = firstFit(entries, tokens, i, false);
    if (!entry || isSpokenDecimalComma(entry, tokens, i, lang)) {
      i++;
      continue;
    }
    if (entry.guard && decideGuarded(entry, tokens, i, marks, markEndingAt, entries) === "word") {
      i++;
      continue;
    }
    const mark = { start: i, end: i + entry.words.length, entry };
    marks.push(mark);
    markEndingAt.set(mark.end, mark);
    i = mark.end;
  }
  return marks;
}

function isAbbreviation(token: SpokenToken): boolean {
  return token.text.includes(".") || ABBREVIATIONS.has(token.key);
}

function keepAbbreviationDot(token: SpokenToken, trail: string, result: string): string {
  return trail.startsWith(".") && isAbbreviation(token) ? "." + result : result;
}

function stripTrail(token: SpokenToken, trail: string): string {
  return keepAbbreviationDot(token, trail, trail.replace(/[.,;:!?]/g, ""));
}

function removeSentenceMarks(token: SpokenToken, trail: string): string {
  return keepAbbreviationDot(token, trail, trail.replace(/[.?!]/g, ""));
}

function shortForm(lowered: string): string {
  return lowered.replace(/['’]s$/, "");
}

export function lowerIfCommon(
  word: string,
  opts: { language?: string | null; keep?: Set<string>; beforeName?: boolean },
): string {
  if (!CAPITALISED.test(word)) return word;
  const lowered = word.toLowerCase();
  const first = String.fromCodePoint(word.codePointAt(0)!);
  const lowerFirst = first.toLowerCase() + word.slice(first.length);
  const lang = formattingLanguage(opts.language);
  if (lang === "fra" || lang === "spa" || lang === "por") {
    return COMMON_WORDS.has(lowered) ? lowerFirst : word;
  }
  const short = shortForm(lowered);
  const keep = opts.keep;
  if (keep && (keep.has(lowered) || keep.has(short))) return word;
  if (NAME_WORDS.has(short)) return word;
  if (opts.beforeName && NAME_LEAD_WORDS.has(short)) return word;
  return COMMON_WORDS.has(lowered) || isDictionaryWord(word) ? lowerFirst : word;
}

function trimEndSpaces(s: string): string {
  let end = s.length;
  while (end > 0 && (s[end - 1] === " " || s[end - 1] === "\t")) end--;
  return s.slice(0, end);
}

export function applySpokenPunctuation(input: string | string[], language?: string | null): string {
  const segments = typeof input === "string" ? [input] : input;
  const lang = formattingLanguage(language);
  const ownMode = lang === "fra" || lang === "spa" || lang === "por";
  const entries = entriesFor(lang === "eng" ? undefined : lang);
  const tokens = tokenize(segments);
  const marks = scan(tokens, entries, lang);

  const markAt = new Map<number, AcceptedMark>();
  const inMark = new Uint8Array(tokens.length);
  let firstPunctSegment = Infinity;
  for (const m of marks) {
    markAt.set(m.start, m);
    for (let k = m.start; k < m.end; k++) inMark[k] = 1;
    if (m.entry.kind === "punct") firstPunctSegment = Math.min(firstPunctSegment, tokens[m.start].segment);
  }

  // Capitalised words the clinician used mid-sentence: names, kept as said.
  const keep = new Set<string>();
  for (let k = 1; k < tokens.length; k++) {
    const t = tokens[k];
    const p = tokens[k - 1];
    if (t.newline || p.newline || inMark[k] || inMark[k - 1]) continue;
    if (t.segment !== p.segment || SENTENCE_MARK.test(p.trail) || t.lead !== "") continue;
    if (CAPITALISED.test(t.text)) keep.add(shortForm(t.text.toLowerCase()));
  }

  const items: Item[] = [];
  let lowerNext = false;
  let k = 0;
  while (k < tokens.length) {
    const mark = markAt.get(k);
    if (mark) {
      const lastItem = items[items.length - 1];
      if (lastItem && "token" in lastItem && !(ownMode && mark.entry.kind === "layout")) {
        lastItem.trail = stripTrail(lastItem.token, lastItem.trail);
      }
      const spokenTrail = tokens[mark.end - 1].trail;
      lowerNext = SENTENCE_MARK.test(spokenTrail) && !/[.?!\n]/.test(mark.entry.out);
      items.push({ mark: mark.entry.out });
      k = mark.end;
      continue;
    }
    const t = tokens[k];
    if (t.newline) {
      lowerNext = false;
      items.push({ mark: t.newline });
      k++;
      continue;
    }
    const lastItem = items[items.length - 1];
    const item = { token: t, trail: t.trail, lower: lowerNext };
    lowerNext = false;
    if (k > 0 && tokens[k - 1].segment !== t.segment && lastItem && "token" in lastItem && !SENTENCE_MARK.test(lastItem.trail)) {
      item.lower = true;
    }
    if (!ownMode) {
      const next = tokens[k + 1];
      if (ANY_MARK.test(item.trail) && next && !next.newline && !markAt.has(k + 1)) {
        const inPunctuated = t.segment >= firstPunctSegment || next.segment >= firstPunctSegment;
        const closed = item.trail.replace(/[)\]'”’"]+$/, "");
        const joined = next.segment !== t.segment && closed.endsWith(".") &&
          (JOIN_WORDS.has(next.key) || FUNCTION_WORDS.has(t.key));
        if (inPunctuated || joined) {
          const had = SENTENCE_MARK.test(item.trail);
          item.trail = stripTrail(t, item.trail);
          if (had && !SENTENCE_MARK.test(item.trail)) lowerNext = true;
        }
      }
      if (SENTENCE_MARK.test(item.trail)) {
        item.trail = removeSentenceMarks(t, item.trail);
        if (!SENTENCE_MARK.test(item.trail)) lowerNext = true;
      }
    }
    items.push(item);
    k++;
  }

  let out = "";
  let noSpace = true;
  for (let n = 0; n < items.length; n++) {
    const item = items[n];
    if ("token" in item) {
      let text = item.token.text;
      if (item.lower) {
        const nextItem = items[n + 1];
        const beforeName = !!nextItem && "token" in nextItem && item.trail === "" && CAPITALISED.test(nextItem.token.text);
        text = lowerIfCommon(text, { language, keep, beforeName });
      }
      if (out !== "" && !noSpace) out += " ";
      const written = item.token.lead + text + item.trail;
      out += written;
      noSpace = /[([]$/.test(written) && item.trail === "";
      continue;
    }
    const parts = item.mark.length > 1 && item.mark[0] === "." ? [".", item.mark.slice(1)] : [item.mark];
    for (const part of parts) {
      if (part === " - ") {
        out = trimEndSpaces(out);
        if (out !== "" && !out.endsWith("\n")) out += " -";
        noSpace = false;
      } else if (part === "(") {
        out += out !== "" && !/[\s(]$/.test(out) ? " (" : "(";
        noSpace = true;
      } else if (part === "-") {
        out = trimEndSpaces(out);
        if (out !== "") out += "-";
        noSpace = true;
      } else if (part[0] === "\n") {
        out = trimEndSpaces(out) + part;
        out = out.replace(/\n{3,}$/, "\n\n");
        noSpace = true;
      } else {
        out = trimEndSpaces(out);
        if (out === "" || out.endsWith("\n")) continue;
        let wrote = false;
        if (part === ")") {
          out += ")";
          wrote = true;
        } else if (/^[.?!]$/.test(part) && /[,;:]$/.test(out)) {
          out = out.slice(0, -1) + part;
          wrote = true;
        } else if (!/[.?!,;:]$/.test(out)) {
          out += part;
          wrote = true;
        }
        if (wrote) noSpace = false;
      }
    }
  }

  out = out
    .replace(/([.?!][ \t]+)(\p{Ll})/gu, (_, a: string, b: string) => a + b.toUpperCase())
    .replace(/(\n)(\p{Ll})/gu, (_, a: string, b: string) => a + b.toUpperCase());
  return out.replace(/^[ \t]+|[ \t]+$/g, "");
}
