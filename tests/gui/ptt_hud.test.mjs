// The dictation bar window of the real program on X11 with openbox: built hidden at start, and
// a card on it (the hotkey notice, brought by a hotkey that another client holds) shown in the
// default corner or at the stored place for the screen, above other windows, out of the
// taskbar, without taking the keyboard from the test EMR window; then hidden again, since
// there is no dictation account to return to.
//   tests/gui/session node --test tests/gui/ptt_hud.test.mjs
import { after, afterEach, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';
import {
  requiredBinary, run, sessionEnv, startProgram, startTestEmr, stopPrograms, stopTestEmrs, waitFor, waitForAccessible,
} from './lib/index.mjs';
import { clickEntry, trayHostRunning, trayItems } from './tray-host/tray.mjs';

const R = 0x72;
const CONTROL_ALT = 4 | 8;
const BAR_TITLE = 'TAVO dictation';
const NOTICE_TITLE = 'Ctrl+Alt+R is used by another app';
// The card goes back after 20 s; the deadline leaves room for a slow machine.
const CARD_GONE_MS = 90000;

const helpers = [];
const hex = (id) => `0x${id.toString(16)}`;

async function barWindow() {
  return waitFor(`the window "${BAR_TITLE}"`, async () => {
    const { stdout } = await run('xdotool', ['search', '--name', `^${BAR_TITLE}$`]).catch(() => ({ stdout: '' }));
    const ids = stdout.split('\n').filter(Boolean).map(Number);
    return ids.length === 1 ? ids[0] : null;
  });
}

async function windowInfo(id) {
  const { stdout } = await run('xwininfo', ['-id', hex(id)]);
  const field = (name) => new RegExp(`${name}:\\s+(\\S+)`).exec(stdout)?.[1];
  return {
    mapState: field('Map State'),
    x: Number(field('Absolute upper-left X')),
    y: Number(field('Absolute upper-left Y')),
    width: Number(field('Width')),
    height: Number(field('Height')),
  };
}

async function waitForMapState(id, state, timeoutMs) {
  return waitFor(`the bar to be ${state}`, async () => (await windowInfo(id)).mapState === state, { timeoutMs });
}

async function property(id, name) {
  const { stdout } = await run('xprop', ['-id', hex(id), name]);
  if (/not found\.|no such atom/.test(stdout)) return null;
  const at = stdout.search(/ = |:\n/);
  return at < 0 ? stdout.trim() : stdout.slice(at + 2).trim();
}

async function activeWindow() {
  const { stdout } = await run('xprop', ['-root', '_NET_ACTIVE_WINDOW']);
  const m = /window id # (0x[0-9a-f]+)/.exec(stdout);
  return m ? Number.parseInt(m[1], 16) : null;
}

async function grabElsewhere() {
  const child = spawn(requiredBinary('TAVO_KEY_PROBE_BIN', 'the key probe'), ['grab', String(R), String(CONTROL_ALT)],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  helpers.push(child);
  let answer = null;
  createInterface({ input: child.stdout }).on('line', (line) => { answer = JSON.parse(line); });
  await waitFor('the other client\'s grab', () => answer);
  assert.deepEqual(answer, { grab: 'held' });
}

function writeSettings(record) {
  const folder = path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop');
  fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify(record), { mode: 0o600 });
}

function clearSettings() {
  fs.rmSync(path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop'), { recursive: true, force: true });
}

// The web engine builds a page's accessibility tree only for an assistive technology that
// asks for it at start, as a screen reader does.
const A11Y_FLAGS = `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --force-renderer-accessibility`.trim();

async function startInTray(env = {}) {
  const app = startProgram({ args: ['--settings'], env: { QTWEBENGINE_CHROMIUM_FLAGS: A11Y_FLAGS, ...env } });
  await app.waitForLog(/^startup: dictation HUD built \(\+\d+ ms\)$/);
  await app.waitForLog(/^startup: tray and hotkeys ready/);
  await waitFor('the tray item', async () => (await trayItems()).length === 1, { detail: () => app.describe() });
  return app;
}

// The card is up: mapped, above, out of the taskbar and pager; returns its geometry.
async function cardShown(id, when) {
  await waitForMapState(id, 'IsViewable');
  const state = (await property(id, '_NET_WM_STATE')) ?? '';
  for (const atom of ['_NET_WM_STATE_ABOVE', '_NET_WM_STATE_SKIP_TASKBAR'])
    assert.ok(state.split(', ').includes(atom), `${when}: _NET_WM_STATE ${state} lacks ${atom}`);
  return windowInfo(id);
}

before(async () => {
  assert.ok(await trayHostRunning(), 'no StatusNotifierItem watcher: tests/gui/session must start the tray host');
});
afterEach(async () => {
  for (const helper of helpers.splice(0)) {
    helper.stdin.end();
    helper.kill('SIGTERM');
  }
  await stopPrograms();
  await stopTestEmrs();
  clearSettings();
  await waitFor('the tray to be empty again', async () => (await trayItems()).length === 0);
});
after(stopPrograms);

test('the bar is built hidden and stays hidden without a card', async () => {
  const app = await startInTray();
  const id = await barWindow();
  assert.equal((await windowInfo(id)).mapState, 'IsUnMapped', app.describe());
  assert.match(await property(id, 'WM_HINTS'), /Client accepts input or input focus: False/);
});

test('the hotkey notice comes on the bar in the default corner without taking the keyboard', async () => {
  await grabElsewhere();
  const app = await startInTray();
  const id = await barWindow();
  await app.waitForLog(`hotkeys: ${NOTICE_TITLE}. Probably another copy of TAVO Desktop. ` +
    'Quit it from its tray icon, then choose Retry.');

  // The card at start, and its return to hidden: no dictation account means no ready bar.
  await cardShown(id, 'the card at start');
  // The page draws the view's title as text, readable like any other application's.
  await waitForAccessible(app.pid, `text "${NOTICE_TITLE}" on the bar`,
    (n) => n.name === NOTICE_TITLE || n.text === NOTICE_TITLE);
  await waitForMapState(id, 'IsUnMapped', CARD_GONE_MS);

  const emr = await startTestEmr({ args: ['--field', 'subjective:Subjective', '--geometry', '600x400+200+300'] });
  const emrWindow = Number.parseInt(emr.ready.window, 16);
  await run('wmctrl', ['-i', '-a', emr.ready.window]);
  await waitFor('the test EMR to be the active window', async () => (await activeWindow()) === emrWindow);
  await emr.waitForState('a field of the test EMR to have the focus', (s) => s.focus);

  // Retry with the other client still holding the key: the card comes again.
  await clickEntry('Retry hotkeys');
  const info = await cardShown(id, 'the card after Retry');
  // The bar's corner: right edge at 1910 and, for the 76 px bar, top at 52; a notice taller than
  // the bar grows upwards from the same bottom edge.
  assert.deepEqual([info.x + info.width, info.y + info.height, info.width], [1910, 52 + 76, 784], JSON.stringify(info));
  assert.equal(await property(id, '_NET_WM_DESKTOP'), '4294967295', 'on every desktop');
  assert.equal(await activeWindow(), emrWindow, 'the EMR is still the active window');
  assert.match(await property(id, 'WM_HINTS'), /Client accepts input or input focus: False/);
  assert.equal(await property(id, '_NET_WM_USER_TIME'), '0', 'mapped with no user time, so it is not activated');
  const field = emr.state().focus;
  await run('xdotool', ['type', '--delay', '30', 'ab']);
  await emr.waitForState('"ab" typed into the EMR', (s) => (s.fields[field] ?? '').endsWith('ab'));

  await waitForMapState(id, 'IsUnMapped', CARD_GONE_MS);
  assert.equal(await activeWindow(), emrWindow, 'the EMR is still the active window after the card');
});

test('at scale 1.5 the bar is 1176 wide with 15 and 78 px margins', async () => {
  await grabElsewhere();
  const app = await startInTray({ QT_SCALE_FACTOR: '1.5' });
  const id = await barWindow();
  const info = await cardShown(id, 'the card at scale 1.5');
  assert.deepEqual([info.x + info.width, info.y + info.height, info.width], [1905, 78 + 114, 1176],
    `${JSON.stringify(info)}\n${app.describe()}`);
});

for (const [what, stored, expected] of [
  ['a stored position for this screen is used', { x: 100, bottom: 500 }, { x: 100, bottom: 500 }],
  ['a stored position outside the work area is not', { x: 1500, bottom: 500 }, { x: 1126, bottom: 52 + 76 }],
]) {
  test(what, async () => {
    writeSettings({ dictation: { hudPositions: [{ monitor: 'screen@0,0', ...stored }] } });
    await grabElsewhere();
    const app = await startInTray();
    const id = await barWindow();
    const info = await cardShown(id, what);
    assert.deepEqual([info.x, info.y + info.height, info.width], [expected.x, expected.bottom, 784],
      `${JSON.stringify(info)}\n${app.describe()}`);
  });
}
