// Send to EMR on the API host: the visit list and visits (set per test through
// the control interface), and the locate and verify procedures. Each procedure
// first checks its body with the contract's input schema (400 BAD_REQUEST with
// the first problem on refusal) and records the check as an event
// {type: "emr-check", procedure, ok, message}; a body that passes goes to the
// locator (tests/service/locator/) or the verify script (tests/service/verify/),
// unless the test set a fixed answer. A missing script answers 500, so a test
// that needs it fails.
//
// Control calls (plain HTTP, see lib/control.mjs):
//   PUT    /emr/visits          the list answer of GET /api/v2/visits (default {items: []})
//   PUT    /emr/visits/:id      the answer of GET /api/v2/visits/:id (unknown ids: 404)
//   PUT    /emr/answers/:proc   {status?, json} answered by locate or verify after the check
//   PUT    /emr/scenario/:proc  the locator's scenario or the verify script's script
//   DELETE /emr                 back to the defaults
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import express from 'express';
import { loadEmrContract, refusal } from '../lib/emr-contract.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

const SCRIPTS = {
  locate: path.resolve(here, '..', 'locator', 'index.mjs'),
  verify: path.resolve(here, '..', 'verify', 'index.mjs'),
};
const PROCEDURES = { locate: 'locateEmrFieldsInput', verify: 'verifyEmrFieldsInput' };

function serviceError(res, status, code, message) {
  res.status(status).json({ error: { code, message } });
}

function emptyScenario() {
  return { list: { items: [] }, visits: new Map(), answers: new Map() };
}

async function loadScript(file) {
  if (!fs.existsSync(file)) return null;
  return import(pathToFileURL(file).href);
}

export default async function register(service) {
  const contract = await loadEmrContract();
  let scenario = emptyScenario();
  service.emr = {
    get scenario() { return scenario; },
    reset() { scenario = emptyScenario(); },
  };

  // Set by the engine frame's routes, which load after these.
  const gate = (name) => (req, res, next) => service.apiGate[name](req, res, next);
  const api = service.host(service.apiHost);
  const guarded = [gate('cors'), gate('signedIn')];

  api.get('/api/v2/visits', ...guarded, (_req, res) => res.json(scenario.list));
  api.get('/api/v2/visits/:id', ...guarded, (req, res) => {
    if (!scenario.visits.has(req.params.id)) return serviceError(res, 404, 'NOT_FOUND', 'Visit not found');
    return res.json(scenario.visits.get(req.params.id));
  });

  for (const procedure of Object.keys(PROCEDURES)) {
    api.post(`/api/v2/emr/${procedure}`, ...guarded, async (req, res, next) => {
      try {
        const message = refusal(contract[PROCEDURES[procedure]], req.jsonBody);
        service.state.recordEvent({ type: 'emr-check', procedure, ok: message === null, message });
        if (message !== null) return serviceError(res, 400, 'BAD_REQUEST', message);
        const fixed = scenario.answers.get(procedure);
        if (fixed) return res.status(fixed.status ?? 200).json(fixed.json);
        const script = await loadScript(SCRIPTS[procedure]);
        if (!script || typeof script[procedure] !== 'function') {
          return serviceError(res, 500, 'INTERNAL_SERVER_ERROR', `stand-in ${procedure} script missing`);
        }
        return res.json(await script[procedure](req.jsonBody));
      } catch (err) {
        return next(err);
      }
    });
  }

  (service.controlRoutes ??= []).push((app) => {
    const control = express.Router();
    control.put('/emr/visits', (req, res) => {
      scenario.list = req.body;
      res.json({ ok: true });
    });
    control.put('/emr/visits/:id', (req, res) => {
      scenario.visits.set(req.params.id, req.body);
      res.json({ ok: true });
    });
    control.put('/emr/answers/:procedure', (req, res) => {
      if (!(req.params.procedure in PROCEDURES)) return res.status(404).json({ error: 'no such procedure' });
      const { status, json } = req.body ?? {};
      scenario.answers.set(req.params.procedure, { status, json });
      return res.json({ ok: true });
    });
    // The scenario (locator) or script (verify) of a mounted stand-in script.
    control.put('/emr/scenario/:procedure', async (req, res, next) => {
      try {
        if (!(req.params.procedure in PROCEDURES)) return res.status(404).json({ error: 'no such procedure' });
        const script = await loadScript(SCRIPTS[req.params.procedure]);
        const set = script?.setScenario ?? script?.setScript;
        if (typeof set !== 'function') return res.status(500).json({ error: `stand-in ${req.params.procedure} script missing` });
        set(req.body);
        return res.json({ ok: true });
      } catch (err) {
        return next(err);
      }
    });
    control.delete('/emr', async (_req, res, next) => {
      try {
        service.emr.reset();
        for (const file of Object.values(SCRIPTS)) {
          const script = await loadScript(file);
          (script?.resetScenario ?? script?.resetScript)?.();
        }
        res.json({ ok: true });
      } catch (err) {
        next(err);
      }
    });
    app.use(control);
  });
}
