// The report side of the dictation commands on fake services: each stop
// outcome's events in order, setTemplate, setKind, newReport and openReport;
// every event checked against the channel's message set.
import { test } from "node:test";
import assert from "node:assert/strict";
import type { Account, DictationTemplate, SelectionEditRequest, SpokenMacro } from "../../src/frame/api-client";
import { ApiError } from "../../src/frame/api-error";
import type { PttCommand, PttEvent } from "../../src/frame/ptt-hook";
import { checkPttEvent } from "../../src/ptt/messages";
import { AccountCache } from "../../src/dictation/account";
import { DictationCommands } from "../../src/dictation/commands";
import { DictationReport } from "../../src/reports/dictation-report";
import { openReport, type NavigablePage } from "../../src/reports/open-report";
import { FakeClock, settle } from "../frame/support/fake-clock";
import { clockOf, fakeAudioAndSockets, fakeStream } from "../dictation/support/fakes";
import { CHEST_CT, FakeReportService, KNEE } from "./support";

const MACROS: SpokenMacro[] = [{ name: "Normal chest", text: "Lungs are clear." }];

function world() {
  const clock = new FakeClock();
  const events: PttEvent[] = [];
  const fake = fakeAudioAndSockets();
  const service = new FakeReportService();
  const edits: SelectionEditRequest[] = [];
  const opened: [string, unknown][] = [];
  const templates: DictationTemplate[] = [CHEST_CT, KNEE];
  const emit = (event: PttEvent) => {
    const checked = checkPttEvent(event);
    assert.ok(checked.ok, `${JSON.stringify(event)}: ${checked.ok ? "" : checked.error}`);
    events.push(event);
  };
  const report = new DictationReport(service, { now: () => clock.now });
  const account = new AccountCache({
    service: {
      me: async (): Promise<Account> => ({ email: "dr@tavo.test", accountId: "acc", earlyAccess: ["radiology-dictation"], transcriptionLanguageId: null, dictationStyle: "smart" }),
      templates: async () => templates,
      macros: async () => MACROS,
      languages: async () => [],
    },
    emit, now: () => clock.now, interfaceLanguage: () => "en", visitMode: () => false, report,
  });
  const commands = new DictationCommands({
    emit, clock: clockOf(clock), account, report,
    session: {
      socketUrl: "https://api.tavo.test", socketPath: "/socket",
      service: { realtimeToken: async () => "tok", route: async () => null },
      openCapture: fake.openCapture, connect: fake.connect, online: () => true, clock: clockOf(clock),
    },
    editSelection: async (request) => {
      edits.push(request);
      return { text: "Lungs clear.", changed: true, blocked: false, facts: [], durationMilliseconds: 2 };
    },
    markUnsure: () => true,
    openReport: (visitId, guard) => opened.push([visitId, guard]),
    setDictationStyle: async () => undefined,
    listMicrophones: async () => ({ microphones: [], microphone: null, defaultLabel: null }),
    openMicrophone: async () => ({ stream: fakeStream(), fellBack: false }),
    storeMicrophone: () => undefined,
    decodeTestAudio: async () => fakeStream(),
    preview: { start: async () => undefined, stop: () => undefined, running: false },
    visitRecordingId: () => null,
  });
  const run = async (command: Record<string, unknown>) => {
    await commands.run(command as unknown as PttCommand);
    await settle();
  };
  // A whole dictation: start, words, stop; the events from the stop on.
  const dictate = async (id: number, words: string, extra: { templateId?: string | null; selection?: string | null; language?: string } = {}) => {
    void run({ type: "start", id, kind: "radiology", templateId: extra.templateId ?? null, language: extra.language ?? "eng" });
    await settle();
    const socket = fake.sockets.at(-1)!;
    socket.fire("connect");
    socket.fire("provider:ready");
    await settle();
    const from = events.length;
    socket.fire("transcript:completed", { transcription: words });
    const stopping = run({ type: "stop", id, selection: extra.selection ?? null });
    await settle();
    socket.fire("transcript:end", { rawTranscription: words });
    await stopping;
    await settle();
    return events.slice(from);
  };
  return { clock, events, service, edits, opened, report, commands, run, dictate };
}

const kinds = (events: PttEvent[]) =>
  events.map((e) => (e.type === "state" ? `state ${String(e.phase)}` : e.type === "result" ? `result ${String(e.kind)}` : e.type === "error" ? `error ${String(e.code)}` : e.type));

test("each stop outcome's events in order", async () => {
  const w = world();
  const named = await w.dictate(1, "use my chest CT template, there is a five millimeter nodule");
  assert.deepEqual(kinds(named), ["state finishing", "state filling", "result report", "saved"]);
  assert.deepEqual([named[1]!.template, named[1]!.byVoice], [{ id: CHEST_CT.id, name: "Chest CT" }, true]);
  assert.equal(w.service.fills[0]!.dictation, "there is a five millimeter nodule");
  assert.deepEqual([named[2]!.pickedBy, named[2]!.updated, named[2]!.verifyCount], ["voice", false, 0]);
  assert.deepEqual([named[3]!.ok, named[3]!.visitId], [true, "report-1"]);
  assert.deepEqual(Object.keys(named[2]!.timing as object), ["transcriptMs", "fillMs", "totalMs"]);

  // The session start resets the report to its template (none here): a new dictated report.
  const second = await w.dictate(2, "use my chest CT template, no effusion");
  assert.deepEqual(w.service.saves.map((s) => s.id), [null, null]);
  assert.equal(second.at(-1)!.visitId, "report-2");

  // Started with the report's own template: the report goes on, one dictated report.
  const continued = await w.dictate(7, "no pleural effusion", { templateId: CHEST_CT.id });
  assert.deepEqual(kinds(continued), ["state finishing", "state filling", "result report", "saved"]);
  assert.deepEqual([w.service.fills.at(-1)!.continuing, continued[2]!.updated], [true, true]);
  assert.deepEqual(w.service.saves.map((s) => s.id), [null, null, "report-2"]);

  const macro = await w.dictate(3, "um, insert the normal chests please");
  assert.deepEqual(kinds(macro), ["state finishing", "result macro"]);
  assert.deepEqual([macro[1]!.name, macro[1]!.text], ["Normal chest", "Lungs are clear."]);

  const edit = await w.dictate(4, "make it shorter", { selection: "The lungs are clear.", language: "detect" });
  assert.deepEqual(kinds(edit), ["state finishing", "state editing", "result edit"]);
  assert.deepEqual(w.edits.at(-1), { text: "The lungs are clear.", instruction: "make it shorter", language: "detect" });

  const waiting = await w.dictate(5, "lungs clear");
  assert.deepEqual(kinds(waiting), ["state finishing", "state filling", "result needs-template"]);
  assert.deepEqual((waiting[2]!.templates as { name: string }[]).map((t) => t.name), ["Chest CT", "Knee MRI", "Plain dictation (no template)"]);

  const rows: [unknown, string][] = [[new ApiError(401, "UNAUTHORIZED"), "error signed-out"], [new ApiError(500, "X"), "error fill-failed"]];
  for (const [error, want] of rows) {
    w.service.fillFails = error;
    const failed = await w.dictate(6, "no nodules", { templateId: CHEST_CT.id });
    assert.deepEqual(kinds(failed), ["state finishing", "state filling", want]);
  }
});

test("setTemplate: for the next fill while recording, else at once with a refill; setKind and newReport reset", async () => {
  const w = world();
  await w.dictate(1, "lungs clear", { templateId: CHEST_CT.id });
  let from = w.events.length;
  await w.run({ type: "setTemplate", templateId: KNEE.id, id: null });
  assert.deepEqual(kinds(w.events.slice(from)), ["ready", "state filling", "result report", "saved"]);
  const refill = w.events.at(-2)!;
  assert.deepEqual([refill.id, refill.updated, refill.timing], [null, true, { fillMs: refill.fillMs }]);
  assert.deepEqual(w.service.saves.map((s) => s.id), [null, "report-1"], "the refill updates the same dictated report");

  from = w.events.length;
  await w.run({ type: "setTemplate", templateId: "no-such-template", id: null });
  await w.run({ type: "setTemplate", templateId: 7, id: null });
  assert.deepEqual(kinds(w.events.slice(from)), ["ready"], "an unknown or non-text id is ignored");

  // During a recording: templateSet, and the next fill rewrites every dictation.
  void w.run({ type: "start", id: 2, kind: "radiology", templateId: KNEE.id, language: "eng" });
  await settle();
  await w.run({ type: "setTemplate", templateId: CHEST_CT.id, id: 2 });
  assert.equal(w.events.at(-1)!.type, "templateSet");
  assert.equal(w.report.template, CHEST_CT, "no report yet: the template is simply chosen");

  w.report.reset(null);
  await w.run({ type: "setKind", kind: "radiology", templateId: KNEE.id });
  assert.equal(w.report.template, KNEE);
  await w.run({ type: "setKind", kind: "dental", templateId: CHEST_CT.id });
  await w.run({ type: "setKind", kind: "clinical", templateId: 5 });
  assert.deepEqual([w.report.template, w.commands.kind], [KNEE, "radiology"], "an unknown kind or a non-text id is ignored");
  await w.run({ type: "newReport" });
  assert.equal(w.report.template, null);

  await w.run({ type: "openReport", visitId: "a b/c", guard: { token: "g" } });
  await w.run({ type: "openReport", visitId: 12, guard: null });
  assert.deepEqual(w.opened, [["a b/c", { token: "g" }]]);
});

function fakePage(routes: boolean, pushFails = false) {
  const assigned: string[] = [];
  const pushed: string[] = [];
  const popped: string[] = [];
  let shown = false;
  const page: NavigablePage = {
    location: { assign: (url) => assigned.push(url) },
    history: {
      pushState: (_d, _u, url) => {
        if (pushFails) throw new Error("SecurityError");
        pushed.push(url);
      },
    },
    document: { querySelector: () => (shown ? {} : null) },
    dispatchEvent: (event) => {
      popped.push(event.type);
      if (routes) shown = true;
      return true;
    },
    PopStateEvent: class extends Event {} as unknown as NavigablePage["PopStateEvent"],
  };
  return { page, assigned, pushed, popped };
}

test("openReport: the held guard, a history push, and a full load when the app does not show the report in 4 s", async () => {
  const rows: [string, boolean, boolean, string[], string[]][] = [
    ["the app routes the push", true, false, ["/visits/a%20b%2Fc"], []],
    ["the app ignores it", false, false, ["/visits/a%20b%2Fc"], ["/visits/a%20b%2Fc"]],
    ["the push throws", true, true, [], ["/visits/a%20b%2Fc"]],
  ];
  for (const [name, routes, pushFails, pushed, assigned] of rows) {
    const clock = new FakeClock();
    const f = fakePage(routes, pushFails);
    openReport(f.page, clock, "a b/c", { token: "g" });
    assert.deepEqual(f.page.__tavoPttHeldGuard, { visitId: "a b/c", guard: { token: "g" } }, name);
    await clock.advance(3999);
    assert.deepEqual(f.assigned, pushFails ? assigned : [], `${name}: nothing before 4 s`);
    await clock.advance(1);
    assert.deepEqual([f.pushed, f.assigned], [pushed, assigned], name);
    const held = Object.getOwnPropertyDescriptor(f.page, "__tavoPttHeldGuard")!;
    assert.equal(held.writable, true, `${name}: the bridge can null it`);
  }
});
