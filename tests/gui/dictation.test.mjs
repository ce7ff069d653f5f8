// The page engine's dictation in the real web view, through tavo-dictation-probe: speech played
// into the session's microphone sink reaches the stand-in's transcription as the same audio and
// comes back as formatted text; a pause sends exact zeros; a chosen microphone is kept across a restart
// and, once removed, falls back; a link going down makes a dictation offline; a refused token
// fails the connection. Then the real program's account line. Runs inside tests/gui/session.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { artefactPath, requiredBinary, run, service, sessionEnv, startProgram, stopPrograms, waitFor } from './lib/index.mjs';
import { readWav } from '../service/lib/audio-match.mjs';
import { speak } from '../service/lib/speech.mjs';

const CHEST = 'The lungs are clear. There is no pleural effusion.';
const LONG = 'Mild degenerative change of the medial compartment of the knee, with a small joint effusion and no fracture.';

async function control(method, pathname, body) {
  const res = await fetch(`${sessionEnv().TAVO_SERVICE_CONTROL}${pathname}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const raw = Buffer.from(await res.arrayBuffer());
  assert.ok(res.ok, `stand-in control ${method} ${pathname}: ${raw.toString('utf8').slice(0, 300)}`);
  return raw;
}
const connections = async () => JSON.parse((await control('GET', '/transcription/connections')).toString('utf8'));

// The probe process: commands in, events and log lines out.
class DictationProbe {
  constructor(name) {
    this.binary = requiredBinary('TAVO_DICTATION_PROBE_BIN', 'tavo-dictation-probe');
    this.log = `${artefactPath(name)}.log`;
    this.lines = [];
    this.events = [];
    this.exit = null;
    this.child = spawn(this.binary, [], { stdio: ['pipe', 'pipe', 'pipe'] });
    let partial = '';
    this.child.stdout.on('data', (chunk) => {
      fs.appendFileSync(this.log, chunk);
      const lines = (partial + chunk.toString('utf8')).split('\n');
      partial = lines.pop();
      for (const line of lines) {
        this.lines.push(line);
        if (line.startsWith('EVENT ')) this.events.push(JSON.parse(line.slice(6)));
      }
    });
    this.child.stderr.on('data', (chunk) => fs.appendFileSync(this.log, chunk));
    this.exited = new Promise((resolve) => this.child.on('exit', (code, signal) => resolve((this.exit = { code, signal }))));
  }

  describe() {
    return `probe ${this.exit ? `exited ${JSON.stringify(this.exit)}` : 'running'}; last lines:\n` +
      this.lines.slice(-30).map((l) => `  ${l.slice(0, 300)}`).join('\n');
  }

  async until(what, find, timeoutMs = 45000) {
    return waitFor(what, () => {
      if (this.exit) throw new Error(`the probe ended: ${this.describe()}`);
      return find();
    }, { timeoutMs, detail: () => this.describe() });
  }

  async send(command) {
    const sent = this.lines.filter((l) => l.startsWith('SENT ')).length;
    this.child.stdin.write(`SEND ${JSON.stringify(command)}\n`);
    const answer = await this.until(`${command.type} sent`, () => this.lines.filter((l) => l.startsWith('SENT '))[sent]);
    assert.equal(answer, 'SENT 1', `${command.type} reached the page`);
  }

  event(test, what, timeoutMs) {
    return this.until(what, () => this.events.find(test), timeoutMs);
  }

  eventsOf(id) {
    return this.events.filter((e) => e.id === id);
  }

  async quit() {
    if (!this.exit) this.child.stdin.end('QUIT\n');
    const ended = await Promise.race([this.exited, new Promise((r) => setTimeout(() => r(null), 15000))]);
    if (!ended) this.child.kill('SIGKILL');
    await this.exited;
  }
}

async function startProbe(name) {
  const probe = new DictationProbe(name);
  try {
    await probe.until('the engine in the page', () => probe.lines.find((l) => l === 'READY' || l.startsWith('PROBE-ERROR')), 150000)
      .then((line) => assert.equal(line, 'READY', probe.describe()));
    await probe.event((e) => e.type === 'ready' && e.enabled === true, 'the account, ready to dictate');
  } catch (error) {
    // A probe left running keeps this file's process alive until the suite's deadline.
    await probe.quit();
    throw error;
  }
  return probe;
}

const tmp = () => sessionEnv().TAVO_SESSION_DIR;
const play = (file) => run('paplay', ['--device=mic', file], { timeoutMs: 60000 });
const words = (text) => text.toLowerCase().replace(/[^a-z ]+/g, ' ').split(/\s+/).filter(Boolean).join(' ');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The phases of one dictation, in order, without the running levels and lists.
const phases = (events) =>
  events.filter((e) => !['level', 'microphones'].includes(e.type))
    .map((e) => (e.type === 'state' ? `state ${e.phase}` : e.type === 'error' ? `error ${e.code}` : e.type));

let probe;
let chestWav;

before(async () => {
  const sources = (await run('pactl', ['list', 'short', 'sources'])).stdout;
  for (const name of ['tavo_mic', 'tavo_mic_second']) assert.match(sources, new RegExp(`\\b${name}\\b`), `the session's ${name} source`);
  await control('PUT', '/account', { earlyAccess: ['radiology-dictation'] });
  chestWav = speak(CHEST, tmp(), 'chest');
  await control('POST', '/transcription/utterances', {
    name: 'chest', wavBase64: chestWav.wav.toString('base64'), segments: [CHEST], raw: CHEST,
  });
  probe = await startProbe('dictation-probe');
});

after(async () => {
  await probe?.quit();
  await stopPrograms();
});

describe('dictation in the real web view', { concurrency: false }, () => {
  test('speech into the microphone comes back as formatted text', async () => {
    await probe.send({ type: 'start', id: 1, kind: 'radiology', templateId: 'plain-dictation', language: 'eng' });
    await probe.event((e) => e.id === 1 && (e.type === 'error' || (e.type === 'state' && e.phase === 'listening')), 'listening');
    await play(chestWav.path);
    await sleep(600);
    await probe.send({ type: 'stop', id: 1, selection: null });
    const outcome = await probe.event((e) => e.id === 1 && (e.type === 'result' || e.type === 'error'), 'the outcome', 60000);
    const seen = probe.eventsOf(1);
    assert.deepEqual(phases(seen), ['state connecting', 'session', 'state listening', 'state finishing', 'state filling', 'result'],
      JSON.stringify(outcome));
    const listening = seen.findIndex((e) => e.phase === 'listening');
    const finishing = seen.findIndex((e) => e.phase === 'finishing');
    assert.ok(seen.slice(listening, finishing).some((e) => e.type === 'level' && e.level > 0.05), 'levels while speaking');
    assert.equal(outcome.kind, 'report');
    assert.equal(words(outcome.report), words(CHEST));
    assert.match(outcome.report, /^The lungs/);
    const connection = (await connections()).at(-1);
    assert.equal(connection.answered, 'chest', JSON.stringify(connection.scores));
    assert.deepEqual(connection.faults, []);
  });

  test('a pause mid-sentence sends exact zeros of the same length', async () => {
    const speech = speak(LONG, tmp(), 'long');
    const noise = path.join(tmp(), 'noise.wav');
    const mixed = path.join(tmp(), 'long-noise.wav');
    // A quiet noise under the words: without the pause nothing the microphone gives is exactly zero.
    await run('sox', ['-n', '-r', '24000', '-c', '1', '-b', '16', noise, 'synth', '8', 'pinknoise', 'vol', '0.05']);
    await run('sox', ['-m', speech.path, noise, mixed]);
    await probe.send({ type: 'start', id: 2, kind: 'radiology', templateId: 'plain-dictation', language: 'eng' });
    await probe.event((e) => e.id === 2 && e.type === 'state' && e.phase === 'listening', 'listening');
    const playing = play(mixed);
    // Mid-sentence: once the words are heard.
    await probe.event((e) => e.id === 2 && e.type === 'level' && e.level > 0.05, 'the words heard');
    await sleep(1000);
    await probe.send({ type: 'pause', id: 2 });
    await sleep(1200);
    await probe.send({ type: 'resume', id: 2 });
    await playing;
    await probe.send({ type: 'stop', id: 2, selection: null });
    await probe.event((e) => e.id === 2 && (e.type === 'result' || e.type === 'error'), 'the outcome', 60000);
    const connection = (await connections()).at(-1);
    const wav = await control('GET', `/transcription/connections/${connection.id}/audio.wav`);
    fs.writeFileSync(`${artefactPath('paused-dictation')}.wav`, wav);
    const all = readWav(wav).samples;
    // From the first sound to the last: before the words the microphone gives exact silence too.
    const first = all.findIndex((v) => v !== 0);
    const last = all.findLastIndex((v) => v !== 0);
    const audio = all.subarray(first, last + 1);
    let longest = 0;
    let zeros = 0;
    for (const v of audio) {
      zeros = v === 0 ? zeros + 1 : 0;
      longest = Math.max(longest, zeros);
    }
    // about 1.2 s of silence, give or take the timing of the commands and frames around it
    assert.ok(longest >= 0.8 * 24000 && longest <= 1.8 * 24000, `longest run of zeros ${longest} samples`);
    const sound = audio.filter((v) => v !== 0).length;
    assert.ok(sound > 0.9 * (audio.length - longest), `the rest is sound (${sound} of ${audio.length} samples)`);
    const pausedLevel = probe.eventsOf(2).filter((e) => e.type === 'level' && e.level === 0);
    assert.ok(pausedLevel.length >= 1, 'the pause reports level 0');
  });

  test('a chosen microphone is kept across a restart and, once removed, falls back to the default', async () => {
    const list = await probe.event((e) => e.type === 'microphones' && e.microphones.some((m) => /second/i.test(m.label)), 'the second microphone listed');
    const second = list.microphones.find((m) => /second/i.test(m.label));
    await probe.send({ type: 'setMicrophone', microphone: second.id });
    await probe.event((e) => e.type === 'microphones' && e.microphone === second.id, 'the choice stored');
    // The web engine writes local storage to disk a few seconds after a change.
    await sleep(7000);
    await probe.quit();

    probe = await startProbe('dictation-probe-restarted');
    // Device ids and labels are the page's once it may record.
    await probe.send({ type: 'micCheck' });
    assert.deepEqual(await probe.event((e) => e.type === 'micChecked', 'the microphone check'), { type: 'micChecked', ok: true });
    const listed = probe.events.length;
    await probe.send({ type: 'micList' });
    const again = await probe.until('the list after the restart', () =>
      probe.events.slice(listed).find((e) => e.type === 'microphones' && e.microphones.some((m) => /second/i.test(m.label))));
    assert.equal(again.microphone, second.id, 'the choice kept');
    // Qt 6.4's web engine hashes device ids anew in every run, so the choice is made again.
    const secondNow = again.microphones.find((m) => /second/i.test(m.label));
    await probe.send({ type: 'setMicrophone', microphone: secondNow.id });
    await probe.event((e) => e.type === 'microphones' && e.microphone === secondNow.id, 'the choice stored again');

    const modules = (await run('pactl', ['list', 'short', 'modules'])).stdout.split('\n');
    const index = modules.find((l) => l.includes('source_name=tavo_mic_second'))?.split('\t')[0];
    assert.ok(index, 'the second microphone module');
    await run('pactl', ['unload-module', index]);
    try {
      await probe.send({ type: 'start', id: 3, kind: 'radiology', templateId: 'plain-dictation', language: 'eng' });
      await probe.event((e) => e.id === 3 && e.type === 'state' && e.phase === 'listening', 'listening on the default microphone');
      assert.deepEqual(probe.eventsOf(3).filter((e) => e.type === 'micFallback'), [{ type: 'micFallback', id: 3 }]);
      await probe.send({ type: 'cancel', id: 3 });
    } finally {
      await run('pactl', ['load-module', 'module-remap-source', 'master=mic.monitor', 'source_name=tavo_mic_second',
        'source_properties=device.description=TAVO-second-microphone']);
    }
  });

  test('a dictation while the link is down is offline', async () => {
    await run('ip', ['link', 'set', 'tavo0', 'down']);
    try {
      await sleep(1500);
      await probe.send({ type: 'start', id: 4, kind: 'radiology', templateId: 'plain-dictation', language: 'eng' });
      const outcome = await probe.event((e) => e.id === 4 && (e.type === 'error' || (e.type === 'state' && e.phase === 'listening')), 'the outcome');
      assert.deepEqual(outcome, { type: 'error', id: 4, code: 'offline' });
    } finally {
      await run('ip', ['link', 'set', 'tavo0', 'up']);
      await run('ip', ['link', 'set', 'tavo1', 'up']);
    }
  });

  test('a token the transcription refuses fails the connection', async () => {
    await service.addRule({
      host: 'api.tavo.test', method: 'POST', path: '/api/auth/realtime-token', json: { token: 'f'.repeat(32) }, times: 1,
      // A rule answers before the API's own CORS step.
      headers: { 'access-control-allow-origin': 'https://prod.tavo.test', 'access-control-allow-credentials': 'true' },
    });
    await probe.send({ type: 'start', id: 5, kind: 'radiology', templateId: 'plain-dictation', language: 'eng' });
    const outcome = await probe.event((e) => e.id === 5 && e.type === 'error', 'the failure');
    assert.equal(outcome.code, 'connection');
    assert.equal((await connections()).at(-1).refused, 'unknown token');
  });
});

test('the real program logs the dictation account', async () => {
  await probe?.quit();
  probe = null;
  const app = startProgram();
  await app.waitForLog('dictation account: signed in true, radiology dictation true, 3 templates', { timeoutMs: 90000 });
});
