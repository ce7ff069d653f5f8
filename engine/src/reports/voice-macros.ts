// Spoken macros: "insert" and the name of one of the clinician's macros.
import type { SpokenMacro } from "../frame/api-client";

const FILLERS = new Set(["um", "umm", "uh", "uhm", "er", "erm", "okay", "ok"]);
const DETERMINERS = new Set(["the", "my", "a", "an", "our"]);
const TRAILERS = new Set(["please", "macro", "thanks"]);

export function macroWords(text: string): string[] {
  const normal = text
    .normalize("NFKD")
    .replace(/\p{M}+/gu, "")
    .toLowerCase()
    .replace(/['’]/g, "")
    .replace(/[^\p{L}\p{N}]+/gu, " ")
    .trim();
  return normal === "" ? [] : normal.split(" ");
}

export function spokenMacroName(transcript: string): string[] | null {
  const words = macroWords(transcript);
  let at = 0;
  while (at < words.length && FILLERS.has(words[at]!)) at += 1;
  if (words[at] !== "insert") return null;
  let name = words.slice(at + 1);
  while (name.length > 0 && DETERMINERS.has(name[0]!)) name = name.slice(1);
  while (name.length > 0 && TRAILERS.has(name[name.length - 1]!)) name = name.slice(0, -1);
  return name.length > 0 ? name : null;
}

const singular = (word: string) => ([...word].length > 3 && word.endsWith("s") && !word.endsWith("ss") ? word.slice(0, -1) : word);

function levenshtein(a: string, b: string): number {
  const x = [...a];
  const y = [...b];
  let row = Array.from({ length: y.length + 1 }, (_, j) => j);
  for (let i = 1; i <= x.length; i++) {
    const next = [i];
    for (let j = 1; j <= y.length; j++) {
      next[j] = Math.min(row[j]! + 1, next[j - 1]! + 1, row[j - 1]! + (x[i - 1] === y[j - 1] ? 0 : 1));
    }
    row = next;
  }
  return row[y.length]!;
}

// null: the words do not match.
export function macroWordDistance(spoken: string, named: string): number | null {
  const a = singular(spoken);
  const b = singular(named);
  if (spoken === named || a === b) return 0;
  if (/\p{N}/u.test(spoken) || /\p{N}/u.test(named)) return null;
  const shorter = Math.min([...spoken].length, [...named].length);
  const allowed = shorter >= 8 ? 2 : shorter >= 5 ? 1 : 0;
  const distance = levenshtein(a, b);
  return distance <= allowed ? distance : null;
}

function formDistance(spoken: readonly string[], form: readonly string[]): number | null {
  if (form.length !== spoken.length) return null;
  let sum = 0;
  for (let i = 0; i < form.length; i++) {
    const d = macroWordDistance(spoken[i]!, form[i]!);
    if (d === null) return null;
    sum += d;
  }
  return sum;
}

function macroDistance(spoken: readonly string[], name: string): number | null {
  let words = macroWords(name);
  if (words[0] === "insert") words = words.slice(1);
  const forms = [words];
  if (words.length > 0 && DETERMINERS.has(words[0]!)) forms.push(words.slice(1));
  let best: number | null = null;
  for (const form of forms) {
    const d = formDistance(spoken, form);
    if (d !== null && (best === null || d < best)) best = d;
  }
  return best;
}

export function matchVoiceMacro(transcript: string, macros: readonly SpokenMacro[]): SpokenMacro | null {
  const spoken = spokenMacroName(typeof transcript === "string" ? transcript : "");
  if (!spoken || !Array.isArray(macros)) return null;
  const matched: { macro: SpokenMacro; distance: number }[] = [];
  for (const macro of macros) {
    if (typeof macro?.text !== "string" || macro.text.trim() === "" || typeof macro.name !== "string") continue;
    const distance = macroDistance(spoken, macro.name);
    if (distance !== null) matched.push({ macro, distance });
  }
  if (matched.length === 0) return null;
  const smallest = Math.min(...matched.map((m) => m.distance));
  const best = matched.filter((m) => m.distance === smallest);
  if (best.length > 1 || (smallest > 0 && matched.length > 1)) return null;
  return best[0]!.macro;
}
