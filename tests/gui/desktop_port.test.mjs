// The desktop port's windows and accessibility tree against real windows, through
// tavo-desktop-probe (the port and the window logic without the rest of the program).
// Runs inside tests/gui/session.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { copyFile, mkdtemp } from 'node:fs/promises';
import { createInterface } from 'node:readline';
import { jsonLines } from './lib/json-lines.mjs';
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

function run(file, args) {
  return new Promise((resolve) => {
    execFile(file, args, { timeout: 30000 }, (error, stdout, stderr) => resolve({ code: error ? error.code : 0, stdout, stderr }));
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

// A copy of the test EMR named `exe`; `state` is its latest reported record.
async function startWindow(exe, args = []) {
  const dir = await mkdtemp(join(tmpdir(), 'emr-copy-'));
  const file = join(dir, exe);
  await copyFile(required('TAVO_TEST_EMR_BIN'), file);
  const child = spawn(file, args, { stdio: ['ignore', 'pipe', 'inherit'] });
  running.push(child);
  const window = { state: null };
  createInterface({ input: child.stdout }).on('line', (line) => {
    // Only its "ready" and "state" records; the event lines between them are not JSON.
    const match = /^(ready|state) (.*)$/.exec(line);
    if (match) window.state = JSON.parse(match[2]);
  });
  await until(`${exe} to be ready`, () => window.state !== null);
  window.id = window.state.window;
  window.pid = window.state.pid;
  return window;
}

function startProbe() {
  const child = spawn(required('TAVO_DESKTOP_PROBE_BIN'), [], { stdio: ['pipe', 'pipe', 'inherit'] });
  running.push(child);
  return jsonLines(child, 'the desktop probe').ask;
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

test('a dialog transient for the EMR window counts as the EMR in front', async () => {
  const emr = await startWindow('emr');
  const other = await startWindow('notes', ['--title', 'Notes']);
  const ask = startProbe();
  await activate(emr.id);
  assert.equal((await ask(`front ${emr.id}`)).in_front, true);

  const { dialog } = await ask(`dialog ${emr.id}`);
  await until('the dialog in front', async () => (await ask(`front ${emr.id}`)).foreground === dialog);
  assert.equal((await ask(`front ${emr.id}`)).in_front, true);
  assert.equal((await ask(`front ${other.id}`)).in_front, false);
  assert.equal((await ask(`front ${dialog}`)).in_front, true);
});

test('windows are listed with their executables and classes', async () => {
  const emr = await startWindow('emr');
  await startWindow('zoom', ['--title', 'Meeting']);
  await startWindow('viewer', ['--title', 'Narrow', '--geometry', '180x600', '--button', 'ok:OK']);
  const ask = startProbe();
  const { windows } = await ask('windows');
  const byExe = Object.fromEntries(windows.map((w) => [w.exe, w]));
  assert.equal(byExe.emr.reason, 'ok');
  assert.equal(byExe.emr.pid, emr.pid);
  assert.equal(byExe.emr.id, emr.id);
  assert.equal(byExe.zoom.reason, 'remote or meeting tool');
  assert.equal(byExe.viewer.reason, 'too small');
  // The frame is part of the rectangle: at least the client's size.
  assert.ok(byExe.viewer.rect.width >= 180 && byExe.viewer.rect.height >= 600, JSON.stringify(byExe.viewer.rect));
});

test('the foreground hook remembers the last usable foreign window and never its own', async () => {
  const first = await startWindow('emr', ['--title', 'First']);
  const second = await startWindow('chart', ['--title', 'Second']);
  const zoom = await startWindow('zoom', ['--title', 'Meeting']);
  const ask = startProbe();
  assert.equal((await ask('hook')).hook, true);
  // Every value the remembered process took, one per delivery, until it reaches `pid`.
  const trail = [];
  const settled = (pid) =>
    until(`the hook to remember ${pid}`, async () => {
      const pumped = await ask('pump');
      trail.push(...pumped.trail);
      return pumped.last === pid;
    });

  await activate(first.id);
  await settled(first.pid);
  await activate(zoom.id);
  await activate(second.id);
  await settled(second.pid);
  trail.length = 0;
  const { dialog } = await ask(`dialog ${first.id}`);  // a window of the probe's own process
  await activate(dialog);
  await activate(zoom.id);
  await activate(first.id);
  await settled(first.pid);
  // Through our own dialog and the meeting tool the hook kept the second window's process.
  assert.ok(trail.length >= 3, JSON.stringify(trail));
  assert.deepEqual(trail.slice(0, -1), trail.slice(0, -1).map(() => second.pid));
  assert.equal(trail.at(-1), first.pid);
});

test('text fields, the focused field and the field under a point, from two worker threads at once', async () => {
  const emr = await startWindow('emr', ['--value', 'patient-name=Jane Roe', '--value', 'plan=Follow up']);
  await activate(emr.id);
  const ask = startProbe();

  // Click into Subjective so it has the keyboard focus.
  const first = (await ask(`tree ${emr.id}`)).threads[0];
  const subjective = first.fields.find((f) => f.id === 'subjective');
  assert.ok(subjective, JSON.stringify(first));
  const x = Math.round(subjective.rect.x + subjective.rect.width / 2);
  const y = Math.round(subjective.rect.y + subjective.rect.height / 2);
  await run('xdotool', ['mousemove', String(x), String(y), 'click', '1']);
  await until('Subjective to have the focus', () => emr.state.focus === 'subjective');

  const answer = await ask(`tree ${emr.id}`);
  assert.equal(answer.main_thread_element, false);
  assert.equal(answer.threads.length, 2);
  for (const seen of answer.threads) {
    assert.equal(seen.window_element, true);
    const ids = seen.fields.map((f) => f.id).sort();
    assert.deepEqual(ids, ['assessment', 'date-of-birth', 'health-card', 'objective', 'patient-name', 'plan', 'subjective']);
    const values = Object.fromEntries(seen.fields.map((f) => [f.id, f.value]));
    assert.equal(values['patient-name'], 'Jane Roe');
    assert.equal(values.plan, 'Follow up');
    assert.equal(values.subjective, '');
    for (const field of seen.fields) {
      assert.equal(field.writable, true, field.id);
      assert.ok(field.rect && field.rect.width > 0 && field.rect.height > 0, field.id);
    }
    assert.equal(seen.focused, 'subjective');
    // The first field found is also the one under its own centre and the text box there.
    assert.equal(seen.at_first_field, seen.fields[0].id);
    assert.equal(seen.text_box_at_first_field, seen.fields[0].id);
  }
  assert.deepEqual(answer.threads[0], answer.threads[1]);
});
