// Dictated reports from speech in the real program: the real engine in the main window, the
// stand-in's report side, espeak through the session's microphone, the dictation key held with
// XTest, the test EMR window's field focused for the results.
//   tests/gui/session node --test tests/gui/dictation_reports_journey.test.mjs
import { after, afterEach, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  accessibleTree, getClipboard, run, service, sessionEnv, startProgram, startTestEmr, stopPrograms, stopTestEmrs,
  waitFor, waitForAccessible,
} from './lib/index.mjs';
import { pressKey } from './lib/scripted-program.mjs';
import { windowInfo, windowTitled } from './lib/x11.mjs';
import { speak } from '../service/lib/speech.mjs';

const CONTROL_R = 0xffe4;
const BAR_TITLE = 'TAVO dictation';
const CHEST_CT_BODY = 'CT CHEST\nLungs: [lungs]\nNodules: [nodules]\nImpression: [impression]';
const DEADLINE_MS = 90000;
const SENTENCES = {
  chestCt: 'use my chest CT template there is a five millimeter nodule',
  stable: 'the nodule is stable',
  newReport: 'new report there is a small effusion',
  macro: 'insert normal chest',
  shorter: 'make it shorter',
};

const control = (method, pathname, body) => service.control(method, pathname, body);
const A11Y_FLAGS = `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --force-renderer-accessibility`.trim();
let wavs;

function writeSettings(dictation) {
  const folder = path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop');
  fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({ dictation: { onboarded: true, ...dictation } }), { mode: 0o600 });
}

const key = pressKey;

before(async () => {
  assert.ok(sessionEnv().TAVO_SERVICE_CONTROL, 'no stand-in control address: tests/gui/session must start the stand-in');
  const sources = (await run('pactl', ['list', 'short', 'sources'])).stdout;
  assert.match(sources, /\btavo_mic\b/, "the session's microphone source");
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavo-reports-journey-'));
  wavs = {};
  for (const [name, text] of Object.entries(SENTENCES)) {
    wavs[name] = speak(text, dir, name).path;
    const wav = fs.readFileSync(wavs[name]);
    await control('POST', '/transcription/utterances', { name, wavBase64: wav.toString('base64'), segments: [text], raw: text });
  }
});
afterEach(async () => {
  await key(CONTROL_R, 'up');
  await stopPrograms();
  await stopTestEmrs();
  await control('DELETE', '/reports');
});
after(stopPrograms);

// The program with the real engine, signed in to an account that may dictate.
async function startSession(dictation = {}) {
  writeSettings(dictation);
  await control('PUT', '/account', { earlyAccess: ['radiology-dictation'] });
  await control('PUT', '/reports', {});
  const app = startProgram({ env: { QTWEBENGINE_CHROMIUM_FLAGS: A11Y_FLAGS } });
  await app.waitForLog('dictation account: signed in true, radiology dictation true, 5 templates', { timeoutMs: DEADLINE_MS });
  await app.waitForStderr('push-to-talk key watch started');
  return app;
}

async function emrField(value) {
  const emr = await startTestEmr({ args: ['--field', 'note:Note', ...(value ? ['--value', `note=${value}`] : [])] });
  await emr.waitForState('the field to have the focus', (s) => s.focus === 'note');
  return emr;
}

const connections = () => control('GET', '/transcription/connections');
// What the stand-in heard: each connection's answer and match scores, for a failure's report.
const heard = async () => JSON.stringify((await connections()).map((c) => ({ id: c.id, answered: c.answered, scores: c.scores, samples: c.audioSamples })));

// One dictation: the key held while the sentence plays into the microphone once the provider
// listens, then let go (or, in toggle mode, tapped to start and to stop).
async function dictate(app, sentence, { toggle = false } = {}) {
  const before = (await connections()).length;
  await key(CONTROL_R, 'down');
  if (toggle) await key(CONTROL_R, 'up');
  // The words wait until the microphone's audio reaches the socket: a first chunk proves the
  // capture runs, however long a loaded machine takes to open it.
  await waitFor('the engine listening', async () => (await connections()).slice(before).find((c) => c.ready && c.audioSamples > 0) ?? null,
    { timeoutMs: DEADLINE_MS, detail: () => app.describe() });
  await run('paplay', ['--device=mic', wavs[sentence]], { timeoutMs: 60000 });
  // The capture lags the player on a loaded machine; the utterance's tail must be in before the release.
  await sleep(1500);
  if (toggle) await key(CONTROL_R, 'down');
  await key(CONTROL_R, 'up');
}

const recorded = () => control('GET', '/reports');

test('a template named in speech: the field gets the filled report, and the next dictation continues it', async () => {
  const app = await startSession();
  const emr = await emrField();
  await dictate(app, 'chestCt');
  const filled = await emr.waitForState('the filled Chest CT report', (s) => s.fields.note.includes('there is a five millimeter nodule'),
    { timeoutMs: DEADLINE_MS, detail: heard });
  assert.ok(filled.fields.note.startsWith(CHEST_CT_BODY), filled.fields.note);
  let seen = await recorded();
  assert.deepEqual(seen.fills.map((f) => [f.dictation, f.continuing]), [['there is a five millimeter nodule', false]]);
  await waitFor('the first save', async () => ((seen = await recorded()).saves.length === 1 ? seen : null), { timeoutMs: DEADLINE_MS });

  await dictate(app, 'stable');
  await waitFor('the continued report saved', async () => ((seen = await recorded()).saves.length === 2 ? seen : null),
    { timeoutMs: DEADLINE_MS, detail: () => JSON.stringify(seen) });
  assert.deepEqual(seen.fills.at(-1).continuing, true);
  const firstId = seen.saves[1].id;
  assert.deepEqual(seen.saves.map((s) => s.method), ['POST', 'PUT']);
  assert.ok(firstId, 'the update names the dictated report');
  // The continued report replaces the pasted one where the paste can be replaced, else it is copied.
  const continued = await waitFor('the continued report delivered', async () => {
    if (emr.state().fields.note.includes('the nodule is stable')) return 'pasted';
    return (await getClipboard()).includes('the nodule is stable') ? 'copied' : null;
  }, { timeoutMs: DEADLINE_MS, detail: () => app.describe() });
  await app.waitForStderr(continued === 'pasted' ? /^report delivered: Pasted/ : /^report delivered: Copied/);

  await dictate(app, 'newReport');
  await waitFor('the new report saved', async () => ((seen = await recorded()).saves.length === 3 ? seen : null), { timeoutMs: DEADLINE_MS });
  assert.deepEqual([seen.saves[2].method, seen.fills.at(-1).continuing, seen.fills.at(-1).dictation],
    ['POST', false, 'there is a small effusion']);
});

test('"insert normal chest" pastes the macro\'s text', async () => {
  const app = await startSession();
  const emr = await emrField();
  await dictate(app, 'macro');
  await emr.waitForState('the macro\'s text', (s) => s.fields.note.includes('Lungs are clear. No pleural effusion.'), { timeoutMs: DEADLINE_MS });
  assert.deepEqual((await recorded()).fills, [], 'a macro fills no report');
});

test('a selection rewritten in toggle mode: "Replace the selection?", and Replace puts the rewrite in the field', async () => {
  const app = await startSession({ mode: 'toggle' });
  const emr = await emrField('The lungs are clear. There is no effusion.');
  await run('xdotool', ['key', 'ctrl+a']);
  await dictate(app, 'shorter', { toggle: true });
  await waitForAccessible(app.pid, 'the review card', (n) => n.name === 'Replace the selection?' || n.text === 'Replace the selection?',
    { timeoutMs: DEADLINE_MS });
  const button = await waitForAccessible(app.pid, 'the Replace button', (n) => n.role === 'push button' && n.name === 'Replace' && n.extents);
  const bar = await windowInfo(await windowTitled(BAR_TITLE));
  const tree = await accessibleTree(app.pid);
  const doc = tree.find((n) => n.role === 'document web' && n.name === BAR_TITLE);
  const [dx, dy] = doc?.extents && doc.extents[0] !== bar.x ? [bar.x - doc.extents[0], bar.y - doc.extents[1]] : [0, 0];
  const [x, y, w, h] = button.extents;
  await run('xdotool', ['mousemove', String(Math.round(x + dx + w / 2)), String(Math.round(y + dy + h / 2)), 'click', '1']);
  await emr.waitForState('the rewrite in the field', (s) => s.fields.note === 'The lungs are clear.', { timeoutMs: DEADLINE_MS });
  assert.deepEqual((await recorded()).edits.map((e) => e.instruction), ['make it shorter']);
});
