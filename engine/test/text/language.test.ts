import { test } from "node:test";
import assert from "node:assert/strict";
import { dictationLanguageFor, languageFromRecord, needsTranslation, noteLanguageFor } from "../../src/text/language";

test("language choice", () => {
  const languages = [
    { id: 1, name: "Mandarin", code: "zh" },
    { id: 2, name: "Japanese", code: "jpn" },
    { id: 3, name: "Spanish", code: "spa" },
    { id: 4, name: "German", code: "DEU" },
    { id: 5, name: "Auto", code: null },
  ];
  const rows: [Parameters<typeof dictationLanguageFor>[0], string][] = [
    [{ transcriptionLanguageId: 1, languages }, "cmn"],
    [{ transcriptionLanguageId: 2, languages }, "jap"],
    [{ transcriptionLanguageId: 3, languages, interfaceLanguage: "fr" }, "spa"],
    [{ transcriptionLanguageId: 4, languages, interfaceLanguage: "fr-CA" }, "fra"],
    [{ interfaceLanguage: "pt-BR" }, "por"],
    [{ interfaceLanguage: "ZH-hant" }, "cmn"],
    [{ interfaceLanguage: "de" }, "eng"],
    [{}, "eng"],
  ];
  for (const [args, want] of rows) assert.equal(dictationLanguageFor(args), want, JSON.stringify(args));
  assert.equal(languageFromRecord(undefined), undefined);
  assert.equal(languageFromRecord(languages[3]), undefined);
  assert.equal(noteLanguageFor(languages[3]), "deu");
  assert.equal(noteLanguageFor(languages[1]), "jap");
  assert.equal(noteLanguageFor(languages[4]), undefined);
  assert.equal(noteLanguageFor(null), undefined);
});

test("needsTranslation", () => {
  const rows: [Parameters<typeof needsTranslation>[0], boolean][] = [
    [{ text: "これは日本語です", spokenLanguage: "detect", noteLanguage: "eng" }, true],
    [{ text: "hola", spokenLanguage: "spa", noteLanguage: "spa" }, false],
    [{ text: "hola", spokenLanguage: "spa", noteLanguage: "eng" }, true],
    [{ text: "hola", spokenLanguage: "spa", noteLanguage: undefined }, false],
    [{ text: "   ", spokenLanguage: "spa", noteLanguage: "eng" }, false],
    [{ text: "patient stable", spokenLanguage: "detect", noteLanguage: "jap" }, true],
    [{ text: "胸部CT", spokenLanguage: "detect", noteLanguage: "cmn" }, false],
    [{ text: "x 5", spokenLanguage: "detect", noteLanguage: "cmn" }, false],
    [{ text: "patient stable", spokenLanguage: "detect", noteLanguage: "eng" }, false],
    [{ text: "腹部超声", spokenLanguage: undefined, noteLanguage: "deu" }, true],
  ];
  for (const [args, want] of rows) assert.equal(needsTranslation(args), want, JSON.stringify(args));
});
