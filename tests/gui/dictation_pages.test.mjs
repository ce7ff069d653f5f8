// The dictation bar and the dictation guide in the program's own web engine. Through
// tavo-pages-probe (the windows from the program's specs, the real framework, the page channel
// and the app commands): the bar's phases read through AT-SPI with their buttons clicked at
// their places, the idle window and its size reports, the template list opened by the picker
// event and by the chip with a row clicked, the drag from an empty part, and the guide's mode
// and language written without undoing a paste hotkey changed meanwhile; no console message of
// either page. Through the real program with the stand-in's scripted engine page: the ready bar
// at its idle size, and the guide opened from the tray's dictation item showing the live
// account, writing the mode and the language. Runs inside tests/gui/session.
import { after, afterEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';
import {
  accessibleTree, artefactPath, requiredBinary, run, screenshot, sessionEnv, startProgram, startTestEmr, stopPrograms,
  stopTestEmrs, waitFor,
} from './lib/index.mjs';
import { activeWindow, windowInfo, windowTitled } from './lib/x11.mjs';
import { clickEntry, findEntry, trayMenu } from './tray-host/tray.mjs';

const BAR_TITLE = 'TAVO dictation';
const GUIDE_TITLE = 'Radiology dictation';
const running = [];

async function stopChild(child) {
  if (child.exitCode === null && child.signalCode === null) {
    child.stdin.end('quit\n');
    const ended = new Promise((resolve) => child.once('exit', resolve));
    setTimeout(() => child.kill('SIGTERM'), 5000).unref();
    await ended;
  }
  running.splice(running.indexOf(child), 1);
}

afterEach(async () => {
  for (const child of [...running]) await stopChild(child);
  await stopPrograms();
  await stopTestEmrs();
});
after(async () => {
  for (const child of [...running]) await stopChild(child);
  await stopPrograms();
});

const settingsPath = () => path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop', 'settings.json');
function settingsFile() {
  try {
    return JSON.parse(fs.readFileSync(settingsPath(), 'utf8'));
  } catch {
    return null;
  }
}

function startProbe() {
  fs.mkdirSync(path.dirname(settingsPath()), { recursive: true, mode: 0o700 });
  fs.rmSync(settingsPath(), { force: true });
  const errFile = `${artefactPath('pages-probe')}.stderr`;
  const err = fs.openSync(errFile, 'w');
  // The web engine builds its pages' accessibility trees only when asked to outright.
  const flags = `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --force-renderer-accessibility`.trim();
  const child = spawn(requiredBinary('TAVO_PAGES_PROBE_BIN', 'tavo-pages-probe'), [settingsPath()], {
    stdio: ['pipe', 'pipe', err], env: { ...process.env, QTWEBENGINE_CHROMIUM_FLAGS: flags },
  });
  fs.closeSync(err);
  running.push(child);
  const lines = [];
  createInterface({ input: child.stdout }).on('line', (line) => {
    try {
      lines.push(JSON.parse(line));
    } catch {
      lines.push({ text: line });
    }
  });
  return {
    pid: child.pid,
    lines,
    stderr: () => fs.readFileSync(errFile, 'utf8'),
    async line(what, predicate, from = 0) {
      return waitFor(`the probe to report ${what}`, () => lines.slice(from).find(predicate) ?? null, {
        detail: () => `lines: ${JSON.stringify(lines.slice(from))}`,
        onTimeout: () => screenshot(`timeout-${what.replace(/\W+/g, '-')}`),
      });
    },
    async command(line) {
      const from = lines.length;
      child.stdin.write(`${line}\n`);
      const reply = await this.line(`an answer to ${line.split(' ')[0]}`, (l) => 'ok' in l || 'error' in l, from);
      assert.ok('ok' in reply, `${line.split(' ')[0]}: ${JSON.stringify(reply)}`);
    },
    actions: (from = 0) => lines.slice(from).filter((l) => l.action).map((l) => l.action),
    sizes: () => lines.filter((l) => l.action?.action === 'menu').map((l) => l.action.value),
    // Waits for the action `name` sent after `from`.
    async sent(name, from) {
      return (await this.line(`the action ${name}`, (l) => l.action?.action === name, from)).action;
    },
  };
}

// The nodes of one window's page (the probe holds both pages).
function pageNodes(tree, title) {
  const start = tree.findIndex((n) => n.role === 'document web' && n.name === title);
  if (start < 0) return [];
  const end = tree.findIndex((n, i) => i > start && n.depth <= tree[start].depth);
  return tree.slice(start, end < 0 ? tree.length : end);
}

const textOf = (n) => `${n.name ?? ''}\n${n.text ?? ''}`;

// A node of one page for which predicate holds, scrolled into its window with the wheel.
async function node(probe, title, what, predicate) {
  let last = [];
  return waitFor(`${what} in "${title}"`, async () => {
    last = pageNodes(await accessibleTree(probe.pid), title);
    const found = last.find((n) => predicate(n) && n.extents && n.extents[2] > 0) ?? null;
    const frame = last[0]?.extents;
    // The bar's window is as large as what it draws; the other pages scroll.
    if (!found || !frame || title === BAR_TITLE) return found;
    const [, top, , height] = frame;
    const [, y, , tall] = found.extents;
    if (y >= top && y + tall <= top + height) return found;
    // The wheel over the window itself (the page's nodes may be given relative to it).
    const win = await windowInfo(await windowTitled(title));
    await run('xdotool', ['mousemove', String(win.x + 20), String(win.y + win.height / 2), 'click', '--repeat', '3', y < top ? '4' : '5']);
    return null;
  }, {
    intervalMs: 250,
    detail: () => {
      const file = `${artefactPath(`tree-${what.replace(/\W+/g, '-')}`)}.json`;
      fs.writeFileSync(file, JSON.stringify(last, null, 1));
      return `tree in ${file}`;
    },
    onTimeout: () => screenshot(`timeout-${what.replace(/\W+/g, '-')}`),
  });
}

// The middle of a node in root coordinates; the engine may give a page's nodes relative to
// its window, so they are offset by where the document sits against the window.
async function centreOf(probe, title, found) {
  const doc = pageNodes(await accessibleTree(probe.pid), title)[0];
  const win = await windowInfo(await windowTitled(title));
  const [dx, dy] = doc?.extents && doc.extents[0] !== win.x ? [win.x - doc.extents[0], win.y - doc.extents[1]] : [0, 0];
  const [x, y, w, h] = found.extents;
  return [Math.round(x + dx + w / 2), Math.round(y + dy + h / 2)];
}

// Clicks the node of `role` whose name is `name` (or, for a radio button, starts with it and
// its hint).
async function click(probe, title, role, name) {
  const found = await node(probe, title, `${role} "${name}"`,
    (n) => n.role === role && (n.name === name || (role === 'radio button' && n.name?.startsWith(`${name} `))));
  const [x, y] = await centreOf(probe, title, found);
  await run('xdotool', ['mousemove', String(x), String(y), 'click', '1']);
}

const TEMPLATES = [
  { id: 'ct-chest', name: 'CT Chest', kind: 'radiology' }, { id: 'mr-head', name: 'MR Head', kind: 'radiology' },
  { id: 'soap', name: 'SOAP note', kind: 'clinical' },
];
function hud(fields = {}) {
  return {
    maintenance: false, visible: true, phase: 'ready', tone: 'neutral', title: 'Ready to dictate',
    detail: 'Hold Right Ctrl to talk, or tap to start', template: TEMPLATES[0], byVoice: false, startedAt: null,
    elapsedMs: 0, paused: false, minimized: false, latched: false, canOpen: true, keyLabel: 'Right Ctrl', hold: true,
    templates: TEMPLATES, kind: 'radiology', actions: [], bar: 'dictation', bars: true, wide: false, visit: {},
    microphones: [], microphone: null, micDefault: null, style: 'smart', diff: [], ...fields,
  };
}
const visit = {
  loaded: true, signedIn: true, templates: [{ value: 'soap', name: 'SOAP', group: 'favorites' }], template: 'soap',
  microphones: [], microphone: null, noteLanguages: [{ id: 1, label: 'English' }], noteLanguage: 1, consent: true,
  consented: false, elapsedMs: 0, runningSince: null, paused: false, locked: false, verifyCount: 0, audio: 'inPerson',
  audioSupport: null, audioNotice: null, locale: null,
};

async function focusedEmr() {
  const emr = await startTestEmr({ args: ['--field', 'subjective:Subjective', '--geometry', '700x400+600+100'] });
  const id = Number.parseInt(emr.ready.window, 16);
  await run('wmctrl', ['-i', '-a', emr.ready.window]);
  await waitFor('the test EMR to be the active window', async () => (await activeWindow()) === id);
  return id;
}

test('the bar draws every kind of state and its buttons, clicked where AT-SPI shows them, send their actions', async () => {
  const emr = await focusedEmr();
  const probe = startProbe();
  assert.deepEqual(await probe.line('the bar built', (l) => 'ready' in l), { ready: true });
  await probe.command(`bar ${JSON.stringify(hud())}`);
  await node(probe, BAR_TITLE, 'the Start button', (n) => n.role === 'push button' && n.name === 'Start');
  // The idle bar: the window at its built size, which is what the page reports for it.
  const bar = await windowTitled(BAR_TITLE);
  const idle = await windowInfo(bar);
  assert.deepEqual([idle.width, idle.height], [784, 76]);
  await waitFor('the idle size report', () => probe.sizes().includes('76,76,784'));
  assert.deepEqual(probe.sizes(), ['76,76,784'], 'one report, sent once');

  const rows = [
    { state: hud(), read: 'Ready to dictate', clicks: [['push button', 'Start', 'main'], ['push button', 'Minimize', 'minimize'], ['push button', 'Open TAVO', 'openApp']] },
    { state: hud({ phase: 'listening', title: 'Listening', detail: '', startedAt: Date.now() }), read: 'Listening',
      clicks: [['push button', 'Pause', 'pause'], ['push button', 'Done: paste the report', 'main']] },
    { state: hud({ phase: 'paused', title: 'Paused', detail: '', paused: true, elapsedMs: 4000 }), read: 'Paused',
      clicks: [['push button', 'Done', 'finish'], ['push button', 'Resume', 'main']] },
    { state: hud({ phase: 'confirm-discard', tone: 'warn', title: 'Discard this dictation?', detail: '', actions: ['dictationDiscardConfirm', 'dictationKeep'] }),
      read: 'Discard this dictation?', clicks: [['push button', 'Discard', 'dictationDiscardConfirm'], ['push button', 'Cancel', 'dictationKeep']] },
    { state: hud({ phase: 'edit-review', title: 'Replace the selection?', detail: '', actions: ['editCancel', 'editReplace'], diff: [{ text: 'new', kind: 'added' }] }),
      read: 'Replace the selection?', clicks: [['push button', 'Replace', 'editReplace']] },
    { state: hud({ phase: 'done', tone: 'ok', title: 'Report pasted', detail: '', actions: ['useOriginal', 'openReport'] }), read: 'Report pasted',
      clicks: [['push button', 'Use original', 'useOriginal'], ['push button', 'Review in TAVO', 'openReport']] },
    { state: hud({ phase: 'inserted', tone: 'ok', title: 'Inserted normal chest', detail: '', actions: ['undoMacro'] }), read: 'Inserted normal chest',
      clicks: [['push button', 'Undo', 'undoMacro'], ['push button', 'Close', 'dismiss']] },
    { state: hud({ bar: 'visit', wide: true, phase: 'setup', title: '', detail: '', visit }), read: 'Patient consented to recording',
      clicks: [['push button', 'Start', 'visitStart'], ['push button', 'Patient consented to recording', 'visitConsent']] },
  ];
  for (const row of rows) {
    for (const [role, name, action] of row.clicks) {
      await probe.command(`bar ${JSON.stringify(row.state)}`);
      await node(probe, BAR_TITLE, `"${row.read}"`, (n) => textOf(n).includes(row.read));
      const from = probe.lines.length;
      await click(probe, BAR_TITLE, role, name);
      await probe.sent(action, from);
    }
    await screenshot(`bar-${row.state.phase}-${row.state.bar}`);
  }
  // The bar never took the keyboard from the EMR.
  assert.equal(await activeWindow(), emr);
  const jsLines = probe.stderr().split('\n').filter((line) => /^js: /.test(line));
  assert.deepEqual(jsLines, [], 'no console message of the page');
});

test('the template list: opened by the picker event and by the chip, its size reported, a row clicked', async () => {
  await focusedEmr();
  const probe = startProbe();
  await probe.line('the bar built', (l) => 'ready' in l);
  await probe.command(`bar ${JSON.stringify(hud())}`);
  await waitFor('the idle size report', () => probe.sizes().includes('76,76,784'));

  await probe.command('event ptt-picker true');
  await node(probe, BAR_TITLE, 'the filter field', (n) => /entry|text|combo/.test(n.role) && n.name === 'Type to filter templates');
  const picking = await waitFor('the size with the picking list', () => {
    const last = probe.sizes().at(-1).split(',').map(Number);
    return last[0] > 76 + 8 ? last : null;
  });
  assert.deepEqual(picking.slice(1), [76, 784]);
  assert.ok(picking[0] <= 76 + 8 + 384, `the picking list within 384 px: ${picking}`);
  await screenshot('bar-picking');
  await probe.command('event ptt-picker false');
  await waitFor('the idle size again', () => probe.sizes().at(-1) === '76,76,784');

  const from = probe.lines.length;
  // The chip opens a list box, so it reads as a combo box.
  await click(probe, BAR_TITLE, 'combo box', 'CT Chest');
  await node(probe, BAR_TITLE, 'the row MR Head', (n) => /list item|option/.test(n.role) && n.name === 'MR Head');
  const open = await waitFor('the size with the list', () => (probe.sizes().at(-1) !== '76,76,784' ? probe.sizes().at(-1) : null));
  assert.match(open, /^\d+,76,784$/);
  // The window takes the reported size, so the list above the bar is on screen.
  const [tall] = open.split(',').map(Number);
  await waitFor(`the bar window ${tall} px tall`, async () => (await windowInfo(await windowTitled(BAR_TITLE))).height === tall);
  const [x, y] = await centreOf(probe, BAR_TITLE, await node(probe, BAR_TITLE, 'the row MR Head', (n) => /list item|option/.test(n.role) && n.name === 'MR Head'));
  await run('xdotool', ['mousemove', String(x), String(y), 'click', '1']);
  assert.deepEqual(await probe.sent('setTemplate', from), { action: 'setTemplate', value: 'mr-head' });
  await waitFor('the list closed', () => probe.sizes().at(-1) === '76,76,784');
});

test('a press on an empty part of the bar sends drag; a press on a button does not', async () => {
  await focusedEmr();
  const probe = startProbe();
  await probe.line('the bar built', (l) => 'ready' in l);
  await probe.command(`bar ${JSON.stringify(hud({ phase: 'info', title: 'Template: CT Chest', detail: '', actions: [] }))}`);
  const title = await node(probe, BAR_TITLE, 'the title', (n) => textOf(n).includes('Template: CT Chest'));
  const [x, y] = await centreOf(probe, BAR_TITLE, title);
  const from = probe.lines.length;
  await run('xdotool', ['mousemove', String(x), String(y), 'mousedown', '1']);
  await run('xdotool', ['mousemove_relative', '--', '40', '-30']);
  await run('xdotool', ['mouseup', '1']);
  assert.deepEqual(await probe.sent('drag', from), { action: 'drag', value: null });
  const before = probe.lines.length;
  await click(probe, BAR_TITLE, 'push button', 'Close');
  await probe.sent('dismiss', before);
  assert.deepEqual(probe.actions(before).map((a) => a.action).filter((a) => a !== 'menu'), ['dismiss']);
});

test('the guide: live steps, the mode and the language saved without undoing a change made elsewhere', async () => {
  const probe = startProbe();
  await probe.line('the bar built', (l) => 'ready' in l);
  const ptt = {
    account: { known: true, signedIn: false, enabled: false, templates: [], language: null, id: null },
    keyLabel: 'Right Ctrl', hotkey: 'RightControl', boxKeyLabel: 'Ctrl+Alt+H', mode: 'hold', accessibility: true,
    inputMonitoring: false, keyWatch: true, keyIsModifier: true, mic: 'ok', platform: 'linux', language: 'account',
  };
  await probe.command(`ptt ${JSON.stringify(ptt)}`);
  await probe.command('guide');
  const guide = await waitFor('the guide window', () => windowTitled(GUIDE_TITLE).catch(() => null));
  await node(probe, GUIDE_TITLE, 'the microphone step', (n) => textOf(n).includes('Allow the microphone'));
  await node(probe, GUIDE_TITLE, 'the account step asking to sign in', (n) => textOf(n).includes('Sign in to TAVO in the TAVO window.'));
  await node(probe, GUIDE_TITLE, 'the Open TAVO button', (n) => n.role === 'push button' && n.name === 'Open TAVO');
  await screenshot('guide');

  // Another window changes the paste hotkey; then the mode is chosen in the guide.
  await probe.command('paste Control+Shift+F7');
  await waitFor('the paste hotkey in settings.json', () => settingsFile()?.hotkeys?.paste === 'Control+Shift+F7');
  await run('xdotool', ['windowactivate', '--sync', String(guide)]);
  await click(probe, GUIDE_TITLE, 'radio button', 'Press to start and stop');
  await waitFor('"mode": "toggle" in settings.json', () => settingsFile()?.dictation?.mode === 'toggle',
    { detail: () => probe.stderr() });
  assert.equal(settingsFile().hotkeys.paste, 'Control+Shift+F7', 'the other window\'s change survives');
  await node(probe, GUIDE_TITLE, 'the toast', (n) => textOf(n).includes('Press to start and stop') && /label|text|static|section|status/.test(n.role));

  // The language goes through the bar action to the settings.
  const from = probe.lines.length;
  const choice = await node(probe, GUIDE_TITLE, 'the language choice', (n) => n.role === 'combo box' && n.name === 'Dictation language');
  const [x, y] = await centreOf(probe, GUIDE_TITLE, choice);
  await run('xdotool', ['mousemove', String(x), String(y), 'click', '1']);
  await run('xdotool', ['key', 'Down', 'Down', 'Return']);
  const sent = await probe.sent('setLanguage', from);
  assert.equal(sent.value, 'eng');
  await waitFor('the language in settings.json', () => settingsFile()?.dictation?.language === 'eng', { detail: () => probe.stderr() });
  assert.match(probe.stderr(), /dictation language set \(chosen\)/);
  assert.equal(settingsFile().hotkeys.paste, 'Control+Shift+F7');
  assert.equal(settingsFile().dictation.mode, 'toggle');
  const jsLines = probe.stderr().split('\n').filter((line) => /^js: /.test(line));
  assert.deepEqual(jsLines, [], 'no console message of the page');
});

// The stand-in's control interface.
async function control(method, pathname, body) {
  const res = await fetch(`${sessionEnv().TAVO_SERVICE_CONTROL}${pathname}`, {
    method, headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await res.json();
  if (!res.ok) throw new Error(`stand-in control ${method} ${pathname}: ${answer.error ?? res.status}`);
  return answer;
}

test('the real program: the idle bar at 784 × 76, and the guide from the tray with the live account, its mode and language', async () => {
  assert.ok(sessionEnv().TAVO_SERVICE_CONTROL, 'no stand-in control address: tests/gui/session must start the stand-in');
  fs.mkdirSync(path.dirname(settingsPath()), { recursive: true, mode: 0o700 });
  // Onboarded already, so the first ready does not open the guide by itself.
  // A paste hotkey of its own, which the guide's saves must keep.
  fs.writeFileSync(settingsPath(), JSON.stringify({ version: 1, hotkeys: { open: 'Control+Alt+R', paste: 'Control+Shift+F8' },
    dictation: { onboarded: true } }), { mode: 0o600 });
  await control('DELETE', '/ptt');
  await control('POST', '/ptt/scripted', { on: true });
  const flags = `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --force-renderer-accessibility`.trim();
  const app = startProgram({ env: { QTWEBENGINE_CHROMIUM_FLAGS: flags } });
  try {
    await waitFor('the scripted engine page in the main window', async () =>
      (await control('GET', '/ptt/pages')).find((p) => p.host === 'prod.tavo.test' && !p.relay), { detail: () => app.describe() });
    await control('POST', '/ptt/events', {
      type: 'ready', signedIn: true, enabled: true, current: null, language: 'eng', style: 'smart', account: 'acc-1', visit: false,
      templates: [{ id: 't-chest', name: 'Chest X-ray', kind: 'radiology' }, { id: 't-knee', name: 'MRI knee', kind: 'radiology' }],
    });
    await app.waitForLog('dictation account: signed in true, radiology dictation true, 2 templates');
    // The ready bar steps aside while TAVO's own window is in front: another application is.
    const emr = await startTestEmr({ args: ['--field', 'note:Note', '--geometry', '600x400+40+40'] });
    await emr.waitForState('the test EMR field to have the focus', (s) => s.focus === 'note');
    const who = { pid: app.pid };
    await node(who, BAR_TITLE, 'the Start button on the ready bar', (n) => n.role === 'push button' && n.name === 'Start');
    const barId = await windowTitled(BAR_TITLE);
    await waitFor('the ready bar to come back beside the EMR', async () => (await windowInfo(barId)).mapState === 'IsViewable',
      { detail: () => app.describe() });
    const bar = await windowInfo(barId);
    assert.deepEqual([bar.mapState, bar.width, bar.height], ['IsViewable', 784, 76]);

    // The guide from the tray's dictation item shows the live account.
    await waitFor('the dictation set-up entry', async () => findEntry(await trayMenu(), 'Dictation set-up…'), { detail: () => app.describe() });
    await clickEntry('Dictation set-up…');
    const guide = await waitFor('the guide window', () => windowTitled(GUIDE_TITLE).catch(() => null));
    await node(who, GUIDE_TITLE, 'the account step with its templates', (n) => textOf(n).includes('Say the name to pick one: Chest X-ray, MRI knee.'));
    await screenshot('guide-in-the-program');
    await run('xdotool', ['windowactivate', '--sync', String(guide)]);
    await click(who, GUIDE_TITLE, 'radio button', 'Press to start and stop');
    await waitFor('"mode": "toggle" in settings.json', () => settingsFile()?.dictation?.mode === 'toggle', { detail: () => app.describe() });
    assert.equal(settingsFile().hotkeys.paste, 'Control+Shift+F8', 'the rest of the record is kept');
    await node(who, GUIDE_TITLE, 'the toast', (n) => textOf(n).includes('Press to start and stop') && !/radio/.test(n.role) &&
      !textOf(n).includes('Press again'));

    const choice = await node(who, GUIDE_TITLE, 'the language choice', (n) => n.role === 'combo box' && n.name === 'Dictation language');
    await run('xdotool', ['mousemove', ...(await centreOf(who, GUIDE_TITLE, choice)).map(String), 'click', '1']);
    await run('xdotool', ['key', 'Down', 'Down', 'Return']);
    await app.waitForLog('dictation language set (chosen)');
    await waitFor('the language in settings.json', () => settingsFile()?.dictation?.language === 'eng', { detail: () => app.describe() });
    assert.equal(settingsFile().hotkeys.paste, 'Control+Shift+F8');
    assert.equal(settingsFile().dictation.mode, 'toggle');
  } finally {
    await control('DELETE', '/ptt');
  }
});
