// The push-to-talk key session in the real program: the key watch driven by XTest key events
// (the key probe's sender, the XTest device xdotool uses too), the stand-in's scripted engine
// page in the main window recording every command, the test EMR window focused for the
// selection copy and for Space.
//   tests/gui/session node --test tests/gui/key_session.test.mjs
import { after, afterEach, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  accessibleTree, getClipboard, requiredBinary, run, service, sessionEnv, setClipboard, startProgram, startTestEmr,
  stopPrograms, stopTestEmrs, waitFor, waitForAccessible,
} from './lib/index.mjs';
import { devtoolsEnv, evaluateInPage } from './lib/devtools.mjs';

const A11Y_FLAGS = `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --force-renderer-accessibility`.trim();
// Cards and the engine watchdog take seconds; the deadline leaves room for a slow machine.
const CARD_DEADLINE_MS = 90000;

const CONTROL_R = 0xffe4;
const SPACE = 0x20;
const F5 = 0xffc2;

const control = (method, pathname, body) => service.control(method, pathname, body);
const queue = (events) => control('POST', '/ptt/events', events);
// The dictation commands the page received, in order (the bar's level preview left out).
const commands = async () => (await control('GET', '/ptt/commands')).map((c) => c.command)
  .filter((c) => ['start', 'stop', 'cancel', 'pause', 'resume'].includes(c.type));

function writeSettings(dictation) {
  const folder = path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop');
  fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({ dictation: { onboarded: true, ...dictation } }),
    { mode: 0o600 });
}
function clearSettings() {
  fs.rmSync(path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop'), { recursive: true, force: true });
}

async function key(sym, direction) {
  await run(requiredBinary('TAVO_KEY_PROBE_BIN', 'the key probe'), ['key', String(sym), direction]);
}
async function tap(sym, heldMs = 0) {
  await key(sym, 'down');
  if (heldMs) await sleep(heldMs);
  await key(sym, 'up');
}

const shows = (text) => (n) => n.name === text || n.text === text;

const READY = {
  type: 'ready', signedIn: true, enabled: true, current: null, language: 'eng', style: 'smart', account: 'acc-1',
  visit: false, templates: [{ id: 't-knee', name: 'MRI knee', kind: 'radiology' }],
};

async function startSession(dictation = {}, env = {}) {
  writeSettings(dictation);
  await control('DELETE', '/ptt');
  await control('POST', '/ptt/scripted', { on: true });
  const app = startProgram({ env: { QTWEBENGINE_CHROMIUM_FLAGS: A11Y_FLAGS, ...env } });
  await waitFor('the scripted engine page in the main window', async () =>
    (await control('GET', '/ptt/pages')).find((p) => p.host === 'prod.tavo.test' && !p.relay),
  { detail: () => app.describe() });
  await queue(READY);
  await app.waitForStderr('push-to-talk key watch started');
  return app;
}

async function emrField(value) {
  const emr = await startTestEmr({ args: ['--field', 'note:Note', ...(value ? ['--value', `note=${value}`] : [])] });
  await emr.waitForState('the field to have the focus', (s) => s.focus === 'note');
  return emr;
}

async function waitForCommands(app, what, predicate) {
  return waitFor(what, async () => {
    const all = await commands();
    return predicate(all) ? all : null;
  }, { detail: async () => `${JSON.stringify(await commands())}\n${app.describe()}` });
}

// Stamps the engine as heard, so the watchdog stays quiet while a test looks at other things.
const heard = (id) => queue({ type: 'level', id, level: 0.1 });

before(async () => {
  assert.ok(sessionEnv().TAVO_SERVICE_CONTROL, 'no stand-in control address: tests/gui/session must start the stand-in');
  await control('GET', '/ptt/pages');
});
afterEach(async () => {
  for (const sym of [CONTROL_R, SPACE, F5]) await key(sym, 'up');
  await stopPrograms();
  await stopTestEmrs();
  await control('DELETE', '/ptt');
  clearSettings();
});
after(stopPrograms);

test('a 1.5 s hold starts and stops one dictation; the bar says Starting, then Writing the report', async () => {
  const app = await startSession();
  await key(CONTROL_R, 'down');
  const [start] = await waitForCommands(app, 'the start', (all) => all.length === 1);
  assert.equal(start.type, 'start');
  assert.equal(start.kind, 'radiology');
  await heard(start.id);
  await waitForAccessible(app.pid, 'the starting card', shows('Starting\u2026'));
  await sleep(1500);
  await key(CONTROL_R, 'up');
  const all = await waitForCommands(app, 'the stop', (c) => c.length === 2);
  assert.deepEqual(all[1], { type: 'stop', id: start.id, selection: null });
  await waitForAccessible(app.pid, 'the writing card', shows('Writing the report\u2026'));
  await app.waitForStderr('push-to-talk: released');
});

test('a selected text is copied for the stop; the field and the user\'s clipboard stay as they were', async () => {
  const app = await startSession();
  const emr = await emrField('pain in the left knee');
  await run('xdotool', ['key', 'ctrl+a']);
  await setClipboard('what the user copied');
  await key(CONTROL_R, 'down');
  const [start] = await waitForCommands(app, 'the start', (all) => all.length === 1);
  await heard(start.id);
  await app.waitForStderr('selection edit: 1 selected line(s)');
  await sleep(1500);
  await key(CONTROL_R, 'up');
  const all = await waitForCommands(app, 'the stop', (c) => c.length === 2);
  assert.deepEqual(all[1], { type: 'stop', id: start.id, selection: 'pain in the left knee' },
    'our own Ctrl+C did not count as another key');
  assert.equal(emr.state().fields.note, 'pain in the left knee');
  assert.equal(await getClipboard(), 'what the user copied');
  assert.ok(!app.stderrTexts().some((l) => l.includes('left knee')), 'the selection is never logged');
  assert.ok(!app.logLines().some((l) => l.text.includes('left knee')), 'nor written to the log file');
});

test('an 80 ms tap latches without a stop; a second tap stops', async () => {
  const app = await startSession();
  await tap(CONTROL_R, 80);
  const [start] = await waitForCommands(app, 'the start', (all) => all.length === 1);
  await heard(start.id);
  await sleep(800);
  assert.deepEqual((await commands()).map((c) => c.type), ['start'], 'the tap only latched');
  await tap(CONTROL_R, 80);
  const all = await waitForCommands(app, 'the stop', (c) => c.length === 2);
  assert.deepEqual(all[1], { type: 'stop', id: start.id, selection: null });
});

test('Right Ctrl + F5 after the start cancels', async () => {
  const app = await startSession();
  await key(CONTROL_R, 'down');
  const [start] = await waitForCommands(app, 'the start', (all) => all.length === 1);
  await tap(F5);
  await key(CONTROL_R, 'up');
  const all = await waitForCommands(app, 'the cancel', (c) => c.length === 2);
  assert.deepEqual(all[1], { type: 'cancel', id: start.id });
});

test('Space half a second into a hold pauses without typing a space; the same again resumes', async () => {
  const app = await startSession();
  const emr = await emrField();
  await key(CONTROL_R, 'down');
  const [start] = await waitForCommands(app, 'the start', (all) => all.length === 1);
  await heard(start.id);
  await sleep(500);
  await tap(SPACE);
  await waitForCommands(app, 'the pause', (c) => c.length === 2 && c[1].type === 'pause');
  await waitForAccessible(app.pid, 'the paused card', shows('Paused'));
  await key(CONTROL_R, 'up');
  await sleep(300);
  await key(CONTROL_R, 'down');
  await sleep(500);
  await tap(SPACE);
  const all = await waitForCommands(app, 'the resume', (c) => c.length === 3);
  assert.deepEqual(all.slice(1), [{ type: 'pause', id: start.id }, { type: 'resume', id: start.id }]);
  await key(CONTROL_R, 'up');
  await sleep(500);
  assert.equal((await commands()).length, 3, 'the releases after Space do nothing');
  assert.equal(emr.state().fields.note, '', 'no space reached the field');
});

test('a press while writing says Still writing the last report', async () => {
  const app = await startSession();
  await key(CONTROL_R, 'down');
  const [start] = await waitForCommands(app, 'the start', (all) => all.length === 1);
  await heard(start.id);
  await sleep(500);
  await key(CONTROL_R, 'up');
  await waitForCommands(app, 'the stop', (c) => c.length === 2);
  await tap(CONTROL_R, 80);
  await waitForAccessible(app.pid, 'the busy detail', shows('Still writing the last report\u2026'));
  assert.equal((await commands()).length, 2, 'nothing more was sent');
});

test('a silent engine gets the sign-in card, and the next hold starts the next id', async () => {
  const app = await startSession();
  await key(CONTROL_R, 'down');
  const [start] = await waitForCommands(app, 'the start', (all) => all.length === 1);
  await sleep(400);
  await key(CONTROL_R, 'up');
  await waitForCommands(app, 'the stop', (c) => c.length === 2);
  await waitFor('the sign-in card', async () => (await accessibleTree(app.pid)).some(shows('Sign in to TAVO first')),
    { timeoutMs: CARD_DEADLINE_MS, intervalMs: 500, detail: () => app.describe() });
  await tap(CONTROL_R, 80);
  const all = await waitForCommands(app, 'the next start', (c) => c.length === 3);
  assert.equal(all[2].type, 'start');
  assert.equal(all[2].id, start.id + 1);
});

test('the web application reloaded while writing ends that dictation, and the next hold starts the next id', async () => {
  const app = await startSession({}, devtoolsEnv());
  await key(CONTROL_R, 'down');
  const [start] = await waitForCommands(app, 'the start', (all) => all.length === 1);
  await heard(start.id);
  await sleep(500);
  await key(CONTROL_R, 'up');
  await waitForCommands(app, 'the stop', (c) => c.length === 2);
  const mainPages = async () => (await control('GET', '/ptt/pages')).filter((p) => p.host === 'prod.tavo.test' && !p.relay);
  const loaded = (await mainPages()).length;
  // Reloaded a moment after the answer, so the DevTools call returns first.
  await evaluateInPage(/^https:\/\/prod\.tavo\.test\//, 'setTimeout(() => location.reload(), 100), true');
  await app.waitForStderr('push-to-talk: TAVO reloaded; dictation ended', { timeoutMs: CARD_DEADLINE_MS });
  await waitFor('the reloaded page polling again', async () => (await mainPages()).length > loaded, { detail: () => app.describe() });
  await waitForAccessible(app.pid, 'the connection card', shows("Couldn't reach TAVO"), { timeoutMs: CARD_DEADLINE_MS });
  await key(CONTROL_R, 'down');
  const all = await waitForCommands(app, 'the next start', (c) => c.length === 3);
  await key(CONTROL_R, 'up');
  assert.deepEqual([all[2].type, all[2].id], ['start', start.id + 1]);
});

test('toggle mode from the settings: one tap starts, the next stops', async () => {
  const app = await startSession({ mode: 'toggle' });
  await tap(CONTROL_R, 80);
  const [start] = await waitForCommands(app, 'the start', (all) => all.length === 1);
  await heard(start.id);
  await sleep(500);
  assert.equal((await commands()).length, 1);
  await tap(CONTROL_R, 80);
  const all = await waitForCommands(app, 'the stop', (c) => c.length === 2);
  assert.equal(all[1].type, 'stop');
});
