import { test } from "node:test";
import assert from "node:assert/strict";
import { DictationError } from "../../src/dictation/errors";
import { DictationSession, type SessionDeps } from "../../src/dictation/session";
import { FakeClock, settle } from "../frame/support/fake-clock";
import { FakeCapture, FakeSocket, clockOf, domError, fakeAudioAndSockets, fakeStream } from "./support/fakes";

interface Harness {
  session: DictationSession;
  clock: FakeClock;
  capture: FakeCapture;
  sockets: FakeSocket[];
  socket(): FakeSocket;
  stream: ReturnType<typeof fakeStream>;
  calls: string[];
  outcome(): Promise<string>;
}

function harness(over: Partial<SessionDeps> = {}): Harness {
  const clock = new FakeClock();
  const fake = fakeAudioAndSockets();
  const { capture, sockets } = fake;
  const stream = fakeStream();
  const calls: string[] = [];
  const session = new DictationSession({
    socketUrl: "https://api.tavo.test",
    socketPath: "/socket/a/",
    service: {
      realtimeToken: async () => "token-1",
      route: async () => ({ path: "/socket/b/", reservationId: "res-1" }),
    },
    openMicrophone: async () => stream,
    openCapture: fake.openCapture,
    connect: fake.connect,
    online: () => true,
    clock: clockOf(clock),
    handlers: {
      onListening: () => calls.push("listening"),
      onLevel: (level) => calls.push(`level ${level.toFixed(3)}`),
      onCap: () => calls.push("cap"),
    },
    email: "clinician@tavo.test",
    language: "eng",
    ...over,
  });
  return {
    session,
    clock,
    capture,
    sockets,
    socket: () => sockets[sockets.length - 1]!,
    stream,
    calls,
    outcome: () =>
      session.completion.then(
        (text) => `text ${JSON.stringify(text)}`,
        (e: unknown) => (e instanceof DictationError ? `error ${e.code}` : `other ${String(e)}`),
      ),
  };
}

async function started(over: Partial<SessionDeps> = {}): Promise<Harness> {
  const h = harness(over);
  await h.session.start();
  await settle();
  return h;
}

// Reads the outcome only when it has come, so a pending session shows as such.
async function current(h: Harness): Promise<string> {
  let seen = "pending";
  void h.outcome().then((o) => (seen = o));
  await settle();
  return seen;
}

test("socket event sequences and their outcome", async () => {
  // Steps: socket events by name, "stop", "frames" (ten frames of audio), "+ms" (the clock moves on).
  const rows: [string, string[], string][] = [
    ["segments then the raw end", ["connect", "ready", "completed:hello there", "stop", "end:hello there"], 'text "hello there"'],
    ["raw repeats the segments and adds words", ["connect", "ready", "completed:chest  clear", "stop", "end:chest clear no effusion"], 'text "chest clear no effusion"'],
    ["raw alone", ["connect", "ready", "stop", "end:only raw words"], 'text "only raw words"'],
    ["raw disagrees but is longer", ["connect", "ready", "completed:one two", "stop", "end:uno dos tres"], 'text "uno dos tres"'],
    ["raw disagrees and is shorter", ["connect", "ready", "completed:one two three", "stop", "end:uno"], 'text "one two three"'],
    ["nothing said", ["connect", "ready", "stop", "end:  "], 'text ""'],
    ["finish wait after the last chunk", ["connect", "ready", "completed:x y", "stop", "+21999"], "pending"],
    ["finish wait ends at 22 s", ["connect", "ready", "completed:x y", "stop", "+22000"], 'text "x y"'],
    ["service ended early: 3 s wait", ["connect", "ready", "completed:a", "end:a", "stop", "+3000"], 'text "a"'],
    ["early end, a late segment re-arms the wait", ["connect", "ready", "end:a", "stop", "+2000", "completed:late", "+2999"], "pending"],
    ["early end, re-armed wait ends", ["connect", "ready", "end:a", "stop", "+2000", "completed:late", "+3000"], 'text "late"'],
    ["disconnect while recording", ["connect", "ready", "completed:a", "disconnect"], "error connection"],
    ["disconnect after the stop keeps the segments", ["connect", "ready", "completed:kept", "stop", "disconnect"], 'text "kept"'],
    ["disconnect after the stop without segments", ["connect", "ready", "stop", "disconnect"], "error connection"],
    ["second connect while recording", ["connect", "ready", "completed:a", "connect"], "error connection"],
    ["second connect after the stop with segments", ["connect", "ready", "completed:a b", "stop", "connect"], 'text "a b"'],
    ["provider unavailable", ["connect", "provider:unavailable"], "error connection"],
    ["connect error", ["connect_error"], "error connection"],
    ["socket error after the stop with segments", ["connect", "ready", "completed:z", "stop", "error"], 'text "z"'],
    ["wrong-typed payloads are ignored", ["connect", "ready", "completed#5", "completed:ok", "stop", "end#null", "end:ok"], 'text "ok"'],
    ["stop before ready: provider never ready fails at 26 s", ["connect", "stop", "+25999"], "pending"],
    ["stop before ready: nothing was sent, so no nothing-heard", ["connect", "stop", "+26000"], "error connection"],
    ["stop before ready: ready later, transcript comes", ["connect", "frames", "stop", "+5000", "ready", "completed:late words", "end:late words"], 'text "late words"'],
    ["stop before ready: finishes at 26 s at the latest", ["connect", "frames", "stop", "+10000", "ready", "completed:part", "+16000"], 'text "part"'],
    ["cancel", ["connect", "ready", "completed:a", "cancel"], "error connection"],
    ["cancel after the finish changes nothing", ["connect", "ready", "completed:a", "stop", "end:a", "cancel"], 'text "a"'],
  ];
  for (const [name, steps, want] of rows) {
    const h = await started();
    for (const step of steps) {
      const socket = h.socket();
      if (step === "stop") h.session.stop();
      else if (step === "cancel") h.session.cancel();
      else if (step === "frames") for (let i = 0; i < 10; i++) h.capture.frame(100);
      else if (step.startsWith("+")) await h.clock.advance(Number(step.slice(1)));
      else if (step.startsWith("completed:")) socket.fire("transcript:completed", { transcription: step.slice(10) });
      else if (step.startsWith("end:")) socket.fire("transcript:end", { rawTranscription: step.slice(4) });
      else if (step === "completed#5") socket.fire("transcript:completed", { transcription: 5 });
      else if (step === "end#null") socket.fire("transcript:end", null);
      else if (step === "ready") socket.fire("provider:ready");
      else socket.fire(step);
      await settle();
    }
    assert.equal(await current(h), want, name);
    if (want !== "pending") {
      assert.equal(h.socket().disconnected, 1, `${name}: socket closed once`);
      assert.ok(h.capture.stopped >= 1 && h.stream.track.stopped >= 1, `${name}: audio released`);
      assert.equal(h.clock.pending(), 0, `${name}: no timer left`);
    }
    if (name.startsWith("stop before ready: ready later")) {
      const chunks = h.socket().chunks();
      assert.deepEqual(chunks.map((c) => [c.body.length, c.isLast]), [[10 * 2048, true]], name);
    }
  }
});

test("start failures and their codes", async () => {
  const rows: [string, Partial<SessionDeps>, string][] = [
    ["offline", { online: () => false }, "error offline"],
    ["permission refused", { openMicrophone: async () => { throw domError("NotAllowedError"); } }, "error permission"],
    ["permission denied (older name)", { openMicrophone: async () => { throw domError("PermissionDeniedError"); } }, "error permission"],
    ["insecure page", { openMicrophone: async () => { throw domError("SecurityError"); } }, "error permission"],
    ["no microphone", { openMicrophone: async () => { throw domError("NotFoundError"); } }, "error microphone"],
    ["undecodable test audio", { openMicrophone: async () => { throw domError("EncodingError"); } }, "error microphone"],
    ["no token", { service: { realtimeToken: async () => { throw new Error("401"); }, route: async () => null } }, "error signed-out"],
    ["empty token", { service: { realtimeToken: async () => "", route: async () => null } }, "error signed-out"],
    ["route refused", { service: { realtimeToken: async () => "t", route: async () => { throw new Error("bad route"); } } }, "error connection"],
    ["socket cannot be made", { connect: () => { throw new Error("no"); } }, "error connection"],
  ];
  for (const [name, over, want] of rows) {
    const h = await started(over);
    assert.equal(await current(h), want, name);
  }
});

test("audio:start, auth and path", async () => {
  const rows: [string, Partial<SessionDeps>, object, object, string][] = [
    ["routed, English, with e-mail", {},
      { inputLanguage: "eng", userEmail: "clinician@tavo.test", transcriptionProvider: "deepgram", postProcessing: false },
      { nativeSessionToken: "token-1", reservationId: "res-1" }, "/socket/b/"],
    ["not routed, Spanish from a promise, no e-mail",
      { email: "", language: Promise.resolve("spa"), service: { realtimeToken: async () => "tk", route: async () => null } },
      { inputLanguage: "spa", transcriptionProvider: "openai", postProcessing: false },
      { nativeSessionToken: "tk" }, "/socket/a/"],
    ["auto-detect", { language: "detect" },
      { inputLanguage: "detect", userEmail: "clinician@tavo.test", transcriptionProvider: "openai", postProcessing: false },
      { nativeSessionToken: "token-1", reservationId: "res-1" }, "/socket/b/"],
  ];
  for (const [name, over, start, auth, path] of rows) {
    const h = await started(over);
    const socket = h.socket();
    assert.deepEqual(socket.options, { path, withCredentials: true, reconnection: false, forceNew: true, auth }, name);
    assert.equal(socket.url, "https://api.tavo.test", name);
    socket.fire("connect");
    assert.deepEqual(socket.emitted, [{ event: "audio:start", args: [start] }], name);
  }
});

test("cancelled while the microphone opens: its tracks stop and nothing connects", async () => {
  let open!: (s: MediaStream) => void;
  const stream = fakeStream();
  const h = harness({ openMicrophone: () => new Promise((resolve) => (open = resolve)) });
  const starting = h.session.start();
  h.session.cancel();
  open(stream);
  await starting;
  assert.equal(stream.track.stopped, 1);
  assert.equal(h.sockets.length, 0);
  assert.equal(await current(h), "error connection");
});

test("chunks: 80,000 bytes or more, merged in order, the last one once", async () => {
  const h = await started();
  const socket = h.socket();
  socket.fire("connect");
  socket.fire("provider:ready");
  for (let i = 0; i < 45; i++) h.capture.frame(i);
  h.session.stop();
  h.session.stop();
  for (let i = 0; i < 3; i++) h.capture.frame(99);
  const chunks = socket.chunks();
  assert.deepEqual(chunks.map((c) => [c.body.length, c.isLast]), [[40960, false], [40960, false], [10240, true]]);
  // frame i holds the value i throughout
  const firsts = chunks.map((c) => [c.body[0], c.body[c.body.length - 1]]);
  assert.deepEqual(firsts, [[0, 19], [20, 39], [40, 44]]);
  assert.ok(chunks.every((c) => c.body instanceof Int16Array));
});

test("pre-ready buffer keeps the newest 10 s; a pause drops audio before ready and sends zeros after", async () => {
  const h = await started();
  const socket = h.socket();
  socket.fire("connect");
  for (let i = 0; i < 200; i++) h.capture.frame(i % 1000);
  h.session.pause();
  for (let i = 0; i < 5; i++) h.capture.frame(7000);
  h.session.resume();
  socket.fire("provider:ready");
  // 117 frames of 2048 samples fit into 240,000 samples: frames 83..199 stay.
  let chunks = socket.chunks();
  assert.deepEqual(chunks.map((c) => c.body.length), [40960, 40960, 40960, 40960, 40960]);
  assert.equal(chunks[0]!.body[0], 83);
  h.session.pause();
  for (let i = 0; i < 3; i++) h.capture.frame(5000);
  h.session.resume();
  h.capture.frame(6000);
  h.session.stop();
  chunks = socket.chunks();
  // 17 buffered frames and 3 paused frames (silence of the same length) fill a chunk; the spoken frame is last
  const [full, last] = chunks.slice(-2) as [{ body: Int16Array; isLast: boolean }, { body: Int16Array; isLast: boolean }];
  assert.deepEqual([full.body.length, full.isLast, last.body.length, last.isLast], [20 * 2048, false, 2048, true]);
  assert.equal(full.body[17 * 2048 - 1], 199);
  assert.ok(full.body.subarray(17 * 2048).every((v) => v === 0));
  assert.ok(last.body.every((v) => v === 6000));
  assert.ok(!chunks.some((c) => c.body.includes(7000)), "audio paused before ready is dropped");
});

test("length cap: 600 s of listening, paused time not counted", async () => {
  const h = await started();
  const socket = h.socket();
  socket.fire("connect");
  await h.clock.advance(5000);
  socket.fire("provider:ready");
  await h.clock.advance(100_000);
  h.session.pause();
  await h.clock.advance(1_000_000);
  h.session.resume();
  h.session.resume();
  await h.clock.advance(499_999);
  assert.ok(!h.calls.includes("cap"));
  await h.clock.advance(1);
  assert.deepEqual(h.calls.filter((c) => c === "cap" || c === "listening"), ["listening", "cap"]);
  assert.equal(h.calls.filter((c) => c === "level 0.000").length, 1, "a pause reports level 0 once");
});

test("level: the peak of the frames, at most every 80 ms", async () => {
  const h = await started();
  const full = 0.25 * 32768;
  const steps: [number, number][] = [[0, 0], [40, full], [80, 100], [120, full / 4], [160, 0]];
  for (const [at, value] of steps) {
    await h.clock.advance(at - h.clock.now);
    h.capture.frame(Math.round(value));
  }
  assert.deepEqual(h.calls, ["level 1.000", "level 0.500"]);
});

test("hand-over: the kept audio and the live stream, which survives the end of the session", async () => {
  const h = await started();
  const socket = h.socket();
  socket.fire("connect");
  socket.fire("provider:ready");
  for (let i = 0; i < 3; i++) h.capture.frame(i + 1);
  h.session.pause();
  h.capture.frame(50);
  h.session.resume();
  h.capture.frame(9);
  const carried = h.session.handOver();
  assert.equal(carried.stream, h.stream);
  assert.equal(h.stream.track.stopped, 0);
  assert.equal(carried.sampleRate, 24_000);
  assert.equal(carried.samples, 4 * 2048);
  assert.deepEqual(carried.chunks.map((c) => c[0]), [1, 2, 3, 9]);
  assert.equal(carried.truncated, false);
  assert.equal(await current(h), "error connection");
  assert.equal(h.capture.stopped, 1);
  assert.equal(socket.disconnected, 1);
});

test("final segments are trimmed and non-empty", async () => {
  const h = await started();
  const socket = h.socket();
  socket.fire("connect");
  socket.fire("provider:ready");
  for (const t of ["  one ", "", "   ", "two"]) socket.fire("transcript:completed", { transcription: t });
  assert.deepEqual(h.session.finalSegments(), ["one", "two"]);
  socket.fire("provider:ready");
  assert.equal(h.calls.filter((c) => c === "listening").length, 1, "a second provider:ready is ignored");
});
