// Spoken corrections: "5 mm, sorry, I mean 6", "scratch that",
// "change 5 to 6". Patterns are compiled once per formatting language.
import { formattingLanguage, FormattingLanguage } from "./fold";

interface PhraseTable {
  scratchVerbs: string;
  scratchObjects: string;
  iMean: string;
  leads: string;
  changeVerbs: string;
  articles: string;
  into: string;
  changeLeads: string;
}

const TABLES: Record<FormattingLanguage, PhraseTable> = {
  eng: {
    scratchVerbs: "scratch, strike, delete, erase, cancel",
    scratchObjects: "that",
    iMean: "I mean",
    leads: "no, sorry, correction",
    changeVerbs: "change, correct, replace",
    articles: "the",
    into: "to, with, should be, into",
    changeLeads: "please, okay, ok, now",
  },
  por: {
    scratchVerbs: "apague, apaga, apagar, cancele, cancela, cancelar, risque, risca, riscar, anule, anula, anular, desconsidere, desconsidera, esqueça, esquece",
    scratchObjects: "isso, isto",
    iMean: "quer dizer, quero dizer, digo, ou melhor",
    leads: "não, desculpa, desculpe, perdão, correção",
    changeVerbs: "mude, muda, mudar, altere, altera, alterar, corrija, corrige, corrigir, troque, troca, trocar, substitua, substitui, substituir",
    articles: "o, a, os, as",
    into: "para, pra, por",
    changeLeads: "por favor, ok, okay, agora",
  },
  spa: {
    scratchVerbs: "borra, borre, borrar, tacha, tache, tachar, cancela, cancele, cancelar, elimina, elimine, eliminar, anula, anule, anular, olvida, olvide",
    scratchObjects: "eso, esto",
    iMean: "quiero decir, digo, mejor dicho",
    leads: "no, perdón, perdona, disculpa, corrijo, corrección",
    changeVerbs: "cambia, cambie, cambiar, corrige, corrija, corregir, reemplaza, reemplace, reemplazar, sustituye, sustituya, sustituir",
    articles: "el, la, los, las",
    into: "a, por, en",
    changeLeads: "por favor, ok, okay, ahora",
  },
  fra: {
    scratchVerbs: "efface, effacez, effacer, annule, annulez, annuler, supprime, supprimez, supprimer, raye, rayez, oublie, oubliez",
    scratchObjects: "ça, cela, ceci",
    iMean: "je veux dire, je voulais dire, pardon",
    leads: "non, pardon, désolé, correction",
    changeVerbs: "change, changez, changer, corrige, corrigez, corriger, remplace, remplacez, remplacer, modifie, modifiez, modifier",
    articles: "le, la, les",
    into: "en, par, à",
    changeLeads: "s'il te plaît, s'il vous plaît, ok, okay, maintenant, alors",
  },
};

const ACCENTED: Record<string, string> = {
  á: "aá", à: "aà", â: "aâ", ã: "aã", é: "eé", è: "eè", ê: "eê", í: "ií", ó: "oó", ô: "oô", õ: "oõ",
  ú: "uú", ç: "cç", ñ: "nñ", î: "iî", ï: "iï", û: "uû", ù: "uù",
};

// One spoken phrase as a pattern: accented letters also match without the
// accent, an apostrophe is ' or ’, a space is any run of whitespace.
function phrasePattern(phrase: string): string {
  let out = "";
  for (const c of phrase) {
    if (ACCENTED[c]) out += `[${ACCENTED[c]}]`;
    else if (c === "'" || c === "’") out += "['’]";
    else if (c === " ") out += "\\s+";
    else out += c.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  }
  return out;
}

function alternatives(...lists: string[]): string {
  const phrases = lists.flatMap((l) => l.split(",").map((p) => p.trim()).filter(Boolean));
  // Longer phrases first so a phrase is never cut short by its own prefix.
  phrases.sort((a, b) => b.length - a.length);
  return "(?:" + phrases.map(phrasePattern).join("|") + ")";
}

const W_BEFORE = "(?<![\\p{L}\\p{N}_])";
const W_AFTER = "(?![\\p{L}\\p{N}_])";

export interface CorrectionPatterns {
  scratch: RegExp;
  iMean: RegExp;
  change: RegExp;
  number: RegExp;
  decimalSeparator: string;
}

const cache = new Map<string, CorrectionPatterns>();

function unitPattern(): string {
  const spelled =
    "cent[ií]met(?:er|re|ro)|mil[ií]met(?:er|re|ro)|centim[eè]tre|millim[eè]tre|mil[ií]lit(?:er|re|ro)|millilit(?:er|re)";
  return `(?:(?:${spelled})s?|percent|por\\s?cento|por\\s?ciento|pour\\s?cent|cm|mm|cc|ml|%)`;
}

export function correctionPatterns(language: string | null | undefined): CorrectionPatterns {
  const lang = formattingLanguage(language);
  const key = lang && lang !== "eng" ? lang : "eng";
  let p = cache.get(key);
  if (p) return p;
  const tables = key === "eng" ? [TABLES.eng] : [TABLES.eng, TABLES[key]];
  const pick = (f: keyof PhraseTable) => alternatives(...tables.map((t) => t[f]));
  const sep = key === "eng" ? "[.]" : "[.,]";
  const number = `[0-9]+(?:${sep}[0-9]+)?`;
  const unit = unitPattern();
  const scratchPhrases = tables
    .map((t) => `${alternatives(t.scratchVerbs)}\\s+${alternatives(t.scratchObjects)}`)
    .join("|");
  const articles = tables.map((t) => t.articles).join(", ");
  const articlePattern = `(?:${alternatives(articles)}\\s+${key === "fra" ? "|l['’]\\s*" : ""})`;
  const target = "(?:[^.!?;\\n]|\\.(?=[0-9])){1,60}?";
  const replacement = `(?:[^.!?;,\\n]|${sep}(?=[0-9])){1,60}?`;
  p = {
    iMean: new RegExp(
      // Starts only at the first digit of a run, and no two runs of white space
      // meet: long runs of digits or blanks must not make the match quadratic.
      `(?<![0-9])(${number})(\\s*)(?:(${unit})\\s*)?(?:[,.;]\\s*)?(?:${W_BEFORE}${pick("leads")}[,.]?\\s+)?${W_BEFORE}${pick("iMean")}[,:]?\\s*(${number})(?:(\\s*)(${unit}))?`,
      "giu",
    ),
    scratch: new RegExp(`${W_BEFORE}(?:${scratchPhrases})${W_AFTER}[\\s,.;:!?]*`, "iu"),
    change: new RegExp(
      // A command starts at a non-blank: blank runs are walked once, not from every blank.
      `(?=\\S)(?<=(?:^|[.!?;\\n,])\\s*)((?:${pick("changeLeads")}[,\\s]+)?${W_BEFORE}${pick("changeVerbs")}\\s+${articlePattern}?(${target})\\s+${pick("into")}\\s+(${replacement})\\s*(?:[.!?;](?![0-9])|(?=[,\\n](?![0-9]))|$))`,
      "giu",
    ),
    number: new RegExp(number, "g"),
    decimalSeparator: sep,
  };
  cache.set(key, p);
  return p;
}

// The text before a scratch loses its last clause: the part after the last
// comma of a long sentence, otherwise the whole last sentence.
export function removeLastClause(text: string): string {
  const stripped = trimEndOf(text, /[\s,.;:!?-]/);
  let start = 0;
  const boundary = /[.?!;]\s|\n/g;
  let m: RegExpExecArray | null;
  while ((m = boundary.exec(stripped)) !== null) start = m.index + m[0].length;
  const sentence = stripped.slice(start);
  const words = sentence.split(/\s+/).filter(Boolean);
  if (words.length >= 10) {
    let comma = -1;
    for (let i = 1; i < sentence.length; i++) {
      if (sentence[i] === "," && !/[0-9]/.test(sentence[i + 1] ?? "")) comma = i;
    }
    if (comma > 0) return (stripped.slice(0, start) + sentence.slice(0, comma)).trimEnd() + ",";
  }
  return stripped.slice(0, start).trimEnd();
}

// Trailing characters of a class cut off without a regular expression, which
// would retry a long inner run from every position.
export function trimEndOf(text: string, chars: RegExp): string {
  let end = text.length;
  while (end > 0 && chars.test(text[end - 1])) end--;
  return text.slice(0, end);
}

function escapeRegExp(s: string): string {
  return s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

function lastOccurrence(text: string, target: string): { index: number; text: string } | undefined {
  const body = target.split(/\s+/).map(escapeRegExp).join("\\s+");
  const re = new RegExp(`(?<![\\p{L}\\p{N}_.,])${body}(?![\\p{L}\\p{N}_]|[.,][0-9])`, "giu");
  let found: { index: number; text: string } | undefined;
  let m: RegExpExecArray | null;
  while ((m = re.exec(text)) !== null) {
    found = { index: m.index, text: m[0] };
    if (m[0] === "") re.lastIndex++;
  }
  return found;
}

function cleanCorrected(text: string): string {
  return text
    .replace(/[ \t]{2,}/g, " ")
    .replace(/(?<!\s)\s+([,.;:])/g, "$1")
    .replace(/([.;:]),/g, "$1")
    .replace(/^[\s,.;:]+/, "")
    .trim();
}

export function applySpokenCorrections(text: string, language?: string | null): { text: string; applied: number } {
  const p = correctionPatterns(language);
  let applied = 0;

  // 1. "5 mm, sorry, I mean 6"
  text = text.replace(
    p.iMean,
    (_w, _n1: string, s1: string, u1: string | undefined, n2: string, s2: string | undefined, u2: string | undefined) => {
      applied++;
      return n2 + (u2 !== undefined ? s2 + u2 : u1 !== undefined ? s1 + u1 : "");
    },
  );

  // 2. "scratch that"
  for (let round = 0; round < 50; round++) {
    const m = p.scratch.exec(text);
    if (!m) break;
    const before = text.slice(0, m.index);
    const after = text.slice(m.index + m[0].length).trim();
    if (before.trim() !== "") applied++;
    const kept = removeLastClause(before).trim();
    text = [kept, after].filter((s) => s !== "").join(" ");
  }

  // 3. "change 5 to 6"
  let out = "";
  let last = 0;
  p.change.lastIndex = 0;
  let m: RegExpExecArray | null;
  while ((m = p.change.exec(text)) !== null) {
    const commandStart = m.index;
    const commandEnd = m.index + m[0].length;
    const target = m[2].trim();
    const replacement = m[3].trim();
    const scope = out + text.slice(last, commandStart);
    const hit = target !== "" && replacement !== "" ? lastOccurrence(scope, target) : undefined;
    if (hit) {
      let written = replacement;
      const isBareNumber = new RegExp(`^${p.number.source}$`).test(replacement);
      const numbers = [...hit.text.matchAll(new RegExp(p.number.source, "g"))];
      if (isBareNumber && numbers.length > 0) {
        const lastNumber = numbers[numbers.length - 1];
        written = hit.text.slice(0, lastNumber.index!) + replacement + hit.text.slice(lastNumber.index! + lastNumber[0].length);
      }
      out = scope.slice(0, hit.index) + written + scope.slice(hit.index + hit.text.length);
      applied++;
    } else {
      out = scope + text.slice(commandStart, commandEnd);
    }
    last = commandEnd;
    if (m[0] === "") p.change.lastIndex++;
  }
  text = out + text.slice(last);

  return { text: cleanCorrected(text), applied };
}
