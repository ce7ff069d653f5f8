// English dictionary lookup for the capital-lowering rule of spoken
// punctuation. The list is front-coded (see english-words.ts) and decoded
// into a set on the first lookup only.
import { ENGLISH_WORDS_CODED } from "./english-words";
import { wordStems } from "./stems";

let words: Set<string> | undefined;

export function decodeFrontCoded(coded: string): string[] {
  const out: string[] = [];
  let prev = "";
  const entry = /([0-9])([a-z]+)/g;
  let m: RegExpExecArray | null;
  while ((m = entry.exec(coded)) !== null) {
    const word = prev.slice(0, Number(m[1])) + m[2];
    out.push(word);
    prev = word;
  }
  return out;
}

export function englishWords(): Set<string> {
  if (!words) words = new Set(decodeFrontCoded(ENGLISH_WORDS_CODED));
  return words;
}

function knownPart(part: string, list: Set<string>): boolean {
  return list.has(part) || wordStems(part).some((s) => list.has(s));
}

export function isDictionaryWord(word: string): boolean {
  let w = word.toLowerCase().replace(/’/g, "'");
  if (w.endsWith("'s")) w = w.slice(0, -2);
  if (!/^[a-z]+(?:-[a-z]+)*$/.test(w)) return false;
  const list = englishWords();
  return w.split("-").every((p) => knownPart(p, list));
}
