// The real engine bundle in headless Chromium on the stand-in's web-app host,
// with a stub of the invoke object: dictations from test audio and from
// Chromium's fake capture device reach the stand-in's transcription and come
// back as formatted results; the fallback capture, refused permission and
// offline pages fail or succeed as they must.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { checkPttEvent } from "../../src/ptt/messages";
import { applyStyle } from "../../src/text/formatter";
import { registerSentences, startStandIn, type StandIn } from "./support/stand-in";
import { buildEngine, launchChromium, type BuiltEngine } from "../support/chromium";

const SENTENCES = {
  chest: "The lungs are clear. There is no pleural effusion.",
  knee: "Mild degenerative change of the medial compartment of the knee.",
};
const OTHER = "No fracture or dislocation is seen in the left hand.";
// Blob scripts forbidden: the capture worklet cannot load.
const NO_BLOB_POLICY = "script-src 'self' 'unsafe-inline'";

let standIn: StandIn;
let browser: Browser;
let engine: string;
let wavs: Record<string, Buffer>;
let built: BuiltEngine | undefined;

type Event = { type: string; [key: string]: unknown };

before(async () => {
  standIn = await startStandIn();
  wavs = await registerSentences(standIn, SENTENCES);
  built = await buildEngine("tavo-engine-chromium-");
  engine = built.engine;
  const capture = join(built.dir, "capture.wav");
  writeFileSync(capture, wavs.knee!);
  browser = await launchChromium({ standInPort: standIn.port, fakeCapture: `${capture}%noloop` });
});

after(async () => {
  await browser?.close();
  await standIn?.close();
  built?.remove();
});

// A signed-in page of the web app with the engine evaluated in it, as the
// desktop does after each load.
async function enginePage(options: { microphone?: boolean; policy?: string } = {}): Promise<{ context: BrowserContext; page: Page; console: string[] }> {
  const context = await browser.newContext({ ignoreHTTPSErrors: true, permissions: options.microphone === false ? [] : ["microphone"] });
  const page = await context.newPage();
  // Chromium says on the console when a page makes a script processor: the capture's fallback.
  const messages: string[] = [];
  page.on("console", (message) => messages.push(message.text()));
  await page.addInitScript(`(() => {
    window.__events = [];
    const invoke = (command, args) => {
      if (command === 'ptt_event') window.__events.push(JSON.parse(JSON.stringify(args.event)));
      return Promise.resolve(null);
    };
    Object.defineProperty(window, '__tavoIpc', { value: Object.freeze({ invoke }), writable: false, configurable: false });
  })();`);
  const policy = options.policy ? `?policy=${encodeURIComponent(options.policy)}` : "";
  await page.goto(`https://prod.tavo.test/visits${policy}`);
  await page.evaluate(engine);
  return { context, page, console: messages };
}

const command = (page: Page, value: object) => page.evaluate((c) => (window as any).__tavoPtt.command(c), value);
const events = (page: Page): Promise<Event[]> => page.evaluate(() => (window as any).__events);

async function eventFor(page: Page, id: number, types: string[], ms = 20_000): Promise<Event> {
  await page.waitForFunction(
    ([i, t]) => (window as any).__events.some((e: Event) => e.id === i && (t as string[]).includes(e.type)),
    [id, types] as const,
    { timeout: ms, polling: 50 },
  );
  return (await events(page)).find((e) => e.id === id && types.includes(e.type))!;
}

// Starts a plain dictation, lets it run for `seconds`, stops it; the outcome event.
async function dictate(page: Page, id: number, seconds: number, testAudio?: Buffer): Promise<Event> {
  await command(page, {
    type: "start", id, kind: "radiology", templateId: "plain-dictation", language: "eng",
    ...(testAudio ? { testAudio: testAudio.toString("base64") } : {}),
  });
  const first = await eventFor(page, id, ["error", "state"]);
  if (first.type === "error") return first;
  const listening = await page.waitForFunction(
    (i) => (window as any).__events.some((e: Event) => e.id === i && (e.type === "error" || (e.type === "state" && e.phase === "listening"))),
    id, { timeout: 20_000, polling: 50 },
  ).then(() => true);
  assert.ok(listening);
  const failed = (await events(page)).find((e) => e.id === id && e.type === "error");
  if (failed) return failed;
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  await command(page, { type: "stop", id, selection: null });
  return eventFor(page, id, ["result", "error"]);
}

async function lastConnection(): Promise<any> {
  return (await standIn.control("GET", "/transcription/connections")).json.at(-1);
}

function checkAll(list: Event[]): void {
  for (const event of list) {
    const checked = checkPttEvent(event);
    assert.ok(checked.ok, `${JSON.stringify(event).slice(0, 200)}: ${checked.ok ? "" : checked.error}`);
  }
}

const formatted = (text: string) => applyStyle([text], "smart", "eng").text;

test("dictations in the page: spoken words come back formatted, other words as nothing heard", async () => {
  await standIn.control("PUT", "/account", { earlyAccess: ["radiology-dictation"] });
  const rows: [string, { microphone?: boolean; policy?: string }, Buffer | undefined, string, number][] = [
    ["test audio", {}, wavs.chest, `report ${formatted(SENTENCES.chest)}`, 2048],
    ["the fake capture device", {}, undefined, `report ${formatted(SENTENCES.knee)}`, 2048],
    ["other words", {}, standIn.speak(OTHER, "other"), "error nothing-heard", 2048],
    // 8192-sample buffers of the script processor, since the policy keeps the worklet out
    ["script-processor fallback", { policy: NO_BLOB_POLICY }, wavs.chest, `report ${formatted(SENTENCES.chest)}`, 8192],
  ];
  for (const [name, options, audio, want, frame] of rows) {
    const { context, page, console: messages } = await enginePage(options);
    try {
      const outcome = await dictate(page, 1, 4.5, audio);
      assert.equal(outcome.type === "result" ? `${String(outcome.kind)} ${String(outcome.report)}` : `error ${String(outcome.code)}`, want, `${name}: ${JSON.stringify(await events(page)).slice(0, 1500)}`);
      const all = await events(page);
      checkAll(all);
      assert.ok(all.some((e) => e.type === "level" && (e.level as number) > 0.1), `${name}: levels while speaking`);
      const seen = await lastConnection();
      assert.deepEqual(seen.faults, [], name);
      const chunks: { bytes: number; isLast: boolean }[] = seen.chunks;
      assert.equal(chunks.filter((c) => c.isLast).length, 1, `${name}: isLast once`);
      assert.ok(chunks.at(-1)!.isLast, `${name}: the last one last`);
      assert.ok(chunks.slice(0, -1).every((c) => c.bytes >= 80_000 && c.bytes < 80_000 + 2 * frame), `${name}: full chunks ${JSON.stringify(chunks)}`);
      assert.ok(chunks.every((c) => c.bytes % (2 * frame) === 0), `${name}: whole frames of ${frame}`);
      const fellBack = messages.some((m) => m.includes("ScriptProcessorNode"));
      assert.equal(fellBack, Boolean(options.policy), `${name}: capture kind [${messages.join(" | ")}]`);
    } finally {
      await context.close();
    }
  }
});

test("an account answer that is no object makes the account unavailable", async () => {
  const { context, page } = await enginePage();
  try {
    await standIn.control("POST", "/rules", { host: "api.tavo.test", method: "GET", path: "/api/v2/me", json: ["not", "an", "account"], times: 1 });
    await command(page, { type: "prepare", force: true });
    await page.waitForFunction(() => (window as any).__events.some((e: Event) => e.type === "ready"), undefined, { timeout: 20_000 });
    const ready = (await events(page)).find((e) => e.type === "ready")!;
    assert.deepEqual([ready.signedIn, ready.enabled, ready.error], [true, false, "unavailable"]);
    checkAll(await events(page));
  } finally {
    await context.close();
  }
});

test("a page without microphone permission fails with permission, an offline one with offline", async () => {
  await standIn.control("PUT", "/account", { earlyAccess: ["radiology-dictation"] });
  const denied = await enginePage({ microphone: false });
  try {
    assert.equal((await dictate(denied.page, 2, 0)).code, "permission");
    checkAll(await events(denied.page));
  } finally {
    await denied.context.close();
  }

  const offline = await enginePage();
  try {
    await command(offline.page, { type: "prepare", force: true });
    await offline.page.waitForFunction(() => (window as any).__events.some((e: Event) => e.type === "ready"));
    await offline.context.setOffline(true);
    assert.equal((await dictate(offline.page, 3, 0, wavs.chest)).code, "offline");
    checkAll(await events(offline.page));
  } finally {
    await offline.context.close();
  }
});
