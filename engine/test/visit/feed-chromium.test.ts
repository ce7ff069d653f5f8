// The playback-audio feed in headless Chromium, built from its own source: 1 kHz chunks of
// 100 ms pushed as the native side sends them play back to back without a gap, and mixed with
// the fake capture device's 440 Hz microphone the recorded stream carries both tones.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { launchChromium } from "../support/chromium";
// @ts-expect-error: the stand-in's helpers are plain JavaScript
import { toneWav } from "../../../tests/service/lib/tone.mjs";

const MIC_HZ = 440;
const CALL_HZ = 1000;
let browser: Browser;
let out: string;
let script: string;


before(async () => {
  out = mkdtempSync(join(tmpdir(), "tavo-engine-feed-"));
  const capture = join(out, "mic.wav");
  writeFileSync(capture, toneWav(MIC_HZ, 30, 48_000, 8_000));
  const { build } = await import("esbuild");
  const built = await build({
    stdin: {
      contents: `import { createSystemAudioFeed } from "./src/visit/feed"; import { browserAudioApi } from "./src/audio/audio-api"; window.__feed = () => createSystemAudioFeed(browserAudioApi(window), { sleep: (ms) => new Promise((r) => setTimeout(r, ms)), now: () => Date.now() });`,
      resolveDir: process.cwd(),
      loader: "ts",
    },
    bundle: true,
    format: "iife",
    write: false,
  });
  script = built.outputFiles[0]!.text;
  browser = await launchChromium({ fakeCapture: capture });
});

after(async () => {
  await browser?.close();
  if (out) rmSync(out, { recursive: true, force: true });
});

async function feedPage(): Promise<Page> {
  const context = await browser.newContext({ permissions: ["microphone"] });
  const page = await context.newPage();
  // A secure page of its own, so the page may ask for the microphone.
  await page.route("https://feed.test/**", (route) => route.fulfill({ status: 200, contentType: "text/html", body: "<!doctype html><title>feed</title>" }));
  await page.goto("https://feed.test/");
  await page.evaluate(script);
  return page;
}

// Plays `seconds` of 1 kHz chunks into a feed (mixed with the microphone when asked), one chunk
// every 100 ms as the native relay sends them, and records the feed's stream at 48 kHz.
function record(page: Page, seconds: number, withMic: boolean): Promise<number[]> {
  return page.evaluate(async ({ seconds, withMic, callHz }) => {
    const rate = 48000;
    const feed = (window as any).__feed();
    let stream: MediaStream;
    if (withMic) {
      const mic = await navigator.mediaDevices.getUserMedia({ audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false } });
      stream = feed.mix(mic);
    } else {
      // A silent stream stands for the microphone.
      const silence = new AudioContext();
      stream = feed.mix(silence.createMediaStreamDestination().stream);
    }
    const context = new AudioContext({ sampleRate: rate });
    await context.resume();
    const tap = context.createScriptProcessor(4096, 1, 1);
    const got: number[] = [];
    tap.onaudioprocess = (e) => { for (const v of e.inputBuffer.getChannelData(0)) got.push(v); };
    context.createMediaStreamSource(stream).connect(tap);
    tap.connect(context.destination);
    const chunk = (n: number) => {
      const bytes = new Uint8Array(rate / 10 * 2);
      const view = new DataView(bytes.buffer);
      for (let i = 0; i < rate / 10; i++) view.setInt16(2 * i, Math.round(Math.sin((2 * Math.PI * callHz * (n * rate / 10 + i)) / rate) * 8000), true);
      let text = "";
      for (const b of bytes) text += String.fromCharCode(b);
      return btoa(text);
    };
    for (let n = 0; n < seconds * 10; n++) {
      feed.push(rate, chunk(n));
      await new Promise((r) => setTimeout(r, 100));
    }
    await feed.finish();
    await new Promise((r) => setTimeout(r, 300));
    feed.close();
    await context.close();
    return got;
  }, { seconds, withMic, callHz: CALL_HZ });
}

// The strength of one frequency in a stretch of samples (Goertzel), as an amplitude.
function strength(samples: number[], hz: number, rate = 48000): number {
  const k = (2 * Math.PI * hz) / rate;
  let s1 = 0, s2 = 0;
  for (const x of samples) {
    const s = x + 2 * Math.cos(k) * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return (2 * Math.sqrt(s1 * s1 + s2 * s2 - 2 * Math.cos(k) * s1 * s2)) / samples.length;
}

test("chunks sent every 100 ms play back to back without a gap", async () => {
  const page = await feedPage();
  const got = await record(page, 3, false);
  await page.context().close();
  const first = got.findIndex((v) => Math.abs(v) > 0.05);
  let last = got.length - 1;
  while (last > 0 && Math.abs(got[last]!) <= 0.05) last--;
  assert.ok(first >= 0 && (last - first) / 48000 > 2.5, `loud for ${(last - first) / 48000} s`);
  // Within the tone no stretch of 2 ms stays quiet (a 1 kHz sine crosses its peaks every 0.5 ms).
  let quiet = 0, longest = 0;
  for (let i = first; i <= last; i++) {
    quiet = Math.abs(got[i]!) < 0.02 ? quiet + 1 : 0;
    longest = Math.max(longest, quiet);
  }
  assert.ok(longest < 96, `a gap of ${longest} samples`);
  assert.ok(strength(got.slice(first, last), CALL_HZ) > 0.1);
});

test("mixed with the microphone the recording carries both the 440 Hz microphone and the 1 kHz call", async () => {
  const page = await feedPage();
  const got = await record(page, 2, true);
  await page.context().close();
  const first = got.findIndex((v) => Math.abs(v) > 0.05);
  const middle = got.slice(first + 24000, first + 72000);
  assert.ok(middle.length === 48000, `recorded ${got.length} samples`);
  const mic = strength(middle, MIC_HZ), call = strength(middle, CALL_HZ), neither = strength(middle, 700);
  assert.ok(mic > 0.05 && call > 0.05, `440 Hz ${mic.toFixed(3)}, 1 kHz ${call.toFixed(3)}`);
  assert.ok(neither < Math.min(mic, call) / 5, `700 Hz ${neither.toFixed(3)}`);
});
