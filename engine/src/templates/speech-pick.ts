// Template picking from speech: finds a spoken command that names one of
// the account's dictation templates and returns the transcript without it.
// Spans are UTF-16 offsets in the original transcript; folding happens per
// word, never on the whole text, so offsets stay true.
import { trimEndOf } from "../text/corrections";
import { foldText, formattingLanguage } from "../text/fold";
import { above, atLeast, same } from "./decimal";
import {
  BARE_STOP_WORDS, CJK_LEADS, CJK_REQUESTS, CJK_TEMPLATE_WORDS, CJK_VERBS, DETERMINERS, EARLIER_REPORT_WORDS,
  FOREIGN_WORDS, LATERALITY, LEAD_FILLERS, LEAD_PHRASES, LEAD_WORDS, NAME_STOP_WORDS, NAME_SYNONYMS, NORMAL_WORDS,
  PAIR_VERBS, SINGLE_VERBS,
} from "./pick-tables";
import { matchTemplateBySpeech } from "./study-match";
import { TemplateLike, templateBody, templateNames } from "./template";

const MAX_NAME_WORDS = 7;
const MAX_SWITCH_NAME_WORDS = 6;
const MAX_LEAD_IN = 8;
const PICK_THRESHOLD = 0.5;
const CLOSE_MARGIN = 0.1;
const CONTENT_THRESHOLD = 0.55;
const MAX_FOREIGN_NAME_WORDS = 7;

// ---------------------------------------------------------------- name keys

export function nameWords(text: string): string[] {
  let t = foldText(typeof text === "string" ? text : "").replace(/’/g, "'");
  t = t
    .replace(/right upper quadrant/g, "ruq")
    .replace(/kidneys?,?\s+ureters?,?\s+(?:and\s+)?bladder/g, "kub")
    .replace(/(?<![a-z0-9'])k\.?\s?u\.?\s?b(?![a-z0-9'])/g, "kub")
    .replace(/[^a-z0-9' ]+/g, " ");
  const merged: string[] = [];
  for (const w of t.split(/\s+/)) {
    if (w === "") continue;
    const prev = merged[merged.length - 1];
    if (prev !== undefined && NAME_SYNONYMS.has(prev + w)) merged[merged.length - 1] = prev + w;
    else merged.push(w);
  }
  return merged.map((w) => NAME_SYNONYMS.get(w) ?? w);
}

export function nameKeys(text: string, kept: Iterable<string> = []): Set<string> {
  const keep = new Set(kept);
  return new Set(nameWords(text).filter((w) => !NAME_STOP_WORDS.has(w) || keep.has(w)));
}

export function bareNameKeys(text: string): Set<string> {
  return new Set(nameWords(text).filter((w) => !BARE_STOP_WORDS.has(w)));
}

// ---------------------------------------------------------------- sounds

export function phoneticKey(word: string): string {
  let w = word.toLowerCase().replace(/[^a-z]/g, "");
  w = w
    .replace(/ph/g, "f")
    .replace(/ck/g, "k")
    .replace(/c(?=[eiy])/g, "s")
    .replace(/c/g, "k")
    .replace(/q/g, "k")
    .replace(/x/g, "ks")
    .replace(/z/g, "s");
  if (w === "") return "";
  w = w[0] + w.slice(1).replace(/[aeiouywh]/g, "");
  return w.replace(/(.)\1+/g, "$1");
}

export function soundsAlike(a: string, b: string): boolean {
  if (a === b) return true;
  if (typeof a !== "string" || typeof b !== "string") return false;
  if (a.length < 3 || b.length < 3 || Math.abs(a.length - b.length) > 2) return false;
  const ka = phoneticKey(a);
  return ka.length >= 2 && ka === phoneticKey(b);
}

function soundsLikeAny(word: string, set: Iterable<string>): boolean {
  for (const v of set) if (soundsAlike(word, v)) return true;
  return false;
}

export function splitCompounds(keys: Set<string>, vocabulary: Set<string>): Set<string> {
  const out = new Set<string>();
  for (const key of keys) {
    if (key.length < 6 || soundsLikeAny(key, vocabulary)) {
      out.add(key);
      continue;
    }
    let split = false;
    for (let i = 3; i <= key.length - 3; i++) {
      const a = key.slice(0, i);
      const b = key.slice(i);
      if (soundsLikeAny(a, vocabulary) && soundsLikeAny(b, vocabulary)) {
        out.add(a);
        out.add(b);
        split = true;
        break;
      }
    }
    if (!split) out.add(key);
  }
  return out;
}

// ---------------------------------------------------------------- fits

export interface Fit {
  score: number;
  recall: number;
  precision: number;
  dice: number;
  hits: number;
}

export const ZERO_FIT: Fit = Object.freeze({ score: 0, recall: 0, precision: 0, dice: 0, hits: 0 });

export function keyFit(spoken: Set<string>, keys: Set<string>): Fit {
  if (!(spoken instanceof Set) || !(keys instanceof Set) || spoken.size === 0 || keys.size === 0) return ZERO_FIT;
  let hits = 0;
  for (const s of spoken) if (soundsLikeAny(s, keys)) hits++;
  let covered = 0;
  for (const k of keys) if (soundsLikeAny(k, spoken)) covered++;
  const recall = hits / spoken.size;
  const precision = covered / keys.size;
  const dice = (2 * Math.min(hits, keys.size)) / (spoken.size + keys.size);
  return { score: Math.max(dice, recall * (0.5 + 0.5 * precision)), recall, precision, dice, hits };
}

export function betterFit(a: Fit, b: Fit): boolean {
  return above(a.score, b.score) || (same(a.score, b.score) && above(a.dice, b.dice));
}

function bestFit(spoken: Set<string>, sets: Set<string>[]): Fit {
  let best = ZERO_FIT;
  for (const k of sets) {
    const f = keyFit(spoken, k);
    if (betterFit(f, best)) best = f;
  }
  return best;
}

// ---------------------------------------------------------------- sides

export type Side = "left" | "right" | "both";

export function sidesOf(text: string): Set<Side> {
  const out = new Set<Side>();
  for (const w of foldText(typeof text === "string" ? text : "").split(/[^a-z]+/)) {
    for (const [side, set] of LATERALITY) if (set.has(w)) out.add(side as Side);
  }
  return out;
}

export function sidesConflict(a: Set<Side>, b: Set<Side>): boolean {
  if (a.size === 0 || b.size === 0) return false;
  for (const s of a) if (b.has(s)) return false;
  return true;
}

function isLateralityWord(w: string): boolean {
  return LATERALITY.some(([, set]) => set.has(w));
}

// ---------------------------------------------------------------- entries

export interface TemplateEntry<T extends TemplateLike = TemplateLike> {
  template: T;
  keys: Set<string>[];
  bareKeys: Set<string>[];
  sides: Set<Side>;
}

function subset(a: Set<string>, b: Set<string>): boolean {
  for (const x of a) if (!b.has(x)) return false;
  return true;
}

export function templateEntries<T extends TemplateLike>(templates: readonly T[]): TemplateEntry<T>[] {
  const list = templates.filter((t) => t !== null && typeof t === "object");
  const names = list.map((t) => templateNames(t));
  const plain = names.map((ns) => ns.map((n) => nameKeys(n)));
  return list.map((template, i) => ({
    template,
    keys: names[i].map((n, j) => {
      const own = plain[i][j];
      const inOther = plain.some((sets, k) => k !== i && sets.some((s) => subset(own, s)));
      return inOther ? nameKeys(n, NORMAL_WORDS) : own;
    }),
    bareKeys: names[i].map((n) => bareNameKeys(n)),
    sides: sidesOf(names[i].join(" ")),
  }));
}

// ---------------------------------------------------------------- words

interface Word {
  key: string;
  start: number;
  end: number;
  clauseStart: boolean;
}

interface Sentence {
  words: Word[];
}

function splitSentences(text: string): Sentence[] {
  const sentences: Sentence[] = [];
  let current: Word[] = [];
  let prevEnd = 0;
  for (const m of text.matchAll(/[\p{L}\p{N}][\p{L}\p{N}'’-]*/gu)) {
    const start = m.index!;
    const end = start + m[0].length;
    const gap = text.slice(prevEnd, start);
    if (current.length > 0 && (/[.!?](?:\s|$)/.test(gap) || gap.includes("\n"))) {
      sentences.push({ words: current });
      current = [];
    }
    const clauseStart = current.length === 0 || /[,;:()]/.test(gap);
    current.push({ key: foldText(m[0].replace(/’/g, "'")), start, end, clauseStart });
    prevEnd = end;
  }
  if (current.length > 0) sentences.push({ words: current });
  return sentences;
}

function firstRealSentence(sentences: Sentence[]): number {
  return sentences.findIndex((s) => s.words.some((w) => !LEAD_FILLERS.has(w.key)));
}

const TRAILING = new RegExp(
  "(?:,?\\s*(?:please|now|instead(?:\\s+of\\s+(?:the|my)\\s+[\\p{L}\\p{N}'’ \\-]{1,40}?(?:one|template))?|for\\s+this\\s+(?:one|patient|study|case|exam|report))\\s*(?=[.,;:!?]|$))*\\s*[:.,;!?-]?\\s*",
  "iuy",
);

function pastTrailing(text: string, at: number): number {
  TRAILING.lastIndex = at;
  const m = TRAILING.exec(text);
  return m ? at + m[0].length : at;
}

// ---------------------------------------------------------------- options

export interface Option {
  start: number;
  end: number;
  phrase: string;
  names: string[];
  strict: boolean;
  byBody: boolean;
  bare: boolean;
  prefix: boolean;
  afterName: boolean;
}

export interface Candidate {
  index: number;
  options: Option[];
}

function makeOption(
  text: string,
  first: Word,
  ranges: [Word, Word][],
  last: Word,
  flags: Partial<Pick<Option, "strict" | "byBody" | "bare" | "prefix" | "afterName">> = {},
): Option {
  return {
    start: first.start,
    end: pastTrailing(text, last.end),
    phrase: text.slice(first.start, last.end),
    names: ranges.map(([a, b]) => text.slice(a.start, b.end)),
    strict: false, byBody: false, bare: false, prefix: false, afterName: false,
    ...flags,
  };
}

function clauseEnd(words: Word[], from: number): number {
  let k = from + 1;
  while (k < words.length && !words[k].clauseStart) k++;
  return k; // index after the clause's last word
}

function endsClause(words: Word[], k: number): boolean {
  return k + 1 >= words.length || words[k + 1].clauseStart;
}

function prefixOptions(text: string, words: Word[], from: number, startWord: Word): Option[] {
  const out: Option[] = [];
  if (from >= words.length) return out;
  const limit = Math.min(clauseEnd(words, from), from + MAX_NAME_WORDS);
  for (let k = from; k < limit; k++) {
    out.push(makeOption(text, startWord, [[words[from], words[k]]], words[k], { prefix: true }));
  }
  return out;
}

function leadPhraseEnding(words: Word[], at: number): number {
  for (const phrase of LEAD_PHRASES) {
    const n = phrase.length;
    if (at - n < 0) continue;
    if (phrase.every((alts, p) => alts.includes(words[at - n + p].key))) return n;
  }
  return 0;
}

const TEMPLATE_WORDS = new Set(["template", "templates"]);
const TEMPLE_WORDS = new Set(["temple", "temples"]);
const REPORT_WORDS = new Set(["report", "reports"]);

function isEarlierReportWord(key: string): boolean {
  return EARLIER_REPORT_WORDS.has(key) || /^[0-9]/.test(key);
}

export function commandCandidates(text: string): Candidate[] {
  const sentences = splitSentences(text);
  const real = firstRealSentence(sentences);
  const candidates: Candidate[] = [];
  sentences.forEach((sentence, si) => {
    const words = sentence.words;
    const used = new Set<number>();
    for (let v = 0; v < words.length; v++) {
      let verb: string | undefined;
      let afterVerb = v + 1;
      const key = words[v].key;
      if (SINGLE_VERBS.has(key)) verb = key;
      else {
        const pair = PAIR_VERBS.find(([a, b]) => a === key && words[v + 1]?.key === b);
        if (pair) {
          verb = pair.join(" ");
          afterVerb = v + 2;
        }
      }
      if (verb === undefined) continue;

      // lead-in: "okay, I want to use ..."
      let s = v;
      let passed = 0;
      while (passed < MAX_LEAD_IN && s > 0) {
        const n = leadPhraseEnding(words, s);
        if (n > 0 && passed + n <= MAX_LEAD_IN) {
          s -= n;
          passed += n;
        } else if (LEAD_WORDS.has(words[s - 1].key)) {
          s -= 1;
          passed += 1;
        } else break;
      }
      if (passed > 0 && s > 0 && (words[s - 1].key === "and" || words[s - 1].key === "then")) s -= 1;
      const startWord = words[s];

      let n = afterVerb;
      let personal = false;
      for (let d = 0; d < 2 && n < words.length && DETERMINERS.has(words[n].key); d++, n++) {
        if (words[n].key === "my") personal = true;
      }
      const options: Option[] = [];
      if (n < words.length && TEMPLATE_WORDS.has(words[n].key)) {
        // form A: "use template chest CT"
        used.add(n);
        let from = n + 1;
        if (from < words.length && ["for", "of", "called", "named"].includes(words[from].key)) from++;
        options.push(...prefixOptions(text, words, from, startWord));
      } else {
        let t = -1;
        for (let k = n; k < words.length && k <= n + MAX_NAME_WORDS; k++) {
          const w = words[k].key;
          if (TEMPLATE_WORDS.has(w) || TEMPLE_WORDS.has(w) || REPORT_WORDS.has(w)) {
            t = k;
            break;
          }
        }
        if (t > n) {
          const w = words[t].key;
          const name: [Word, Word] = [words[n], words[t - 1]];
          if (TEMPLATE_WORDS.has(w)) {
            used.add(t);
            options.push(makeOption(text, startWord, [name], words[t], { byBody: true }));
          } else if (TEMPLE_WORDS.has(w) && endsClause(words, t)) {
            options.push(makeOption(text, startWord, [name], words[t]));
          } else if (REPORT_WORDS.has(w) && endsClause(words, t) &&
              ["use", "load", "switch to", "change to"].includes(verb) &&
              (personal || verb === "switch to" || verb === "change to")) {
            let clauseFrom = v;
            while (clauseFrom > 0 && !words[clauseFrom].clauseStart) clauseFrom--;
            let earlier = false;
            for (let k = clauseFrom; k <= t; k++) if (isEarlierReportWord(words[k].key)) earlier = true;
            if (!earlier) {
              const endWord = t + 1 < words.length && TEMPLATE_WORDS.has(words[t + 1].key) ? words[t + 1] : words[t];
              options.push(makeOption(text, startWord, [name, [words[n], words[t]]], endWord));
            }
          }
        }
        if (options.length === 0 && s === 0 && n < words.length) {
          const switchVerb = verb === "switch to" || verb === "change to" || verb === "go to";
          const personalUse = personal && (verb === "use" || verb === "load");
          const rest = words.slice(n);
          if ((switchVerb || personalUse) && (si === real || si === real + 1) &&
              rest.length <= MAX_SWITCH_NAME_WORDS && rest.slice(1).every((w) => !w.clauseStart)) {
            options.push(makeOption(text, startWord, [[words[n], words[words.length - 1]]], words[words.length - 1], {
              strict: true, afterName: si === real + 1,
            }));
          }
        }
      }
      if (options.length > 0 || s === 0) candidates.push({ index: startWord.start, options });
    }

    // "chest CT template", "template chest CT"
    for (let k = 0; k < words.length; k++) {
      if (!TEMPLATE_WORDS.has(words[k].key) || used.has(k)) continue;
      let c = k;
      while (c > 0 && !words[c].clauseStart) c--;
      let lead = c;
      while (lead < k && LEAD_FILLERS.has(words[lead].key)) lead++;
      const firstClause = !words.slice(1, c + 1).some((w) => w.clauseStart);
      if (lead === k && firstClause) {
        let from = k + 1;
        if (from < words.length && ["for", "of"].includes(words[from].key)) from++;
        const options = prefixOptions(text, words, from, words[0]);
        candidates.push({ index: words[c].start, options });
      } else if (endsClause(words, k) && k - lead >= 1 && k - lead <= MAX_NAME_WORDS) {
        const options: Option[] = [];
        for (let f = lead; f < k; f++) {
          const longest = f === lead;
          options.push(makeOption(text, longest ? words[c] : words[f], [[words[f], words[k - 1]]], words[k], { byBody: longest }));
        }
        candidates.push({ index: words[c].start, options });
      }
    }
  });

  // a bare name as the first real sentence
  if (real >= 0 && sentences[real].words.length <= MAX_NAME_WORDS) {
    const ws = sentences[real].words;
    candidates.push({
      index: ws[0].start,
      options: [makeOption(text, ws[0], [[ws[0], ws[ws.length - 1]]], ws[ws.length - 1], { bare: true })],
    });
  }
  return candidates;
}

// ---------------------------------------------------------------- other languages

const ACCENTS: Record<string, string> = {
  á: "aá", à: "aà", â: "aâ", ã: "aã", é: "eé", è: "eè", ê: "eê", í: "ií", ó: "oó", ô: "oô", õ: "oõ", ú: "uú", ç: "cç", î: "iî",
};

function literal(phrase: string, loose = false): string {
  let out = "";
  for (const c of phrase) {
    if (c === "'" || c === "’") out += "['’]";
    else if (c === " ") out += "\\s+";
    else if (loose && ACCENTS[c]) out += `[${ACCENTS[c]}]`;
    else out += c.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  }
  return out;
}

function alternation(list: string[], loose = false): string {
  return "(?:" + [...list].sort((a, b) => b.length - a.length).map((p) => literal(p, loose)).join("|") + ")";
}

const foreignPatterns = new Map<string, RegExp>();

function foreignPattern(lang: "por" | "spa" | "fra"): RegExp {
  let p = foreignPatterns.get(lang);
  if (!p) {
    const w = FOREIGN_WORDS[lang];
    // French politeness: "plaît" or "plait".
    const leads = lang === "fra" ? [...w.leads, "s'il te plait", "s'il vous plait"] : w.leads;
    const B = "(?<![\\p{L}\\p{N}])";
    const A = "(?![\\p{L}\\p{N}])";
    p = new RegExp(
      `(?=\\S)(?<=(?:^|[.!?]\\s)\\s*)(` +
        `(?:${B}${alternation(leads)}${A}[,\\s]+){0,2}` +
        `${B}${alternation(w.verbs)}\\s+` +
        `(?:${B}${alternation(w.small)}\\s+){0,3}` +
        `${B}${alternation(w.nouns)}${A}` +
        `(?:\\s+${alternation(w.of)}\\s+|\\s+d['’](?=\\p{L}))?` +
      `)(\\s*)([^.!?;:,\\n]{1,120})`,
      "giu",
    );
    foreignPatterns.set(lang, p);
  }
  return p;
}

export function foreignCommandCandidates(text: string, language: string | undefined): Candidate[] {
  if (language !== "por" && language !== "spa" && language !== "fra") return [];
  const re = foreignPattern(language);
  re.lastIndex = 0;
  const out: Candidate[] = [];
  let m: RegExpExecArray | null;
  while ((m = re.exec(text)) !== null) {
    const start = m.index;
    const command = m[1];
    const nameStart = start + command.length + m[2].length;
    const nameText = m[3];
    const options: Option[] = [];
    let count = 0;
    for (const w of nameText.matchAll(/[\p{L}\p{N}][\p{L}\p{N}'’-]*/gu)) {
      if (++count > MAX_FOREIGN_NAME_WORDS) break;
      const wordEnd = nameStart + w.index! + w[0].length;
      const tail = /^\s*[:.,;-]?\s*/.exec(text.slice(wordEnd, wordEnd + 200))![0];
      const name = text.slice(nameStart, wordEnd);
      options.push({
        start, end: wordEnd + tail.length, phrase: command.trimEnd() + " " + name, names: [name],
        strict: false, byBody: true, bare: false, prefix: true, afterName: false,
      });
    }
    out.push({ index: start, options });
    if (m[0] === "") re.lastIndex++;
  }
  return out;
}

// ---------------------------------------------------------------- scoring

interface Scored<T extends TemplateLike> {
  entry: TemplateEntry<T>;
  fit: Fit;
  raw: number;
}

interface Context<T extends TemplateLike> {
  entries: TemplateEntry<T>[];
  vocabulary: Set<string>;
  normals: string[];
}

function spokenKeys<T extends TemplateLike>(ctx: Context<T>, name: string, bare: boolean): Set<string> {
  return bare ? bareNameKeys(name) : splitCompounds(nameKeys(name, ctx.normals), ctx.vocabulary);
}

function scoreOption<T extends TemplateLike>(ctx: Context<T>, option: Option, sides: Set<Side>): Scored<T>[] {
  return ctx.entries.map((entry) => {
    const s: Scored<T> = { entry, fit: ZERO_FIT, raw: 0 };
    if (sidesConflict(sides, entry.sides)) return s;
    for (const name of option.names) {
      const fit = bestFit(spokenKeys(ctx, name, option.bare), option.bare ? entry.bareKeys : entry.keys);
      if (betterFit(fit, s.fit)) {
        s.fit = fit;
        s.raw = bestFit(bareNameKeys(name), entry.bareKeys).score;
      }
    }
    return s;
  });
}

function beats(a: { fit: Fit; raw: number }, b: { fit: Fit; raw: number }): boolean {
  for (const [x, y] of [[a.fit.score, b.fit.score], [a.fit.dice, b.fit.dice], [a.raw, b.raw]]) {
    if (atLeast(Math.abs(x - y), CLOSE_MARGIN)) return x > y;
  }
  return false;
}

export function pickWinner<S extends { fit: Fit; raw: number }>(scored: S[]): S | undefined {
  const full = scored.filter((s) => same(s.fit.recall, 1));
  if (full.length > 1) {
    const exact = full.filter((s) => same(s.fit.precision, 1));
    const most = Math.max(...exact.map((s) => s.fit.hits), -1);
    const top = exact.filter((s) => s.fit.hits === most);
    return top.length === 1 ? top[0] : undefined;
  }
  const positive = scored.filter((s) => above(s.fit.score, 0));
  if (positive.length === 0) return undefined;
  const topScore = Math.max(...positive.map((s) => s.fit.score));
  const near = positive.filter((s) => above(s.fit.score, topScore - CLOSE_MARGIN));
  return near.find((s) => near.every((o) => o === s || beats(s, o)));
}

// ---------------------------------------------------------------- removal

export function removeCommand(text: string, start: number, end: number): string {
  let before = text.slice(0, start);
  const after = text.slice(end).trim();
  const removed = text.slice(start, end);
  const marks = removed.match(/[.!?]/g);
  const lastMark = marks ? marks[marks.length - 1] : "";
  if (/^[\s,.!?]*(?:(?:ok|okay|so|now|alright|uh|um|er|ah)(?![\p{L}\p{N}])[\s,.!?]*)*$/iu.test(before)) before = "";
  before = trimEndOf(before, /[\s,;:-]/);
  if (before !== "") {
    if (!/[.!?]$/.test(before)) before += after !== "" ? "." : lastMark;
    return (before + " " + after).trim();
  }
  return after.replace(/^\s*[,.;:]\s*/, "").trim();
}

// ---------------------------------------------------------------- Chinese and Japanese

function pairs(s: string): Set<string> {
  const cps = Array.from(s);
  if (cps.length === 1) return new Set(cps);
  const out = new Set<string>();
  for (let i = 0; i + 1 < cps.length; i++) out.add(cps[i] + cps[i + 1]);
  return out;
}

function cjkNormal(s: string): string {
  let t = (typeof s === "string" ? s : "").normalize("NFKC").toLowerCase();
  for (const w of CJK_TEMPLATE_WORDS) t = t.split(w).join("");
  return t.replace(/[\s\p{P}\p{S}]/gu, "");
}

export function cjkSimilarity(a: string, b: string): number {
  const x = cjkNormal(a);
  const y = cjkNormal(b);
  if (x === "" || y === "") return 0;
  if (x === y) return 1;
  const px = pairs(x);
  const py = pairs(y);
  let shared = 0;
  for (const p of px) if (py.has(p)) shared++;
  return (2 * shared) / (px.size + py.size);
}

let cjkPatterns: RegExp[] | undefined;

function cjkCommandPatterns(): RegExp[] {
  if (!cjkPatterns) {
    const name = "([^。．！？!?、，,\\n]{1,30}?)";
    const lead = "(?=\\S)(?<=(?:^|[。．！？!?\\n])\\s*)";
    const tail = "[。．、，,.!！\\s]*";
    cjkPatterns = [
      new RegExp(
        `${lead}((?:${alternation(CJK_LEADS)})?[、，,\\s]*${name}\\s*(?:の|的)?\\s*${alternation(CJK_TEMPLATE_WORDS)}(?:を|で|に|は)?\\s*(?:${alternation(CJK_REQUESTS)})?${tail})`,
        "gu",
      ),
      new RegExp(
        `${lead}((?:好的|那么|请|好)?[，,\\s]*${alternation(CJK_VERBS)}\\s*${name}\\s*的?\\s*(?:模板|样板)${tail})`,
        "gu",
      ),
    ];
  }
  return cjkPatterns;
}

export function cjkTemplateCommand<T extends TemplateLike>(
  text: string,
  templates: readonly T[],
  threshold: number,
): { template: T; body: string } | undefined {
  if (!/[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}]/u.test(text)) return undefined;
  const matches: { start: number; end: number; name: string }[] = [];
  for (const re of cjkCommandPatterns()) {
    re.lastIndex = 0;
    let m: RegExpExecArray | null;
    while ((m = re.exec(text)) !== null) {
      matches.push({ start: m.index, end: m.index + m[0].length, name: m[2] });
      if (m[0] === "") re.lastIndex++;
    }
  }
  matches.sort((a, b) => a.start - b.start);
  for (const match of matches) {
    const name = match.name.trim();
    let best: T | undefined;
    let bestScore = -1;
    for (const t of templates) {
      if (!t || typeof t !== "object") continue;
      const score = Math.max(...templateNames(t).map((n) => cjkSimilarity(name, n)));
      if (above(score, bestScore)) {
        best = t;
        bestScore = score;
      }
    }
    if (best !== undefined && atLeast(bestScore, threshold)) {
      const after = text.slice(match.end).replace(/^[,.;:、。，\s]+/u, "");
      return { template: best, body: (text.slice(0, match.start) + after).trim() };
    }
  }
  return undefined;
}

// ---------------------------------------------------------------- the pick

export interface TemplatePick<T extends TemplateLike = TemplateLike> {
  template: T | undefined;
  body: string;
}

interface Choice<T extends TemplateLike> {
  template: T;
  score: number;
  hits: number;
  option: Option;
}

export function pickTemplateFromSpeech<T extends TemplateLike>(
  transcript: string,
  templates: readonly T[],
  language?: string | null,
  opts: { nameAlone?: boolean } = {},
): TemplatePick<T> {
  const text = typeof transcript === "string" ? transcript : "";
  const list = Array.isArray(templates) ? templates : [];
  const entries = templateEntries(list);
  const vocabulary = new Set<string>();
  for (const e of entries) for (const k of e.keys) for (const w of k) vocabulary.add(w);
  const ctx: Context<T> = { entries, vocabulary, normals: NORMAL_WORDS.filter((w) => vocabulary.has(w)) };
  const withBody = entries.filter((e) => templateBody(e.template) !== "");

  const candidates = [...commandCandidates(text), ...foreignCommandCandidates(text, formattingLanguage(language ?? undefined))]
    .map((c, i) => ({ c, i }))
    .sort((a, b) => a.c.index - b.c.index || a.i - b.i)
    .map((x) => x.c);

  const bareCandidate = candidates.find((c) => c.options.some((o) => o.bare));
  const bareOption = bareCandidate?.options.find((o) => o.bare);
  let bareTemplate: T | undefined;
  if (opts.nameAlone && bareOption) {
    const exact = scoreOption(ctx, bareOption, sidesOf(bareOption.phrase))
      .filter((s) => same(s.fit.recall, 1) && same(s.fit.precision, 1));
    if (exact.length === 1) bareTemplate = exact[0].entry.template;
  }

  for (const candidate of candidates) {
    if (candidate === bareCandidate) continue;
    const sides = sidesOf(candidate.options.flatMap((o) => o.names).join(" "));
    let choice: Choice<T> | undefined;
    let ambiguous = false;
    for (const option of candidate.options) {
      if (option.afterName && !bareTemplate) continue;
      const scored = scoreOption(ctx, option, sides);
      if (!scored.some((s) => above(s.fit.score, 0))) continue;
      const winner = pickWinner(scored);
      if (!winner) {
        if (scored.some((s) => atLeast(s.fit.score, PICK_THRESHOLD))) ambiguous = true;
        continue;
      }
      if (!atLeast(winner.fit.score, PICK_THRESHOLD) || !above(winner.fit.recall, 0.5)) continue;
      if (option.prefix) {
        const longest = candidate.options[candidate.options.length - 1];
        const extra = nameWords(longest.names[0]).slice(nameWords(option.names[0]).length)
          .filter((w) => !NAME_STOP_WORDS.has(w) || ctx.normals.includes(w));
        const next = extra.find((w) => !isLateralityWord(w));
        if (next !== undefined && !winner.entry.keys.some((k) => soundsLikeAny(next, k))) continue;
      }
      if (option.strict && !(same(winner.fit.recall, 1) && atLeast(winner.fit.precision, 0.5))) continue;
      if (!choice || above(winner.fit.score, choice.score) ||
          (same(winner.fit.score, choice.score) && winner.fit.hits > choice.hits)) {
        choice = { template: winner.entry.template, score: winner.fit.score, hits: winner.fit.hits, option };
      }
    }
    if (!choice && !ambiguous) {
      const pool = withBody
        .filter((e) => !sidesConflict(sides, sidesOf(templateNames(e.template).join(" "))))
        .map((e) => e.template);
      for (const option of candidate.options) {
        if (!option.byBody) continue;
        for (const name of option.names) {
          const keys = spokenKeys(ctx, name, false);
          if (keys.size === 0) continue;
          const match = matchTemplateBySpeech([...keys].join(" "), pool, CONTENT_THRESHOLD);
          if (match && (!choice || above(match.score, choice.score))) {
            choice = { template: match.template, score: match.score, hits: 0, option };
          }
        }
      }
    }
    if (!choice) continue;
    let body = removeCommand(text, choice.option.start, choice.option.end);
    if (choice.template === bareTemplate && bareOption && bareOption.start < choice.option.start) {
      const bareEnd = Math.min(bareOption.end, choice.option.start, body.length);
      body = removeCommand(body, bareOption.start, bareEnd);
    }
    return { template: choice.template, body };
  }

  if (bareTemplate && bareOption && candidates.every((c) => c === bareCandidate)) {
    return { template: bareTemplate, body: removeCommand(text, bareOption.start, bareOption.end) };
  }
  const cjk = cjkTemplateCommand(text, list, PICK_THRESHOLD);
  if (cjk) return cjk;
  return { template: undefined, body: text.trim() };
}
