// The built script itself: how it is packaged, and what evaluating it does to
// a page (a fresh script context standing in for the web view's page).
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import vm from "node:vm";
import { FakeClock } from "./support/fake-clock";
import { FakeFetch, json } from "./support/fake-fetch";
import { FakeIpc } from "./support/fake-page";

const root = process.cwd();
const ORIGINS = [
  "--production-origin", "https://prod.tavo.test",
  "--staging-origin", "https://app.tavo.test",
  "--production-api-origin", "https://api.tavo.test",
  "--staging-api-origin", "https://api-staging.tavo.test",
];

function build(args: string[]): { status: number | null; stderr: string; text: string | null } {
  assert.ok(existsSync(join(root, "build.mjs")), "the engine tests run from the engine folder");
  const out = mkdtempSync(join(tmpdir(), "tavo-engine-"));
  try {
    const r = spawnSync(process.execPath, ["build.mjs", "--skip-typecheck", "--out-dir", out, ...args], { cwd: root, encoding: "utf8" });
    const file = join(out, "engine.js");
    return { status: r.status, stderr: r.stderr, text: existsSync(file) ? readFileSync(file, "utf8") : null };
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

const built = build(ORIGINS);
const bundle = built.text ?? "";

test("the build writes one strict IIFE with the build's hosts and origins", () => {
  assert.equal(built.status, 0, built.stderr);
  assert.ok(bundle.startsWith('"use strict";\n(()=>{'), bundle.slice(0, 40));
  assert.ok(bundle.trimEnd().endsWith("})();"), bundle.slice(-40));
  assert.equal(bundle.match(/"use strict"/g)?.length, 1, "one directive");
  for (const value of ['"prod.tavo.test"', '"app.tavo.test"', '"https://api.tavo.test"', '"https://api-staging.tavo.test"']) {
    assert.ok(bundle.includes(value), value);
  }
  assert.ok(!/\bglobalThis\b/.test(bundle), "no package reaches the page's global object");
});

test("the build refuses origins that are not plain https origins", () => {
  const rows = [
    ["--production-origin", "http://prod.tavo.test"],
    ["--staging-origin", "https://app.tavo.test:8443"],
    ["--staging-api-origin", "https://api.tavo.test/v2"],
    ["--production-api-origin", ""],
  ];
  for (const [flag, value] of rows) {
    const r = build([...ORIGINS, flag!, value!]);
    assert.equal(r.status, 2, `${flag} ${value}`);
    assert.match(r.stderr, /must be an https origin/);
  }
});

interface Page {
  context: vm.Context;
  clock: FakeClock;
  fetch: FakeFetch;
  ipc: FakeIpc;
  run(code: string): unknown;
}

function page(host: string, { frame = false } = {}): Page {
  const clock = new FakeClock();
  const fetch = new FakeFetch().on("GET /api/v2/maintenance", json({ enabled: false }));
  const ipc = new FakeIpc();
  const context = vm.createContext({
    location: { hostname: host, pathname: "/" },
    navigator: { mediaDevices: { addEventListener() {} } },
    fetch: fetch.fetch,
    setTimeout: clock.setTimeout,
    setInterval: clock.setInterval,
    clearTimeout: clock.clearTimeout,
    clearInterval: clock.clearInterval,
    URL,
    URLSearchParams,
    AbortController,
    __tavoIpc: ipc,
  });
  vm.runInContext("globalThis.window = globalThis; globalThis.self = globalThis;", context);
  vm.runInContext(frame ? "globalThis.top = {};" : "globalThis.top = globalThis;", context);
  return { context, clock, fetch, ipc, run: (code) => vm.runInContext(code, context) };
}

function ownKeys(p: Page): { names: string[]; symbols: string[] } {
  return {
    names: JSON.parse(p.run("JSON.stringify(Object.getOwnPropertyNames(window))") as string),
    symbols: JSON.parse(p.run("JSON.stringify(Object.getOwnPropertySymbols(window).map(String))") as string),
  };
}

test("evaluating the engine twice adds only the three hooks to the page, and one poll", async () => {
  const p = page("prod.tavo.test");
  const before = ownKeys(p);
  p.run(bundle);
  p.run("globalThis.firstHooks = [window.__tavoEmr, window.__tavoAssist, window.__tavoPtt];");
  const baseline = [...before.names, "firstHooks"];
  p.run(bundle);
  const after = ownKeys(p);
  assert.deepEqual(after.names.filter((n) => !baseline.includes(n)).sort(), ["__tavoAssist", "__tavoEmr", "__tavoPtt"]);
  assert.deepEqual(after.symbols.filter((s) => !before.symbols.includes(s)), []);
  assert.equal(p.run("firstHooks.every((hook, i) => hook === [window.__tavoEmr, window.__tavoAssist, window.__tavoPtt][i])"), true);
  assert.equal(p.run("Object.isFrozen(window.__tavoPtt) && window.__tavoPtt.version"), 1);

  await p.clock.advance(30_000);
  assert.equal(p.fetch.paths().filter((x) => x === "GET /api/v2/maintenance").length, 2, "one read at start, one poll");
  // The dictation part's first account read fails here (no such route): "unavailable"; no devices.
  assert.deepEqual(p.ipc.events("ptt_event"), [
    { type: "maintenance", enabled: false },
    { type: "ready", signedIn: true, enabled: false, templates: [], current: null, visit: false, error: "unavailable" },
    { type: "microphones", microphones: [], microphone: null, defaultLabel: null },
  ]);
});

test("the engine installs nothing on other hosts or in a frame", () => {
  const rows: [string, Page][] = [
    ["other service host", page("www.tavo.test")],
    ["the API host", page("api.tavo.test")],
    ["a frame", page("prod.tavo.test", { frame: true })],
  ];
  for (const [name, p] of rows) {
    const before = ownKeys(p);
    p.run(bundle);
    assert.deepEqual(ownKeys(p), before, name);
    assert.equal(p.fetch.calls.length, 0, name);
  }
});

test("a request to the bundle's EMR hook is answered by id", async () => {
  const p = page("app.tavo.test");
  p.fetch.on("GET /api/v2/visits?limit=20", json({ items: [] }));
  p.run(bundle);
  p.run('window.__tavoEmr?window.__tavoEmr.command({"body":null,"id":41,"type":"visit"}):0');
  await p.clock.advance(0);
  assert.deepEqual(p.ipc.events("emr_event"), [{ id: 41, ok: true, result: null }]);
  assert.equal(new URL(p.fetch.calls[0]!.url).origin, "https://api-staging.tavo.test");
});
