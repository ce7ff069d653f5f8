// One update cycle of the real framework port against the stand-in: the manifest and the
// signed download over HTTPS (the session's test authority), the minisign check against a
// key pair that Debian's minisign makes here, and the whole-request deadline against a
// server that trickles. The test build has no update channel, so a probe runs the cycle
// with the endpoint given here.
//   tests/gui/session node --test tests/gui/update.test.mjs
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { service } from './lib/index.mjs';
import { requiredBinary, sessionEnv } from './lib/session.mjs';

const run = promisify(execFile);
const HOST = 'updates.tavo.test';
const MANIFEST = `https://${HOST}/latest.json`;
const DOWNLOAD_PATH = '/0.2.54/tavo-desktop';
const PROGRAM = Buffer.concat([Buffer.from('\x7fELF'), Buffer.alloc(40000, 7)]);

let folder;
const keys = {};

async function makeKey(name) {
  const dir = path.join(folder, name);
  fs.mkdirSync(dir);
  await run('minisign', ['-G', '-W', '-p', path.join(dir, 'key.pub'), '-s', path.join(dir, 'key.sec')]);
  return { dir, pub: fs.readFileSync(path.join(dir, 'key.pub')).toString('base64') };
}

async function sign(key, bytes, trusted) {
  const file = path.join(key.dir, 'payload');
  fs.writeFileSync(file, bytes);
  fs.rmSync(`${file}.minisig`, { force: true });
  await run('minisign', ['-S', '-s', path.join(key.dir, 'key.sec'), '-m', file, '-t', trusted]);
  return fs.readFileSync(`${file}.minisig`).toString('base64');
}

function manifest(version, signature, url = `https://${HOST}${DOWNLOAD_PATH}`) {
  return { version, notes: '', pub_date: '2026-12-31T00:00:00Z', platforms: { 'linux-x86_64': { url, signature } } };
}

async function serve(manifestJson, bytes) {
  await service.clearRules();
  await service.addRule({ host: HOST, path: '/latest.json', json: manifestJson });
  await service.addRule({ host: HOST, path: DOWNLOAD_PATH, bodyBase64: bytes.toString('base64') });
}

async function cycle(url = MANIFEST, key = keys.ours.pub) {
  const probe = requiredBinary('TAVO_UPDATE_PROBE_BIN', 'the update probe');
  const { stdout } = await run(probe, [url, key], { env: { ...process.env, ...sessionEnv() }, timeout: 120000 });
  const last = stdout.trim().split('\n').pop();
  return JSON.parse(last);
}

before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tavo-update-gui-'));
  keys.ours = await makeKey('ours');
  keys.other = await makeKey('other');
});
after(() => fs.rmSync(folder, { recursive: true, force: true }));

describe('update cycle', () => {
  it('downloads a signed newer release over HTTPS and holds it', async () => {
    await serve(manifest('0.2.54', await sign(keys.ours, PROGRAM, 'version:0.2.54')), PROGRAM);
    await service.clearRequests();
    const result = await cycle();
    assert.equal(result.outcome, 'ready', JSON.stringify(result));
    assert.equal(result.held, '0.2.54');
    assert.deepEqual(result.lines.filter((l) => l.startsWith('update:')),
      ['update: 0.2.54 available, downloading', 'update: 0.2.54 ready']);
    const downloads = await service.requests({ host: HOST, path: DOWNLOAD_PATH });
    assert.equal(downloads.length, 1);
    const accept = downloads[0].headers?.accept;
    assert.equal(accept, 'application/octet-stream', JSON.stringify(downloads[0]));
  });

  const refused = [
    ['a flipped byte', async () => {
      const flipped = Buffer.from(PROGRAM);
      flipped[1000] ^= 1;
      return [manifest('0.2.54', await sign(keys.ours, PROGRAM, 'version:0.2.54')), flipped];
    }, /^update: download failed: the update's signature does not match its bytes$/],
    ['another key', async () => [manifest('0.2.54', await sign(keys.other, PROGRAM, 'version:0.2.54')), PROGRAM],
      /^update: download failed: the update is signed with another key$/],
    ['the wrong version', async () => [manifest('0.2.54', await sign(keys.ours, PROGRAM, 'version:0.2.55')), PROGRAM],
      /^update: download failed: the update's signature is not for version 0.2.54$/],
    ['an http download address', async () => [
      manifest('0.2.54', await sign(keys.ours, PROGRAM, 'version:0.2.54'), `http://${HOST}${DOWNLOAD_PATH}`), PROGRAM],
      /^update: check failed: the release manifest has a download address that is not https$/],
  ];
  for (const [name, arrange, line] of refused) {
    it(`holds nothing for ${name}`, async () => {
      const [json, bytes] = await arrange();
      await serve(json, bytes);
      const result = await cycle();
      assert.equal(result.held, null, JSON.stringify(result));
      const last = result.lines.filter((l) => l.startsWith('update:')).pop();
      assert.match(last, line);
    });
  }

  it('is up to date with the same version and checks no download', async () => {
    await serve(manifest('0.2.53', await sign(keys.ours, PROGRAM, 'version:0.2.53')), PROGRAM);
    await service.clearRequests();
    const result = await cycle();
    assert.equal(result.outcome, 'up-to-date');
    assert.deepEqual(await service.requests({ host: HOST, path: DOWNLOAD_PATH }), []);
  });

  it('refuses a manifest larger than 64 KiB', async () => {
    await service.clearRules();
    await service.addRule({ host: HOST, path: '/latest.json', body: ' '.repeat(70 * 1024), contentType: 'application/json' });
    const result = await cycle();
    assert.equal(result.outcome, 'check-failed');
    assert.match(result.lines.pop(), /^update: check failed: the answer is larger than 65536 bytes$/);
  });

  it('ends a trickling answer at the whole-request deadline while the main thread runs on', async () => {
    const result = await cycle(`https://${HOST}/slow/trickle`);
    assert.equal(result.outcome, 'check-failed', JSON.stringify(result));
    assert.match(result.lines.pop(), /^update: check failed: no whole answer within 30 s$/);
    // The main thread kept taking its 100 ms ticks throughout (not a timing bound: one tick
    // per second would do).
    assert.ok(result.mainTicks > result.ms / 1000, JSON.stringify(result));
  });
});

// The restart into the update, from a per-user install of the probe as version 0.2.53.
describe('update install and restart', () => {
  const data = () => process.env.XDG_DATA_HOME;
  const root = () => path.join(data(), 'app.tavo.desktop');
  const logFile = () => path.join(process.env.XDG_STATE_HOME, 'app.tavo.desktop', 'logs', 'tavo-desktop.log');

  function installProbeAsOld() {
    fs.rmSync(root(), { recursive: true, force: true });
    fs.mkdirSync(path.join(root(), 'versions', '0.2.53'), { recursive: true, mode: 0o700 });
    fs.copyFileSync(requiredBinary('TAVO_UPDATE_PROBE_BIN', 'the update probe'),
      path.join(root(), 'versions', '0.2.53', 'tavo-desktop'));
    fs.chmodSync(path.join(root(), 'versions', '0.2.53', 'tavo-desktop'), 0o700);
    fs.symlinkSync('versions/0.2.53', path.join(root(), 'current'));
  }

  function runningCopies(version) {
    const wanted = path.join(root(), 'versions', version, 'tavo-desktop');
    const pids = [];
    for (const entry of fs.readdirSync('/proc')) {
      if (!/^\d+$/.test(entry)) continue;
      try {
        if (fs.readlinkSync(`/proc/${entry}/exe`) === wanted) pids.push(Number(entry));
      } catch { /* gone or not ours */ }
    }
    return pids;
  }

  async function restartFromInstall(bytes, trusted) {
    await serve(manifest('0.2.54', await sign(keys.ours, bytes, trusted)), bytes);
    const program = path.join(root(), 'current', 'tavo-desktop');
    try {
      const { stderr } = await run(program, [MANIFEST, keys.ours.pub, '--restart'],
        { env: { ...process.env, ...sessionEnv() }, timeout: 120000, maxBuffer: 1 << 26 });
      return { code: 0, stderr };
    } catch (error) {
      return { code: error.code, stderr: error.stderr ?? '' };
    }
  }

  async function waitForLogLine(line, timeoutMs = 45000) {
    const until = Date.now() + timeoutMs;
    while (Date.now() < until) {
      const text = fs.existsSync(logFile()) ? fs.readFileSync(logFile(), 'utf8') : '';
      if (text.split('\n').some((l) => l.endsWith(line))) return;
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    throw new Error(`no log line "${line}" in ${logFile()}`);
  }

  it('switches current, starts 0.2.54 without arguments and leaves one instance', async () => {
    installProbeAsOld();
    const next = fs.readFileSync(requiredBinary('TAVO_DESKTOP_NEXT_BIN', 'the program as 0.2.54'));
    const result = await restartFromInstall(next, 'version:0.2.54');
    try {
      assert.equal(result.code, 0, result.stderr);
      assert.match(result.stderr, /update: installing 0\.2\.54/);
      assert.equal(fs.readlinkSync(path.join(root(), 'current')), 'versions/0.2.54');
      assert.equal(fs.readlinkSync(path.join(root(), 'previous')), 'versions/0.2.53');
      await waitForLogLine('startup: TAVO Desktop 0.2.54 on linux (x86_64)');
      await waitForLogLine('hotkeys registered (0 taken by another app)');
      assert.equal(runningCopies('0.2.54').length, 1);
      assert.deepEqual(runningCopies('0.2.53'), []);
    } finally {
      for (const pid of runningCopies('0.2.54')) process.kill(pid, 'SIGTERM');
    }
  });

  it('goes back to 0.2.53 when the new version never answers', async () => {
    installProbeAsOld();
    // A correctly signed program that ends at once without answering.
    const result = await restartFromInstall(fs.readFileSync('/bin/true'), 'version:0.2.54');
    assert.equal(result.code, 0, result.stderr);
    assert.match(result.stderr, /update: install failed: version 0\.2\.54 did not answer within 30 s/);
    assert.equal(fs.readlinkSync(path.join(root(), 'current')), 'versions/0.2.53');
    assert.deepEqual(runningCopies('0.2.54'), []);
  });
});
