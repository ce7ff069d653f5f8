// The note paste on a real display: the clipboard through QClipboard, Ctrl+V through XTest,
// into the focused field of the test EMR window, with other applications' clipboard contents
// played in and read back by xclip. Driven by tavo-paste-probe (the paste without the hotkey
// and the app commands). Runs inside tests/gui/session.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { createInterface } from 'node:readline';

function required(name) {
  const value = process.env[name];
  assert.ok(value, `${name} is not set: run this test through tests/gui/session from ctest`);
  return value;
}

const running = [];

afterEach(async () => {
  await run('xdotool', ['keyup', 'shift', 'v', 'ctrl', 'alt']);
  for (const child of running.splice(0)) {
    child.kill('SIGTERM');
    await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once('exit', resolve)));
  }
});

function run(file, args) {
  return new Promise((resolve) => {
    execFile(file, args, { timeout: 30000, encoding: 'buffer' }, (error, stdout, stderr) =>
      resolve({ code: error ? error.code ?? 1 : 0, stdout, stderr: stderr.toString() }));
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

// Another application (xclip) takes the clipboard with one type; it keeps serving it from
// the background until someone else takes the clipboard.
// xclip's serving child keeps any inherited output open, so only its exit is awaited.
function copyElsewhere(bytes, type = 'UTF8_STRING') {
  return new Promise((resolve, reject) => {
    const child = spawn('xclip', ['-selection', 'clipboard', '-t', type, '-i'], { stdio: ['pipe', 'ignore', 'ignore'] });
    child.once('exit', (code) => (code === 0 ? resolve() : reject(new Error(`xclip exited with ${code}`))));
    child.stdin.end(bytes);
  });
}

async function clipboard(type = 'UTF8_STRING') {
  const read = await run('xclip', ['-selection', 'clipboard', '-t', type, '-o']);
  return read.code === 0 ? read.stdout : null;
}

async function startWindow(args) {
  const child = spawn(required('TAVO_TEST_EMR_BIN'), args, { stdio: ['ignore', 'pipe', 'inherit'] });
  running.push(child);
  const window = { state: null };
  // "ready {json}" and "state {json}" carry the window's state; the event lines ("focus ID",
  // "press ID", ...) are for the tests that follow events.
  createInterface({ input: child.stdout }).on('line', (line) => {
    const space = line.indexOf(' ');
    const kind = line.slice(0, space);
    if (kind === 'ready' || kind === 'state') window.state = JSON.parse(line.slice(space + 1));
  });
  await until('the test EMR to be ready', () => window.state !== null);
  await until('a field of the test EMR to have the focus', () => window.state.focus);
  return window;
}

function startProbe() {
  const child = spawn(required('TAVO_PASTE_PROBE_BIN'), [], { stdio: ['pipe', 'pipe', 'inherit'] });
  running.push(child);
  const lines = [];
  const waiting = [];
  const sleeps = [];
  createInterface({ input: child.stdout }).on('line', (line) => {
    const answer = JSON.parse(line);
    if ('sleep' in answer) {
      sleeps.push(answer.sleep);
      return;
    }
    if (waiting.length) waiting.shift()(answer);
    else lines.push(answer);
  });
  const send = (command) => {
    child.stdin.write(`${command}\n`);
    return new Promise((resolve) => (lines.length ? resolve(lines.shift()) : waiting.push(resolve)));
  };
  return { send, sleeps };
}

const form = ['--field', 'subjective:Subjective', '--field', 'objective:Objective', '--field', 'plan:Plan'];

test('text copied in another application is pasted into the focused field, then the clipboard is emptied', async () => {
  const emr = await startWindow(form);
  const probe = startProbe();
  await copyElsewhere('cough');

  const pressed = await probe.send('press');

  assert.deepEqual(pressed, { status: 'Pasted note', busy: false });
  await until('the field to hold the text', () => emr.state.fields.subjective === 'cough');
  assert.equal(await clipboard(), null, 'the clipboard held the pasted text itself');
});

test('a note handed over directly is pasted marked for clipboard managers, and the user\'s text comes back', async () => {
  const emr = await startWindow(form);
  const probe = startProbe();
  await copyElsewhere('the user\'s own copy');
  await probe.send('settings {"restoreDelayMs": 3000}');
  await probe.send(`receive ${JSON.stringify({ text: 'Plan: rest and fluids', viaClipboard: false })}`);

  const pressed = probe.send('press');
  await until('the restore delay to begin', () => probe.sleeps.includes(3000));
  await until('the field to hold the note', () => emr.state.fields.subjective === 'Plan: rest and fluids');
  const targets = (await clipboard('TARGETS')).toString();
  assert.match(targets, /x-kde-passwordManagerHint/);
  assert.equal((await clipboard('x-kde-passwordManagerHint')).toString(), 'secret');

  assert.equal((await pressed).status, 'Pasted note');
  assert.equal((await clipboard()).toString(), 'the user\'s own copy');
  assert.doesNotMatch((await clipboard('TARGETS')).toString(), /x-kde-passwordManagerHint/,
    'the restored copy is the user\'s, not ours');
});

test('a copy made in another application during the restore delay is kept', async () => {
  const emr = await startWindow(form);
  const probe = startProbe();
  await copyElsewhere('before the paste');
  await probe.send('settings {"restoreDelayMs": 2000}');
  await probe.send(`receive ${JSON.stringify({ text: 'cough', viaClipboard: false })}`);

  const pressed = probe.send('press');
  await until('the restore delay to begin', () => probe.sleeps.includes(2000));
  await until('the field to hold the note', () => emr.state.fields.subjective === 'cough');
  await copyElsewhere('copied meanwhile');

  assert.equal((await pressed).status, 'Pasted note');
  assert.equal((await clipboard()).toString(), 'copied meanwhile');
});

test('a picture on the clipboard survives the paste of a note', async () => {
  const emr = await startWindow(form);
  const probe = startProbe();
  const picture = Buffer.from('89504e470d0a1a0a0000000d4948445200000001000000010806000000', 'hex');
  await copyElsewhere(picture, 'image/png');
  await probe.send(`receive ${JSON.stringify({ text: 'afebrile', viaClipboard: false })}`);

  assert.equal((await probe.send('press')).status, 'Pasted note');

  await until('the field to hold the note', () => emr.state.fields.subjective === 'afebrile');
  assert.deepEqual(await clipboard('image/png'), picture);
});

test('section mode fills three fields one press at a time', async () => {
  const emr = await startWindow(form);
  const probe = startProbe();
  await probe.send('settings {"sectionMode": true}');
  await probe.send(`receive ${JSON.stringify({ text: 'Subjective: cough\nObjective: afebrile\nPlan: rest', viaClipboard: false })}`);

  const expected = [
    ['subjective', 'cough', 'Pasted Subjective · next: Objective'],
    ['objective', 'afebrile', 'Pasted Objective · next: Plan'],
    ['plan', 'rest', 'Pasted Plan · last section'],
  ];
  for (const [field, text, status] of expected) {
    await until(`${field} to have the focus`, () => emr.state.focus === field);
    assert.equal((await probe.send('press')).status, status);
    await until(`${field} to hold "${text}"`, () => emr.state.fields[field] === text);
    await run('xdotool', ['key', 'Tab']);
  }
});

test('keys still held leave the text on the clipboard; once released the next press pastes', async () => {
  const emr = await startWindow(form);
  const probe = startProbe();
  await probe.send(`receive ${JSON.stringify({ text: 'cough', viaClipboard: false })}`);
  await run('xdotool', ['keydown', 'shift']);

  assert.equal((await probe.send('press')).status, 'Keys held too long; text is on the clipboard');
  assert.equal((await clipboard()).toString(), 'cough');
  assert.equal(emr.state.fields.subjective, '');

  await run('xdotool', ['keyup', 'shift']);
  assert.equal((await probe.send('press')).status, 'Pasted note');
  await until('the field to hold the note', () => emr.state.fields.subjective === 'cough');
});

test('the hotkey\'s own key counts as held until it is released', async () => {
  const probe = startProbe();
  assert.deepEqual(await probe.send('wait V'), { up: true });
  await run('xdotool', ['keydown', 'v']);
  assert.deepEqual(await probe.send('wait V'), { up: false });
  await run('xdotool', ['keyup', 'v']);
  assert.deepEqual(await probe.send('wait V'), { up: true });
});
