// The global hotkeys of the real program on a real display: key grabs on Qt's X connection,
// pressed with xdotool (XTest). The open hotkey shows what a press did: it hides the main
// window when it is shown and shows it when it is hidden. Runs inside tests/gui/session.
import { after, afterEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  requiredBinary, run, startProgram, startTestEmr, stopPrograms, stopTestEmrs, waitFor,
} from './lib/index.mjs';

const R = 0x72;
const CONTROL_ALT = 4 | 8;

const helpers = [];

after(stopPrograms);
afterEach(async () => {
  await stopPrograms();
  await stopTestEmrs();
  for (const helper of helpers.splice(0)) {
    helper.stdin.end();
    helper.kill('SIGTERM');
  }
  await run('xdotool', ['keyup', 'r', 'v', 'ctrl', 'alt']);
  await setLocks(false);
});

async function xdotool(...args) {
  await run('xdotool', args);
}

const probe = () => requiredBinary('TAVO_KEY_PROBE_BIN', 'the key probe');

async function locks() {
  return JSON.parse((await run(probe(), ['locks'])).stdout);
}

// Caps Lock and Num Lock on or off.
async function setLocks(on) {
  const now = await locks();
  if (now.caps !== on) await xdotool('key', 'Caps_Lock');
  if (now.num !== on) await xdotool('key', 'Num_Lock');
  assert.deepEqual(await locks(), { caps: on, num: on });
}

// The program's windows that are on screen.
async function visibleWindows(app) {
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(app.pid)]).catch(() => ({ stdout: '' }));
  return stdout.split('\n').filter(Boolean);
}

async function started() {
  const app = startProgram();
  await app.waitForLog(/^hotkeys registered \(\d+ taken by another app\)$/);
  const [main] = await waitFor('the main window to be shown', () => visibleWindows(app), { detail: () => app.describe() });
  return { app, main };
}

async function mainShown(app, main, shown) {
  await waitFor(`the main window to be ${shown ? 'shown' : 'hidden'}`,
    async () => (await visibleWindows(app)).includes(main) === shown, { detail: () => app.describe() });
}

// Another X client that holds a grab, started before the program.
async function grabElsewhere(keysym, mask) {
  const child = spawn(probe(), ['grab', String(keysym), String(mask)],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  helpers.push(child);
  let answer = null;
  createInterface({ input: child.stdout }).on('line', (line) => { answer = JSON.parse(line); });
  await waitFor('the other client\'s grab', () => answer);
  assert.deepEqual(answer, { grab: 'held' });
}

test('a hotkey press reaches the handler: the open hotkey hides and shows the main window', async () => {
  const { app, main } = await started();
  assert.ok(app.logLines().some((l) => l.text === 'hotkeys registered (0 taken by another app)'), app.describe());

  await xdotool('key', 'ctrl+alt+r');
  await mainShown(app, main, false);
  await xdotool('key', 'ctrl+alt+r');
  await mainShown(app, main, true);
});

test('a hotkey that another client holds is refused and counted', async () => {
  await grabElsewhere(R, CONTROL_ALT);
  const app = startProgram();
  await app.waitForLog('hotkey Control+Alt+R (Open TAVO) not available: another application holds it');
  await app.waitForLog('hotkeys registered (1 taken by another app)');
});

test('the grabs work with Caps Lock and Num Lock on', async () => {
  const { app, main } = await started();
  await setLocks(true);
  await xdotool('key', 'ctrl+alt+r');
  await mainShown(app, main, false);
  await xdotool('key', 'ctrl+alt+r');
  await mainShown(app, main, true);
});

// With nothing to paste, each paste that runs says so once in the log.
const NOTHING_TO_PASTE = 'status: Copy a note in TAVO first';

test('a hotkey held until it repeats acts once', async () => {
  const { app } = await started();
  const count = () => app.logLines().filter((l) => l.text === NOTHING_TO_PASTE).length;

  await xdotool('keydown', 'ctrl', 'alt', 'v');
  await sleep(1500);  // well past the display's auto-repeat delay
  await xdotool('keyup', 'v', 'alt', 'ctrl');
  await app.waitForLog(NOTHING_TO_PASTE);
  await sleep(500);
  assert.equal(count(), 1, app.describe());

  await xdotool('key', 'ctrl+alt+v');
  await waitFor('the next press to paste again', () => count() === 2, { detail: () => app.describe() });
});

test('letting go of Ctrl and Alt before the key still ends the press', async () => {
  const { app, main } = await started();
  // The release comes without the modifiers; the next press must count as a new one.
  await xdotool('keydown', 'ctrl', 'alt', 'r');
  await xdotool('keyup', 'ctrl', 'alt');
  await xdotool('keyup', 'r');
  await mainShown(app, main, false);
  await xdotool('key', 'ctrl+alt+r');
  await mainShown(app, main, true);
});

test('right after a hotkey press, typed text reaches the focused application', async () => {
  await started();
  const emr = await startTestEmr({ args: ['--field', 'note:Note'] });
  await emr.waitForState('the field to have the focus', (s) => s.focus === 'note');

  // The paste hotkey with nothing to paste; its key stays down while the text is typed.
  await xdotool('keydown', 'ctrl', 'alt', 'v');
  await xdotool('keyup', 'ctrl', 'alt');
  await xdotool('type', 'abc');
  await xdotool('keyup', 'v');
  await emr.waitForState('the typed text in the field', (s) => s.fields.note === 'abc');
});
