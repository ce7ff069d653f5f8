// The report pieces as others load them: text.mjs and dictation.mjs as built.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

test("text.mjs carries the report's pure functions, dictation.mjs the report with a client of one's own", async () => {
  const out = mkdtempSync(join(tmpdir(), "tavo-reports-mjs-"));
  try {
    const { bundle } = await import(pathToFileURL(join(process.cwd(), "build.mjs")).href);
    await bundle({ outDir: out, libDir: out });
    const text = await import(pathToFileURL(join(out, "text.mjs")).href);
    assert.deepEqual(text.parseDictationMarker('<!-- tavo:dictation {"v":1,"aliases":["Chest","chest"]} -->\nBody'),
      { aliases: ["Chest"], body: "Body", rules: "", source: "dictation" });
    assert.equal(text.countVerifyMarks("a \\[VERIFY\\]"), 1);
    assert.equal(text.removeVerifyMarks("a [verify]"), "a");
    assert.equal(text.matchVoiceMacro("insert normal chest", [{ name: "Normal chest", text: "Clear." }])?.text, "Clear.");
    assert.equal(text.lineChangeSummary("a", "b"), "1 line changed");
    assert.deepEqual(text.wordDiff("a", "a").map((p: { kind: string }) => p.kind), ["same"]);
    assert.equal(text.checkReportGuard("", "", { pass: false, missing: [1], unexpected: [], duplicated: [], format: false }).pass, true);

    const m = await import(pathToFileURL(join(out, "dictation.mjs")).href);
    const fills: unknown[] = [];
    const client = {
      fill: async (input: { template: string; dictation: string }) => {
        fills.push(input);
        return { report: `${input.template}\n${input.dictation}`, changedLines: [], route: "primary", model: "x", durationMilliseconds: 1,
          guard: { pass: true, missing: [], unexpected: [], duplicated: [], format: false, notStated: [] } };
      },
      translate: async () => { throw new Error("not asked"); },
      save: async () => "id-1",
    };
    const report = new m.DictationReport(client);
    const chest = { id: "t1", name: "Chest CT", aliases: [], body: "Lungs: []", rules: "" };
    const outcome = await report.dictate("use my chest CT template, lungs clear", [chest, m.PLAIN_DICTATION], "eng");
    assert.deepEqual([outcome.kind, outcome.report, outcome.pickedBy], ["report", "Lungs: []\nlungs clear", "voice"]);
    assert.equal(await report.save(), "id-1");
    assert.equal(fills.length, 1);
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
});
