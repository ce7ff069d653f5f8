// The page engine's template-choice tables, run once in the embedded web engine
// (Qt's Chromium, where the engine runs in the product) through tavo-webview-run.
// Runs inside tests/gui/session; bundles engine/test/webview/tables.ts fresh each run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { artefactPath, requiredBinary, sessionEnv } from './lib/index.mjs';

function engineDir() {
  const dir = process.env.TAVO_ENGINE_DIR;
  assert.ok(dir, 'TAVO_ENGINE_DIR is not set: the engine package folder (ctest sets it)');
  assert.ok(fs.existsSync(path.join(dir, 'node_modules', 'esbuild')),
    `the engine's packages are missing in ${dir} (run scripts/setup)`);
  return dir;
}

// Resolves with {code, stdout, stderr}; never rejects on a non-zero exit.
function runFile(file, args, timeoutMs) {
  return new Promise((resolve) => {
    execFile(file, args, { timeout: timeoutMs, maxBuffer: 16 << 20 }, (error, stdout, stderr) => {
      resolve({ code: error ? (error.killed ? `killed after ${timeoutMs} ms` : error.code) : 0, stdout, stderr });
    });
  });
}

// The rows the page must run: counted from the data, not from the bundle.
function pickRowCount(dir) {
  const cases = JSON.parse(fs.readFileSync(path.join(dir, 'test', 'templates', 'pick-cases.json'), 'utf8'));
  return cases.groups.reduce((n, g) => n + g.rows.length, 0);
}

test('the template-choice rows pass in the embedded web engine', async () => {
  const { TAVO_SESSION_DIR } = sessionEnv();
  const runner = requiredBinary('TAVO_WEBVIEW_RUN_BIN', 'tavo-webview-run');
  const dir = engineDir();
  const bundle = path.join(TAVO_SESSION_DIR, 'webview-tables.js');

  const built = await runFile(process.execPath,
    [path.join(dir, 'scripts', 'build-webview-tables.mjs'), '--out', bundle], 60000);
  assert.equal(built.code, 0, `bundling the tables failed:\n${built.stderr}${built.stdout}`);

  const r = await runFile(runner, [bundle, '--deadline', '90'], 120000);
  fs.writeFileSync(`${artefactPath('webview-run')}.log`, `exit ${r.code}\n--- stdout\n${r.stdout}--- stderr\n${r.stderr}`);
  const lines = r.stdout.split('\n');
  const failures = lines.filter((l) => l.startsWith('FAIL '));
  const done = lines.map((l) => /^WEBVIEW-DONE (\d+) (\d+)$/.exec(l)).find(Boolean);
  const why = `exit ${r.code}\n${failures.join('\n')}\nstderr (last lines):\n${r.stderr.split('\n').slice(-15).join('\n')}`;
  assert.ok(done, `no WEBVIEW-DONE line: ${why}\nstdout:\n${r.stdout}`);
  assert.deepEqual(failures, []);
  assert.equal(Number(done[1]), 0, why);
  assert.equal(r.code, 0, why);

  const expected = pickRowCount(dir);
  assert.ok(expected > 0, 'pick-cases.json holds no rows');
  assert.equal(Number(done[2]), expected, 'the page ran another number of rows than pick-cases.json holds');

  // The rows ran in the engine Qt embeds, and that engine is not older than the
  // bundles' target.
  const chromium = lines.map((l) => /^WEBVIEW-CHROMIUM (\d+)\.[\d.]+$/.exec(l)).find(Boolean);
  const agent = lines.map((l) => /^WEBVIEW-AGENT .* Chrome\/(\d+)\.[\d.]+ /.exec(l)).find(Boolean);
  assert.ok(chromium && agent, `no engine version lines:\n${r.stdout}`);
  assert.match(agent[0], /QtWebEngine\//);
  assert.equal(agent[1], chromium[1], 'the page is not the embedded engine');
  assert.ok(Number(chromium[1]) >= 102, `Chromium ${chromium[1]} is older than the bundles' target chrome102`);
});

test('the runner reports a failing script, an uncaught error and a silent script', async () => {
  const { TAVO_SESSION_DIR } = sessionEnv();
  const runner = requiredBinary('TAVO_WEBVIEW_RUN_BIN', 'tavo-webview-run');
  const rows = [
    { name: 'failures', script: 'console.log("FAIL one"); console.log("WEBVIEW-DONE 1 3");', code: 1, out: 'FAIL one' },
    { name: 'clean', script: 'console.log("WEBVIEW-DONE 0 3");', code: 0, out: 'WEBVIEW-DONE 0 3' },
    { name: 'uncaught', script: 'console.log("before"); null.x;', code: 2, out: 'before' },
    // a syntax error: nothing of the script runs
    { name: 'unparsable', script: 'console.log("WEBVIEW-DONE 0 1"); let = = 1;', code: 2 },
    { name: 'malformed', script: 'console.log("WEBVIEW-DONE many");', code: 2 },
    { name: 'silent', script: 'console.log("no end");', code: 3, out: 'no end', deadline: '5' },
  ];
  for (const row of rows) {
    const file = path.join(TAVO_SESSION_DIR, `${row.name}.js`);
    fs.writeFileSync(file, row.script);
    const r = await runFile(runner, [file, '--deadline', row.deadline ?? '60'], 90000);
    assert.equal(r.code, row.code, `${row.name}: ${r.stdout}${r.stderr.split('\n').slice(-10).join('\n')}`);
    if (row.out) assert.ok(r.stdout.split('\n').includes(row.out), `${row.name}: ${r.stdout}`);
    if (row.name === 'unparsable') assert.ok(!r.stdout.includes('WEBVIEW-DONE'), r.stdout);
  }
  const missing = await runFile(runner, [path.join(TAVO_SESSION_DIR, 'no-such.js')], 30000);
  assert.equal(missing.code, 2, missing.stderr);
  assert.match(missing.stderr, /cannot read/);
});
