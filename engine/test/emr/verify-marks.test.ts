import { test } from "node:test";
import assert from "node:assert/strict";
import { countVerifyMarks, removeNoteVerifyMarks } from "../../src/emr/verify-marks";

test("verification marks are counted in every written form", () => {
  const rows: [string | null | undefined, number][] = [
    [null, 0],
    [undefined, 0],
    ["", 0],
    ["BP 120/80 [verify]", 1],
    ["BP \\[VERIFY\\] and [Verify] and \\[verify] and [verify\\]", 4],
    ["[verify ] or verify] or [verif]", 0],
  ];
  for (const [text, count] of rows) assert.equal(countVerifyMarks(text), count, String(text));
});

test("note marks go with their blanks and a pre-chart tag before them", () => {
  const rows: [string, string][] = [
    ["Plan: rest (pre-chart) [verify]\nBP 120/80 \t\\[VERIFY\\]\n", "Plan: rest\nBP 120/80\n"],
    ["Dose 5 mg (PRE-CHART)\t[verify] daily", "Dose 5 mg daily"],
    ["(pre-chart) without a mark stays", "(pre-chart) without a mark stays"],
    ["Two [verify][verify] marks", "Two marks"],
    ["Line one  \n[verify] starts", "Line one  \n starts"],
  ];
  for (const [text, expected] of rows) assert.equal(removeNoteVerifyMarks(text), expected, text);
});
