// Dictation results delivered into the focused application by the real program: the dictation
// key pressed with XTest, the stand-in's scripted engine page in the main window answering the
// stop with a queued result, the test EMR window's field read from its state, the status from
// the tray host's tooltip and the clipboard from xclip.
//   tests/gui/session node --test tests/gui/dictation_delivery.test.mjs
import { after, afterEach, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  getClipboard, requiredBinary, run, service, sessionEnv, setClipboard, startProgram, startTestEmr, stopPrograms,
  stopTestEmrs, waitFor,
} from './lib/index.mjs';
import { devtoolsEnv, hudAction } from './lib/devtools.mjs';
import { trayTooltip } from './tray-host/tray.mjs';

const A11Y_FLAGS = `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --force-renderer-accessibility`.trim();
const CONTROL_R = 0xffe4;
const REPORT = 'No acute cardiopulmonary findings.';

const control = (method, pathname, body) => service.control(method, pathname, body);
const queue = (events) => control('POST', '/ptt/events', events);
const commands = async () => (await control('GET', '/ptt/commands')).map((c) => c.command)
  .filter((c) => ['start', 'stop'].includes(c.type));

function writeSettings() {
  const folder = path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop');
  fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({ dictation: { onboarded: true } }),
    { mode: 0o600 });
}
function clearSettings() {
  fs.rmSync(path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop'), { recursive: true, force: true });
}

async function key(sym, direction) {
  await run(requiredBinary('TAVO_KEY_PROBE_BIN', 'the key probe'), ['key', String(sym), direction]);
}

const READY = {
  type: 'ready', signedIn: true, enabled: true, current: null, language: 'eng', style: 'smart', account: 'acc-1',
  visit: false, templates: [{ id: 't-chest', name: 'Chest X-ray', kind: 'radiology' }],
};

async function startSession() {
  writeSettings();
  await control('DELETE', '/ptt');
  await control('POST', '/ptt/scripted', { on: true });
  const app = startProgram({ env: { QTWEBENGINE_CHROMIUM_FLAGS: A11Y_FLAGS, ...devtoolsEnv() } });
  await waitFor('the scripted engine page in the main window', async () =>
    (await control('GET', '/ptt/pages')).find((p) => p.host === 'prod.tavo.test' && !p.relay),
  { detail: () => app.describe() });
  await queue(READY);
  await app.waitForStderr('push-to-talk key watch started');
  return app;
}

// An empty field, so that focusing it selects nothing (a selection would make the dictation a rewrite).
async function emrWindow(title, value, modes = []) {
  const emr = await startTestEmr({
    args: ['--title', title, '--field', 'note:Note', ...(value ? ['--value', `note=${value}`] : []), ...modes],
  });
  await emr.waitForState(`${title}'s field to have the focus`, (s) => s.focus === 'note');
  return emr;
}

// The test EMR window's event lines so far ("insert note 16", "undo note", ...).
const emrEvents = (emr) => fs.readFileSync(emr.outFile, 'utf8').split('\n')
  .filter((l) => l && !l.startsWith('state ') && !l.startsWith('ready '));

// Holds the dictation key long enough for a dictation and answers the stop; gives the session id.
async function dictate(app, beforeResult = async () => {}) {
  const starts = (await commands()).filter((c) => c.type === 'start').length;
  await key(CONTROL_R, 'down');
  const start = await waitFor('the start command', async () => (await commands()).filter((c) => c.type === 'start')[starts],
    { detail: () => app.describe() });
  await queue({ type: 'level', id: start.id, level: 0.1 });
  await sleep(1200);
  await key(CONTROL_R, 'up');
  await waitFor('the stop command', async () => (await commands()).find((c) => c.type === 'stop' && c.id === start.id),
    { detail: () => app.describe() });
  await beforeResult();
  return start.id;
}

async function tooltipShows(status) {
  await waitFor(`the tooltip to show "${status}"`, async () => (await trayTooltip()).title === `TAVO Desktop: ${status}`);
}

before(async () => {
  assert.ok(sessionEnv().TAVO_SERVICE_CONTROL, 'no stand-in control address: tests/gui/session must start the stand-in');
  await control('GET', '/ptt/pages');
});
afterEach(async () => {
  await key(CONTROL_R, 'up');
  await stopPrograms();
  await stopTestEmrs();
  await control('DELETE', '/ptt');
  clearSettings();
});
after(stopPrograms);

test('a report goes into the focused field and the user\'s clipboard comes back', async () => {
  const app = await startSession();
  const emr = await emrWindow('Notes');
  await setClipboard('what the user copied');
  const id = await dictate(app);
  await queue({ type: 'result', id, kind: 'report', report: REPORT, timing: { fillMs: 3, totalMs: 9 }, route: 'local' });
  await emr.waitForState('the report in the field', (s) => s.fields.note === REPORT);
  await tooltipShows('Report pasted');
  await app.waitForStderr(/^report delivered: Pasted \{ replaceable: false \}, \d+ ms since release$/);
  await waitFor('the user\'s clipboard back', async () => (await getClipboard()) === 'what the user copied');
  assert.ok(!app.stderrTexts().some((l) => l.includes('cardiopulmonary')), 'the report is never logged');
});

test('a report whose window lost the front is copied and no window gets a key', async () => {
  const app = await startSession();
  const notes = await emrWindow('Notes');
  let mail = null;
  const id = await dictate(app, async () => {
    mail = await emrWindow('Mail', 'Dear colleague');
  });
  await queue({ type: 'result', id, kind: 'report', report: REPORT });
  await app.waitForStderr(/^report delivered: Copied\(FocusChanged\), \d+ ms since release$/);
  await tooltipShows('Report copied');
  assert.equal(await getClipboard(), REPORT);
  assert.equal(notes.state().fields.note, '');
  assert.equal(mail.state().fields.note, 'Dear colleague');
});

test('a spoken macro is inserted; a blank one is nothing heard and types nothing', async () => {
  const app = await startSession();
  const emr = await emrWindow('Notes');
  let id = await dictate(app);
  await queue({ type: 'result', id, kind: 'macro', name: 'normal chest', text: 'Lungs are clear.' });
  await emr.waitForState('the macro in the field', (s) => s.fields.note === 'Lungs are clear.');
  await tooltipShows('Macro inserted');
  await app.waitForStderr('spoken macro delivered: Pasted { replaceable: false }');
  id = await dictate(app);
  await queue({ type: 'result', id, kind: 'macro', name: 'empty', text: '   ' });
  await sleep(1500);
  assert.equal(emr.state().fields.note, 'Lungs are clear.');
  assert.equal(app.stderrTexts().filter((l) => l.includes('spoken macro delivered')).length, 1);
});

test('undoMacro takes the macro back; after typing it is Changed and the field gets no Ctrl+Z', async () => {
  const app = await startSession();
  const emr = await emrWindow('Notes', null, ['--undo', 'note']);
  for (const typeAfter of [false, true]) {
    const before = emr.state().fields.note;
    const id = await dictate(app);
    await queue({ type: 'result', id, kind: 'macro', name: 'normal chest', text: 'Lungs are clear.' });
    await emr.waitForState('the macro in the field', (s) => s.fields.note === `${before}Lungs are clear.`);
    await app.waitForStderr('spoken macro delivered: Pasted { replaceable: false }',
      { after: app.stderrTexts().length - 5 });
    if (typeAfter) {
      await run('xdotool', ['key', 'End', 'x']);
      await emr.waitForState('the typed x', (s) => s.fields.note.endsWith('x'));
    }
    const undos = emrEvents(emr).filter((l) => l === 'undo note').length;
    await hudAction('undoMacro');
    if (!typeAfter) {
      await app.waitForStderr('spoken macro undo: Done');
      await emr.waitForState('the field as before', (s) => s.fields.note === before);
    } else {
      await app.waitForStderr('spoken macro undo: Changed');
      assert.equal(emrEvents(emr).filter((l) => l === 'undo note').length, undos, 'no Ctrl+Z reached the field');
      assert.equal(emr.state().fields.note, 'Lungs are clear.x');
    }
  }
});

test('a Smart report with the words as said: useOriginal puts them in its place', async () => {
  const app = await startSession();
  const emr = await emrWindow('Notes', null, ['--undo', 'note']);
  const id = await dictate(app);
  await queue({ type: 'result', id, kind: 'report', report: REPORT, original: 'no acute cardiopulmonary findings period',
    cleanup: 'Punctuation and capitals.' });
  await emr.waitForState('the Smart report', (s) => s.fields.note === REPORT);
  await app.waitForStderr('status: Report pasted');
  assert.equal(await hudAction('useOriginal'), true);
  const { text } = await app.waitForStderr(/^use original: /);
  assert.equal(text, 'use original: Done', emrEvents(emr).join('\n'));
  await emr.waitForState('the words as said', (s) => s.fields.note === 'no acute cardiopulmonary findings period');
});

test('a confirmed rewrite replaces the selected line; a selection changed first is only copied', async () => {
  const app = await startSession();
  const emr = await emrWindow('Notes', 'pain in the left knee');
  for (const changeFirst of [false, true]) {
    await run('xdotool', ['key', 'ctrl+a']);
    const before = emr.state().fields.note;
    const id = await dictate(app);
    await queue({ type: 'result', id, kind: 'edit', before, after: 'pain in the right knee', changed: true,
      blocked: false, summary: '1 word changed', diff: [{ text: 'right', kind: 'added' }] });
    await app.waitForStderr('selection edit: changed true, blocked false', { after: app.stderrTexts().length - 5 });
    if (changeFirst) {
      await run('xdotool', ['key', 'End', 'shift+Home', 'Right']);
      await run('xdotool', ['key', 'shift+End']);
    }
    await hudAction('editReplace');
    if (!changeFirst) {
      await app.waitForStderr('selection edit: replace Pasted { replaceable: false }');
      await emr.waitForState('the rewrite', (s) => s.fields.note === 'pain in the right knee');
    } else {
      await app.waitForStderr('selection edit: replace Copied(CannotReplace)');
      assert.equal(emr.state().fields.note, 'pain in the right knee');
      assert.equal(await getClipboard(), 'pain in the right knee');
    }
  }
});

test('a field that swallows the paste: Copied(NotPasted) and the report on the clipboard', async () => {
  const app = await startSession();
  const emr = await emrWindow('Notes', null, ['--swallow-paste', 'note']);
  const id = await dictate(app);
  await queue({ type: 'result', id, kind: 'report', report: REPORT });
  await app.waitForStderr(/^report delivered: Copied\(NotPasted\), \d+ ms since release$/);
  assert.ok(emrEvents(emr).includes('swallowed note'), 'the paste reached the field');
  assert.equal(emr.state().fields.note, '');
  assert.equal(await getClipboard(), REPORT);
  await tooltipShows('Report copied');
});
