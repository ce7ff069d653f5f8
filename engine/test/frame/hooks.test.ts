import { test } from "node:test";
import assert from "node:assert/strict";
import { ApiError } from "../../src/frame/api-error";
import { startEngine, type EngineParts, type PttSetup } from "../../src/frame/start";
import type { PttCommand } from "../../src/frame/ptt-hook";
import { FakeClock, settle } from "./support/fake-clock";
import { FakeFetch, json } from "./support/fake-fetch";
import { FakeIpc, fakePage } from "./support/fake-page";
import { HOSTS } from "./support/hosts";

const NO_PARTS: EngineParts = { emr: null, assist: null, ptt: null };

function setup(parts: EngineParts = NO_PARTS, host = "prod.tavo.test") {
  const clock = new FakeClock().install();
  const fetch = new FakeFetch().on("GET /api/v2/maintenance", json({ enabled: false })).install();
  const ipc = new FakeIpc();
  const page = fakePage(host, ipc);
  const started = startEngine(page, HOSTS, parts);
  return { clock, fetch, ipc, page, started };
}

test("the engine starts only in the top page of a web-app host with the invoke object", () => {
  const rows: [string, () => ReturnType<typeof fakePage>, boolean][] = [
    ["production", () => fakePage("prod.tavo.test"), true],
    ["staging", () => fakePage("app.tavo.test"), true],
    ["other service host", () => fakePage("www.tavo.test"), false],
    ["no invoke object", () => fakePage("prod.tavo.test", null), false],
    ["invoke without function", () => Object.assign(fakePage("prod.tavo.test", null), { __tavoIpc: { invoke: 1 } }), false],
    ["in a frame", () => Object.assign(fakePage("prod.tavo.test"), { top: {} }), false],
    ["started before", () => Object.assign(fakePage("prod.tavo.test"), { __tavoPtt: {} }), false],
  ];
  for (const [name, make, starts] of rows) {
    new FakeClock().install();
    new FakeFetch().on("GET /api/v2/maintenance", json({ enabled: false })).install();
    const page = make();
    const before = Object.getOwnPropertyNames(page);
    const started = startEngine(page, HOSTS, NO_PARTS);
    assert.equal(started !== null, starts, name);
    const added = Object.getOwnPropertyNames(page).filter((k) => !before.includes(k));
    assert.deepEqual(added, starts ? ["__tavoEmr", "__tavoAssist", "__tavoPtt"] : [], name);
  }
});

test("hooks are frozen, fixed, version 1, and a second start changes nothing", () => {
  const { page } = setup();
  for (const name of ["__tavoEmr", "__tavoAssist", "__tavoPtt"]) {
    const descriptor = Object.getOwnPropertyDescriptor(page, name)!;
    assert.equal(descriptor.writable, false, name);
    assert.equal(descriptor.configurable, false, name);
    const hook = descriptor.value as { version: number; command: unknown };
    assert.ok(Object.isFrozen(hook), name);
    assert.deepEqual(Object.keys(hook).sort(), ["command", "version"], name);
    assert.equal(hook.version, 1, name);
    assert.equal(typeof hook.command, "function", name);
    assert.throws(() => { (page as Record<string, unknown>)[name] = {}; }, TypeError, name);
    assert.throws(() => delete (page as Record<string, unknown>)[name], TypeError, name);
  }
  const hooks = [page.__tavoEmr, page.__tavoAssist, page.__tavoPtt];
  assert.equal(startEngine(page, HOSTS, NO_PARTS), null);
  assert.deepEqual([page.__tavoEmr, page.__tavoAssist, page.__tavoPtt], hooks);
});

test("the EMR hook routes by type and answers each request by id through emr_event", async () => {
  const seen: string[] = [];
  const parts: EngineParts = {
    ...NO_PARTS,
    emr: {
      visit: async (body) => (seen.push(`visit ${JSON.stringify(body)}`), undefined),
      locate: async (_body, context) => (seen.push("locate"), context.request("/api/v2/emr/locate", { json: {} })),
      verify: async () => {
        seen.push("verify");
        throw "not an error";
      },
    },
  };
  const { ipc, page, fetch } = setup(parts);
  fetch.on("POST /api/v2/emr/locate", json({ error: { code: "CONFLICT", message: "This visit cannot be sent now" } }, 409));
  page.__tavoEmr!.command({ type: "visit", id: 1, body: null });
  page.__tavoEmr!.command({ type: "locate", id: 2, body: {} });
  page.__tavoEmr!.command({ type: "verify", id: 3, body: {} });
  page.__tavoEmr!.command({ type: "anything", id: 4 });
  page.__tavoEmr!.command(null);
  await settle();
  assert.deepEqual(seen, ["visit null", "locate", "verify", "verify", "verify"]);
  const events = ipc.events("emr_event") as { id: number }[];
  assert.deepEqual(
    events.sort((a, b) => (a.id ?? 99) - (b.id ?? 99)),
    [
      { id: 1, ok: true, result: null },
      { id: 2, ok: false, error: "This visit cannot be sent now" },
      { id: 3, ok: false, error: "request failed" },
      { id: 4, ok: false, error: "request failed" },
      { ok: false, error: "request failed" },
    ],
  );
});

test("the Assist hook: every other type stores a recipe, failures read as Assist texts", async () => {
  const seen: string[] = [];
  const work = (name: string, answer: () => Promise<unknown>) => async () => (seen.push(name), answer());
  const parts: EngineParts = {
    ...NO_PARTS,
    assist: {
      status: work("status", async () => ({ learn: true })),
      step: work("step", async () => { throw new ApiError(413, ""); }),
      flows: work("flows", async () => { throw new Error("TAVO answered without flows"); }),
      patientCheck: work("patientCheck", async () => { throw new ApiError(502, "BAD_GATEWAY"); }),
      recipeGet: work("recipeGet", async () => null),
      recipePut: work("recipePut", async () => ({ stored: true })),
    },
  };
  const { ipc, page } = setup(parts);
  const types = ["status", "step", "flows", "patientCheck", "recipeGet", "recipePut", "somethingElse"];
  types.forEach((type, i) => page.__tavoAssist!.command({ type, id: i + 1, body: {} }));
  await settle();
  assert.deepEqual(seen, ["status", "step", "flows", "patientCheck", "recipeGet", "recipePut", "recipePut"]);
  const byId = new Map((ipc.events("assist_event") as { id: number }[]).map((e) => [e.id, e]));
  assert.deepEqual([...byId.keys()].sort(), [1, 2, 3, 4, 5, 6, 7]);
  assert.deepEqual(byId.get(1), { id: 1, ok: true, result: { learn: true } });
  assert.deepEqual(byId.get(2), { id: 2, ok: false, error: "The EMR window is too large to send; make it smaller and try again" });
  assert.deepEqual(byId.get(3), { id: 3, ok: false, error: "TAVO answered without flows" });
  assert.deepEqual(byId.get(4), { id: 4, ok: false, error: "TAVO API 502" });
  assert.deepEqual(byId.get(5), { id: 5, ok: true, result: null });
});

test("a hook without its part answers with a failure, and a failed invoke stays inside", async () => {
  const { ipc, page } = setup();
  ipc.fail = true;
  page.__tavoEmr!.command({ type: "visit", id: 5, body: null });
  page.__tavoAssist!.command({ type: "status", id: 6, body: null });
  await settle();
  assert.deepEqual(ipc.events("emr_event"), [{ id: 5, ok: false, error: "This TAVO Desktop cannot do that request yet" }]);
  assert.deepEqual(ipc.events("assist_event"), [{ id: 6, ok: false, error: "This TAVO Desktop cannot do that request yet" }]);
});

function recordingPart(log: string[], gates: Map<string, Promise<void>>) {
  return (setupArgs: PttSetup) => {
    log.push(`setup staging=${setupArgs.staging} api=${setupArgs.config.apiBase}`);
    const run = async (kind: string, command: PttCommand) => {
      log.push(`begin ${kind}:${command.type}`);
      await gates.get(command.type);
      if (command.type === "setKind") throw new Error("fails");
      log.push(`end ${kind}:${command.type}`);
    };
    return {
      dictation: (c: PttCommand) => run("dictation", c),
      visit: (c: PttCommand) => run("visit", c),
      refreshAccount: (force: boolean) => log.push(`refresh force=${force}`),
      sendMicrophones: () => log.push("microphones"),
    };
  };
}

test("queued commands run one after another; immediate ones overtake them", async () => {
  const log: string[] = [];
  let release!: () => void;
  const gates = new Map([["prepare", new Promise<void>((resolve) => (release = resolve))]]);
  const { page } = setup({ ...NO_PARTS, ptt: recordingPart(log, gates) }, "app.tavo.test");
  const ptt = page.__tavoPtt!;
  ptt.command({ type: "prepare", id: 1 });
  ptt.command({ type: "start", id: 2 });
  ptt.command({ type: "setKind", kind: "radiology" });
  ptt.command({ type: "visitStart", id: 3 });
  ptt.command({ type: "stop", id: 2 });
  ptt.command({ type: "visitPause", id: 3 });
  ptt.command({ type: 42 });
  ptt.command("start");
  await settle();
  assert.deepEqual(log, [
    "setup staging=true api=https://api-staging.tavo.test",
    "begin dictation:stop",
    "begin visit:visitPause",
    "begin dictation:prepare",
    "end dictation:stop",
    "end visit:visitPause",
  ]);
  release();
  await settle();
  assert.deepEqual(log.slice(6), [
    "end dictation:prepare",
    "begin dictation:start",
    "end dictation:start",
    "begin dictation:setKind",
    "begin visit:visitStart",
    "end visit:visitStart",
  ]);
});

test("the start's timers: account refresh, the visit hook look, microphones, and the maintenance poll", async () => {
  const log: string[] = [];
  const { clock, page, fetch, ipc } = setup({ ...NO_PARTS, ptt: recordingPart(log, new Map()) });
  log.length = 0;
  await clock.advance(1000);
  assert.deepEqual(log, []);
  await clock.advance(500);
  assert.deepEqual(log, ["refresh force=false", "microphones"]);
  page.__tavoDesktopVisit = { version: 2 };
  await clock.advance(2000);
  page.__tavoDesktopVisit = { version: 1 };
  await clock.advance(1000);
  assert.deepEqual(log.slice(2), ["refresh force=true"]);
  await clock.advance(60_000);
  assert.deepEqual(log.slice(3), [], "the look stops once the hook is there");
  (page.deviceChange as () => void)();
  assert.deepEqual(log.slice(3), ["microphones"]);

  const maintenanceReads = fetch.paths().filter((p) => p === "GET /api/v2/maintenance").length;
  assert.equal(maintenanceReads, 3, "at once, then every 30 s");
  assert.deepEqual(ipc.events("ptt_event"), [{ type: "maintenance", enabled: false }]);
});

test("the visit hook is looked for 30 times at most", async () => {
  const log: string[] = [];
  const { clock, page } = setup({ ...NO_PARTS, ptt: recordingPart(log, new Map()) });
  await clock.advance(30_000);
  page.__tavoDesktopVisit = { version: 1 };
  await clock.advance(10_000);
  assert.equal(log.filter((l) => l === "refresh force=true").length, 0);
});

test("a start while maintenance is on is answered with the maintenance error only", async () => {
  const log: string[] = [];
  const clock = new FakeClock().install();
  new FakeFetch().on("GET /api/v2/maintenance", json({ enabled: true })).install();
  const ipc = new FakeIpc();
  const page = fakePage("prod.tavo.test", ipc);
  startEngine(page, HOSTS, { ...NO_PARTS, ptt: recordingPart(log, new Map()) });
  await clock.advance(0);
  page.__tavoPtt!.command({ type: "start", id: 11 });
  await settle();
  assert.deepEqual(ipc.events("ptt_event"), [
    { type: "maintenance", enabled: true },
    { type: "error", id: 11, code: "maintenance" },
  ]);
  assert.deepEqual(log.filter((l) => l.startsWith("begin")), []);
});
