// The command-line window check against real windows: copies of the test EMR window run under
// other executable names, a narrow window, an always-on-top window and a browser-like window.
// Runs inside tests/gui/session (a display, openbox and the accessibility bus of its own).
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { copyFile, mkdtemp, access } from 'node:fs/promises';
import { join } from 'node:path';
import { tmpdir } from 'node:os';

function required(name) {
  const value = process.env[name];
  assert.ok(value, `${name} is not set: run this test through tests/gui/session from ctest`);
  return value;
}

const running = [];

afterEach(async () => {
  for (const child of running.splice(0)) {
    child.kill('SIGTERM');
    await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once('exit', resolve)));
  }
});

function run(file, args, env = process.env) {
  return new Promise((resolve) => {
    execFile(file, args, { env, timeout: 30000 }, (error, stdout, stderr) => {
      resolve({ code: error ? error.code : 0, stdout, stderr });
    });
  });
}

async function until(what, probe, seconds = 20) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) assert.fail(`gave up waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Starts a copy of the test EMR named `exe` and resolves with its "ready" record.
async function startWindow(exe, args = []) {
  const dir = await mkdtemp(join(tmpdir(), 'emr-copy-'));
  const file = join(dir, exe);
  await copyFile(required('TAVO_TEST_EMR_BIN'), file);
  const child = spawn(file, args, { stdio: ['ignore', 'pipe', 'inherit'] });
  running.push(child);
  let buffered = '';
  const ready = await new Promise((resolve, reject) => {
    child.stdout.on('data', (chunk) => {
      buffered += chunk;
      const line = buffered.split('\n').find((l) => l.startsWith('ready '));
      if (line) resolve(JSON.parse(line.slice('ready '.length)));
    });
    child.once('exit', (code) => reject(new Error(`${exe} ended with ${code} before it was ready`)));
  });
  return ready;
}

async function activeWindow() {
  const { stdout } = await run('xprop', ['-root', '_NET_ACTIVE_WINDOW']);
  const match = /window id # (0x[0-9a-f]+)/.exec(stdout);
  return match ? Number.parseInt(match[1], 16) : 0;
}

async function activate(window) {
  await run('wmctrl', ['-i', '-a', window]);
  await until(`window ${window} in front`, async () => (await activeWindow()) === Number.parseInt(window, 16));
}

async function check(env = process.env) {
  const result = await run(required('TAVO_DESKTOP_BIN'), ['--emr-window-check'], env);
  assert.equal(result.code, 0, `exit status; stderr: ${result.stderr}`);
  assert.equal(result.stdout, '');
  const lines = result.stderr.split('\n');
  assert.equal(lines.length, 2, `one line on standard error, got: ${result.stderr}`);
  assert.equal(lines[1], '');
  return lines[0];
}

// "name [reason]" entries of the line's window list, by executable name.
function reasons(line) {
  const list = /; windows: (.*); identity: /.exec(line)[1];
  return Object.fromEntries(
    list.split(', ').map((entry) => {
      const [, name, reason] = /^(.*) \[(.*)\]( <- chosen)?$/.exec(entry);
      return [name, reason];
    }),
  );
}

test('the EMR in front is chosen, with no site for a program that is no browser', async () => {
  const emr = await startWindow('emr');
  await activate(emr.window);
  assert.equal(
    await check(),
    '[tavo-desktop] emr window check: in front emr; chosen: emr; windows: emr [ok] <- chosen; ' +
      'identity: app emr · site not read',
  );
  // No log file: the check ends before anything of the normal start.
  const state = process.env.XDG_STATE_HOME ?? join(process.env.HOME, '.local/state');
  await assert.rejects(access(join(state, 'app.tavo.desktop')));
});

test('meeting tools, small and always-on-top windows are passed over', async () => {
  const emr = await startWindow('emr');
  const zoom = await startWindow('zoom', ['--title', 'Meeting']);
  await startWindow('viewer', ['--title', 'Narrow', '--geometry', '180x600', '--button', 'ok:OK']);
  const pinned = await startWindow('pinboard', ['--title', 'Pinned']);
  await run('wmctrl', ['-i', '-r', pinned.window, '-b', 'add,above']);
  await until('the pinned window above', async () => {
    const { stdout } = await run('xprop', ['-id', pinned.window, '_NET_WM_STATE']);
    return stdout.includes('_NET_WM_STATE_ABOVE');
  });

  await activate(emr.window);
  const chosen = await check();
  assert.match(chosen, /^\[tavo-desktop\] emr window check: in front emr; chosen: emr; windows: /);
  assert.match(chosen, /emr \[ok\] <- chosen/);
  assert.match(chosen, /; identity: app emr · site not read$/);
  assert.deepEqual(reasons(chosen), {
    emr: 'ok',
    zoom: 'remote or meeting tool',
    viewer: 'too small',
    pinboard: 'always on top',
  });

  // With the meeting tool in front nothing is chosen: this fresh process has seen no other
  // foreign window in front.
  await activate(zoom.window);
  const refused = await check();
  assert.match(refused, /^\[tavo-desktop\] emr window check: in front zoom; chosen: none; windows: /);
  assert.match(refused, /; identity: none$/);
});

test('a browser copy names the site of its address bar', async () => {
  const browser = await startWindow('firefox', [
    '--mode', 'browser', '--title', 'Chart - Browser', '--url', 'https://user@Chart.Example.org:8443/visits/7?tab=note',
  ]);
  await activate(browser.window);
  assert.equal(
    await check(),
    '[tavo-desktop] emr window check: in front firefox; chosen: firefox; windows: firefox [ok] <- chosen; ' +
      'identity: app firefox · site chart.example.org',
  );
});

test('without a display every piece reads none', async () => {
  await startWindow('emr');
  const env = { ...process.env };
  delete env.DISPLAY;
  assert.equal(
    await check(env),
    '[tavo-desktop] emr window check: in front none; chosen: none; windows: ; identity: none',
  );
});
