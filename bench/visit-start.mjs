// A visit's start through the engine, in headless Chromium with the real engine bundle and the
// stand-in's visit hook on the web-app host: "visitStart" until the engine reports the visit
// recording (the event the native side turns into the "Recording visit" card), as a ratio to
// the page calling the hook's own start with the same fake microphone (medians, side by side).
//
//   node bench/visit-start.mjs
import { median, withEnginePage } from "./lib/engine-page.mjs";

const STARTS = 15;

await withEnginePage("tavo-visit-bench-", ["--use-fake-device-for-media-stream"], async ({ control, openEnginePage, browser }) => {
  await control("PUT", "/visit/hook", { install: "load" });
  const page = await openEnginePage();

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
  const engineMedian = median(throughEngine);
  const hookMedian = median(direct);
  console.log(
    `visit start to recording: median ${engineMedian.toFixed(1)} ms through the engine against ${hookMedian.toFixed(1)} ms for the page calling the hook's start, ratio ${(engineMedian / hookMedian).toFixed(2)} (headless Chromium ${browser.version()}, ${STARTS} in-person starts, fake microphone)`,
  );
});
