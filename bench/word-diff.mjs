// Word diff of a selection rewrite: an 8,000-character selection against a
// rewrite with scattered changes, as a ratio to splitting both texts into
// tokens (the least any diff must do). Prints medians of several runs.
import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const bundle = join(root, "engine", "dist", "text.mjs");
let text = existsSync(bundle) ? await import(pathToFileURL(bundle).href) : null;
if (!text?.wordDiff) {
  const r = spawnSync(process.execPath, [join(root, "engine", "build.mjs")], { stdio: "inherit" });
  if (r.status !== 0) process.exit(1);
  text = await import(`${pathToFileURL(bundle).href}?built`);
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function time(fn, reps) {
  const t0 = performance.now();
  for (let i = 0; i < reps; i++) fn();
  return (performance.now() - t0) / reps;
}

const sentence = "The lungs are clear bilaterally with no focal consolidation, effusion or pneumothorax. ";
let selection = "";
while (selection.length < 8000) selection += sentence;
selection = selection.slice(0, 8000);
// Every seventh word changed, every thirteenth dropped: changes all through the text.
const rewrite = selection.split(" ").flatMap((w, i) => (i % 13 === 5 ? [] : i % 7 === 3 ? ["changed"] : [w])).join(" ");

let sink = 0;
const rounds = 7;
const diff = [];
const split = [];
for (let r = 0; r < rounds; r++) {
  diff.push(time(() => { sink += text.wordDiff(selection, rewrite).length; }, 3));
  split.push(time(() => { sink += text.diffTokens(selection).length + text.diffTokens(rewrite).length; }, 50));
}
console.log(`word-diff: ${selection.length}-character selection against a ${rewrite.length}-character rewrite: ` +
  `${median(diff).toFixed(2)} ms, ${(median(diff) / median(split)).toFixed(0)}x splitting both into tokens ` +
  `(${median(split).toFixed(3)} ms)${sink < 0 ? "" : ""}`);
