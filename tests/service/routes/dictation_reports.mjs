// The report side of dictation, switched on by a test (PUT /reports): marked templates over
// several pages, fills that record their input and answer with the template text and then the
// dictation, dictated reports created and updated, spoken macros, scripted selection edits, and
// on the web-app hosts a visit page that shows the dictated report after a history push (or
// not, by control) with the guard it took from the desktop bridge. While off, the engine
// frame's simple answers (engine-frame.mjs, loaded after this module) stay in place.
//
// Control calls (plain HTTP):
//   PUT    /reports            switch on with these controls (merged over the defaults):
//            fill:  {refuseLanguage, status, wrongShape, failingGuard, verify, hold}
//            save:  {status}       edit: {status, wrongShape, scripts: [{instruction, text, changed, blocked, facts}]}
//            visitPage: {showsOnPopstate}
//   POST   /reports/release    {what: "fill" | "save"}: answers the oldest held request
//   GET    /reports            {fills, saves, edits, shown, held}
//   DELETE /reports            off, everything forgotten
import crypto from 'node:crypto';

export const REPORT_TEMPLATE_IDS = {
  chestCt: '5a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d',
  unmarked: '6b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e',
  broken: '7c3d4e5f-6a7b-4c8d-8e9f-1a2b3c4d5e6f',
  kneeMri: '8d4e5f6a-7b8c-4d9e-9f0a-2b3c4d5e6f7a',
  soap: '9e5f6a7b-8c9d-4e0f-8a1b-3c4d5e6f7a8b',
  progress: 'af6a7b8c-9d0e-4f1a-9b2c-4d5e6f7a8b9c',
};
export const CHEST_CT_BODY = 'CT CHEST\nLungs: [lungs]\nNodules: [nodules]\nImpression: [impression]';

const marker = (json, body) => `<!-- tavo:dictation ${JSON.stringify(json)} -->\n${body}`;
const item = (id, name, optionalText) => ({ public_id: id, name, headers: [], optionalText, isDefault: false, createdAt: '2024-05-01T08:00:00Z' });

// Three pages: unmarked and broken templates, both kinds, a "conversation" one; one id in
// capitals, which the engine takes in lower case.
const T = REPORT_TEMPLATE_IDS;
const PAGES = [
  { items: [item(T.chestCt.toUpperCase(), 'Chest CT', marker({ v: 1, aliases: ['CT chest', 'chest CT scan'], rules: 'Sizes in millimetres.' }, CHEST_CT_BODY)),
    item(T.unmarked, 'Discharge letter', 'Dear colleague,')], nextCursor: T.broken },
  { items: [item(T.broken, 'Broken marker', '<!-- tavo:dictation {"v":2} -->\nBody'),
    item(T.kneeMri, 'Knee MRI', marker({ v: 1 }, 'KNEE MRI\nFindings: [findings]'))], nextCursor: T.progress.toUpperCase() },
  { items: [item(T.soap, 'SOAP visit', marker({ v: 1, source: 'conversation' }, 'S: []\nO: []\nA: []\nP: []')),
    item(T.progress, 'Progress note', marker({ v: 1, aliases: ['progress'] }, 'Progress: []'))], nextCursor: null },
];

const MACROS = [
  { public_id: '0c1d2e3f-4a5b-4c6d-8e7f-8a9b0c1d2e3f', name: 'Normal chest', section: 'Chest', details: 'Lungs are clear. No pleural effusion.' },
  { public_id: '1d2e3f4a-5b6c-4d7e-9f8a-9b0c1d2e3f4a', name: '  ', section: null, details: 'A macro without a name.' },
  { public_id: '2e3f4a5b-6c7d-4e8f-8a9b-0c1d2e3f4a5b', name: 'Blank knee', section: null, details: '   ' },
];

const FAILING_GUARD = { pass: false, missing: [5], unexpected: [7], duplicated: [], format: true, notStated: [] };
const PASSING_GUARD = { pass: true, missing: [], unexpected: [], duplicated: [], format: false, notStated: [] };

function defaults() {
  return {
    on: false,
    fill: { refuseLanguage: false, status: null, wrongShape: false, failingGuard: false, verify: false, hold: false },
    save: { status: null, hold: false },
    edit: { status: null, wrongShape: false, scripts: [] },
    visitPage: { showsOnPopstate: true },
    fills: [], saves: [], edits: [], shown: [],
    held: { fill: [], save: [] },
    saved: 0,
  };
}

function serviceError(res, status) {
  const codes = { 400: 'BAD_REQUEST', 401: 'UNAUTHORIZED', 403: 'FORBIDDEN', 500: 'INTERNAL_SERVER_ERROR' };
  res.status(status).json({ error: { code: codes[status] ?? 'ERROR', message: `stand-in ${status}` } });
}

const object = (value) => (value && typeof value === 'object' && !Array.isArray(value) ? value : {});

// The page script of the web app's visit page: after a history push to /visits/{id} it shows
// the dictated report (unless told not to), and a full load of that address always does.
function visitPageScript(showsOnPopstate) {
  return `<script>
(() => {
  const show = (how) => {
    const m = /^\\/visits\\/([^/]+)$/.exec(location.pathname);
    if (!m || document.querySelector('[data-testid="visit-dictated-report"]')) return;
    const visitId = decodeURIComponent(m[1]);
    const take = window.tavoDesktop && window.tavoDesktop.takeDictationGuard;
    const guard = typeof take === 'function' ? take(visitId) : null;
    const el = document.createElement('section');
    el.setAttribute('data-testid', 'visit-dictated-report');
    el.textContent = 'Dictated report ' + visitId + ' guard ' + JSON.stringify(guard);
    document.body.appendChild(el);
    fetch('/__reports/shown', { method: 'POST', headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ visitId, guard, how }) });
  };
  ${showsOnPopstate ? "addEventListener('popstate', () => show('popstate'));" : ''}
  if (document.readyState === 'loading') addEventListener('DOMContentLoaded', () => show('load'));
  else show('load');
})();
</script>`;
}

export default function register(service) {
  let reports = defaults();
  service.reports = { get state() { return reports; } };
  const gate = (name) => (req, res, next) => service.apiGate[name](req, res, next);
  const api = service.host(service.apiHost);
  const on = (req, res, next) => (reports.on ? next() : next('route'));
  const guarded = [on, gate('cors'), gate('signedIn')];

  api.get('/api/v2/templates', ...guarded, (req, res) => {
    const cursor = typeof req.query.cursor === 'string' ? req.query.cursor.toLowerCase() : null;
    const at = cursor === null ? 0 : PAGES.findIndex((_p, i) => i > 0 && PAGES[i - 1].nextCursor.toLowerCase() === cursor);
    if (at < 0) return serviceError(res, 400);
    return res.json(PAGES[at]);
  });
  api.get('/api/v2/macros', ...guarded, (_req, res) => res.json({ items: MACROS }));

  const answerFill = (body) => {
    const f = reports.fill;
    if (f.wrongShape) return { status: 200, json: { report: 12, guard: null } };
    let report = `${body.template ?? ''}\n${body.dictation ?? ''}`;
    if (f.verify) report += ' [verify]';
    return { status: 200, json: { report, changedLines: [1], guard: f.failingGuard ? FAILING_GUARD : PASSING_GUARD,
      route: 'primary', model: 'stand-in', durationMilliseconds: 12 } };
  };
  api.post('/api/v2/dictation-reports', ...guarded, (req, res) => {
    const body = object(req.jsonBody);
    reports.fills.push(body);
    const f = reports.fill;
    if (f.refuseLanguage && 'language' in body) return serviceError(res, 400);
    if (f.status) return serviceError(res, f.status);
    const answer = answerFill(body);
    const send = () => res.status(answer.status).json(answer.json);
    if (f.hold) reports.held.fill.push(send);
    else send();
    return undefined;
  });

  const saveWith = (req, res, method, id) => {
    const body = object(req.jsonBody);
    reports.saves.push({ method, id, body });
    if (reports.save.status) return serviceError(res, reports.save.status);
    const answer = () => {
      if (method === 'POST') {
        reports.saved += 1;
        return res.status(201).json({ public_id: crypto.randomUUID() });
      }
      return res.json({ public_id: id });
    };
    if (reports.save.hold) reports.held.save.push(answer);
    else answer();
    return undefined;
  };
  api.post('/api/v2/dictated-reports', ...guarded, (req, res) => saveWith(req, res, 'POST', null));
  api.put('/api/v2/dictated-reports/:id', ...guarded, (req, res) => saveWith(req, res, 'PUT', req.params.id));

  api.post('/api/v2/selection-edits', ...guarded, (req, res) => {
    const body = object(req.jsonBody);
    reports.edits.push(body);
    const e = reports.edit;
    if (e.status) return serviceError(res, e.status);
    if (e.wrongShape) return res.json({ text: null });
    const instruction = String(body.instruction ?? '').trim().toLowerCase();
    const script = e.scripts.find((s) => s.instruction === undefined || String(s.instruction).toLowerCase() === instruction);
    const text = String(body.text ?? '');
    // Unscripted: the first sentence, as a rewrite that shortens.
    const after = script?.text ?? (text.split(/(?<=\.)\s+/)[0] ?? text);
    return res.json({
      text: after,
      changed: script?.changed ?? after !== text,
      blocked: script?.blocked ?? false,
      facts: script?.facts ?? [],
      durationMilliseconds: 8,
    });
  });

  for (const host of Object.keys(service.webAppHosts)) {
    service.host(host).post('/__reports/shown', (req, res) => {
      reports.shown.push(object(req.jsonBody));
      res.json({ ok: true });
    });
  }
  const previousHead = service.webAppHead;
  service.webAppHead = () => (previousHead?.() ?? '') + (reports.on ? visitPageScript(reports.visitPage.showsOnPopstate) : '');

  (service.controlRoutes ??= []).push((app) => {
    app.put('/reports', (req, res) => {
      const body = object(req.body);
      const base = defaults();
      reports = {
        ...base,
        on: true,
        fill: { ...base.fill, ...object(body.fill) },
        save: { ...base.save, ...object(body.save) },
        edit: { ...base.edit, ...object(body.edit) },
        visitPage: { ...base.visitPage, ...object(body.visitPage) },
      };
      res.json({ on: true });
    });
    app.post('/reports/release', (req, res) => {
      const what = req.body?.what === 'save' ? 'save' : 'fill';
      const next = reports.held[what].shift();
      if (!next) return res.status(409).json({ error: `no ${what} is held` });
      next();
      return res.json({ released: what, left: reports.held[what].length });
    });
    app.get('/reports', (_req, res) => res.json({
      fills: reports.fills, saves: reports.saves, edits: reports.edits, shown: reports.shown,
      held: { fill: reports.held.fill.length, save: reports.held.save.length },
    }));
    app.delete('/reports', (_req, res) => {
      for (const send of [...reports.held.fill, ...reports.held.save]) send();
      reports = defaults();
      res.json({ on: false });
    });
  });
}
