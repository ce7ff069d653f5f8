// Spoken numbers and units: writes numbers as digits where a clinical note
// wants them (units, counts, grades, ranges, blood pressures, strengths,
// decimals, times, numbers of ten and more) and spoken units as symbols.
import { foldText } from "./fold";
import { writeCjkNumbers } from "./cjk-numbers";
import { NUMBER_SETS, COMMON_UNITS, LANGUAGE_UNITS, TIME_WORDS, UnitEntry } from "./number-units";
import {
  ARTICLE_WORDS, NOT_DIGIT_WORDS, NUMBER_TABLES, NumberKind, NumberLanguage, NumberLanguageTable, NumberWord,
} from "./number-words";

export interface NumberToken {
  text: string;
  type: "num" | "word" | "space" | "other";
  fold: string;
}

export interface SpokenNumber {
  start: number;
  end: number;
  value: string;
  numeric: number;
  words: number;
  digits: boolean;
  small: boolean;
  article: boolean;
  decimal: "none" | "certain" | "unit-only";
  colloquial: boolean;
}

interface Replacement {
  start: number;
  end: number;
  text: string;
}

type Converter = NumberLanguage | "jap" | "cmn";

export function converterFor(language: string | null | undefined, text: string): Converter {
  const code = typeof language === "string" ? language.split(/[-_]/, 1)[0].toLowerCase() : "";
  switch (code) {
    case "en": case "eng": return "eng";
    case "es": case "spa": return "spa";
    case "pt": case "por": return "por";
    case "fr": case "fra": case "fre": return "fra";
    case "ja": case "jap": case "jpn": return "jap";
    case "zh": case "cmn": case "zho": case "chi": return "cmn";
  }
  if (/[\u3040-\u30ff\u3400-\u9fff]/.test(text)) return /[\u3040-\u30ff]/.test(text) ? "jap" : "cmn";
  return "eng";
}

const TOKEN = /[0-9]+(?:[.,][0-9]+)?|\p{L}[\p{L}\p{M}'’]*|\s+|[\s\S]/gu;

export function numberTokens(text: string): NumberToken[] {
  const out: NumberToken[] = [];
  for (const m of text.matchAll(TOKEN)) {
    const t = m[0];
    const type = /^[0-9]/.test(t) ? "num" : /^\p{L}/u.test(t) ? "word" : /^\s/.test(t) ? "space" : "other";
    out.push({ text: t, type, fold: foldText(t.replace(/’/g, "'")) });
  }
  return out;
}

interface Run {
  end: number;
  value: number;
  words: number;
  stopped: boolean;
}

class Reader {
  readonly table: NumberLanguageTable;
  readonly units: UnitEntry[];

  constructor(readonly tokens: NumberToken[], readonly lang: NumberLanguage) {
    this.table = NUMBER_TABLES[lang];
    this.units = [...LANGUAGE_UNITS[lang], ...COMMON_UNITS];
  }

  isBreak(k: number): boolean {
    const t = this.tokens[k];
    return !!t && t.type === "space" && t.text.includes("\n");
  }

  // Next token after spaces on the same line.
  skipSpaces(k: number): number {
    while (k < this.tokens.length && this.tokens[k].type === "space" && !this.tokens[k].text.includes("\n")) k++;
    return k;
  }

  // Between number words: spaces, and a hyphen directly followed by a word.
  skipBetween(k: number): number {
    k = this.skipSpaces(k);
    const t = this.tokens[k];
    if (t && t.text === "-" && this.tokens[k + 1]?.type === "word") return k + 1;
    return k;
  }

  wordAt(k: number): NumberWord | undefined {
    const t = this.tokens[k];
    return t && t.type === "word" ? this.table.words.get(t.fold) : undefined;
  }

  // A number word at k, with French "quatre-vingt(s)" read as one ten.
  numberWordAt(k: number): { word: NumberWord; end: number; count: number } | undefined {
    const w = this.wordAt(k);
    if (!w) return undefined;
    if (this.lang === "fra" && this.tokens[k].fold === "quatre") {
      const j = this.skipBetween(k + 1);
      const f = this.tokens[j]?.fold;
      if (this.tokens[j]?.type === "word" && (f === "vingt" || f === "vingts")) {
        return { word: { value: 80, kind: "ten" }, end: j + 1, count: 2 };
      }
    }
    return { word: w, end: k + 1, count: 1 };
  }

  accepts(w: NumberWord, prev: NumberKind | null, value: number, thousandSeen: boolean): boolean {
    const afterBig = prev === "hundred" || prev === "hundreds" || prev === "thousand";
    const fra = this.lang === "fra";
    switch (w.kind) {
      case "zero":
        return prev === null;
      case "one":
        return prev === null || (prev === "ten" && value % 10 === 0) || afterBig ||
          (fra && prev === "teen" && [10, 70, 90].includes(value % 100) && w.value >= 7);
      case "teen":
        return prev === null || afterBig || (fra && prev === "ten" && [60, 80].includes(value % 100) && w.value < 20);
      case "ten":
        return prev === null || afterBig;
      case "hundreds":
        return prev === null || prev === "thousand";
      case "hundred":
        return (prev === "one" && value >= 1 && value <= 9) || (fra && (prev === null || prev === "thousand"));
      case "thousand":
        return !thousandSeen && value < 1000 && (this.lang !== "eng" || prev !== null);
    }
  }

  joinerAllows(prev: NumberKind, w: NumberWord): boolean {
    switch (this.lang) {
      case "eng": return prev === "hundred" || prev === "thousand";
      case "spa": return prev === "ten" && w.kind === "one";
      case "fra": return prev === "ten" && (w.value === 1 || w.value === 11);
      case "por": return w.kind !== "hundred" && w.kind !== "thousand";
    }
  }

  readRun(k0: number): Run {
    let k = k0;
    let thousands = 0;
    let value = 0;
    let prev: NumberKind | null = null;
    let words = 0;
    let end = k0;
    let stopped = false;
    let thousandSeen = false;
    for (;;) {
      let at = words === 0 ? k : this.skipBetween(k);
      let viaJoiner = false;
      if (prev !== null && this.tokens[at]?.type === "word" && this.tokens[at].fold === this.table.joiner) {
        viaJoiner = true;
        at = this.skipSpaces(at + 1);
      }
      const nw = this.numberWordAt(at);
      if (!nw) break;
      const ok = this.accepts(nw.word, prev, value, thousandSeen) && (!viaJoiner || this.joinerAllows(prev!, nw.word));
      if (!ok) {
        if (!viaJoiner) stopped = true;
        break;
      }
      const w = nw.word;
      if (w.kind === "hundred") value = (value || 1) * 100;
      else if (w.kind === "thousand") {
        thousands = (value || 1) * 1000;
        value = 0;
        thousandSeen = true;
      } else value += w.value;
      prev = w.kind;
      words += nw.count;
      end = nw.end;
      k = nw.end;
    }
    return { end, value: thousands + value, words, stopped };
  }

  isDigitWord(k: number): string | undefined {
    const t = this.tokens[k];
    if (!t || t.type !== "word") return undefined;
    if (this.lang === "eng" && t.fold === "oh") return "0";
    const w = this.table.words.get(t.fold);
    if (w && (w.kind === "one" || w.kind === "zero") && !NOT_DIGIT_WORDS.has(t.fold)) return String(w.value);
    return undefined;
  }

  // Digit words read one by one after a decimal word.
  digitWords(k: number): { digits: string; end: number } {
    let digits = "";
    let end = k;
    let at = this.skipBetween(k);
    for (;;) {
      const d = this.isDigitWord(at);
      if (d === undefined) break;
      digits += d;
      end = at + 1;
      at = this.skipBetween(end);
    }
    return { digits, end };
  }

  swallowNumberWords(k: number): number {
    let end = k;
    for (;;) {
      const at = this.skipBetween(end);
      const nw = this.numberWordAt(at);
      if (!nw) return end;
      end = nw.end;
    }
  }

  readNumber(k: number): SpokenNumber | undefined {
    const t = this.tokens[k];
    const eng = this.lang === "eng";
    const decimalKind = eng ? "certain" : "unit-only";
    if (t.type === "num") {
      return {
        start: k, end: k + 1, value: t.text, numeric: Number(t.text.replace(",", ".")), words: 0,
        digits: true, small: false, article: false, decimal: "none", colloquial: false,
      };
    }
    const sep = this.table.decimals.get(t.fold);
    if (sep !== undefined) {
      const d = this.digitWords(k + 1);
      if (d.digits !== "") {
        return {
          start: k, end: d.end, value: "0" + sep + d.digits, numeric: Number("0." + d.digits), words: 1 + d.digits.length,
          digits: false, small: false, article: false, decimal: decimalKind, colloquial: false,
        };
      }
      if (!eng) {
        const at = this.skipBetween(k + 1);
        const run = this.readRun(at);
        if (run.words > 0 && run.value < 100 && !run.stopped) {
          return {
            start: k, end: run.end, value: "0" + sep + run.value, numeric: Number("0." + run.value), words: 1 + run.words,
            digits: false, small: false, article: false, decimal: decimalKind, colloquial: false,
          };
        }
      }
      return undefined;
    }
    const run = this.readRun(k);
    if (run.words === 0) return undefined;
    const n: SpokenNumber = {
      start: k, end: run.end, value: String(run.value), numeric: run.value, words: run.words, digits: false,
      small: run.words === 1 && run.value < 10, article: run.words === 1 && ARTICLE_WORDS.has(t.fold),
      decimal: "none", colloquial: false,
    };
    if (run.stopped) {
      n.end = this.swallowNumberWords(run.end);
      n.colloquial = true;
      return n;
    }
    const at = this.skipSpaces(n.end);
    const sepAfter = this.tokens[at]?.type === "word" ? this.table.decimals.get(this.tokens[at].fold) : undefined;
    if (sepAfter !== undefined) {
      const d = this.digitWords(at + 1);
      if (d.digits !== "") {
        n.value = n.value + sepAfter + d.digits;
        n.numeric = Number(run.value + "." + d.digits);
        n.end = d.end;
        n.small = false;
        n.article = false;
        n.decimal = decimalKind;
        return n;
      }
      if (eng) {
        n.end = this.swallowNumberWords(at + 1);
        n.colloquial = true;
        return n;
      }
    }
    if (eng && n.words === 1) {
      const oh = this.skipSpaces(n.end);
      if (this.tokens[oh]?.fold === "oh") {
        const j = this.skipBetween(oh + 1);
        if (this.wordAt(j)?.kind === "one") {
          n.end = j + 1;
          n.colloquial = true;
        }
      }
    }
    return n;
  }

  findNumbers(): SpokenNumber[] {
    const out: SpokenNumber[] = [];
    const toks = this.tokens;
    let k = 0;
    while (k < toks.length) {
      const t = toks[k];
      if (t.type !== "word" && t.type !== "num") {
        k++;
        continue;
      }
      const glued = k >= 2 && ["-", "'", "’", "/"].includes(toks[k - 1].text) && toks[k - 2].type === "word";
      const prev = this.previousWord(k);
      const percentWord = ["cent", "ciento", "cento"].includes(t.fold) && prev !== undefined && ["pour", "por"].includes(toks[prev].fold);
      if (!glued && !percentWord) {
        const n = this.readNumber(k);
        if (n) {
          out.push(n);
          k = n.end;
          continue;
        }
      }
      k++;
    }
    return out;
  }

  // The token before k on the same line.
  previousWord(k: number): number | undefined {
    let j = k - 1;
    while (j >= 0 && this.tokens[j].type === "space") {
      if (this.tokens[j].text.includes("\n")) return undefined;
      j--;
    }
    return j >= 0 ? j : undefined;
  }

  // A unit word is matched against one token, or against several glued ones
  // when it holds ".", "/" or "'" ("a.m.", "mmol/l").
  matchUnitWord(word: string, k: number): number | undefined {
    const t = this.tokens[k];
    if (!t || t.type === "space") return undefined;
    if (!/[./']/.test(word)) return t.fold === word ? k + 1 : undefined;
    let glued = "";
    let j = k;
    while (j < this.tokens.length && this.tokens[j].type !== "space" && glued.length < word.length) {
      glued += this.tokens[j].fold;
      j++;
    }
    return glued === word ? j : undefined;
  }

  unitAfter(k: number): { entry: UnitEntry; end: number } | undefined {
    let best: { entry: UnitEntry; end: number; length: number } | undefined;
    const start = this.skipSpaces(k);
    for (const entry of this.units) {
      let at = start;
      let ok = true;
      for (let w = 0; w < entry.words.length; w++) {
        if (w > 0) at = this.skipSpaces(at);
        const next = this.matchUnitWord(entry.words[w], at);
        if (next === undefined) {
          ok = false;
          break;
        }
        at = next;
      }
      if (!ok || this.tokens[at]?.type === "word") continue;
      const length = entry.words.join(" ").length;
      if (!best || length > best.length) best = { entry, end: at, length };
    }
    return best && { entry: best.entry, end: best.end };
  }

  // Up to four tokens after k on the same line, as folded words.
  nextWords(k: number, limit = 4): { spaced: string; glued: string; first: string } {
    const words: string[] = [];
    let glued = "";
    let j = k;
    while (j < this.tokens.length && words.length < limit) {
      const t = this.tokens[j];
      if (t.type === "space") {
        if (t.text.includes("\n")) break;
        if (glued !== "") glued += " ";
      } else {
        words.push(t.fold);
        glued += t.fold;
      }
      j++;
    }
    return { spaced: words.join(" "), glued: glued.trimEnd(), first: words[0] ?? "" };
  }
}

function beginsWith(next: { spaced: string; glued: string }, phrase: string[]): boolean {
  const p = phrase.join(" ");
  const starts = (s: string) => s === p || s.startsWith(p + " ");
  return starts(next.spaced) || starts(next.glued);
}

interface HeadRest {
  head: number;
  rest: number;
  oh: boolean;
}

// "one twenty" as 1 and 20, "nine oh five" as 9 and 5.
function splitHeadRest(r: Reader, n: SpokenNumber): HeadRest | undefined {
  const head = r.wordAt(n.start);
  if (!head || head.kind !== "one") return undefined;
  let at = r.skipBetween(n.start + 1);
  let oh = false;
  if (r.tokens[at]?.fold === "oh") {
    oh = true;
    at = r.skipBetween(at + 1);
  }
  const run = r.readRun(at);
  if (run.words === 0 || run.stopped || run.end !== n.end) return undefined;
  if (oh ? run.value > 9 : run.value < 10 || run.value > 99) return undefined;
  return { head: head.value, rest: run.value, oh };
}

function writeTokens(tokens: NumberToken[], replacements: Replacement[]): string {
  const sorted = replacements.map((r, i) => ({ r, i })).sort((a, b) => a.r.start - b.r.start || a.i - b.i).map((x) => x.r);
  let out = "";
  let k = 0;
  for (const rep of sorted) {
    if (rep.start < k) continue;
    for (; k < rep.start; k++) out += tokens[k].text;
    out += rep.text;
    k = rep.end;
  }
  for (; k < tokens.length; k++) out += tokens[k].text;
  return out;
}

function writeTokenNumbers(text: string, lang: NumberLanguage): string {
  const tokens = numberTokens(text);
  const r = new Reader(tokens, lang);
  const sets = NUMBER_SETS[lang];
  const numbers = r.findNumbers();
  const replacements: Replacement[] = [];
  const converted = new Set<SpokenNumber>();
  const byRatio = new Set<SpokenNumber>();
  const eng = lang === "eng";

  const convert = (n: SpokenNumber, value = n.value) => {
    if (!n.digits) replacements.push({ start: n.start, end: n.end, text: value });
    converted.add(n);
  };
  const writeUnit = (n: SpokenNumber, unit: { entry: UnitEntry; end: number }) => {
    replacements.push({ start: n.end, end: unit.end, text: (unit.entry.tight ? "" : " ") + unit.entry.symbol });
  };
  const ratioValue = (n: SpokenNumber): number | undefined => {
    if (n.decimal !== "none" && !n.digits) return undefined;
    if (n.colloquial) {
      if (!eng) return undefined;
      const s = splitHeadRest(r, n);
      return s && (s.head === 1 || s.head === 2) ? s.head * 100 + s.rest : undefined;
    }
    return n.numeric;
  };

  for (let i = 0; i < numbers.length; i++) {
    const n = numbers[i];
    if (byRatio.has(n)) continue;
    const next = r.nextWords(n.end);
    const prevIndex = r.previousWord(n.start);
    const prevWord = prevIndex === undefined ? undefined : tokens[prevIndex].fold;

    // 1. blood pressures and strength grades
    const ratioAt = r.skipSpaces(n.end);
    const second = numbers[i + 1];
    if (second && tokens[ratioAt]?.type === "word" && sets.ratios.has(tokens[ratioAt].fold) &&
        second.start === r.skipSpaces(ratioAt + 1)) {
      const a = ratioValue(n);
      const b = ratioValue(second);
      if (a !== undefined && b !== undefined) {
        const pressure = a >= 50 && a <= 300 && b >= 20 && b <= 200 && a > b;
        const strength = b === 5 && a <= 5 && !n.colloquial;
        if (pressure || strength) {
          byRatio.add(n);
          byRatio.add(second);
          const after = r.nextWords(second.end, 3);
          if (sets.corrections.some((c) => beginsWith(after, c))) continue;
          const av = n.digits ? n.value : String(a);
          const bv = second.digits ? second.value : String(b);
          replacements.push({ start: n.start, end: second.end, text: av + "/" + bv });
          converted.add(n);
          converted.add(second);
          const unit = r.unitAfter(second.end);
          if (unit && unit.entry.kind === "measure") writeUnit(second, unit);
          continue;
        }
      }
    }

    // 2. English times
    if (eng && !n.digits) {
      const timeWord = TIME_WORDS.some((w) => beginsWith(next, w));
      if (n.colloquial) {
        const s = splitHeadRest(r, n);
        if (s && (prevWord === "at" || timeWord)) {
          if (!s.oh && s.rest < 60) {
            convert(n, `${s.head}:${String(s.rest).padStart(2, "0")}`);
            continue;
          }
          if (s.oh) {
            convert(n, `${s.head}:0${s.rest}`);
            continue;
          }
        }
      } else if (timeWord && n.decimal === "none" && n.numeric >= 1 && n.numeric <= 12) {
        convert(n);
        continue;
      }
    }

    // 3. "one twenty" with no reading stays as spoken
    if (n.colloquial) continue;
    // 4. fractions and ordinals
    if (sets.ordinals.has(next.first) || sets.halves.some((h) => beginsWith(next, h))) continue;
    // 5. a measure unit
    const unit = r.unitAfter(n.end);
    if (unit && unit.entry.kind === "measure") {
      convert(n);
      writeUnit(n, unit);
      continue;
    }
    // 6. decimals, counts, grades, numbers of ten and more
    if (n.digits) continue;
    if (n.decimal === "certain") convert(n);
    else if (n.decimal === "unit-only") continue;
    else if ((unit && unit.entry.kind === "count" && !n.article) ||
        (n.small && !n.article && prevWord !== undefined && sets.grades.has(prevWord)) ||
        n.numeric >= 10) convert(n);
  }

  // 7. ranges: a side in words follows a side in digits
  const isConverted = (n: SpokenNumber) => n.digits || converted.has(n);
  for (let pass = 0; pass < 2; pass++) {
    for (let i = 0; i + 1 < numbers.length; i++) {
      const a = numbers[i];
      const b = numbers[i + 1];
      if (byRatio.has(a) || byRatio.has(b) || a.colloquial || b.colloquial) continue;
      if ((a.decimal === "unit-only" || b.decimal === "unit-only") && !isConverted(a) && !isConverted(b)) continue;
      const at = r.skipSpaces(a.end);
      const word = tokens[at]?.fold;
      let after: number | undefined;
      if (word !== undefined && sets.ranges.has(word)) after = at + 1;
      else if (eng && word === "out") {
        const of = r.skipSpaces(at + 1);
        if (tokens[of]?.fold === "of") after = of + 1;
      } else if (word === sets.between[1]) {
        const p = r.previousWord(a.start);
        if (p !== undefined && tokens[p].fold === sets.between[0]) after = at + 1;
      }
      if (after === undefined || b.start !== r.skipSpaces(after)) continue;
      if (!isConverted(a) && isConverted(b)) convert(a);
      else if (!isConverted(b) && isConverted(a)) convert(b);
    }
  }

  return writeTokens(tokens, replacements);
}

export function writeSpokenNumbers(text: string, language?: string | null): string {
  if (text === "") return text;
  const conv = converterFor(language, text);
  if (conv === "jap" || conv === "cmn") return writeCjkNumbers(text, conv);
  return writeTokenNumbers(text, conv);
}

export { parseCjkNumeral } from "./cjk-numbers";
