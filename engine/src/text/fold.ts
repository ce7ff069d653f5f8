// Folding for comparisons: lower case, ligatures spelled out, accents removed.
// Only for matching; never write folded text back (its offsets differ).
export function foldText(text: string): string {
  return text
    .toLowerCase()
    .replace(/œ/g, "oe")
    .replace(/æ/g, "ae")
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "");
}

export type FormattingLanguage = "eng" | "por" | "spa" | "fra";

const FORMATTING: Record<string, FormattingLanguage> = {
  eng: "eng", en: "eng",
  por: "por", pt: "por",
  spa: "spa", es: "spa",
  fra: "fra", fr: "fra",
};

// A language tag or code ("pt-BR", "fra", "en_GB") to the formatting
// language, or undefined for every other language.
export function formattingLanguage(language: string | null | undefined): FormattingLanguage | undefined {
  if (typeof language !== "string") return undefined;
  const code = language.split(/[-_]/, 1)[0].trim().toLowerCase();
  return Object.prototype.hasOwnProperty.call(FORMATTING, code) ? FORMATTING[code] : undefined;
}
