// DictationReport on a fake service: what each dictation does to the report,
// what it asks the service to fill, and where its saves go.
import { test } from "node:test";
import assert from "node:assert/strict";
import type { DictationTemplate } from "../../src/frame/api-client";
import { ApiError } from "../../src/frame/api-error";
import { PLAIN_DICTATION } from "../../src/dictation/kinds";
import { DictationReport, type DictationOutcome } from "../../src/reports/dictation-report";
import { settle } from "../frame/support/fake-clock";
import { CHEST_CT, FakeReportService, KNEE, SOAP } from "./support";

const TEMPLATES: DictationTemplate[] = [CHEST_CT, KNEE, SOAP, PLAIN_DICTATION];

function fresh(keepVerifyMarks = false) {
  const service = new FakeReportService();
  const report = new DictationReport(service, { now: () => service.now, keepVerifyMarks });
  return { service, report };
}

const brief = (o: DictationOutcome) =>
  o.kind === "report" ? { kind: o.kind, template: o.template.name, pickedBy: o.pickedBy, updated: o.updated }
    : o.kind === "template" ? { kind: o.kind, template: o.template.name } : { kind: o.kind };

type Arrange = (r: DictationReport) => Promise<unknown> | void;
const withTemplate = (t: DictationTemplate): Arrange => (r) => r.reset(t);
const dictated = (t: DictationTemplate, words: string): Arrange => async (r) => {
  r.reset(t);
  await r.dictate(words, TEMPLATES, "eng");
};

test("dictate: state × transcript → outcome, next state and fill input", async () => {
  const rows: {
    name: string;
    arrange: Arrange;
    words: string;
    language?: string | null;
    outcome: object;
    state: { template: string | null; dictations: string[] };
    fill: object | null;
  }[] = [
    {
      name: "a template named in speech starts the report with the rest",
      arrange: () => undefined,
      words: "use my chest CT template, there is a five millimeter nodule",
      outcome: { kind: "report", template: "Chest CT", pickedBy: "voice", updated: false },
      state: { template: "Chest CT", dictations: ["there is a five millimeter nodule"] },
      fill: { template: CHEST_CT.body, dictation: "there is a five millimeter nodule", continuing: false, rules: "Use mm.", language: "eng" },
    },
    {
      name: "a second dictation continues the report",
      arrange: dictated(CHEST_CT, "lungs clear"),
      words: "no nodules",
      outcome: { kind: "report", template: "Chest CT", pickedBy: "menu", updated: true },
      state: { template: "Chest CT", dictations: ["lungs clear", "no nodules"] },
      fill: { template: `${CHEST_CT.body}\nlungs clear`, dictation: "no nodules", continuing: true, rules: "Use mm.", language: "eng" },
    },
    {
      name: "new-report words start over with the same template",
      arrange: dictated(CHEST_CT, "lungs clear"),
      words: "New report. Small effusion",
      outcome: { kind: "report", template: "Chest CT", pickedBy: "menu", updated: false },
      state: { template: "Chest CT", dictations: ["Small effusion"] },
      fill: { template: CHEST_CT.body, dictation: "Small effusion", continuing: false, rules: "Use mm.", language: "eng" },
    },
    {
      name: "only new-report words: the current template, the report kept until the next dictation",
      arrange: dictated(CHEST_CT, "lungs clear"),
      words: "start a new patient",
      outcome: { kind: "template", template: "Chest CT" },
      state: { template: "Chest CT", dictations: [] },
      fill: null,
    },
    {
      name: "a template named mid-report starts a new one with it",
      arrange: dictated(CHEST_CT, "lungs clear"),
      words: "switch to knee MRI template, small joint effusion",
      outcome: { kind: "report", template: "Knee MRI", pickedBy: "voice", updated: false },
      state: { template: "Knee MRI", dictations: ["small joint effusion"] },
      fill: { template: KNEE.body, dictation: "small joint effusion", continuing: false, language: "eng" },
    },
    {
      name: "a conversation template fills every dictation from scratch",
      arrange: dictated(SOAP, "cough for a week"),
      words: "no fever",
      outcome: { kind: "report", template: "SOAP note", pickedBy: "menu", updated: false },
      state: { template: "SOAP note", dictations: ["no fever"] },
      fill: { template: SOAP.body, dictation: "no fever", continuing: false, source: "conversation", language: "eng" },
    },
    {
      name: "without a template the dictation waits",
      arrange: () => undefined,
      words: "lungs clear",
      outcome: { kind: "needs-template" },
      state: { template: null, dictations: ["lungs clear"] },
      fill: null,
    },
    {
      name: "a bare template name with nothing before it chooses the template",
      arrange: () => undefined,
      words: "chest CT",
      outcome: { kind: "template", template: "Chest CT" },
      state: { template: "Chest CT", dictations: [] },
      fill: null,
    },
    {
      name: "a spoken correction before the fill, no language for detect",
      arrange: withTemplate(CHEST_CT),
      words: "five millimeter nodule scratch that",
      language: null,
      outcome: { kind: "template", template: "Chest CT" },
      state: { template: "Chest CT", dictations: [] },
      fill: null,
    },
    {
      name: "a blank transcript is nothing",
      arrange: withTemplate(KNEE),
      words: "  ",
      outcome: { kind: "nothing" },
      state: { template: "Knee MRI", dictations: [] },
      fill: null,
    },
  ];
  for (const row of rows) {
    const { service, report } = fresh();
    await row.arrange(report);
    const before = service.fills.length;
    const outcome = await report.dictate(row.words, TEMPLATES, row.language === undefined ? "eng" : row.language);
    assert.deepEqual(brief(outcome), row.outcome, row.name);
    assert.deepEqual({ template: report.state.template?.name ?? null, dictations: report.state.dictations }, row.state, row.name);
    assert.deepEqual(service.fills.slice(before)[0] ?? null, row.fill, row.name);
    assert.ok(service.fills.length - before <= 1, `${row.name}: one fill at most`);
  }
});

test("a waiting dictation is filled by the template chosen from the list; a choice during a recording rewrites", async () => {
  const { service, report } = fresh();
  assert.equal((await report.dictate("lungs clear", TEMPLATES, "eng")).kind, "needs-template");
  const chosen = await report.chooseTemplate(CHEST_CT);
  assert.deepEqual(brief(chosen), { kind: "report", template: "Chest CT", pickedBy: "menu", updated: false });
  assert.deepEqual(service.fills.at(-1), { template: CHEST_CT.body, dictation: "lungs clear", continuing: false, rules: "Use mm.", language: "eng" });
  assert.deepEqual(brief(await report.chooseTemplate(CHEST_CT)), { kind: "template", template: "Chest CT" }, "the same template again");

  report.useTemplateNext(KNEE);
  assert.equal(report.replacing, true);
  assert.equal(report.state.report, null, "the report is gone; the dictations stay");
  const next = await report.dictate("small effusion", TEMPLATES, "eng");
  assert.deepEqual(brief(next), { kind: "report", template: "Knee MRI", pickedBy: "menu", updated: true });
  assert.deepEqual(service.fills.at(-1), { template: KNEE.body, dictation: "lungs clear\n\nsmall effusion", continuing: false, language: "eng" });
  assert.equal(report.replacing, false);

  // A conversation or the plain template chosen drops the waiting dictations.
  report.useTemplateNext(SOAP);
  assert.deepEqual([report.state.template, report.state.dictations.length], [SOAP, 0]);
});

test("plain dictation: from the segments or the transcript, styled, translated into the note language, never saved", async () => {
  const rows: {
    name: string; words: string; segments: string[]; style?: "smart" | "verbatim"; noteLanguage?: string; translateAs?: string;
    want: object;
  }[] = [
    { name: "segments that make the transcript (blanks aside)", words: "the lungs are  clear um no effusion",
      segments: ["the lungs are clear", " um no effusion"],
      want: { report: "The lungs are clear no effusion", original: "The lungs are clear um no effusion", cleanup: "Cleaned up: 1 filler word" } },
    { name: "the transcript when the segments differ", words: "lungs clear", segments: ["something else"],
      want: { report: "Lungs clear" } },
    { name: "verbatim carries no original", words: "um lungs clear", segments: [], style: "verbatim",
      want: { report: "Um lungs clear" } },
    { name: "named in speech: voice, the words after the name", words: "use plain dictation template, lungs clear", segments: ["x"],
      want: { report: "Lungs clear", pickedBy: "voice" } },
    { name: "translated into the note language", words: "pulmones limpios", segments: [], noteLanguage: "eng", translateAs: " Clear lungs ",
      want: { report: "Clear lungs", fillMs: 0 } },
  ];
  for (const row of rows) {
    const { service, report } = fresh();
    report.reset(PLAIN_DICTATION);
    report.style = row.style ?? "smart";
    if (row.noteLanguage) report.noteLanguage = row.noteLanguage;
    if (row.translateAs) service.translateAs = row.translateAs;
    const language = row.translateAs ? "spa" : "eng";
    const outcome = await report.dictate(row.words, TEMPLATES, language, row.segments);
    assert.equal(outcome.kind, "report", row.name);
    if (outcome.kind !== "report") continue;
    const got: Record<string, unknown> = { report: outcome.report };
    for (const key of Object.keys(row.want)) if (key !== "report") got[key] = (outcome as Record<string, unknown>)[key];
    assert.deepEqual(got, row.want, row.name);
    if (!("original" in row.want)) assert.equal(outcome.original, undefined, `${row.name}: no original`);
    assert.deepEqual([outcome.template.id, outcome.route, outcome.guard, outcome.updated], [PLAIN_DICTATION.id, null, null, false], row.name);
    assert.equal(service.fills.length, 0, `${row.name}: not filled by the service`);
    assert.equal(await report.save(), null, `${row.name}: not saved`);
    assert.equal(service.saves.length, 0);
    if (row.translateAs) assert.deepEqual(service.translations, [{ text: "Pulmones limpios", language: "spa" }]);
  }
});

test("a failed fill keeps the state, also a reset the dictation would have made", async () => {
  const { service, report } = fresh();
  await dictated(CHEST_CT, "lungs clear")(report);
  const before = structuredClone(report.state);
  const generation = report.generation;
  service.fillFails = new ApiError(401, "UNAUTHORIZED");
  for (const words of ["no nodules", "new report. small effusion", "use knee MRI template, effusion"]) {
    await assert.rejects(report.dictate(words, TEMPLATES, "eng"), ApiError, words);
    assert.deepEqual(report.state, before, words);
    assert.equal(report.generation, generation, `${words}: no reset`);
  }
  service.fillFails = null;
  report.useTemplateNext(KNEE);
  service.fillFails = new Error("TAVO answered in an unexpected form");
  await assert.rejects(report.dictate("more", TEMPLATES, "eng"));
  assert.equal(report.replacing, true, "the rewrite still waits");
});

test("saves: one POST, then PUTs to its id; a reset starts a new dictated report; a failure POSTs again", async () => {
  const { service, report } = fresh();
  await dictated(CHEST_CT, "lungs clear")(report);
  assert.equal(await report.save(), "report-1");
  await report.dictate("no nodules", TEMPLATES, "eng");
  assert.equal(await report.save(), "report-1");
  assert.deepEqual(service.saves.map((s) => s.id), [null, "report-1"]);
  assert.deepEqual(service.saves[1]!.body, {
    title: "Chest CT", report: `${CHEST_CT.body}\nlungs clear\nno nodules`, dictations: ["lungs clear", "no nodules"], templatePublicId: CHEST_CT.id,
  });

  await report.dictate("new report. effusion", TEMPLATES, "eng");
  assert.equal(await report.save(), "report-2", "a new report, a new dictated report");

  report.reset(CHEST_CT);
  await report.dictate("lungs clear", TEMPLATES, "eng");
  service.saveFails = new ApiError(500, "INTERNAL");
  assert.equal(await report.save(), null);
  service.saveFails = null;
  assert.equal(await report.save(), "report-3");
  assert.deepEqual(service.saves.map((s) => s.id), [null, "report-1", null, null, null]);
});

test("late answers: an older report never writes into the newer dictated report, whatever order the answers come in", async () => {
  for (const order of ["old first", "new first"]) {
    const { service, report } = fresh();
    await dictated(CHEST_CT, "lungs clear")(report);
    service.holdSaves = true;
    const older = report.save();
    await settle();
    report.reset(KNEE);
    await report.dictate("effusion", TEMPLATES, "eng");
    const newer = report.save();
    await settle();
    assert.equal(service.heldSaves.length, 2, `${order}: both saves asked`);
    const [first, second] = order === "old first" ? [0, 1] : [1, 0];
    service.heldSaves[first]!.release();
    await settle();
    service.heldSaves[second]!.release();
    const [olderId, newerId] = await Promise.all([older, newer]);
    assert.ok(olderId && newerId && olderId !== newerId, `${order}: two dictated reports`);
    assert.equal(report.visitId, newerId, `${order}: the newer report keeps its own id`);
    const ids = service.saves.map((s) => s.id);
    assert.deepEqual(ids, [null, null], `${order}: each its own POST`);
    await report.dictate("small", TEMPLATES, "eng");
    service.holdSaves = false;
    const put = await report.save();
    assert.equal(service.saves.at(-1)!.body.title, "Knee MRI");
    assert.equal(service.saves.at(-1)!.id, put, `${order}: the newer report's updates go to its own id`);
  }

  // A fill answered after a reset: delivered, but the newer report keeps its state and no save runs for it.
  const { service, report } = fresh();
  await dictated(CHEST_CT, "lungs clear")(report);
  service.holdFills = true;
  const late = report.dictate("no nodules", TEMPLATES, "eng");
  await settle();
  report.reset(KNEE);
  service.heldFills[0]!.release();
  const outcome = await late;
  assert.equal(outcome.kind, "report");
  assert.equal(outcome.kind === "report" && outcome.generation, -1);
  assert.equal(outcome.kind === "report" && outcome.report, `${CHEST_CT.body}\nlungs clear\nno nodules`, "the words are not dropped");
  assert.deepEqual([report.state.template, report.state.report], [KNEE, null]);
});
