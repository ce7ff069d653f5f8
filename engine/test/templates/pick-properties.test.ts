import { test } from "node:test";
import assert from "node:assert/strict";
import { pickTemplateFromSpeech, sidesConflict, sidesOf } from "../../src/templates/speech-pick";
import { matchTemplateBySpeech } from "../../src/templates/study-match";
import type { TemplateLike } from "../../src/templates/template";

function rng(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

const PARTS = ["chest", "CT", "knee", "MRI", "renal", "ultrasound", "abdomen", "pelvis", "shoulder", "x-ray", "thyroid", "normal", "with contrast"];
const SIDES = ["left", "right", "bilateral", ""];
const FINDINGS = ["there is a tear.", "lungs are clear.", "no fracture.", "5 mm nodule,", "kidneys normal", "Impression: stable."];
const LEADS = ["", "okay, ", "please ", "so I want to ", "then "];
const VERBS = ["use my", "switch to", "load the", "use", "go to", "open"];

function makeTemplates(next: () => number): TemplateLike[] {
  const n = 1 + Math.floor(next() * 6);
  return Array.from({ length: n }, () => {
    const words = [PARTS[Math.floor(next() * PARTS.length)], PARTS[Math.floor(next() * PARTS.length)]];
    const side = SIDES[Math.floor(next() * SIDES.length)];
    const name = [...words, side].filter(Boolean).join(" ");
    return next() < 0.5 ? { name } : { name, aliases: [words.join(" ")], body: `${name}\nFindings: normal` };
  });
}

function makeTranscript(next: () => number, templates: TemplateLike[]): { text: string; side: string } {
  const t = templates[Math.floor(next() * templates.length)];
  const side = SIDES[Math.floor(next() * 3)];
  const name = t.name.replace(/\b(left|right|bilateral)\b/g, "").trim();
  const command = `${LEADS[Math.floor(next() * LEADS.length)]}${VERBS[Math.floor(next() * VERBS.length)]} ${side} ${name}${next() < 0.6 ? " template" : ""}`;
  const before = next() < 0.4 ? FINDINGS[Math.floor(next() * FINDINGS.length)] + " " : "";
  const after = FINDINGS.slice(0, Math.floor(next() * 4)).join(" ");
  return { text: `${before}${command}${next() < 0.5 ? "," : "."} ${after}`, side };
}

const words = (s: string) => s.match(/[\p{L}\p{N}][\p{L}\p{N}'’-]*/gu) ?? [];

test("seeded commands: sides are never crossed and the body is the transcript less one span", () => {
  const next = rng(7);
  let named = 0;
  for (let round = 0; round < 600; round++) {
    const templates = makeTemplates(next);
    const { text, side } = makeTranscript(next, templates);
    const r = pickTemplateFromSpeech(text, templates, "eng");
    if (r.template) {
      named++;
      assert.ok(!sidesConflict(sidesOf(side), sidesOf([r.template.name, ...(r.template.aliases as string[] ?? [])].join(" "))),
        `${text} -> ${r.template.name}`);
    }
    const a = words(text);
    const b = words(r.body);
    let i = 0;
    while (i < b.length && a[i] === b[i]) i++;
    const rest = b.slice(i);
    assert.deepEqual(a.slice(a.length - rest.length), rest, `${text} -> ${r.body}`);
    assert.ok(b.length <= a.length);
  }
  assert.ok(named > 100, `only ${named} commands named a template`);
});

test("seeded reordering of the templates does not change the pick", () => {
  const next = rng(11);
  for (let round = 0; round < 300; round++) {
    const templates = makeTemplates(next);
    const names = new Set(templates.map((t) => t.name));
    if (names.size !== templates.length) continue;
    const { text } = makeTranscript(next, templates);
    const a = pickTemplateFromSpeech(text, templates, "eng");
    const b = pickTemplateFromSpeech(text, [...templates].reverse(), "eng");
    assert.equal(a.template, b.template, text);
    assert.equal(a.body, b.body, text);
  }
});

test("only an equal best depends on the order, and then nothing is named", () => {
  const a = { name: "Liver US" };
  const b = { name: "Liver ultrasound" };
  assert.equal(matchTemplateBySpeech("liver ultrasound", [a, b], 0.5), undefined);
  assert.equal(pickTemplateFromSpeech("use my liver ultrasound template", [a, b], "eng").template, undefined);
});

test("both entry points are total", () => {
  const next = rng(3);
  const alphabet = ["a", "e", " ", ".", ",", "\n", "use", "my", "template", "temple", "report", "switch to", "modelo", "utilise le modèle",
    "模板", "使用", "テンプレート", "の", "\ud800", "\udfff", "🙂", "\u202e", "שלום", "left", "right", "k.u.b", "5", "-", "'", "’"];
  const templateSets: unknown[] = [
    [], [{ name: "" }], [{ name: "the" }], [{ name: "a" }], [{ name: "Chest CT" }, { name: "Chest CT" }],
    [{ name: "Chest CT", aliases: [5, null, {}], body: 7 }], [{ name: "腹部超声" }], [null, { name: "Knee" }],
  ];
  for (let round = 0; round < 500; round++) {
    const n = Math.floor(next() * 40);
    let s = "";
    for (let i = 0; i < n; i++) s += alphabet[Math.floor(next() * alphabet.length)] + (next() < 0.5 ? " " : "");
    const templates = templateSets[round % templateSets.length] as TemplateLike[];
    const r = pickTemplateFromSpeech(s, templates, ["eng", "por", "spa", "fra", "cmn", "jap", undefined][round % 7], { nameAlone: next() < 0.5 });
    assert.equal(typeof r.body, "string");
    matchTemplateBySpeech(s, templates, 0.55);
  }
  const huge = "the lungs are clear. ".repeat(5000);
  const blanks = " ".repeat(50000);
  for (const text of ["", "...", "\n\n\n", huge, "use my " + "x".repeat(100000) + " template", "\n".repeat(50000) + "x",
    "use my" + blanks + "chest template", "utilise le modèle" + blanks + "x", "使用" + blanks + "模板", "。".repeat(30000) + "腹部超声模板",
    "use chest template instead of the " + "a ".repeat(20000)]) {
    assert.equal(typeof pickTemplateFromSpeech(text, [{ name: "Chest CT" }], "fra", { nameAlone: true }).body, "string");
  }
});
