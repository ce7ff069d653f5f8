// EMR Assist on the API host: the flows of each EMR product, the model's next step, the
// patient check and the recipe store, each behind the session cookie and CORS of the engine
// frame's routes. Bodies are checked with the engine contract's input schemas (400
// "Invalid request" on refusal, the first problem recorded as an event {type: "assist-check",
// procedure, ok, message}). Step and patient-check answers come from scripts a test sets
// (one per request, in order), else a default; the generic rules of the control interface
// make any route answer another status or nothing, and every request body is recorded.
// A web-app page at /emr-assist/hand-over hands the values a test set to the desktop with
// window.tavoDesktop.setAssistValues and shows what it resolved with.
//
// Control calls (plain HTTP, see lib/control.mjs):
//   PUT    /assist/flows/:emr       the flows answer for that product (default: the table below)
//   PUT    /assist/step             [{status?, json}, …] answered by the next step requests
//   PUT    /assist/patient-check    [{status?, json}, …] answered by the next patient checks
//   PUT    /assist/early-access     the `earlyAccess` of /api/v2/me (any JSON; null: as it is)
//   PUT    /assist/hand-over        {flow, values, context} for the hand-over page
//   GET    /assist/recipes          the stored recipes
//   PUT    /assist/recipes/:emr/:flow   the answer of that recipe read, stored as given (any
//                                   JSON, also one no reader takes); DELETE forgets it
//   DELETE /assist                  back to the defaults
import express from 'express';
import { loadContractModule, refusal } from '../lib/emr-contract.mjs';

const DEFAULT_FLOWS = {
  other: [
    {
      id: 'visit-basics',
      name: 'Visit basics',
      fields: ['Reason for visit', 'Assessment', 'Plan'],
      placeholders: ['concern', 'diagnosis', 'plan'],
    },
    {
      id: 'add-prescription',
      name: 'Add a prescription',
      fields: ['Medication', 'Pharmacy'],
      placeholders: ['medication'],
      selects: [{ placeholder: 'pharmacy', label: 'Pharmacy' }],
    },
  ],
  oscar: [
    { id: 'visit-basics', name: 'Visit basics', fields: ['Reason', 'Plan'], placeholders: ['concern', 'plan'] },
  ],
};

const DEFAULT_STEP = { action: { action: 'done', why: 'stand-in default' }, modelMs: 12, extra: 'dropped' };
const DEFAULT_PATIENT_CHECK = {
  decision: 'proceed',
  stops: [],
  patient: { name: 'Ann Lee', dateOfBirth: '1970-01-01', healthCard: null, confidence: 0.97 },
  match: { name: 'match', dateOfBirth: 'match', healthCard: 'unknown' },
  durationMs: 40,
};

function inputSchema(procedure) {
  return procedure['~orpc'].inputSchema;
}

function serviceError(res, status, code, message) {
  res.status(status).json({ error: { code, message } });
}

function emptyScenario() {
  return {
    flows: new Map(),
    step: [],
    patientCheck: [],
    earlyAccess: null,
    handOver: null,
    recipes: new Map(),
    nextRecipe: 1,
  };
}

function escapeScript(json) {
  return JSON.stringify(json).replace(/</g, '\\u003c');
}

function handOverPage(handOver) {
  return `<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>TAVO hand-over</title></head>
<body>
<p>Hand-over: <span id="result">waiting</span></p>
<script>
  const handOver = ${escapeScript(handOver)};
  const result = document.getElementById('result');
  const hand = async () => {
    if (!handOver) { result.textContent = 'nothing to hand over'; return; }
    if (!window.tavoDesktop || typeof window.tavoDesktop.setAssistValues !== 'function') {
      result.textContent = 'no tavoDesktop'; return;
    }
    const ok = await window.tavoDesktop.setAssistValues(handOver.flow, handOver.values, handOver.context);
    result.textContent = String(ok);
  };
  hand().catch((err) => { result.textContent = 'failed: ' + err; });
</script>
</body>
</html>
`;
}

export default async function register(service) {
  const schemas = await loadContractModule('assist.ts');
  let scenario = emptyScenario();
  service.assist = {
    get scenario() { return scenario; },
    reset() { scenario = emptyScenario(); },
  };

  // Set by the engine frame's routes, which load after these.
  const gate = (name) => (req, res, next) => service.apiGate[name](req, res, next);
  const api = service.host(service.apiHost);
  const guarded = [gate('cors'), gate('signedIn')];

  // Refuses a body (or query) the contract does not take; true when it went on.
  const checked = (procedure, name, input, res) => {
    const message = refusal(inputSchema(procedure), input);
    service.state.recordEvent({ type: 'assist-check', procedure: name, ok: message === null, message });
    if (message !== null) {
      serviceError(res, 400, 'BAD_REQUEST', 'Invalid request');
      return false;
    }
    return true;
  };
  const scripted = (list, fallback, res) => {
    const next = list.shift();
    if (!next) return res.json(fallback);
    return res.status(next.status ?? 200).json(next.json);
  };

  // The account answer of the frame's route, with the `earlyAccess` a test set.
  api.get('/api/v2/me', (_req, res, next) => {
    if (scenario.earlyAccess === null) return next();
    const { earlyAccess } = scenario;
    const send = res.json.bind(res);
    res.json = (body) => send(body && typeof body === 'object' ? { ...body, earlyAccess } : body);
    return next();
  });

  api.get('/api/v2/emr-assist/flows', ...guarded, (req, res) => {
    const query = { ...req.query };
    if (!checked(schemas.listFlows, 'flows', query, res)) return undefined;
    const emr = typeof query.emr === 'string' ? query.emr : 'other';
    return res.json(scenario.flows.get(emr) ?? DEFAULT_FLOWS[emr] ?? []);
  });

  api.get('/api/v2/emr-assist/recipes/:emr/:flow', ...guarded, (req, res) => {
    const { emr, flow } = req.params;
    if (!checked(schemas.getRecipe, 'recipeGet', { emr, flow }, res)) return undefined;
    const stored = scenario.recipes.get(`${emr}/${flow}`);
    if (!stored) return res.status(204).end();
    return res.json(stored);
  });

  api.put('/api/v2/emr-assist/recipes', ...guarded, (req, res) => {
    if (!checked(schemas.saveRecipe, 'recipePut', req.jsonBody, res)) return undefined;
    const body = inputSchema(schemas.saveRecipe).parse(req.jsonBody);
    const key = `${body.emr}/${body.flow}`;
    const earlier = scenario.recipes.get(key);
    const now = new Date().toISOString();
    const stored = {
      ...body,
      id: `recipe-${scenario.nextRecipe++}`,
      version: (earlier?.version ?? 0) + 1,
      status: 'draft',
      createdAt: earlier?.createdAt ?? now,
      updatedAt: now,
    };
    scenario.recipes.set(key, stored);
    return res.status(201).json(stored);
  });

  api.post('/api/v2/emr-assist/step', ...guarded, (req, res) => {
    if (!checked(schemas.step, 'step', req.jsonBody, res)) return undefined;
    return scripted(scenario.step, DEFAULT_STEP, res);
  });

  api.post('/api/v2/emr-assist/patient-check', ...guarded, (req, res) => {
    if (!checked(schemas.patientCheck, 'patientCheck', req.jsonBody, res)) return undefined;
    return scripted(scenario.patientCheck, DEFAULT_PATIENT_CHECK, res);
  });

  for (const host of Object.keys(service.webAppHosts)) {
    service.host(host).get('/emr-assist/hand-over', (_req, res) => res.type('html').send(handOverPage(scenario.handOver)));
  }

  const answers = (body) => {
    if (!Array.isArray(body)) throw new Error('a script is a list of {status?, json}');
    return body.map((item) => ({ status: item?.status, json: item?.json }));
  };

  (service.controlRoutes ??= []).push((app) => {
    const control = express.Router();
    control.put('/assist/flows/:emr', (req, res) => {
      scenario.flows.set(req.params.emr, req.body);
      res.json({ ok: true });
    });
    for (const [route, key] of [['/assist/step', 'step'], ['/assist/patient-check', 'patientCheck']]) {
      control.put(route, (req, res) => {
        try {
          scenario[key] = answers(req.body);
        } catch (err) {
          return res.status(400).json({ error: err.message });
        }
        return res.json({ ok: true });
      });
    }
    control.put('/assist/early-access', (req, res) => {
      scenario.earlyAccess = req.body ?? null;
      res.json({ ok: true });
    });
    control.put('/assist/hand-over', (req, res) => {
      scenario.handOver = req.body ?? null;
      res.json({ ok: true });
    });
    control.get('/assist/recipes', (_req, res) => res.json(Object.fromEntries(scenario.recipes)));
    control.put('/assist/recipes/:emr/:flow', (req, res) => {
      scenario.recipes.set(`${req.params.emr}/${req.params.flow}`, req.body);
      res.json({ ok: true });
    });
    control.delete('/assist/recipes/:emr/:flow', (req, res) => {
      scenario.recipes.delete(`${req.params.emr}/${req.params.flow}`);
      res.json({ ok: true });
    });
    control.delete('/assist', (_req, res) => {
      service.assist.reset();
      res.json({ ok: true });
    });
    app.use(control);
  });
}
