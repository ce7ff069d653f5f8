// EMR Assist end to end, as a clinician meets it: the real program with the real page engine
// in its main window (the stand-in's driver page), values handed over by the stand-in's web-app
// page, the test EMR's chart in front, Learn… or Run… from the tray through the session's tray
// host, the flow chosen on the card, the model's steps scripted on the stand-in with points
// read from the chart's own AT-SPI boxes, the chart's journal as what was typed and the card's
// texts read through DevTools. The account's "ready" event is played from the page as the
// dictation channel would send it; its account id keys the stored approval of the chart.
// Runs inside tests/gui/session.
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  accessibleTree, driveWebApp, requiredBinary, run, service, sessionEnv, startProgram, stopPrograms, valueInPage, waitFor,
} from './lib/index.mjs';
import { journalOutcome, startAssistChart, stopAssistCharts } from './lib/assist-chart.mjs';
import { devtoolsEnv, evaluateInPage } from './lib/devtools.mjs';
import { clickEntry, trayHostRunning } from './tray-host/tray.mjs';
import { ACCOUNT_ID } from '../service/routes/engine-frame.mjs';

const PROD = 'prod.tavo.test';
const API = 'api.tavo.test';
const STEP_PATH = '/api/v2/emr-assist/step';
const FLOW = {
  id: 'visit-basics',
  name: 'Visit basics',
  fields: ['Concern', 'Plan', 'Province'],
  placeholders: ['concern', 'plan'],
  selects: [{ placeholder: 'province', label: 'Province' }],
};
const VALUES = { concern: 'Cough and fever', plan: 'Rest and fluids', province: 'Ontario' };
// The visit's patient, which the stand-in's patient check finds on the chart by default.
const PATIENT = { name: 'Ann Lee', dateOfBirth: '1970-01-01', healthCard: null };
const FILLED = { 'visit-concern': VALUES.concern, 'visit-plan': VALUES.plan, province: VALUES.province };

let app;

// The program started afresh with the chart approved for the account, the engine in the
// driver page and the account signed in.
async function startApp() {
  await stopPrograms();
  const chartApp = path.basename(requiredBinary('TAVO_TEST_EMR_ASSIST_BIN', 'the test EMR chart')).toLowerCase();
  const folder = path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop');
  fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({
    version: 1,
    emr: { enabled: true, approved: [{ account: ACCOUNT_ID, app: chartApp, name: chartApp, browser: false }] },
  }), { mode: 0o600 });
  await driveWebApp(PROD);
  app = startProgram({ env: devtoolsEnv() });
  await app.waitForLog('hotkeys registered (0 taken by another app)', { timeoutMs: 60000 });
  await valueInPage(PROD, 'return true', { timeoutMs: 60000 });
  assert.equal(await valueInPage(PROD, 'return typeof window.__tavoAssist?.command'), 'function', 'the page engine is installed');
  await valueInPage(PROD, `await window.__tavoIpc.invoke('ptt_event', { event: { type: 'ready', signedIn: true,
    enabled: false, account: ${JSON.stringify(ACCOUNT_ID)}, templates: [] } }); return true`);
  await app.waitForLog(/^dictation account: signed in true/);
}

before(async () => {
  assert.ok(await trayHostRunning(), 'the session runs a tray host');
});
after(async () => {
  await stopAssistCharts();
  await stopPrograms();
});
beforeEach(startApp);
afterEach(stopAssistCharts);

const mark = () => app.logLines().length - 1;

// The flow's values handed over by the web app, then the main window back on the driver page.
async function handOver(values = VALUES) {
  await service.control('PUT', '/assist/hand-over', { flow: FLOW.id, values, context: { patient: PATIENT } });
  const from = mark();
  await valueInPage(PROD, "setTimeout(() => { location.href = '/emr-assist/hand-over'; }, 50); return true");
  await app.waitForLog(`assist: ${Object.keys(values).length} value(s) received for ${FLOW.id} (visit: false, patient: true)`,
    { after: from });
  await evaluateInPage(/\/emr-assist\/hand-over/, "setTimeout(() => { location.href = '/desktop/driver'; }, 50); true");
  await waitFor('the engine back in the driver page', async () =>
    await valueInPage(PROD, 'return typeof window.__tavoAssist?.command', { timeoutMs: 60000 }) === 'function');
}

// The chart's window with the window manager's frame, which is what the pass takes a
// picture of: [x, y, width, height] on the screen.
async function chartFrame(chart) {
  const info = (await run('xwininfo', ['-id', String(chart.xid)])).stdout;
  const at = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
  const extents = (await run('xprop', ['-id', String(chart.xid), '_NET_FRAME_EXTENTS'])).stdout;
  const [left, right, top, bottom] = (extents.split('=')[1] ?? '0,0,0,0').split(',').map((n) => Number(n.trim()));
  return [at('Absolute upper-left X') - left, at('Absolute upper-left Y') - top,
    at('Width') + left + right, at('Height') + top + bottom];
}

// A click of the step answers on the centre of the chart's first box named `name`, in the
// picture's pixels (the framed window at scale 1).
async function clickOn(chart, name, role) {
  const node = (await accessibleTree(chart.pid)).find((n) => n.name === name && n.role === role && n.extents);
  assert.ok(node, `the chart shows a ${role} named ${name}`);
  const [fx, fy] = await chartFrame(chart);
  const [x, y, w, h] = node.extents;
  return answer({ action: 'click', x: Math.round(x + w / 2 - fx), y: Math.round(y + h / 2 - fy), why: `the ${name} box` });
}
const answer = (action) => ({ json: { action, modelMs: 5 } });

// The card's title and detail as its page shows them.
const cardTexts = () => evaluateInPage(/assist\.html/, `({ phase: document.getElementById('card').dataset.phase,
  title: document.getElementById('title').textContent, detail: document.getElementById('detail').textContent })`);

// Opens the card from the tray with the chart in front and chooses the flow on it.
async function startFromTray(entry) {
  await clickEntry(entry);
  await waitFor('the flow on the card', () => evaluateInPage(/assist\.html/,
    `[...document.querySelectorAll('#flows button.flow')].some((b) => b.textContent.includes(${JSON.stringify(FLOW.name)}))`));
  await evaluateInPage(/assist\.html/, `[...document.querySelectorAll('#flows button.flow')]
    .find((b) => b.textContent.includes(${JSON.stringify(FLOW.name)})).click(); true`);
}

const stepRequests = () => service.requests({ host: API, method: 'POST', path: STEP_PATH });

describe('EMR Assist', { concurrency: false }, () => {
  before(async () => {
    await service.control('PUT', '/assist/flows/other', [FLOW]);
    await service.control('PUT', '/assist/early-access', ['emr-assist-learn']);
  });

  test('Learn… fills the chart from the model\'s steps and saves the flow; Run… replays it without the model', async () => {
    await handOver();
    const chart = await startAssistChart();
    await service.control('PUT', '/assist/step', [
      await clickOn(chart, 'Concern', 'text'),
      answer({ action: 'type', placeholder: 'concern', why: 'the reason for the visit' }),
      await clickOn(chart, 'Plan', 'text'),
      answer({ action: 'type', placeholder: 'plan' }),
      answer({ action: 'select', placeholder: 'province', why: 'the province list' }),
      answer({ action: 'done', why: 'all typed' }),
    ]);
    const from = mark();
    const asked = (await stepRequests()).length;
    await startFromTray('Learn…');
    await app.waitForLog(/^assist: learn visit-basics -> done: $/, { after: from, timeoutMs: 120000 });
    await waitFor('the values on the chart', () =>
      JSON.stringify(journalOutcome(chart.journal)) === JSON.stringify(FILLED), { detail: () => JSON.stringify(chart.journal) });
    const steps = (await stepRequests()).slice(asked);
    assert.equal(steps.length, 6, 'one model request per step');
    const [, , width, height] = await chartFrame(chart);
    assert.deepEqual([steps[0].json.screenshot.width, steps[0].json.screenshot.height], [width, height],
      'the picture is the framed chart at scale 1');
    assert.deepEqual(await cardTexts(), {
      phase: 'done', title: 'Visit basics done · 6 steps',
      detail: 'The recipe was saved as a draft for this EMR. Review the chart before you save it.',
    });
    const recipe = (await service.control('GET', '/assist/recipes'))[`other/${FLOW.id}`];
    assert.ok(recipe, 'the recipe is stored for this EMR and flow');
    assert.deepEqual(recipe.steps.map((s) => [s.action, s.label]),
      [['click', 'Concern'], ['type', 'Concern'], ['click', 'Plan'], ['type', 'Plan'], ['select', 'Province']]);
    const learned = chart.journal.slice();
    await stopAssistCharts();

    // Run… on a fresh chart: the stored recipe types the same, and the model is never asked.
    await handOver();
    const fresh = await startAssistChart();
    const runFrom = mark();
    const before = (await stepRequests()).length;
    await startFromTray('Run…');
    await app.waitForLog(/^assist: run visit-basics -> done: $/, { after: runFrom, timeoutMs: 120000 });
    await waitFor('the replayed values on the chart', () => fresh.journal.length >= learned.length);
    assert.deepEqual(fresh.journal, learned, 'the replay typed what the learn pass typed');
    assert.equal((await stepRequests()).length, before, 'no model request in a replay');
    assert.deepEqual(await cardTexts(), {
      phase: 'done', title: 'Visit basics done · 6 steps', detail: 'Review the chart before you save it in the EMR.',
    });
  });

  test('a step asking for Sign is refused: nothing is clicked and the card says why', async () => {
    await service.control('DELETE', `/assist/recipes/other/${FLOW.id}`);
    await handOver();
    const chart = await startAssistChart();
    await service.control('PUT', '/assist/step', [
      await clickOn(chart, 'Sign', 'push button'),
      answer({ action: 'done', why: 'signed' }),
    ]);
    const from = mark();
    const asked = (await stepRequests()).length;
    await startFromTray('Learn…');
    await app.waitForLog('assist: learn visit-basics -> error: That step would have pressed Save or Send, so it stopped.',
      { after: from, timeoutMs: 120000 });
    await app.waitForLog('assist: refused a click on a forbidden control (Sign)', { after: from });
    assert.deepEqual(chart.journal, [], 'nothing in the chart was pressed or typed');
    // The model is told of the refusal with its next screenshot.
    const steps = (await stepRequests()).slice(asked);
    assert.equal(steps.length, 2);
    assert.equal(steps[1].json.history.at(-1).why, "BLOCKED: 'Sign' is never clicked");
    const recipes = await service.control('GET', '/assist/recipes');
    assert.equal(recipes[`other/${FLOW.id}`], undefined, 'a pass that asked for Sign saves no recipe');
    assert.deepEqual(await cardTexts(), {
      phase: 'error', title: 'Visit basics stopped', detail: 'That step would have pressed Save or Send, so it stopped.',
    });
  });

  test('a patient check that stops: nothing is typed and the card shows the stop', async () => {
    await handOver();
    const chart = await startAssistChart();
    await service.control('PUT', '/assist/patient-check', [{ json: {
      decision: 'stop', stops: ['PATIENT_MISMATCH'],
      patient: { name: 'Bob Stone', dateOfBirth: '1950-02-02', healthCard: null, confidence: 0.95 },
      match: { name: 'mismatch', dateOfBirth: 'mismatch', healthCard: 'unknown' }, durationMs: 30,
    } }]);
    const from = mark();
    const asked = (await stepRequests()).length;
    await startFromTray('Learn…');
    await app.waitForLog(/^assist: learn visit-basics -> stop: /, { after: from, timeoutMs: 120000 });
    assert.deepEqual(chart.journal, [], 'nothing typed');
    assert.equal((await stepRequests()).length, asked, 'no model request after a stop');
    assert.deepEqual(await cardTexts(), {
      phase: 'stop', title: 'Different patient', detail: 'The chart on screen is not this visit\'s patient. Nothing was typed.',
    });
    await app.waitForLog(/^assist: patient check stop \[.*\] \(expected: true\)$/, { after: from });
  });
});
