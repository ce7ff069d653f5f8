// The note paste end to end through the real program: notes copied in the web app or handed
// over by it (the stand-in's driver page in the main window), or text copied in another
// application; the paste hotkey pressed with xdotool while the test EMR window has the focus;
// the field read back through AT-SPI, the status from the program's log, the clipboard as
// other applications see it. Runs inside tests/gui/session.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  clipboardTargets, copyTypes, driveWebApp, getClipboard, readClipboard, run, sessionEnv, setClipboard, startProgram,
  startTestEmr, stopPrograms, stopTestEmrs, valueInPage, waitFor, waitForAccessible,
} from './lib/index.mjs';
import { activeWindow, windowTitled } from './lib/x11.mjs';
import { trayTooltip } from './tray-host/tray.mjs';

const PROD = 'prod.tavo.test';
const FORM = ['--field', 'subjective:Subjective', '--field', 'objective:Objective', '--field', 'plan:Plan'];
const HINT = 'x-kde-passwordManagerHint';
// A 1x1 PNG.
const PICTURE = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');

let app;
const owners = [];

after(async () => {
  await stopTestEmrs();
  await stopPrograms();
});
afterEach(async () => {
  await run('xdotool', ['keyup', 'shift', 'v', 'ctrl', 'alt']);
  await stopTestEmrs();
  for (const owner of owners.splice(0)) await owner.stop();
});

// The program with the web app's driver page in its main window, started from a settings
// record (the settings are read once, at start).
async function startWith(settings = {}) {
  await stopPrograms();
  const file = path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop', 'settings.json');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, JSON.stringify({ version: 1, ...settings }, null, 2));
  await driveWebApp(PROD);
  app = startProgram();
  await app.waitForLog('hotkeys registered (0 taken by another app)', { timeoutMs: 60000 });
  await valueInPage(PROD, 'return true', { timeoutMs: 60000 });
}

const mark = () => app.logLines().length - 1;

async function statusAfter(from, text) {
  return app.waitForLog(`status: ${text}`, { after: from });
}

async function activate(window) {
  await run('xdotool', ['windowactivate', '--sync', String(window)]);
  await waitFor(`window ${window} to be the active one`, async () => (await activeWindow()) === window);
}

// The test EMR window in front with the focus in its first field.
async function openEmr(args = FORM, first = 'subjective') {
  const emr = await startTestEmr({ args });
  await activate(Number(emr.ready.window));
  await emr.waitForState('the first field to have the focus', (s) => s.focus === first);
  return emr;
}

async function pressPaste() {
  await run('xdotool', ['key', 'ctrl+alt+v']);
}

// Waits until AT-SPI shows the field of the test EMR holding exactly `text`.
function fieldHolds(emr, id, text) {
  return waitForAccessible(emr.pid, `field ${id} holding ${JSON.stringify(text)}`, (n) => n.id === id && (n.text ?? '') === text);
}

// The web app hands a note over with its own call, not through the clipboard.
async function sendNote(text) {
  const from = mark();
  assert.equal(await valueInPage(PROD, `return await window.tavoDesktop.sendNote(${JSON.stringify(text)})`), true);
  await app.waitForLog(/^status: Note ready · .+/, { after: from });
}

describe('the whole note', { concurrency: false }, () => {
  before(() => startWith());

  test('no note: text copied in another application is pasted, and the clipboard is emptied after', async () => {
    const emr = await openEmr();
    const copied = 'Toux depuis trois jours — fièvre 38,5 °C';
    await setClipboard(copied);

    const from = mark();
    await pressPaste();
    await statusAfter(from, 'Pasted note');
    await fieldHolds(emr, 'subjective', copied);
    // The clipboard held the pasted text itself: nothing is given back.
    assert.deepEqual(await clipboardTargets(), []);
  });

  test('a note handed over by the web app is pasted, and the user\'s text and picture come back', async () => {
    const emr = await openEmr(['--area', 'note:Note'], 'note');
    const owner = await copyTypes({ UTF8_STRING: 'the user\'s own copy', 'image/png': PICTURE });
    owners.push(owner);
    const note = 'Subjective: cough\nPlan: rest and fluids';
    await sendNote(note);

    const from = mark();
    await pressPaste();
    await statusAfter(from, 'Pasted note');
    await fieldHolds(emr, 'note', note);
    assert.equal(await owner.lost, true, 'the paste took the clipboard from the other application');
    assert.equal((await readClipboard('UTF8_STRING'))?.toString(), 'the user\'s own copy');
    assert.deepEqual(await readClipboard('image/png'), PICTURE);
    assert.ok(!(await clipboardTargets()).includes(HINT), 'the given-back copy is the user\'s, not marked as ours');
  });

  test('a note copied in the web app is pasted, and the clipboard, which held the note, is emptied', async () => {
    const note = 'Assessment: stable. Plan: follow up in two weeks.';
    await activate(await windowTitled('TAVO'));
    await valueInPage(PROD, "getSelection().selectAllChildren(document.getElementById('note')); return true");
    let from = mark();
    await run('xdotool', ['key', '--clearmodifiers', 'ctrl+c']);
    await app.waitForLog(/^status: Note ready · .+/, { after: from });
    assert.equal(await getClipboard(), note);
    const emr = await openEmr();

    from = mark();
    await pressPaste();
    await statusAfter(from, 'Pasted note');
    await fieldHolds(emr, 'subjective', note);
    assert.deepEqual(await clipboardTargets(), []);
  });

  test('keys held after the hotkey leave the text on the clipboard; once released a press pastes', async () => {
    const emr = await openEmr();
    await sendNote('afebrile');

    let from = mark();
    await run('xdotool', ['keydown', 'ctrl', 'alt', 'v']);
    await run('xdotool', ['keydown', 'shift']);
    await run('xdotool', ['keyup', 'v', 'alt', 'ctrl']);
    await statusAfter(from, 'Keys held too long; text is on the clipboard');
    assert.equal(await getClipboard(), 'afebrile');
    await fieldHolds(emr, 'subjective', '');

    await run('xdotool', ['keyup', 'shift']);
    from = mark();
    await pressPaste();
    await statusAfter(from, 'Pasted note');
    await fieldHolds(emr, 'subjective', 'afebrile');
  });
});

describe('section mode', { concurrency: false }, () => {
  before(() => startWith({ sectionMode: true }));

  test('three presses fill three fields, one section each, with the next section in the status', async () => {
    const emr = await openEmr();
    await sendNote('Subjective: cough\nObjective: afebrile\nPlan: rest');

    const presses = [
      ['subjective', 'cough', 'Pasted Subjective · next: Objective'],
      ['objective', 'afebrile', 'Pasted Objective · next: Plan'],
      ['plan', 'rest', 'Pasted Plan · last section'],
    ];
    for (const [field, text, status] of presses) {
      await emr.waitForState(`${field} to have the focus`, (s) => s.focus === field);
      const from = mark();
      await pressPaste();
      await statusAfter(from, status);
      // Where the user reads it: the tray icon's tooltip, until the status clears.
      await waitFor(`the tooltip to show "${status}"`, async () => (await trayTooltip()).title === `TAVO Desktop: ${status}`);
      await fieldHolds(emr, field, text);
      await run('xdotool', ['key', 'Tab']);
    }
    const tree = await waitForAccessible(emr.pid, 'the plan field', (n) => n.id === 'plan');
    assert.equal(tree.text, 'rest');
    assert.deepEqual(emr.state().fields, { subjective: 'cough', objective: 'afebrile', plan: 'rest' });
  });
});

describe('a long restore delay', { concurrency: false }, () => {
  before(() => startWith({ restoreDelayMs: 5000 }));

  test('while the pasted note is on the clipboard it is marked for clipboard managers; then the user\'s copy is back',
    async () => {
      const emr = await openEmr();
      await setClipboard('copied before the paste');
      await sendNote('Plan: rest and fluids');

      const from = mark();
      await pressPaste();
      await emr.waitForState('the note in the field', (s) => s.fields.subjective === 'Plan: rest and fluids');
      const during = await clipboardTargets();
      const hint = (await readClipboard(HINT))?.toString();
      const ended = app.logLines().slice(from + 1).filter((l) => l.text.startsWith('status: '));
      assert.deepEqual(ended, [], 'the press ended before the clipboard was read');
      assert.ok(during.includes(HINT), `offered types: ${during.join(' ')}`);
      assert.equal(hint, 'secret');

      await statusAfter(from, 'Pasted note');
      await fieldHolds(emr, 'subjective', 'Plan: rest and fluids');
      assert.equal(await getClipboard(), 'copied before the paste');
      assert.ok(!(await clipboardTargets()).includes(HINT));
    });
});
