// The Send to EMR part through its hook, against the stand-in service.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { emrPart } from "../../src/emr";
import { installEmrBridge, type EmrHandlers } from "../../src/frame/emr-bridge";
import { FakeIpc, fakePage } from "../frame/support/fake-page";
import { PRODUCTION } from "../frame/support/hosts";
import { useStandIn } from "./stand-in";

const HOUR = 3_600_000;
const standIn = useStandIn("/emr");

interface Answer {
  id: unknown;
  ok: boolean;
  result?: unknown;
  error?: string;
}

async function ask(type: string, body: unknown, pathname = "/", handlers: EmrHandlers = emrPart): Promise<Answer> {
  const ipc = new FakeIpc();
  const page = fakePage("prod.tavo.test", ipc);
  page.location.pathname = pathname;
  installEmrBridge(page, PRODUCTION, ipc, handlers);
  page.__tavoEmr!.command({ type, id: 7, body });
  for (let i = 0; i < 500 && ipc.events("emr_event").length === 0; i++) await new Promise((r) => setTimeout(r, 10));
  const events = ipc.events("emr_event") as Answer[];
  assert.equal(events.length, 1, "one answer");
  assert.equal(events[0]!.id, 7);
  return events[0]!;
}

function iso(ms: number): string {
  return new Date(ms).toISOString();
}

// createdAt written at the given offset (minutes east of UTC) as "YYYY-MM-DDTHH:MM:SS+HHMM".
function atOffset(ms: number, minutes: number): string {
  const local = new Date(ms + minutes * 60_000).toISOString().slice(0, 19);
  const sign = minutes < 0 ? "-" : "+";
  const abs = Math.abs(minutes);
  return `${local}${sign}${String(Math.floor(abs / 60)).padStart(2, "0")}${String(abs % 60).padStart(2, "0")}`;
}

const READY_NOTE = { status: "Ready", result: "S: cough\nP: fluids" };
const NOTE_ANSWER = { note: "S: cough\nP: fluids", verifyCount: 0 };

describe("visit", () => {
  test("which visit is read", async () => {
    const now = Date.now();
    const long = "v".repeat(64);
    type Row = {
      name: string;
      body: unknown;
      path?: string;
      list?: unknown;
      visits: Record<string, unknown>;
      result: unknown;
    };
    const rows: Row[] = [
      { name: "a body id too short gives way to the page path", body: { visitId: "abc" }, path: "/visits/abc123/edit",
        visits: { abc123: READY_NOTE }, result: { visitId: "abc123", ...NOTE_ANSWER } },
      { name: "a body id of 64 characters", body: { visitId: long }, path: "/visits/abc123",
        visits: { [long]: READY_NOTE }, result: { visitId: long, ...NOTE_ANSWER } },
      { name: "a body id of 65 characters gives way to the newest visit", body: { visitId: `${long}v` },
        list: { items: [{ public_id: "recent1", status: "Ready", title: "Cough", createdAt: iso(now - HOUR) }] },
        visits: { recent1: READY_NOTE },
        result: { visitId: "recent1", ...NOTE_ANSWER, latest: { title: "Cough", createdAt: iso(now - HOUR) } } },
      { name: "a path id of 5 characters is none", body: null, path: "/visits/abc12",
        list: { items: [] }, visits: { abc12: READY_NOTE }, result: null },
      { name: "a path that only begins like a visit id is none", body: null, path: "/visits/abc123x!",
        list: { items: [] }, visits: {}, result: null },
      { name: "11 hours ready beats 2 hours processing", body: null,
        list: { items: [
          { public_id: "older11", status: "Ready", title: "Knee", createdAt: iso(now - 11 * HOUR) },
          { public_id: "newer02", status: "Processing", title: "Back", createdAt: iso(now - 2 * HOUR) },
        ], nextCursor: null },
        visits: { older11: READY_NOTE, newer02: READY_NOTE },
        result: { visitId: "older11", ...NOTE_ANSWER, latest: { title: "Knee", createdAt: iso(now - 11 * HOUR) } } },
      { name: "13 hours ready is too old", body: null,
        list: { items: [{ public_id: "older13", status: "Ready", title: "Knee", createdAt: iso(now - 13 * HOUR) }] },
        visits: { older13: READY_NOTE }, result: null },
      { name: "a later time counts", body: null,
        list: { items: [{ public_id: "future1", status: "Ready", title: null, createdAt: iso(now + HOUR) }] },
        visits: { future1: READY_NOTE },
        result: { visitId: "future1", ...NOTE_ANSWER, latest: { title: null, createdAt: iso(now + HOUR) } } },
      { name: "a blank between date and time without an offset reads as UTC", body: null,
        list: { items: [
          { public_id: "blank11", status: "Ready", title: "A", createdAt: ` ${iso(now - 11 * HOUR).slice(0, 19).replace("T", " ")} ` },
          { public_id: "zulu010", status: "Ready", title: "B", createdAt: iso(now - 10 * HOUR - 30 * 60_000).replace("Z", "z") },
        ] },
        visits: { blank11: READY_NOTE, zulu010: READY_NOTE },
        result: { visitId: "zulu010", ...NOTE_ANSWER, latest: { title: "B", createdAt: iso(now - 10 * HOUR - 30 * 60_000).replace("Z", "z") } } },
      { name: "an offset without a colon is kept", body: null,
        list: { items: [
          // Read as UTC it would be 1 hour old and win; with its offset it is 6 hours old.
          { public_id: "offset6", status: "Ready", title: "A", createdAt: atOffset(now - 6 * HOUR, 300) },
          { public_id: "plain03", status: "Ready", title: "B", createdAt: iso(now - 3 * HOUR) },
        ] },
        visits: { offset6: READY_NOTE, plain03: READY_NOTE },
        result: { visitId: "plain03", ...NOTE_ANSWER, latest: { title: "B", createdAt: iso(now - 3 * HOUR) } } },
      { name: "garbage times, items that are no objects and equal times", body: null,
        list: { items: [
          7, null, "visit", ["Ready"],
          { public_id: "garbage", status: "Ready", title: "G", createdAt: "garbage 2031" },
          { public_id: "notime1", status: "Ready", title: "N" },
          { public_id: "first01", status: "Ready", title: "F", createdAt: iso(now - 2 * HOUR) },
          { public_id: "second1", status: "Ready", title: "S", createdAt: iso(now - 2 * HOUR) },
        ] },
        visits: { garbage: READY_NOTE, first01: READY_NOTE, second1: READY_NOTE },
        result: { visitId: "first01", ...NOTE_ANSWER, latest: { title: "F", createdAt: iso(now - 2 * HOUR) } } },
      { name: "marks are counted and removed; a missing result is an empty note", body: { visitId: "marked1" },
        visits: { marked1: { status: "Ready", result: "P: rest (pre-chart) [verify]\nBP 120/80 \\[VERIFY\\]" } },
        result: { visitId: "marked1", note: "P: rest\nBP 120/80", verifyCount: 2 } },
      { name: "a visit without a result", body: { visitId: "noresult" }, visits: { noresult: { status: "Ready" } },
        result: { visitId: "noresult", note: "", verifyCount: 0 } },
    ];
    for (const row of rows) {
      await standIn().control("DELETE", "/emr");
      if (row.list !== undefined) await standIn().control("PUT", "/emr/visits", row.list);
      for (const [id, visit] of Object.entries(row.visits)) {
        await standIn().control("PUT", `/emr/visits/${encodeURIComponent(id)}`, visit);
      }
      const answer = await ask("visit", row.body, row.path);
      assert.deepEqual(answer, { id: 7, ok: true, result: row.result }, row.name);
    }
  });

  test("failures end in their texts", async () => {
    const state = standIn().running.service.state;
    const visitPath = (id: string) => `/api/v2/visits/${id}`;
    const long = "😀".repeat(500);
    type Row = { name: string; setUp: () => Promise<void> | void; body?: unknown; error: string };
    const rows: Row[] = [
      { name: "a list that is no object", setUp: () => standIn().control("PUT", "/emr/visits", [{ public_id: "x" }]) as Promise<never>,
        error: "Unexpected answer from TAVO" },
      { name: "a list without an items array", setUp: () => standIn().control("PUT", "/emr/visits", { items: "none" }) as Promise<never>,
        error: "Unexpected answer from TAVO" },
      { name: "a visit that is no object", body: { visitId: "textual" },
        setUp: () => standIn().control("PUT", "/emr/visits/textual", ["S: cough"]) as Promise<never>,
        error: "Unexpected answer from TAVO" },
      { name: "checks still running", body: { visitId: "running" },
        setUp: () => standIn().control("PUT", "/emr/visits/running", { status: "Generating", result: "S:" }) as Promise<never>,
        error: "The note's checks are still running. Send it when the note is ready." },
      { name: "an unknown visit", body: { visitId: "unknown" }, setUp: () => undefined, error: "Visit not found" },
      { name: "409 cut at 300 characters, never inside a pair", body: { visitId: "conflict" },
        setUp: () => { state.addRule({ path: visitPath("conflict"), status: 409, json: { error: { code: "CONFLICT", message: long } } }); },
        error: "😀".repeat(300) },
      { name: "409 without a readable body", body: { visitId: "conflict" },
        setUp: () => { state.addRule({ path: visitPath("conflict"), status: 409, body: "<html>" }); }, error: "TAVO API 409" },
      { name: "503", body: { visitId: "closed1" },
        setUp: () => { state.addRule({ path: visitPath("closed1"), status: 503, json: {} }); },
        error: "Send to EMR is not available for this account yet" },
      { name: "403", setUp: () => { state.addRule({ path: "/api/v2/visits", status: 403, json: {} }); }, error: "Sign in to TAVO first" },
      { name: "500", setUp: () => { state.addRule({ path: "/api/v2/visits", status: 500, json: {} }); }, error: "TAVO API 500" },
      { name: "the connection breaks", setUp: () => { state.addRule({ path: "/api/v2/visits", drop: true }); }, error: "Failed to fetch" },
    ];
    for (const row of rows) {
      state.reset();
      await standIn().control("DELETE", "/emr");
      await row.setUp();
      const answer = await ask("visit", row.body ?? null);
      assert.deepEqual(answer, { id: 7, ok: false, error: row.error }, row.name);
    }
  });

  test("a thrown value that is no error", async () => {
    const saved = globalThis.fetch;
    globalThis.fetch = (() => Promise.reject("offline")) as typeof fetch;
    try {
      assert.deepEqual(await ask("visit", null), { id: 7, ok: false, error: "request failed" });
    } finally {
      globalThis.fetch = saved;
    }
  });
});

const IMAGE = "QUJDREVGR0hJSktMTU5PUA==";
const LOCATE_BODY = { image: IMAGE, width: 800, height: 600, sections: [{ key: "plan", label: "Plan", multiLine: true }] };
const VERIFY_BODY = { image: IMAGE, width: 800, height: 600,
  checks: [{ key: "plan", label: "Plan", box: { x: 1, y: 2, width: 3, height: 4 }, snippet: "fluids" }] };
const LOCATE_RESULT = {
  decision: "proceed",
  stops: [],
  patient: { name: "Ann Lee", dateOfBirth: null, healthCard: null, confidence: 0.9 },
  match: { name: "match", dateOfBirth: "unknown", healthCard: "unknown" },
  layout: "separate_fields",
  targets: [{ key: "plan", action: "paste", reason: null, fieldLabel: "Plan", kind: "multi_line",
    box: { x: 10, y: 20, width: 300, height: 80 }, click: { x: 160, y: 60 }, hasExistingText: false, confidence: 0.8 }],
  durationMs: 41,
};

function withExtras(result: typeof LOCATE_RESULT) {
  return {
    ...result, model: "x",
    patient: { ...result.patient, sex: "F" },
    targets: result.targets.map((t) => ({ ...t, note: "chart text", box: { ...t.box, rotation: 0 }, click: { ...t.click, z: 1 } })),
  };
}

describe("locate and verify", () => {
  test("answers are checked, keys outside the contract dropped at every level", async () => {
    await standIn().control("PUT", "/emr/answers/locate", { json: withExtras(LOCATE_RESULT) });
    assert.deepEqual(await ask("locate", LOCATE_BODY), { id: 7, ok: true, result: LOCATE_RESULT });

    const verified = { results: [{ key: "plan", landed: true, partial: false, confidence: 1 }], durationMs: 9 };
    await standIn().control("PUT", "/emr/answers/verify", { json: { ...verified, extra: 1, results: [{ ...verified.results[0], why: "x" }] } });
    // Every type other than visit and locate is a verify request.
    for (const type of ["verify", "check"]) assert.deepEqual(await ask(type, VERIFY_BODY), { id: 7, ok: true, result: verified }, type);

    const bodies = standIn().running.service.state.findEvents({ type: "emr-check" }) as { procedure: string; ok: boolean }[];
    assert.deepEqual(bodies.map((e) => [e.procedure, e.ok]), [["locate", true], ["verify", true], ["verify", true]]);
  });

  test("an answer outside the contract fails with one line naming the first problem", async () => {
    const { match: _dropped, ...withoutMatch } = LOCATE_RESULT;
    const rows: [string, unknown, RegExp][] = [
      ["no match", withoutMatch, /^TAVO answered in an unexpected form: .+ at match$/],
      ["confidence as text", { ...LOCATE_RESULT, patient: { ...LOCATE_RESULT.patient, confidence: "high" } }, / at patient\.confidence$/],
      ["negative duration", { ...LOCATE_RESULT, durationMs: -1 }, / at durationMs$/],
      ["a list", [LOCATE_RESULT], / at the top$/],
    ];
    for (const [name, answer, pattern] of rows) {
      await standIn().control("PUT", "/emr/answers/locate", { json: answer });
      const reply = await ask("locate", LOCATE_BODY);
      assert.equal(reply.ok, false, name);
      assert.match(reply.error!, pattern, name);
      assert.doesNotMatch(reply.error!, /\n/, name);
    }
  });

  test("the stand-in refuses a body outside the input schema and records why", async () => {
    await standIn().control("PUT", "/emr/answers/locate", { json: LOCATE_RESULT });
    const twice = { ...LOCATE_BODY, sections: [LOCATE_BODY.sections[0], LOCATE_BODY.sections[0]] };
    assert.deepEqual(await ask("locate", twice), { id: 7, ok: false, error: "TAVO API 400" });
    const checks = standIn().running.service.state.findEvents({ type: "emr-check" }) as { ok: boolean; message: string }[];
    assert.deepEqual(checks.map((c) => [c.ok, c.message]), [[false, "Section keys must be unique at sections"]]);
  });
});

test("a second installation keeps the first hook", async () => {
  const ipc = new FakeIpc();
  const page = fakePage("prod.tavo.test", ipc);
  const first: EmrHandlers = { visit: async () => "first", locate: async () => null, verify: async () => null };
  const second: EmrHandlers = { visit: async () => "second", locate: async () => null, verify: async () => null };
  assert.equal(installEmrBridge(page, PRODUCTION, ipc, first), true);
  const hook = page.__tavoEmr;
  assert.equal(installEmrBridge(page, PRODUCTION, ipc, second), false);
  assert.equal(page.__tavoEmr, hook);
  page.__tavoEmr!.command({ type: "visit", id: 1, body: null });
  await new Promise((r) => setTimeout(r, 20));
  assert.deepEqual(ipc.events("emr_event"), [{ id: 1, ok: true, result: "first" }]);
});
