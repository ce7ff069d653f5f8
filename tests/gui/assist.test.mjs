// EMR Assist on a real desktop session against the stand-in: the card opened from the tray
// of the real program (Send to EMR on, so the tray has the EMR Assist submenu) at the bottom
// right of the work area, the flows of the EMR product asked for once, values handed over by
// a web-app page; and every Assist request type through the real engine in a real web view
// to the stand-in and back (tavo-assist-probe: the real framework, app commands, envelope and
// engine bundle), with the service's refusals and its silence. Runs inside tests/gui/session.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';
import {
  artefactPath, driveWebApp, inPage, requiredBinary, run, service, sessionEnv, startProgram, stopPrograms, waitFor,
} from './lib/index.mjs';
import { waitForMapState, windowInfo, windowTitled } from './lib/x11.mjs';
import { clickEntry, trayHostRunning, trayItems } from './tray-host/tray.mjs';

const API = 'api.tavo.test';
// A rule answers before the stand-in's own routes, so it carries their CORS headers itself:
// without them the web view would see a network failure instead of the status.
const CORS = { 'Access-Control-Allow-Origin': 'https://prod.tavo.test', 'Access-Control-Allow-Credentials': 'true' };
const answerRule = (method, pathname, answer) => service.addRule({ host: API, method, path: pathname, headers: CORS, times: 1, ...answer });
const FLOWS_PATH = '/api/v2/emr-assist/flows';

function writeSettings(record) {
  const folder = path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop');
  fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify(record), { mode: 0o600 });
}

// [x, y, width, height] of the root's _NET_WORKAREA (the first desktop's).
async function workArea() {
  const { stdout } = await run('xprop', ['-root', '_NET_WORKAREA']);
  const numbers = (stdout.split('=')[1] ?? '').split(',').map((n) => Number(n.trim()));
  assert.ok(numbers.length >= 4 && numbers.every(Number.isFinite), `no work area: ${stdout}`);
  return numbers.slice(0, 4);
}

before(async () => {
  assert.ok(await trayHostRunning(),
    'no StatusNotifierItem watcher on the session bus: tests/gui/session must start the tray host first');
});
after(stopPrograms);
afterEach(async () => {
  await service.clearRules();
  await service.control('DELETE', '/assist');
});

describe('the card of the real program', () => {
  test('Learn… from the tray: placed in the corner, flows asked for once, values handed over', async () => {
    writeSettings({ emr: { enabled: true } });
    await service.clearRequests();
    await driveWebApp('prod.tavo.test');
    const app = startProgram();
    await app.waitForLog(/^startup: EMR Assist window built/);
    await waitFor('the tray item to be registered', async () => (await trayItems()).length === 1,
      { detail: () => app.describe() });
    // The engine is in the main window once its maintenance watch has read the service.
    await service.waitForRequest('the engine\'s first maintenance read', { host: API, path: '/api/v2/maintenance' });

    await clickEntry('Learn…');
    const card = await windowTitled('TAVO EMR Assist');
    await waitForMapState(card, 'IsViewable');
    const [wx, wy, ww, wh] = await workArea();
    const placed = await waitFor('the card in the work area\'s bottom-right corner', async () => {
      const info = await windowInfo(card);
      return info.x + info.width === wx + ww - 16 && info.y + info.height === wy + wh - 16 ? info : null;
    }, { detail: async () => `card ${JSON.stringify(await windowInfo(card))}, work area ${[wx, wy, ww, wh]}\n${app.describe()}` });
    // The card page asks for its own height (80 to 600); the width stays.
    assert.equal(placed.width, 360);
    assert.ok(placed.height >= 80 && placed.height <= 600, `card height ${placed.height}`);

    const asked = await service.waitForRequest('the flows of the EMR product', { host: API, path: FLOWS_PATH });
    assert.deepEqual(asked.query, { emr: 'other' });
    await app.waitForLog(/^assist: 2 flow\(s\) for other$/);

    // A second opening reuses the list. The hand-over below takes a page load, far longer
    // than a request from that opening would take to arrive.
    await clickEntry('Run…');
    await service.control('PUT', '/assist/hand-over', {
      flow: 'visit-basics',
      values: { concern: 'cough for a week', '{Diagnosis}': 'bronchitis', plan: 'fluids and rest', bogus: 'dropped' },
      context: { visitId: 'visit-1', patient: { name: 'Ann Lee', dateOfBirth: '1970-01-01', healthCard: null } },
    });
    await inPage('prod.tavo.test', "setTimeout(() => { location.href = '/emr-assist/hand-over'; }, 50); return true;");
    await app.waitForLog('assist: 3 value(s) received for visit-basics (visit: true, patient: true)');
    const flows = await service.requests({ host: API, path: FLOWS_PATH });
    assert.equal(flows.length, 1, 'one flows request for two openings');
    const mapped = await windowInfo(card);
    assert.equal(mapped.mapState, 'IsViewable');
  });
});

function startProbe() {
  const file = requiredBinary('TAVO_ASSIST_PROBE_BIN', 'tavo-assist-probe');
  const errFile = `${artefactPath('assist-probe')}.stderr`;
  const err = fs.openSync(errFile, 'a');
  const child = spawn(file, [], { stdio: ['pipe', 'pipe', err], env: process.env });
  fs.closeSync(err);
  const lines = [];
  const waiting = [];
  createInterface({ input: child.stdout }).on('line', (line) => {
    let value;
    try {
      value = JSON.parse(line);
    } catch {
      value = { text: line };
    }
    const next = waiting.shift();
    if (next) next(value);
    else lines.push(value);
  });
  const nextLine = () => (lines.length ? Promise.resolve(lines.shift()) : new Promise((resolve) => waiting.push(resolve)));
  const exited = new Promise((resolve) => child.once('exit', resolve));
  return {
    ready: () => Promise.race([nextLine(), exited.then(() => ({ exited: fs.readFileSync(errFile, 'utf8') }))]),
    async send(command, args) {
      child.stdin.write(`${command} ${JSON.stringify(args)}\n`);
      return nextLine();
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.stdin.end('quit\n');
        await Promise.race([exited, new Promise((r) => setTimeout(r, 5000))]);
        child.kill('SIGTERM');
      }
    },
  };
}

const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const STEP_BODY = {
  emr: 'other', flow: 'visit-basics', screenshot: { png: PNG, width: 1280, height: 800, scale: 1 },
  history: [{ action: 'click', x: 10, y: 20 }],
};
const PATIENT_BODY = {
  image: PNG, mediaType: 'image/png', width: 640, height: 480,
  expectedPatient: { name: 'Ann Lee', dateOfBirth: '1970-01-01', healthCard: null }, emr: 'other',
};
const RECIPE = {
  emr: 'other', flow: 'visit-basics', recordedFrom: 'desktop-learn',
  steps: [{ action: 'click', label: 'Plan', rel: [0.5, 0.5], kind: 'text' }, { action: 'type', label: 'Plan', placeholder: 'plan' }],
};

describe('requests through the real engine', () => {
  let probe;
  before(async () => {
    probe = startProbe();
    const ready = await probe.ready();
    assert.deepEqual(ready, { ready: true }, 'the probe\'s page got the engine');
  });
  after(() => probe?.stop());

  const request = async (type, body, timeout = 20) => {
    const reply = await probe.send('request', { type, body, timeout });
    assert.equal(typeof reply.id, 'number', JSON.stringify(reply));
    return reply;
  };
  const result = async (type, body) => {
    const reply = await request(type, body);
    assert.equal(reply.ok, true, `${type}: ${JSON.stringify(reply)}`);
    return reply.result;
  };

  test('each type to its procedure and back', async () => {
    await service.clearRequests();
    assert.deepEqual(await result('status', null), { learn: true });
    await service.control('PUT', '/assist/early-access', ['radiology-dictation']);
    assert.deepEqual(await result('status', null), { learn: false });

    const oscar = await result('flows', { emr: 'oscar' });
    assert.deepEqual(oscar.map((f) => f.id), ['visit-basics']);

    await service.control('PUT', '/assist/step', [{ json: { action: { action: 'scroll', dy: -3, why: 'dropped' }, modelMs: 640 } }]);
    assert.deepEqual(await result('step', STEP_BODY), { action: { action: 'scroll', dy: -3 }, modelMs: 640 });
    assert.deepEqual(await result('patientCheck', PATIENT_BODY), {
      decision: 'proceed', stops: [], patient: { name: 'Ann Lee', dateOfBirth: '1970-01-01', healthCard: null, confidence: 0.97 },
    });

    assert.equal(await result('recipeGet', { emr: 'other', flow: 'visit-basics' }), null);
    const stored = await result('recipePut', RECIPE);
    assert.equal(stored.status, 'draft');
    assert.deepEqual(await result('recipeGet', { emr: 'other', flow: 'visit-basics' }), stored);

    const seen = (await service.requests({ host: API }))
      .filter((r) => r.path !== '/api/v2/maintenance' && r.method !== 'OPTIONS');
    assert.deepEqual(seen.map((r) => `${r.method} ${r.url}`), [
      'GET /api/v2/me',
      'GET /api/v2/me',
      'GET /api/v2/emr-assist/flows?emr=oscar',
      'POST /api/v2/emr-assist/step',
      'POST /api/v2/emr-assist/patient-check',
      'GET /api/v2/emr-assist/recipes/other/visit-basics',
      'PUT /api/v2/emr-assist/recipes',
      'GET /api/v2/emr-assist/recipes/other/visit-basics',
    ]);
    assert.deepEqual(seen[3].json, STEP_BODY, 'the body arrives as the desktop sent it');
    assert.deepEqual(seen[6].json, RECIPE);
  });

  test('refusals read as the clinician\'s texts; a silent service as no answer', async () => {
    await answerRule('POST', '/api/v2/emr-assist/step', { status: 503, json: { error: { code: 'SERVICE_UNAVAILABLE', message: 'x' } } });
    const refused = await request('step', STEP_BODY);
    assert.deepEqual([refused.ok, refused.error], [false, 'EMR Assist is not available right now']);
    await answerRule('GET', '/api/v2/emr-assist/flows', { status: 500, json: { error: { code: 'INTERNAL_SERVER_ERROR', message: 'x' } } });
    assert.equal((await request('flows', { emr: 'other' })).error, 'TAVO API 500');
    await answerRule('POST', '/api/v2/emr-assist/patient-check', { json: { decision: 'maybe' } });
    assert.equal((await request('patientCheck', PATIENT_BODY)).error, 'TAVO answered the patient check without a decision');

    await service.addRule({ host: API, method: 'GET', path: '/api/v2/emr-assist/flows', delayMs: 8000, times: 1 });
    const silent = await request('flows', { emr: 'other' }, 2);
    assert.equal(silent.error, 'TAVO did not answer');
    // The late answer finds nobody waiting; the next request gets its own.
    const next = await request('status', null);
    assert.equal(next.ok, true);
    assert.equal(next.id, silent.id + 1);
  });
});
