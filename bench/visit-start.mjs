// A visit's start through the engine, in headless Chromium with the real engine bundle and the
// stand-in's visit hook on the web-app host: "visitStart" until the engine reports the visit
// recording (the event the native side turns into the "Recording visit" card), as a ratio to
// the page calling the hook's own start with the same fake microphone (medians, side by side).
//
//   node bench/visit-start.mjs
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const STARTS = 15;

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), "..");
const service = (file) => import(pathToFileURL(path.join(root, "tests", "service", file)).href);
const { chromium } = createRequire(path.join(root, "engine", "package.json"))("playwright-core");
const { bundle } = await import(pathToFileURL(path.join(root, "engine", "build.mjs")).href);
const { makeCertificate } = await service("lib/test-certificate.mjs");
const { startService } = await service("server.mjs");

const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tavo-visit-bench-"));
const made = makeCertificate(dir);
const running = await startService({ cert: made.cert, key: made.key, port: 0, controlPort: 0 });
const control = (method, p, json) =>
  fetch(`http://127.0.0.1:${running.controlPort}${p}`, {
    method, headers: { "content-type": "application/json" }, body: json === undefined ? undefined : JSON.stringify(json),
  }).then((r) => r.json());

let browser;
try {
  await bundle({ outDir: dir, libDir: dir });
  const engine = fs.readFileSync(path.join(dir, "engine.js"), "utf8");
  await control("PUT", "/visit/hook", { install: "load" });
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []),
      `--host-resolver-rules=MAP *.tavo.test 127.0.0.1:${running.port}`,
      "--use-fake-device-for-media-stream",
    ],
  });
  const context = await browser.newContext({ ignoreHTTPSErrors: true, permissions: ["microphone"] });
  const page = await context.newPage();
  await page.addInitScript(`(() => {
    window.__events = [];
    const invoke = (command, args) => {
      if (command === 'ptt_event') window.__events.push({ at: performance.now(), event: args.event });
      return Promise.resolve(null);
    };
    Object.defineProperty(window, '__tavoIpc', { value: Object.freeze({ invoke }) });
  })();`);
  await page.goto("https://prod.tavo.test/visits");
  await page.evaluate(engine);

  const throughEngine = [];
  const direct = [];
  for (let id = 1; id <= STARTS + 1; id++) {
    const [viaEngine, viaHook] = await page.evaluate(async (id) => {
      const seen = (test) => new Promise((resolve) => {
        const look = () => {
          const found = window.__events.find((e) => e.event.id === id && test(e.event));
          if (found) resolve(found);
          else setTimeout(look, 1);
        };
        look();
      });
      const startedAt = performance.now();
      window.__tavoPtt.command({ type: "visitStart", id, microphone: null, audio: "inPerson", system: false, echoCancellation: false });
      const first = await seen((e) => e.type === "visitError" || (e.type === "visitState" && e.phase === "recording"));
      if (first.event.type === "visitError") throw new Error(`visit ${id}: ${first.event.code}`);
      const engineMs = first.at - startedAt;
      window.__tavoPtt.command({ type: "visitDiscard", id });
      await seen((e) => e.type === "visitState" && e.phase === "discarded");

      const hook = window.__tavoDesktopVisit;
      const hookStartedAt = performance.now();
      const capture = await hook.start({ microphone: null });
      const hookMs = performance.now() - hookStartedAt;
      await hook.discard(capture.id);
      for (const track of capture.stream.getTracks()) track.stop();
      return [engineMs, hookMs];
    }, id);
    // The first round warms the page up.
    if (id > 1) {
      throughEngine.push(viaEngine);
      direct.push(viaHook);
    }
  }
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const engineMedian = median(throughEngine);
  const hookMedian = median(direct);
  console.log(
    `visit start to recording: median ${engineMedian.toFixed(1)} ms through the engine against ${hookMedian.toFixed(1)} ms for the page calling the hook's start, ratio ${(engineMedian / hookMedian).toFixed(2)} (headless Chromium ${browser.version()}, ${STARTS} in-person starts, fake microphone)`,
  );
} finally {
  await browser?.close();
  await running.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
