// The EMR Assist part through its hook, against the stand-in service: each
// request type to its procedure and back, the service's refusals as the
// clinician's texts, and requests answered each by its own id.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { assistPart } from "../../src/assist";
import { installAssistBridge } from "../../src/frame/assist-bridge";
import { FakeIpc, fakePage } from "../frame/support/fake-page";
import { PRODUCTION } from "../frame/support/hosts";
import { useStandIn } from "../emr/stand-in";

const standIn = useStandIn("/assist");

interface Answer {
  id: unknown;
  ok: boolean;
  result?: unknown;
  error?: string;
}

function hook() {
  const ipc = new FakeIpc();
  const page = fakePage("prod.tavo.test", ipc);
  installAssistBridge(page, PRODUCTION, ipc, assistPart);
  return { ipc, send: (type: string, id: number, body: unknown) => page.__tavoAssist!.command({ type, id, body }) };
}

async function answers(ipc: FakeIpc, count: number): Promise<Answer[]> {
  for (let i = 0; i < 1000 && ipc.events("assist_event").length < count; i++) await new Promise((r) => setTimeout(r, 10));
  const events = ipc.events("assist_event") as Answer[];
  assert.equal(events.length, count, "answers");
  return events;
}

async function ask(type: string, body: unknown): Promise<Answer> {
  const { ipc, send } = hook();
  send(type, 7, body);
  const [answer] = await answers(ipc, 1);
  assert.equal(answer!.id, 7);
  return answer!;
}

type Recorded = { method: string; path: string; url: string; json: unknown };
async function apiRequests(): Promise<Recorded[]> {
  return (await standIn().control("GET", "/requests?host=api.tavo.test")) as Recorded[];
}
async function checks(): Promise<{ procedure: string; ok: boolean; message: string | null }[]> {
  return (await standIn().control("GET", "/events?type=assist-check")) as never;
}

const PNG = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk";
const STEP_BODY = {
  emr: "other",
  flow: "visit-basics",
  screenshot: { png: PNG, width: 1280, height: 800, scale: 1 },
  history: [{ action: "click", x: 5, y: 6, why: "first" }, { action: "type", placeholder: "plan" }],
};
const PATIENT_BODY = {
  image: PNG,
  mediaType: "image/png",
  width: 800,
  height: 600,
  expectedPatient: { name: "Ann Lee", dateOfBirth: "1970-01-01", healthCard: null },
  emr: "other",
};
const RECIPE = {
  emr: "other",
  flow: "visit-basics",
  steps: [{ action: "click", label: "Plan", rel: [0.5, 0.5], kind: "text" }, { action: "key", name: "Tab" }],
  recordedFrom: "learn",
};

describe("status", () => {
  test("learn mode from the account's early access", async () => {
    const rows: [string, unknown, boolean][] = [
      ["the word among others", ["radiology-dictation", "emr-assist-learn"], true],
      ["without the word", ["radiology-dictation"], false],
      ["the word but not as text", [{ word: "emr-assist-learn" }], false],
      ["not a list", "emr-assist-learn", false],
    ];
    for (const [name, earlyAccess, learn] of rows) {
      await standIn().control("PUT", "/assist/early-access", earlyAccess);
      assert.deepEqual(await ask("status", null), { id: 7, ok: true, result: { learn } }, name);
    }
    const seen = await apiRequests();
    assert.deepEqual([...new Set(seen.map((r) => `${r.method} ${r.path}`))], ["GET /api/v2/me"]);
  });
});

describe("step", () => {
  test("the body goes to the step procedure and the checked answer comes back", async () => {
    await standIn().control("PUT", "/assist/step", [
      { json: { action: { action: "type", placeholder: "plan", why: "empty box", extra: 1 }, modelMs: 850, debug: "x" } },
      { json: { action: { action: "click", x: 12.5, y: 4 }, modelMs: 3 } },
    ]);
    assert.deepEqual(await ask("step", STEP_BODY), {
      id: 7, ok: true, result: { action: { action: "type", placeholder: "plan", why: "empty box" }, modelMs: 850 },
    });
    assert.deepEqual(await ask("step", STEP_BODY), { id: 7, ok: false, error: "TAVO action click without x" });
    // Scripts used up: the stand-in's default, its extra key dropped.
    assert.deepEqual(await ask("step", STEP_BODY), {
      id: 7, ok: true, result: { action: { action: "done", why: "stand-in default" }, modelMs: 12 },
    });
    const posted = (await apiRequests()).filter((r) => r.path === "/api/v2/emr-assist/step");
    assert.equal(posted.length, 3);
    assert.deepEqual(posted[0]!.json, STEP_BODY);
  });

  test("a body outside the contract's bounds is refused as the service would", async () => {
    const body = { ...STEP_BODY, screenshot: { ...STEP_BODY.screenshot, width: 32 } };
    assert.deepEqual(await ask("step", body), { id: 7, ok: false, error: "TAVO API 400" });
    const [check] = await checks();
    assert.equal(check!.procedure, "step");
    assert.equal(check!.ok, false);
  });
});

describe("flows", () => {
  test("the product key travels as one query value and the list comes back unchanged", async () => {
    const flows = [{ id: "f", name: "F", fields: [], placeholders: [], unknown: { kept: true } }];
    await standIn().control("PUT", "/assist/flows/oscar", flows);
    assert.deepEqual(await ask("flows", { emr: "oscar" }), { id: 7, ok: true, result: flows });
    await ask("flows", { emr: "a&emr=b c" });
    const urls = (await apiRequests()).map((r) => r.url);
    assert.deepEqual(urls, ["/api/v2/emr-assist/flows?emr=oscar", "/api/v2/emr-assist/flows?emr=a%26emr%3Db%20c"]);
  });

  test("an answer that is not a list", async () => {
    await standIn().control("POST", "/rules", { path: "/api/v2/emr-assist/flows", json: { flows: [] } });
    assert.deepEqual(await ask("flows", { emr: "other" }), { id: 7, ok: false, error: "TAVO answered without flows" });
  });
});

describe("patient check", () => {
  test("the answer reshaped, and a decision outside the three refused", async () => {
    await standIn().control("PUT", "/assist/patient-check", [
      { json: { decision: "stop", stops: ["PATIENT_MISMATCH", "NEW_CODE"], patient: { name: "Bob", confidence: 0.4 },
        match: { name: "mismatch" }, durationMs: 9 } },
      { json: { decision: "later", stops: [] } },
    ]);
    assert.deepEqual(await ask("patientCheck", PATIENT_BODY), {
      id: 7, ok: true,
      result: { decision: "stop", stops: ["PATIENT_MISMATCH"], patient: { name: "Bob", dateOfBirth: null, healthCard: null, confidence: 0.4 } },
    });
    assert.deepEqual(await ask("patientCheck", PATIENT_BODY), {
      id: 7, ok: false, error: "TAVO answered the patient check without a decision",
    });
  });
});

describe("recipes", () => {
  test("a stored recipe comes back; none is null; a key with a slash stays one path segment", async () => {
    assert.deepEqual(await ask("recipeGet", { emr: "other", flow: "visit-basics" }), { id: 7, ok: true, result: null });
    const saved = await ask("recipePut", RECIPE);
    assert.equal(saved.ok, true);
    const stored = saved.result as Record<string, unknown>;
    assert.equal(stored.status, "draft");
    assert.equal(stored.version, 1);
    assert.equal(typeof stored.id, "string");
    assert.equal(typeof stored.createdAt, "string");
    assert.deepEqual(await ask("recipeGet", { emr: "other", flow: "visit-basics" }), { id: 7, ok: true, result: stored });

    // "a/b" is not a product key the service takes, but it reaches the recipe route as one key.
    assert.deepEqual(await ask("recipeGet", { emr: "a/b", flow: "visit basics" }), { id: 7, ok: false, error: "TAVO API 400" });
    const last = (await apiRequests()).at(-1)!;
    assert.equal(last.url, "/api/v2/emr-assist/recipes/a%2Fb/visit%20basics");
    const lastCheck = (await checks()).at(-1)!;
    assert.equal(lastCheck.procedure, "recipeGet");

    const methods = (await apiRequests()).map((r) => `${r.method} ${r.path}`);
    assert.ok(methods.includes("PUT /api/v2/emr-assist/recipes"), methods.join(", "));
  });

  test("a recipe outside the bounds is not stored", async () => {
    assert.deepEqual(await ask("recipePut", { ...RECIPE, steps: [] }), { id: 7, ok: false, error: "TAVO API 400" });
    assert.deepEqual(await standIn().control("GET", "/assist/recipes"), {});
  });
});

describe("failures and concurrency", () => {
  test("service statuses read as the clinician's texts on every type", async () => {
    const rows: [number, string][] = [
      [401, "Sign in to TAVO first"],
      [403, "Learn mode is not on for this account"],
      [404, "TAVO does not have EMR Assist yet"],
      [413, "The EMR window is too large to send; make it smaller and try again"],
      [429, "Too many requests; wait a moment"],
      [500, "TAVO API 500"],
      [503, "EMR Assist is not available right now"],
    ];
    const requests: [string, unknown, string][] = [
      ["status", null, "/api/v2/me"],
      ["step", STEP_BODY, "/api/v2/emr-assist/step"],
      ["flows", { emr: "other" }, "/api/v2/emr-assist/flows"],
      ["patientCheck", PATIENT_BODY, "/api/v2/emr-assist/patient-check"],
      ["recipeGet", { emr: "other", flow: "f" }, "/api/v2/emr-assist/recipes/other/f"],
      ["recipePut", RECIPE, "/api/v2/emr-assist/recipes"],
    ];
    for (const [status, text] of rows) {
      for (const [type, body, path] of requests) {
        await standIn().control("POST", "/rules", { path, status, json: { error: { code: "X", message: "x" } }, times: 1 });
        assert.deepEqual(await ask(type, body), { id: 7, ok: false, error: text }, `${type} ${status}`);
      }
    }
  });

  test("a broken connection reads as the network's message", async () => {
    await standIn().control("POST", "/rules", { path: "/api/v2/emr-assist/flows", drop: true });
    assert.deepEqual(await ask("flows", { emr: "other" }), { id: 7, ok: false, error: "Failed to fetch" });
  });

  test("requests run together and each is answered by its id as it finishes", async () => {
    await standIn().control("POST", "/rules", { path: "/api/v2/emr-assist/step", delayMs: 400, times: 1 });
    const { ipc, send } = hook();
    send("step", 1, STEP_BODY);
    send("flows", 2, { emr: "other" });
    send("recipeGet", 3, { emr: "other", flow: "nothing" });
    const got = await answers(ipc, 3);
    assert.deepEqual(got.map((a) => a.id).slice(-1), [1], "the slow step answers last");
    assert.deepEqual(got.map((a) => a.id).sort(), [1, 2, 3]);
    assert.ok(got.every((a) => a.ok));
    const flowsAnswer = got.find((a) => a.id === 2)!;
    assert.equal((flowsAnswer.result as { id: string }[])[0]!.id, "visit-basics");
  });
});
