// A recipe learned on the test EMR's chart and replayed on a fresh one, through
// tavo-assist-recipe-probe (the real X11 port: Composite capture, AT-SPI, the pass's own xcb
// input) with a model scripted in the probe. The journal of the chart is what the clinician
// would see typed. Runs inside tests/gui/session.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, readFile, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { journalOutcome as outcome, startAssistChart, stopAssistChart, stopAssistCharts } from './lib/assist-chart.mjs';
import { requiredBinary, run, waitFor } from './lib/index.mjs';

afterEach(stopAssistCharts);

async function probe(mode, chart, file) {
  const bin = requiredBinary('TAVO_ASSIST_RECIPE_PROBE_BIN', 'the recipe probe');
  const { stdout } = await run(bin, [mode, String(chart.pid), file], { timeoutMs: 120000 });
  return JSON.parse(stdout.trim().split('\n').at(-1));
}

const until = (what, probe) => waitFor(what, probe, { timeoutMs: 20000 });

const learnedOutcome = {
  'visit-concern': 'Cough and fever',
  'visit-plan': 'Rest and fluids',
  province: 'Ontario',
};

test('learned on one chart, replayed on a fresh one by its anchors alone, into the frame it names', async () => {
  const dir = await mkdtemp(path.join(tmpdir(), 'recipe-'));
  const recipeFile = path.join(dir, 'recipe.json');

  const first = await startAssistChart();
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
  await stopAssistChart(first);

  const second = await startAssistChart();
  const replayed = await probe('replay', second, recipeFile);
  assert.deepEqual(replayed, { result: 'done', steps: 6, saved: false, asked: 0 });
  await until('the replayed values on the chart', () => second.journal.length >= learnedJournal.length);
  assert.deepEqual(second.journal, learnedJournal, 'the replay typed what the learn pass typed');
  await stopAssistChart(second);

  // The same steps anchored in the Orders frame fill its Concern box, not the Visit one.
  const orders = { ...recipe, steps: recipe.steps.slice(0, 2).map((s) => ({ ...s, container: 'Orders' })) };
  const ordersFile = path.join(dir, 'orders.json');
  await writeFile(ordersFile, JSON.stringify(orders));
  const third = await startAssistChart();
  assert.deepEqual(await probe('replay', third, ordersFile), { result: 'done', steps: 2, saved: false, asked: 0 });
  await until('the Orders box filled', () => outcome(third.journal)['orders-concern'] === 'Cough and fever');
  assert.equal(outcome(third.journal)['visit-concern'], undefined, 'the Visit box stays empty');
});
