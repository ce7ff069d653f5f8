// The dictation bar's keyboard and actions in the real program: the box hotkey hands the
// keyboard to the bar and back to the test EMR's field, the tray's box item does the same, the
// idle ready bar steps aside while the main window is in front and a recording bar stays above
// it, and tray and bar actions reach the settings. The stand-in's scripted engine page in the
// main window stands for the account; bar actions go over the DevTools port as the bar page
// sends them.
//   tests/gui/session node --test tests/gui/bar_actions.test.mjs
import { after, afterEach, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  accessibleTree, run, service, sessionEnv, startProgram, startTestEmr, stopPrograms, stopTestEmrs, waitFor, waitForAccessible,
} from './lib/index.mjs';
import { devtoolsEnv, hudAction } from './lib/devtools.mjs';
import { activeWindow, property, waitForMapState, windowInfo, windowTitled } from './lib/x11.mjs';
import { clearProgramSettings, writeProgramSettings } from './lib/scripted-program.mjs';
import { clickEntry, trayHostRunning, trayItems } from './tray-host/tray.mjs';

const BAR_TITLE = 'TAVO dictation';
const A11Y_FLAGS = `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --force-renderer-accessibility`.trim();
const shows = (text) => (n) => n.name === text || n.text === text;
const control = (method, pathname, body) => service.control(method, pathname, body);
const queue = (events) => control('POST', '/ptt/events', events);
const commands = async () => (await control('GET', '/ptt/commands')).map((c) => c.command);

const READY = {
  type: 'ready', signedIn: true, enabled: true, current: null, language: 'eng', style: 'smart', account: 'acc-1',
  visit: false, templates: [{ id: 't-knee', name: 'MRI knee', kind: 'radiology' },
    { id: 't-chest', name: 'CT chest', kind: 'radiology' }],
};

const settingsFile = () => path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop', 'settings.json');
const storedSettings = () => JSON.parse(fs.readFileSync(settingsFile(), 'utf8'));

async function startSession() {
  writeProgramSettings({ dictation: { onboarded: true } });
  await control('DELETE', '/ptt');
  await control('POST', '/ptt/scripted', { on: true });
  const app = startProgram({ env: { ...devtoolsEnv(), QTWEBENGINE_CHROMIUM_FLAGS: A11Y_FLAGS } });
  await waitFor('the scripted engine page in the main window', async () =>
    (await control('GET', '/ptt/pages')).find((p) => p.host === 'prod.tavo.test' && !p.relay),
  { detail: () => app.describe() });
  await queue(READY);
  await app.waitForLog(/^startup: tray and hotkeys ready/);
  await waitFor('the tray item', async () => (await trayItems()).length === 1, { detail: () => app.describe() });
  return app;
}

async function emrField() {
  const emr = await startTestEmr({ args: ['--field', 'note:Note', '--geometry', '700x500+40+40'] });
  await emr.waitForState('the field to have the focus', (s) => s.focus === 'note');
  return emr;
}

const emrWindow = (emr) => Number(emr.state().window);
async function waitForActive(what, id) {
  return waitFor(`${what} to be the active window`, async () => (await activeWindow()) === id,
    { detail: async () => `active: ${await activeWindow()}, wanted ${id}` });
}
async function typeInto(emr, text) {
  await run('xdotool', ['type', '--delay', '20', text]);
  await emr.waitForState(`"${text}" typed into the field`, (s) => (s.fields.note ?? '').endsWith(text));
}

before(async () => {
  assert.ok(sessionEnv().TAVO_SERVICE_CONTROL, 'no stand-in control address: tests/gui/session must start the stand-in');
  assert.ok(await trayHostRunning(), 'no StatusNotifierItem watcher: tests/gui/session must start the tray host');
});
afterEach(async () => {
  await stopPrograms();
  await stopTestEmrs();
  await control('DELETE', '/ptt');
  clearProgramSettings();
});
after(stopPrograms);

test('the box hotkey gives the bar the keyboard and gives it back to the EMR field; so does the tray item', async () => {
  const app = await startSession();
  const emr = await emrField();
  const bar = await windowTitled(BAR_TITLE);
  const toggleBy = { hotkey: () => run('xdotool', ['key', 'ctrl+alt+h']), tray: () => clickEntry('Show or hide the dictation bar') };
  for (const [how, toggle] of Object.entries(toggleBy)) {
    await run('xdotool', ['windowactivate', '--sync', String(emrWindow(emr))]);
    await waitForActive('the EMR', emrWindow(emr));
    // An idle bar that is up is hidden first; the next press opens the box.
    if ((await run('xwininfo', ['-id', `0x${bar.toString(16)}`])).stdout.includes('IsViewable')) {
      await toggle();
      await waitForMapState(bar, 'IsUnMapped');
    }
    await toggle();
    await waitForAccessible(app.pid, `the template picker's card (${how})`, shows('Choose a template'));
    await waitForActive(`the bar (${how})`, bar);
    await toggle();
    await waitForActive(`the EMR again (${how})`, emrWindow(emr));
    await typeInto(emr, `back-${how}`);
  }
  });

test('the ready bar steps aside while the main window is in front and comes back after; a recording bar stays above', async () => {
  const app = await startSession();
  const emr = await emrField();
  const bar = await windowTitled(BAR_TITLE);
  await waitForMapState(bar, 'IsViewable');
  await run('wmctrl', ['-a', 'TAVO', '-F']);
  await app.waitForLog(/^dictation bar: TAVO window in front$/);
  await waitForMapState(bar, 'IsUnMapped');
  await run('xdotool', ['windowactivate', '--sync', String(emrWindow(emr))]);
  await app.waitForLog(/^dictation bar: TAVO window not in front$/);
  await waitForMapState(bar, 'IsViewable');

  await hudAction('main');
  await waitFor('the start command', async () => (await commands()).some((c) => c.type === 'start'));
  const start = (await commands()).find((c) => c.type === 'start');
  await queue({ type: 'state', id: start.id, phase: 'listening' });
  await run('wmctrl', ['-a', 'TAVO', '-F']);
  await waitFor('a second "in front" line', () =>
    app.logLines().filter((l) => l.text === 'dictation bar: TAVO window in front').length >= 2);
  await waitFor('the bar above the main window', async () =>
    ((await property(bar, '_NET_WM_STATE')) ?? '').includes('_NET_WM_STATE_ABOVE'));
  await waitForMapState(bar, 'IsViewable');
});

test('a tray template is stored as the kind\'s last; minimize is stored; cancel asks and keep restores the listening card', async () => {
  const app = await startSession();
  await emrField();
  await clickEntry('CT chest');
  await waitFor('the template stored', () => fs.existsSync(settingsFile()) && storedSettings().dictation.lastTemplateId === 't-chest',
    { detail: () => app.describe() });
  await hudAction('minimize');
  await waitFor('barMinimized stored', () => storedSettings().dictation.barMinimized === true);

  await hudAction('main');
  await waitFor('the start command', async () => (await commands()).some((c) => c.type === 'start'));
  const start = (await commands()).find((c) => c.type === 'start');
  await queue({ type: 'state', id: start.id, phase: 'listening' });
  await waitForAccessible(app.pid, 'the listening card', shows('Dictating report'));
  await hudAction('cancel');
  await waitForAccessible(app.pid, 'the discard question', shows('Discard this dictation?'));
  const cancels = async () => (await commands()).filter((c) => c.type === 'cancel').length;
  assert.equal(await cancels(), 0, 'nothing is dropped before the answer');
  await hudAction('dictationKeep');
  await waitFor('the question gone', async () => {
    return !JSON.stringify(await accessibleTree(app.pid)).includes('Discard this dictation?');
  });
  await waitForAccessible(app.pid, 'the listening card again', shows('Dictating report'));
  await hudAction('cancel');
  await waitForAccessible(app.pid, 'the discard question again', shows('Discard this dictation?'));
  await hudAction('dictationDiscardConfirm');
  await waitFor('the cancel after the confirmation', async () => (await cancels()) === 1);
});

test('typed into the opened box, "ches" and Enter choose the template and the EMR has the keyboard again', async () => {
  const app = await startSession();
  const emr = await emrField();
  const bar = await windowTitled(BAR_TITLE);
  await run('xdotool', ['windowactivate', '--sync', String(emrWindow(emr))]);
  await waitForActive('the EMR', emrWindow(emr));
  await waitForMapState(bar, 'IsViewable');
  await run('xdotool', ['key', 'ctrl+alt+h']);  // the idle ready bar goes
  await waitForMapState(bar, 'IsUnMapped');
  await run('xdotool', ['key', 'ctrl+alt+h']);  // the box opens with the keyboard
  await waitForAccessible(app.pid, 'the template picker\'s card', shows('Choose a template'));
  await waitForActive('the bar', bar);
  await run('xdotool', ['type', '--delay', '40', 'ches']);
  await run('xdotool', ['key', 'Return']);
  await waitFor('the chosen template sent to the engine', async () =>
    (await commands()).some((c) => c.type === 'setTemplate' && c.templateId === 't-chest'),
  { detail: async () => JSON.stringify(await commands()) });
  await waitForActive('the EMR again', emrWindow(emr));
  await waitFor('the template stored', () => storedSettings().dictation.lastTemplateId === 't-chest');
  await typeInto(emr, 'after-pick');
});

test('a drag of the bar moves the window with the pointer from where the pointer is', async () => {
  const app = await startSession();
  await emrField();
  const bar = await windowTitled(BAR_TITLE);
  await waitForMapState(bar, 'IsViewable');
  const before = await windowInfo(bar);
  const x = before.x + 4;
  const y = before.y + Math.floor(before.height / 2);
  await run('xdotool', ['mousemove', '--sync', String(x), String(y)]);
  await run('xdotool', ['mousedown', '1']);
  await hudAction('drag');  // as the page sends it on a press of the bar's empty part
  for (const step of [20, 60, 120, 200]) await run('xdotool', ['mousemove', '--sync', String(x - step), String(y + step)]);
  await run('xdotool', ['mouseup', '1']);
  await waitFor('the bar moved', async () => {
    const now = await windowInfo(bar);
    return now.x < before.x - 100 && now.y > before.y + 100;
  }, { detail: async () => `${JSON.stringify(before)} -> ${JSON.stringify(await windowInfo(bar))}\n${app.describe()}` });
});
