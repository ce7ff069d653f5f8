// The service's real-time transcription as a dictation meets it: the one-use
// token and the route reservation on the API host, and Socket.IO on the two slot
// paths and the default path. Each connection is checked against what the page
// engine must send and answers by its plan: a script, or the registered
// utterance its audio matches. The control interface shows every connection.
import http from 'node:http';
import express from 'express';
import { Server as SocketServer } from 'socket.io';
import { envelope, int16FromLittleEndian, matchScore, writeWav } from '../lib/audio-match.mjs';
import { CAPTURE_RATE, DEFAULT_PATH, SLOT_PATHS, Transcription } from '../lib/transcription.mjs';

function checkStart(payload, accountEmail) {
  const faults = [];
  if (payload === null || typeof payload !== 'object' || Array.isArray(payload)) return ['audio:start without an object'];
  const { inputLanguage, transcriptionProvider, postProcessing } = payload;
  if (typeof inputLanguage !== 'string' || inputLanguage === '') faults.push('audio:start without inputLanguage');
  const provider = inputLanguage === 'eng' ? 'deepgram' : 'openai';
  if (transcriptionProvider !== provider) {
    faults.push(`audio:start asks provider ${JSON.stringify(transcriptionProvider)} for ${JSON.stringify(inputLanguage)}, not ${provider}`);
  }
  if (postProcessing !== false) faults.push('audio:start postProcessing must be false');
  if ('userEmail' in payload) {
    if (typeof payload.userEmail !== 'string' || payload.userEmail === '') faults.push('audio:start sends an empty userEmail');
    else if (accountEmail && payload.userEmail !== accountEmail) faults.push('audio:start userEmail is not the account\'s');
  } else if (accountEmail) {
    faults.push('audio:start without the known userEmail');
  }
  const known = new Set(['inputLanguage', 'userEmail', 'transcriptionProvider', 'postProcessing']);
  for (const key of Object.keys(payload)) if (!known.has(key)) faults.push(`audio:start has an unknown field ${key}`);
  return faults;
}

// Requests and upgrades whose path is exactly one of the paths go to that
// path's server alone; everything else to the listeners there were before.
function routeByExactPath(server, byPath) {
  for (const event of ['request', 'upgrade']) {
    const before = server.listeners(event);
    server.removeAllListeners(event);
    server.on(event, (req, ...rest) => {
      const own = byPath.get(String(req.url ?? '').split('?')[0]);
      if (own) own.emit(event, req, ...rest);
      else for (const listener of before) listener.call(server, req, ...rest);
    });
  }
}

export default function register(service) {
  const transcription = new Transcription();
  let clockOffsetMs = 0;
  const now = () => Date.now() + clockOffsetMs;
  service.transcription = transcription;

  // The session gate is the engine frame's (its module loads before this one; CORS is on the host).
  const api = service.host(service.apiHost);
  const { signedIn } = service.apiGate;
  api.post('/api/auth/realtime-token', signedIn, (_req, res) => res.json({ token: transcription.issueToken(now()) }));
  api.post('/api/v2/transcription-routes', signedIn, (_req, res) => res.json(transcription.reserve(now())));

  const origins = Object.keys(service.webAppHosts).map((host) => `https://${host}`);
  const servers = [];
  // engine.io claims requests by path prefix and upgrades in the order attached,
  // so "/socket" would take "/socket/a/…": each path gets a server of its own
  // that the HTTPS server hands exactly its path to.
  const byPath = new Map();
  for (const [path, slot] of [[DEFAULT_PATH, null], [SLOT_PATHS.a, 'a'], [SLOT_PATHS.b, 'b']]) {
    const own = http.createServer();
    byPath.set(path.endsWith('/') ? path : `${path}/`, own);
    const io = new SocketServer(own, {
      path,
      serveClient: false,
      cors: { origin: origins, credentials: true },
      // A chunk of 1.7 s is 80 kB; a whole minute must still pass.
      maxHttpBufferSize: 16 * 1024 * 1024,
    });
    servers.push(io);
    io.use((socket, next) => {
      const auth = socket.handshake.auth ?? {};
      const refused = transcription.takeToken(auth.nativeSessionToken, now())
        ?? transcription.checkReservation(auth.reservationId, slot, now());
      const connection = transcription.newConnection({
        path, slot, auth, origin: socket.handshake.headers.origin ?? null, refused,
      });
      if (refused) return next(new Error(refused));
      socket.data.connection = connection;
      return next();
    });
    io.on('connection', (socket) => serve(socket, socket.data.connection));
  }
  routeByExactPath(service.server, byPath);
  service.closers.push(() => {
    for (const io of servers) {
      io.disconnectSockets(true);
      io.engine.close();
    }
  });

  function serve(socket, connection) {
    const plan = transcription.takePlan();
    connection.plan = plan;
    const fault = (text) => connection.faults.push(text);
    const timers = new Set();
    const later = (run, ms) => {
      const timer = setTimeout(() => {
        timers.delete(timer);
        if (socket.connected) run();
      }, ms);
      timers.add(timer);
    };
    const run = (on, chunk) => {
      for (const step of plan.script ?? []) {
        if (step.on !== on || (on === 'chunk' && step.chunk !== chunk)) continue;
        if (step.disconnect) {
          connection.answered = 'disconnect';
          socket.disconnect(true);
          return;
        }
        socket.emit(...step.emit);
      }
    };

    socket.on('audio:start', (payload) => {
      if (connection.start !== null) return fault('a second audio:start');
      connection.start = payload;
      for (const text of checkStart(payload, service.account?.email ?? '')) fault(text);
      if (plan.ready === 'unavailable') {
        socket.emit('provider:unavailable');
      } else if (plan.ready === 'ready') {
        later(() => {
          connection.ready = true;
          socket.emit('provider:ready');
          run('ready');
        }, plan.readyDelayMs);
      }
      return undefined;
    });

    socket.on('audio:chunk', (payload) => {
      const n = connection.chunks.length + 1;
      const body = payload?.body;
      const isLast = payload?.isLast;
      if (!Buffer.isBuffer(body) || body.length % 2 !== 0) {
        fault(`chunk ${n}: body is not binary of even length`);
      }
      if (typeof isLast !== 'boolean') fault(`chunk ${n}: isLast is not true or false`);
      if (!connection.ready) fault(`chunk ${n} before provider:ready`);
      if (connection.chunks.some((c) => c.isLast)) fault(`chunk ${n} after the last one`);
      connection.chunks.push({ bytes: Buffer.isBuffer(body) ? body.length : null, isLast: isLast === true });
      if (Buffer.isBuffer(body)) connection.audio.push(int16FromLittleEndian(body.subarray(0, body.length & ~1)));
      run('chunk', n);
      if (isLast !== true || !socket.connected) return;
      if (plan.script) run('isLast');
      else answerByMatch();
    });

    function answerByMatch() {
      const received = new Int16Array(connection.audio.reduce((n, a) => n + a.length, 0));
      let at = 0;
      for (const part of connection.audio) {
        received.set(part, at);
        at += part.length;
      }
      const heard = envelope(received, CAPTURE_RATE);
      connection.scores = transcription.utterances.map((u) => ({ name: u.name, score: matchScore(heard, u.envelope) }));
      const best = connection.scores.reduce((a, b) => (b.score > (a?.score ?? -Infinity) ? b : a), null);
      const utterance = best && best.score >= transcription.threshold
        ? transcription.utterances.find((u) => u.name === best.name) : null;
      connection.answered = utterance ? utterance.name : null;
      for (const text of utterance?.segments ?? []) socket.emit('transcript:completed', { transcription: text });
      socket.emit('transcript:end', { rawTranscription: utterance ? utterance.raw : '' });
    }

    socket.onAny((event) => {
      if (event !== 'audio:start' && event !== 'audio:chunk') fault(`unexpected event ${event}`);
    });
    socket.on('disconnect', (reason) => {
      for (const timer of timers) clearTimeout(timer);
      connection.disconnected = reason;
    });
  }

  (service.controlRoutes ??= []).push((app) => {
    const control = express.Router();
    control.get('/transcription/connections', (_req, res) => {
      res.json(transcription.connections.map((c) => Transcription.describe(c)));
    });
    control.get('/transcription/connections/:id/audio.wav', (req, res) => {
      const connection = transcription.connections.find((c) => c.id === Number(req.params.id));
      if (!connection) return res.status(404).json({ error: 'no such connection' });
      const samples = new Int16Array(connection.audio.reduce((n, a) => n + a.length, 0));
      let at = 0;
      for (const part of connection.audio) {
        samples.set(part, at);
        at += part.length;
      }
      return res.type('audio/wav').send(writeWav(samples, CAPTURE_RATE));
    });
    // How the next connections answer, one plan each, in order.
    control.post('/transcription/plans', (req, res) => {
      try {
        res.json({ queued: transcription.addPlans(Array.isArray(req.body) ? req.body : [req.body]) });
      } catch (err) {
        res.status(400).json({ error: err.message });
      }
    });
    control.post('/transcription/utterances', (req, res) => {
      try {
        res.json({ utterances: transcription.addUtterance(req.body) });
      } catch (err) {
        res.status(400).json({ error: err.message });
      }
    });
    control.put('/transcription/threshold', (req, res) => {
      const value = req.body?.threshold;
      if (!(Number.isFinite(value) && value > 0 && value <= 1)) return res.status(400).json({ error: 'threshold must be in (0, 1]' });
      transcription.threshold = value;
      return res.json({ ok: true });
    });
    // Moves the stand-in's clock for tokens and reservations, to make them expire.
    control.put('/transcription/clock', (req, res) => {
      const value = req.body?.offsetMs;
      if (!Number.isFinite(value)) return res.status(400).json({ error: 'offsetMs must be a number' });
      clockOffsetMs = value;
      return res.json({ ok: true });
    });
    control.delete('/transcription', (_req, res) => {
      transcription.reset();
      clockOffsetMs = 0;
      res.json({ ok: true });
    });
    app.use(control);
  });
}
