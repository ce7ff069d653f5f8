// Verification marks and the report guard, with the keep-marks switch off (as
// built) and on.
import { test } from "node:test";
import assert from "node:assert/strict";
import { countVerifyMarks, removeNoteVerifyMarks, removeVerifyMarks } from "../../src/emr/verify-marks";
import { KEEP_VERIFY_MARKS, checkReportGuard, neutralGuard, type ReportGuard } from "../../src/reports/guard";

const failing = (over: Partial<ReportGuard> = {}): ReportGuard => ({
  pass: false, missing: [], unexpected: [], duplicated: [], format: false, notStated: [], ...over,
});

test("verification marks: counted in any case and escape, removed with the blanks before them", () => {
  const rows: [string, string, number, string, string][] = [
    ["plain", "Nodule 5 mm [verify].", 1, "Nodule 5 mm.", "Nodule 5 mm."],
    ["capitals, both brackets escaped", "Size \t\\[VERIFY\\] cm", 1, "Size cm", "Size cm"],
    ["one bracket escaped", "a [Verify\\] b \\[verify] c", 2, "a b c", "a b c"],
    ["a pre-chart tag goes only from notes", "BP 120/80 (Pre-Chart) [verify]\nok", 1, "BP 120/80 (Pre-Chart)\nok", "BP 120/80\nok"],
    ["no marks", "verify this [check]", 0, "verify this [check]", "verify this [check]"],
  ];
  for (const [name, text, count, report, note] of rows) {
    assert.equal(countVerifyMarks(text), count, name);
    assert.equal(removeVerifyMarks(text), report, name);
    assert.equal(removeNoteVerifyMarks(text), note, name);
  }
  assert.equal(countVerifyMarks(null), 0);
});

test("guards with the marks switch off (the build's setting): every guard that leaves passes", () => {
  assert.equal(KEEP_VERIFY_MARKS, false);
  const guard = failing({ missing: [5], unexpected: [7], duplicated: [2], format: true, notStated: [3], extra: "kept" });
  const neutral = { pass: true, missing: [], unexpected: [], duplicated: [], format: false, notStated: [], extra: "kept" };
  assert.deepEqual(neutralGuard(guard, false), neutral);
  assert.deepEqual(checkReportGuard("Size: [size]", "Size: size [verify]", guard, false), neutral);
  const { notStated: _n, ...withoutNotStated } = guard;
  assert.equal("notStated" in neutralGuard(withoutNotStated as ReportGuard, false)!, false, "no member is added");
  assert.equal(neutralGuard(null, false), null);
  assert.equal(checkReportGuard("", "", null, false), null);
});

test("guards with the marks switch on: narrowed against the report's lines", () => {
  const body = "Lungs: [lungs]\nNodule: [size] mm\nImpression: [Impression.]";
  const rows: [string, string, ReportGuard, Partial<ReportGuard>][] = [
    ["a passing guard as it is", "x", { ...failing(), pass: true, missing: [1] }, { pass: true, missing: [1] }],
    ["missing stays", "Lungs: clear", failing({ missing: [4] }), { pass: false, missing: [4] }],
    ["not stated stays when a placeholder line is left as in the template", "Lungs: clear\nNodule:  SIZE mm",
      failing({ notStated: [9] }), { pass: false, notStated: [9] }],
    ["not stated goes when every placeholder line was filled", "Lungs: clear\nNodule: 4 mm", failing({ notStated: [9] }),
      { pass: true, notStated: [] }],
    ["a bracket with a full stop is no placeholder", "Impression: Impression.", failing({ notStated: [9] }), { pass: true, notStated: [] }],
    ["unexpected and duplicated keep the numbers the report holds whole", "Nodule 12 mm, 3.5 cm, 45",
      failing({ unexpected: [12, 3, 5, 4], duplicated: [45, 2] }), { pass: false, unexpected: [12], duplicated: [45] }],
    ["format: a bracket left", "Lungs: [clear]", failing({ format: true }), { pass: false, format: true }],
    ["format: a heading or a bullet left", "## Findings", failing({ format: true }), { pass: false, format: true }],
    ["format: only marks, which do not count", "Lungs clear [verify]", failing({ format: true }), { pass: true, format: false }],
  ];
  for (const [name, report, guard, want] of rows) {
    const got = checkReportGuard(body, report, guard, true)!;
    for (const [key, value] of Object.entries(want)) assert.deepEqual(got[key], value, `${name}: ${key}`);
  }
  const guard = failing({ missing: [1] });
  assert.equal(neutralGuard(guard, true), guard, "kept as the service gave it");
});

test("sendDictationOutcome: the report's marks and verifyCount by switch and setting; a late outcome is not saved", async () => {
  const { sendDictationOutcome } = await import("../../src/reports/send-outcome");
  const outcome = {
    kind: "report" as const, report: "Nodule 5 mm [verify]", template: { id: "t1", name: "Chest CT" }, pickedBy: "menu" as const,
    guard: null, updated: false, fillMs: 3, route: "primary" as const, generation: 1,
  };
  const rows: [string, boolean, boolean, string, number][] = [
    ["marks off", false, true, "Nodule 5 mm", 0],
    ["marks kept, mark-unsure on", true, true, "Nodule 5 mm [verify]", 1],
    ["marks kept, mark-unsure off", true, false, "Nodule 5 mm", 1],
  ];
  for (const [name, keep, unsure, report, count] of rows) {
    const sent: Record<string, unknown>[] = [];
    let saves = 0;
    await sendDictationOutcome({
      emit: (e) => sent.push(e), report: { save: async () => { saves += 1; return "v1"; } }, templates: () => [], now: () => 0,
      markUnsure: () => unsure, keepVerifyMarks: keep,
    }, 2, outcome, { fillMs: 3 });
    assert.deepEqual([sent[0]!.report, sent[0]!.verifyCount], [report, count], name);
    assert.deepEqual([sent[1]!.type, sent[1]!.ok, sent[1]!.visitId, saves], ["saved", true, "v1", 1], name);
  }
  const sent: Record<string, unknown>[] = [];
  await sendDictationOutcome({
    emit: (e) => sent.push(e), report: { save: async () => assert.fail("a late outcome is saved") }, templates: () => [], now: () => 0,
    markUnsure: () => true,
  }, 2, { ...outcome, generation: -1 }, { fillMs: 3 });
  assert.deepEqual([sent[1]!.ok, sent[1]!.visitId], [false, null]);
});
