// The settings window of the real program (opened with --settings) on a real display, read
// and driven through AT-SPI and XTest as a user would: the stored settings and the footer, a
// switch written to settings.json with its toast, a hotkey recorded from the keyboard, and a
// combination another client holds refused with the file left as it was. Runs inside
// tests/gui/session.
import { after, afterEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';
import {
  accessibleTree, artefactPath, requiredBinary, run, screenshot, sessionEnv, startProgram, stopPrograms, waitFor,
} from './lib/index.mjs';
import { windowsTitled } from './lib/x11.mjs';

const TITLE = 'TAVO Desktop Settings';
const J = 0x6a;
const CONTROL_ALT = 4 | 8;

const helpers = [];
after(stopPrograms);
afterEach(async () => {
  for (const helper of helpers.splice(0)) {
    helper.stdin.end();
    helper.kill('SIGTERM');
  }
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

// Extents are [x, y, width, height] in screen pixels.
const centre = ([x, y, w, h]) => [String(Math.round(x + w / 2)), String(Math.round(y + h / 2))];
const textOf = (n) => `${n.name ?? ''}\n${n.text ?? ''}`;

// The nodes of the settings window alone (hidden windows may show pages too).
function settingsNodes(tree) {
  const start = tree.findIndex((n) => n.depth === 1 && n.name === TITLE);
  if (start < 0) return [];
  const end = tree.findIndex((n, i) => i > start && n.depth <= 1);
  return tree.slice(start + 1, end < 0 ? tree.length : end);
}

// The footer's line as a reader hears it: its pieces, in order.
function footerText(nodes) {
  const at = nodes.findIndex((n) => n.name === 'Version ');
  if (at < 0) return '';
  const pieces = [];
  for (const n of nodes.slice(at)) {
    if (n.depth < nodes[at].depth) break;
    if (n.role === 'label') pieces.push(n.name || n.text || '');
  }
  return pieces.join('');
}

let windowBox = null;

// A node of the settings window for which predicate holds, scrolled into the window; the
// whole tree goes to the artefacts when it never shows.
async function node(app, what, predicate, { onScreen = true } = {}) {
  let last = [];
  return waitFor(`${what} in the settings window`, async () => {
    last = settingsNodes(await accessibleTree(app.pid));
    const found = last.find((n) => predicate(n, last) && n.extents && n.extents[2] > 0) ?? null;
    if (!found || !onScreen || !windowBox) return found;
    const [, top, , height] = windowBox;
    const [, y, , tall] = found.extents;
    if (y >= top + 8 && y + tall <= top + height - 8) return found;
    // Scroll the page with the wheel over the window, towards the node.
    await run('xdotool', ['mousemove', String(windowBox[0] + 20), String(top + height / 2),
      'click', '--repeat', '3', y < top ? '4' : '5']);
    return null;
  }, {
    intervalMs: 250,
    detail: () => {
      const file = `${artefactPath('settings-tree')}.json`;
      fs.writeFileSync(file, JSON.stringify(last, null, 1));
      return `tree in ${file}\n${app.describe()}`;
    },
    onTimeout: () => screenshot(`timeout-${what.replace(/\W+/g, '-')}`),
  });
}

// The program showing its settings window, the page drawn from the stored record `seed`.
async function openSettings(seed = { version: 1 }) {
  fs.mkdirSync(path.dirname(settingsPath()), { recursive: true });
  fs.writeFileSync(settingsPath(), JSON.stringify(seed, null, 2));
  // The web engine builds its pages' accessibility trees on Linux only when asked to.
  const app = startProgram({ args: ['--settings'], env: { QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY: '1' } });
  const id = await waitFor('the settings window', async () => (await windowsTitled(TITLE))[0] ?? null,
    { detail: () => app.describe() });
  const frame = await node(app, 'the window', (n) => n.role === 'document web', { onScreen: false });
  windowBox = frame.extents;
  await node(app, 'the drawn footer', (n, all) => n.name === 'Version ' && /^Version 0\.2\.53 · Settings file: /.test(footerText(all)),
    { onScreen: false });
  await run('xdotool', ['windowactivate', '--sync', String(id)]);
  return { app, id };
}

async function click(app, what, predicate) {
  const found = await node(app, what, predicate);
  await run('xdotool', ['mousemove', ...centre(found.extents), 'click', '1']);
  return found;
}

const hotkeyBox = (name) => (n) => (n.role === 'text' || n.role === 'entry') && n.name === name;

test('the window shows the stored settings and writes a switch with its toast', async () => {
  const { app } = await openSettings({ version: 1, noteTtlMinutes: 45, hotkeys: { open: 'Control+Alt+R', paste: 'Control+Shift+F9' } });
  const tree = settingsNodes(await accessibleTree(app.pid));
  fs.writeFileSync(`${artefactPath('settings-tree')}.json`, JSON.stringify(tree, null, 1));
  assert.equal(footerText(tree), `Version 0.2.53 · Settings file: ${settingsPath()}`);
  await node(app, 'the stored paste hotkey', (n) => hotkeyBox('Paste latest note')(n) && /Ctrl\+Shift\+F9/.test(textOf(n)),
    { onScreen: false });
  await screenshot('settings-window');

  await click(app, 'the Section mode switch', (n) => n.name === 'Section mode' && /toggle|switch|button/.test(n.role));
  await waitFor('"sectionMode": true in settings.json', () => settingsFile()?.sectionMode === true,
    { detail: () => app.describe() });
  assert.match(fs.readFileSync(settingsPath(), 'utf8'), /\n {2}"sectionMode": true,\n/);
  await node(app, 'the toast', (n) => /Section mode on/.test(textOf(n)));
  // The rest of the stored record stays.
  assert.equal(settingsFile().noteTtlMinutes, 45);
  assert.equal(settingsFile().hotkeys.paste, 'Control+Shift+F9');
});

test('a hotkey recorded from the keyboard is written', async () => {
  const { app, id } = await openSettings();
  await click(app, 'the paste hotkey box', hotkeyBox('Paste latest note'));
  await node(app, 'the box recording', (n) => hotkeyBox('Paste latest note')(n) && /Press keys…/.test(textOf(n)));
  await run('xdotool', ['windowactivate', '--sync', String(id)]);
  await run('xdotool', ['key', '--clearmodifiers', 'ctrl+shift+F8']);
  await waitFor('the paste hotkey Control+Shift+F8 in settings.json',
    () => settingsFile()?.hotkeys?.paste === 'Control+Shift+F8', { detail: () => app.describe() });
  await node(app, 'the toast', (n) => /Hotkey set to Ctrl\+Shift\+F8/.test(textOf(n)));
  await node(app, 'the box with the new label', (n) => hotkeyBox('Paste latest note')(n) && /Ctrl\+Shift\+F8/.test(textOf(n)));
});

// Another X client holds Ctrl+Alt+J (without lock keys); it lets go when its input closes.
async function grabElsewhere() {
  const child = spawn(requiredBinary('TAVO_KEY_PROBE_BIN', 'the key probe'), ['grab', String(J), String(CONTROL_ALT)],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  helpers.push(child);
  let answer = null;
  createInterface({ input: child.stdout }).on('line', (line) => { answer = JSON.parse(line); });
  await waitFor('the other client\'s grab', () => answer);
  assert.deepEqual(answer, { grab: 'held' });
}

test('a combination another client holds is refused and the file is left as it was', async () => {
  await grabElsewhere();
  const { app, id } = await openSettings({ version: 1, hotkeys: { open: 'Control+Alt+R', paste: 'Control+Alt+V' } });
  const before = fs.readFileSync(settingsPath(), 'utf8');
  // With Num Lock on the other client's grab does not catch the press, so it reaches the page;
  // the program's own grab of the plain combination is the one refused.
  await run('xdotool', ['key', 'Num_Lock']);
  try {
    await click(app, 'the open hotkey box', hotkeyBox('Open or hide TAVO'));
    await node(app, 'the box recording', (n) => hotkeyBox('Open or hide TAVO')(n) && /Press keys…/.test(textOf(n)));
    await run('xdotool', ['windowactivate', '--sync', String(id)]);
    await run('xdotool', ['key', 'ctrl+alt+j']);
    await node(app, 'the refusal', (n) => /Could not use Ctrl\+Alt\+J: another app already uses it\./.test(textOf(n)));
  } finally {
    await run('xdotool', ['key', 'Num_Lock']);
  }
  await node(app, 'the box with the old hotkey', (n) => hotkeyBox('Open or hide TAVO')(n) && /Ctrl\+Alt\+R/.test(textOf(n)));
  assert.equal(fs.readFileSync(settingsPath(), 'utf8'), before);
  assert.equal(settingsFile().hotkeys.open, 'Control+Alt+R');
});
