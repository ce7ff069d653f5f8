// Spoken number words of the four Latin-script dictation languages, looked
// up by folded word.
export type NumberKind = "zero" | "one" | "teen" | "ten" | "hundred" | "hundreds" | "thousand";

export interface NumberWord {
  value: number;
  kind: NumberKind;
}

export type NumberLanguage = "eng" | "spa" | "por" | "fra";

export interface NumberLanguageTable {
  words: Map<string, NumberWord>;
  joiner: string;
  decimals: Map<string, string>;
}

function table(groups: [NumberKind, string, number][], joiner: string, decimals: [string, string][]): NumberLanguageTable {
  const words = new Map<string, NumberWord>();
  for (const [kind, list, step] of groups) {
    // "word=value" pins a value; the words after it count up from there.
    let value = step;
    for (const item of list.split(",").map((s) => s.trim()).filter(Boolean)) {
      const [word, pinned] = item.split("=");
      if (pinned !== undefined) value = Number(pinned);
      words.set(word, { value, kind });
      value += kind === "ten" ? 10 : kind === "hundreds" ? 100 : 1;
    }
  }
  return { words, joiner, decimals: new Map(decimals) };
}

const ENGLISH = table(
  [
    ["zero", "zero=0", 0],
    ["one", "one, two, three, four, five, six, seven, eight, nine", 1],
    ["teen", "ten, eleven, twelve, thirteen, fourteen, fifteen, sixteen, seventeen, eighteen, nineteen", 10],
    ["ten", "twenty, thirty, forty, fifty, sixty, seventy, eighty, ninety", 20],
    ["hundred", "hundred=100", 100],
    ["thousand", "thousand=1000", 1000],
  ],
  "and",
  [["point", "."]],
);

const SPANISH = table(
  [
    ["zero", "cero=0", 0],
    ["one", "un=1, uno=1, una=1, dos=2, tres, cuatro, cinco, seis, siete, ocho, nueve", 1],
    ["teen", "diez=10, once, doce, trece, catorce, quince, dieciseis, diecisiete, dieciocho, diecinueve, veintiun=21, veintiuno=21, veintiuna=21, veintidos=22, veintitres, veinticuatro, veinticinco, veintiseis, veintisiete, veintiocho, veintinueve", 10],
    ["ten", "veinte, treinta, cuarenta, cincuenta, sesenta, setenta, ochenta, noventa", 20],
    ["hundreds", "cien=100, ciento=100, doscientos=200, trescientos, cuatrocientos, quinientos, seiscientos, setecientos, ochocientos, novecientos, doscientas=200, trescientas, cuatrocientas, quinientas, seiscientas, setecientas, ochocientas, novecientas", 100],
    ["thousand", "mil=1000", 1000],
  ],
  "y",
  [["coma", ","], ["punto", "."]],
);

const PORTUGUESE = table(
  [
    ["zero", "zero=0", 0],
    ["one", "um=1, uma=1, dois=2, duas=2, tres=3, quatro, cinco, seis, sete, oito, nove", 1],
    ["teen", "dez=10, onze, doze, treze, catorze=14, quatorze=14, quinze=15, dezesseis=16, dezasseis=16, dezessete=17, dezassete=17, dezoito=18, dezenove=19, dezanove=19", 10],
    ["ten", "vinte, trinta, quarenta, cinquenta, sessenta, setenta, oitenta, noventa", 20],
    ["hundreds", "cem=100, cento=100, duzentos=200, trezentos, quatrocentos, quinhentos, seiscentos, setecentos, oitocentos, novecentos, duzentas=200, trezentas, quatrocentas, quinhentas, seiscentas, setecentas, oitocentas, novecentas", 100],
    ["thousand", "mil=1000", 1000],
  ],
  "e",
  [["virgula", ","], ["ponto", "."]],
);

const FRENCH = table(
  [
    ["zero", "zero=0", 0],
    ["one", "un=1, une=1, deux=2, trois, quatre, cinq, six, sept, huit, neuf", 1],
    ["teen", "dix, onze, douze, treize, quatorze, quinze, seize", 10],
    ["ten", "vingt=20, vingts=20, trente=30, quarante, cinquante, soixante", 20],
    ["hundred", "cent=100, cents=100", 100],
    ["thousand", "mille=1000", 1000],
  ],
  "et",
  [["virgule", ","], ["point", "."]],
);

export const NUMBER_TABLES: Record<NumberLanguage, NumberLanguageTable> = {
  eng: ENGLISH, spa: SPANISH, por: PORTUGUESE, fra: FRENCH,
};

// Articles that are also the number one; they read as digits only in a range.
export const ARTICLE_WORDS = new Set(["one", "un", "una", "uno", "um", "uma", "une"]);
// Number words that never stand for a single digit after a decimal word.
export const NOT_DIGIT_WORDS = new Set(["un", "une", "una", "uma", "um"]);

export function numberTable(lang: string): NumberLanguageTable | undefined {
  return (NUMBER_TABLES as Record<string, NumberLanguageTable>)[lang];
}

export function isNumberWordKey(key: string, lang: string): boolean {
  return numberTable(lang)?.words.has(key) ?? false;
}

export function isDigitWordKey(key: string, lang: string): boolean {
  const w = numberTable(lang)?.words.get(key);
  if (lang === "eng" && key === "oh") return true;
  return !!w && (w.kind === "one" || w.kind === "zero") && !NOT_DIGIT_WORDS.has(key);
}

// Any language's number word, for the filler rule ("5 mm", "five mm").
export function isAnyNumberWordKey(key: string): boolean {
  return Object.values(NUMBER_TABLES).some((t) => t.words.has(key));
}
