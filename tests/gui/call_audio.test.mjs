// The playback-audio capture on the session's sound server through the real port and capture
// loop (tavo-playback-probe): a 1 kHz tone played into the default sink comes back as 100 ms
// chunks at 1 kHz, our stream records the default sink's monitor on a thread "tavo-call-audio",
// a new default sink of another format (24-bit 44.1 kHz stereo, float 48 kHz × 6) moves the
// capture and keeps the tone at 1 kHz, and with every sink unloaded the capture gives up as a
// lost output device. Run as
//   TAVO_PLAYBACK_PROBE_BIN=... tests/gui/session node --test tests/gui/call_audio.test.mjs
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { toneWav } from '../service/lib/tone.mjs';
import { requiredBinary, run, sessionEnv, waitFor } from './lib/index.mjs';
import { nullSinkModules, ourStreamSource, pactl, threadNames } from './lib/pulse.mjs';

const probeBin = requiredBinary('TAVO_PLAYBACK_PROBE_BIN', 'the call audio probe');
const dir = fs.mkdtempSync(path.join(sessionEnv().TAVO_SESSION_DIR ?? '/tmp', 'call-audio-'));

const tone = path.join(dir, 'tone-1k.wav');
fs.writeFileSync(tone, toneWav(1000, 2, 48000, 12000));

const probes = [];
after(() => {
  for (const p of probes) p.child.kill('SIGKILL');
  fs.rmSync(dir, { recursive: true, force: true });
});

function startProbe() {
  const child = spawn(probeBin, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = [];
  readline.createInterface({ input: child.stdout }).on('line', (line) => lines.push(JSON.parse(line)));
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const probe = { child, lines, exited };
  probes.push(probe);
  return probe;
}

// The chunks since `from` that carry the tone (loud ones).
const loud = (probe, from = 0) => probe.lines.slice(from).filter((l) => l.rate && l.rms > 0.1);

async function play(file) {
  await run('paplay', [file], { timeoutMs: 20000 });
}

test('the default sink\'s tone comes back at 1 kHz, through every default sink, until the sinks are gone', { timeout: 120000 }, async () => {
  const defaultSink = /^Default Sink: (.+)$/m.exec(await pactl('info'))[1];
  const probe = startProbe();
  await waitFor('the capture to start', () => probe.lines.find((l) => 'started' in l || 'error' in l));
  assert.deepEqual(probe.lines[0], { started: true });

  assert.equal(await waitFor('our record stream', ourStreamSource), `${defaultSink}.monitor`);
  assert.deepEqual(threadNames(probe.child.pid).filter((n) => n === 'tavo-call-audio'), ['tavo-call-audio']);

  await play(tone);
  const first = loud(probe);
  assert.ok(first.length >= 10, `tone chunks: ${JSON.stringify(probe.lines.slice(-5))}`);
  for (const chunk of first.slice(1, -1)) {
    assert.equal(chunk.samples, chunk.rate / 10);
    assert.ok(Math.abs(chunk.hz - 1000) <= 20, JSON.stringify(chunk));
  }

  for (const [name, format, rate, channels] of [['wide', 's24le', 44100, 2], ['six', 'float32le', 48000, 6]]) {
    await pactl('load-module', 'module-null-sink', `sink_name=${name}`, `format=${format}`, `rate=${rate}`, `channels=${channels}`);
    await pactl('set-default-sink', name);
    await waitFor(`the capture to move to ${name}`, async () => (await ourStreamSource()) === `${name}.monitor`);
    const from = probe.lines.length;
    await play(tone);
    const chunks = loud(probe, from);
    assert.ok(chunks.length >= 10, `${name}: ${JSON.stringify(probe.lines.slice(-5))}`);
    for (const chunk of chunks.slice(1, -1)) {
      assert.equal(chunk.rate, rate, name);
      assert.ok(Math.abs(chunk.hz - 1000) <= 20, `${name}: ${JSON.stringify(chunk)}`);
    }
  }

  for (const module of await nullSinkModules()) await pactl('unload-module', module);
  const stopped = await waitFor('the capture to give up', () => probe.lines.find((l) => 'stopped' in l), { timeoutMs: 30000 });
  assert.match(stopped.stopped, /^output device lost: .+ \(after \d+ ms\)$/);
  assert.equal(await ourStreamSource(), null, 'no stream is left behind');

  probe.child.stdin.end('stop\n');
  assert.equal(await probe.exited, 0);
  assert.deepEqual(probe.lines.at(-1), { ended: true });
});

test('a stop ends the capture and leaves neither our stream nor its thread', { timeout: 60000 }, async () => {
  await pactl('load-module', 'module-null-sink', 'sink_name=call');
  await pactl('set-default-sink', 'call');
  const probe = startProbe();
  await waitFor('the capture to start', () => probe.lines.find((l) => 'started' in l || 'error' in l));
  assert.deepEqual(probe.lines[0], { started: true });
  await waitFor('our record stream', ourStreamSource);
  probe.child.stdin.write('stop\n');
  await waitFor('the capture to end', () => probe.lines.find((l) => 'ended' in l));
  // Order, not time: the stream and the capture thread are gone before the probe says it ended.
  assert.deepEqual(threadNames(probe.child.pid).filter((n) => n === 'tavo-call-audio'), []);
  assert.equal(await ourStreamSource(), null);
  probe.child.stdin.end();
  assert.equal(await probe.exited, 0);
});
