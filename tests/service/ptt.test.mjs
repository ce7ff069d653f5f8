// The stand-in's dictation channel pages: the scripted engine page in place of the web app,
// the relay on the ordinary page, the recorder elsewhere, and the command and event queues.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startService } from './server.mjs';
import { makeCertificate, requestHost } from './lib/test-certificate.mjs';

let running;
let ca;
let tmp;

const request = (host, pathname, options) => requestHost({ port: running.port, ca }, host, pathname, options);

async function control(method, pathname, json) {
  const res = await fetch(`http://127.0.0.1:${running.controlPort}${pathname}`, {
    method,
    headers: json === undefined ? {} : { 'content-type': 'application/json' },
    body: json === undefined ? undefined : JSON.stringify(json),
  });
  return res.json();
}

before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tavo-ptt-test-'));
  const made = makeCertificate(tmp);
  ca = made.ca;
  running = await startService({ cert: made.cert, key: made.key, port: 0, controlPort: 0 });
});

after(async () => {
  await running?.close();
  fs.rmSync(tmp, { recursive: true, force: true });
});

test('the scripted page replaces the web app only while it is on, and the relay rides on the ordinary page', async () => {
  await control('DELETE', '/ptt');
  const plain = await request('prod.tavo.test', '/');
  assert.match(plain.text, /id="environment">production</);
  assert.doesNotMatch(plain.text, /__tavoPtt|relay\.js/);

  await control('POST', '/ptt/scripted', { on: true });
  const scripted = await request('app.tavo.test', '/visits/7');
  assert.match(scripted.text, /Object\.defineProperty\(window, '__tavoPtt'/);
  assert.match(scripted.text, /<head>[\s\S]*<script>[\s\S]*<\/head>/, 'defined in the head, before the engine comes');
  await control('POST', '/ptt/scripted', { on: false });

  await control('POST', '/ptt/relay', { on: true });
  const relayed = await request('prod.tavo.test', '/');
  assert.match(relayed.text, /<script src="\/__ptt\/relay\.js"><\/script><\/head>/);
  const relay = await request('prod.tavo.test', '/__ptt/relay.js');
  assert.doesNotMatch(relay.text, /defineProperty/, 'the relay leaves the hook to the real engine');
  await control('DELETE', '/ptt');

  const recorder = await request('www.tavo.test', '/__ptt/recorder');
  assert.match(recorder.text, /__tavoPtt/);
});

test('commands are kept in arrival order per host, events are handed to a waiting page in order', async () => {
  await control('DELETE', '/ptt');
  await request('prod.tavo.test', '/__ptt/commands', { method: 'POST', json: [{ seq: 0, command: { type: 'a' } }, { seq: 1, command: { type: 'b' } }] });
  await request('www.tavo.test', '/__ptt/commands', { method: 'POST', json: [{ seq: 0, command: { type: 'elsewhere' } }] });
  await request('prod.tavo.test', '/__ptt/commands', { method: 'POST', json: [{ seq: 2, command: { type: 'c' } }] });
  const all = await control('GET', '/ptt/commands');
  assert.deepEqual(all.map((c) => c.command.type), ['a', 'b', 'elsewhere', 'c']);
  const prod = await control('GET', '/ptt/commands?host=prod.tavo.test');
  assert.deepEqual(prod.map((c) => c.command.type), ['a', 'b', 'c']);

  // A page already waiting gets the events queued later; one that asks afterwards gets the rest.
  const waiting = request('prod.tavo.test', '/__ptt/next-events');
  await new Promise((r) => setTimeout(r, 100));
  await control('POST', '/ptt/events', [{ type: 'ready', n: 1 }, { type: 'error', n: 2 }]);
  assert.deepEqual((await waiting).json, [{ type: 'ready', n: 1 }, { type: 'error', n: 2 }]);
  await control('POST', '/ptt/events', { type: 'cap', id: 1 });
  assert.deepEqual((await request('app.tavo.test', '/__ptt/next-events')).json, [{ type: 'cap', id: 1 }]);

  await request('prod.tavo.test', '/__ptt/sent', { method: 'POST', json: { event: { type: 'cap' }, answer: { ok: true, reply: null } } });
  assert.deepEqual(await control('GET', '/ptt/sent'), [{ host: 'prod.tavo.test', event: { type: 'cap' }, answer: { ok: true, reply: null } }]);
  await control('DELETE', '/ptt');
  assert.deepEqual(await control('GET', '/ptt/commands'), []);
});
