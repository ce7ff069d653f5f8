// A recipe learned on the test EMR's chart and replayed on a fresh one, through
// tavo-assist-recipe-probe (the real X11 port: Composite capture, AT-SPI, the pass's own xcb
// input) with a model scripted in the probe. The journal of the chart is what the clinician
// would see typed. Runs inside tests/gui/session.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { createInterface } from 'node:readline';
import { mkdtemp, readFile, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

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
    execFile(file, args, { timeout: 120000 }, (error, stdout, stderr) =>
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

// A fresh chart in front; `journal` collects its event lines.
async function startChart() {
  const child = spawn(required('TAVO_TEST_EMR_ASSIST_BIN'), ['--geometry', '900x700+0+0'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  running.push(child);
  const chart = { journal: [], ready: null, child };
  createInterface({ input: child.stdout }).on('line', (line) => {
    const event = JSON.parse(line);
    if (event.event === 'ready') chart.ready = event;
    else if (event.event !== 'title') chart.journal.push(event);
  });
  await until('the chart to be ready', () => chart.ready !== null);
  const xid = `0x${chart.ready.xid.toString(16)}`;
  await run('wmctrl', ['-i', '-a', xid]);
  await until('the chart in front', async () => {
    const { stdout } = await run('xprop', ['-root', '_NET_ACTIVE_WINDOW']);
    const match = /window id # (0x[0-9a-f]+)/.exec(stdout);
    return match && Number.parseInt(match[1], 16) === chart.ready.xid;
  });
  return chart;
}

async function stopChart(chart) {
  chart.child.kill('SIGTERM');
  await new Promise((resolve) => (chart.child.exitCode !== null ? resolve() : chart.child.once('exit', resolve)));
}

async function probe(mode, chart, file) {
  const { code, stdout, stderr } = await run(required('TAVO_ASSIST_RECIPE_PROBE_BIN'), [mode, String(chart.ready.pid), file]);
  assert.equal(code, 0, `probe ${mode} failed: ${stdout}\n${stderr}`);
  return JSON.parse(stdout.trim().split('\n').at(-1));
}

// What each control ended with, and the order in which controls changed.
function outcome(journal) {
  const last = {};
  for (const event of journal) last[event.control] = event.text ?? event.event;
  return last;
}

const learnedOutcome = {
  'visit-concern': 'Cough and fever',
  'visit-plan': 'Rest and fluids',
  province: 'Ontario',
};

test('learned on one chart, replayed on a fresh one by its anchors alone, into the frame it names', async () => {
  const dir = await mkdtemp(path.join(tmpdir(), 'recipe-'));
  const recipeFile = path.join(dir, 'recipe.json');

  const first = await startChart();
  const learned = await probe('learn', first, recipeFile);
  assert.deepEqual(learned, { result: 'done', steps: 6, saved: true, asked: 6 });
  await until('the learned values on the chart', () =>
    JSON.stringify(outcome(first.journal)) === JSON.stringify(learnedOutcome));
  const recipe = JSON.parse(await readFile(recipeFile, 'utf8'));
  assert.equal(recipe.recordedFrom, 'desktop-learn');
  assert.equal(recipe.flow, 'visit-basics');
  assert.deepEqual(
    recipe.steps.map((s) => [s.action, s.label, s.kind, s.container, s.placeholder ?? null]),
    [
      ['click', 'Concern', 'text', 'Visit', null],
      ['type', 'Concern', 'text', 'Visit', 'concern'],
      ['click', 'Plan', 'text', 'Visit', null],
      ['type', 'Plan', 'text', 'Visit', 'plan'],
      ['select', 'Province', 'select', 'Visit', 'province'],
    ],
  );
  for (const step of recipe.steps.filter((s) => s.action === 'click')) {
    assert.equal(step.rel.length, 2);
    for (const fraction of step.rel) assert.ok(fraction >= 0 && fraction <= 1, JSON.stringify(step));
  }
  const learnedJournal = first.journal.slice();
  await stopChart(first);

  const second = await startChart();
  const replayed = await probe('replay', second, recipeFile);
  assert.deepEqual(replayed, { result: 'done', steps: 6, saved: false, asked: 0 });
  await until('the replayed values on the chart', () => second.journal.length >= learnedJournal.length);
  assert.deepEqual(second.journal, learnedJournal, 'the replay typed what the learn pass typed');
  await stopChart(second);

  // The same steps anchored in the Orders frame fill its Concern box, not the Visit one.
  const orders = { ...recipe, steps: recipe.steps.slice(0, 2).map((s) => ({ ...s, container: 'Orders' })) };
  const ordersFile = path.join(dir, 'orders.json');
  await writeFile(ordersFile, JSON.stringify(orders));
  const third = await startChart();
  assert.deepEqual(await probe('replay', third, ordersFile), { result: 'done', steps: 2, saved: false, asked: 0 });
  await until('the Orders box filled', () => outcome(third.journal)['orders-concern'] === 'Cough and fever');
  assert.equal(outcome(third.journal)['visit-concern'], undefined, 'the Visit box stays empty');
});
