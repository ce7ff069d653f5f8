// The visit recorder against a fake hook and a fake clock: a visit from start
// to its note, the upload and note polling with their limits, the generation
// cut by a discard and by a new start, a discard while the hook's start is
// pending, answers that do not settle or do not read, and no hook at all.
import { test } from "node:test";
import assert from "node:assert/strict";
import type { PttEvent } from "../../src/frame/ptt-hook";
import type { HandOver } from "../../src/dictation/session";
import { visit_error_code, type VisitHook } from "../../src/visit/hook";
import { HOOK_SETTLE_MS, PHONE_PROCESSING, VIRTUAL_PROCESSING, VisitRecorder } from "../../src/visit/recorder";
import type { CarriedSplice } from "../../src/visit/splice";
import { FakeClock } from "../frame/support/fake-clock";
import { domError, fakeStream } from "../dictation/support/fakes";

type Call = [string, ...unknown[]];

// A hook whose upload statuses and notes follow a script; the last entry repeats.
class FakeHook implements VisitHook {
  readonly version = 1 as const;
  calls: Call[] = [];
  uploads: unknown[] = [{ state: "done", visitId: "v-1" }];
  notes: (unknown | Error)[] = [{ ready: true, verifyCount: 2, text: "S: cough", title: "Visit" }];
  setupAnswer: unknown = { signedIn: true, templates: [{ value: "soap", name: "SOAP", group: "Notes" }] };
  startAnswer: () => unknown = () => ({ id: "cap-1", stream: this.stream, fellBack: false });
  stream = fakeStream();
  setup() {
    this.calls.push(["setup"]);
    return typeof this.setupAnswer === "function" ? (this.setupAnswer as () => unknown)() : Promise.resolve(this.setupAnswer);
  }
  setMicrophone(id: string | null) { this.calls.push(["setMicrophone", id]); }
  async setNoteLanguage(id: number) { this.calls.push(["setNoteLanguage", id]); return id > 0; }
  start(options: { microphone: string | null; stream?: MediaStream }) {
    this.calls.push(["start", options.microphone, options.stream ?? null]);
    return this.startAnswer();
  }
  pause(c: unknown) { this.calls.push(["pause", c]); }
  resume(c: unknown) { this.calls.push(["resume", c]); }
  async discard(c: unknown) { this.calls.push(["discard", c]); }
  async stop(c: unknown, options: unknown) { this.calls.push(["stop", c, options]); }
  upload(c: unknown) {
    this.calls.push(["upload", c]);
    return this.uploads.length > 1 ? this.uploads.shift() : this.uploads[0];
  }
  async note(visitId: string) {
    this.calls.push(["note", visitId]);
    const next = this.notes.length > 1 ? this.notes.shift() : this.notes[0];
    if (next instanceof Error) throw next;
    return next;
  }
  named(name: string): Call[] {
    return this.calls.filter((c) => c[0] === name);
  }
}

function rig(options: { hook?: FakeHook | null } = {}) {
  const clock = new FakeClock();
  const hook = options.hook === undefined ? new FakeHook() : options.hook;
  const events: PttEvent[] = [];
  const opened: { deviceId: string | null; processing: unknown; stream: ReturnType<typeof fakeStream> }[] = [];
  let meters = 0;
  let meterStops = 0;
  const splices: { closed: number; finished: number; carried: HandOver }[] = [];
  const recorder = new VisitRecorder({
    hook: () => hook,
    emit: (event) => events.push(event),
    sleep: (ms) => new Promise<void>((resolve) => clock.setTimeout(resolve, ms)),
    now: () => clock.now,
    locale: () => "de",
    openMicrophone: async (deviceId, processing) => {
      const stream = fakeStream();
      opened.push({ deviceId, processing, stream });
      return { stream, fellBack: deviceId === "gone" };
    },
    openDictationMicrophone: async () => ({ stream: fakeStream(), fellBack: false }),
    meter: () => {
      meters += 1;
      return () => void (meterStops += 1);
    },
    splice: (carried) => {
      const record = { closed: 0, finished: 0, carried };
      splices.push(record);
      const splice: CarriedSplice = {
        stream: fakeStream(),
        carriedMs: 0,
        pause() {},
        resume() {},
        finish: async () => void (record.finished += 1),
        close: () => void (record.closed += 1),
      };
      return splice;
    },
  });
  const phases = () => events.filter((e) => e.type === "visitState").map((e) => e.phase);
  const run = async (command: Record<string, unknown>, carried?: HandOver, ms = 0) => {
    const done = recorder.run({ type: String(command.type), ...command }, carried);
    await clock.advance(ms);
    return done;
  };
  return { clock, hook: hook as FakeHook, events, opened, splices, recorder, phases, run, meters: () => [meters, meterStops] };
}

const start = (id = 7, more: Record<string, unknown> = {}) => ({ type: "visitStart", id, microphone: null, audio: "inPerson", ...more });
const stop = (id = 7, examination = "Physical") => ({ type: "visitStop", id, template: "soap", consent: true, examination });

test("an in-person visit from start to its note", async () => {
  const r = rig();
  await r.run(start());
  assert.equal(r.recorder.recordingId, 7);
  assert.deepEqual(r.hook.named("start"), [["start", null, null]], "in person the hook opens its own microphone");
  await r.run(stop(), undefined, 10_000);
  assert.deepEqual(r.phases(), ["starting", "recording", "saving", "writing"]);
  assert.deepEqual(r.hook.named("stop"), [["stop", "cap-1", { template: "soap", consent: true }]]);
  assert.deepEqual(r.events.at(-1), { type: "visitNote", id: 7, visitId: "v-1", verifyCount: 2, text: "S: cough", title: "Visit" });
  assert.equal(r.hook.stream.track.stopped, 1, "the recorded stream is released after the stop");
  assert.equal(r.recorder.recordingId, null);
  assert.deepEqual(r.meters(), [1, 1]);
});

test("phone and virtual visits open the microphone with their processing and stop as Virtual", async () => {
  for (const [audio, processing] of [["phone", PHONE_PROCESSING], ["virtual", VIRTUAL_PROCESSING]] as const) {
    const r = rig();
    await r.run(start(3, { audio, microphone: "gone", system: true }));
    assert.equal(r.opened.length, 1);
    assert.deepEqual(r.opened[0]!.processing, processing);
    assert.equal(r.hook.named("start")[0]![2], r.opened[0]!.stream, "the engine's stream is recorded");
    assert.equal(r.events.find((e) => e.phase === "recording")!.fellBack, true);
    await r.run(stop(3, "Virtual"), undefined, 10_000);
    assert.deepEqual(r.hook.named("stop")[0]![2], { template: "soap", consent: true, examination: "Virtual" });
    assert.equal(r.opened[0]!.stream.track.stopped, 1);
  }
});

test("upload polling: 30 unknowns pass, 31 fail, other statuses reset the count", async () => {
  const rows: [string, unknown[], string][] = [
    ["30 unknowns", [...Array(30).fill({ state: "unknown" }), { state: "done", visitId: "v-1" }], "visitNote"],
    ["31 unknowns", Array(31).fill({ state: "unknown" }), "upload"],
    ["malformed statuses count as unknown", [...Array(31).fill("garbage")], "upload"],
    ["a busy status between", [...Array(20).fill({ state: "unknown" }), { state: "sending" }, ...Array(20).fill({ state: "unknown" }), { state: "done", visitId: "v-1" }], "visitNote"],
    ["failed and retrying", [{ state: "failed", retrying: true }, { state: "done", visitId: "v-1" }], "visitNote"],
    ["failed for good", [{ state: "failed", retrying: false }], "upload"],
    ["done without a visit", [{ state: "done" }], "upload"],
  ];
  for (const [name, uploads, want] of rows) {
    const r = rig();
    r.hook.uploads = [...uploads, uploads.at(-1)];
    await r.run(start());
    await r.run(stop(), undefined, 120_000);
    const last = r.events.at(-1)!;
    assert.equal(last.type === "visitNote" ? "visitNote" : last.code, want, name);
    if (name === "failed and retrying") assert.deepEqual(r.phases().slice(2), ["saving", "waiting", "writing"], name);
  }
});

test("note polling: rejected then ready, failed, and slow after 20 minutes", async () => {
  const r = rig();
  r.hook.notes = [new Error("offline"), { nonsense: 1, ready: "yes" }, { ready: false }, { ready: true, verifyCount: 0, text: "Plan" }];
  await r.run(start());
  await r.run(stop(), undefined, 60_000);
  assert.equal(r.hook.named("note").length, 4);
  assert.deepEqual(r.events.at(-1), { type: "visitNote", id: 7, visitId: "v-1", verifyCount: 0, text: "Plan", title: undefined });

  const failed = rig();
  failed.hook.notes = [{ failed: true }];
  await failed.run(start());
  await failed.run(stop(), undefined, 60_000);
  assert.deepEqual(failed.events.at(-1), { type: "visitError", id: 7, code: "note", visitId: "v-1" });

  const slow = rig();
  slow.hook.notes = [{ ready: false }];
  await slow.run(start());
  await slow.run(stop(), undefined, 21 * 60_000);
  assert.deepEqual(slow.events.at(-1), { type: "visitError", id: 7, code: "slow", visitId: "v-1" });
  assert.ok(slow.hook.named("note").length >= 590);
});

test("a discard or a new start ends the polling of the visit before", async () => {
  for (const cut of ["discard", "start"]) {
    const r = rig();
    r.hook.uploads = [{ state: "unknown" }];
    await r.run(start());
    const stopping = r.recorder.run({ ...stop() });
    await r.clock.advance(3_000);
    if (cut === "discard") await r.run({ type: "visitDiscard", id: 7 });
    else await r.run(start(8));
    const before = r.events.length;
    await r.clock.advance(120_000);
    await stopping;
    const after = r.events.slice(before).filter((e) => e.id === 7);
    assert.deepEqual(after, [], `${cut}: no more events of visit 7`);
  }
});

test("a discard while the hook's start is pending lets the capture go", async () => {
  const r = rig();
  let answer!: (value: unknown) => void;
  r.hook.startAnswer = () => new Promise((resolve) => (answer = resolve));
  const starting = r.recorder.run({ ...start(4, { audio: "phone" }) });
  await r.clock.advance(0);
  await r.run({ type: "visitDiscard", id: 4 });
  answer({ id: "cap-9", stream: r.hook.stream, fellBack: false });
  await r.clock.advance(0);
  await starting;
  assert.deepEqual(r.hook.named("discard"), [["discard", "cap-9"]]);
  assert.equal(r.opened[0]!.stream.track.stopped, 1, "the microphone the engine opened is released");
  assert.equal(r.recorder.recordingId, null);
  assert.deepEqual(r.phases(), ["starting", "discarded"]);
});

test("a start or set-up that never settles fails after the bound; a late capture is let go", async () => {
  const r = rig();
  let answer!: (value: unknown) => void;
  r.hook.startAnswer = () => new Promise((resolve) => (answer = resolve));
  await r.run(start(), undefined, HOOK_SETTLE_MS + 1);
  assert.deepEqual(r.events.at(-1), { type: "visitError", id: 7, code: "failed" });
  answer({ id: "late", stream: null });
  await r.clock.advance(0);
  assert.deepEqual(r.hook.named("discard"), [["discard", "late"]]);
  // The queue goes on: the next start is no "busy".
  r.hook.startAnswer = () => Promise.resolve({ id: "cap-2" });
  await r.run(start(8));
  assert.equal(r.recorder.recordingId, 8);

  const s = rig();
  s.hook.setupAnswer = () => new Promise(() => undefined);
  await s.run({ type: "visitSetup" }, undefined, HOOK_SETTLE_MS + 1);
  assert.deepEqual(s.events, [{ type: "visitSetup", available: true, signedIn: false }]);
});

test("set-up answers keep the table's fields only", async () => {
  const r = rig();
  r.hook.setupAnswer = { type: "visitNote", id: 99, signedIn: true, consent: "yes", noteLanguage: 2, extra: 1 };
  await r.run({ type: "visitSetup" });
  assert.deepEqual(r.events, [{ type: "visitSetup", available: true, signedIn: true, noteLanguage: 2, locale: "de" }]);
  r.hook.setupAnswer = "not an object";
  await r.run({ type: "visitSetup" });
  assert.deepEqual(r.events.at(-1), { type: "visitSetup", available: true, signedIn: false });
  await r.run({ type: "visitNoteLanguage", noteLanguage: -3 });
  assert.deepEqual(r.events.at(-1), { type: "visitNoteLanguage", ok: false, noteLanguage: -3 });
});

test("busy, pause and resume of other ids, and the carried dictation", async () => {
  const r = rig();
  await r.run(start());
  const carriedStream = fakeStream();
  const carried: HandOver = { chunks: [new Int16Array(12_000)], samples: 12_000, sampleRate: 24_000, truncated: true, stream: carriedStream };
  await r.run(start(8), carried);
  assert.deepEqual(r.events.at(-1), { type: "visitError", id: 8, code: "busy" });
  assert.equal(carriedStream.track.stopped, 1, "the handed-over microphone is freed");
  await r.run({ type: "visitPause", id: 5 });
  assert.deepEqual(r.events.at(-1), { type: "visitState", id: 5, phase: "paused" });
  assert.deepEqual(r.hook.named("pause"), []);
  await r.run({ type: "visitPause", id: 7 });
  await r.run({ type: "visitResume", id: 7 });
  assert.deepEqual(r.hook.calls.slice(-2), [["pause", "cap-1"], ["resume", "cap-1"]]);

  const c = rig();
  const live = fakeStream();
  await c.run(start(2), { chunks: [new Int16Array(24_000)], samples: 24_000, sampleRate: 24_000, truncated: true, stream: live });
  const recording = c.events.find((e) => e.phase === "recording")!;
  assert.deepEqual([recording.carriedMs, recording.carryTruncated], [1000, true]);
  assert.equal(c.splices.length, 1);
  await c.run(stop(2), undefined, 10_000);
  assert.deepEqual([c.splices[0]!.finished, c.splices[0]!.closed], [1, 1]);
});

test("without the hook every visit command is unavailable", async () => {
  const r = rig({ hook: null });
  await r.run({ type: "visitSetup" });
  await r.run(start());
  await r.run({ type: "visitDiscard" });
  assert.deepEqual(r.events, [
    { type: "visitSetup", available: false },
    { type: "visitError", id: 7, code: "unavailable" },
    { type: "visitError", id: null, code: "unavailable" },
  ]);
});

test("visit_error_code by name, then by message", () => {
  const rows: [unknown, string][] = [
    [domError("NotAllowedError"), "permission"], [domError("PermissionDeniedError"), "permission"],
    [domError("SecurityError"), "permission"], [domError("NotFoundError"), "microphone"],
    [domError("OverconstrainedError"), "microphone"], [new Error("signed-out"), "signed-out"],
    [new Error("storage"), "storage"], [new Error("template"), "template"], [new Error("Template"), "failed"],
    ["text", "failed"], [null, "failed"], [{ name: 5, message: {} }, "failed"],
  ];
  for (const [failure, want] of rows) assert.equal(visit_error_code(failure), want, String((failure as Error)?.message ?? failure));
});
