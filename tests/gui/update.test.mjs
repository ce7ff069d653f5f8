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
