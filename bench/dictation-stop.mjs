// A plain dictation's stop until its result, in headless Chromium with the real engine
// bundle on the stand-in's web-app host, the stand-in's transcription answering at
// once; as a ratio to a bare Socket.IO emit-with-ack round trip to the same stand-in in
// the same page (medians).
//
//   node bench/dictation-stop.mjs
import { median, service, withEnginePage } from "./lib/engine-page.mjs";

const STOPS = 15;
const ROUND_TRIPS = 200;
const WORDS = "the lungs are clear";

const { speak } = await service("lib/speech.mjs");

await withEnginePage("tavo-dictation-bench-", ["--autoplay-policy=no-user-gesture-required"], async ({ running, control, dir, openEnginePage, browser }) => {
  // The bare round trip's partner: an acknowledgement with the same payload.
  running.service.io.of("/bench").on("connection", (socket) => socket.on("ping", (value, ack) => ack(value)));
  const audio = speak(WORDS, dir, "words").wav.toString("base64");
  await control("PUT", "/account", { earlyAccess: ["radiology-dictation"] });
  const answer = { script: [
    { on: "isLast", emit: ["transcript:completed", { transcription: WORDS }] },
    { on: "isLast", emit: ["transcript:end", { rawTranscription: WORDS }] },
  ] };
  await control("POST", "/transcription/plans", Array.from({ length: STOPS + 1 }, () => answer));
  const page = await openEnginePage();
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

  const stop = median(stopToResult);
  const trip = median(roundTrips);
  const version = browser.version();
  console.log(
    `dictation stop to result: median ${stop.toFixed(2)} ms against ${trip.toFixed(3)} ms for a Socket.IO emit with ack, ratio ${(stop / trip).toFixed(1)} (headless Chromium ${version}, ${STOPS} plain dictations, ${ROUND_TRIPS} round trips, stand-in answering at once)`,
  );
});
