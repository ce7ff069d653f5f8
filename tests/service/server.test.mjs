// The stand-in on ephemeral ports with a throw-away certificate: its hosts, its
// request record, and the control rules tests rely on to make it misbehave.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { io as socketClient } from 'socket.io-client';
import { startService } from './server.mjs';
import { makeCertificate, requestHost } from './lib/test-certificate.mjs';

let running;
let ca;
let tmp;

// One HTTPS request to a test host, connecting to the stand-in's port directly.
function request(host, pathname, options) {
  return requestHost({ port: running.port, ca }, host, pathname, options);
}

// A resolver that sends every name to the stand-in; newer Node asks for all addresses.
function toLoopback(_host, opts, cb) {
  if (opts?.all) cb(null, [{ address: '127.0.0.1', family: 4 }]);
  else cb(null, '127.0.0.1', 4);
}

async function control(method, pathname, json) {
  const res = await fetch(`http://127.0.0.1:${running.controlPort}${pathname}`, {
    method,
    headers: json === undefined ? {} : { 'content-type': 'application/json' },
    body: json === undefined ? undefined : JSON.stringify(json),
  });
  return { status: res.status, json: await res.json() };
}

async function until(what, probe) {
  for (let i = 0; i < 200; i += 1) {
    const value = await probe();
    if (Array.isArray(value) ? value.length : value) return value;
    await new Promise((r) => setTimeout(r, 25));
  }
  throw new Error(`gave up waiting for ${what}`);
}

before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tavo-service-test-'));
  const made = makeCertificate(tmp);
  ca = made.ca;
  running = await startService({ cert: made.cert, key: made.key, port: 0, controlPort: 0 });
});

after(async () => {
  await running?.close();
  fs.rmSync(tmp, { recursive: true, force: true });
});

describe('hosts', () => {
  const cases = [
    { name: 'production web app, any path', host: 'prod.tavo.test', path: '/desktop-signed-in?x=1', status: 200, has: ['id="environment">production<', 'id="path">/desktop-signed-in<'] },
    { name: 'staging web app', host: 'app.tavo.test', path: '/', status: 200, has: ['<title>TAVO (staging)</title>'] },
    { name: 'web app escapes the path it shows', host: 'prod.tavo.test', path: '/<b>', status: 200, has: ['id="path">/&lt;b&gt;<'] },
    { name: 'web app takes no posts', host: 'prod.tavo.test', path: '/', method: 'POST', status: 404, has: ['"error":"not found"'] },
    { name: 'API health', host: 'api.tavo.test', path: '/health', status: 200, has: ['"ok":true'] },
    { name: 'API unknown path', host: 'api.tavo.test', path: '/nothing', status: 404, has: ['"error":"not found"'] },
    { name: 'unknown host', host: 'nothing.tavo.test', path: '/', status: 404, has: ['no such host: nothing.tavo.test'] },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const res = await request(c.host, c.path, { method: c.method });
      assert.equal(res.status, c.status);
      for (const text of c.has) assert.ok(res.text.includes(text), `${JSON.stringify(text)} not in ${res.text}`);
    });
  }
});

describe('request record', () => {
  it('keeps host, method, path, query, JSON body and the status sent', async () => {
    await control('POST', '/reset');
    await request('api.tavo.test', '/api/v2/notes?visit=7', { method: 'POST', json: { a: [1, 2] } });
    await request('prod.tavo.test', '/');
    const { json: all } = await control('GET', '/requests');
    assert.equal(all.length, 2);
    const [note] = all;
    assert.equal(note.host, 'api.tavo.test');
    assert.equal(note.method, 'POST');
    assert.equal(note.path, '/api/v2/notes');
    assert.deepEqual(note.query, { visit: '7' });
    assert.deepEqual(note.json, { a: [1, 2] });
    assert.equal(note.status, 404);

    const { json: filtered } = await control('GET', `/requests?host=prod.tavo.test&since=${note.seq}`);
    assert.deepEqual(filtered.map((r) => [r.host, r.path, r.status]), [['prod.tavo.test', '/', 200]]);
  });

  it('keeps a body that claims JSON but is not, as text', async () => {
    await control('POST', '/reset');
    const res = await new Promise((resolve, reject) => {
      const req = https.request({ host: '127.0.0.1', port: running.port, servername: 'api.tavo.test', ca, method: 'POST', path: '/bad',
        headers: { host: 'api.tavo.test', 'content-type': 'application/json' } }, (r) => { r.resume(); r.on('end', () => resolve(r.statusCode)); });
      req.on('error', reject);
      req.end('{"unclosed": ');
    });
    assert.equal(res, 404);
    const { json } = await control('GET', '/requests?path=/bad');
    assert.equal(json[0].body, '{"unclosed": ');
    assert.equal(json[0].json, null);
  });
});

describe('rules', () => {
  it('fails only the matching requests, and only as many times as asked', async () => {
    await control('POST', '/reset');
    await control('POST', '/rules', { host: 'api.tavo.test', path: '/health', status: 503, times: 2 });
    const answers = [];
    for (const host of ['api.tavo.test', 'prod.tavo.test', 'api.tavo.test', 'api.tavo.test']) {
      answers.push((await request(host, host === 'api.tavo.test' ? '/health' : '/')).status);
    }
    assert.deepEqual(answers, [503, 200, 503, 200]);
    assert.deepEqual((await control('GET', '/rules')).json, []);
  });

  it('answers differently: JSON, text with headers, binary', async () => {
    await control('POST', '/reset');
    await control('POST', '/rules', [
      { host: 'api.tavo.test', method: 'get', path: '/health', json: { ok: false, why: 'maintenance' } },
      { host: 'updates.tavo.test', pathPrefix: '/releases/', body: 'hello', headers: { 'x-test': 'yes' } },
      { host: 'updates.tavo.test', path: '/file.bin', bodyBase64: Buffer.from([0, 255, 1]).toString('base64') },
    ]);
    const health = await request('api.tavo.test', '/health');
    assert.equal(health.status, 200);
    assert.deepEqual(JSON.parse(health.text), { ok: false, why: 'maintenance' });
    const text = await request('updates.tavo.test', '/releases/latest.json');
    assert.equal(text.text, 'hello');
    assert.equal(text.headers['x-test'], 'yes');
    const bin = await request('updates.tavo.test', '/file.bin');
    assert.deepEqual([...bin.raw], [0, 255, 1]);
    assert.equal(bin.headers['content-type'], 'application/octet-stream');
  });

  it('lets the newest rule win and falls back when it is removed', async () => {
    await control('POST', '/reset');
    await control('POST', '/rules', { host: 'api.tavo.test', path: '/health', status: 500 });
    const { json: newer } = await control('POST', '/rules', { host: 'api.tavo.test', path: '/health', status: 429 });
    assert.equal((await request('api.tavo.test', '/health')).status, 429);
    await control('DELETE', `/rules/${newer.id}`);
    assert.equal((await request('api.tavo.test', '/health')).status, 500);
    await control('DELETE', '/rules');
    assert.equal((await request('api.tavo.test', '/health')).status, 200);
  });

  it('holds a delayed request unanswered, and lets the route answer after a delay-only rule', async () => {
    await control('POST', '/reset');
    await control('POST', '/rules', { host: 'api.tavo.test', path: '/slow', delayMs: 600000 });
    const req = https.request({ host: '127.0.0.1', port: running.port, servername: 'api.tavo.test', ca, path: '/slow', headers: { host: 'api.tavo.test' } });
    let answered = false;
    req.on('response', () => { answered = true; });
    req.on('error', () => {});
    req.end();
    const [held] = await until('the slow request to arrive', async () => (await control('GET', '/requests?path=/slow')).json);
    assert.equal(held.status, null);
    assert.equal(answered, false);
    req.destroy();

    await control('POST', '/rules', { host: 'api.tavo.test', path: '/health', delayMs: 1 });
    const res = await request('api.tavo.test', '/health');
    assert.deepEqual(JSON.parse(res.text), { ok: true, service: 'tavo-test' });
    const [entry] = (await control('GET', '/requests?path=/health')).json;
    assert.ok(entry.rule > 0, 'the delay rule was applied');
  });

  it('drops the connection without an answer', async () => {
    await control('POST', '/reset');
    await control('POST', '/rules', { host: 'prod.tavo.test', drop: true, times: 1 });
    await assert.rejects(request('prod.tavo.test', '/'), (err) => ['ECONNRESET', 'EPIPE'].includes(err.code) || /socket hang up/.test(err.message));
    const [entry] = (await control('GET', '/requests')).json;
    assert.equal(entry.status, 'dropped');
    assert.equal((await request('prod.tavo.test', '/')).status, 200);
  });

  const badRules = [
    { name: 'unknown field', rule: { host: 'api.tavo.test', stauts: 500 }, error: 'unknown rule field "stauts"' },
    { name: 'status out of range', rule: { status: 700 }, error: 'rule field "status" must be an HTTP status code' },
    { name: 'path without slash', rule: { path: 'health' }, error: 'rule field "path" must start with /' },
    { name: 'two bodies', rule: { json: {}, body: 'x' }, error: 'a rule has one body: json, body given' },
    { name: 'drop with an answer', rule: { drop: true, status: 500 }, error: 'a rule that drops the connection sends no answer' },
    { name: 'negative delay', rule: { delayMs: -1 }, error: 'rule field "delayMs" must be a number of milliseconds' },
    { name: 'zero times', rule: { times: 0 }, error: 'rule field "times" must be a positive whole number' },
    { name: 'not an object', rule: 'fail', error: 'a rule must be a JSON object' },
  ];
  for (const c of badRules) {
    it(`refuses a rule: ${c.name}`, async () => {
      await control('POST', '/reset');
      const res = await control('POST', '/rules', c.rule);
      assert.equal(res.status, 400);
      assert.equal(res.json.error, c.error);
      assert.deepEqual((await control('GET', '/rules')).json, []);
    });
  }

  it('adds none of a list with one bad rule', async () => {
    await control('POST', '/reset');
    const res = await control('POST', '/rules', [{ status: 500 }, { status: 'x' }]);
    assert.equal(res.status, 400);
    assert.equal(res.json.error, 'rule 2: rule field "status" must be an HTTP status code');
    assert.deepEqual((await control('GET', '/rules')).json, []);
  });
});

describe('sockets', () => {
  it('records connections and messages, and delivers control emits', async () => {
    await control('POST', '/reset');
    const socket = socketClient(`https://api.tavo.test:${running.port}/transcribe`, {
      auth: { token: 't1' },
      transports: ['websocket'],
      // Connect to the stand-in's address while naming the test host.
      agent: new https.Agent({ ca, lookup: toLoopback }),
    });
    try {
      await new Promise((resolve, reject) => {
        socket.once('connect', resolve);
        socket.once('connect_error', reject);
      });
      socket.emit('audio', { seq: 1 });
      const [message] = await until('the socket message', async () => (await control('GET', '/events?type=message')).json);
      assert.deepEqual([message.namespace, message.event, message.args], ['/transcribe', 'audio', [{ seq: 1 }]]);
      const [connect] = (await control('GET', '/events?type=connect')).json;
      assert.deepEqual([connect.namespace, connect.host, connect.auth], ['/transcribe', 'api.tavo.test', { token: 't1' }]);

      const got = new Promise((resolve) => socket.once('transcript', resolve));
      const emitted = await control('POST', '/emit', { namespace: '/transcribe', event: 'transcript', args: [{ text: 'hi' }] });
      assert.equal(emitted.json.sockets, 1);
      assert.deepEqual(await got, { text: 'hi' });
    } finally {
      socket.close();
    }
  });
});
