// The service as the page engine's frame meets it: a session cookie that the web-app hosts
// set for the whole service domain, and on the API host the procedures the frame calls,
// each behind that cookie, with CORS for the two web-app origins (credentials allowed, the
// exact origin echoed, preflights answered). Errors have the service's form
// {error: {code, message}}; control rules make any of them fail, answer oddly or not at all.
import crypto from 'node:crypto';
import { SERVICE_DOMAIN } from '../hosts.mjs';

export const SESSION_COOKIE = 'tavo_session';

export const ACCOUNT_ID = '3f1c9a52-7d4e-4b8a-9c61-2e5f7a8b9c0d';
const TEMPLATE_IDS = [
  '0b6e2f1a-4c3d-4e5f-8a9b-1c2d3e4f5a6b',
  '1c7f3a2b-5d4e-4f6a-9b0c-2d3e4f5a6b7c',
  '2d8a4b3c-6e5f-4a7b-8c1d-3e4f5a6b7c8d',
];

function unauthorized(res) {
  res.status(401).json({ error: { code: 'UNAUTHORIZED', message: 'Authentication required' } });
}

function cookies(req) {
  const found = {};
  for (const part of String(req.headers.cookie ?? '').split(';')) {
    const at = part.indexOf('=');
    if (at > 0) found[part.slice(0, at).trim()] = part.slice(at + 1).trim();
  }
  return found;
}

function marker(json, body) {
  return `<!-- tavo:dictation ${JSON.stringify(json)} -->\n${body}`;
}

// Two pages, so the engine's paging is exercised; the unmarked template is not a dictation one.
const TEMPLATE_PAGES = [
  {
    items: [
      { public_id: TEMPLATE_IDS[0], name: 'Chest X-ray', headers: ['Findings', 'Impression'],
        optionalText: marker({ v: 1, aliases: ['CXR', 'chest film'] }, 'Findings: [lungs]\nImpression: [impression]'),
        isDefault: true, createdAt: '2024-03-01T09:00:00Z' },
      { public_id: TEMPLATE_IDS[1], name: 'Visit letter', headers: [], optionalText: null, isDefault: false,
        createdAt: '2024-03-02T09:00:00Z' },
    ],
    nextCursor: TEMPLATE_IDS[2],
  },
  {
    items: [
      { public_id: TEMPLATE_IDS[2], name: 'SOAP note', headers: ['Subjective', 'Objective', 'Assessment', 'Plan'],
        optionalText: marker({ v: 1, source: 'conversation', rules: 'Keep it short.' }, 'S: []\nO: []\nA: []\nP: []'),
        isDefault: false, createdAt: '2024-03-03T09:00:00Z' },
    ],
    nextCursor: null,
  },
];

export default function register(service) {
  const sessions = new Set();
  const webAppOrigins = new Set(Object.keys(service.webAppHosts).map((host) => `https://${host}`));

  // A page of the web app signs its visitor in: the session cookie for the whole domain.
  for (const host of Object.keys(service.webAppHosts)) {
    service.host(host).use((req, res, next) => {
      if (req.method === 'GET' && !sessions.has(cookies(req)[SESSION_COOKIE])) {
        const token = crypto.randomBytes(18).toString('base64url');
        sessions.add(token);
        res.append('Set-Cookie', `${SESSION_COOKIE}=${token}; Domain=${SERVICE_DOMAIN}; Path=/; Secure; HttpOnly; SameSite=Lax`);
      }
      next();
    });
  }

  const api = service.host(service.apiHost);
  const cors = (req, res, next) => {
    const origin = req.headers.origin;
    if (typeof origin === 'string' && webAppOrigins.has(origin)) {
      res.setHeader('Access-Control-Allow-Origin', origin);
      res.setHeader('Access-Control-Allow-Credentials', 'true');
      res.append('Vary', 'Origin');
      if (req.method === 'OPTIONS' && req.headers['access-control-request-method']) {
        res.setHeader('Access-Control-Allow-Methods', 'GET, POST, PUT, PATCH, DELETE');
        res.setHeader('Access-Control-Allow-Headers', req.headers['access-control-request-headers'] ?? 'Content-Type');
        res.setHeader('Access-Control-Max-Age', '600');
        return res.status(204).end();
      }
    }
    return next();
  };
  api.use(cors);

  const signedIn = (req, res, next) => (sessions.has(cookies(req)[SESSION_COOKIE]) ? next() : unauthorized(res));
  // Route modules loaded before this one put the same two in front of their API routes.
  service.apiGate = { cors, signedIn };
  // Whether a request carries a signed-in session (the visit hook's set-up answers it).
  service.sessionOf = (req) => sessions.has(cookies(req)[SESSION_COOKIE]);

  // Read without cookies by the engine's maintenance watch.
  api.get('/api/v2/maintenance', (_req, res) => res.json({ enabled: false }));

  // The account a test may change through the control interface (PUT /account).
  const freshAccount = () => ({
    email: 'clinician@tavo.test',
    public_id: ACCOUNT_ID,
    earlyAccess: ['desktop-visit', 'emr-assist-learn'],
    preferences: { transcriptionLanguageId: 1, dictationStyle: 'smart' },
  });
  service.account = freshAccount();
  api.get('/api/v2/me', signedIn, (_req, res) => res.json(service.account));
  api.patch('/api/v2/me/preferences', signedIn, (req, res) => {
    const body = req.jsonBody && typeof req.jsonBody === 'object' && !Array.isArray(req.jsonBody) ? req.jsonBody : {};
    service.account.preferences = { ...service.account.preferences, ...body };
    res.json({ preferences: service.account.preferences });
  });
  (service.controlRoutes ??= []).push((app) => {
    app.put('/account', (req, res) => {
      const body = req.body;
      if (body === null || typeof body !== 'object' || Array.isArray(body)) {
        return res.status(400).json({ error: 'the account must be a JSON object' });
      }
      service.account = { ...freshAccount(), ...body };
      return res.json(service.account);
    });
    app.delete('/account', (_req, res) => {
      service.account = freshAccount();
      res.json(service.account);
    });
  });

  api.get('/api/v2/templates', signedIn, (req, res) => {
    const page = req.query.cursor === TEMPLATE_IDS[2] ? 1 : 0;
    res.json(TEMPLATE_PAGES[page]);
  });
  api.get('/api/v2/settings/options', signedIn, (_req, res) => res.json({
    visitRetentionPeriods: [{ id: 1, label: '30 days', value: 30 }],
    transcriptionLanguages: [{ id: 1, name: 'English', code: 'eng' }, { id: 2, name: 'French', code: 'fra' }],
    styles: [{ id: 1, label: 'Smart' }],
    formats: [{ id: 1, label: 'Paragraphs' }],
  }));
  api.get('/api/v2/macros', signedIn, (_req, res) => res.json({
    items: [{ public_id: TEMPLATE_IDS[0], name: 'Normal chest', section: null, details: 'Lungs are clear.' }],
  }));
  api.post('/api/v2/selection-edits', signedIn, (req, res) => res.json({
    text: String(req.body?.text ?? ''), changed: false, blocked: false, facts: [], durationMilliseconds: 3,
  }));
  api.post('/api/v2/dictation-reports', signedIn, (req, res) => res.json({
    report: `${req.body?.template ?? ''}\n${req.body?.dictation ?? ''}`.trim(),
    changedLines: [0],
    guard: { pass: true, missing: [], unexpected: [], duplicated: [], format: false, notStated: [] },
    route: 'primary',
    model: 'stand-in',
    durationMilliseconds: 12,
  }));
  api.post('/api/v2/dictation-translations', signedIn, (req, res) => res.json({
    text: String(req.body?.text ?? ''), translated: false, language: req.body?.language ?? null, durationMilliseconds: 4,
  }));
  api.post('/api/v2/dictated-reports', signedIn, (_req, res) => res.status(201).json({ public_id: crypto.randomUUID() }));
  api.put('/api/v2/dictated-reports/:id', signedIn, (req, res) => res.json({ public_id: req.params.id }));
  // The real-time token and the transcription routes are in transcription.mjs.
}
