// Spoken macros, the line summary and the word diff of a selection rewrite.
import { test } from "node:test";
import assert from "node:assert/strict";
import type { SpokenMacro } from "../../src/frame/api-client";
import { ApiError } from "../../src/frame/api-error";
import { runSelectionEdit } from "../../src/reports/selection-edit";
import { matchVoiceMacro } from "../../src/reports/voice-macros";
import { WORD_DIFF_MAX_CELLS, diffTokens, lineChangeSummary, wordDiff, type DiffPart } from "../../src/reports/word-diff";

const NORMAL_CHEST: SpokenMacro = { name: "Normal chest", text: "Lungs are clear.\nNo effusion." };
const CHEST_3: SpokenMacro = { name: "chest 3", text: "Three." };
const KNEE: SpokenMacro = { name: "Insert the knee", text: "Knee normal." };
const CAFE: SpokenMacro = { name: "Café normal", text: "Ç'est normal." };

test("matchVoiceMacro", () => {
  const macros = [NORMAL_CHEST, CHEST_3, KNEE, CAFE];
  const rows: [string, string, readonly SpokenMacro[], SpokenMacro | null][] = [
    ["fillers, a determiner and please", "Um, insert the normal chest, please", macros, NORMAL_CHEST],
    ["a plural", "insert normal chests", macros, NORMAL_CHEST],
    ["fillers, a plural and please", "um, insert the normal chests please", macros, NORMAL_CHEST],
    ["one letter off in a long word", "insert normal chast", macros, NORMAL_CHEST],
    ["a digit never approximates", "insert chest 2", macros, null],
    ["a digit matches itself", "okay insert chest 3 macro", macros, CHEST_3],
    ["the name's own insert and determiner", "insert knee", macros, KNEE],
    ["accents and letters beyond ASCII", "insert cafe normal thanks", macros, CAFE],
    ["not beginning with insert", "please insert normal chest", macros, null],
    ["insert alone", "insert the", macros, null],
    ["two at the same distance", "insert normal chest", [NORMAL_CHEST, { name: "normal-chest", text: "Other." }], null],
    ["an inexact match among several is none", "insert normal chast", [NORMAL_CHEST, { name: "normal chart", text: "x" }], null],
    ["a blank text never matches", "insert normal chest", [{ name: "Normal chest", text: "  " }], null],
  ];
  for (const [name, transcript, list, want] of rows) assert.equal(matchVoiceMacro(transcript, list), want, name);
});

test("lineChangeSummary", () => {
  const rows: [string, string, string, string][] = [
    ["equal texts", "a\nb", "a\nb", "0 lines changed"],
    ["one line added", "a\nb", "a\nb\nc", "1 line changed"],
    ["line ends and trailing blanks", "a\r\nb \r\n\n", "a\nb", "0 lines changed"],
    ["two changed", "a\nb\nc", "x\nb\ny", "2 lines changed"],
  ];
  for (const [name, before, after, want] of rows) assert.equal(lineChangeSummary(before, after), want, name);
});

test("wordDiff", () => {
  const rows: [string, string, string, DiffPart[]][] = [
    ["one word replaced", "a b c", "a x c", [
      { text: "a ", kind: "same" }, { text: "b ", kind: "removed" }, { text: "x ", kind: "added" }, { text: "c", kind: "same" }]],
    ["tokens compared trimmed, parts of a kind joined", "a  b c d", "a b\ny z", [
      { text: "a b\n", kind: "same" }, { text: "c d", kind: "removed" }, { text: "y z", kind: "added" }]],
    ["empty before", "", "new text", [{ text: "new text", kind: "added" }]],
    ["both empty", "", "", []],
  ];
  for (const [name, before, after, want] of rows) assert.deepEqual(wordDiff(before, after), want, name);
});

// A small seeded generator, so a failure repeats.
function random(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const sides = (parts: DiffPart[], other: "removed" | "added") =>
  parts.filter((p) => p.kind === "same" || p.kind === other).flatMap((p) => diffTokens(p.text)).map((t) => t.trim());

test("seeded: the same and removed parts give the before text, the same and added parts the after text", () => {
  const words = ["lungs", "clear", "no", "effusion", "5", "mm", "nodule", "stable", "the", "a"];
  const blanks = [" ", "  ", "\n", " \t"];
  for (let seed = 1; seed <= 200; seed++) {
    const next = random(seed);
    const text = (n: number) => Array.from({ length: n }, () => words[Math.floor(next() * words.length)]! + blanks[Math.floor(next() * blanks.length)]!).join("");
    const before = text(Math.floor(next() * 40));
    const after = next() < 0.5 ? text(Math.floor(next() * 40)) : before.replace(/clear|mm/g, (w) => (next() < 0.5 ? w : "changed"));
    const parts = wordDiff(before, after);
    assert.deepEqual(sides(parts, "removed"), diffTokens(before).map((t) => t.trim()), `seed ${seed}: before`);
    assert.deepEqual(sides(parts, "added"), diffTokens(after).map((t) => t.trim()), `seed ${seed}: after`);
    for (let i = 1; i < parts.length; i++) assert.notEqual(parts[i]!.kind, parts[i - 1]!.kind, `seed ${seed}: joined`);
  }
  // Past the bound the diff is coarse but still true, and needs no table.
  const side = Math.ceil(Math.sqrt(WORD_DIFF_MAX_CELLS));
  const before = "word ".repeat(side);
  const after = "word ".repeat(side + 5) + "end";
  const parts = wordDiff(before, after);
  assert.deepEqual(parts.map((p) => p.kind), ["removed", "added"]);
  assert.deepEqual(sides(parts, "removed"), diffTokens(before).map((t) => t.trim()));
  assert.deepEqual(sides(parts, "added"), diffTokens(after).map((t) => t.trim()));
});

test("runSelectionEdit: the request as the session holds its language, the result and the two error codes", async () => {
  const asked: unknown[] = [];
  const client = (answer: () => unknown) => ({
    editSelection: async (request: unknown) => {
      asked.push(request);
      return answer() as never;
    },
  });
  const ok = client(() => ({ text: " Lungs clear.\nNo effusion. ", changed: true, blocked: false, facts: [{ fact: "5 mm", status: "kept" }], durationMilliseconds: 9 }));
  const event = await runSelectionEdit(ok, { id: 4, selection: "The lungs are clear.", instruction: "make it shorter", language: "detect" });
  assert.deepEqual(asked[0], { text: "The lungs are clear.", instruction: "make it shorter", language: "detect" });
  assert.deepEqual(event, {
    type: "result", id: 4, kind: "edit", before: "The lungs are clear.", after: " Lungs clear.\nNo effusion. ", changed: true, blocked: false,
    facts: ["5 mm"], summary: "2 lines changed",
    diff: [{ text: "The lungs are ", kind: "removed" }, { text: "Lungs ", kind: "added" }, { text: "clear.\n", kind: "same" },
      { text: "No effusion.", kind: "added" }],
  });
  const rows: [unknown, string][] = [[new ApiError(401, "UNAUTHORIZED"), "signed-out"], [new ApiError(500, "X"), "edit-failed"],
    [new Error("TAVO answered in an unexpected form"), "edit-failed"]];
  for (const [error, code] of rows) {
    const failed = await runSelectionEdit(client(() => { throw error; }), { id: 5, selection: "x", instruction: "y", language: null });
    assert.deepEqual(failed, { type: "error", id: 5, code });
  }
  assert.equal("language" in (asked.at(-1) as object), false, "no language when the session has none");
});
