// The account's dictation and note languages, and the page's interface language.
import type { TranscriptionLanguage } from "../frame/api-client";
import type { StorageLike } from "../audio/audio-api";
import { dictationLanguageFor, noteLanguageFor } from "../text/language";

export interface AccountLanguages {
  dictation: string;
  note: string | null;
}

export async function accountLanguages(
  client: { languages(): Promise<TranscriptionLanguage[]> },
  transcriptionLanguageId: number | null,
  interfaceLanguage: string | null,
): Promise<AccountLanguages> {
  let options: TranscriptionLanguage[] = [];
  if (transcriptionLanguageId !== null) {
    try {
      options = await client.languages();
    } catch {
      options = [];
    }
  }
  const dictation = dictationLanguageFor({ transcriptionLanguageId, languages: options, interfaceLanguage, });
  const record = options.find((o) => o.id === transcriptionLanguageId);
  return { dictation, note: noteLanguageFor(record) ?? null };
}

export function interfaceLanguage(
  storage: StorageLike | null | undefined,
  navigator: { language?: unknown } | null | undefined,
): string | null {
  try {
    const stored = storage?.getItem("i18nextLng");
    if (typeof stored === "string" && stored !== "") return stored;
  } catch {
    // unreadable storage counts as no value
  }
  const browser = navigator?.language;
  return typeof browser === "string" && browser !== "" ? browser : null;
}
