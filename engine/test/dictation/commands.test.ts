// The dictation commands on a fake service, socket and microphone: what each
// command sends, every event checked against the channel's message set.
import { test } from "node:test";
import assert from "node:assert/strict";
import type { Account, DictationTemplate } from "../../src/frame/api-client";
import { ApiError } from "../../src/frame/api-error";
import type { PttCommand, PttEvent } from "../../src/frame/ptt-hook";
import { checkPttEvent } from "../../src/ptt/messages";
import { AccountCache } from "../../src/dictation/account";
import { DictationCommands, type DictationCommandDeps } from "../../src/dictation/commands";
import { PLAIN_DICTATION_ID } from "../../src/dictation/kinds";
import { DictationReport } from "../../src/reports/dictation-report";
import { FakeClock, settle } from "../frame/support/fake-clock";
import { FakeCapture, FakeSocket, clockOf, domError, fakeAudioAndSockets, fakeStream } from "./support/fakes";

const ENABLED = ["radiology-dictation"];
const CHEST: DictationTemplate = { id: "t-chest", name: "Chest X-ray", aliases: ["cxr"], body: "Findings: []", rules: "" };
const SOAP: DictationTemplate = { id: "t-soap", name: "SOAP note", aliases: [], body: "S: []", rules: "", source: "conversation" };

interface World {
  commands: DictationCommands;
  clock: FakeClock;
  events: PttEvent[];
  sockets: FakeSocket[];
  capture: FakeCapture;
  service: { earlyAccess: string[]; templates: DictationTemplate[]; meFails: unknown; meCalls: number; styleFails: boolean };
  microphone: { fails: unknown; fellBack: boolean };
  preview: { starts: number; stops: number; running: boolean };
  visitRecording: number | null;
  run(command: Record<string, unknown>): Promise<void>;
  socket(): FakeSocket;
  types(): string[];
}

function world(over: Partial<DictationCommandDeps> = {}): World {
  const clock = new FakeClock();
  const events: PttEvent[] = [];
  const fake = fakeAudioAndSockets();
  const { sockets, capture } = fake;
  const service = { earlyAccess: ENABLED, templates: [CHEST] as DictationTemplate[], meFails: null as unknown, meCalls: 0, styleFails: false };
  const microphone = { fails: null as unknown, fellBack: false };
  const preview = { starts: 0, stops: 0, running: false };
  const report = new DictationReport({
    fill: async (input) => ({
      report: `${input.template}\n${input.dictation}`, changedLines: [], route: "primary", model: "fake", durationMilliseconds: 1,
      guard: { pass: true, missing: [], unexpected: [], duplicated: [], format: false, notStated: [] },
    }),
    translate: async (request) => ({ text: request.text, translated: false, language: null, durationMilliseconds: 1 }),
    save: async () => "0b6e2f1a-4c3d-4e5f-8a9b-1c2d3e4f5a6b",
  });
  const emit = (event: PttEvent) => {
    const checked = checkPttEvent(event);
    assert.ok(checked.ok, `${JSON.stringify(event)}: ${checked.ok ? "" : checked.error}`);
    events.push(event);
  };
  const account = new AccountCache({
    service: {
      me: async (): Promise<Account> => {
        service.meCalls += 1;
        if (service.meFails) throw service.meFails;
        return { email: "dr@tavo.test", accountId: "acc-1", earlyAccess: service.earlyAccess, transcriptionLanguageId: 1, dictationStyle: "smart" };
      },
      templates: async () => service.templates,
      macros: async () => [],
      languages: async () => [{ id: 1, name: "English", code: "eng" }],
    },
    emit,
    now: () => clock.now,
    interfaceLanguage: () => "en",
    visitMode: () => false,
    report,
  });
  const w: World = {
    clock, events, sockets, capture, service, microphone, preview, visitRecording: null,
    commands: new DictationCommands({
      emit,
      clock: clockOf(clock),
      account,
      report,
      session: {
        socketUrl: "https://api.tavo.test",
        socketPath: "/socket",
        service: { realtimeToken: async () => "tok", route: async () => null },
        openCapture: fake.openCapture,
        connect: fake.connect,
        online: () => true,
        clock: clockOf(clock),
      },
      editSelection: async (request) => ({ text: `${request.text} (shorter)`, changed: true, blocked: false, facts: [], durationMilliseconds: 1 }),
      markUnsure: () => true,
      openReport: () => undefined,
      setDictationStyle: async () => {
        if (service.styleFails) throw new ApiError(500, "INTERNAL");
      },
      listMicrophones: async () => ({ microphones: [{ id: "m1", label: "Desk" }], microphone: null, defaultLabel: "Desk" }),
      openMicrophone: async () => {
        if (microphone.fails) throw microphone.fails;
        return { stream: fakeStream(), fellBack: microphone.fellBack };
      },
      storeMicrophone: () => undefined,
      decodeTestAudio: async () => {
        throw domError("EncodingError");
      },
      preview: {
        start: async () => {
          preview.starts += 1;
          preview.running = true;
        },
        stop: () => {
          preview.stops += 1;
          preview.running = false;
        },
        get running() {
          return preview.running;
        },
      },
      visitRecordingId: () => w.visitRecording,
      ...over,
    }),
    async run(command) {
      await w.commands.run(command as unknown as PttCommand);
      await settle();
    },
    socket: () => sockets[sockets.length - 1]!,
    types: () => events.map((e) => (e.type === "state" ? `state ${String(e.phase)}` : e.type === "error" ? `error ${String(e.code)}` : e.type)),
  };
  return w;
}

const start = (id: unknown, extra: Record<string, unknown> = {}) =>
  ({ type: "start", id, kind: "radiology", templateId: null, language: "eng", ...extra });

// A running session whose provider is ready; the transcript events are the caller's.
async function listening(w: World, id = 1, extra: Record<string, unknown> = {}): Promise<void> {
  void w.run(start(id, extra));
  await settle();
  w.socket().fire("connect");
  w.socket().fire("provider:ready");
  await settle();
}

async function spoken(w: World, words: string, stop: Record<string, unknown>): Promise<void> {
  const socket = w.socket();
  socket.fire("transcript:completed", { transcription: words });
  const stopping = w.run(stop);
  await settle();
  socket.fire("transcript:end", { rawTranscription: words });
  await stopping;
}

test("start refusals: signed out, no access, no templates (after the background refresh)", async () => {
  const rows: [string, (w: World) => void, string[]][] = [
    ["signed out", (w) => (w.service.meFails = new ApiError(401, "UNAUTHORIZED")), ["state connecting", "ready", "error signed-out"]],
    ["service down", (w) => (w.service.meFails = new ApiError(503, "DOWN")), ["state connecting", "ready", "error signed-out"]],
    ["no access", (w) => (w.service.earlyAccess = ["desktop-visit"]), ["state connecting", "ready", "error no-access"]],
    ["no radiology template", (w) => (w.service.templates = [SOAP]), ["state connecting", "ready", "error no-templates"]],
  ];
  for (const [name, arrange, want] of rows) {
    const w = world();
    arrange(w);
    await w.run(start(1));
    assert.deepEqual(w.types(), want, name);
    assert.equal(w.sockets.length, 0, `${name}: no session`);
  }

  // Templates read more than 30 s ago: the background refresh does not reread them, so still none.
  const w = world();
  w.service.templates = [SOAP];
  await w.commands.refreshAccount(false);
  w.service.templates = [SOAP, CHEST];
  await w.clock.advance(10_000);
  await w.run(start(2));
  assert.equal(w.types().at(-1), "error no-templates", "cached templates are kept within 30 s");
  await w.clock.advance(31_000);
  await w.run(start(3));
  assert.ok(w.types().includes("session"), "a template read by the background refresh is found");
  const session = w.events.find((e) => e.type === "session" && e.id === 3)!;
  assert.equal(session.template, null);
});

test("a plain dictation: events in order, a formatted report, no save", async () => {
  const w = world();
  await listening(w, 4, { templateId: PLAIN_DICTATION_ID });
  const socket = w.socket();
  assert.deepEqual(socket.emitted[0], {
    event: "audio:start",
    args: [{ inputLanguage: "eng", userEmail: "dr@tavo.test", transcriptionProvider: "deepgram", postProcessing: false }],
  });
  w.capture.frame(8000);
  await w.clock.advance(100);
  w.capture.frame(8000);
  await spoken(w, "the lungs are clear period", { type: "stop", id: 4, selection: null });
  assert.deepEqual(w.types(), [
    "state connecting", "ready", "session", "microphones", "state listening", "level", "state finishing", "state filling", "result",
  ]);
  const result = w.events.at(-1)!;
  assert.equal(result.kind, "report");
  assert.equal(result.report, "The lungs are clear.");
  assert.deepEqual((result.template as { id: string }).id, PLAIN_DICTATION_ID);
  assert.ok(!w.events.some((e) => e.type === "saved"), "a plain dictation is not saved");
  assert.equal(w.commands.running, null);
});

test("stop outcomes: nothing heard, a selection, another template, a pending stop", async () => {
  const rows: [string, Record<string, unknown>, string, string, string[]][] = [
    ["nothing heard", {}, "  ", "", ["state finishing", "error nothing-heard"]],
    ["a selection to rewrite", {}, "make it shorter", "Lungs clear.", ["state finishing", "state editing", "result"]],
    ["a service-filled template", { templateId: CHEST.id }, "lungs clear", "", ["state finishing", "state filling", "result", "saved"]],
  ];
  for (const [name, extra, words, selection, tail] of rows) {
    const w = world();
    await listening(w, 7, extra);
    const before = w.events.length;
    await spoken(w, words, { type: "stop", id: 7, selection: selection || null });
    assert.deepEqual(w.types().slice(before), tail, name);
    if (name === "nothing heard") assert.equal(w.events.at(-1)!.transcriptMs, 0);
  }

  // A stop for a session that has not started yet waits for it.
  const w = world();
  await w.run({ type: "stop", id: 9, selection: null });
  assert.deepEqual(w.events, []);
  void w.run(start(9));
  await settle();
  assert.ok(w.types().includes("state finishing"), "the pending stop ran at the start");
  w.socket().fire("connect");
  w.socket().fire("provider:ready");
  w.socket().fire("transcript:completed", { transcription: "late words" });
  w.socket().fire("transcript:end", { rawTranscription: "late words" });
  await settle();
  assert.equal(w.types().at(-1), "result");
});

test("a background refresh that fails loses no dictation", async () => {
  const w = world();
  await w.commands.refreshAccount(false);
  w.service.meFails = new ApiError(500, "INTERNAL");
  await listening(w, 11, { templateId: PLAIN_DICTATION_ID });
  await spoken(w, "kept words", { type: "stop", id: 11, selection: null });
  assert.equal(w.events.filter((e) => e.type === "ready").at(-1)!.error, "unavailable");
  const result = w.events.at(-1)!;
  assert.deepEqual([result.type, result.kind, result.report], ["result", "report", "Kept words"]);
});

test("commands from any page script: bad members take their neutral value", async () => {
  const ids: unknown[] = [-1, 1.5, "3", null, Number.MAX_SAFE_INTEGER + 1];
  for (const id of ids) {
    const w = world();
    await w.run(start(id));
    await w.run({ type: "stop", id, selection: null });
    assert.deepEqual(w.events, [], `id ${String(id)} is ignored`);
  }
  const w = world();
  w.service.templates = [SOAP];
  // an unknown kind is none, so any template may serve; a non-text language is the account's
  await listening(w, 2, { kind: "dental", templateId: 42, language: { code: "spa" } });
  assert.equal(w.commands.kind, null);
  assert.ok(w.types().includes("session"));
  assert.equal((w.socket().emitted[0]!.args[0] as { inputLanguage: string }).inputLanguage, "eng");
  void w.run({ type: "stop", id: 2, selection: 17 });
  await settle();
  w.socket().fire("transcript:end", { rawTranscription: "no selection here" });
  await settle();
  assert.deepEqual(w.types().slice(-3), ["state finishing", "state filling", "result"], "a non-text selection is none");

  const t = world();
  await t.run(start(5, { testAudio: "bm90IGF1ZGlv" }));
  await settle();
  assert.equal(t.types().at(-1), "error microphone", "undecodable test audio");
});

test("microphone and style commands", async () => {
  const w = world();
  w.microphone.fellBack = true;
  await listening(w, 3);
  assert.deepEqual(w.types().filter((t) => t.startsWith("mic")), ["micFallback", "microphones"]);
  assert.equal(w.preview.stops, 1, "a start stops the preview");
  await w.run({ type: "micPreview", on: true });
  assert.equal(w.preview.starts, 0, "no preview during a dictation");
  w.commands.running = null;
  w.visitRecording = 12;
  await w.run({ type: "micPreview", on: true });
  assert.equal(w.preview.starts, 0, "no preview while a visit records");
  w.visitRecording = null;
  await w.run({ type: "micPreview", on: true });
  assert.equal(w.preview.starts, 1);
  await w.run({ type: "setMicrophone", microphone: "m1" });
  assert.equal(w.preview.starts, 2, "a running preview restarts with the new microphone");

  const checks: [unknown, unknown][] = [[null, { ok: true }], [domError("NotAllowedError"), { ok: false, code: "permission" }],
    [domError("NotReadableError"), { ok: false, code: "microphone" }]];
  for (const [fails, want] of checks) {
    w.microphone.fails = fails;
    await w.run({ type: "micCheck" });
    const { type: _type, ...got } = w.events.at(-1)!;
    assert.deepEqual(got, want);
  }

  await w.run({ type: "setStyle", style: "verbatim" });
  w.service.styleFails = true;
  await w.run({ type: "setStyle", style: "smart" });
  await w.run({ type: "setStyle", style: "loud" });
  assert.deepEqual(w.events.filter((e) => e.type === "style").map(({ type: _t, ...rest }) => rest),
    [{ style: "verbatim" }, { style: "smart" }, { style: "verbatim", error: "not-saved" }]);
});
