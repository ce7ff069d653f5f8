// The real engine bundle in headless Chromium on the stand-in's web-app host,
// with the report side of the stand-in on: each outcome kind's events in
// order and checked against the channel's message set, the saves, and
// openReport with and without the web app showing the dictated report.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { checkPttEvent } from "../../src/ptt/messages";
import { registerSentences, repoDir, startStandIn, type StandIn } from "../dictation/support/stand-in";
import { buildEngine, launchChromium, type BuiltEngine } from "../support/chromium";

const SENTENCES = {
  chestCt: "use my chest CT template there is a five millimeter nodule",
  more: "the nodule is stable",
  macro: "insert normal chest",
  edit: "make it shorter",
  waiting: "the lungs are clear",
};
const CHEST_CT_ID = "5a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

let standIn: StandIn;
let browser: Browser;
let engine: string;
let bridge: string;
let wavs: Record<string, Buffer>;
let built: BuiltEngine | undefined;

type Event = { type: string; [key: string]: unknown };

before(async () => {
  standIn = await startStandIn();
  wavs = await registerSentences(standIn, SENTENCES);
  built = await buildEngine("tavo-engine-reports-");
  engine = built.engine;
  const { pageFile } = await import(pathToFileURL(join(repoDir, "ui", "test", "support.mjs")).href);
  bridge = pageFile("bridge.js").toString("utf8");
  browser = await launchChromium({ standInPort: standIn.port });
  await standIn.control("PUT", "/account", { earlyAccess: ["radiology-dictation"] });
});

after(async () => {
  await browser?.close();
  await standIn?.control("DELETE", "/reports");
  await standIn?.close();
  built?.remove();
});

// A web-app page with the desktop's bridge and the engine, as the main window has them.
async function enginePage(): Promise<{ context: BrowserContext; page: Page }> {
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
  await page.addInitScript(bridge);
  await page.goto("https://prod.tavo.test/visits");
  await page.evaluate(engine);
  return { context, page };
}

const command = (page: Page, value: object) => page.evaluate((c) => (window as any).__tavoPtt.command(c), value);
const events = (page: Page): Promise<Event[]> => page.evaluate(() => (window as any).__events);

async function until(page: Page, test: string, ms = 25_000): Promise<void> {
  await page.waitForFunction(test, undefined, { timeout: ms, polling: 50 });
}

const CAPTURE_RATE = 24_000;
const CHUNK_SAMPLES = 40_000;

// Waits until the newest transcription connection has received the sentence's samples (at the
// capture rate) but for at most one chunk, which is only sent at the stop.
async function heardAllButTheLastChunk(wav: Buffer): Promise<void> {
  const { rate, samples } = standIn.readWav(wav);
  const wanted = Math.max(0, Math.floor((samples.length / rate) * CAPTURE_RATE) - CHUNK_SAMPLES);
  const deadline = Date.now() + 45_000;
  for (;;) {
    const connections = (await standIn.control("GET", "/transcription/connections")).json as { audioSamples: number }[];
    const heard = connections.at(-1)?.audioSamples ?? 0;
    if (heard >= wanted) return;
    if (Date.now() > deadline) throw new Error(`the stand-in heard ${heard} of ${wanted} samples`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// One dictation of a registered sentence; the events from the stop on, up to its last one.
async function dictate(page: Page, id: number, audio: Buffer, options: { templateId?: string | null; selection?: string; last: string[] }): Promise<Event[]> {
  await command(page, { type: "start", id, kind: "radiology", templateId: options.templateId ?? null, language: "eng", testAudio: audio.toString("base64") });
  await until(page, `window.__events.some((e) => e.id === ${id} && (e.type === "error" || (e.type === "state" && e.phase === "listening")))`);
  const early = (await events(page)).find((e) => e.id === id && e.type === "error");
  assert.equal(early, undefined, `dictation ${id} failed before it listened`);
  // Long enough for the longest sentence to be played in whole; on a loaded machine the page's
  // audio clock can lag, so the stand-in must also have had all but the last chunk's worth.
  await new Promise((resolve) => setTimeout(resolve, 6000));
  await heardAllButTheLastChunk(audio);
  const from = (await events(page)).length;
  await command(page, { type: "stop", id, selection: options.selection ?? null });
  await until(page, `window.__events.some((e) => e.id === ${id} && ${JSON.stringify(options.last)}.includes(e.type))`, 45_000)
    .catch(async (error: unknown) => {
      const seen = (await events(page)).slice(from).filter((e) => e.type !== "level");
      throw new Error(`dictation ${id}: no ${options.last.join(" or ")} after ${JSON.stringify(seen).slice(0, 1500)}: ${String(error)}`);
    });
  const all = await events(page);
  for (const event of all) {
    const checked = checkPttEvent(event);
    assert.ok(checked.ok, `${JSON.stringify(event).slice(0, 300)}: ${checked.ok ? "" : checked.error}`);
  }
  // A level measured before the stop may arrive just after it.
  return all.slice(from).filter((e) => e.id === id && e.type !== "level");
}

const kinds = (list: Event[]) => list.map((e) => (e.type === "state" ? `state ${String(e.phase)}` : e.type === "result" ? `result ${String(e.kind)}` : e.type));

test("each outcome kind's events in the page, with the fills and saves the stand-in recorded", async () => {
  await standIn.control("PUT", "/reports", {});
  const { context, page } = await enginePage();
  try {
    const named = await dictate(page, 1, wavs.chestCt!, { last: ["saved", "error"] });
    assert.deepEqual(kinds(named), ["state finishing", "state filling", "result report", "saved"], JSON.stringify(await events(page)).slice(0, 1500));
    assert.deepEqual(named[2]!.template, { id: CHEST_CT_ID, name: "Chest CT" }, "the id in capitals taken in lower case");
    assert.match(String(named[2]!.report), /^CT CHEST\n[\s\S]*\nthere is a five millimeter nodule$/);
    const firstSave = named[3]!;
    assert.equal(firstSave.ok, true);

    const more = await dictate(page, 2, wavs.more!, { templateId: CHEST_CT_ID, last: ["saved", "error"] });
    assert.deepEqual(kinds(more), ["state finishing", "state filling", "result report", "saved"]);
    assert.equal(more[2]!.updated, true);
    assert.equal(more[3]!.visitId, firstSave.visitId, "the same dictated report");

    const macro = await dictate(page, 3, wavs.macro!, { templateId: CHEST_CT_ID, last: ["result", "error"] });
    assert.deepEqual(kinds(macro), ["state finishing", "result macro"]);
    assert.equal(macro[1]!.text, "Lungs are clear. No pleural effusion.");

    const edit = await dictate(page, 4, wavs.edit!, { selection: "The lungs are clear. No effusion.", last: ["result", "error"] });
    assert.deepEqual(kinds(edit), ["state finishing", "state editing", "result edit"]);
    assert.deepEqual([edit[2]!.after, edit[2]!.summary], ["The lungs are clear.", "1 line changed"]);

    const waiting = await dictate(page, 5, wavs.waiting!, { last: ["result", "error"] });
    assert.deepEqual(kinds(waiting), ["state finishing", "state filling", "result needs-template"]);
    assert.deepEqual((waiting[2]!.templates as { name: string }[]).map((t) => t.name),
      ["Chest CT", "Knee MRI", "SOAP visit", "Progress note", "Plain dictation (no template)"], "marked templates of every page, in order");

    const recorded = (await standIn.control("GET", "/reports")).json;
    assert.deepEqual(recorded.fills.map((f: { continuing: boolean; dictation: string }) => [f.continuing, f.dictation]),
      [[false, "there is a five millimeter nodule"], [true, "the nodule is stable"]]);
    assert.deepEqual(recorded.saves.map((s: { method: string; id: string | null }) => [s.method, s.id]), [["POST", null], ["PUT", firstSave.visitId]]);
    assert.deepEqual(recorded.edits, [{ text: "The lungs are clear. No effusion.", instruction: "make it shorter", language: "eng" }]);
  } finally {
    await context.close();
  }
});

test("a fill refused for its language is repeated without it; a 401 is signed out", async () => {
  await standIn.control("PUT", "/reports", { fill: { refuseLanguage: true } });
  const { context, page } = await enginePage();
  try {
    const filled = await dictate(page, 1, wavs.more!, { templateId: CHEST_CT_ID, last: ["saved", "error"] });
    assert.deepEqual(kinds(filled).slice(-2), ["result report", "saved"]);
    const fills = (await standIn.control("GET", "/reports")).json.fills;
    assert.deepEqual(fills.map((f: object) => "language" in f), [true, false]);
    await standIn.control("PUT", "/reports", { fill: { status: 401 } });
    const refused = await dictate(page, 2, wavs.more!, { templateId: CHEST_CT_ID, last: ["error", "result"] });
    assert.deepEqual([refused.at(-1)!.type, refused.at(-1)!.code], ["error", "signed-out"]);
  } finally {
    await context.close();
  }
});

test("a fill held while a new report starts: its result still goes out, and it saves nothing", async () => {
  await standIn.control("PUT", "/reports", { fill: { hold: true } });
  const { context, page } = await enginePage();
  try {
    await command(page, { type: "start", id: 1, kind: "radiology", templateId: CHEST_CT_ID, language: "eng", testAudio: wavs.more!.toString("base64") });
    await until(page, `window.__events.some((e) => e.id === 1 && e.type === "state" && e.phase === "listening")`);
    await new Promise((resolve) => setTimeout(resolve, 6000));
    await heardAllButTheLastChunk(wavs.more!);
    await command(page, { type: "stop", id: 1, selection: null });
    await waitFor(async () => (await standIn.control("GET", "/reports")).json.held.fill === 1);
    await command(page, { type: "newReport" });
    await new Promise((resolve) => setTimeout(resolve, 300));
    await standIn.control("POST", "/reports/release", { what: "fill" });
    await until(page, `window.__events.some((e) => e.id === 1 && e.type === "saved")`, 45_000);
    const mine = (await events(page)).filter((e) => e.id === 1 && (e.type === "result" || e.type === "saved"));
    assert.deepEqual(mine.map((e) => [e.type, e.kind ?? e.ok]), [["result", "report"], ["saved", false]]);
    assert.match(String(mine[0]!.report), /the nodule is stable$/, "the clinician's words are delivered");
    assert.deepEqual((await standIn.control("GET", "/reports")).json.saves, [], "nothing written into the new report");
  } finally {
    await context.close();
  }
});

async function waitFor(check: () => Promise<boolean>, ms = 45_000): Promise<void> {
  const end = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > end) throw new Error("timed out");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

test("openReport: the web app shows the report after the push and takes the guard once; without it the page loads after 4 s", async () => {
  for (const shows of [true, false]) {
    await standIn.control("PUT", "/reports", { visitPage: { showsOnPopstate: shows } });
    const { context, page } = await enginePage();
    try {
      await command(page, { type: "openReport", visitId: "d1e2", guard: { token: "g-1" } });
      await page.waitForFunction(() => location.pathname === "/visits/d1e2", undefined, { timeout: 5000 });
      if (shows) {
        await until(page, `document.querySelector('[data-testid="visit-dictated-report"]') !== null`, 2000);
      } else {
        await new Promise((resolve) => setTimeout(resolve, 3000));
        assert.equal(await page.evaluate(() => document.querySelector('[data-testid="visit-dictated-report"]')), null, "not shown by the push");
        await page.waitForEvent("load", { timeout: 5000 });
        await until(page, `document.querySelector('[data-testid="visit-dictated-report"]') !== null`, 5000);
      }
      const shown = (await standIn.control("GET", "/reports")).json.shown;
      assert.deepEqual(shown, [{ visitId: "d1e2", guard: shows ? { token: "g-1" } : null, how: shows ? "popstate" : "load" }],
        "the guard goes to the page the push reached, and only once");
      if (shows) assert.equal(await page.evaluate(() => (window as any).tavoDesktop.takeDictationGuard("d1e2")), null, "taken once");
    } finally {
      await context.close();
    }
  }
});
