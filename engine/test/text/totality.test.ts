import { test } from "node:test";
import assert from "node:assert/strict";
import { applyStyle, cleanupSummary } from "../../src/text/formatter";

// Small deterministic generator, so a failure can be replayed.
function rng(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

const PIECES = [
  "comma", "period", "colon", "full stop", "new paragraph", "open paren", "close paren", "dash", "hyphen",
  "um", "uh", "mm", "er", "Er", "5", "2.5", "mm", "mg", "two", "twenty", "one", "hundred", "thousand", "oh", "point",
  "over", "to", "and", "between", "out", "of", "scratch that", "I mean", "sorry", "change", "into", "the",
  "L", "four", "S", "cranial nerve", "CN", "A", "P", "virgule", "coma", "vírgula", "ponto", "2 points",
  "五", "毫克", "百分之", "十", "次", "えーと", "、", ".", ",", "?", "!", "\n", "\n\n", "(", ")", "\"", "’",
  "\ud800", "🙂", "\u202e", "Dr.", "Smith", "Will", "follow-up", "quatre-vingt", "et", "y", "e", "cinq",
];
const LANGUAGES = ["eng", "fra", "spa", "por", "jap", "cmn", "detect", undefined];

test("the formatter returns for random input in every language and style", () => {
  const next = rng(20260131);
  for (let round = 0; round < 400; round++) {
    const n = Math.floor(next() * 30);
    const words: string[] = [];
    for (let i = 0; i < n; i++) words.push(PIECES[Math.floor(next() * PIECES.length)]);
    const language = LANGUAGES[round % LANGUAGES.length];
    const input = round % 3 === 0 ? words : words.join(next() < 0.5 ? " " : "");
    for (const style of ["smart", "verbatim"]) {
      const r = applyStyle(input, style, language);
      assert.equal(typeof r.text, "string");
      assert.equal(typeof r.original, "string");
      if (style === "verbatim") assert.equal(r.text, r.original);
      cleanupSummary(r.cleanup);
    }
  }
});

test("edge inputs", () => {
  const long = "the patient takes two tablets of five milligrams, um, comma blood pressure one twenty over eighty period ".repeat(400);
  const inputs: (string | string[])[] = [
    "", [], [""], ["", " "], "comma period colon full stop", "um uh erm hmm mm", "\n\n\n", "     ",
    long, [long, long], "5".repeat(5000), "scratch that ".repeat(80), "change a to b, ".repeat(200),
    "一".repeat(3000) + "毫克",
    // long runs of blanks and digits around the correction and number patterns
    "5" + " ".repeat(20000) + "I", "5 mm" + " ".repeat(20000) + ", sorry" + " ".repeat(20000) + "x",
    "change " + " ".repeat(20000) + "x to y", "\n".repeat(30000) + "x", "stable." + " ".repeat(30000) + "x",
    ".".repeat(30000) + "x", "pain" + ",".repeat(30000) + " scratch that", "1.".repeat(5000), "one ".repeat(3000) + "over " + "two ".repeat(3000),
  ];
  for (const input of inputs) {
    for (const language of LANGUAGES) {
      const r = applyStyle(input, "smart", language);
      assert.equal(typeof r.text, "string");
    }
  }
  assert.equal(applyStyle("", "smart", "eng").text, "");
  assert.deepEqual(applyStyle("um uh erm", "smart", "eng").cleanup, { numbers: [], fillers: 3 });
});
