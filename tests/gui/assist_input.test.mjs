// EMR Assist's controls, guard and input against the test EMR's chart, through
// tavo-assist-input-probe (the real X11 port: AT-SPI, EWMH, the pass's own xcb input with
// XTest). Every character is a key event planned from the live keymap; the test reads what
// landed back through AT-SPI and from the chart's journal. Runs inside tests/gui/session.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { createInterface } from 'node:readline';
import { jsonLines } from './lib/json-lines.mjs';
import { startProgram, stopPrograms } from './lib/index.mjs';

function required(name) {
  const value = process.env[name];
  assert.ok(value, `${name} is not set: run this test through tests/gui/session from ctest`);
  return value;
}

const running = [];

afterEach(async () => {
  await run('xdotool', ['keyup', 'ctrl', 'Escape']);
  await stopPrograms();
  for (const child of running.splice(0)) {
    child.kill('SIGTERM');
    await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once('exit', resolve)));
  }
});

function run(file, args) {
  return new Promise((resolve) => {
    execFile(file, args, { timeout: 30000 }, (error, stdout, stderr) =>
      resolve({ code: error ? error.code : 0, stdout, stderr }));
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

// The chart window; `journal` collects its event lines.
async function startChart(args = [], { inFront = true } = {}) {
  const child = spawn(required('TAVO_TEST_EMR_ASSIST_BIN'), args, { stdio: ['ignore', 'pipe', 'inherit'] });
  running.push(child);
  const chart = { journal: [], ready: null };
  createInterface({ input: child.stdout }).on('line', (line) => {
    const event = JSON.parse(line);
    if (event.event === 'ready') chart.ready = event;
    else chart.journal.push(event);
  });
  await until('the chart to be ready', () => chart.ready !== null);
  chart.pid = chart.ready.pid;
  chart.xid = `0x${chart.ready.xid.toString(16)}`;
  if (!inFront) return chart;
  await run('wmctrl', ['-i', '-a', chart.xid]);
  await until('the chart in front', async () => {
    const { stdout } = await run('xprop', ['-root', '_NET_ACTIVE_WINDOW']);
    const match = /window id # (0x[0-9a-f]+)/.exec(stdout);
    return match && Number.parseInt(match[1], 16) === chart.ready.xid;
  });
  return chart;
}

function startProbe() {
  const child = spawn(required('TAVO_ASSIST_INPUT_PROBE_BIN'), [], { stdio: ['pipe', 'pipe', 'inherit'] });
  running.push(child);
  return jsonLines(child, 'the assist input probe').ask;
}

async function capsLockOn() {
  const { stdout } = await run('xset', ['q']);
  const match = /Caps Lock:\s+(on|off)/.exec(stdout);
  assert.ok(match, stdout);
  return match[1] === 'on';
}

async function session(chart) {
  const ask = startProbe();
  const opened = await ask(`session ${chart.pid}`);
  assert.ok(opened.window, JSON.stringify(opened));
  assert.equal(opened.input, true);
  return ask;
}

const changes = (chart, control) => chart.journal.filter((e) => e.event === 'changed' && e.control === control);
const activations = (chart) => chart.journal.filter((e) => e.event === 'activated').map((e) => e.control);

test('both texts land exactly with Caps Lock on, and the keyboard is as before afterwards', async () => {
  const chart = await startChart(['--geometry', '900x700+0+0']);
  if (!(await capsLockOn())) await run('xdotool', ['key', 'Caps_Lock']);
  assert.equal(await capsLockOn(), true);
  const keymap = (await run('xmodmap', ['-pke'])).stdout;
  const ask = await session(chart);
  const texts = { concern: 'Héllo Ŧ€ ω 😀 dé', plan: 'ŧŧ€€ωéŧ€ω😀é' };
  for (const [name, text] of Object.entries(texts)) {
    await ask(`value ${name} ${text}`);
    const label = name === 'concern' ? 'Concern 0' : 'Plan';
    assert.deepEqual(await ask(`click ${label}`), { result: 'done' }, label);
    assert.deepEqual(await ask(`type ${name}`), { result: 'done' }, name);
    const focused = await ask('focused');
    assert.equal(focused.text, text, 'read back through AT-SPI');
    const last = changes(chart, `visit-${name}`).at(-1);
    assert.equal(last?.text, text, 'the chart saw the same text');
  }
  assert.equal(await capsLockOn(), true, 'Caps Lock is on again');
  assert.equal((await run('xmodmap', ['-pke'])).stdout, keymap, 'no spare key code left bound');
  await run('xdotool', ['key', 'Caps_Lock']);
});

test('a held Ctrl types nothing, a held Escape stops', async () => {
  const chart = await startChart(['--geometry', '900x700+0+0']);
  const ask = await session(chart);
  await ask('value orders xa');
  assert.deepEqual(await ask('click Concern 1'), { result: 'done' });
  await run('xdotool', ['keydown', 'ctrl']);
  assert.deepEqual(await ask('type orders'), {
    result: 'fatal',
    text: 'Keys were held while typing; nothing was typed',
  });
  await run('xdotool', ['keyup', 'ctrl']);
  assert.deepEqual(changes(chart, 'orders-concern'), []);
  assert.equal((await ask('focused')).text, '');

  await run('xdotool', ['keydown', 'Escape']);
  assert.deepEqual(await ask('ready'), { result: 'stopped' });
  await run('xdotool', ['keyup', 'Escape']);
  assert.deepEqual(await ask('ready'), { result: 'ready' });
});

test('Sign is never clicked, Signature is; the drop-down takes Ontario; index 1 is the second Add', async () => {
  const chart = await startChart(['--geometry', '900x700+0+0']);
  const ask = await session(chart);
  assert.deepEqual(await ask('click Sign'), { result: 'refused', text: "'Sign' is never clicked" });
  assert.deepEqual(await ask('click Signature'), { result: 'done' });
  await until('the Signature activation', () => activations(chart).includes('signature'));
  assert.deepEqual(await ask('click Add 1'), { result: 'done' });
  await until('the second Add', () => activations(chart).includes('add-2'));
  assert.deepEqual(activations(chart), ['signature', 'add-2']);

  await ask('value province Ontario');
  assert.deepEqual(await ask('select province'), { result: 'done' });
  await until('Ontario chosen', () =>
    chart.journal.some((e) => e.event === 'chosen' && e.text === 'Ontario'));
  assert.ok(!activations(chart).includes('sign'), 'no activation of Sign in the journal');
});

test('Enter is pressed in the open drop-down list and refused once it is closed', async () => {
  const chart = await startChart(['--geometry', '900x700+0+0']);
  const ask = await session(chart);
  const refused = { result: 'refused', text: 'Enter is only for picking from an open list' };
  assert.deepEqual(await ask('key Enter'), refused);
  // The click opens the list and closes it again with Escape; the keyboard opens it.
  assert.deepEqual(await ask('click Province'), { result: 'done' });
  await run('xdotool', ['key', 'alt+Down']);
  // An open menu's item has the focus only by its focus event (its states lack FOCUSED).
  await until('an item of the open list focused', async () => (await ask('focused')).kind === 'button');
  assert.deepEqual(await ask('key Enter'), { result: 'done' });
  await until('an item chosen', () => chart.journal.some((e) => e.event === 'chosen'));
  await until('the list closed', async () => (await ask('focused')).name === 'Province');
  assert.deepEqual(await ask('key Enter'), refused);
});

test('another chart in the same window ends the pass', async () => {
  const chart = await startChart(['--geometry', '900x700+0+0']);
  const ask = await session(chart);
  assert.deepEqual(await ask('ready'), { result: 'ready' });
  process.kill(chart.pid, 'SIGUSR1');
  await until('the new title', () => chart.journal.some((e) => e.event === 'title' && e.text === 'Chart: Grace Hopper'));
  await ask('value plan Rest');
  assert.deepEqual(await ask('type plan'), {
    result: 'fatal',
    text: 'The EMR window changed (another chart?); nothing more was typed',
  });
  assert.deepEqual(changes(chart, 'visit-plan'), []);
});

test('a window that keeps taking the focus ends the pass before anything is typed', async () => {
  const chart = await startChart(['--geometry', '900x700+0+0', '--steal-focus'], { inFront: false });
  const ask = await session(chart);
  await ask('value plan Rest');
  assert.deepEqual(await ask('type plan'), {
    result: 'fatal',
    text: 'Another window stayed in front of the EMR; nothing was typed',
  });
  assert.deepEqual(changes(chart, 'visit-plan'), []);
});

test("a model click from Plan's accessible box lands on Plan in a window wider than 1600 px", async () => {
  const chart = await startChart(['--geometry', '1900x1000+0+0']);
  const ask = await session(chart);
  const { rect } = await ask('box Plan');
  assert.ok(rect, 'Plan is found by name');
  const x = Math.round(rect.x + rect.width / 2);
  const y = Math.round(rect.y + rect.height / 2);
  assert.deepEqual(await ask(`point ${x} ${y}`), { result: 'done' });
  assert.equal((await ask('focused')).name, 'Plan');
});

test('300 remapped characters leave the hotkeys alone; a change of a grabbed key grabs them again', async () => {
  // Started for a paste with nothing to paste, so no window of its own comes in front.
  const app = startProgram({ args: ['--paste'] });
  await app.waitForLog(/^hotkeys registered \(\d+ taken by another app\)$/);
  await app.waitForLog('action: Paste');
  const chart = await startChart(['--geometry', '900x700+0+0']);
  const ask = await session(chart);
  const text = 'ŧ€ωé😀'.repeat(60);  // none of them on the US layout: every one on a spare key code
  await ask(`value plan ${text}`);
  assert.deepEqual(await ask('click Plan'), { result: 'done' });
  assert.deepEqual(await ask('type plan'), { result: 'done' });
  assert.equal((await ask('focused')).text, text);
  const again = 'hotkeys: grabbed again after a keyboard map change';
  assert.ok(!app.logLines().some((l) => l.text === again), 'no grab renewed for the spares');

  // The key code of V (Control+Alt+V pastes) given its own symbols again: that one counts.
  const { stdout } = await run('xmodmap', ['-pke']);
  const line = stdout.split('\n').find((l) => /^keycode\s+\d+ = v V/.test(l));
  assert.ok(line, stdout);
  await run('xmodmap', ['-e', line.trim()]);
  await app.waitForLog(again);
});
