// Visit recording through the real program with the stand-in's scripted engine page in the
// main window: the dictation key serving visits, the commands the page receives, the Visit
// bar's cards as the engine's visit events come in, the no-engine watchdog and a late
// "recording" of a visit the program gave up.
//   tests/gui/session node --test tests/gui/visit.test.mjs
import { after, afterEach, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { accessibleTree, sessionEnv, startProgram, stopPrograms, waitFor, waitForAccessible } from './lib/index.mjs';
import {
  clearProgramSettings as clearSettings, CONTROL_R, standInControl as control, tapKey as tap,
  writeProgramSettings as writeSettings,
} from './lib/scripted-program.mjs';

const A11Y_FLAGS = `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --force-renderer-accessibility`.trim();
// The watchdog and the set-up timer take seconds; the deadline leaves room for a slow machine.
const CARD_DEADLINE_MS = 90000;

const queue = (events) => control('POST', '/ptt/events', events);
const visitCommands = async () => (await control('GET', '/ptt/commands')).map((c) => c.command)
  .filter((c) => typeof c.type === 'string' && c.type.startsWith('visit'));

const shows = (text) => (n) => n.name === text || n.text === text;
const READY = {
  type: 'ready', signedIn: true, enabled: false, templates: [], current: null, language: 'eng', style: 'smart',
  account: 'acc-visit', visit: true,
};
const SETUP = {
  type: 'visitSetup', available: true, signedIn: true, consent: true,
  templates: [{ value: 'soap', name: 'SOAP note', group: 'Notes' }], microphones: [], noteLanguages: [],
};

async function startVisits() {
  writeSettings({ dictation: { onboarded: true } });
  await control('DELETE', '/ptt');
  await control('POST', '/ptt/scripted', { on: true });
  const app = startProgram({ env: { QTWEBENGINE_CHROMIUM_FLAGS: A11Y_FLAGS } });
  await waitFor('the scripted engine page in the main window', async () =>
    (await control('GET', '/ptt/pages')).find((p) => p.host === 'prod.tavo.test' && !p.relay),
  { detail: () => app.describe() });
  await queue(READY);
  await app.waitForLog('visit mode on for this account');
  await waitFor('visitSetup at the page', async () => (await visitCommands()).some((c) => c.type === 'visitSetup'),
    { detail: () => app.describe() });
  await queue(SETUP);
  await app.waitForStderr('push-to-talk key watch started');
  return app;
}

async function commandOf(app, type, after = 0) {
  return waitFor(`${type} at the page`, async () => (await visitCommands()).slice(after).find((c) => c.type === type),
    { detail: () => app.describe() });
}

const card = (app, title) => waitForAccessible(app.pid, `the card "${title}"`, shows(title), { timeoutMs: CARD_DEADLINE_MS });

before(async () => {
  assert.ok(sessionEnv().TAVO_SERVICE_CONTROL, 'no stand-in control address: tests/gui/session must start the stand-in');
  await control('GET', '/ptt/pages'); // the route is loaded, or this throws
});
afterEach(async () => {
  await stopPrograms();
  await control('DELETE', '/ptt');
  clearSettings();
});
after(stopPrograms);

test('the dictation key starts and stops a visit, and the engine\'s events lead to the note to check', async () => {
  const app = await startVisits();
  await tap(CONTROL_R);
  const start = await commandOf(app, 'visitStart');
  assert.deepEqual(start, { type: 'visitStart', id: start.id, microphone: null, audio: 'inPerson', system: false, echoCancellation: false });
  await card(app, 'Starting…');
  await app.waitForLog('visit: start');

  await queue({ type: 'visitState', id: start.id, phase: 'starting' });
  await queue({ type: 'visitState', id: start.id, phase: 'recording' });
  await card(app, 'Recording visit');
  // The watchdog has heard the engine: the visit still records after its time.
  await sleep(7000);
  assert.ok(!(await accessibleTree(app.pid)).some(shows('Sign in to TAVO first')));

  const seen = (await visitCommands()).length;
  await tap(CONTROL_R);
  const stop = await commandOf(app, 'visitStop', seen);
  assert.deepEqual(stop, { type: 'visitStop', id: start.id, template: 'soap', consent: false, examination: 'Physical' });
  await card(app, 'Saving the recording…');
  await app.waitForLog('visit: stop');

  await queue({ type: 'visitState', id: start.id, phase: 'uploading' });
  await card(app, 'Uploading the recording…');
  await queue({ type: 'visitState', id: start.id, phase: 'writing', visitId: 'a/b' });
  await card(app, 'Note is being written…');
  const setups = (await visitCommands()).filter((c) => c.type === 'visitSetup').length;
  await queue({ type: 'visitNote', id: start.id, visitId: 'a/b', verifyCount: 2, text: 'S: Cough.' });
  await card(app, 'Note ready · 2 values to check');
  await app.waitForLog('visit: note ready (2 value(s) to verify)');
  // Five seconds later the set-up bar, which asks the engine for the set-up again.
  await waitFor('the set-up bar after the note', async () =>
    (await visitCommands()).filter((c) => c.type === 'visitSetup').length > setups,
  { timeoutMs: CARD_DEADLINE_MS, intervalMs: 500, detail: () => app.describe() });
});

test('a silent engine ends the visit with "Sign in to TAVO first", and its late recording is discarded', async () => {
  const app = await startVisits();
  await tap(CONTROL_R);
  const start = await commandOf(app, 'visitStart');
  await card(app, 'Starting…');
  await card(app, 'Sign in to TAVO first');
  assert.ok((await accessibleTree(app.pid)).some(shows('Open TAVO, sign in, then start the visit again.')));

  const seen = (await visitCommands()).length;
  await queue({ type: 'visitState', id: start.id, phase: 'recording' });
  const discard = await commandOf(app, 'visitDiscard', seen);
  assert.deepEqual(discard, { type: 'visitDiscard', id: start.id });
  await sleep(1000);
  const nodes = await accessibleTree(app.pid);
  assert.ok(!nodes.some(shows('Recording visit')), 'no card for a visit nobody could stop');

  // The next press starts a new visit with a new id.
  await tap(CONTROL_R);
  const next = await commandOf(app, 'visitStart', seen + 1);
  assert.ok(next.id > start.id);
});
