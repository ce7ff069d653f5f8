import { test } from "node:test";
import assert from "node:assert/strict";
import vm from "node:vm";
import type { AudioApi } from "../../src/audio/audio-api";
import { WORKLET_SOURCE, open_capture } from "../../src/dictation/capture";

interface Posted {
  data: unknown;
  transfer: unknown[];
}

// Runs the worklet's own source with a stand-in of the audio worklet scope.
function workletProcessor() {
  const posted: Posted[] = [];
  const registered: Record<string, new () => { process(i: Float32Array[][], o: Float32Array[][]): boolean }> = {};
  const scope = vm.createContext({
    AudioWorkletProcessor: class {
      port = { postMessage: (data: unknown, transfer: unknown[] = []) => posted.push({ data, transfer }) };
    },
    registerProcessor: (name: string, ctor: never) => (registered[name] = ctor),
  });
  vm.runInContext(WORKLET_SOURCE, scope);
  assert.deepEqual(Object.keys(registered), ["pcm-capture"]);
  return { processor: new registered["pcm-capture"]!(), posted };
}

test("the worklet posts 2048-sample frames of converted samples, buffers moved, and keeps the output awake", () => {
  const { processor, posted } = workletProcessor();
  const outputs: number[] = [];
  for (let block = 0; block < 33; block++) {
    const input = new Float32Array(128).map((_, i) => ((block * 128 + i) % 4 === 0 ? 1 : (block * 128 + i) % 4 === 1 ? -1 : 0.5));
    const output = new Float32Array(128);
    assert.equal(processor.process([[input]], [[output]]), true);
    outputs.push(...output);
  }
  // 33 blocks of 128 = 4224 samples: two full frames
  assert.equal(posted.length, 2);
  for (const p of posted) {
    assert.ok(p.data instanceof ArrayBuffer || Object.prototype.toString.call(p.data) === "[object ArrayBuffer]");
    assert.equal(p.transfer.length, 1);
    assert.equal(p.transfer[0], p.data, "the frame's buffer is transferred, not copied");
    const frame = new Int16Array(p.data as ArrayBuffer);
    assert.equal(frame.length, 2048);
    assert.deepEqual([...frame.slice(0, 4)], [32767, -32768, 16384, 16384]);
  }
  assert.notEqual(posted[0]!.data, posted[1]!.data);
  assert.ok(outputs.every((v, i) => Math.abs(v - (i % 2 === 0 ? 1e-6 : -1e-6)) < 1e-12));
  // no input (a stream that ended): the output still alternates, nothing is posted
  const silent = new Float32Array(4);
  processor.process([[]], [[silent]]);
  assert.equal(posted.length, 2);
  assert.ok(silent.every((v) => Math.abs(v) > 0));
});

class FakeNode {
  connected: unknown[] = [];
  disconnects = 0;
  connect(node: unknown) {
    this.connected.push(node);
    return node;
  }
  disconnect() {
    this.disconnects += 1;
  }
}

function fakeAudio({ worklet = true, moduleFails = false } = {}) {
  const log: string[] = [];
  const contexts: FakeContext[] = [];
  let port: { onmessage: ((e: { data: unknown }) => void) | null } | null = null;
  let processor: (FakeNode & { onaudioprocess: ((e: unknown) => void) | null }) | null = null;
  class FakeContext {
    sampleRate: number;
    destination = new FakeNode();
    closes = 0;
    audioWorklet = worklet
      ? {
          addModule: async (url: string) => {
            log.push(`addModule ${url}`);
            if (moduleFails) throw new Error("refused by the page policy");
          },
        }
      : undefined;
    constructor(options?: AudioContextOptions) {
      this.sampleRate = options?.sampleRate ?? 48_000;
      log.push(`context ${this.sampleRate}`);
      contexts.push(this);
    }
    createMediaStreamSource() {
      return new FakeNode();
    }
    createScriptProcessor(size: number, inputs: number, outputs: number) {
      log.push(`script processor ${size} ${inputs} ${outputs}`);
      processor = Object.assign(new FakeNode(), { onaudioprocess: null });
      return processor;
    }
    resume() {
      log.push("resume");
      return new Promise<void>(() => undefined);
    }
    close() {
      this.closes += 1;
      return Promise.resolve();
    }
  }
  const api: AudioApi = {
    AudioContext: FakeContext as unknown as AudioApi["AudioContext"],
    AudioWorkletNode: class extends FakeNode {
      port = { onmessage: null };
      constructor(_c: unknown, name: string, options: object) {
        super();
        log.push(`worklet node ${name} ${JSON.stringify(options)}`);
        port = this.port;
      }
    } as unknown as AudioApi["AudioWorkletNode"],
    createObjectURL: (blob) => {
      log.push(`url ${(blob as unknown as { type: string }).type}`);
      return "blob:https://prod.tavo.test/1";
    },
    revokeObjectURL: (url) => log.push(`revoke ${url}`),
    makeBlob: (parts, type) => ({ parts, type }) as unknown as Blob,
  };
  return { api, log, contexts, port: () => port, processor: () => processor };
}

test("capture through the worklet: one input and output channel, URL revoked, stop once", async () => {
  const audio = fakeAudio();
  const frames: number[][] = [];
  const capture = await open_capture({} as MediaStream, (f) => frames.push([...f.slice(0, 2)]), audio.api);
  assert.equal(capture.kind, "audio-worklet");
  assert.equal(capture.sampleRate, 24_000);
  assert.deepEqual(audio.log, [
    "context 24000",
    "url application/javascript",
    "addModule blob:https://prod.tavo.test/1",
    'worklet node pcm-capture {"numberOfInputs":1,"numberOfOutputs":1,"outputChannelCount":[1],"channelCount":1,"channelCountMode":"explicit"}',
    "revoke blob:https://prod.tavo.test/1",
    "resume",
  ]);
  audio.port()!.onmessage!({ data: new Int16Array([5, 6, 7]).buffer });
  audio.port()!.onmessage!({ data: "not audio" });
  capture.stop();
  capture.stop();
  audio.port()?.onmessage?.({ data: new Int16Array([8]).buffer });
  assert.deepEqual(frames, [[5, 6]]);
  assert.equal(audio.contexts[0]!.closes, 1);
});

test("capture falls back to a script processor when worklets are missing or refused", async () => {
  for (const [name, options] of [["no worklets", { worklet: false }], ["module refused", { moduleFails: true }]] as const) {
    const audio = fakeAudio(options);
    const frames: number[][] = [];
    const capture = await open_capture({} as MediaStream, (f) => frames.push([...f]), audio.api);
    assert.equal(capture.kind, "script-processor", name);
    assert.ok(audio.log.includes("script processor 8192 1 1"), name);
    if (name === "module refused") assert.ok(audio.log.includes("revoke blob:https://prod.tavo.test/1"), name);
    const output = new Float32Array(4);
    audio.processor()!.onaudioprocess!({
      inputBuffer: { getChannelData: () => new Float32Array([1, -1, 0.5, NaN]) },
      outputBuffer: { getChannelData: () => output },
    });
    assert.deepEqual(frames, [[32767, -32768, 16384, 0]], name);
    assert.deepEqual([...output].map((v) => Math.sign(v)), [1, -1, 1, -1], name);
    capture.stop();
    assert.equal(audio.processor()!.onaudioprocess, null, name);
  }
});
