// Local stand-in of the TAVO service: HTTPS (and Socket.IO) on one port for every
// test host, and a plain-HTTP control interface on loopback.
//
//   node server.mjs --cert server.pem --key server.key [--port 443] [--control-port 7070]
//
// Routes live in routes/*.mjs; each module's default export receives the service
// object below and adds what it needs:
//   service.host('api.tavo.test').get('/api/v2/thing', handler)  express routes per host
//   service.fallback(host, handler)   answers what no route of that host took
//   service.namespace('/name')        a Socket.IO namespace whose traffic is recorded
//   service.server, service.closers   the HTTPS server (for more Socket.IO paths) and what
//                                     must be closed with it
// Request bodies arrive as req.rawBody (Buffer) and, for JSON, as req.body.
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import express from 'express';
import { Server as SocketServer } from 'socket.io';
import { controlApp } from './lib/control.mjs';
import { ruleAnswers, ServiceState } from './lib/state.mjs';
import { ALL_HOSTS, API_HOST, WEB_APP_HOSTS } from './hosts.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// A rule's delay ends early when the client goes away or the service closes,
// so a long delay never keeps the process alive.
const pendingDelays = new Set();

function delay(ms, res) {
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer);
      pendingDelays.delete(done);
      res.off('close', done);
      resolve();
    };
    const timer = setTimeout(done, ms);
    pendingDelays.add(done);
    res.once('close', done);
  });
}

function readBody(req, res, next) {
  const chunks = [];
  req.on('data', (c) => chunks.push(c));
  req.on('end', () => {
    req.rawBody = Buffer.concat(chunks);
    req.jsonBody = null;
    req.body = undefined;
    const type = String(req.headers['content-type'] ?? '');
    if (req.rawBody.length && /\bjson\b/i.test(type)) {
      try {
        req.jsonBody = JSON.parse(req.rawBody.toString('utf8'));
        req.body = req.jsonBody;
      } catch {
        // Kept as text: a route may want to see exactly what a client got wrong.
        req.body = req.rawBody.toString('utf8');
      }
    } else if (req.rawBody.length) {
      req.body = req.rawBody.toString('utf8');
    }
    next();
  });
  req.on('error', next);
}

async function applyRule(rule, req, res, next) {
  if (rule.delayMs) await delay(rule.delayMs, res);
  if (res.destroyed || res.writableEnded) return undefined;
  if (!ruleAnswers(rule)) return next();
  if (rule.drop) {
    req.socket.destroy();
    return undefined;
  }
  res.status(rule.status ?? 200);
  for (const [name, value] of Object.entries(rule.headers ?? {})) res.setHeader(name, value);
  if ('json' in rule) {
    res.type(rule.contentType ?? 'application/json').send(JSON.stringify(rule.json));
  } else if ('bodyBase64' in rule) {
    res.type(rule.contentType ?? 'application/octet-stream').send(Buffer.from(rule.bodyBase64, 'base64'));
  } else if ('body' in rule) {
    res.type(rule.contentType ?? 'text/plain').send(rule.body);
  } else {
    res.end();
  }
  return undefined;
}

function recordSockets(service, nsp) {
  nsp.on('connection', (socket) => {
    const namespace = socket.nsp.name;
    service.state.recordEvent({
      type: 'connect',
      namespace,
      socket: socket.id,
      host: String(socket.handshake.headers.host ?? '').replace(/:\d+$/, ''),
      query: { ...socket.handshake.query },
      auth: socket.handshake.auth,
      headers: { ...socket.handshake.headers },
    });
    socket.onAny((event, ...args) => {
      service.state.recordEvent({ type: 'message', namespace, socket: socket.id, event, args });
    });
    socket.on('disconnect', (reason) => {
      service.state.recordEvent({ type: 'disconnect', namespace, socket: socket.id, reason });
    });
  });
  return nsp;
}

async function loadRoutes(service, dir) {
  const files = fs.readdirSync(dir).filter((f) => f.endsWith('.mjs')).sort();
  for (const file of files) {
    const mod = await import(pathToFileURL(path.join(dir, file)).href);
    if (typeof mod.default !== 'function') {
      throw new Error(`route module ${file} has no default export to register its routes`);
    }
    await mod.default(service);
  }
}

export async function startService({ cert, key, port = 443, controlPort = 7070, controlHost = '127.0.0.1',
  routesDir = path.join(here, 'routes') } = {}) {
  const state = new ServiceState();
  const app = express();
  app.disable('x-powered-by');
  app.set('etag', false);
  const server = https.createServer({ cert, key }, app);
  const io = new SocketServer(server, { cors: { origin: true, credentials: true } });

  const hostRouters = new Map();
  const fallbacks = new Map();
  const service = {
    state,
    io,
    server,
    closers: [],
    hosts: ALL_HOSTS,
    webAppHosts: WEB_APP_HOSTS,
    apiHost: API_HOST,
    host(name) {
      const key = name.toLowerCase();
      if (!hostRouters.has(key)) hostRouters.set(key, express.Router());
      return hostRouters.get(key);
    },
    fallback(name, handler) {
      fallbacks.set(name.toLowerCase(), handler);
    },
    namespace(name) {
      return recordSockets(service, io.of(name));
    },
  };
  // Any namespace no route module claimed is still accepted and recorded.
  recordSockets(service, io.of(/^\/.*/));

  app.use(readBody);
  app.use((req, res, next) => {
    const entry = state.recordRequest(req);
    res.on('finish', () => {
      entry.status = res.statusCode;
    });
    res.on('close', () => {
      if (entry.status === null) entry.status = res.writableFinished ? res.statusCode : 'dropped';
    });
    const rule = state.takeRule({ host: entry.host, method: entry.method, path: entry.path });
    if (!rule) return next();
    entry.rule = rule.id;
    applyRule(rule, req, res, next).catch(next);
    return undefined;
  });
  app.use((req, res, next) => {
    const router = hostRouters.get(req.hostname);
    if (!router) return next();
    return router(req, res, next);
  });
  app.use((req, res, next) => {
    const handler = fallbacks.get(req.hostname);
    if (!handler) return next();
    return handler(req, res, next);
  });
  app.use((req, res) => {
    const known = ALL_HOSTS.includes(req.hostname);
    res.status(404).json({ error: known ? 'not found' : `no such host: ${req.hostname}` });
  });
  app.use((err, _req, res, _next) => {
    res.status(500).json({ error: String(err?.message ?? err) });
  });

  await loadRoutes(service, routesDir);

  const control = http.createServer(controlApp(service));
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, () => resolve());
  });
  await new Promise((resolve, reject) => {
    control.once('error', reject);
    control.listen(controlPort, controlHost, () => resolve());
  });

  return {
    service,
    port: server.address().port,
    controlPort: control.address().port,
    async close() {
      for (const done of [...pendingDelays]) done();
      for (const close of service.closers) close();
      io.close();
      server.closeAllConnections?.();
      control.closeAllConnections?.();
      await Promise.all([
        new Promise((resolve) => server.close(() => resolve())),
        new Promise((resolve) => control.close(() => resolve())),
      ]);
    },
  };
}

async function main() {
  const { values } = parseArgs({
    options: {
      cert: { type: 'string' },
      key: { type: 'string' },
      port: { type: 'string', default: '443' },
      'control-port': { type: 'string', default: '7070' },
    },
  });
  if (!values.cert || !values.key) {
    process.stderr.write('usage: server.mjs --cert FILE --key FILE [--port N] [--control-port N]\n');
    process.exit(2);
  }
  const running = await startService({
    cert: fs.readFileSync(values.cert),
    key: fs.readFileSync(values.key),
    port: Number(values.port),
    controlPort: Number(values['control-port']),
  });
  process.stdout.write(`tavo-test-service: https on ${running.port}, control on 127.0.0.1:${running.controlPort}\n`);
  const stop = () => running.close().then(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  main().catch((err) => {
    process.stderr.write(`tavo-test-service: ${err?.stack ?? err}\n`);
    process.exit(1);
  });
}
