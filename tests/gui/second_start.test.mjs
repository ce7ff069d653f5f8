// One running program per user: a second start hands its arguments to the running one and
// ends with 0 once they are taken; launch words open their windows there, a bare second start
// brings the main window to the front with the focus, a socket left by a killed program is
// replaced, and a peer of another user is refused in both directions. Windows that the user
// closes are hidden, not closed, and the program stays. Each run has its own 0700
// XDG_RUNTIME_DIR (tests/gui/session), where the socket lives.
//   tests/gui/session node --test tests/gui/second_start.test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import {
  artefactPath, requiredBinary, run, sessionEnv, startProgram, startTestEmr, stopPrograms, stopTestEmrs, waitFor,
} from './lib/index.mjs';
import {
  activeWindow, recordEvents, serverTime, waitForMapState, windowInfo, windowsTitled,
} from './lib/x11.mjs';
import { trayHostRunning } from './tray-host/tray.mjs';

const SETTINGS = 'TAVO Desktop Settings';
const socketPath = () => path.join(sessionEnv().XDG_RUNTIME_DIR, 'app.tavo.desktop.sock');
const hex = (id) => `0x${id.toString(16)}`;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let first;
let settingsId;
let mainId;

// A second start: it must end with 0 once the running program took its arguments, having
// written nothing of its own.
async function secondStart(args, env = {}) {
  const second = startProgram({ args, env });
  const exit = await second.waitExit();
  assert.deepEqual(exit, { code: 0, signal: null }, second.describe());
  assert.deepEqual(second.stderrTexts(), [], 'a second start writes no line of its own');
  return second;
}

const count = (program, text) => program.stderrTexts().filter((t) => t === text).length;

// The main window of `program`: the one window titled "TAVO" that it shows.
async function mainWindowOf(program) {
  return waitFor('the main window to be shown', async () => {
    const { stdout } = await run('wmctrl', ['-lp']);
    const rows = stdout.split('\n').map((l) => l.split(/\s+/)).filter((f) => f[2] === String(program.pid));
    const main = rows.filter((f) => f.slice(4).join(' ') === 'TAVO');
    return main.length === 1 ? Number.parseInt(main[0][0], 16) : null;
  }, { detail: () => program.describe() });
}

// Whether a client can connect to the socket: "connected" or the error's code.
function connects(file) {
  return new Promise((resolve) => {
    const socket = net.connect(file);
    socket.once('connect', () => {
      socket.destroy();
      resolve('connected');
    });
    socket.once('error', (error) => resolve(error.code));
  });
}

async function closeWithWm(id) {
  await run('wmctrl', ['-ic', hex(id)]);
  await waitForMapState(id, 'IsUnMapped');
}

before(async () => {
  // Without a tray a close of the main window quits, by design; these tests are about the tray case.
  assert.ok(await trayHostRunning(), 'no StatusNotifierItem watcher: tests/gui/session must start the tray host');
});
after(async () => {
  await stopTestEmrs();
  await stopPrograms();
});

describe('the second start', { concurrency: false }, () => {
  test('"--settings" opens Settings in the running program and ends with 0; another keeps one window', async () => {
    first = startProgram();
    await first.waitForLog(/^startup: tray and hotkeys ready/);
    mainId = await mainWindowOf(first);

    await secondStart(['--settings']);
    await first.waitForStderr('action: Settings');
    [settingsId] = await waitFor('one Settings window', async () => {
      const ids = await windowsTitled(SETTINGS);
      return ids.length === 1 && (await windowInfo(ids[0])).mapState === 'IsViewable' ? ids : null;
    });

    await secondStart(['--settings']);
    await waitFor('the second Settings action', () => count(first, 'action: Settings') === 2);
    await sleep(1000);  // a second window, were one built, would be there by now
    assert.deepEqual(await windowsTitled(SETTINGS), [settingsId]);
    assert.equal(first.stderrTexts().filter((t) => t.startsWith('could not open Settings')).length, 0);
    assert.equal(first.logLines().filter((l) => l.text.startsWith('startup: TAVO Desktop ')).length, 1,
      'only the first program wrote to the log');
  });

  test('closing main and Settings hides them, the program stays, and the same windows come back', async () => {
    await closeWithWm(mainId);
    // Settings is now the only window shown; closing it leaves the program running too.
    await closeWithWm(settingsId);
    await sleep(1000);
    assert.ok(first.isRunning(), first.describe());

    await secondStart(['--settings']);
    await waitForMapState(settingsId, 'IsViewable');
    assert.deepEqual(await windowsTitled(SETTINGS), [settingsId], 'the same Settings window');
    await closeWithWm(settingsId);
    assert.ok(first.isRunning(), first.describe());
  });

  test('a bare second start shows the main window with the focus, after the user worked elsewhere', async () => {
    // Settings is shown (a window of the program's group), then the user works in another
    // program, clicking into it after anything this program saw. The window manager lets the
    // main window take the focus only for a launch stamped after that click: the time stamp
    // that the second start hands over.
    await secondStart(['--settings']);
    await waitForMapState(settingsId, 'IsViewable');
    const emr = await startTestEmr({ args: ['--field', 'subjective:Subjective', '--geometry', '500x300+1300+600'] });
    const emrWindow = Number.parseInt(emr.ready.window, 16);
    await run('wmctrl', ['-i', '-a', emr.ready.window]);
    await waitFor('the test EMR to be active', async () => (await activeWindow()) === emrWindow);
    await sleep(1000);
    const emrInfo = await windowInfo(emrWindow);
    await run('xdotool', ['mousemove', String(emrInfo.x + 40), String(emrInfo.y + 40), 'click', '1']);
    await sleep(1500);
    const launched = await serverTime(emrWindow);

    const rootEvents = recordEvents();
    await sleep(300);  // xev has selected the root's events
    await secondStart([], { DESKTOP_STARTUP_ID: `tavo-gui-test-${process.pid}_TIME${launched}` });
    await waitForMapState(mainId, 'IsViewable');
    assert.equal(await mainWindowOf(first), mainId, 'the same main window');
    await waitFor('_NET_ACTIVE_WINDOW to name the main window', async () => (await activeWindow()) === mainId, {
      timeoutMs: 15000,
      detail: async () => `active: ${hex((await activeWindow()) ?? 0)}, main: ${hex(mainId)}`,
    });
    // The running program also ended the launch's start-up notification, from the main window.
    const seen = await rootEvents.stop();
    const begins = [...seen.matchAll(/window (0x[0-9a-f]+),[^\n]*\n[^\n]*\(_NET_STARTUP_INFO_BEGIN\)/g)];
    assert.deepEqual(begins.map((m) => Number.parseInt(m[1], 16)), [mainId], seen);
    assert.ok(first.isRunning());
  });

  test('a socket left by a killed program is replaced by the next start', async () => {
    first.signal('SIGKILL');
    await first.waitExit();
    assert.ok(fs.statSync(socketPath()).isSocket(), 'the killed program left its socket');
    assert.equal(await connects(socketPath()), 'ECONNREFUSED', 'nobody listens on the socket left behind');

    const next = startProgram();
    // Its own standard error: the log file still holds the killed program's lines.
    await next.waitForStderr(/^startup: tray and hotkeys ready/);
    const fresh = fs.statSync(socketPath());
    assert.ok(fresh.isSocket());
    assert.equal(fresh.mode & 0o777, 0o600);
    assert.equal(await connects(socketPath()), 'connected', 'the new program listens in its place');

    await secondStart(['--settings']);
    await next.waitForStderr('action: Settings');
  });
});

test('the peer check refuses another user in both directions', async () => {
  const probe = requiredBinary('TAVO_INSTANCE_PEER_PROBE_BIN', 'tavo-instance-peer-probe');
  const r = await new Promise((resolve) => {
    execFile(probe, [], { timeout: 60000 }, (error, stdout, stderr) => resolve({ error, stdout, stderr }));
  });
  fs.writeFileSync(`${artefactPath('instance-peer-probe')}.log`, `${r.stdout}\n--- stderr\n${r.stderr}`);
  const checks = new Map([...r.stdout.matchAll(/^CHECK (\S+) (PASS|FAIL) ?(.*)$/gm)].map((m) => [m[1], m]));
  for (const name of [
    'root-connects-to-other-users-socket', 'other-users-server-refuses-root', 'other-users-server-routes-nothing',
    'client-refuses-other-users-server', 'nothing-sent-to-other-users-server', 'same-user-hand-over-acknowledged',
    'other-user-connects', 'other-user-hand-over-refused', 'other-user-hand-over-not-routed',
  ]) {
    const m = checks.get(name);
    assert.ok(m, `check ${name} did not run:\n${r.stdout}\n${r.stderr}`);
    assert.equal(m[2], 'PASS', `${name}: ${m[3]}`);
  }
  assert.match(r.stdout, /^PROBE-DONE 0 \d+$/m, r.stdout);
});
