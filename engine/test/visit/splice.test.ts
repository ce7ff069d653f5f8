// The carried-audio splice against a fake audio graph: the kept samples fill one buffer in
// order, the live stream waits behind a delay of their length, a context that is never resumed
// by a page gesture is resumed, and a finish on an audio clock that stands still ends by the
// wall clock.
import { test } from "node:test";
import assert from "node:assert/strict";
import type { AudioApi } from "../../src/audio/audio-api";
import { spliceCarriedAudio } from "../../src/visit/splice";
import { FakeClock } from "../frame/support/fake-clock";
import { fakeStream } from "../dictation/support/fakes";

function fakeAudio() {
  const made: FakeContext[] = [];
  class FakeContext {
    currentTime = 0;
    resumed = 0;
    closed = 0;
    buffer: Float32Array | null = null;
    delaySeconds = -1;
    maxDelay = -1;
    constructor(readonly options: { sampleRate?: number } = {}) {
      made.push(this);
    }
    node() {
      return { connect: () => undefined, disconnect: () => undefined, gain: { value: 1 }, start() {}, stop() {} };
    }
    createBuffer(_channels: number, length: number) {
      this.buffer = new Float32Array(length);
      const data = this.buffer;
      return { getChannelData: () => data };
    }
    createMediaStreamDestination() {
      return { ...this.node(), stream: fakeStream() };
    }
    createBufferSource() {
      return { ...this.node(), buffer: null };
    }
    createGain() {
      return this.node();
    }
    createDelay(max: number) {
      this.maxDelay = max;
      const context = this;
      return { ...this.node(), delayTime: { set value(v: number) { context.delaySeconds = v; } } };
    }
    createMediaStreamSource() {
      return this.node();
    }
    get destination() {
      return this.node();
    }
    async resume() {
      this.resumed += 1;
    }
    async suspend() {}
    async close() {
      this.closed += 1;
    }
  }
  const api = { AudioContext: FakeContext } as unknown as AudioApi;
  return { api, made };
}

test("the kept audio plays first and the live stream follows after its length", () => {
  const { api, made } = fakeAudio();
  const clock = new FakeClock();
  const live = fakeStream();
  const splice = spliceCarriedAudio(
    { chunks: [new Int16Array([16384, -32768]), new Int16Array([8192])], samples: 3, sampleRate: 3, truncated: false },
    live,
    api,
    { sleep: (ms) => new Promise((r) => clock.setTimeout(r, ms)), now: () => clock.now },
  );
  const context = made[0]!;
  assert.deepEqual([...context.buffer!], [0.5, -1, 0.25]);
  assert.equal(context.delaySeconds, 1);
  assert.equal(context.maxDelay, 2);
  assert.equal(splice.carriedMs, 1000);
  assert.equal(context.resumed, 1, "resumed without a page gesture");
  splice.close();
  splice.close();
  assert.deepEqual([context.closed, live.track.stopped], [1, 1]);
});

test("finish ends by the wall clock when the audio clock stands still", async () => {
  const { api } = fakeAudio();
  const clock = new FakeClock();
  const splice = spliceCarriedAudio(
    { chunks: [new Int16Array(10)], samples: 10, sampleRate: 10, truncated: false },
    fakeStream(),
    api,
    { sleep: (ms) => new Promise((r) => clock.setTimeout(r, ms)), now: () => clock.now },
  );
  let done = false;
  let endedAt = -1;
  const finishing = splice.finish().then(() => {
    done = true;
    endedAt = clock.now;
  });
  await clock.advance(1_000);
  assert.equal(done, false, "it waits while the kept audio could still be playing");
  await clock.advance(10_000);
  await finishing;
  assert.equal(done, true);
  // 1.3 s of kept audio and its tail, then at most the slack.
  assert.ok(endedAt >= 1_300 && endedAt <= 3_600, `ended at ${endedAt} ms`);
});
