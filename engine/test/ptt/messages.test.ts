import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { CommandQueue, pttCommandFunction, type PttCommand } from "../../src/frame/ptt-hook";
import {
  PTT_COMMAND_TYPES,
  PTT_EVENT_TYPES,
  checkPttCommand,
  checkPttEvent,
  runsAtOnce,
} from "../../src/ptt/messages";

const FIXTURES = join(process.cwd(), "..", "tests", "fixtures", "ptt-commands");

function fixtures(): Map<string, unknown> {
  const found = new Map<string, unknown>();
  for (const name of readdirSync(FIXTURES).sort()) {
    if (name.endsWith(".json")) found.set(name.slice(0, -5), JSON.parse(readFileSync(join(FIXTURES, name), "utf8")));
  }
  return found;
}

const tpl = { id: "t1", name: "CT head", kind: "radiology" };
const named = { id: "t1", name: "CT head" };

// One good event for every row of the event and result tables.
const GOOD_EVENTS: [string, unknown][] = [
  ["maintenance", { type: "maintenance", enabled: true }],
  ["microphones", { type: "microphones", microphones: [{ id: "m1", label: "USB" }], microphone: null, defaultLabel: "Built-in" }],
  ["micLevel", { type: "micLevel", level: 0.4 }],
  ["ready", { type: "ready", signedIn: true, enabled: true, templates: [tpl], current: "t1", language: "eng", style: "smart", account: "acc-1", visit: false }],
  ["ready, not enabled", { type: "ready", signedIn: true, enabled: false, templates: [], current: null, language: "eng", style: "verbatim", account: "acc-1", visit: true }],
  ["ready failure", { type: "ready", signedIn: false, enabled: false, templates: [], current: null, visit: false, error: "signed-out" }],
  ["ready unavailable", { type: "ready", signedIn: true, enabled: false, templates: [], current: null, visit: false, error: "unavailable" }],
  ["state connecting", { type: "state", id: 1, phase: "connecting" }],
  ["state listening", { type: "state", id: 1, phase: "listening" }],
  ["state finishing", { type: "state", id: 1, phase: "finishing", template: named, byVoice: false }],
  ["state filling after stop", { type: "state", id: 1, phase: "filling", transcriptMs: 420, template: null, byVoice: true }],
  ["state filling on a refill", { type: "state", id: null, phase: "filling", transcriptMs: 0 }],
  ["state editing", { type: "state", id: 1, phase: "editing", transcriptMs: 300 }],
  ["session", { type: "session", id: 1, template: null, templates: [tpl] }],
  ["micFallback", { type: "micFallback", id: 1 }],
  ["level", { type: "level", id: 1, level: 1 }],
  ["cap", { type: "cap", id: 1 }],
  ["result report", {
    type: "result", id: 1, kind: "report", report: "Findings: none.", template: named, pickedBy: null, guard: null,
    updated: false, fillMs: 800, route: null, verifyCount: 0, timing: { transcriptMs: 400, fillMs: 800, totalMs: 1300 },
    original: "findings none", cleanup: "Findings: none.",
  }],
  ["result report of a refill", {
    type: "result", id: null, kind: "report", report: "R", template: named, pickedBy: "menu", guard: { pass: true },
    updated: true, fillMs: 700, route: { model: "a" }, verifyCount: 2, timing: { fillMs: 700 },
  }],
  ["result template", { type: "result", id: 1, kind: "template", template: named, timing: { totalMs: 5 }, templates: [tpl] }],
  ["result nothing", { type: "result", id: 1, kind: "nothing", timing: {}, templates: [] }],
  ["result needs-template", { type: "result", id: 1, kind: "needs-template", timing: { transcriptMs: 1 }, templates: [tpl] }],
  ["result macro", { type: "result", id: 1, kind: "macro", name: "normal chest", text: "Normal.", timing: { transcriptMs: 1, totalMs: 2 } }],
  ["result edit", {
    type: "result", id: 1, kind: "edit", before: "a", after: "b", changed: true, blocked: false, facts: ["5 mg"],
    summary: "1 line changed", diff: [{ text: "b", kind: "add" }],
  }],
  ["saved", { type: "saved", id: 1, ok: true, visitId: "v-1", saveMs: 90 }],
  ["error", { type: "error", id: null, code: "no-templates" }],
  ["error nothing-heard", { type: "error", id: 1, code: "nothing-heard", transcriptMs: 12 }],
  ["templateSet", { type: "templateSet", id: 1, template: named, templates: [tpl] }],
  ["style", { type: "style", style: "smart" }],
  ["style not saved", { type: "style", style: "smart", error: "not-saved" }],
  ["micChecked ok", { type: "micChecked", ok: true }],
  ["micChecked failed", { type: "micChecked", ok: false, code: "permission" }],
  ["visitSetup unavailable", { type: "visitSetup", available: false }],
  ["visitSetup signed out", { type: "visitSetup", available: true, signedIn: false }],
  ["visitSetup", {
    type: "visitSetup", available: true, signedIn: true, locale: "en-CA", templates: [{ value: "soap", name: "SOAP", group: "Mine" }],
    microphones: [], microphone: null, noteLanguages: [{ id: -1, label: "Auto" }], noteLanguage: 3, consent: true, template: "soap",
    somethingTheHookAdds: 1,
  }],
  ["visitNoteLanguage", { type: "visitNoteLanguage", ok: false, noteLanguage: -3 }],
  ["visitState recording", { type: "visitState", id: 2, phase: "recording", fellBack: false, carriedMs: 42000, carryTruncated: false }],
  ["visitState writing", { type: "visitState", id: 2, phase: "writing", visitId: "v-9" }],
  ["visitState uploading", { type: "visitState", id: 2, phase: "uploading" }],
  ["visitError", { type: "visitError", id: null, code: "slow", visitId: "v-9" }],
  ["visitNote", { type: "visitNote", id: 2, visitId: "v-9", verifyCount: 1, text: "S: ...", title: "Visit" }],
];

// One wrong member per row: each must fail.
const BAD_EVENTS: [string, unknown][] = [
  ["unknown type", { type: "hello" }],
  ["no type", { enabled: true }],
  ["not an object", "ready"],
  ["maintenance enabled as text", { type: "maintenance", enabled: "true" }],
  ["level above 1", { type: "level", id: 1, level: 1.5 }],
  ["negative id", { type: "cap", id: -1 }],
  ["fractional id", { type: "cap", id: 1.5 }],
  ["id as text", { type: "cap", id: "5" }],
  ["template without kind", { type: "session", id: 1, template: null, templates: [{ id: "t", name: "n" }] }],
  ["ready with an empty account", { type: "ready", signedIn: true, enabled: true, templates: [], current: null, language: "eng", style: "smart", account: "", visit: false }],
  ["ready failure with templates", { type: "ready", signedIn: false, enabled: false, templates: [tpl], current: null, visit: false, error: "signed-out" }],
  ["ready with an unknown style", { type: "ready", signedIn: true, enabled: true, templates: [], current: null, language: "eng", style: "loud", account: "a", visit: false }],
  ["state filling without timing", { type: "state", id: 1, phase: "filling" }],
  ["state with an unknown phase", { type: "state", id: 1, phase: "thinking" }],
  ["listening without id", { type: "state", id: null, phase: "listening" }],
  ["result of an unknown kind", { type: "result", id: 1, kind: "none", timing: {}, templates: [] }],
  ["report with fractional fillMs", {
    type: "result", id: 1, kind: "report", report: "R", template: named, pickedBy: null, guard: null, updated: false,
    fillMs: 1.5, route: null, verifyCount: 0, timing: { fillMs: 1 },
  }],
  ["nothing-heard without transcriptMs", { type: "error", id: 1, code: "nothing-heard" }],
  ["error with an unknown code", { type: "error", id: 1, code: "boom" }],
  ["style with another error", { type: "style", style: "smart", error: "failed" }],
  ["micChecked failed without code", { type: "micChecked", ok: false }],
  ["visitState recording without fellBack", { type: "visitState", id: 2, phase: "recording" }],
  ["visitState writing without visitId", { type: "visitState", id: 2, phase: "writing" }],
  ["visitError code outside the list", { type: "visitError", id: 2, code: "lost" }],
  ["visitNote with negative count", { type: "visitNote", id: 2, visitId: "v", verifyCount: -1, text: "", title: "" }],
  ["an extra member", { type: "cap", id: 1, extra: true }],
];

test("every row of the event tables parses", () => {
  for (const [name, event] of GOOD_EVENTS) assert.deepEqual(checkPttEvent(event), { ok: true }, name);
  const covered = new Set(GOOD_EVENTS.map(([, e]) => (e as { type: string }).type));
  assert.deepEqual([...PTT_EVENT_TYPES].filter((t) => !covered.has(t)), [], "every event type has a row");
});

test("a wrong member fails with a reason", () => {
  for (const [name, event] of BAD_EVENTS) {
    const checked = checkPttEvent(event);
    assert.equal(checked.ok, false, name);
    if (!checked.ok) assert.ok(checked.error.length > 0, name);
  }
});

test("every command fixture passes its schema, and each command the desktop sends has one", () => {
  const found = fixtures();
  for (const [name, value] of found) {
    assert.equal((value as { type: string }).type, name, `${name}.json names its type`);
    assert.deepEqual(checkPttCommand(value), { ok: true }, name);
  }
  // The engine-only commands have no native sender.
  const sentByDesktop = PTT_COMMAND_TYPES.filter((t) => t !== "prepare" && t !== "micList");
  assert.deepEqual([...found.keys()].sort(), [...sentByDesktop].sort());
});

test("a command fixture with a wrong member fails", () => {
  const found = fixtures();
  const rows: [string, (c: Record<string, unknown>) => void][] = [
    ["start", (c) => (c.kind = "cardiology")],
    ["stop", (c) => delete c.selection],
    ["micPreview", (c) => (c.on = "yes")],
    ["visitStart", (c) => (c.echoCancellation = true)],
    ["visitStop", (c) => (c.examination = "Phone")],
    ["visitSystemAudio", (c) => (c.pcm = "not base64!")],
    ["visitNoteLanguage", (c) => (c.noteLanguage = 1.5)],
    ["setTemplate", (c) => (c.id = -1)],
  ];
  for (const [name, spoil] of rows) {
    const command = structuredClone(found.get(name)) as Record<string, unknown>;
    spoil(command);
    assert.equal(checkPttCommand(command).ok, false, name);
  }
});

test("every command fixture is queued or run at once as the channel says", async () => {
  const queued = new Set(["start", "setTemplate", "newReport", "setKind", "openReport", "setStyle", "micCheck", "visitStart"]);
  for (const [name, value] of fixtures()) {
    const handled: string[] = [];
    let release!: () => void;
    const blocker = new Promise<void>((resolve) => (release = resolve));
    const queue = new CommandQueue();
    queue.enqueue(() => blocker); // a queued command still running
    const command = pttCommandFunction(queue, async (c: PttCommand) => {
      handled.push(c.type);
    });
    command(value);
    assert.equal(handled.length === 0, queued.has(name), `${name} ${queued.has(name) ? "waits its turn" : "runs at once"}`);
    assert.equal(runsAtOnce(name), !queued.has(name), name);
    release();
    await blocker;
    await new Promise((resolve) => setTimeout(resolve, 0));
    assert.deepEqual(handled, [name], `${name} runs once`);
  }
  assert.equal(runsAtOnce("prepare"), false);
  assert.equal(runsAtOnce("micList"), true);
});
