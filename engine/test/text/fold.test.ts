import { test } from "node:test";
import assert from "node:assert/strict";
import { foldText, formattingLanguage } from "../../src/text/fold";

test("foldText lowers, spells out ligatures and drops accents", () => {
  const rows: [string, string][] = [
    ["Échographie Thyroïde", "echographie thyroide"],
    ["Œdème", "oedeme"],
    ["Cæcum", "caecum"],
    ["Ressonância", "ressonancia"],
    ["niño", "nino"],
    ["腹部超声", "腹部超声"],
    ["", ""],
  ];
  for (const [input, want] of rows) assert.equal(foldText(input), want, input);
});

test("formattingLanguage maps tags and codes", () => {
  const rows: [string | undefined, string | undefined][] = [
    ["en", "eng"], ["eng", "eng"], ["en-US", "eng"], ["EN_gb", "eng"],
    ["pt-BR", "por"], ["por", "por"], ["es", "spa"], ["spa", "spa"],
    ["fr", "fra"], ["fra", "fra"], [" fr ", "fra"],
    ["fre", undefined], ["jap", undefined], ["cmn", undefined], ["detect", undefined],
    ["", undefined], [undefined, undefined], ["toString", undefined],
  ];
  for (const [input, want] of rows) assert.equal(formattingLanguage(input), want, String(input));
});
