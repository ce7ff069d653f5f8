import { test } from "node:test";
import assert from "node:assert/strict";
import { MaintenanceWatch } from "../../src/frame/maintenance";
import { handlePttCommand, type PttEvent } from "../../src/frame/ptt-hook";
import { FakeClock, settle } from "./support/fake-clock";
import { FakeFetch, json, text } from "./support/fake-fetch";
import { PRODUCTION } from "./support/hosts";

const PATH = "GET /api/v2/maintenance";

test("the first good answer is reported, later ones only when they change", async () => {
  new FakeClock().install();
  const fake = new FakeFetch()
    .on(PATH, json({ enabled: false }), json({ enabled: false }), json({ enabled: true }), json({ enabled: true }), json({ enabled: false }))
    .install();
  const seen: boolean[] = [];
  const watch = new MaintenanceWatch(PRODUCTION, (enabled) => seen.push(enabled));
  const held: boolean[] = [];
  for (let i = 0; i < 5; i++) held.push(await watch.read());
  assert.deepEqual(seen, [false, true, false]);
  assert.deepEqual(held, [false, false, true, true, false]);
  const call = fake.calls[0]!;
  assert.equal(call.url, "https://api.tavo.test/api/v2/maintenance");
  assert.equal(call.init.credentials, "omit");
  assert.equal(call.init.cache, "no-store");
});

test("answers without a usable switch change nothing", async () => {
  const rows: [string, Response | (() => never)][] = [
    ["not ok", json({ enabled: true }, 503)],
    ["not an object", json([true])],
    ["null", json(null)],
    ["no key", json({ on: true })],
    ["not boolean", json({ enabled: "true" })],
    ["unreadable", text("{")],
    ["network", () => { throw new TypeError("Failed to fetch"); }],
  ];
  for (const [name, answer] of rows) {
    new FakeClock().install();
    new FakeFetch().on(PATH, answer).install();
    const seen: boolean[] = [];
    const watch = new MaintenanceWatch(PRODUCTION, (enabled) => seen.push(enabled));
    assert.equal(await watch.read(), false, name);
    assert.deepEqual(seen, [], name);
    assert.equal(watch.confirmed, false, name);
  }
});

test("reads in flight are shared, and a read ends after 5 s", async () => {
  const clock = new FakeClock().install();
  let signal: AbortSignal | undefined;
  const fake = new FakeFetch()
    .on(PATH, (call) => {
      signal = call.init.signal ?? undefined;
      return new Promise<Response>((_, reject) => signal!.addEventListener("abort", () => reject(new Error("aborted"))));
    })
    .install();
  const watch = new MaintenanceWatch(PRODUCTION, () => undefined);
  const first = watch.read();
  const second = watch.read();
  assert.equal(first, second);
  await clock.advance(4999);
  assert.equal(signal?.aborted, false);
  await clock.advance(1);
  assert.equal(signal?.aborted, true);
  assert.equal(await first, false);
  assert.equal(fake.calls.length, 1);
  assert.equal(clock.pending(), 0, "the time-out is cleared");

  fake.on(PATH, json({ enabled: true }));
  assert.equal(await watch.read(), true);
  assert.equal(fake.calls.length, 2, "a settled read is not shared");
  assert.equal(clock.pending(), 0);
});

test("while maintenance is on, a start gets only the maintenance error", async () => {
  const rows: [string, boolean, object, PttEvent[], string[]][] = [
    ["start gated", true, { type: "start", id: 7 }, [{ type: "error", id: 7, code: "maintenance" }], []],
    ["visitStart gated", true, { type: "visitStart", id: 8 }, [{ type: "visitError", id: 8, code: "maintenance" }], []],
    ["stop passes", true, { type: "stop", id: 9 }, [], ["dictation:stop"]],
    ["start passes when off", false, { type: "start", id: 7 }, [], ["dictation:start"]],
    ["visit command", false, { type: "visitPause" }, [], ["visit:visitPause"]],
    ["unknown type", false, { type: "dance" }, [], []],
  ];
  for (const [name, enabled, command, events, calls] of rows) {
    const emitted: PttEvent[] = [];
    const seen: string[] = [];
    const part = {
      dictation: (c: { type: string }) => seen.push(`dictation:${c.type}`),
      visit: (c: { type: string }) => seen.push(`visit:${c.type}`),
      refreshAccount: () => undefined,
      sendMicrophones: () => undefined,
    };
    await handlePttCommand(command as never, { enabled }, part, (e) => emitted.push(e));
    await settle();
    assert.deepEqual(emitted, events, name);
    assert.deepEqual(seen, calls, name);
  }
});
