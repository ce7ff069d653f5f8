// The real engine bundle in headless Chromium on the stand-in's web-app host
// with the stand-in's visit hook: an in-person visit whose tone from the fake
// capture device is in the filed WAV, a phone visit recorded from the engine's
// own microphone, the hook's calls with their arguments, a hook that is not
// version 1, and a note that comes with values to check.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { startStandIn, type StandIn } from "../dictation/support/stand-in";
import { buildEngine, launchChromium, type BuiltEngine } from "../support/chromium";
// @ts-expect-error: the stand-in's helpers are plain JavaScript
import { loudFrequency, toneWav } from "../../../tests/service/lib/tone.mjs";

const TONE_HZ = 500;
let standIn: StandIn;
let browser: Browser;
let engine: string;
let built: BuiltEngine | undefined;

type Event = { type: string; [key: string]: unknown };

before(async () => {
  standIn = await startStandIn();
  built = await buildEngine("tavo-engine-visit-");
  engine = built.engine;
  const capture = join(built.dir, "tone.wav");
  writeFileSync(capture, toneWav(TONE_HZ, 30, 48_000, 12_000));
  browser = await launchChromium({ standInPort: standIn.port, fakeCapture: capture, autoplay: false });
});

after(async () => {
  await browser?.close();
  await standIn?.close();
  built?.remove();
});

async function visitPage(hook: Record<string, unknown>): Promise<Page> {
  await standIn.control("DELETE", "/visit");
  await standIn.control("PUT", "/visit/hook", hook);
  const context = await browser.newContext({ ignoreHTTPSErrors: true, permissions: ["microphone"] });
  const page = await context.newPage();
  await page.addInitScript(`(() => {
    window.__events = [];
    const invoke = (command, args) => {
      if (command === 'ptt_event') window.__events.push(JSON.parse(JSON.stringify(args.event)));
      return Promise.resolve(null);
    };
    Object.defineProperty(window, '__tavoIpc', { value: Object.freeze({ invoke }), writable: false, configurable: false });
  })();`);
  await page.goto("https://prod.tavo.test/visits");
  await page.evaluate(engine);
  return page;
}

const command = (page: Page, value: object) => page.evaluate((c) => (window as any).__tavoPtt.command(c), value);
const events = (page: Page): Promise<Event[]> => page.evaluate(() => (window as any).__events);

async function eventWhere(page: Page, test: string, ms = 20_000): Promise<Event> {
  await page.waitForFunction(`window.__events.some((e) => ${test})`, undefined, { timeout: ms, polling: 50 });
  return page.evaluate(`window.__events.find((e) => ${test})`) as Promise<Event>;
}

async function recordVisit(page: Page, id: number, audio: string, seconds: number): Promise<Event> {
  await command(page, { type: "visitStart", id, microphone: null, audio, system: false, echoCancellation: false });
  const recording = await eventWhere(page, `e.id === ${id} && ((e.type === 'visitState' && e.phase === 'recording') || e.type === 'visitError')`);
  assert.equal(recording.type, "visitState", JSON.stringify(recording));
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  await command(page, { type: "visitStop", id, template: "soap", consent: true, examination: audio === "inPerson" ? "Physical" : "Virtual" });
  return eventWhere(page, `e.id === ${id} && (e.type === 'visitNote' || e.type === 'visitError')`, 30_000);
}

test("an in-person visit through the hook: the tone is in the filed WAV and the note comes back", async () => {
  const page = await visitPage({ install: "load", language: "de" });
  await command(page, { type: "visitSetup" });
  const setup = await eventWhere(page, "e.type === 'visitSetup'");
  assert.equal(setup.available, true);
  assert.equal(setup.signedIn, true);
  assert.equal(setup.locale, "de");
  assert.deepEqual((setup.templates as { group: string }[]).map((t) => t.group), ["Notes", "Letters"]);

  const note = await recordVisit(page, 1, "inPerson", 3);
  assert.equal(note.type, "visitNote", JSON.stringify(note));
  const visits = (await standIn.control("GET", "/visit/visits")).json as { visitId: string; examination: unknown; template: unknown }[];
  assert.equal(visits.length, 1);
  assert.match(visits[0]!.visitId, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.equal(note.visitId, visits[0]!.visitId);
  assert.deepEqual([visits[0]!.template, visits[0]!.examination], ["soap", null], "in person: no examination given");
  const res = await fetch(`http://127.0.0.1:${standIn.controlPort}/visit/wav/${visits[0]!.visitId}`);
  const heard = loudFrequency(Buffer.from(await res.arrayBuffer()));
  assert.ok(heard.seconds > 1.5, `recorded ${heard.seconds} s of the tone`);
  assert.ok(Math.abs(heard.hz - TONE_HZ) < TONE_HZ * 0.05, `heard ${heard.hz} Hz`);

  const calls = ((await standIn.control("GET", "/visit/calls")).json as { op: string; args: unknown[] }[]);
  const ops = calls.map((c) => c.op);
  assert.deepEqual(ops.filter((op) => op !== "upload"), ["setup", "start", "stop", "note"]);
  assert.deepEqual(calls.find((c) => c.op === "start")!.args, [{ microphone: null }], "in person the hook opens the microphone");
  assert.deepEqual(calls.find((c) => c.op === "stop")!.args[1], { template: "soap", consent: true });
  assert.ok((await events(page)).some((e) => e.type === "level" && e.id === 1), "the level meter runs on the hook's stream");
  await page.context().close();
});

test("a phone visit records the engine's microphone and is stopped as Virtual", async () => {
  const page = await visitPage({ install: "load", notes: [{ ready: false }, { ready: true, verifyCount: 2, text: "A: check" }] });
  const note = await recordVisit(page, 2, "phone", 2);
  assert.deepEqual([note.type, note.verifyCount], ["visitNote", 2]);
  const calls = ((await standIn.control("GET", "/visit/calls")).json as { op: string; args: unknown[] }[]);
  assert.deepEqual(calls.find((c) => c.op === "start")!.args, [{ microphone: null, stream: "[stream]" }]);
  assert.deepEqual(calls.find((c) => c.op === "stop")!.args[1], { template: "soap", consent: true, examination: "Virtual" });
  const visits = (await standIn.control("GET", "/visit/visits")).json as { visitId: string }[];
  const res = await fetch(`http://127.0.0.1:${standIn.controlPort}/visit/wav/${visits[0]!.visitId}`);
  assert.ok(Math.abs(loudFrequency(Buffer.from(await res.arrayBuffer())).hz - TONE_HZ) < TONE_HZ * 0.05);
  await page.context().close();
});

test("a hook of another version is no hook, and a failing start names its code", async () => {
  const other = await visitPage({ install: "v2" });
  await command(other, { type: "visitSetup" });
  assert.deepEqual(await eventWhere(other, "e.type === 'visitSetup'"), { type: "visitSetup", available: false });
  await other.context().close();

  const refused = await visitPage({ install: "load", reject: { start: { name: "NotAllowedError" } } });
  await command(refused, { type: "visitStart", id: 3, microphone: null, audio: "inPerson" });
  assert.deepEqual(await eventWhere(refused, "e.type === 'visitError'"), { type: "visitError", id: 3, code: "permission" });
  await refused.context().close();
});

// The splice in the page itself: built from its own source, fed 1 s of a carried 300 Hz tone
// and the fake capture device's 500 Hz tone as the live microphone, its stream recorded.
test("a carried 300 Hz dictation plays before the live 500 Hz microphone", async () => {
  const { build } = await import("esbuild");
  const built = await build({
    stdin: {
      contents: `import { spliceCarriedAudio } from "./src/visit/splice"; import { browserAudioApi } from "./src/audio/audio-api"; window.__splice = (c, l) => spliceCarriedAudio(c, l, browserAudioApi(window), { sleep: (ms) => new Promise((r) => setTimeout(r, ms)), now: () => Date.now() });`,
      resolveDir: process.cwd(),
      loader: "ts",
    },
    bundle: true,
    format: "iife",
    write: false,
  });
  const context = await browser.newContext({ ignoreHTTPSErrors: true, permissions: ["microphone"] });
  const page = await context.newPage();
  await page.goto("https://prod.tavo.test/visits");
  await page.evaluate(built.outputFiles[0]!.text);
  const result = await page.evaluate(async () => {
    const rate = 24000;
    const carried = new Int16Array(rate);
    for (let i = 0; i < carried.length; i++) carried[i] = Math.round(Math.sin((2 * Math.PI * 300 * i) / rate) * 12000);
    const live = await navigator.mediaDevices.getUserMedia({ audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false } });
    const splice = (window as any).__splice({ chunks: [carried], samples: carried.length, sampleRate: rate, truncated: false }, live);
    const context = new AudioContext({ sampleRate: rate });
    await context.resume();
    const source = context.createMediaStreamSource(splice.stream);
    const tap = context.createScriptProcessor(4096, 1, 1);
    const got: number[] = [];
    tap.onaudioprocess = (e) => { for (const v of e.inputBuffer.getChannelData(0)) got.push(v); };
    source.connect(tap);
    tap.connect(context.destination);
    await new Promise((r) => setTimeout(r, 2500));
    await splice.finish();
    splice.close();
    await context.close();
    // Zero crossings per second in 0.25 s windows, from the first loud sample on.
    const first = got.findIndex((v) => Math.abs(v) > 0.05);
    const windows: number[] = [];
    for (let at = first; at + rate / 4 <= got.length; at += rate / 4) {
      let crossings = 0;
      for (let i = at + 1; i < at + rate / 4; i++) if ((got[i - 1]! < 0) !== (got[i]! < 0)) crossings++;
      windows.push(Math.round((crossings / 2) * 4));
    }
    return { carriedMs: splice.carriedMs, windows };
  });
  await context.close();
  assert.equal(result.carriedMs, 1000);
  const near = (hz: number, want: number) => Math.abs(hz - want) < want * 0.1;
  const carriedPart = result.windows.slice(0, 3);
  const livePart = result.windows.slice(5, 8);
  assert.ok(carriedPart.length === 3 && carriedPart.every((hz) => near(hz, 300)), `carried first: ${result.windows}`);
  assert.ok(livePart.length === 3 && livePart.every((hz) => near(hz, TONE_HZ)), `live after it: ${result.windows}`);
});

// The shared microphone pieces on Chromium's fake devices: a chosen device that is not there
// falls back to the default one, the list names a default, and 200 s of a dictation keep 178 s.
test("the microphone's fallback, the default label and the kept audio's cut in the page", async () => {
  const { build } = await import("esbuild");
  const built = await build({
    stdin: {
      contents: `import { list_microphones, open_microphone, DICTATION_PROCESSING } from "./src/audio/microphones"; import { KeptAudio } from "./src/audio/kept-audio"; window.__pieces = { list_microphones, open_microphone, DICTATION_PROCESSING, KeptAudio };`,
      resolveDir: process.cwd(),
      loader: "ts",
    },
    bundle: true,
    format: "iife",
    write: false,
  });
  const context = await browser.newContext({ ignoreHTTPSErrors: true, permissions: ["microphone"] });
  const page = await context.newPage();
  await page.goto("https://prod.tavo.test/visits");
  await page.evaluate(built.outputFiles[0]!.text);
  const result = await page.evaluate(async () => {
    const p = (window as any).__pieces;
    const media = navigator.mediaDevices;
    const fallback = await p.open_microphone(media, { deviceId: "no-such-device", processing: p.DICTATION_PROCESSING });
    for (const track of fallback.stream.getTracks()) track.stop();
    const list = await p.list_microphones(media, localStorage);
    const kept = new p.KeptAudio();
    const second = new Int16Array(24_000);
    for (let i = 0; i < 200; i++) kept.push(second);
    const taken = kept.take(24_000);
    return { fellBack: fallback.fellBack, list, kept: [taken.samples, taken.truncated] };
  });
  await context.close();
  assert.equal(result.fellBack, true);
  assert.ok(result.list.microphones.length > 0, JSON.stringify(result.list));
  assert.ok(result.list.microphones.every((m: { id: string }) => m.id !== "default" && m.id !== "communications"));
  assert.equal(typeof result.list.defaultLabel, "string");
  assert.ok(!/^default\b/i.test(result.list.defaultLabel), `default label ${result.list.defaultLabel}`);
  assert.deepEqual(result.kept, [178 * 24_000, true]);
});
