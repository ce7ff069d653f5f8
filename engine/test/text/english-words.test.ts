import { test } from "node:test";
import { spawnSync } from "node:child_process";
import assert from "node:assert/strict";
import { decodeFrontCoded, englishWords, isDictionaryWord } from "../../src/text/dictionary";
import { ENGLISH_WORD_COUNT, ENGLISH_WORDS_CODED } from "../../src/text/english-words";

function frontCode(words: string[]): string {
  let prev = "";
  let out = "";
  for (const w of words) {
    let d = 0;
    while (d < 9 && d < prev.length && d < w.length - 1 && prev[d] === w[d]) d++;
    out += d + w.slice(d);
    prev = w;
  }
  return out;
}

test("the front-coded list has the stated shape", () => {
  const words = decodeFrontCoded(ENGLISH_WORDS_CODED);
  assert.equal(words.length, 18495);
  assert.equal(ENGLISH_WORD_COUNT, 18495);
  assert.equal(englishWords().size, 18495);
  assert.ok(Math.abs(ENGLISH_WORDS_CODED.length - 73963) / 73963 < 0.01, `length ${ENGLISH_WORDS_CODED.length}`);
  assert.match(ENGLISH_WORDS_CODED, /^(?:[0-9][a-z]+)+$/);
  for (let i = 1; i < words.length; i++) assert.ok(words[i - 1] < words[i], `${words[i - 1]} before ${words[i]}`);
  for (const w of words) assert.match(w, /^[a-z]{1,18}$/);
  assert.equal(frontCode(words), ENGLISH_WORDS_CODED);
});

test("decoding round-trips", () => {
  const words = ["a", "ab", "abacus", "abacuses", "abdominal", "abdominally", "b", "verylongwordhere", "verylongwordsthere"];
  assert.deepEqual(decodeFrontCoded(frontCode(words)), words);
});

test("members and non-members", () => {
  for (const w of ["pneumonia", "hypertension", "aspirin", "grace", "march", "may", "august"]) {
    assert.ok(englishWords().has(w), w);
  }
  for (const w of ["metformin", "monday", "january", "london", "english", "friday", "december", "french"]) {
    assert.ok(!englishWords().has(w), w);
  }
});

test("isDictionaryWord goes through stems, hyphens and possessives", () => {
  const rows: [string, boolean][] = [
    ["Pneumonia", true], ["tables", true], ["studies", true], ["stopped", true], ["running", true],
    ["making", true], ["happily", true], ["follow-up", true], ["doctor's", true], ["Doctor’s", true],
    ["metformin", false], ["Monday", false], ["x-ray2", false], ["-up", false], ["", false], ["café", false],
  ];
  for (const [word, want] of rows) assert.equal(isDictionaryWord(word), want, word);
});

test("the committed list is what the generator makes from the scowl lists", () => {
  const r = spawnSync(process.execPath, ["scripts/engine-wordlist.mjs", "--check"], { encoding: "utf8" });
  assert.equal(r.status, 0, r.stderr + r.stdout);
});
