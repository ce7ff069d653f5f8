// The stand-in's real-time transcription: tokens and routes behind the session,
// the three Socket.IO paths, the handshake's refusals, the checks of what a
// client sends, scripted answers, and answers by matching spoken audio.
import { after, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { io as socketClient } from 'socket.io-client';
import { MATCH_THRESHOLD, envelope, matchScore, readWav } from './lib/audio-match.mjs';
import { speak } from './lib/speech.mjs';
import { makeCertificate, requestHost } from './lib/test-certificate.mjs';
import { startService } from './server.mjs';

let running;
let ca;
let tmp;
let cookie;
const API = 'api.tavo.test';
const open = [];

function control(method, pathname, json) {
  return new Promise((resolve, reject) => {
    const body = json === undefined ? undefined : JSON.stringify(json);
    const req = http.request({ host: '127.0.0.1', port: running.controlPort, method, path: pathname,
      headers: body ? { 'content-type': 'application/json' } : {} }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const raw = Buffer.concat(chunks);
        let parsed = null;
        try { parsed = JSON.parse(raw.toString('utf8')); } catch { /* binary */ }
        resolve({ status: res.statusCode, raw, json: parsed });
      });
    });
    req.on('error', reject);
    req.end(body);
  });
}

const api = (pathname, options) => requestHost({ port: running.port, ca }, API, pathname, options);

async function token() {
  const reply = await api('/api/auth/realtime-token', { method: 'POST', json: {}, headers: { cookie } });
  assert.equal(reply.status, 200);
  return reply.json.token;
}

async function reserve() {
  const reply = await api('/api/v2/transcription-routes', { method: 'POST', json: {}, headers: { cookie } });
  assert.equal(reply.status, 200);
  return reply.json;
}

// A connection as the page engine makes it; resolves once connected or refused.
function connect(socketPath, auth, transports = ['websocket']) {
  const socket = socketClient(`https://127.0.0.1:${running.port}`, {
    path: socketPath, auth, ca, reconnection: false, forceNew: true, transports,
    extraHeaders: { origin: 'https://prod.tavo.test' },
  });
  open.push(socket);
  const events = [];
  socket.onAny((event, ...args) => events.push([event, ...args]));
  socket.on('disconnect', (reason) => events.push(['disconnect', reason]));
  return new Promise((resolve) => {
    socket.on('connect', () => resolve({ socket, events, refused: null }));
    socket.on('connect_error', (err) => resolve({ socket, events, refused: err.message }));
  });
}

async function until(check, what, ms = 3000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 10));
  }
}

const connections = async () => (await control('GET', '/transcription/connections')).json;
const START = { inputLanguage: 'eng', userEmail: 'clinician@tavo.test', transcriptionProvider: 'deepgram', postProcessing: false };

// Sends the samples as the engine does: chunks of 40,000 samples, the rest last.
function stream(socket, samples) {
  for (let at = 0; at < samples.length; at += 40_000) {
    const part = samples.slice(at, at + 40_000);
    socket.emit('audio:chunk', { body: part, isLast: at + 40_000 >= samples.length });
  }
}

before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tavo-transcription-test-'));
  const made = makeCertificate(tmp);
  ca = made.ca;
  running = await startService({ cert: made.cert, key: made.key, port: 0, controlPort: 0 });
  const page = await requestHost({ port: running.port, ca }, 'prod.tavo.test', '/visits');
  cookie = page.headers['set-cookie'][0].split(';')[0];
});

beforeEach(async () => {
  for (const socket of open.splice(0)) socket.disconnect();
  await control('DELETE', '/transcription');
  await control('POST', '/reset');
});

after(async () => {
  for (const socket of open.splice(0)) socket.disconnect();
  await running?.close();
  fs.rmSync(tmp, { recursive: true, force: true });
});

describe('token and routes', () => {
  it('need the session; routes alternate slots and name the slot path', async () => {
    for (const p of ['/api/auth/realtime-token', '/api/v2/transcription-routes']) {
      assert.equal((await api(p, { method: 'POST', json: {} })).status, 401, `${p} without the session`);
    }
    const routes = [await reserve(), await reserve(), await reserve()];
    assert.deepEqual(routes.map((r) => [r.slot, r.path]), [['a', '/socket/a/'], ['b', '/socket/b/'], ['a', '/socket/a/']]);
    assert.deepEqual(routes.map((r) => r.generation), [1, 2, 3]);
    assert.ok(routes.every((r) => Date.parse(r.expiresAt) > Date.now()));
    assert.match(await token(), /^[0-9a-f]{32}$/);
  });

  it('controls make the token or the route fail as tests need', async () => {
    const rows = [
      ['token 401', '/api/auth/realtime-token', { status: 401, json: { error: { code: 'UNAUTHORIZED' } } }, 401, null],
      ['token 500', '/api/auth/realtime-token', { status: 500, json: { error: { code: 'INTERNAL' } } }, 500, null],
      ['empty token', '/api/auth/realtime-token', { json: { token: '' } }, 200, { token: '' }],
      ['path not the slot\'s', '/api/v2/transcription-routes',
        { json: { reservationId: 'r', generation: 1, slot: 'a', path: '/socket/b/', expiresAt: new Date().toISOString() } }, 200, null],
    ];
    for (const [name, p, answer, status, body] of rows) {
      assert.equal((await control('POST', '/rules', { host: API, method: 'POST', path: p, times: 1, ...answer })).status, 200);
      const reply = await api(p, { method: 'POST', json: {}, headers: { cookie } });
      assert.equal(reply.status, status, name);
      if (body) assert.deepEqual(reply.json, body, name);
      if (p.endsWith('routes') && status === 200) assert.notEqual(`/socket/${reply.json.slot}/`, reply.json.path, name);
    }
  });
});

describe('handshake', () => {
  it('each path is its own server; "/socket" does not take the slot paths', async () => {
    const [a, b] = [await reserve(), await reserve()];
    const rows = [['/socket/a/', a.reservationId, 'a'], ['/socket/b/', b.reservationId, 'b'], ['/socket', undefined, null]];
    // long polling (plain requests) and WebSocket (an upgrade) reach a server each way
    for (const transports of [['polling'], ['websocket']]) {
      for (const [p, reservationId, slot] of rows) {
        const auth = { nativeSessionToken: await token(), ...(reservationId ? { reservationId } : {}) };
        const { socket, events, refused } = await connect(p, auth, transports);
        assert.equal(refused, null, `${p} ${transports}`);
        const last = (await connections()).at(-1);
        assert.deepEqual([last.path, last.slot, last.refused], [p, slot, null], `${p} ${transports}`);
        socket.emit('audio:start', START);
        await until(() => events.length > 0, `${p} ${transports}: provider:ready`);
      }
    }
    const engineDefault = await api('/socket.io/?EIO=4&transport=polling');
    assert.equal(engineDefault.status, 200, 'the recorded namespaces keep their own path');
  });

  it('refuses unknown, reused and expired tokens and unknown, expired or other-slot reservations', async () => {
    const used = await token();
    assert.equal((await connect('/socket', { nativeSessionToken: used })).refused, null);
    const a = await reserve();
    const b = await reserve();
    const rows = [
      ['no token', '/socket', async () => ({})],
      ['unknown token', '/socket', async () => ({ nativeSessionToken: 'f'.repeat(32) })],
      ['token used before', '/socket', async () => ({ nativeSessionToken: used })],
      ['no reservation', '/socket/a/', async () => ({ nativeSessionToken: await token() })],
      ['unknown reservation', '/socket/a/', async () => ({ nativeSessionToken: await token(), reservationId: 'nope' })],
      ['reservation is for slot b', '/socket/a/', async () => ({ nativeSessionToken: await token(), reservationId: b.reservationId })],
      ['reservation is for slot a', '/socket/b/', async () => ({ nativeSessionToken: await token(), reservationId: a.reservationId })],
    ];
    for (const [want, p, auth] of rows) {
      assert.equal((await connect(p, await auth())).refused, want, want);
    }
    const late = await token();
    const lateRoute = await reserve();
    await control('PUT', '/transcription/clock', { offsetMs: 61_000 });
    assert.equal((await connect('/socket', { nativeSessionToken: late })).refused, 'token expired');
    assert.equal((await connect(lateRoute.path, { nativeSessionToken: await token(), reservationId: lateRoute.reservationId })).refused,
      'reservation expired');
  });
});

describe('a connection', () => {
  it('checks audio:start and answers provider:ready after the planned delay, unavailable, or never', async () => {
    await control('POST', '/transcription/plans', [{ readyDelayMs: 150 }, { ready: 'unavailable' }, { ready: 'never' }]);
    const rows = [
      [START, 'provider:ready', []],
      [{ ...START, transcriptionProvider: 'openai', postProcessing: true }, 'provider:unavailable',
        ['audio:start asks provider "openai" for "eng", not deepgram', 'audio:start postProcessing must be false']],
      [{ inputLanguage: 'spa', transcriptionProvider: 'openai', postProcessing: false, userEmail: '' }, null,
        ['audio:start sends an empty userEmail']],
    ];
    for (const [start, answer, faults] of rows) {
      const { socket, events } = await connect('/socket', { nativeSessionToken: await token() });
      const sent = Date.now();
      socket.emit('audio:start', start);
      if (answer) await until(() => events.some(([e]) => e === answer), answer);
      else await new Promise((r) => setTimeout(r, 300));
      if (answer === 'provider:ready') assert.ok(Date.now() - sent >= 140, 'the delay held');
      assert.deepEqual(events.map(([e]) => e), answer ? [answer] : [], JSON.stringify(start));
      const last = (await connections()).at(-1);
      assert.deepEqual(last.start, start);
      assert.deepEqual(last.faults, faults);
    }
  });

  it('records every chunk and a protocol fault for each bad one', async () => {
    const { socket, events } = await connect('/socket', { nativeSessionToken: await token() });
    socket.emit('audio:chunk', { body: new Int16Array(4), isLast: false });
    socket.emit('audio:start', START);
    await until(() => events.length > 0, 'provider:ready');
    socket.emit('audio:chunk', { body: new Int16Array([1, -2, 32767, -32768]), isLast: false });
    socket.emit('audio:chunk', { body: new Uint8Array(3), isLast: false });
    socket.emit('audio:chunk', { body: [1, 2], isLast: 'no' });
    socket.emit('audio:chunk', { body: new Int16Array([5]), isLast: true });
    socket.emit('audio:chunk', { body: new Int16Array([6]), isLast: true });
    await until(async () => (await connections()).at(-1).chunks.length === 6, 'six chunks');
    const last = (await connections()).at(-1);
    assert.deepEqual(last.chunks.map((c) => c.bytes), [8, 8, 3, null, 2, 2]);
    assert.deepEqual(last.faults, [
      'chunk 1 before provider:ready',
      'chunk 3: body is not binary of even length',
      'chunk 4: body is not binary of even length',
      'chunk 4: isLast is not true or false',
      'chunk 6 after the last one',
    ]);
    const wav = readWav((await control('GET', `/transcription/connections/${last.id}/audio.wav`)).raw);
    assert.equal(wav.rate, 24_000);
    // little-endian 16-bit samples, in order; the odd byte is dropped
    assert.deepEqual([...wav.samples], [0, 0, 0, 0, 1, -2, 32767, -32768, 0, 5, 6]);
  });

  it('follows its script: after n chunks, at isLast, or disconnecting', async () => {
    await control('POST', '/transcription/plans', [
      { script: [{ on: 'chunk', chunk: 1, emit: ['transcript:completed', { transcription: 'one' }] },
        { on: 'isLast', emit: ['transcript:end', { rawTranscription: 'one two' }] }] },
      { script: [{ on: 'ready', emit: ['transcript:end', { rawTranscription: 'early' }] }, { on: 'chunk', chunk: 2, disconnect: true }] },
    ]);
    const first = await connect('/socket', { nativeSessionToken: await token() });
    first.socket.emit('audio:start', START);
    await until(() => first.events.length > 0, 'ready');
    stream(first.socket, new Int16Array(50_000));
    await until(() => first.events.some(([e]) => e === 'transcript:end'), 'the end');
    assert.deepEqual(first.events, [['provider:ready'], ['transcript:completed', { transcription: 'one' }],
      ['transcript:end', { rawTranscription: 'one two' }]]);

    const second = await connect('/socket', { nativeSessionToken: await token() });
    second.socket.emit('audio:start', START);
    await until(() => second.events.length > 1, 'the early end');
    stream(second.socket, new Int16Array(120_000));
    await until(() => second.events.some(([e]) => e === 'disconnect'), 'the disconnect');
    assert.deepEqual(second.events.map(([e]) => e), ['provider:ready', 'transcript:end', 'disconnect']);
    assert.equal((await connections()).at(-1).answered, 'disconnect');
    assert.equal((await control('POST', '/transcription/plans', { script: [{ on: 'soon' }] })).status, 400);
  });

  it('answers text only for audio that matches a registered utterance', async () => {
    const words = {
      chest: 'The lungs are clear. There is no pleural effusion.',
      knee: 'Mild degenerative change of the medial compartment of the knee.',
      hand: 'No fracture or dislocation is seen in the left hand.',
    };
    const spoken = Object.fromEntries(Object.entries(words).map(([name, text]) => [name, speak(text, tmp, name)]));
    // Calibration: the same words, even delayed and quieter, score high; other words stay low.
    const env = (samples) => envelope(samples, 24_000);
    const samplesOf = (name) => readWav(spoken[name].wav).samples;
    const chest = samplesOf('chest');
    const delayed = new Int16Array(chest.length + 12_000);
    delayed.set(chest.map((v) => Math.round(v * 0.3)), 12_000);
    for (let i = 0; i < delayed.length; i++) delayed[i] += ((i * 7919) % 200) - 100;
    assert.ok(matchScore(env(delayed), env(chest)) > 0.9, 'the same utterance, later and quieter');
    for (const [a, b] of [['chest', 'knee'], ['chest', 'hand'], ['knee', 'hand']]) {
      const score = matchScore(env(samplesOf(a)), env(samplesOf(b)));
      assert.ok(score < MATCH_THRESHOLD, `${a} against ${b} scores ${score.toFixed(2)}`);
    }

    for (const name of ['chest', 'knee']) {
      const reply = await control('POST', '/transcription/utterances', {
        name, wavBase64: spoken[name].wav.toString('base64'), segments: [words[name]], raw: words[name],
      });
      assert.equal(reply.status, 200, JSON.stringify(reply.json));
    }
    const rows = [['chest', delayed, 'chest'], ['hand', samplesOf('hand'), null], ['silence', new Int16Array(48_000), null]];
    for (const [name, samples, answered] of rows) {
      const { socket, events } = await connect('/socket', { nativeSessionToken: await token() });
      socket.emit('audio:start', START);
      await until(() => events.length > 0, 'ready');
      stream(socket, samples);
      await until(() => events.some(([e]) => e === 'transcript:end'), `${name}: the end`);
      const text = answered ? words[answered] : '';
      const want = answered ? [['transcript:completed', { transcription: text }]] : [];
      assert.deepEqual(events.slice(1), [...want, ['transcript:end', { rawTranscription: text }]], name);
      const last = (await connections()).at(-1);
      assert.equal(last.answered, answered, name);
      assert.deepEqual(last.scores.map((s) => s.name), ['chest', 'knee'], name);
      assert.deepEqual(last.faults, [], name);
    }
    const bad = await control('POST', '/transcription/utterances', { name: 'x', wavBase64: speak('x', tmp, 'x', { rate: 16_000 }).wav.toString('base64') });
    assert.equal(bad.status, 400);
    assert.match(bad.json.error, /24000 Hz/);
  });
});
