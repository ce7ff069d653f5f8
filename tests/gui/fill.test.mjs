// The fill of the SOAP chart with the real desktop port: the note's sections planned from the
// stand-in locator's answer on a real screenshot (tavo-capture-probe), then clicked, pasted,
// read back through AT-SPI and prepared for the screenshot check (tavo-fill-probe), in each
// fill mode of the test EMR window and without its accessibility bridge. Runs inside
// tests/gui/session.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import { artefactPath, requiredBinary, startTestEmr, stopTestEmrs } from './lib/index.mjs';
import { jsonLines } from './lib/json-lines.mjs';
import { locate } from '../service/locator/index.mjs';

// One JSON answer per command line.
function lineProbe(bin, what, { stderr = 'inherit' } = {}) {
  const child = spawn(requiredBinary(bin, what), [], { stdio: ['pipe', 'pipe', stderr] });
  return { child, ask: jsonLines(child, what).ask };
}

const capture = lineProbe('TAVO_CAPTURE_PROBE_BIN', 'the capture probe');
const logFile = `${artefactPath('fill-probe')}.log`;
const logFd = fs.openSync(logFile, 'a');
const filler = lineProbe('TAVO_FILL_PROBE_BIN', 'the fill probe', { stderr: logFd });

after(async () => {
  capture.child.stdin.end('quit\n');
  filler.child.stdin.end('quit\n');
  await stopTestEmrs();
});

const hex = (id) => `0x${Number(id).toString(16)}`;

// The fill probe's log lines from now on.
function logFromHere() {
  const start = fs.statSync(logFile).size;
  return () => fs.readFileSync(logFile, 'utf8').slice(start).split('\n')
    .filter((line) => line.startsWith('[tavo-desktop] emr:')).map((line) => line.slice('[tavo-desktop] '.length));
}

const SECTIONS = {
  subjective: 'Cough for three days, no fever.',
  objective: 'Temperature 37.2, chest clear, no wheeze, throat mildly red, ears normal on both sides today.',
  assessment: 'Viral upper respiratory infection.',
  plan: 'Fluids and rest; return if worse.',
};
const HEADING = { subjective: 'Subjective:', objective: 'Objective:', assessment: 'Assessment:', plan: 'Plan:' };

function noteFile(sections) {
  const file = `${artefactPath('fill-note')}-${Date.now()}.txt`;
  fs.writeFileSync(file, Object.entries(sections).map(([key, text]) => `${HEADING[key]}\n${text}`).join('\n\n'));
  return file;
}

async function startChart({ args = [], env = {} } = {}) {
  return startTestEmr({ args: ['--layout', 'soap', '--title', 'SOAP chart', '--geometry', '1920x1080+0+0',
    '--text', 'Patient: Test Person', ...args], env });
}

// Screenshot, locate by the stand-in's locator with `scenario`, plan, fill.
async function planAndFill(emr, { scenario = {}, sections = SECTIONS, fill = {} } = {}) {
  const id = hex(emr.ready.window);
  const note = noteFile(sections);
  const bodyFile = `${artefactPath('fill-locate-body')}.json`;
  const shape = await capture.ask(`body ${id} ${note} ${bodyFile}`);
  assert.ok(!shape.error, shape.error);
  const body = JSON.parse(fs.readFileSync(bodyFile, 'utf8'));
  const answerFile = `${artefactPath('fill-locate-answer')}.json`;
  fs.writeFileSync(answerFile, JSON.stringify(await locate(body, scenario)));
  const plan = await capture.ask(`plan ${note} ${answerFile}`);
  assert.ok(Array.isArray(plan), JSON.stringify(plan));
  const log = logFromHere();
  const result = await filler.ask(`fill ${JSON.stringify({ window: id, width: body.width, height: body.height, plan, ...fill })}`);
  assert.ok(!result.error, result.error);
  return { plan, result, log: log() };
}

// The test EMR's event lines of one kind ("insert", "click", ...), in order.
function events(emr, kind) {
  return fs.readFileSync(emr.outFile, 'utf8').split('\n').filter((line) => line.startsWith(`${kind} `));
}

const inserted = (emr) => events(emr, 'insert').map((line) => line.split(' ')[1]);
const outcomes = (plan, result) => Object.fromEntries(plan.map((t, i) => [t.keys[0], result.outcomes[i]]));

test('four planned fields filled bottom-up and read back; pre-filled text stays, the section on a new line', async () => {
  const emr = await startChart({ args: ['--value', 'objective=BP 120/80'] });
  const { plan, result, log } = await planAndFill(emr, { scenario: { fields: { objective: { hasExistingText: true } } } });
  assert.deepEqual(result.outcomes, [null, null, null, null], log.join('\n'));
  assert.deepEqual(inserted(emr), ['plan', 'assessment', 'objective', 'subjective']);
  const { fields } = emr.state();
  for (const key of Object.keys(SECTIONS)) {
    const want = `${HEADING[key]}\n${SECTIONS[key]}`;
    assert.equal(fields[key], key === 'objective' ? `BP 120/80\n${want}` : want, key);
  }
  assert.deepEqual(result.verdicts, { subjective: 'whole', objective: 'whole', assessment: 'whole', plan: 'whole' });
  assert.deepEqual(result.selected, []);
  assert.equal(plan.length, 4);
  for (const key of Object.keys(SECTIONS)) {
    assert.ok(log.includes(`emr: [${key}] fill: pasted`), `${key}: ${log.join('\n')}`);
    assert.ok(log.some((l) => l.startsWith(`emr: [${key}] read back: box has `) && l.endsWith('holds it All')), key);
  }
  // Section names only: no note text in the log.
  assert.ok(!log.some((l) => l.includes('Fluids') || l.includes('Cough')), log.join('\n'));
  await emr.stop();
});

test('a click point on Sign is skipped and never clicked; the others are filled', async () => {
  const emr = await startChart();
  const { plan, result } = await planAndFill(emr, { scenario: { fields: { plan: { click: 'magenta' } } } });
  assert.deepEqual(outcomes(plan, result), {
    subjective: null, objective: null, assessment: null, plan: 'Not a text box (Button); not clicked',
  });
  assert.equal(emr.state().buttons.sign, 0);
  assert.deepEqual(events(emr, 'click'), []);
  assert.equal(emr.state().fields.plan, '');
  await emr.stop();
});

test('a field re-created by its click is filled after clicking the new one', async () => {
  const emr = await startChart({ args: ['--recreate-on-click', 'assessment'] });
  const { plan, result, log } = await planAndFill(emr);
  assert.deepEqual(result.outcomes, [null, null, null, null], log.join('\n'));
  assert.deepEqual(events(emr, 'recreated'), ['recreated assessment']);
  assert.ok(log.some((l) => l.startsWith('emr: [assessment] check: the page re-created the box after the click; clicking the new one')
    || l.startsWith('emr: [assessment] check: the page replaced the box')), log.join('\n'));
  assert.equal(emr.state().fields.assessment, `${HEADING.assessment}\n${SECTIONS.assessment}`);
  assert.equal(outcomes(plan, result).assessment, null);
  assert.equal(result.verdicts.assessment, 'whole');
  await emr.stop();
});

test('a field whose focus jumps elsewhere stops the fill; nothing lands where the focus went', async () => {
  const emr = await startChart({ args: ['--focus-jump', 'subjective=objective'] });
  const { plan, result } = await planAndFill(emr);
  const stop = 'The cursor did not go into the Subjective box, so nothing was pasted there.';
  assert.deepEqual(outcomes(plan, result), { subjective: stop, objective: null, assessment: null, plan: null });
  const { fields } = emr.state();
  assert.equal(fields.objective, `${HEADING.objective}\n${SECTIONS.objective}`);
  assert.equal(fields.subjective, '');
  await emr.stop();
});

test('a field that keeps 60 characters is judged cut off', async () => {
  const emr = await startChart({ args: ['--max-chars', 'objective=60'] });
  const { result } = await planAndFill(emr);
  assert.equal(emr.state().fields.objective.length, 60);
  assert.equal(result.verdicts.objective, 'cut off');
  assert.equal(result.verdicts.plan, 'whole');
  await emr.stop();
});

test('a window that moves after the first paste stops the rest', async () => {
  const emr = await startChart({ args: ['--move-after-paste', '10'] });
  const { plan, result } = await planAndFill(emr);
  const moved = 'The EMR window moved, so nothing more was pasted.';
  assert.deepEqual(outcomes(plan, result), { subjective: moved, objective: moved, assessment: moved, plan: null });
  assert.deepEqual(inserted(emr), ['plan']);
  await emr.stop();
});

test('without the accessibility bridge every field is a blind paste, none read back, all sent to the checks', async () => {
  const emr = await startChart({ env: { NO_AT_BRIDGE: '1' } });
  const { result, log } = await planAndFill(emr);
  assert.deepEqual(result.outcomes, [null, null, null, null], log.join('\n'));
  for (const key of Object.keys(SECTIONS)) {
    assert.ok(log.some((l) => l.startsWith(`emr: [${key}] resolve: no text box found`)), `${key}: ${log.join('\n')}`);
    assert.equal(emr.state().fields[key], `${HEADING[key]}\n${SECTIONS[key]}`, key);
  }
  assert.deepEqual(result.verdicts, {});
  assert.deepEqual(result.selected, ['subjective', 'objective', 'assessment', 'plan']);
  assert.deepEqual(result.checks.map((c) => [c.key, c.label, c.length]), [
    ['subjective', 'Subjective', `${HEADING.subjective}\n${SECTIONS.subjective}`.length],
    ['objective', 'Objective', `${HEADING.objective}\n${SECTIONS.objective}`.length],
    ['assessment', 'Assessment', `${HEADING.assessment}\n${SECTIONS.assessment}`.length],
    ['plan', 'Plan', `${HEADING.plan}\n${SECTIONS.plan}`.length],
  ]);
  assert.equal(result.scrolled, null);
  await emr.stop();
});

// The share of pixels that differ by more than 24 in any channel, read with ImageMagick.
async function differing(fileA, fileB) {
  const pixels = (file) => new Promise((resolve, reject) => {
    execFile('convert', [file, '-depth', '8', 'rgb:-'], { encoding: 'buffer', maxBuffer: 64 << 20 }, (error, stdout, stderr) => {
      if (error) reject(new Error(`convert ${file} failed: ${stderr}`));
      else resolve(stdout);
    });
  });
  const [a, b] = await Promise.all([pixels(fileA), pixels(fileB)]);
  assert.equal(a.length, b.length);
  let count = 0;
  for (let i = 0; i < a.length; i += 3) {
    if (Math.abs(a[i] - b[i]) > 24 || Math.abs(a[i + 1] - b[i + 1]) > 24 || Math.abs(a[i + 2] - b[i + 2]) > 24) count += 1;
  }
  return count / (a.length / 3);
}

test('the long field scrolled to its start gives a differing second picture', async () => {
  // The top field is filled last, so the caret stays in it.
  const emr = await startChart({ args: ['--lines', 'subjective=60'] });
  const before = `${artefactPath('fill-before-scroll')}.jpg`;
  const afterScroll = `${artefactPath('fill-after-scroll')}.jpg`;
  const sections = {
    subjective: 'Cough for three days, no fever, worse at night, no blood, sleeping badly because of it.',
    plan: SECTIONS.plan,
  };
  const { result, log } = await planAndFill(emr, { sections, fill: { verifyAll: true, pictures: [before, afterScroll] } });
  assert.deepEqual(result.outcomes, [null, null], log.join('\n'));
  assert.deepEqual(result.selected, ['subjective', 'plan']);
  assert.equal(result.scrolled, 'subjective', log.join('\n'));
  assert.ok(log.includes('emr: [subjective] check: box scrolled to its start for a second screenshot'));
  assert.deepEqual(events(emr, 'insert').map((line) => line.split(' ')[1]), ['plan', 'subjective']);
  const share = await differing(before, afterScroll);
  assert.ok(share > 0.002, `the second picture is the same as the first (${share})`);
  await emr.stop();
});
