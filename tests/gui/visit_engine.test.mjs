// Visit recording through the real program, the real page engine and the stand-in's visit hook
// on the web-app page: an in-person visit whose tone, played into the session's "mic" sink, is
// in the filed recording and whose note comes back as "Note ready"; a note with values to check
// followed by the set-up bar; a hook installed late that still turns visit mode on; and, with
// bar actions sent over the DevTools port as the bar page sends them, a phone visit, a reload
// while recording, the review of a visit whose id needs escaping, and the note sent into the
// test EMR window.
//   tests/gui/session node --test tests/gui/visit_engine.test.mjs
import { after, afterEach, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  run, service, sessionEnv, startProgram, startTestEmr, stopPrograms, stopTestEmrs, waitFor, waitForAccessible,
} from './lib/index.mjs';
import { devtoolsEnv, evaluateInPage, hudAction } from './lib/devtools.mjs';
import {
  clearProgramSettings as clearSettings, CONTROL_R, standInControl as control, tapKey as tap,
  writeProgramSettings as writeSettings,
} from './lib/scripted-program.mjs';
import { loudFrequency, toneWav } from '../service/lib/tone.mjs';

const A11Y_FLAGS = `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --force-renderer-accessibility`.trim();
const CARD_DEADLINE_MS = 90000;
const TONE_HZ = 440;

const shows = (text) => (n) => n.name === text || n.text === text;
const card = (app, title) => waitForAccessible(app.pid, `the card "${title}"`, shows(title), { timeoutMs: CARD_DEADLINE_MS });

async function startWithHook(hook, settings = {}) {
  await control('DELETE', '/visit');
  await control('PUT', '/visit/hook', hook);
  writeSettings({ dictation: { onboarded: true, bar: 'visit', ...settings.dictation }, ...settings.rest });
  const app = startProgram({ env: { QTWEBENGINE_CHROMIUM_FLAGS: A11Y_FLAGS, ...devtoolsEnv() } });
  await app.waitForLog('visit mode on for this account', { timeoutMs: 90000 });
  await app.waitForStderr('push-to-talk key watch started');
  return app;
}

const calls = async () => control('GET', '/visit/calls');

before(async () => {
  assert.ok(sessionEnv().TAVO_SERVICE_CONTROL, 'no stand-in control address: tests/gui/session must start the stand-in');
  await control('GET', '/visit/calls'); // the stand-in's visit hook is there, or this throws
  const sinks = (await run('pactl', ['list', 'short', 'sinks'])).stdout;
  assert.match(sinks, /\bmic\b/, 'the session\'s "mic" sink');
});
afterEach(async () => {
  await stopTestEmrs();
  await stopPrograms();
  await control('DELETE', '/visit');
  clearSettings();
});
after(stopPrograms);

test('an in-person visit records the tone played into the microphone and ends with "Note ready"', async () => {
  const app = await startWithHook({ install: 'load' });
  const tone = path.join(sessionEnv().TAVO_SESSION_DIR, 'visit-tone.wav');
  fs.writeFileSync(tone, toneWav(TONE_HZ, 4));

  await tap(CONTROL_R);
  await card(app, 'Recording visit');
  await run('paplay', ['--device=mic', tone], { timeoutMs: 60000 });
  await sleep(500);
  await tap(CONTROL_R);
  await card(app, 'Note ready');
  await app.waitForLog('visit: note ready (0 value(s) to verify)');

  const ops = (await calls()).map((c) => c.op).filter((op) => op !== 'upload');
  assert.deepEqual(ops.filter((op) => op !== 'setup'), ['start', 'stop', 'note']);
  const stop = (await calls()).find((c) => c.op === 'stop');
  assert.deepEqual(stop.args[1], { template: 'soap', consent: false }, 'in person: no examination; the set-up\'s template');
  const [visit] = await control('GET', '/visit/visits');
  const heard = loudFrequency(await control('GET', `/visit/wav/${visit.visitId}`));
  assert.ok(heard.seconds > 2, `the tone lasts ${heard.seconds} s in the recording`);
  assert.ok(Math.abs(heard.hz - TONE_HZ) < TONE_HZ * 0.05, `heard ${heard.hz} Hz`);
});

test('a note with values to check shows its count, then the set-up bar', async () => {
  const app = await startWithHook({ install: 'load', notes: [{ ready: true, verifyCount: 2, text: 'A: check' }] });
  await tap(CONTROL_R);
  await card(app, 'Recording visit');
  await sleep(1000);
  await tap(CONTROL_R);
  await card(app, 'Note ready · 2 values to check');
  const setups = (await calls()).filter((c) => c.op === 'setup').length;
  await waitFor('the set-up bar asking the hook again', async () =>
    (await calls()).filter((c) => c.op === 'setup').length > setups,
  { timeoutMs: CARD_DEADLINE_MS, intervalMs: 500, detail: () => app.describe() });
});

test('a hook installed 3.5 s after the page loaded still turns visit mode on', async () => {
  const app = await startWithHook({ install: 'late', lateMs: 3500 });
  assert.ok(app.logLines().some((l) => l.text === 'visit mode on for this account'));
});

test('a phone visit from the bar is stopped as Virtual with the engine\'s microphone', async () => {
  const app = await startWithHook({ install: 'load' });
  await hudAction('visitAudio', 'phone');
  await app.waitForLog('visit type: phone');
  await hudAction('visitStart');
  await card(app, 'Recording visit');
  await app.waitForLog('visit: phone audio');
  await sleep(1000);
  await hudAction('visitStop');
  await card(app, 'Note ready');
  const all = await calls();
  assert.deepEqual(all.find((c) => c.op === 'start').args, [{ microphone: null, stream: '[stream]' }]);
  assert.deepEqual(all.find((c) => c.op === 'stop').args[1], { template: 'soap', consent: false, examination: 'Virtual' });
});

test('a reload of the web application while a visit records shows "The recording stopped"', async () => {
  const app = await startWithHook({ install: 'load' });
  await tap(CONTROL_R);
  await card(app, 'Recording visit');
  await evaluateInPage(/^https:\/\/prod\.tavo\.test\//, 'location.reload(), true');
  await card(app, 'The recording stopped');
  assert.ok(app.logLines().some((l) => l.text === 'visit: start'));
});

test('"reviewVisit" opens the visit in the main window with its id as one path segment', async () => {
  const app = await startWithHook({
    install: 'load', uploads: [{ state: 'done', visitId: 'a/b' }], notes: [{ ready: true, verifyCount: 1, text: 'x' }],
  });
  await tap(CONTROL_R);
  await card(app, 'Recording visit');
  await sleep(500);
  await tap(CONTROL_R);
  await card(app, 'Note ready · 1 value to check');
  await hudAction('reviewVisit');
  await waitFor('the visit page in the main window', async () =>
    (await service.requests({ host: 'prod.tavo.test', method: 'GET' })).find((r) => r.path === '/visits/a%2Fb'),
  { detail: () => app.describe() });
});

const SECTIONS = {
  subjective: 'Cough for three days',
  objective: 'Afebrile, chest clear',
  assessment: 'Viral bronchitis',
  plan: 'Rest and fluids',
};
const SOAP_NOTE = Object.entries(SECTIONS).map(([key, text]) => `${key[0].toUpperCase()}${key.slice(1)}: ${text}`).join('\n');

// A push button of the program's Send to EMR card, clicked where it is drawn.
async function clickCardButton(app, name) {
  const node = await waitForAccessible(app.pid, `the card's "${name}" button`,
    (n) => n.role === 'push button' && `${n.name ?? ''} ${n.text ?? ''}`.includes(name) && n.extents && n.extents[2] > 0,
    { timeoutMs: CARD_DEADLINE_MS });
  const [x, y, w, h] = node.extents;
  await run('xdotool', ['mousemove', String(Math.round(x + w / 2)), String(Math.round(y + h / 2)), 'click', '1']);
}

test('"insertEmr" fills the test EMR window from the visit just recorded', async () => {
  const app = await startWithHook(
    { install: 'load', notes: [{ ready: true, verifyCount: 0, text: SOAP_NOTE, title: 'Visit' }] },
    { rest: { emr: { enabled: true } } },
  );
  const emr = await startTestEmr({ args: ['--layout', 'soap', '--geometry', '1860x1000+30+30'] });
  await run('xdotool', ['windowactivate', '--sync', String(Number(emr.ready.window))]);
  await tap(CONTROL_R);
  await card(app, 'Recording visit');
  await sleep(500);
  await tap(CONTROL_R);
  await card(app, 'Insert the note into the EMR?');
  const [visit] = await control('GET', '/visit/visits');
  await hudAction('insertEmr');
  await clickCardButton(app, 'Use this EMR');
  for (const [id, text] of Object.entries(SECTIONS)) {
    await waitForAccessible(emr.pid, `field ${id} holding ${JSON.stringify(text)}`,
      (n) => n.id === id && (n.text ?? '').trim() === text, { timeoutMs: CARD_DEADLINE_MS });
  }
  const fetched = await service.requests({ host: 'api.tavo.test', method: 'GET', path: `/api/v2/visits/${visit.visitId}` });
  assert.ok(fetched.length > 0, 'the run fetched the visit just recorded');
  await stopTestEmrs();
});
