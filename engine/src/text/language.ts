// Dictation and note languages: the six dictation codes, the account's
// transcription language record, and when a report needs translating.
export type DictationLanguage = "eng" | "spa" | "fra" | "por" | "jap" | "cmn";

export const DICTATION_LANGUAGES: readonly DictationLanguage[] = ["eng", "spa", "fra", "por", "jap", "cmn"];

export interface LanguageRecord {
  id: number;
  name: string;
  code?: string | null;
}

function isDictationLanguage(code: unknown): code is DictationLanguage {
  return typeof code === "string" && (DICTATION_LANGUAGES as readonly string[]).includes(code);
}

export function languageFromRecord(record: LanguageRecord | null | undefined): DictationLanguage | undefined {
  if (!record) return undefined;
  if (record.name === "Mandarin") return "cmn";
  const code = record.code === "jpn" ? "jap" : record.code;
  return isDictationLanguage(code) ? code : undefined;
}

const INTERFACE_LANGUAGES: Record<string, DictationLanguage> = {
  en: "eng", es: "spa", fr: "fra", pt: "por", ja: "jap", zh: "cmn",
};

export function dictationLanguageFor(args: {
  transcriptionLanguageId?: number | null;
  languages?: LanguageRecord[] | null;
  interfaceLanguage?: string | null;
}): DictationLanguage {
  const record = (args.languages ?? []).find((l) => l && l.id === args.transcriptionLanguageId);
  const fromRecord = languageFromRecord(record);
  if (fromRecord) return fromRecord;
  if (typeof args.interfaceLanguage === "string") {
    const tag = args.interfaceLanguage.split("-", 1)[0].toLowerCase();
    if (Object.prototype.hasOwnProperty.call(INTERFACE_LANGUAGES, tag)) return INTERFACE_LANGUAGES[tag];
  }
  return "eng";
}

export function noteLanguageFor(record: LanguageRecord | null | undefined): string | undefined {
  const known = languageFromRecord(record);
  if (known) return known;
  if (!record || typeof record.code !== "string" || record.code === "") return undefined;
  return record.code.toLowerCase();
}

const HAN_KANA = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}]/u;
const TWO_LATIN = /\p{Script=Latin}{2}/u;

export function needsTranslation(args: {
  text: string;
  spokenLanguage?: string | null;
  noteLanguage?: string | null;
}): boolean {
  const { text, spokenLanguage, noteLanguage } = args;
  if (!noteLanguage || typeof text !== "string" || text.trim() === "") return false;
  if (isDictationLanguage(spokenLanguage)) return spokenLanguage !== noteLanguage;
  if (noteLanguage === "cmn" || noteLanguage === "jap") return !HAN_KANA.test(text) && TWO_LATIN.test(text);
  return HAN_KANA.test(text);
}
