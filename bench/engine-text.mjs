// Page-engine text benchmarks: Smart formatting of a long dictation against
// one lower-casing pass, and the first decoding of the English word list
// against splitting the same text. Prints ratios (medians of several runs).
import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const bundle = join(root, "engine", "dist", "text.mjs");
if (!existsSync(bundle)) {
  const r = spawnSync(process.execPath, [join(root, "engine", "build.mjs")], { stdio: "inherit" });
  if (r.status !== 0) process.exit(1);
}
const url = pathToFileURL(bundle).href;
const text = await import(url);

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function time(fn, reps) {
  const t0 = performance.now();
  for (let i = 0; i < reps; i++) fn();
  return (performance.now() - t0) / reps;
}

// About ten minutes of dictation: vitals, doses, levels, spoken marks, fillers, a correction.
const paragraph = [
  "um the patient is a sixty two year old male seen today for follow up of hypertension period",
  "blood pressure one twenty over eighty comma pulse seventy two comma temperature thirty seven point two degrees celsius period",
  "he takes two tablets of five milligrams twice daily comma uh and lisinopril ten milligrams once daily period",
  "the lesion measures 5 mm, sorry, I mean 6 new paragraph",
  "exam colon lungs clear comma heart regular with normal S one and S two comma no murmur period",
  "spine colon mild tenderness at L four five comma no radiculopathy period cranial nerves two through twelve intact period",
  "plan colon continue current medication comma return in three weeks comma between two and three days of rest period new paragraph",
];
const dictation = Array.from({ length: 12 }, () => paragraph.join(" ")).join(" ");
const segments = dictation.split(/(?<=period) /);
// Lower-casing an already lower-case string is nearly free; give the pass real work.
const shouted = dictation.toUpperCase();

let sink = 0;
const rounds = 7;
const format = [];
const lower = [];
for (let r = 0; r < rounds; r++) {
  format.push(time(() => { sink += text.applyStyle(segments, "smart", "eng").text.length; }, 3));
  lower.push(time(() => { sink += shouted.toLowerCase().length; }, 200));
}
const chars = dictation.length;
console.log(`engine-text: smart formatting of ${chars} characters: ${median(format).toFixed(2)} ms, ` +
  `${(median(format) / median(lower)).toFixed(0)}x one toLowerCase pass (${median(lower).toFixed(3)} ms)`);

// First lookup decodes the front-coded list; a fresh module instance each round.
const decode = [];
const split = [];
for (let r = 0; r < rounds; r++) {
  const fresh = await import(`${url}?round=${r}`);
  const t0 = performance.now();
  sink += fresh.isDictionaryWord("pneumonia") ? 1 : 0;
  decode.push(performance.now() - t0);
  const coded = fresh.ENGLISH_WORDS_CODED;
  split.push(time(() => { sink += coded.split(/[0-9]/).length; }, 20));
}
console.log(`engine-text: first word-list lookup: ${median(decode).toFixed(2)} ms, ` +
  `${(median(decode) / median(split)).toFixed(1)}x splitting the same ${text.ENGLISH_WORDS_CODED.length} characters (${median(split).toFixed(3)} ms)`);
// Template picking over a ten-minute dictation against 100 templates with bodies.
const studies = ["chest CT", "abdominal ultrasound", "renal ultrasound", "knee MRI", "shoulder x-ray", "thyroid ultrasound",
  "head CT", "lumbar spine MRI", "pelvic ultrasound", "mammogram"];
const templates = Array.from({ length: 100 }, (_, i) => {
  const name = `${studies[i % studies.length]} ${["left", "right", "with contrast", "normal", "limited", ""][i % 6]} ${i}`.trim();
  return { name, aliases: [studies[i % studies.length]], body: `${name} [date]\nTechnique: standard\nFindings: normal\nImpression: stable` };
});
const findings = "The liver is normal in size and echotexture, there is no focal lesion. The gallbladder is unremarkable. ";
const plain = findings.repeat(Math.ceil(9000 / findings.length)).slice(0, 9000);
const withCommand = findings + "Switch to the renal ultrasound right template. " + plain.slice(findings.length + 47);
for (const [label, transcript] of [["no command", plain], ["command in the second sentence", withCommand]]) {
  const pick = [];
  const fold = [];
  for (let r = 0; r < rounds; r++) {
    pick.push(time(() => { sink += text.pickTemplateFromSpeech(transcript, templates, "eng").body.length; }, 2));
    fold.push(time(() => { sink += text.foldText(transcript).length; }, 50));
  }
  console.log(`engine-text: template pick, ${label} (${transcript.length} characters, 100 templates): ${median(pick).toFixed(2)} ms, ` +
    `${(median(pick) / median(fold)).toFixed(0)}x one foldText pass (${median(fold).toFixed(3)} ms)`);
}
if (sink === 0) console.log("");
