// A plain dictation's stop until its result, in headless Chromium with the real engine
// bundle on the stand-in's web-app host, the stand-in's transcription answering at
// once; as a ratio to a bare Socket.IO emit-with-ack round trip to the same stand-in in
// the same page (medians).
//
//   node bench/dictation-stop.mjs
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const STOPS = 15;
const ROUND_TRIPS = 200;
const WORDS = "the lungs are clear";

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), "..");
const service = (file) => import(pathToFileURL(path.join(root, "tests", "service", file)).href);
const { chromium } = createRequire(path.join(root, "engine", "package.json"))("playwright-core");
const { bundle } = await import(pathToFileURL(path.join(root, "engine", "build.mjs")).href);
const { makeCertificate } = await service("lib/test-certificate.mjs");
const { speak } = await service("lib/speech.mjs");
const { startService } = await service("server.mjs");

const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tavo-dictation-bench-"));
const made = makeCertificate(dir);
const running = await startService({ cert: made.cert, key: made.key, port: 0, controlPort: 0 });
// The bare round trip's partner: an acknowledgement with the same payload.
running.service.io.of("/bench").on("connection", (socket) => socket.on("ping", (value, ack) => ack(value)));
const control = (method, p, json) =>
  fetch(`http://127.0.0.1:${running.controlPort}${p}`, {
    method, headers: { "content-type": "application/json" }, body: json === undefined ? undefined : JSON.stringify(json),
  }).then((r) => r.json());

let browser;
try {
  await bundle({ outDir: dir, libDir: dir });
  const engine = fs.readFileSync(path.join(dir, "engine.js"), "utf8");
  const audio = speak(WORDS, dir, "words").wav.toString("base64");
  await control("PUT", "/account", { earlyAccess: ["radiology-dictation"] });
  const answer = { script: [
    { on: "isLast", emit: ["transcript:completed", { transcription: WORDS }] },
    { on: "isLast", emit: ["transcript:end", { rawTranscription: WORDS }] },
  ] };
  await control("POST", "/transcription/plans", Array.from({ length: STOPS + 1 }, () => answer));

  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []),
      `--host-resolver-rules=MAP *.tavo.test 127.0.0.1:${running.port}`,
      "--autoplay-policy=no-user-gesture-required",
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
  await page.addScriptTag({ url: "https://api.tavo.test/socket.io/socket.io.min.js" });

  const stopToResult = [];
  for (let id = 1; id <= STOPS + 1; id++) {
    const ms = await page.evaluate(async ({ id, audio }) => {
      const seen = (test) => new Promise((resolve) => {
        const look = () => {
          const found = window.__events.find((e) => e.event.id === id && test(e.event));
          if (found) resolve(found);
          else setTimeout(look, 1);
        };
        look();
      });
      window.__tavoPtt.command({ type: "start", id, kind: "radiology", templateId: "plain-dictation", language: "eng", testAudio: audio });
      const first = await seen((e) => e.type === "error" || (e.type === "state" && e.phase === "listening"));
      if (first.event.type === "error") throw new Error(`dictation ${id}: ${first.event.code}`);
      await new Promise((resolve) => setTimeout(resolve, 300));
      const stoppedAt = performance.now();
      window.__tavoPtt.command({ type: "stop", id, selection: null });
      const end = await seen((e) => e.type === "result" || e.type === "error");
      if (end.event.type !== "result") throw new Error(`dictation ${id}: ${end.event.code}`);
      return end.at - stoppedAt;
    }, { id, audio });
    // The first one warms the page up.
    if (id > 1) stopToResult.push(ms);
  }

  const roundTrips = await page.evaluate(async (count) => {
    const socket = window.io("https://api.tavo.test/bench", { transports: ["websocket"], forceNew: true });
    await new Promise((resolve) => socket.on("connect", resolve));
    const payload = { body: new Int16Array(64), isLast: true };
    const times = [];
    for (let i = 0; i < count + 10; i++) {
      const started = performance.now();
      await new Promise((resolve) => socket.emit("ping", payload, resolve));
      if (i >= 10) times.push(performance.now() - started);
    }
    socket.disconnect();
    return times;
  }, ROUND_TRIPS);

  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const stop = median(stopToResult);
  const trip = median(roundTrips);
  const version = browser.version();
  console.log(
    `dictation stop to result: median ${stop.toFixed(2)} ms against ${trip.toFixed(3)} ms for a Socket.IO emit with ack, ratio ${(stop / trip).toFixed(1)} (headless Chromium ${version}, ${STOPS} plain dictations, ${ROUND_TRIPS} round trips, stand-in answering at once)`,
  );
} finally {
  await browser?.close();
  await running.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
