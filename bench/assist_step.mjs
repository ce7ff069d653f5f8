// EMR Assist's "step" request with a 2 MiB PNG (the largest the service takes): from
// assist_bridge_request through the web view's script evaluation, the engine, the page's
// fetch to the stand-in and back through assist_event to the waiting thread
// (tests/gui/tavo-assist-probe), against a node HTTPS client posting the same body to the
// same route with the same session cookie, keeping its connection as the web view does.
// Medians over many requests, the two taken in turn, inside a GUI test session (bench/run
// provides it).
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { startLineProbe } from './lib/line-probe.mjs';

const build = process.env.TAVO_BUILD_DIR ?? path.join(import.meta.dirname, '..', 'build', 'test');
const probeBin = process.env.TAVO_ASSIST_PROBE_BIN ?? path.join(build, 'tests', 'gui', 'tavo-assist-probe');
const runs = Number(process.env.BENCH_STEPS ?? 30);
const warmup = 3;
const PNG_BYTES = 2 * 1024 * 1024;

if (!fs.existsSync(probeBin)) throw new Error(`assist step bench: ${probeBin} is missing; build the test tree first`);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const { next, send, quit } = startLineProbe(probeBin, 'assist step bench');

const agent = new https.Agent({ keepAlive: true, maxSockets: 1 });
function request(url, { method = 'GET', headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = https.request(url, { method, headers, agent }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString() }));
      res.on('error', reject);
    });
    req.on('error', reject);
    req.end(body);
  });
}

try {
  const ready = await next();
  if (!ready.ready) throw new Error(`the probe's page did not get the engine: ${JSON.stringify(ready)}`);
  const { body } = await send('step-body', { bytes: PNG_BYTES });
  const text = JSON.stringify(body);
  const home = await request('https://prod.tavo.test/');
  const cookie = String(home.headers['set-cookie']?.[0] ?? '').split(';')[0];
  const headers = {
    cookie, origin: 'https://prod.tavo.test', accept: 'application/json', 'content-type': 'application/json',
    'content-length': Buffer.byteLength(text),
  };

  const desktop = [];
  const reference = [];
  for (let i = 0; i < runs + warmup; i += 1) {
    const timed = await send('step-bench', { bytes: PNG_BYTES, runs: 1 });
    if (!timed.ms) throw new Error(`the step request failed: ${JSON.stringify(timed)}`);
    const start = performance.now();
    const answer = await request('https://api.tavo.test/api/v2/emr-assist/step', { method: 'POST', headers, body: text });
    const took = performance.now() - start;
    if (answer.status !== 200) throw new Error(`the node client's step got ${answer.status}: ${answer.body}`);
    if (i >= warmup) {
      desktop.push(timed.ms[0]);
      reference.push(took);
    }
  }
  const ratios = desktop.map((a, i) => a / reference[i]);
  console.log(`assist step (2 MiB PNG): desktop through the engine ${median(desktop).toFixed(1)} ms, ` +
    `node HTTPS client ${median(reference).toFixed(1)} ms (median of ${runs} each), ratio median ` +
    `${median(ratios).toFixed(2)} (min ${Math.min(...ratios).toFixed(2)}, max ${Math.max(...ratios).toFixed(2)})`);
} finally {
  quit();
  agent.destroy();
}
