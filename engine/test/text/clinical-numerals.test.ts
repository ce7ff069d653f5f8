import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { clinicalNumerals } from "../../src/text/clinical-numerals";

function run(rows: [string, string][]) {
  for (const [input, want] of rows) assert.equal(clinicalNumerals(input), want, input);
}

describe("clinical numerals", () => {
  test("heart sounds", () => run([
    ["S one and S two normal", "S1 and S2 normal"],
    ["s 3 heard", "S3 heard"],
    ["S-four gallop", "S4 gallop"],
    ["S two weeks ago", "S two weeks ago"],
    ["A two louder than P two", "A2 louder than P2"],
    ["A two is here", "A two is here"],
    ["soft murmur, A two normal", "soft murmur, A2 normal"],
    ["vitamin A two with a murmur", "vitamin A two with a murmur"],
    ["his's two", "his's two"],
  ]));

  test("spinal levels", () => run([
    ["L four five disc protrusion", "L4-5 disc protrusion"],
    ["L four L five stenosis", "L4-L5 stenosis"],
    ["L5 S1 disc", "L5-S1 disc"],
    ["C7 T1 disc", "C7-T1 disc"],
    ["T12 L1 level", "T12-L1 level"],
    ["C8 radiculopathy", "C8 radiculopathy"],
    ["C nine radiculopathy", "C nine radiculopathy"],
    ["L four is fine", "L four is fine"],
    ["room C five disc", "room C five disc"],
    ["L six disc", "L six disc"],
    ["C6 C8 discs", "C6 C8 discs"],
    ["L four five disc. L four five", "L4-5 disc. L four five"],
  ]));

  test("cranial nerves", () => run([
    ["cranial nerve seven", "CN VII"],
    ["cranial nerves two through twelve intact", "CN II-XII intact"],
    ["CN 2-12 intact", "CN II-XII intact"],
    ["C.N. three to six", "CN III-VI"],
    ["Cranial Nerve Two", "CN II"],
    ["cranial nerve thirteen", "cranial nerve thirteen"],
    ["CN 12 to 2", "CN 12 to 2"],
    ["CN 2 mg", "CN 2 mg"],
  ]));
});
