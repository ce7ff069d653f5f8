// Send to EMR end to end, as a clinician meets it: the real program with the real page engine
// in its main window (the stand-in's driver page on the web-app host, so the engine bundle is
// installed there as on the service's own pages), the stand-in's visits, locator and verify
// script, the test EMR window in its SOAP layout, the hotkey pressed with xdotool, the tray
// through the session's tray host, the card and the boxes read through AT-SPI. The account's
// "ready" event is played from the page as the dictation channel would send it; its account id
// keys every approval. Runs inside tests/gui/session.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  accessibleTree, copyTypes, driveWebApp, readClipboard, run, screenshot, service, sessionEnv, startProgram, startTestEmr,
  stopPrograms, stopTestEmrs, valueInPage, waitFor, waitForAccessible,
} from './lib/index.mjs';
import { activeWindow, windowTitled } from './lib/x11.mjs';
import { clickEntry, trayHostRunning, trayTooltip } from './tray-host/tray.mjs';
import { ACCOUNT_ID } from '../service/routes/engine-frame.mjs';

const PROD = 'prod.tavo.test';
const API = 'api.tavo.test';
// A word of the note that must never reach the log file.
const CANARY = 'Zanzibarite';
const SECTIONS = {
  subjective: `${CANARY} cough for three days`,
  objective: 'Afebrile, chest clear',
  assessment: 'Viral bronchitis',
  plan: 'Rest and fluids, review in one week',
};
const NOTE = Object.entries(SECTIONS).map(([key, text]) => `${key[0].toUpperCase()}${key.slice(1)}: ${text}`).join('\n');
// Wide enough that the card (top right of the screen) stands over the chart.
const EMR_ARGS = ['--layout', 'soap', '--geometry', '1860x1000+30+30'];
const SENT = 'Sent to EMR · review and sign there';
// The service's visit ids are version-4 UUIDs; locate and verify accept no other.
const VISIT_ID = 'b3d1f0a2-5c4e-4f6a-9b7c-1d2e3f4a5b6c';
// A rule's answer skips the service's own CORS step, so it carries the headers itself.
const CORS = { 'access-control-allow-origin': `https://${PROD}`, 'access-control-allow-credentials': 'true' };
// A 1x1 PNG.
const PICTURE = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');

let app;
const owners = [];

after(async () => {
  await stopTestEmrs();
  await stopPrograms();
});
afterEach(async () => {
  await run('xdotool', ['keyup', 'ctrl', 'alt', 'e']);
  await stopTestEmrs();
  for (const owner of owners.splice(0)) await owner.stop();
  await control('DELETE', '/emr');
  await service.clearRules();
});

// The stand-in's control interface for what the service's side of this test needs.
async function control(method, pathname, body) {
  const res = await fetch(`${sessionEnv().TAVO_SERVICE_CONTROL}${pathname}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await res.json();
  if (!res.ok) throw new Error(`stand-in control ${method} ${pathname}: ${JSON.stringify(answer)}`);
  return answer;
}

// The latest finished visit, with its note.
async function setVisit(note = NOTE, id = VISIT_ID) {
  await control('PUT', '/emr/visits', { items: [{ public_id: id, status: 'Ready', title: 'Cough', createdAt: new Date().toISOString() }] });
  await control('PUT', `/emr/visits/${id}`, { status: 'Ready', result: note });
}

const settingsFile = () => path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop', 'settings.json');
const readSettings = () => JSON.parse(fs.readFileSync(settingsFile(), 'utf8'));
const mark = () => app.logLines().length - 1;

async function startWith(settings) {
  await stopPrograms();
  fs.mkdirSync(path.dirname(settingsFile()), { recursive: true });
  fs.writeFileSync(settingsFile(), JSON.stringify({ version: 1, ...settings }, null, 2));
  await driveWebApp(PROD);
  // The web engine builds its pages' accessibility trees only for a known assistive
  // technology; the dump helper is none, so the tree is asked for outright.
  const flags = `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --force-renderer-accessibility`.trim();
  app = startProgram({ env: { QTWEBENGINE_CHROMIUM_FLAGS: flags } });
  await app.waitForLog('hotkeys registered (0 taken by another app)', { timeoutMs: 60000 });
  await valueInPage(PROD, 'return true', { timeoutMs: 60000 });
  // The real engine must be in the page: the requests go through its hook.
  assert.equal(await valueInPage(PROD, 'return typeof window.__tavoEmr?.command'), 'function', 'the page engine is installed');
  await valueInPage(PROD, `await window.__tavoIpc.invoke('ptt_event', { event: { type: 'ready', signedIn: true,
    enabled: false, account: ${JSON.stringify(ACCOUNT_ID)}, templates: [] } }); return true`);
  await app.waitForLog(/^dictation account: signed in true/);
}

async function activate(window) {
  await run('xdotool', ['windowactivate', '--sync', String(window)]);
  await waitFor(`window ${window} to be the active one`, async () => (await activeWindow()) === window);
}

async function openEmr(options = {}) {
  const emr = await startTestEmr({ args: EMR_ARGS, ...options });
  await activate(Number(emr.ready.window));
  return emr;
}

const pressSend = () => run('xdotool', ['key', 'ctrl+alt+e']);

// The card's X window in root coordinates.
async function cardWindow() {
  const found = await run('xdotool', ['search', '--onlyvisible', '--name', '^TAVO Send to EMR$']);
  const id = found.stdout.trim().split('\n').filter(Boolean)[0];
  if (!id) return null;
  const info = (await run('xwininfo', ['-id', id])).stdout;
  const number = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
  return { id: Number(id), x: number('Absolute upper-left X'), y: number('Absolute upper-left Y'), width: number('Width') };
}

const nodeText = (n) => `${n.name ?? ''} ${n.text ?? ''}`;

// A node of the card on screen whose name or text holds `text`.
function cardShows(text, role) {
  return waitForAccessible(app.pid, `the card showing "${text}"`,
    (n) => nodeText(n).includes(text) && (!role || n.role === role) && n.extents && n.extents[2] > 0);
}

async function clickCard(name) {
  const node = await cardShows(name, 'push button');
  const tree = await accessibleTree(app.pid);
  const doc = tree.find((n) => n.role === 'document web' && n.name === 'TAVO Send to EMR' && n.extents);
  const card = await cardWindow();
  const [dx, dy] = doc && card && doc.extents[0] !== card.x ? [card.x - doc.extents[0], card.y - doc.extents[1]] : [0, 0];
  const [x, y, w, h] = node.extents;
  await run('xdotool', ['mousemove', String(Math.round(x + dx + w / 2)), String(Math.round(y + dy + h / 2)), 'click', '1']);
}

// The field `id` of the test EMR as AT-SPI reads it.
async function fieldText(emr, id) {
  const node = (await accessibleTree(emr.pid)).find((n) => n.id === id);
  return node ? (node.text ?? '') : null;
}

function fieldHolds(emr, id, text) {
  return waitForAccessible(emr.pid, `field ${id} holding ${JSON.stringify(text)}`,
    (n) => n.id === id && (n.text ?? '').trim() === text);
}

async function tooltipShows(status) {
  await waitFor(`the tooltip to show "${status}"`, async () => (await trayTooltip()).title === `TAVO Desktop: ${status}`);
}

const runsSince = (from) => app.logLines().slice(from + 1).filter((l) => l.text.startsWith('emr: window ')).length;

describe('Send to EMR', { concurrency: false }, () => {
  before(async () => {
    assert.ok(await trayHostRunning(), 'the session runs a tray host');
    await startWith({ emr: { enabled: true } });
  });

  test('first send by the hotkey asks once, fills every box, reports and logs no note text', async () => {
    await setVisit();
    const emr = await openEmr();
    const from = mark();
    await pressSend();
    await cardShows('Is this your EMR?');
    // On the EMR's monitor: the top right of the only screen.
    const card = await waitFor('the card on screen', cardWindow);
    assert.deepEqual([card.x, card.y, card.width], [1920 - 400 - 16, 16, 400]);
    // The hotkey again while the question waits: ignored, still one run.
    await pressSend();
    await clickCard('Use this EMR');
    await app.waitForLog(/^emr: approved /, { after: from });
    const approved = readSettings().emr.approved;
    assert.equal(approved.length, 1);
    assert.equal(approved[0].account, ACCOUNT_ID);

    for (const [id, text] of Object.entries(SECTIONS)) await fieldHolds(emr, id, text);
    assert.equal(await fieldText(emr, 'chief-complaint'), '', 'a box without a section stays empty');
    await cardShows('Note placed in the chart');
    await tooltipShows(SENT);
    await app.waitForLog(/^emr: done, 4\/4 verified in \d+ ms$/, { after: from });
    assert.equal(runsSince(from), 1, 'one run for both presses');
    // The locator found every marker although the card stood over the chart while it was read.
    const located = (await service.requests({ host: API, method: 'POST', path: '/api/v2/emr/locate' })).at(-1);
    assert.deepEqual(located.json.sections.map((s) => s.key), Object.keys(SECTIONS));
    const log = fs.readFileSync(app.logFile, 'utf8');
    assert.ok(!log.includes(CANARY), 'no note text in the log file');
    await screenshot('send-to-emr-report');
  });

  test('from the tray with the approval stored: the patient question, then the next send names the patient', async () => {
    await setVisit();
    await control('PUT', '/emr/scenario/locate', {
      decision: 'confirm', patient: { name: 'Ann Lee', dateOfBirth: '1961-04-02', healthCard: null, confidence: 0.7 },
    });
    const emr = await openEmr();
    const from = mark();
    await clickEntry('Send to EMR (beta)');
    await cardShows('Fill this chart');
    assert.equal(app.logLines().slice(from + 1).some((l) => l.text.startsWith('emr: asking to approve')), false, 'no approval question');
    await clickCard('Fill this chart');
    for (const [id, text] of Object.entries(SECTIONS)) await fieldHolds(emr, id, text);
    await app.waitForLog(/^emr: done, /, { after: from });

    // The next send of that visit, from a second start, carries the confirmed patient.
    await control('PUT', '/emr/scenario/locate', {});
    await activate(Number(emr.ready.window));
    const next = mark();
    const second = startProgram({ args: ['--send-to-emr'] });
    assert.deepEqual(await second.waitExit(), { code: 0, signal: null });
    await app.waitForLog(/^emr: done, /, { after: next });
    assert.equal(runsSince(next), 1);
    const located = (await service.requests({ host: API, method: 'POST', path: '/api/v2/emr/locate' })).at(-1);
    assert.deepEqual(located.json.expectedPatient, { name: 'Ann Lee', dateOfBirth: '1961-04-02', healthCard: null });
    assert.equal(located.json.visitId, VISIT_ID);
  });

  describe('outcomes that paste nothing', { concurrency: false }, () => {
    const rows = [
      { name: 'values to verify', prepare: () => setVisit(`${NOTE} [verify]`), text: 'Values to check first',
        status: 'Send to EMR: values to check first', locates: 0 },
      { name: 'a patient mismatch', prepare: async () => {
        await setVisit();
        await control('PUT', '/emr/scenario/locate', { decision: 'stop', stops: ['PATIENT_MISMATCH'] });
      }, text: 'Different patient', status: 'Send to EMR stopped', locates: 1 },
      { name: 'visits unavailable', prepare: () => service.addRule({ host: API, path: '/api/v2/visits', status: 503, json: {}, headers: CORS }),
        text: 'Send to EMR is not available for this account yet. Nothing was read.', locates: 0 },
      { name: 'the engine does not answer in time', prepare: async () => {
        await setVisit();
        await service.addRule({ host: API, path: '/api/v2/visits', delayMs: 12000, status: 200, json: { items: [] }, headers: CORS });
      }, text: 'TAVO did not answer. Nothing was read.', locates: 0 },
      { name: 'main not on the web app', prepare: async () => {
        await setVisit();
        await valueInPage(PROD, "setTimeout(() => { location.href = 'https://www.tavo.test/desktop/driver'; }, 50); return true");
        await valueInPage('www.tavo.test', 'return true', { timeoutMs: 60000 });
      }, text: 'Open TAVO and sign in first. Nothing was read.', locates: 0, after: async () => {
        await valueInPage('www.tavo.test', "setTimeout(() => { location.href = 'https://prod.tavo.test/desktop/driver'; }, 50); return true");
        await valueInPage(PROD, 'return typeof window.__tavoEmr?.command', { timeoutMs: 60000 });
      } },
    ];
    for (const row of rows) {
      test(row.name, async () => {
        await row.prepare();
        const emr = await openEmr();
        const owner = await copyTypes({ UTF8_STRING: 'the user\'s own copy', 'image/png': PICTURE });
        owners.push(owner);
        const locatesBefore = (await service.requests({ host: API, method: 'POST', path: '/api/v2/emr/locate' })).length;
        const from = mark();
        await pressSend();
        await cardShows(row.text);
        if (row.status) await app.waitForLog(`status: ${row.status}`, { after: from });
        await app.waitForLog(/^emr: (error|refused|locate stop)/, { after: from });
        const locates = (await service.requests({ host: API, method: 'POST', path: '/api/v2/emr/locate' })).length - locatesBefore;
        assert.equal(locates, row.locates);
        for (const id of [...Object.keys(SECTIONS), 'chief-complaint']) assert.equal(await fieldText(emr, id), '', `box ${id}`);
        assert.equal((await readClipboard('UTF8_STRING'))?.toString(), 'the user\'s own copy');
        assert.deepEqual(await readClipboard('image/png'), PICTURE);
        if (row.after) await row.after();
      });
    }
  });

  test('a section left to copy: its Copy button fills the clipboard', async () => {
    await setVisit();
    await control('PUT', '/emr/scenario/locate', { fields: { plan: null } });
    const emr = await openEmr();
    const from = mark();
    await pressSend();
    await fieldHolds(emr, 'subjective', SECTIONS.subjective);
    await app.waitForLog(/^emr: \[plan\] result: copy$/, { after: from });
    assert.equal(await fieldText(emr, 'plan'), '');
    await tooltipShows(SENT);
    const copyFrom = mark();
    await clickCard('Copy');
    await app.waitForLog('status: Copied · click the EMR field and press Ctrl+V', { after: copyFrom });
    await waitFor('the plan on the clipboard', async () => (await readClipboard('UTF8_STRING'))?.toString() === SECTIONS.plan);
  });

  test('an EMR whose boxes cannot be read back is checked on a second screenshot by the service', async () => {
    await setVisit();
    await control('PUT', '/emr/scenario/verify', { keys: { plan: 'partial' } });
    // Without its accessibility bridge the window shows no box to read back: every paste is blind.
    const emr = await openEmr({ env: { NO_AT_BRIDGE: '1' } });
    const from = mark();
    await pressSend();
    await app.waitForLog(/^emr: done, 3\/4 verified in \d+ ms$/, { after: from, timeoutMs: 90000 });
    await app.waitForLog('emr: checked 0 by reading the box, 4 on a screenshot, 0 misplaced', { after: from });
    const checked = (await service.requests({ host: API, method: 'POST', path: '/api/v2/emr/verify' })).at(-1);
    assert.deepEqual(checked.json.checks.map((c) => c.key).sort(), Object.keys(SECTIONS).sort());
    assert.equal(checked.json.visitId, VISIT_ID);
    const fields = emr.state().fields;
    for (const [id, text] of Object.entries(SECTIONS)) assert.equal(fields[id].trim(), text, `box ${id}`);
    await tooltipShows(SENT);
  });

  test('a copy of the EMR under another name is refused; Change EMR window lets the clinician pick it', async () => {
    await setVisit();
    const copy = await openEmr({ name: 'other-chart' });
    const from = mark();
    await pressSend();
    await cardShows('Open your ');
    await cardShows('chart first');
    await app.waitForLog('status: Send to EMR: not your EMR window', { after: from });
    await clickCard('Change EMR window');
    await cardShows('Choose EMR window');
    // Choosing starts with this program's own window in front, which never counts.
    await activate(await windowTitled('TAVO'));
    await clickCard('Choose EMR window');
    await cardShows('Click your EMR chart now…');
    await activate(Number(copy.ready.window));
    await cardShows('Is this your EMR?');
    await cardShows('other-chart');
    await app.waitForLog(/^emr: asking to approve other-chart /, { after: from });
    await clickCard('Choose another');
  });
});
