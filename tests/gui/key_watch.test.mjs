// The dictation key watch on a real display: XInput2 raw key events and the Space hold of
// the desktop port, with the program's own hook decisions, through tavo-key-probe. Single key
// events go through the probe's own XTest sender (xdotool presses Left Ctrl with Right Ctrl);
// text is typed with xdotool into the focused field of the test EMR window.
// Runs inside tests/gui/session.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { setTimeout as sleep } from 'node:timers/promises';
import { requiredBinary, run, setClipboard, startTestEmr, stopTestEmrs, waitFor } from './lib/index.mjs';

const SPACE = 0x20;
const V = 0x76;
const CONTROL_R = 0xffe4;
const SHIFT_R = 0xffe2;
const SHIFT_MASK = 1;
const CONTROL_MASK = 4;
const RIGHT_SHIFT = 3;

const probes = [];

afterEach(async () => {
  for (const sym of [CONTROL_R, SHIFT_R, SPACE, V]) await key(sym, 'up');
  for (const probe of probes.splice(0)) await probe.stop();
  await stopTestEmrs();
});

function startProbe(args) {
  const child = spawn(requiredBinary('TAVO_KEY_PROBE_BIN', 'the key probe'), args, { stdio: ['pipe', 'pipe', 'pipe'] });
  const probe = { child, answers: [], stderr: '' };
  createInterface({ input: child.stdout }).on('line', (line) => probe.answers.push(JSON.parse(line)));
  child.stderr.on('data', (chunk) => { probe.stderr += chunk.toString(); });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  probe.events = () => probe.answers.filter((a) => 'event' in a).map((a) => a.event);
  probe.send = async (command) => {
    const before = probe.answers.length;
    child.stdin.write(`${command}\n`);
    await waitFor(`the probe to take "${command}"`, () => probe.answers.slice(before).some((a) => a.done === command));
  };
  probe.stop = async () => {
    child.stdin.end();
    child.kill('SIGTERM');
    await exited;
  };
  probes.push(probe);
  return probe;
}

async function startWatch() {
  const probe = startProbe(['watch']);
  await waitFor('the key watch to begin', () => probe.answers.find((a) => a.watching || a.error));
  assert.deepEqual(probe.answers[0], { watching: true }, probe.stderr);
  return probe;
}

// Another X client grabs the key; resolves with "held" or "taken".
async function grabElsewhere(keysym, mask) {
  const probe = startProbe(['grab', String(keysym), String(mask)]);
  const answer = await waitFor('the other client\'s grab', () => probe.answers.find((a) => a.grab || a.error));
  return { probe, result: answer.grab ?? answer.error };
}

async function xdotool(...args) {
  await run('xdotool', args);
}

// One key event, nothing else.
async function key(sym, direction) {
  await run(requiredBinary('TAVO_KEY_PROBE_BIN', 'the key probe'), ['key', String(sym), direction]);
}

async function tap(sym) {
  await key(sym, 'down');
  await key(sym, 'up');
}

async function field(emr, text) {
  return emr.waitForState(`the field to read ${JSON.stringify(text)}`, (s) => s.fields.note === text);
}

async function events(probe, expected) {
  await waitFor(`the push-to-talk events ${JSON.stringify(expected)}`,
    () => JSON.stringify(probe.events()) === JSON.stringify(expected), { timeoutMs: 10000,
      detail: () => `events so far: ${JSON.stringify(probe.events())}\n${probe.stderr}` });
}

async function emrWindow() {
  const emr = await startTestEmr({ args: ['--field', 'note:Note'] });
  await emr.waitForState('the field to have the focus', (s) => s.focus === 'note');
  return emr;
}

test('holding Right Ctrl starts and releases; afterwards Space reaches the field and nothing holds it', async () => {
  const emr = await emrWindow();
  const watch = await startWatch();

  await key(CONTROL_R, 'down');
  await sleep(300);
  await key(CONTROL_R, 'up');
  await events(watch, [0, 1]);

  await xdotool('type', 'a b');
  await field(emr, 'a b');
  // A Space hold left behind would keep Ctrl+Space from everyone else.
  const other = await grabElsewhere(SPACE, CONTROL_MASK);
  assert.equal(other.result, 'held');
});

test('another key after the start is counted and still reaches the application', async () => {
  const emr = await emrWindow();
  const watch = await startWatch();
  await setClipboard('pasted');

  await key(CONTROL_R, 'down');
  await events(watch, [0]);
  await tap(V);  // Right Ctrl + V: the application pastes
  await key(CONTROL_R, 'up');

  await events(watch, [0, 2, 1]);
  await field(emr, 'pasted');
});

test('while recording, Space during the hold pauses, and neither it nor its repeats reach the field', async () => {
  const emr = await emrWindow();
  const watch = await startWatch();
  await watch.send(`hook ${RIGHT_SHIFT}`);  // with Shift held, a Space that got through would type
  await watch.send('recording on');
  await xdotool('type', 'a');
  await field(emr, 'a');

  await key(SHIFT_R, 'down');
  await events(watch, [0]);
  await key(SPACE, 'down');
  await sleep(1000);  // long enough for the key to repeat
  await key(SPACE, 'up');
  await key(SHIFT_R, 'up');
  await events(watch, [0, 3, 1]);

  await xdotool('type', 'b');
  await field(emr, 'ab');
  const other = await grabElsewhere(SPACE, SHIFT_MASK);
  assert.equal(other.result, 'held', 'the Space hold was let go with the hook key');
});

test('while not recording, Space during the hold goes through and counts as another key', async () => {
  const emr = await emrWindow();
  const watch = await startWatch();
  await watch.send(`hook ${RIGHT_SHIFT}`);
  await xdotool('type', 'a');
  await field(emr, 'a');

  await key(SHIFT_R, 'down');
  await events(watch, [0]);
  await tap(SPACE);
  await key(SHIFT_R, 'up');
  await events(watch, [0, 2, 1]);
  await xdotool('type', 'b');
  await field(emr, 'a b');
});

test('a Space that another client grabs means no pause, said once', async () => {
  await emrWindow();
  const other = await grabElsewhere(SPACE, SHIFT_MASK);
  assert.equal(other.result, 'held');
  const watch = await startWatch();
  await watch.send(`hook ${RIGHT_SHIFT}`);
  await watch.send('recording on');

  for (let round = 0; round < 2; round += 1) {
    await key(SHIFT_R, 'down');
    await sleep(200);
    await tap(SPACE);
    await key(SHIFT_R, 'up');
  }
  await events(watch, [0, 2, 1, 0, 2, 1]);
  await waitFor('the log line about Space', () => watch.stderr.includes('Space is taken by another program'));
  assert.equal(watch.stderr.split('Space is taken by another program').length - 1, 1, watch.stderr);
});
