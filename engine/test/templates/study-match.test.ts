import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { roundScore } from "../../src/templates/decimal";
import {
  matchTemplateBySpeech, STUDY_STOP_WORDS, templateTerms, templateTermWeights,
} from "../../src/templates/study-match";
import type { TemplateLike } from "../../src/templates/template";

const T = (name: string, body?: string | null, aliases?: unknown[]): TemplateLike => ({ name, body, aliases });

describe("templateTerms", () => {
  const rows: [string, string[]][] = [
    ["U / S abdomen", ["us", "abdo"]],
    ["u/s", ["us"]],
    ["X-rays chest", ["xr", "chest"]],
    ["x ray knee", ["xr", "knee"]],
    ["xray", ["xr"]],
    ["K.U.B.", ["renal", "bladder"]],
    ["k u b", ["renal", "bladder"]],
    ["kidney, ureters and bladder", ["renal", "bladder"]],
    ["kidneys ureter bladder", ["renal", "bladder"]],
    ["right upper quadrant ultrasound", ["ruq", "us"]],
    ["left knee MRI with contrast", ["knee", "mr", "contrast"]],
    ["CT 2 views a b", ["ct"]],
    ["ultrasound sonogram US echo", ["us"]],
    ["fluoroscopy", ["fluoro"]],
    ["ecografia renal", ["us", "renal"]],
    ["Échographie thyroïde", ["us", "thyroid"]],
    ["Ressonância magnética do joelho", ["mr", "magnetica", "joelho"]],
    ["max ray", ["max", "ray"]],
    ["my normal complete study", []],
    ["", []],
  ];
  for (const [text, want] of rows) test(JSON.stringify(text), () => assert.deepEqual(templateTerms(text), want));

  test("the stop-word table holds 117 words", () => assert.equal(STUDY_STOP_WORDS.size, 117));
});

describe("templateTermWeights", () => {
  const rows: [TemplateLike, [string, number][]][] = [
    [T("CT Abdomen Pelvis"), [["ct", 1], ["abdo", 1], ["pelvic", 1]]],
    [T("Renal", undefined, ["Kidney US", 5, null]), [["renal", 1], ["us", 1]]],
    [T("X", "Pelvis [liver]\n\n  1. Liver: normal\n- Spleen: normal\nImpression: none\n" +
      "A very long label that goes past forty characters: x\nBladder [x]: y\nq: one letter"),
      [["pelvic", 1], ["liver", 0.6], ["spleen", 0.6]]],
    [T("Liver US", "Report\nLiver: normal"), [["liver", 1], ["us", 1]]],
    [T("", null), []],
  ];
  for (const [template, want] of rows) {
    test(template.name || "empty", () => assert.deepEqual([...templateTermWeights(template)].filter(([t]) => t !== "x"), want));
  }
});

describe("matchTemplateBySpeech", () => {
  test("scores and the lead", () => {
    const ctAbdo = T("CT Abdomen Pelvis");
    const usAbdo = T("US Abdomen");
    assert.deepEqual(matchTemplateBySpeech("CT abdomen", [ctAbdo, usAbdo], 0.55), { template: ctAbdo, score: 1.1 });
    assert.equal(matchTemplateBySpeech("the study of my a 5", [ctAbdo, usAbdo], 0), undefined);
    assert.equal(matchTemplateBySpeech("abdomen", [T("Abdomen one"), T("Abdomen two")], 0.55), undefined);
    assert.equal(matchTemplateBySpeech("CT abdomen", [], 0.55), undefined);
  });

  test("a spoken modality alone", () => {
    const ct = T("CT Head");
    const mr = T("MR Head");
    const none = T("Head");
    // 0.4 against its modality: below 0.55, but a score equal to the threshold passes
    assert.equal(matchTemplateBySpeech("CT", [ct], 0.55), undefined);
    assert.deepEqual(matchTemplateBySpeech("CT", [ct], 0.4), { template: ct, score: 0.4 });
    assert.deepEqual(matchTemplateBySpeech("CT", [mr], 0.09), { template: mr, score: 0.09 });
    assert.deepEqual(matchTemplateBySpeech("CT", [none], 0.3), { template: none, score: 0.3 });
    // 0.4 leads 0.3 by 0.1
    assert.deepEqual(matchTemplateBySpeech("CT", [none, ct], 0.4), { template: ct, score: 0.4 });
  });

  test("a lead of exactly 0.05 passes (0.35 - 0.3 in binary is below 0.05)", () => {
    const a = T("US Liver");
    const b = T("Other", "Report\nSpleen: x\nChest: y");
    // others: liver spleen kidney chest; a = 1/4 + 0.1 = 0.35, b = 1.2/4 = 0.3
    assert.deepEqual(matchTemplateBySpeech("US liver spleen kidney chest", [b, a], 0.35), { template: a, score: 0.35 });
  });

  test("first of equal best stays best and an equal score is the runner-up", () => {
    const a = T("Liver US");
    const b = T("Liver ultrasound");
    assert.equal(matchTemplateBySpeech("liver ultrasound", [a, b], 0.5), undefined);
    assert.equal(matchTemplateBySpeech("liver ultrasound", [b, a], 0.5), undefined);
  });

  test("languages reach the same terms", () => {
    const renal = T("Renal ultrasound");
    const chest = T("Chest CT");
    for (const speech of ["ecografia renal", "renal ultrasound", "ecografía renal", "échographie des reins", "ultrassonografia dos rins"]) {
      assert.equal(matchTemplateBySpeech(speech, [chest, renal], 0.55)?.template, renal, speech);
    }
  });

  test("halves round up on the decimal value", () => {
    const rows: [number, number][] = [[0.285, 0.29], [1.1, 1.1], [0.09, 0.09], [0.3 * 0.3, 0.09], [0.35 - 0.3 + 0.3, 0.35], [0.125, 0.13], [0.124, 0.12], [2 / 3, 0.67]];
    for (const [x, want] of rows) assert.equal(roundScore(x), want, String(x));
  });
});
