// The session with the real Socket.IO client against the stand-in's real-time
// transcription over TLS, fed frames of spoken (espeak) sentences: the audio
// that arrives is the audio sent, and only a matching utterance brings text.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { io } from "socket.io-client";
import { systemClock } from "../../src/audio/clock";
import { DictationError } from "../../src/dictation/errors";
import { DictationSession, type SessionDeps } from "../../src/dictation/session";
import type { SocketLike } from "../../src/dictation/socket";
import { FakeCapture, fakeStream } from "./support/fakes";
import { registerSentences, startStandIn, type StandIn } from "./support/stand-in";

let standIn: StandIn;

const SENTENCES = {
  chest: "The lungs are clear. There is no pleural effusion.",
  knee: "Mild degenerative change of the medial compartment of the knee.",
};

before(async () => {
  standIn = await startStandIn();
  await registerSentences(standIn, SENTENCES);
});

after(async () => {
  await standIn?.close();
});

const api = (p: string) => standIn.api(p);
const control = (method: string, p: string, json?: unknown) => standIn.control(method, p, json);
const readWav = (wav: Buffer) => standIn.readWav(wav);

function session(over: Partial<SessionDeps> = {}) {
  const capture = new FakeCapture();
  let listening!: () => void;
  const ready = new Promise<void>((resolve) => (listening = resolve));
  const s = new DictationSession({
    socketUrl: `https://127.0.0.1:${standIn.port}`,
    socketPath: "/socket",
    service: {
      realtimeToken: async () => (await api("/api/auth/realtime-token")).json.token,
      route: async () => {
        const reply = (await api("/api/v2/transcription-routes")).json;
        return { path: reply.path, reservationId: reply.reservationId };
      },
    },
    openMicrophone: async () => fakeStream(),
    openCapture: async (_stream, onFrame) => {
      capture.onFrame = onFrame;
      return capture;
    },
    // socket.io-client itself; only the test authority is added for node.
    connect: (url, options) => io(url, { ...options, ca: standIn.ca.toString("utf8") }) as unknown as SocketLike,
    online: () => true,
    clock: systemClock,
    handlers: { onListening: () => listening(), onLevel: () => undefined, onCap: () => undefined },
    email: "clinician@tavo.test",
    language: "eng",
    ...over,
  });
  return { session: s, capture, ready };
}

// The frames of a recording as the worklet posts them.
function feed(capture: FakeCapture, samples: Int16Array): void {
  for (let at = 0; at < samples.length; at += 2048) {
    capture.onFrame?.(samples.slice(at, Math.min(samples.length, at + 2048)));
  }
}

const outcome = (s: DictationSession) =>
  s.completion.then(
    (text) => `text ${JSON.stringify(text)}`,
    (e: unknown) => (e instanceof DictationError ? `error ${e.code}` : `other ${String(e)}`),
  );

async function lastConnection(): Promise<any> {
  return (await control("GET", "/transcription/connections")).json.at(-1);
}

test("spoken frames reach the stand-in as the same audio; the matching utterance comes back as text", async () => {
  const rows: [string, keyof typeof SENTENCES | "other", string, string][] = [
    ["after ready", "chest", "after", `text ${JSON.stringify(SENTENCES.chest)}`],
    ["all before ready (the pre-ready buffer)", "knee", "before", `text ${JSON.stringify(SENTENCES.knee)}`],
    ["other words", "other", "after", 'text ""'],
  ];
  for (const [name, which, when, want] of rows) {
    await control("POST", "/transcription/plans", { readyDelayMs: when === "before" ? 400 : 0 });
    const words = which === "other" ? "No fracture or dislocation is seen in the left hand." : SENTENCES[which];
    const spoken = readWav(standIn.speak(words, `${name.replace(/\W/g, "")}-spoken`)).samples;
    const { session: s, capture, ready } = session();
    await s.start();
    if (when === "after") await ready;
    feed(capture, spoken);
    if (when === "before") await ready;
    s.stop();
    assert.equal(await outcome(s), want, name);

    const seen = await lastConnection();
    assert.deepEqual(seen.faults, [], name);
    assert.equal(seen.slot === "a" || seen.slot === "b", true, `${name}: routed`);
    assert.deepEqual(seen.start, { inputLanguage: "eng", userEmail: "clinician@tavo.test", transcriptionProvider: "deepgram", postProcessing: false });
    const sizes: { bytes: number; isLast: boolean }[] = seen.chunks;
    assert.ok(sizes.slice(0, -1).every((c) => !c.isLast && c.bytes >= 80_000 && c.bytes < 80_000 + 4096), `${name}: full chunks`);
    assert.equal(sizes.filter((c) => c.isLast).length, 1, `${name}: isLast once`);
    const arrived = readWav((await control("GET", `/transcription/connections/${seen.id}/audio.wav`)).raw).samples;
    assert.deepEqual(Buffer.from(arrived.buffer, arrived.byteOffset, arrived.byteLength),
      Buffer.from(spoken.buffer, spoken.byteOffset, spoken.byteLength), `${name}: the same audio`);
  }
});

test("a refused handshake and an unavailable provider fail with connection", async () => {
  const used = (await api("/api/auth/realtime-token")).json.token;
  const first = session({ service: { realtimeToken: async () => used, route: async () => null } });
  await first.session.start();
  await first.ready;
  first.session.cancel();
  const rows: [string, Partial<SessionDeps>, unknown][] = [
    ["token used before", { service: { realtimeToken: async () => used, route: async () => null } }, null],
    ["provider unavailable", {}, { ready: "unavailable" }],
  ];
  for (const [name, over, plan] of rows) {
    if (plan) await control("POST", "/transcription/plans", plan);
    const { session: s } = session(over);
    await s.start();
    assert.equal(await outcome(s), "error connection", name);
  }
  assert.equal((await lastConnection()).refused, null);
});
