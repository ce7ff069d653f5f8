// The dictation channel as a test drives it, without the real engine:
//  - a scripted engine page on the web-app hosts (control: POST /ptt/scripted {on}) that
//    defines its own `window.__tavoPtt` before the desktop installs the engine (so the engine
//    stays away; also always at /__ptt/engine), hands every command to the stand-in in order and sends each event a test
//    queues through the app command `ptt_event`;
//  - a relay for the ordinary web-app page (POST /ptt/relay {on}) that sends queued events the
//    same way while the real engine runs, so journeys can report an account;
//  - a page on another service subdomain (www) whose `__tavoPtt` only records what reaches it.
// Control: GET /ptt/commands [?host=], GET /ptt/pages, POST /ptt/events (one event or a list),
// GET /ptt/sent (events handed to ptt_event with their answers), DELETE /ptt (forget all).
import { SERVICE_DOMAIN } from '../hosts.mjs';

export const RECORDER_HOST = `www.${SERVICE_DOMAIN}`;
export const RECORDER_PATH = '/__ptt/recorder';
export const SCRIPTED_PATH = '/__ptt/engine';

// The page side shared by the scripted page and the recorder: commands leave in the order
// they came, one request at a time; queued events are fetched and invoked in order.
function channelScript({ relayEvents }) {
  return `
(() => {
  const outbox = [];
  let sending = false;
  let seq = 0;
  async function flush() {
    if (sending) return;
    sending = true;
    while (outbox.length) {
      const batch = outbox.splice(0, outbox.length);
      try {
        await fetch('/__ptt/commands', { method: 'POST', headers: { 'content-type': 'application/json' },
          body: JSON.stringify(batch) });
      } catch (err) {
        outbox.unshift(...batch);
        await new Promise((r) => setTimeout(r, 200));
      }
    }
    sending = false;
  }
  // Whether every command has reached the stand-in (a probe waits for it before it leaves).
  window.__pttDelivered = () => outbox.length === 0 && !sending;
  const record = (command) => {
    // The round-trip benchmark's command comes straight back as an event no handler knows.
    if (command && command.type === 'probeEcho') {
      window.__tavoIpc.invoke('ptt_event', { event: { type: 'probeEcho', n: command.n } });
      return;
    }
    outbox.push({ seq: seq++, command });
    flush();
  };
  ${relayEvents ? '' : `Object.defineProperty(window, '__tavoPtt', {
    value: Object.freeze({ version: 1, command: record }), writable: false, configurable: false });`}
  fetch('/__ptt/hello', { method: 'POST', headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ href: location.href, relay: ${relayEvents} }) });
  async function relay() {
    for (;;) {
      let events = [];
      try {
        const res = await fetch('/__ptt/next-events', { cache: 'no-store' });
        events = await res.json();
      } catch (err) {
        await new Promise((r) => setTimeout(r, 200));
        continue;
      }
      for (const event of events) {
        let answer;
        try {
          answer = { ok: true, reply: await window.__tavoIpc.invoke('ptt_event', { event }) };
        } catch (err) {
          answer = { ok: false, error: String(err) };
        }
        await fetch('/__ptt/sent', { method: 'POST', headers: { 'content-type': 'application/json' },
          body: JSON.stringify({ event, answer }) });
      }
    }
  }
  if (location.hostname !== '${RECORDER_HOST}') relay();
})();
`;
}

function page(title, script) {
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>${title}</title>
<script>${script}</script>
</head>
<body><h1>${title}</h1></body>
</html>
`;
}

export default function register(service) {
  const ptt = {
    scripted: false,
    relay: false,
    commands: [], // {host, seq, command, at}
    pages: [], // {host, href, relay}
    queued: [], // events not yet fetched by a page
    waiting: [], // long polls of pages waiting for events
    sent: [], // {host, event, answer}
  };
  const hostOf = (req) => req.hostname;

  const handOut = () => {
    while (ptt.queued.length && ptt.waiting.length) {
      const res = ptt.waiting.shift();
      if (res.writableEnded || res.destroyed) continue;
      res.json(ptt.queued.splice(0, ptt.queued.length));
    }
  };

  const pageHosts = [...Object.keys(service.webAppHosts), RECORDER_HOST];
  for (const host of pageHosts) {
    const router = service.host(host);
    router.post('/__ptt/commands', (req, res) => {
      const batch = Array.isArray(req.body) ? req.body : [];
      for (const item of batch) ptt.commands.push({ host: hostOf(req), seq: item?.seq, command: item?.command, at: Date.now() });
      res.json({ ok: true });
    });
    router.post('/__ptt/hello', (req, res) => {
      ptt.pages.push({ host: hostOf(req), href: req.body?.href ?? null, relay: req.body?.relay === true });
      res.json({ ok: true });
    });
  }
  for (const host of Object.keys(service.webAppHosts)) {
    const router = service.host(host);
    router.get('/__ptt/next-events', (req, res) => {
      ptt.waiting.push(res);
      // An empty answer now and then, so a page that went away frees its slot.
      const timer = setTimeout(() => {
        const at = ptt.waiting.indexOf(res);
        if (at >= 0) ptt.waiting.splice(at, 1);
        if (!res.writableEnded) res.json([]);
      }, 20000);
      res.on('close', () => {
        clearTimeout(timer);
        const at = ptt.waiting.indexOf(res);
        if (at >= 0) ptt.waiting.splice(at, 1);
      });
      handOut();
    });
    router.post('/__ptt/sent', (req, res) => {
      ptt.sent.push({ host: hostOf(req), event: req.body?.event, answer: req.body?.answer });
      res.json({ ok: true });
    });
    router.get('/__ptt/relay.js', (_req, res) => {
      res.type('application/javascript').send(channelScript({ relayEvents: true }));
    });
    // The scripted engine page in place of every page of the web app while it is on, and
    // always at /__ptt/engine.
    router.get(/.*/, (req, res, next) => {
      const always = req.path === SCRIPTED_PATH;
      if (!always && (!ptt.scripted || req.path.startsWith('/__ptt/') || req.path === '/favicon.ico')) return next();
      res.type('html').send(page('TAVO (scripted engine)', channelScript({ relayEvents: false })));
      return undefined;
    });
  }
  service.host(RECORDER_HOST).get(RECORDER_PATH, (_req, res) => {
    res.type('html').send(page('Another TAVO site', channelScript({ relayEvents: false })));
  });

  // The ordinary web-app page loads the relay while it is on.
  const previousHead = service.webAppHead;
  service.webAppHead = () => (previousHead?.() ?? '') + (ptt.relay ? '<script src="/__ptt/relay.js"></script>' : '');

  (service.controlRoutes ??= []).push((app) => {
    app.post('/ptt/scripted', (req, res) => {
      ptt.scripted = req.body?.on !== false;
      res.json({ scripted: ptt.scripted });
    });
    app.post('/ptt/relay', (req, res) => {
      ptt.relay = req.body?.on !== false;
      res.json({ relay: ptt.relay });
    });
    app.get('/ptt/commands', (req, res) => {
      const host = typeof req.query.host === 'string' ? req.query.host : null;
      // In arrival order: each page sends one batch at a time.
      res.json(ptt.commands.filter((c) => !host || c.host === host));
    });
    app.get('/ptt/pages', (_req, res) => res.json(ptt.pages));
    app.get('/ptt/sent', (_req, res) => res.json(ptt.sent));
    app.post('/ptt/events', (req, res) => {
      const events = Array.isArray(req.body) ? req.body : [req.body];
      ptt.queued.push(...events);
      handOut();
      res.json({ queued: ptt.queued.length, pages: ptt.waiting.length });
    });
    app.delete('/ptt', (_req, res) => {
      Object.assign(ptt, { scripted: false, relay: false, commands: [], pages: [], queued: [], sent: [] });
      res.json({ ok: true });
    });
  });
}
