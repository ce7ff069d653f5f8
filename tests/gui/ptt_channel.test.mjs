// The dictation channel through the real program, with the stand-in's scripted engine page in
// the main window: events queued by the test reach `ptt_event` and change the bar and the log;
// the commands the program sends in answer reach the page, in order.
//   tests/gui/session node --test tests/gui/ptt_channel.test.mjs
import { after, afterEach, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  accessibleTree, artefactPath, requiredBinary, sessionEnv, startProgram, startTestEmr, stopPrograms, stopTestEmrs, waitFor,
  waitForAccessible,
} from './lib/index.mjs';

// The web engine builds a page's accessibility tree only for an assistive technology that
// asks for it at start, as a screen reader does.
const A11Y_FLAGS = `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --force-renderer-accessibility`.trim();
// Cards go back after seconds; the deadline leaves room for a slow machine.
const CARD_DEADLINE_MS = 90000;

async function control(method, pathname, body) {
  const res = await fetch(`${sessionEnv().TAVO_SERVICE_CONTROL}${pathname}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await res.json();
  if (!res.ok) throw new Error(`stand-in control ${method} ${pathname}: ${answer.error ?? res.status}`);
  return answer;
}

const queue = (events) => control('POST', '/ptt/events', events);
const commands = async () => (await control('GET', '/ptt/commands')).map((c) => c.command);

function clearSettings() {
  fs.rmSync(path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop'), { recursive: true, force: true });
}

// Onboarded already, so the first ready does not open the guide over the bar.
function writeSettings(record) {
  const folder = path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop');
  fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify(record), { mode: 0o600 });
}

const TEMPLATES = [
  { id: 't-chest', name: 'Chest X-ray', kind: 'radiology' },
  { id: 't-knee', name: 'MRI knee', kind: 'radiology' },
];
const ready = (enabled, visit, templates = TEMPLATES) => ({
  type: 'ready', signedIn: true, enabled, templates, current: null, language: 'eng', style: 'smart',
  account: 'acc-1', visit,
});

const shows = (text) => (n) => n.name === text || n.text === text;
// The texts of the program's accessible nodes in tree order, blanks folded.
const barText = (nodes) => nodes.map((n) => n.text ?? n.name ?? '').join(' ').replace(/\s+/g, ' ');

async function startWithScriptedEngine() {
  await control('DELETE', '/ptt');
  await control('POST', '/ptt/scripted', { on: true });
  const app = startProgram({ env: { QTWEBENGINE_CHROMIUM_FLAGS: A11Y_FLAGS } });
  await waitFor('the scripted engine page in the main window', async () => {
    const pages = await control('GET', '/ptt/pages');
    return pages.find((p) => p.host === 'prod.tavo.test' && !p.relay);
  }, { detail: () => app.describe() });
  return app;
}

before(async () => {
  assert.ok(sessionEnv().TAVO_SERVICE_CONTROL, 'no stand-in control address: tests/gui/session must start the stand-in');
  await control('GET', '/ptt/pages'); // the route is loaded, or this throws
});
afterEach(async () => {
  await stopPrograms();
  await stopTestEmrs();
  await control('DELETE', '/ptt');
  clearSettings();
});
after(stopPrograms);

test('a ready account shows the ready bar, and an error card goes back to it', async () => {
  writeSettings({ dictation: { onboarded: true } });
  const app = await startWithScriptedEngine();

  await queue(ready(true, false));
  await app.waitForLog('dictation account: signed in true, radiology dictation true, 2 templates');
  // The ready bar steps aside while TAVO's own window is in front: another application is.
  const emr = await startTestEmr({ args: ['--field', 'note:Note', '--geometry', '600x400+40+40'] });
  await emr.waitForState('the test EMR field to have the focus', (s) => s.focus === 'note');
  await waitForAccessible(app.pid, 'title "Ready" on the bar', shows('Ready'));
  // The hint is drawn with the key as a key cap: its pieces, in order.
  await waitFor('the key hint on the bar', async () =>
    /Hold\s+Right Ctrl\s+to talk, or tap to start/.test(barText(await accessibleTree(app.pid))),
  { detail: () => app.describe() });
  await waitFor('micPreview on at the page', async () =>
    (await commands()).some((c) => c.type === 'micPreview' && c.on === true), { detail: () => app.describe() });
  const sent = (await control('GET', '/ptt/sent')).find((s) => s.event.type === 'ready');
  assert.deepEqual(sent.answer, { ok: true, reply: null }, 'ptt_event answers null');

  await queue({ type: 'error', id: null, code: 'no-templates' });
  await app.waitForLog('dictation error: no-templates');
  await waitForAccessible(app.pid, 'the no-templates card', shows('Add a dictation template in TAVO first'));
  // Back to ready after the card's time, whatever the machine's speed: the order is what counts.
  await waitFor('the ready bar again', async () => {
    const nodes = await accessibleTree(app.pid);
    return nodes.some(shows('Ready')) && !nodes.some(shows('Add a dictation template in TAVO first'));
  }, { timeoutMs: CARD_DEADLINE_MS, intervalMs: 500, detail: () => app.describe() });
});

test('an account with visits and no dictation puts the bar in visit mode and asks for the set-up', async () => {
  writeSettings({ dictation: { onboarded: true } });
  const app = await startWithScriptedEngine();

  await queue(ready(false, true, []));
  await app.waitForLog('visit mode on for this account');
  await app.waitForLog('dictation account: signed in true, radiology dictation false, 0 templates');
  await waitFor('visitSetup at the page', async () => (await commands()).some((c) => c.type === 'visitSetup'),
    { detail: () => app.describe() });
  assert.ok(!(await commands()).some((c) => c.type === 'micPreview' && c.on === true), 'no ready bar for visits only');

  // The same report again changes nothing: no second restart of the key watch.
  const before = app.logLines().filter((l) => l.text === 'visit mode on for this account').length;
  await queue(ready(false, true, []));
  await waitFor('the second set-up request', async () => (await commands()).filter((c) => c.type === 'visitSetup').length === 2,
    { detail: () => app.describe() });
  assert.equal(app.logLines().filter((l) => l.text === 'visit mode on for this account').length, before);
});

test('the relay on the ordinary web-app page reports an account while the real engine runs', async () => {
  writeSettings({ dictation: { onboarded: true } });
  await control('DELETE', '/ptt');
  await control('POST', '/ptt/relay', { on: true });
  const app = startProgram({ env: { QTWEBENGINE_CHROMIUM_FLAGS: A11Y_FLAGS } });
  await waitFor('the relay on the web-app page', async () =>
    (await control('GET', '/ptt/pages')).find((p) => p.host === 'prod.tavo.test' && p.relay), { detail: () => app.describe() });
  // The real engine is there: the bar's commands reach it, not the stand-in's recorder.
  const five = Array.from({ length: 5 }, (_, i) => ({ id: `relay-${i}`, name: `Relay ${i}`, kind: 'radiology' }));
  await queue({ ...ready(true, false, five), account: 'acc-relay' });
  await app.waitForLog('dictation account: signed in true, radiology dictation true, 5 templates');
  const sent = await waitFor('the relayed event\'s answer', async () =>
    (await control('GET', '/ptt/sent')).find((e) => e.event.account === 'acc-relay'));
  assert.deepEqual(sent.answer, { ok: true, reply: null });
  assert.deepEqual(await commands(), [], 'no scripted hook on the ordinary page');
});

function runProbe(args, timeoutMs) {
  const file = requiredBinary('TAVO_PTT_PROBE_BIN', 'tavo-ptt-probe');
  return new Promise((resolve) => {
    execFile(file, args, { timeout: timeoutMs, maxBuffer: 16 << 20 }, (error, stdout, stderr) => {
      resolve({ code: error ? (error.killed ? `killed after ${timeoutMs} ms` : error.code) : 0, stdout, stderr });
    });
  });
}

test('commands reach only the web app\'s current document, as sent and in order', async () => {
  await control('DELETE', '/ptt');
  await control('POST', '/ptt/scripted', { on: true });
  const r = await runProbe([], 150000);
  fs.writeFileSync(`${artefactPath('ptt-probe')}.log`, `exit ${r.code}\n--- stdout\n${r.stdout}--- stderr\n${r.stderr}`);
  const why = `exit ${r.code}\nstdout:\n${r.stdout}\nstderr (last lines):\n${r.stderr.split('\n').slice(-20).join('\n')}`;
  const sent = Object.fromEntries([...r.stdout.matchAll(/^SENT (\S+) (true|false)$/gm)].map((m) => [m[1], m[2] === 'true']));
  assert.deepEqual(sent, { awkward: true, 'during-navigation': false, 'other-subdomain': false, 'web-app-again': true }, why);
  assert.match(r.stdout, /^CHECK five-hundred-sent PASS/m, why);
  assert.doesNotMatch(r.stdout, /^CHECK delivered FAIL/m, why);
  assert.match(r.stdout, /^PROBE-DONE 0 \d+$/m, why);

  const arrived = await waitFor('the last command at the stand-in', async () => {
    const all = await control('GET', '/ptt/commands');
    return all.some((c) => c.command?.id === 902) ? all : null;
  });
  const web = arrived.filter((c) => c.host === 'prod.tavo.test').map((c) => c.command);
  assert.deepEqual(web[0], {
    type: 'stop', id: 1,
    selection: 'say "C:\\x" \'now\' a\u2028b\u2029c </script><script>x</script> Na\uFFFD\uFFFDme',
  }, 'texts arrive as sent, bytes that are not UTF-8 replaced');
  const pauses = web.slice(1, 501);
  assert.deepEqual(pauses.map((c) => c.id), Array.from({ length: 500 }, (_, i) => i + 1), 'one worker\'s commands in order');
  assert.ok(pauses.every((c) => c.type === 'pause'));
  assert.deepEqual(web.slice(501), [{ type: 'cancel', id: 902 }]);
  assert.deepEqual(arrived.filter((c) => c.host !== 'prod.tavo.test'), [], 'nothing reached the other subdomain');
  assert.equal(r.code, 0, why);
});
