// The tray icon and its menu on a real desktop session, read and clicked through the session's
// StatusNotifierItem host (tests/gui/tray-host) the way a panel does it: the tooltip, the
// menu's rows with their marks, clicks on items, the icon's primary action, the hotkey notice
// with its Retry, and Quit. Runs inside tests/gui/session, which starts the host first.
import { after, afterEach, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { requiredBinary, run, sessionEnv, startProgram, stopPrograms, waitFor } from './lib/index.mjs';
import {
  clickEntry, findEntry, menuRows, trayAboutToShow, trayActivate, trayEvent, trayHostRunning, trayItems, trayMenu,
  trayTooltip,
} from './tray-host/tray.mjs';

const R = 0x72;
const CONTROL_ALT = 4 | 8;
const NOTICE_TITLE = 'Ctrl+Alt+R is used by another app';
const NOTICE_BODY = 'Probably another copy of TAVO Desktop. Quit it from its tray icon, then choose Retry.';
const BASE_ROWS = [
  'Open TAVO\tCtrl+Alt+R',
  'New visit',
  'Paste latest note\tCtrl+Alt+V',
  '---',
  '[ ] Section mode (S, O, A, P one at a time)',
  'Forget note now',
  '---',
  '> Environment',
  'Settings…',
  '> Help',
  '---',
  'Quit TAVO Desktop',
];

const helpers = [];

before(async () => {
  assert.ok(await trayHostRunning(),
    'no StatusNotifierItem watcher on the session bus: tests/gui/session must start ' +
    'tests/gui/tray-host/tray-host.py before the test (see tests/gui/tray-host/README.md)');
});
after(stopPrograms);
afterEach(async () => {
  for (const helper of helpers.splice(0)) {
    helper.stdin.end();
    helper.kill('SIGTERM');
  }
  await stopPrograms();
  // The host drops an item when its program leaves the bus.
  await waitFor('the tray to be empty again', async () => (await trayItems()).length === 0);
});

// The program without its main window (the Settings action, whose window is not built yet),
// once its tray item is registered with the host.
async function startInTray() {
  const app = startProgram({ args: ['--settings'] });
  await app.waitForLog(/^startup: tray and hotkeys ready/);
  await waitFor('the tray item to be registered', async () => (await trayItems()).length === 1,
    { detail: () => app.describe() });
  return app;
}

async function tooltipIs(app, title) {
  return waitFor(`the tooltip "${title}"`, async () => (await trayTooltip()).title === title,
    { detail: async () => `tooltip now: ${JSON.stringify(await trayTooltip())}\n${app.describe()}` });
}

function settingsFile() {
  const file = path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop', 'settings.json');
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch {
    return null;
  }
}

async function visibleWindowNames(app) {
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(app.pid)])
    .catch(() => ({ stdout: '' }));
  const names = [];
  for (const id of stdout.split('\n').filter(Boolean)) {
    const { stdout: name } = await run('xdotool', ['getwindowname', id]).catch(() => ({ stdout: '' }));
    names.push(name.trim());
  }
  return names;
}

// Another X client holds Ctrl+Alt+R; it lets go when its standard input closes.
async function grabElsewhere() {
  const child = spawn(requiredBinary('TAVO_KEY_PROBE_BIN', 'the key probe'), ['grab', String(R), String(CONTROL_ALT)],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  helpers.push(child);
  let answer = null;
  createInterface({ input: child.stdout }).on('line', (line) => { answer = JSON.parse(line); });
  await waitFor('the other client\'s grab', () => answer);
  assert.deepEqual(answer, { grab: 'held' });
  const gone = new Promise((resolve) => child.once('exit', resolve));
  return async () => {
    child.stdin.end();
    await gone;
  };
}

test('the tray shows its tooltip and the base rows with the hotkey labels', async () => {
  const app = await startInTray();
  assert.deepEqual(await trayTooltip(), { title: 'TAVO Desktop', text: '' });

  const menu = await trayMenu();
  assert.deepEqual(menuRows(menu), BASE_ROWS);
  assert.deepEqual(menuRows(findEntry(menu, 'Environment').children),
    ['[x] Production (prod.tavo.test)', '[ ] Staging, for testing (app.tavo.test)']);
  assert.deepEqual(menuRows(findEntry(menu, 'Help').children),
    ['Copy diagnostics for TAVO support', 'Open log folder']);
  assert.ok(app.isRunning(), app.describe());
});

test('Section mode is written to the settings and its mark follows, on and off', async () => {
  const app = await startInTray();

  for (const on of [true, false]) {
    await clickEntry('Section mode (S, O, A, P one at a time)');
    await waitFor(`"sectionMode": ${on} in settings.json`, () => settingsFile()?.sectionMode === on,
      { detail: () => app.describe() });
    await waitFor(`the mark to be ${on ? 'set' : 'cleared'}`,
      async () => findEntry(await trayMenu(), 'Section mode (S, O, A, P one at a time)').toggleState === (on ? 1 : 0));
  }

  // A change that cannot be saved leaves the mark where the stored setting is, although the
  // menu item toggled itself when it was clicked.
  const folder = path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop', 'settings.json.tmp');
  fs.mkdirSync(folder);
  try {
    await clickEntry('Section mode (S, O, A, P one at a time)');
    await app.waitForLog(/^settings: Could not save settings: .+/);
    assert.equal(findEntry(await trayMenu(), 'Section mode (S, O, A, P one at a time)').toggleState, 0);
    assert.equal(settingsFile().sectionMode, false);
  } finally {
    fs.rmdirSync(folder);
  }
});

test('Forget note now shows its status in the tooltip until it clears; a newer status is the one shown', async () => {
  const app = await startInTray();

  await clickEntry('Forget note now');
  await tooltipIs(app, 'TAVO Desktop: Note forgotten');
  await tooltipIs(app, 'TAVO Desktop');

  // A newer status takes the tooltip over and is not cleared by the older one's end.
  await clickEntry('Forget note now');
  await tooltipIs(app, 'TAVO Desktop: Note forgotten');
  await clickEntry('Copy diagnostics for TAVO support');
  const copied = 'TAVO Desktop: Diagnostics copied · paste them into your message to TAVO';
  await tooltipIs(app, copied);
  const seen = [];
  await waitFor('the tooltip to clear', async () => {
    const { title } = await trayTooltip();
    if (seen.at(-1) !== title) seen.push(title);
    return title === 'TAVO Desktop';
  });
  assert.deepEqual(seen, [copied, 'TAVO Desktop']);
  const statuses = app.logLines().map((l) => l.text).filter((t) => t.startsWith('status: '));
  assert.deepEqual(statuses.slice(-2),
    ['status: Note forgotten', 'status: Diagnostics copied · paste them into your message to TAVO']);
});

test('the icon\'s primary action shows the main window', async () => {
  const app = await startInTray();
  // Started with --settings, so only the settings window may be up before the click.
  assert.ok(!(await visibleWindowNames(app)).includes('TAVO'), 'the main window was shown before the click');

  await trayActivate();

  await waitFor('the main window to be shown', async () => (await visibleWindowNames(app)).includes('TAVO'),
    { detail: () => app.describe() });
});

test('a hotkey held by another client shows the notice until Retry finds it free again', async () => {
  const release = await grabElsewhere();
  const app = await startInTray();
  await app.waitForLog('hotkeys registered (1 taken by another app)');
  await app.waitForLog(`hotkeys: ${NOTICE_TITLE}. ${NOTICE_BODY}`);

  await waitFor('the notice rows', async () => menuRows(await trayMenu())[0] === `⚠ ${NOTICE_TITLE} (off)`);
  assert.deepEqual(menuRows(await trayMenu()), [`⚠ ${NOTICE_TITLE} (off)`, 'Retry hotkeys', '---', ...BASE_ROWS]);
  await tooltipIs(app, `TAVO Desktop: ${NOTICE_TITLE}`);

  // A status covers the notice in the tooltip while it lasts; the notice comes back after it.
  await clickEntry('Forget note now');
  await tooltipIs(app, 'TAVO Desktop: Note forgotten');
  await tooltipIs(app, `TAVO Desktop: ${NOTICE_TITLE}`);

  await release();
  // With the menu open, the rebuilt menu waits until it closes.
  await trayAboutToShow(0);
  await clickEntry('Retry hotkeys');
  const recovered = await app.waitForLog('hotkeys: all registered');
  await app.waitForLog('status: Hotkeys ready', { after: recovered.index });
  assert.equal(menuRows(await trayMenu())[0], `⚠ ${NOTICE_TITLE} (off)`, 'the open menu was replaced under the user');
  await trayEvent(0, 'closed');
  await waitFor('the notice rows to go', async () => menuRows(await trayMenu())[0] === BASE_ROWS[0]);
  assert.deepEqual(menuRows(await trayMenu()), BASE_ROWS);
  await tooltipIs(app, 'TAVO Desktop: Hotkeys ready');
  await tooltipIs(app, 'TAVO Desktop');
});

test('Quit ends the program with status 0 and its item leaves the tray', async () => {
  const app = await startInTray();
  await clickEntry('Quit TAVO Desktop');
  assert.deepEqual(await app.waitExit(), { code: 0, signal: null }, app.describe());
  await waitFor('the item to leave the tray', async () => (await trayItems()).length === 0);
});
