// The playback-audio feed on a fake audio context: chunks scheduled back to back
// on the audio clock, the restart with a lead after a gap, chunks that are
// dropped (rate 0, bad Base64, an empty or odd one, a rate the context refuses,
// after the end), the finish bounded by the audio clock and by the wall clock,
// one close; and the recorder's routing of the chunks to the feed of its visit.
import { test } from "node:test";
import assert from "node:assert/strict";
import type { AudioApi } from "../../src/audio/audio-api";
import type { PttEvent } from "../../src/frame/ptt-hook";
import { createSystemAudioFeed, decode_pcm16 } from "../../src/visit/feed";
import type { VisitHook } from "../../src/visit/hook";
import { VisitRecorder, type SystemAudioFeed } from "../../src/visit/recorder";
import { FakeClock } from "../frame/support/fake-clock";
import { fakeStream } from "../dictation/support/fakes";

class FakeNode {
  connections: unknown[] = [];
  connect(to: unknown) {
    this.connections.push(to);
  }
}

class FakeContext {
  static made: FakeContext[] = [];
  currentTime = 0;
  closed = 0;
  resumed = 0;
  destination = new FakeNode();
  starts: { at: number; samples: number[]; rate: number; connections: unknown[] }[] = [];
  out = Object.assign(new FakeNode(), { channelCount: 2, channelCountMode: "max", stream: fakeStream() });
  gains: (FakeNode & { gain: { value: number } })[] = [];
  constructor() {
    FakeContext.made.push(this);
  }
  createMediaStreamDestination() {
    return this.out;
  }
  createGain() {
    const gain = Object.assign(new FakeNode(), { gain: { value: 1 } });
    this.gains.push(gain);
    return gain;
  }
  createBuffer(_channels: number, length: number, rate: number) {
    if (rate < 3000) throw new DOMException("rate not supported", "NotSupportedError");
    const data = new Float32Array(length);
    return { length, sampleRate: rate, getChannelData: () => data };
  }
  createBufferSource() {
    const context = this;
    const source = Object.assign(new FakeNode(), {
      buffer: null as null | { sampleRate: number; getChannelData(): Float32Array },
      start(at: number) {
        context.starts.push({ at, samples: [...source.buffer!.getChannelData()], rate: source.buffer!.sampleRate, connections: source.connections });
      },
    });
    return source;
  }
  sources: FakeNode[] = [];
  createMediaStreamSource() {
    const node = new FakeNode();
    this.sources.push(node);
    return node;
  }
  async resume() {
    this.resumed += 1;
  }
  async close() {
    this.closed += 1;
  }
}

const audio = { AudioContext: FakeContext } as unknown as AudioApi;
const pcm = (...values: number[]) => {
  const bytes = Buffer.alloc(values.length * 2);
  values.forEach((v, i) => bytes.writeInt16LE(v, i * 2));
  return bytes.toString("base64");
};
const chunk = (n: number, value = 1000) => pcm(...new Array<number>(n).fill(value));

function feedRig() {
  const clock = new FakeClock();
  const feed = createSystemAudioFeed(audio, {
    sleep: (ms) => new Promise<void>((resolve) => clock.setTimeout(resolve, ms)),
    now: () => clock.now,
  });
  const context = FakeContext.made.at(-1)!;
  return { clock, feed, context };
}

test("decode_pcm16: little-endian 16-bit over 32768, an odd byte ignored, bad Base64 refused", () => {
  assert.deepEqual([...decode_pcm16(pcm(16384, -32768, 32767))!], [0.5, -1, 32767 / 32768]);
  assert.deepEqual([...decode_pcm16(Buffer.from([0x00, 0x40, 0x7f]).toString("base64"))!], [0.5]);
  assert.equal(decode_pcm16("not base64!")!, null);
  assert.equal(decode_pcm16("")!.length, 0);
});

test("the feed's output is mono and keeps the clock running at a whisper", () => {
  const { context } = feedRig();
  assert.equal(context.out.channelCount, 1);
  assert.equal(context.out.channelCountMode, "explicit");
  assert.equal(context.gains[0]!.gain.value, 1e-6);
  assert.deepEqual(context.gains[0]!.connections, [context.destination]);
  assert.equal(context.resumed, 1);
});

test("chunks play back to back; after a gap the feed restarts 0.25 s ahead", () => {
  const { feed, context } = feedRig();
  context.currentTime = 1;
  feed.push(4800, chunk(480)); // 0.1 s
  feed.push(4800, chunk(480));
  feed.push(4800, chunk(480));
  context.currentTime = 1.5; // the queue ends at 1.55: still ahead enough
  feed.push(4800, chunk(480));
  context.currentTime = 1.64; // it ends at 1.65, less than 0.02 ahead: run dry
  feed.push(4800, chunk(480));
  feed.push(4800, chunk(480));
  const at = context.starts.map((s) => Math.round(s.at * 1000) / 1000);
  assert.deepEqual(at, [1.25, 1.35, 1.45, 1.55, 1.89, 1.99]);
  assert.ok(context.starts.every((s) => s.connections.includes(context.out) && s.connections.includes(context.gains[0])));
  assert.equal(context.starts[0]!.samples[0], 1000 / 32768);
});

test("dropped chunks leave the feed going", () => {
  const { feed, context } = feedRig();
  for (const [rate, text] of [
    [0, chunk(10)], [-48000, chunk(10)], [Number.NaN, chunk(10)], [48000, "@@@"], [48000, ""],
    [19, chunk(1)], [48000, Buffer.from([1]).toString("base64")],
  ] as const) feed.push(rate, text);
  assert.equal(context.starts.length, 0);
  feed.push(48000, chunk(4800));
  assert.equal(context.starts.length, 1);
  feed.end();
  feed.push(48000, chunk(4800));
  assert.equal(context.starts.length, 1, "nothing after the end");
});

test("mix joins the microphone into the output; close once stops both and the context", () => {
  const { feed, context } = feedRig();
  const mic = fakeStream();
  assert.equal(feed.mix(mic), context.out.stream);
  assert.deepEqual(context.sources[0]!.connections, [context.out, context.gains[0]]);
  feed.close();
  feed.close();
  assert.equal(mic.track.stopped, 1);
  assert.equal(context.out.stream.track.stopped, 1);
  assert.equal(context.closed, 1);
  feed.push(48000, chunk(4800));
  assert.equal(context.starts.length, 0);
});

test("finish waits for the audio clock to reach the queue's end, at most a second ahead", async () => {
  const { feed, context, clock } = feedRig();
  feed.push(4800, chunk(4800)); // 1 s from 0.25
  let done = false;
  const finished = feed.finish().then(() => void (done = true));
  for (let t = 0; t < 0.95; t += 0.1) {
    await clock.advance(100);
    context.currentTime += 0.1;
  }
  assert.equal(done, false, "the clock is not yet at min(next, now + 1 s)");
  context.currentTime = 1;
  await clock.advance(150);
  await finished;
  assert.equal(done, true);
});

test("finish of a stalled audio clock ends by the wall clock", async () => {
  const { feed, clock } = feedRig();
  feed.push(48000, chunk(48000));
  let done = false;
  const finished = feed.finish().then(() => void (done = true));
  await clock.advance(2_500);
  assert.equal(done, false);
  await clock.advance(1_000);
  await finished;
  assert.equal(done, true);
});

// The recorder with a fake hook and fake feeds: which visit's chunks reach which feed.
function routingRig() {
  const clock = new FakeClock();
  const events: PttEvent[] = [];
  const feeds: { pushes: [number, string][]; ended: number; finished: number; closed: number; mixed: number }[] = [];
  let startFails = false;
  const hook = {
    version: 1,
    setup: async () => ({}),
    setMicrophone() {},
    setNoteLanguage: async () => true,
    start: async () => {
      if (startFails) throw new Error("storage");
      return { id: `cap-${feeds.length}`, stream: null, fellBack: false };
    },
    pause() {},
    resume() {},
    discard: async () => undefined,
    stop: async () => undefined,
    upload: () => ({ state: "failed", retrying: false }),
    note: async () => ({}),
  } as unknown as VisitHook;
  const recorder = new VisitRecorder({
    hook: () => hook,
    emit: (event) => events.push(event),
    sleep: (ms) => new Promise<void>((resolve) => clock.setTimeout(resolve, ms)),
    now: () => clock.now,
    locale: () => null,
    openMicrophone: async () => ({ stream: fakeStream(), fellBack: false }),
    openDictationMicrophone: async () => ({ stream: fakeStream(), fellBack: false }),
    meter: () => () => undefined,
    splice: () => {
      throw new Error("no carried audio here");
    },
    createFeed: () => {
      const record = { pushes: [] as [number, string][], ended: 0, finished: 0, closed: 0, mixed: 0 };
      feeds.push(record);
      const feed: SystemAudioFeed = {
        push: (rate, text) => void record.pushes.push([rate, text]),
        end: () => void (record.ended += 1),
        mix: (stream) => ((record.mixed += 1), stream),
        finish: async () => void (record.finished += 1),
        close: () => void (record.closed += 1),
      };
      return feed;
    },
  });
  const run = (command: Record<string, unknown>) => recorder.run({ type: String(command.type), ...command });
  return { recorder, feeds, events, run, failStarts: () => void (startFails = true) };
}

const virtual = (id: number, system = true, audioType = "virtual") =>
  ({ type: "visitStart", id, microphone: null, audio: audioType, system, echoCancellation: false });

test("a feed only for a virtual visit with playback audio; its chunks and end only for its id", async () => {
  const r = routingRig();
  await r.run(virtual(1, false));
  await r.run({ type: "visitDiscard", id: 1 });
  await r.run(virtual(2, true, "phone"));
  await r.run({ type: "visitDiscard", id: 2 });
  assert.equal(r.feeds.length, 0);

  await r.run(virtual(3));
  assert.equal(r.feeds.length, 1);
  assert.equal(r.feeds[0]!.mixed, 1, "the microphone goes through the feed");
  await r.run({ type: "visitSystemAudio", id: 3, rate: 48000, pcm: "AAA=" });
  await r.run({ type: "visitSystemAudio", id: 4, rate: 48000, pcm: "AAA=" });
  await r.run({ type: "visitSystemAudio", id: 3, rate: "48000", pcm: "AAA=" });
  await r.run({ type: "visitSystemAudioEnd", id: 4 });
  assert.deepEqual(r.feeds[0]!.pushes, [[48000, "AAA="]]);
  assert.equal(r.feeds[0]!.ended, 0);
  await r.run({ type: "visitSystemAudioEnd", id: 3 });
  assert.equal(r.feeds[0]!.ended, 1);

  await r.run({ type: "visitStop", id: 3, template: "soap", consent: true, examination: "Virtual" });
  assert.equal(r.feeds[0]!.finished, 1, "the stop lets the queued call audio play out");
  assert.equal(r.feeds[0]!.closed, 1);
  await r.run({ type: "visitSystemAudio", id: 3, rate: 48000, pcm: "AAA=" });
  assert.equal(r.feeds[0]!.pushes.length, 1, "nothing after the stop");
});

test("the feed is closed by a discard, a failed start and the next start", async () => {
  const r = routingRig();
  await r.run(virtual(1));
  await r.run({ type: "visitDiscard", id: 1 });
  assert.equal(r.feeds[0]!.closed, 1);

  await r.run({ ...virtual(2), type: "visitStart" });
  await r.run(virtual(3)); // busy: the second start is refused...
  assert.equal(r.feeds.length, 2, "...before it builds a feed");
  await r.run({ type: "visitDiscard", id: 2 });
  assert.equal(r.feeds[1]!.closed, 1);

  r.failStarts();
  await r.run(virtual(4));
  assert.equal(r.feeds[2]!.closed, 1);
  assert.deepEqual(r.events.at(-1), { type: "visitError", id: 4, code: "storage" });
  await r.run({ type: "visitSystemAudio", id: 4, rate: 48000, pcm: "AAA=" });
  assert.equal(r.feeds[2]!.pushes.length, 0);
});
