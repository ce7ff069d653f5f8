// Virtual visits through the real program, the real page engine and the stand-in's visit hook:
// the filed recording holds both the microphone (440 Hz into the "mic" sink) and the computer's
// sound (1 kHz into the default sink "call", the far side of a call), our record stream reads
// the default sink's monitor on its own thread while the visit records and neither outlives it;
// a new default sink of another format moves the capture mid-visit; a dictation carried into a
// virtual visit opens its recording; "Paste at cursor" puts the note in the EMR's field; with
// the web application in French the bar's visit type chip is worded in French; with every
// output device gone mid-visit the bar warns "Call audio stopped: recording your microphone".
// Run as
//   tests/gui/session node --test tests/gui/call_audio_journey.test.mjs
import { after, afterEach, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  run, sessionEnv, startProgram, startTestEmr, stopPrograms, stopTestEmrs, waitFor, waitForAccessible,
} from './lib/index.mjs';
import { devtoolsEnv, hudAction } from './lib/devtools.mjs';
import { nullSinkModules, ourStreamSource, pactl, threadNames } from './lib/pulse.mjs';
import {
  clearProgramSettings as clearSettings, CONTROL_R, pressKey, standInControl as control, tapKey as tap,
  writeProgramSettings as writeSettings,
} from './lib/scripted-program.mjs';
import { toneWav } from '../service/lib/tone.mjs';

const A11Y_FLAGS = `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --force-renderer-accessibility`.trim();
const CARD_DEADLINE_MS = 90000;
const MIC_HZ = 440;
const CALL_HZ = 1000;
const NOTE = 'S: Cough for three days, worse at night.';

const dir = fs.mkdtempSync(path.join(sessionEnv().TAVO_SESSION_DIR ?? '/tmp', 'call-journey-'));
const micTone = path.join(dir, 'mic-440.wav');
const callTone = path.join(dir, 'call-1k.wav');
fs.writeFileSync(micTone, toneWav(MIC_HZ, 3));
fs.writeFileSync(callTone, toneWav(CALL_HZ, 3));

const shows = (text) => (n) => n.name === text || n.text === text;
const card = (app, title) => waitForAccessible(app.pid, `the card "${title}"`, shows(title), { timeoutMs: CARD_DEADLINE_MS });

async function startWithHook(hook) {
  await control('DELETE', '/visit');
  await control('PUT', '/visit/hook', hook);
  writeSettings({ dictation: { onboarded: true, bar: 'visit' } });
  const app = startProgram({ env: { QTWEBENGINE_CHROMIUM_FLAGS: A11Y_FLAGS, ...devtoolsEnv() } });
  // Standard error is this run's alone; the log file is the session's.
  await app.waitForStderr('visit mode on for this account', { timeoutMs: 90000 });
  await app.waitForStderr('push-to-talk key watch started');
  return app;
}

async function chooseVirtual(app) {
  await hudAction('visitAudio', 'virtual');
  await app.waitForStderr('visit type: virtual');
}

// A virtual visit started from the bar, recording with its call audio on.
async function startVirtualVisit(app) {
  await chooseVirtual(app);
  await hudAction('visitStart');
  await card(app, 'Recording visit');
  await app.waitForStderr('visit: call audio on', { timeoutMs: 30000 });
}

// The WAV of the visit filed last.
async function lastVisitWav() {
  const visits = await control('GET', '/visit/visits');
  return control('GET', `/visit/wav/${visits.at(-1).visitId}`);
}

async function stopVisitAndFetchWav(app) {
  await hudAction('visitStop');
  await card(app, 'Note ready');
  return lastVisitWav();
}

const callAudioThreads = (app) => threadNames(app.pid).filter((n) => n === 'tavo-call-audio');

// Each 100 ms window of a 16-bit mono WAV: its main frequency, from its zero crossings, and its
// peak; the loud ones are those whose samples pass `threshold` for a quarter of the window.
function wavWindows(wav, threshold = 1500) {
  const rate = wav.readUInt32LE(24);
  const samples = new Int16Array(wav.buffer.slice(wav.byteOffset + 44, wav.byteOffset + wav.length));
  const size = Math.round(rate / 10);
  const out = [];
  for (let start = 0; start + size <= samples.length; start += size) {
    let loud = 0;
    let crossings = 0;
    let peak = 0;
    for (let i = start; i < start + size; i++) {
      if (Math.abs(samples[i]) > threshold) loud++;
      peak = Math.max(peak, Math.abs(samples[i]));
      if (i > start && (samples[i - 1] < 0) !== (samples[i] < 0)) crossings++;
    }
    out.push({ hz: crossings / 2 / (size / rate), peak, loud: loud > size / 4 });
  }
  return out;
}
const loudWindows = (wav) => wavWindows(wav).filter((w) => w.loud).map((w) => w.hz);
const near = (windows, hz) => windows.filter((f) => Math.abs(f - hz) < hz * 0.05).length;

before(async () => {
  assert.ok(sessionEnv().TAVO_SERVICE_CONTROL, 'no stand-in control address: tests/gui/session must start the stand-in');
  await control('GET', '/visit/calls'); // the stand-in's visit hook is there, or this throws
  assert.match(await pactl('list', 'short', 'sinks'), /\bmic\b/, 'the session\'s "mic" sink');
  if (!(await pactl('list', 'short', 'sinks')).split('\n').some((l) => l.split('\t')[1] === 'call')) {
    await pactl('load-module', 'module-null-sink', 'sink_name=call');
  }
  await pactl('set-default-sink', 'call');
});
afterEach(async () => {
  await stopTestEmrs();
  await stopPrograms();
  await control('DELETE', '/account');
  await control('DELETE', '/visit');
  clearSettings();
});
after(async () => {
  await stopPrograms();
  fs.rmSync(dir, { recursive: true, force: true });
});

test('a virtual visit by taps of the dictation key files both tones, its capture on a thread of its own, then "Paste at cursor" fills the field', async () => {
  const app = await startWithHook({ install: 'load', notes: [{ ready: true, verifyCount: 0, text: NOTE, title: 'Visit' }] });
  await chooseVirtual(app);
  await tap(CONTROL_R);
  await card(app, 'Recording visit');
  await app.waitForStderr('visit: call audio on', { timeoutMs: 30000 });
  assert.equal(await waitFor('our record stream', ourStreamSource), 'call.monitor');
  assert.deepEqual(callAudioThreads(app), ['tavo-call-audio']);
  await sleep(1000);
  await run('paplay', ['--device=mic', micTone], { timeoutMs: 60000 });
  await run('paplay', [callTone], { timeoutMs: 60000 });
  await sleep(500);
  await tap(CONTROL_R);
  await card(app, 'Note ready');
  // Order, not time: the capture ends after the stop, however long a loaded machine takes.
  await waitFor('neither our stream nor its thread left', async () => (await ourStreamSource()) === null && callAudioThreads(app).length === 0,
    { timeoutMs: 60000, detail: async () => `stream on ${await ourStreamSource()}, threads ${callAudioThreads(app)}` });
  const windows = loudWindows(await lastVisitWav());
  assert.ok(near(windows, MIC_HZ) >= 10, `microphone windows at ${MIC_HZ} Hz in ${JSON.stringify(windows.map(Math.round))}`);
  assert.ok(near(windows, CALL_HZ) >= 10, `call windows at ${CALL_HZ} Hz in ${JSON.stringify(windows.map(Math.round))}`);

  const emr = await startTestEmr({ args: ['--field', 'note:Note', '--geometry', '800x600+30+30'] });
  await run('xdotool', ['windowactivate', '--sync', String(Number(emr.ready.window))]);
  await emr.waitForState('the field to have the focus', (st) => st.focus === 'note');
  await hudAction('pasteNote');
  await emr.waitForState('the note in the field', (st) => st.fields.note === NOTE, { timeoutMs: CARD_DEADLINE_MS });
  await app.waitForStderr(/^visit: note delivered: Pasted/);
});

test('a new default sink of another format mid-visit moves the capture, and its 1 kHz is filed', async () => {
  const app = await startWithHook({ install: 'load' });
  for (const [name, format, rate, channels] of [['wide', 's24le', 44100, 2], ['six', 'float32le', 48000, 6]]) {
    await pactl('set-default-sink', 'call');
    const filed = (await control('GET', '/visit/visits')).length;
    await startVirtualVisit(app);
    assert.equal(await waitFor('our record stream', ourStreamSource), 'call.monitor');
    await pactl('load-module', 'module-null-sink', `sink_name=${name}`, `format=${format}`, `rate=${rate}`, `channels=${channels}`);
    await pactl('set-default-sink', name);
    await waitFor(`the capture to move to ${name}`, async () => (await ourStreamSource()) === `${name}.monitor`, { timeoutMs: 30000 });
    await run('paplay', [callTone], { timeoutMs: 60000 });
    await sleep(500);
    await hudAction('visitStop');
    await card(app, 'Note ready');
    await waitFor('the visit filed', async () => (await control('GET', '/visit/visits')).length > filed);
    const windows = loudWindows(await lastVisitWav());
    assert.ok(near(windows, CALL_HZ) >= 10, `${name}: call windows at ${CALL_HZ} Hz in ${JSON.stringify(windows.map(Math.round))}`);
    assert.ok(app.stderrTexts().every((l) => !l.startsWith('visit: call audio stopped')), `${name}: the capture followed the default sink`);
  }
  await pactl('set-default-sink', 'call');
  for (const name of ['wide', 'six']) {
    const module = (await pactl('list', 'short', 'modules')).split('\n').find((l) => l.includes(`sink_name=${name}`));
    if (module) await pactl('unload-module', module.split('\t')[0]);
  }
});

test('a dictation carried into a virtual visit opens the visit\'s recording with the dictation\'s audio', async () => {
  await control('PUT', '/account', { earlyAccess: ['desktop-visit', 'radiology-dictation'] });
  const app = await startWithHook({ install: 'load' });
  await app.waitForStderr(/^dictation account: signed in true, radiology dictation true/, { timeoutMs: 90000 });
  await chooseVirtual(app);
  await hudAction('setBar', 'dictation');
  const before = (await control('GET', '/transcription/connections')).length;
  const pressed = Date.now();
  let carried;
  await pressKey(CONTROL_R, 'down');
  try {
    await waitFor('the dictation listening', async () => (await control('GET', '/transcription/connections')).slice(before)
      .find((c) => c.ready && c.audioSamples > 0) ?? null, { timeoutMs: CARD_DEADLINE_MS, detail: () => app.describe() });
    await run('paplay', ['--device=mic', micTone], { timeoutMs: 60000 });
    await sleep(500);
    await hudAction('setBar', 'visit');
    await app.waitForStderr('push-to-talk: dictation carried into a visit');
    carried = Date.now() - pressed;
  } finally {
    await pressKey(CONTROL_R, 'up');
  }
  await card(app, 'Recording visit');
  await app.waitForStderr('visit: call audio on', { timeoutMs: 30000 });
  // The recording opens with the kept audio, at most as long as the dictation ran; the call's
  // tone comes after it, so the two do not overlap.
  await sleep(carried + 1000);
  await run('paplay', [callTone], { timeoutMs: 60000 });
  await sleep(500);
  const windows = loudWindows(await stopVisitAndFetchWav(app));
  const firstCall = windows.findIndex((hz) => Math.abs(hz - CALL_HZ) < CALL_HZ * 0.05);
  assert.ok(firstCall > 0, `call windows at ${CALL_HZ} Hz in ${JSON.stringify(windows.map(Math.round))}`);
  assert.ok(near(windows.slice(0, firstCall), MIC_HZ) >= 10,
    `the dictation's ${MIC_HZ} Hz before the call's ${CALL_HZ} Hz in ${JSON.stringify(windows.map(Math.round))}`);
});

test('with the web application in "fr-CA" the bar\'s visit type chip is titled "Type de visite"', async () => {
  const app = await startWithHook({ install: 'load', language: 'fr-CA' });
  // The set-up bar shows while another program is in front.
  const emr = await startTestEmr({ args: ['--geometry', '800x600+30+30'] });
  await run('xdotool', ['windowactivate', '--sync', String(Number(emr.ready.window))]);
  await hudAction('setBar', 'visit');
  const chip = await waitForAccessible(app.pid, 'the visit type chip in French',
    (n) => /^Type de visite: \S/.test(n.name ?? ''), { timeoutMs: CARD_DEADLINE_MS });
  assert.equal(chip.name, 'Type de visite: En personne');
});

// Last in this file: it leaves the session without sinks. The microphone here is a 440 Hz sine
// source of its own, so it outlives every sink.
test('with every output device gone mid-visit the bar warns "Call audio stopped: recording your microphone"', async () => {
  await pactl('load-module', 'module-sine-source', 'source_name=sine_mic', `frequency=${MIC_HZ}`, 'rate=48000');
  await pactl('set-default-source', 'sine_mic');
  // The web application's language is kept in its storage from run to run.
  const app = await startWithHook({ install: 'load', language: 'en' });
  await startVirtualVisit(app);
  await run('paplay', [callTone], { timeoutMs: 60000 });

  for (const module of await nullSinkModules()) await pactl('unload-module', module);
  await waitFor('no sink left', async () => (await pactl('list', 'short', 'sinks')).trim() === '');
  const warning = 'Call audio stopped: recording your microphone';
  await waitForAccessible(app.pid, `the bar's warning "${warning}"`,
    (n) => `${n.name ?? ''}\n${n.text ?? ''}`.includes(warning), { timeoutMs: CARD_DEADLINE_MS });
  const stopped = app.stderrTexts().find((l) => l.startsWith('visit: call audio stopped: '));
  assert.match(stopped ?? '', /^visit: call audio stopped: output device lost: .+/);
  // The visit itself is stopped and filed as usual.
  await stopVisitAndFetchWav(app);
  assert.ok(app.stderrTexts().every((l) => !l.startsWith('visit error')), 'no visit error');
});
