// The dictation's pure pieces as others load them: the built dictation.mjs.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

test("dictation.mjs carries the conversion, the chunk store, the level and the merge", async () => {
  const out = mkdtempSync(join(tmpdir(), "tavo-dictation-mjs-"));
  try {
    const { bundle } = await import(pathToFileURL(join(process.cwd(), "build.mjs")).href);
    await bundle({ outDir: out, libDir: out });
    const m = await import(pathToFileURL(join(out, "dictation.mjs")).href);
    assert.deepEqual([-1, 1, 0.5, NaN].map(m.floatToPcm16), [-32768, 32767, 16384, 0]);
    const acc = new m.PcmAccumulator();
    acc.addPcm(new Int16Array(39_999));
    assert.equal(acc.isReadyToSend, false);
    acc.addPcm(new Int16Array([7]));
    assert.equal(acc.isReadyToSend, true);
    assert.equal(acc.merged()[39_999], 7);
    const level = new m.LevelStep();
    const loud = new Int16Array(2048).fill(8192);
    assert.deepEqual([level.step(loud, 0), level.step(loud, 80)], [null, 1]);
    assert.deepEqual(m.mergeSegments(["chest", "clear"], "chest clear no effusion"), ["chest", "clear", "no effusion"]);
    assert.equal(m.joinTranscript(["  a ", "b  c"]), "a b c");
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
});
