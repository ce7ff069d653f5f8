// The page engine with the real framework and request envelope, through tavo-engine-probe:
// hooks on a web-app page only, answers by id through emr_event and assist_event, the
// maintenance report, the one-time tray hint, a request refused for another service host, and
// the deadline on a web-app page without the engine.
// Runs inside tests/gui/session.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import { artefactPath, requiredBinary, service } from './lib/index.mjs';

const CHECKS = [
  'hooks-installed-and-fixed', 'second-evaluation-changes-nothing', 'emr-request-answered', 'emr-answer-by-id',
  'assist-request-answered', 'maintenance-reported', 'tray-hint-once', 'no-engine-on-other-host',
  'refused-on-other-host', 'unanswered-request',
];

function runProbe(file, timeoutMs) {
  return new Promise((resolve) => {
    execFile(file, [], { timeout: timeoutMs, maxBuffer: 16 << 20 }, (error, stdout, stderr) => {
      resolve({ code: error ? (error.killed ? `killed after ${timeoutMs} ms` : error.code) : 0, stdout, stderr });
    });
  });
}

test('the engine in the main window, reached through the real envelope', async () => {
  const probe = requiredBinary('TAVO_ENGINE_PROBE_BIN', 'tavo-engine-probe');
  await service.clearRequests();

  const r = await runProbe(probe, 120000);
  fs.writeFileSync(`${artefactPath('engine-probe')}.log`, `exit ${r.code}\n--- stdout\n${r.stdout}--- stderr\n${r.stderr}`);
  const results = new Map();
  for (const line of r.stdout.split('\n')) {
    const m = /^CHECK (\S+) (PASS|FAIL) ?(.*)$/.exec(line);
    if (m) results.set(m[1], { pass: m[2] === 'PASS', detail: m[3] });
  }
  const why = `exit ${r.code}\nstdout:\n${r.stdout}\nstderr (last lines):\n${r.stderr.split('\n').slice(-20).join('\n')}`;
  for (const name of CHECKS) {
    const result = results.get(name);
    assert.ok(result, `check ${name} did not run: ${why}`);
    assert.ok(result.pass, `check ${name} failed: ${result.detail}`);
  }
  assert.match(r.stdout, /^PROBE-DONE 0 \d+$/m, why);

  // The maintenance read went out from the web-app page without the session cookie the page had.
  const reads = await service.requests({ host: 'api.tavo.test', path: '/api/v2/maintenance', method: 'GET' });
  assert.ok(reads.length >= 1, 'the engine read the maintenance switch');
  for (const read of reads) {
    assert.equal(read.headers.origin, 'https://prod.tavo.test');
    assert.equal(read.headers.cookie, undefined, 'the maintenance read goes without cookies');
  }
  const page = await service.requests({ host: 'prod.tavo.test', path: '/engine-probe' });
  assert.equal(page.length, 1);
  assert.equal(r.code, 0, why);
});
