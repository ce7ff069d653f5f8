// The control interface: plain HTTP on loopback of the run's namespace, used by
// tests to read what the stand-in saw and to change how it answers.
import express from 'express';
import { validateRule } from './state.mjs';

export function controlApp(service) {
  const { state } = service;
  const app = express();
  // Rules may carry a whole release build as Base64 (a debug build is tens of megabytes).
  app.use(express.json({ limit: '512mb', strict: false }));

  app.get('/health', (_req, res) => res.json({ ok: true }));

  app.get('/requests', (req, res) => res.json(state.findRequests(req.query)));
  app.delete('/requests', (_req, res) => {
    state.requests = [];
    res.json({ ok: true });
  });

  app.get('/events', (req, res) => res.json(state.findEvents(req.query)));
  app.delete('/events', (_req, res) => {
    state.events = [];
    res.json({ ok: true });
  });

  app.get('/rules', (_req, res) => res.json(state.rules));
  app.post('/rules', (req, res) => {
    const inputs = Array.isArray(req.body) ? req.body : [req.body];
    try {
      // All or nothing: a bad rule in a list adds none of them.
      inputs.forEach((input, i) => {
        try {
          validateRule(input);
        } catch (err) {
          throw new Error(inputs.length > 1 ? `rule ${i + 1}: ${err.message}` : err.message);
        }
      });
    } catch (err) {
      return res.status(400).json({ error: err.message });
    }
    const added = inputs.map((input) => state.addRule(input));
    res.json(Array.isArray(req.body) ? added : added[0]);
  });
  app.delete('/rules', (_req, res) => {
    state.rules = [];
    res.json({ ok: true });
  });
  app.delete('/rules/:id', (req, res) => {
    if (!state.removeRule(Number(req.params.id))) return res.status(404).json({ error: 'no such rule' });
    res.json({ ok: true });
  });

  app.post('/emit', (req, res) => {
    const { namespace = '/', event, args = [] } = req.body ?? {};
    if (typeof event !== 'string' || !event) return res.status(400).json({ error: 'emit needs an event name' });
    if (!Array.isArray(args)) return res.status(400).json({ error: 'emit args must be a list' });
    const nsp = service.io.of(namespace);
    nsp.emit(event, ...args);
    res.json({ sockets: nsp.sockets.size });
  });

  app.post('/reset', (_req, res) => {
    state.reset();
    res.json({ ok: true });
  });

  // Control calls of route modules (each a function that adds its routes to this app).
  for (const add of service.controlRoutes ?? []) add(app);

  app.use((_req, res) => res.status(404).json({ error: 'no such control call' }));
  // express.json reports a malformed body through here.
  app.use((err, _req, res, _next) => res.status(err.status ?? 500).json({ error: err.message }));
  return app;
}
