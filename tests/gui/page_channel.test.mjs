// The page side of the framework in the real web view, through tavo-page-channel-probe:
// local pages served from a test-only page table under their policy, the command channel's
// permission check by window and document, and the refusal of a call that the old document
// sends while native code navigates. Runs inside tests/gui/session.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import { artefactPath, requiredBinary, service } from './lib/index.mjs';

const CHECKS = [
  'local-page-ran', 'tokens-applied', 'os-marker', 'logo-served', 'nothing-from-network',
  'inline-script-blocked', 'policy-element-first-in-head', 'third-origin-refused', 'web-app-origin-allowed',
  'allowed-call-answered', 'refused-call-text', 'page-event-heard', 'old-document-refused',
  'service-page-loaded', 'service-page-receive-note', 'service-page-save-settings-refused',
  'other-host-loaded', 'other-host-receive-note-refused',
];

function runProbe(file, timeoutMs) {
  return new Promise((resolve) => {
    execFile(file, [], { timeout: timeoutMs, maxBuffer: 16 << 20 }, (error, stdout, stderr) => {
      resolve({ code: error ? (error.killed ? `killed after ${timeoutMs} ms` : error.code) : 0, stdout, stderr });
    });
  });
}

test('local pages, their policy and the command channel in the real web view', async () => {
  const probe = requiredBinary('TAVO_PAGE_CHANNEL_PROBE_BIN', 'tavo-page-channel-probe');
  // Holds the service page back long enough for the old document to send and be answered.
  await service.addRule({ host: 'prod.tavo.test', path: '/slow-page', delayMs: 3000 });
  await service.clearRequests();

  const r = await runProbe(probe, 120000);
  fs.writeFileSync(`${artefactPath('page-channel-probe')}.log`, `exit ${r.code}\n--- stdout\n${r.stdout}--- stderr\n${r.stderr}`);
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

  // The network saw only what the probe asked for on purpose: no file of a local page, and
  // nothing that the page policy refused.
  const seen = (await service.requests()).map((q) => `${q.method} ${q.host}${q.path}`)
    .filter((q) => !q.endsWith('/favicon.ico'));
  assert.deepEqual([...new Set(seen)].sort(),
    ['GET api.tavo.test/probe', 'GET prod.tavo.test/', 'GET prod.tavo.test/slow-page']);
  assert.equal(r.code, 0, why);
});
