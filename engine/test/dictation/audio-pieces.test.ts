import { test } from "node:test";
import assert from "node:assert/strict";
import { KeptAudio } from "../../src/audio/kept-audio";
import { list_microphones, open_microphone, DICTATION_PROCESSING } from "../../src/audio/microphones";
import { floatToPcm16, toPcm16 } from "../../src/audio/pcm";
import { visitModeFor } from "../../src/audio/visit-mode";
import { PcmAccumulator } from "../../src/dictation/pcm-accumulator";
import { mergeSegments } from "../../src/dictation/segments";
import { domError } from "./support/fakes";

test("float to 16-bit conversion", () => {
  const rows: [number, number][] = [
    [-1, -32768], [1, 32767], [0.5, 16384], [-0.5, -16384], [0, 0],
    [NaN, 0], [2, 32767], [-7, -32768], [1e-6, 0], [-1e-6, 0],
  ];
  for (const [input, want] of rows) assert.equal(floatToPcm16(input), want, String(input));
  assert.deepEqual([...toPcm16(new Float32Array([-1, 1, 0.5, NaN]))], [-32768, 32767, 16384, 0]);
});

test("PcmAccumulator: threshold in bytes, merged in order, reset", () => {
  const acc = new PcmAccumulator(8);
  acc.addPcm(new Int16Array([1, 2]));
  acc.addPcm(new Int16Array([]));
  assert.equal(acc.isReadyToSend, false);
  acc.addPcm(new Int16Array([3, 4, 5]));
  assert.equal(acc.isReadyToSend, true);
  assert.deepEqual([...acc.merged()], [1, 2, 3, 4, 5]);
  acc.reset();
  assert.equal(acc.isReadyToSend, false);
  assert.deepEqual([...acc.merged()], []);
  assert.equal(new PcmAccumulator().thresholdBytes, 80_000);
});

test("merging segments with the raw transcription", () => {
  const rows: [string, string[], string, string[]][] = [
    ["no raw words", ["a b", " "], "   ", ["a b"]],
    ["no segments", [], "  raw   words ", ["raw words"]],
    ["raw repeats the segments", ["chest", "clear"], "chest clear", ["chest", "clear"]],
    ["raw adds words after the segments", ["chest", "clear"], "chest clear no effusion", ["chest", "clear", "no effusion"]],
    ["raw differs and has more words", ["chess clear"], "chest is clear", ["chest is clear"]],
    ["raw differs with as many words", ["chess clear"], "chest clear", ["chess clear"]],
    ["raw is shorter than the segments", ["one two three"], "one two", ["one two three"]],
    ["case counts", ["Chest"], "chest more", ["chest more"]],
  ];
  for (const [name, segments, raw, want] of rows) assert.deepEqual(mergeSegments(segments, raw), want, name);
});

test("KeptAudio keeps 178 s at the rate and marks the cut", () => {
  const rate = 1000;
  const kept = new KeptAudio();
  const frame = new Int16Array(30_000).fill(3);
  for (let i = 0; i < 6; i++) kept.push(frame, rate);
  assert.equal(kept.samples, 178_000);
  assert.equal(kept.truncated, true);
  frame.fill(9);
  assert.equal(kept.chunks[0]![0], 3, "a copy is kept");
  const taken = kept.take(rate);
  assert.deepEqual([taken.samples, taken.sampleRate, taken.truncated, taken.chunks.length], [178_000, rate, true, 6]);
  assert.equal(taken.chunks[5]!.length, 28_000);
  assert.deepEqual([kept.samples, kept.truncated, kept.chunks.length], [0, false, 0]);
  const exact = new KeptAudio();
  exact.push(new Int16Array(178), 1);
  exact.push(new Int16Array(0), 1);
  assert.equal(exact.truncated, false, "an empty frame at the limit cuts nothing");
  exact.push(new Int16Array(1), 1);
  assert.equal(exact.truncated, true);
});

function device(kind: string, deviceId: string, label: string): MediaDeviceInfo {
  return { kind, deviceId, label, groupId: "" } as MediaDeviceInfo;
}

test("list_microphones", async () => {
  const storage = new Map<string, string>();
  const store = {
    getItem: (k: string) => storage.get(k) ?? null,
    setItem: (k: string, v: string) => void storage.set(k, v),
    removeItem: (k: string) => void storage.delete(k),
  };
  const rows: [string, MediaDeviceInfo[] | "throws", string | null, object][] = [
    ["only pseudo devices", [device("audioinput", "default", "Default - Built-in Audio"), device("audioinput", "communications", "Comms")], null,
      { microphones: [], microphone: null, defaultLabel: "Built-in Audio" }],
    ["labels and positions", [
      device("audioinput", "default", "DEFAULT-USB Mic"), device("audiooutput", "spk", "Speaker"), device("audioinput", "", "hidden"),
      device("audioinput", "a1", "  USB Mic "), device("audioinput", "a2", ""),
    ], "a2", { microphones: [{ id: "a1", label: "USB Mic" }, { id: "a2", label: "Microphone 2" }], microphone: "a2", defaultLabel: "USB Mic" }],
    ["no default entry: the first microphone", [device("audioinput", "a1", "Headset")], null,
      { microphones: [{ id: "a1", label: "Headset" }], microphone: null, defaultLabel: "Headset" }],
    ["device list unreadable", "throws", null, { microphones: [], microphone: null, defaultLabel: null }],
  ];
  for (const [name, devices, chosen, want] of rows) {
    storage.clear();
    if (chosen) storage.set("tavo.recordingMicrophone", chosen);
    const media = {
      enumerateDevices: async () => {
        if (devices === "throws") throw new Error("no");
        return devices;
      },
      getUserMedia: async () => ({}) as MediaStream,
    };
    assert.deepEqual(await list_microphones(media, store), want, name);
  }
});

test("open_microphone: exact device, ideal pseudo devices, fallback to the default", async () => {
  const rows: [string, string | null, string[], object[], boolean | string][] = [
    ["default device", null, [], [{ ...DICTATION_PROCESSING }], false],
    ["chosen device", "a1", [], [{ ...DICTATION_PROCESSING, deviceId: { exact: "a1" } }], false],
    ["pseudo device", "communications", [], [{ ...DICTATION_PROCESSING, deviceId: { ideal: "communications" } }], false],
    ["chosen device gone", "a1", ["OverconstrainedError"], [{ ...DICTATION_PROCESSING, deviceId: { exact: "a1" } }, { ...DICTATION_PROCESSING }], true],
    ["chosen device busy", "a1", ["NotReadableError"], [{ ...DICTATION_PROCESSING, deviceId: { exact: "a1" } }, { ...DICTATION_PROCESSING }], true],
    ["permission is no reason to fall back", "a1", ["NotAllowedError"], [{ ...DICTATION_PROCESSING, deviceId: { exact: "a1" } }], "NotAllowedError"],
    ["default device missing", null, ["NotFoundError"], [{ ...DICTATION_PROCESSING }], "NotFoundError"],
  ];
  for (const [name, deviceId, failures, asked, want] of rows) {
    const seen: object[] = [];
    const left = [...failures];
    const stream = {} as MediaStream;
    const media = {
      enumerateDevices: async () => [],
      getUserMedia: async (c?: MediaStreamConstraints) => {
        seen.push(c!.audio as object);
        const failure = left.shift();
        if (failure) throw domError(failure);
        return stream;
      },
    };
    const got = await open_microphone(media, { deviceId, processing: DICTATION_PROCESSING }).then(
      (r) => (assert.equal(r.stream, stream, name), r.fellBack),
      (e: Error) => e.name,
    );
    assert.equal(got, want, name);
    assert.deepEqual(seen, asked, name);
  }
});

test("visit mode", () => {
  const rows: [boolean, boolean, string[], boolean][] = [
    [false, true, ["desktop-visit"], false],
    [true, true, [], true],
    [true, false, ["desktop-visit"], true],
    [true, false, ["radiology-dictation"], false],
  ];
  for (const [hookPresent, staging, earlyAccess, want] of rows) {
    assert.equal(visitModeFor({ hookPresent, staging, earlyAccess }), want, JSON.stringify({ hookPresent, staging, earlyAccess }));
  }
});
