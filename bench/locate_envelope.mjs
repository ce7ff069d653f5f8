// Send to EMR's locate request with a 3 MiB JPEG (the most the service takes) against one with
// 1 KiB: from emr_bridge_request through the web view's script evaluation, the engine, the
// page's fetch to the stand-in (which checks the body against the contract and answers a fixed
// result at once) and back through emr_event to the waiting thread (tests/gui/tavo-locate-bench).
// Medians over many requests, the two sizes taken in turn, inside a GUI test session (bench/run
// provides it).
import fs from 'node:fs';
import path from 'node:path';
import { startLineProbe } from './lib/line-probe.mjs';

const build = process.env.TAVO_BUILD_DIR ?? path.join(import.meta.dirname, '..', 'build', 'test');
const probeBin = process.env.TAVO_LOCATE_BENCH_BIN ?? path.join(build, 'tests', 'gui', 'tavo-locate-bench');
const runs = Number(process.env.BENCH_LOCATES ?? 20);
const warmup = 2;
const LARGE = 3 * 1024 * 1024;
const SMALL = 1024;

if (!fs.existsSync(probeBin)) throw new Error(`locate envelope bench: ${probeBin} is missing; build the test tree first`);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const RESULT = {
  decision: 'proceed', stops: [],
  patient: { name: null, dateOfBirth: null, healthCard: null, confidence: 0.9 },
  match: { name: 'unknown', dateOfBirth: 'unknown', healthCard: 'unknown' },
  layout: 'separate_fields',
  targets: [{ key: 'plan', action: 'copy', reason: 'NOT_FOUND', fieldLabel: null, kind: 'multi_line', box: null, click: null, hasExistingText: false, confidence: 0 }],
  durationMs: 1,
};
const control = await fetch(`${process.env.TAVO_SERVICE_CONTROL}/emr/answers/locate`, {
  method: 'PUT', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ json: RESULT }),
});
if (!control.ok) throw new Error(`locate envelope bench: the stand-in took no fixed answer (${control.status})`);

const { next, send, quit } = startLineProbe(probeBin, 'locate envelope bench');

try {
  const ready = await next();
  if (!ready.ready) throw new Error(`the probe's page did not get the engine: ${JSON.stringify(ready)}`);
  const large = [];
  const small = [];
  for (let i = 0; i < runs + warmup; i += 1) {
    const a = await send('locate-bench', { bytes: LARGE, runs: 1 });
    const b = await send('locate-bench', { bytes: SMALL, runs: 1 });
    if (!a.ms || !b.ms) throw new Error(`a locate request failed: ${JSON.stringify(a.ms ? b : a)}`);
    if (i >= warmup) {
      large.push(a.ms[0]);
      small.push(b.ms[0]);
    }
  }
  console.log(`locate through the envelope: 3 MiB JPEG ${median(large).toFixed(1)} ms, 1 KiB ${median(small).toFixed(1)} ms ` +
    `(median of ${runs} each), ratio ${(median(large) / median(small)).toFixed(2)}`);
} finally {
  quit();
  // Back to the locator for whatever runs next in this session.
  await fetch(`${process.env.TAVO_SERVICE_CONTROL}/emr`, { method: 'DELETE' });
}
