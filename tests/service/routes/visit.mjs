// The web application's visit recorder as a stand-in (request bodies come parsed by the server): a script on the web-app pages that
// installs `window.__tavoDesktopVisit` (a plain page property, version 1, the ten
// operations) when the control interface says so, records what it is given as 16-bit PCM
// WAV through an AudioWorklet, and files each stopped visit under a lower-case v4 UUID where
// the Send to EMR visit routes read it.
//
// Control calls (plain HTTP, see lib/control.mjs):
//   PUT    /visit/hook     {install: "load" | "late" | "never" | "v2", lateMs?, uploads?, notes?,
//                          reject? {op: {name?, message?}}, language?, consent?, templates?,
//                          noteLanguages?, never? [op]} — the run's script; uploads and notes are
//                          lists whose last entry repeats, "{visitId}" in them stands for the
//                          filed visit
//   GET    /visit/calls    every hook call with its arguments, in order
//   GET    /visit/visits   the filed visits {visitId, capture, template, consent, examination,
//                          rate, samples, bytes}
//   GET    /visit/wav/:id  a filed visit's WAV
//   DELETE /visit          back to no hook
import { randomUUID } from 'node:crypto';
import { writeWav } from '../lib/audio-match.mjs';

const SCRIPT_PATH = '/__visit/hook.js';
const WORKLET_PATH = '/__visit/worklet.js';

function defaults() {
  return {
    config: { install: 'never' },
    calls: [],
    visits: [],
    wavs: new Map(),
  };
}

const TEMPLATES = [
  { value: 'soap', name: 'SOAP note', group: 'Notes' },
  { value: 'referral', name: 'Referral letter', group: 'Letters' },
];
const NOTE_LANGUAGES = [{ id: 1, label: 'English' }, { id: 2, label: 'Deutsch' }];

const WORKLET = `class TavoVisitRecorder extends AudioWorkletProcessor {
  process(inputs) {
    const channel = inputs[0] && inputs[0][0];
    if (channel && channel.length) this.port.postMessage(channel.slice(0));
    return true;
  }
}
registerProcessor('tavo-visit-recorder', TavoVisitRecorder);
`;

// Runs in the web-app page. Every call is reported to the stand-in before it is answered.
function hookScript(config) {
  return `(() => {
  const config = ${JSON.stringify(config)};
  const report = (op, args) => fetch('/__visit/call', {
    method: 'POST', headers: {'content-type': 'application/json'}, credentials: 'same-origin',
    body: JSON.stringify({op, args}),
  }).catch(() => undefined);
  const failing = (op) => config.reject && config.reject[op];
  const rejection = (op) => Object.assign(new Error(failing(op).message || op + ' failed'), {name: failing(op).name || 'Error'});
  const never = (op) => Array.isArray(config.never) && config.never.includes(op);
  if (config.language) { try { localStorage.setItem('i18nextLng', config.language); } catch {} }
  const script = (list) => { let at = 0; return () => { const v = list[Math.min(at, list.length - 1)]; at += 1; return v; }; };
  const nextUpload = script(config.uploads || [{state: 'done', visitId: '{visitId}'}]);
  const nextNote = script(config.notes || [{ready: true, verifyCount: 0, text: 'S: Cough for three days.', title: 'Visit'}]);
  const fill = (value, visitId) => JSON.parse(JSON.stringify(value).split('{visitId}').join(visitId || ''));
  const captures = new Map();
  let nextCapture = 1;
  let filed = null;
  const seen = (args) => args.map((a) => (a && typeof a === 'object' && typeof a.getTracks === 'function') ? '[stream]'
    : (a && typeof a === 'object') ? Object.fromEntries(Object.entries(a).map(([k, v]) => [k, v && typeof v.getTracks === 'function' ? '[stream]' : v])) : a);
  const op = (name, body) => (...args) => {
    report(name, seen(args));
    if (never(name)) return new Promise(() => undefined);
    if (failing(name)) return Promise.reject(rejection(name));
    return body(...args);
  };
  async function record(stream) {
    const context = new AudioContext();
    await context.resume();
    await context.audioWorklet.addModule('${WORKLET_PATH}');
    const node = new AudioWorkletNode(context, 'tavo-visit-recorder');
    const chunks = [];
    let paused = false;
    node.port.onmessage = (e) => { if (!paused) chunks.push(e.data); };
    const source = context.createMediaStreamSource(stream);
    source.connect(node);
    const quiet = context.createGain();
    quiet.gain.value = 0;
    node.connect(quiet).connect(context.destination);
    return {
      rate: context.sampleRate, chunks, stream, context,
      pause() { paused = true; }, resume() { paused = false; },
      async end() { source.disconnect(); await context.close().catch(() => undefined); },
    };
  }
  function pcmOf(chunks) {
    let n = 0; for (const c of chunks) n += c.length;
    const out = new Int16Array(n); let at = 0;
    for (const c of chunks) for (let i = 0; i < c.length; i++) { const v = Math.max(-1, Math.min(1, c[i])); out[at++] = v < 0 ? v * 32768 : v * 32767; }
    return out;
  }
  const base64 = (int16) => { const bytes = new Uint8Array(int16.buffer); let s = ''; for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000)); return btoa(s); };
  const hook = {
    version: config.install === 'v2' ? 2 : 1,
    setup: op('setup', async () => {
      const answer = await (await fetch('/__visit/setup', {credentials: 'same-origin'})).json();
      let devices = [];
      try { devices = await navigator.mediaDevices.enumerateDevices(); } catch {}
      answer.microphones = devices.filter((d) => d.kind === 'audioinput' && d.deviceId && d.deviceId !== 'default' && d.deviceId !== 'communications').map((d) => ({id: d.deviceId, label: d.label || 'Microphone'}));
      answer.microphone = null;
      return answer;
    }),
    setMicrophone: op('setMicrophone', () => undefined),
    setNoteLanguage: op('setNoteLanguage', async (id) => (config.noteLanguages || ${JSON.stringify(NOTE_LANGUAGES)}).some((l) => l.id === id)),
    start: op('start', async (options) => {
      let stream = options && options.stream;
      if (!stream) {
        const audio = options && options.microphone ? {deviceId: {exact: options.microphone}} : true;
        stream = await navigator.mediaDevices.getUserMedia({audio});
      }
      const id = 'capture-' + nextCapture++;
      captures.set(id, await record(stream));
      return {id, stream, fellBack: false};
    }),
    pause: op('pause', (id) => { captures.get(id)?.pause(); }),
    resume: op('resume', (id) => { captures.get(id)?.resume(); }),
    discard: op('discard', async (id) => { const c = captures.get(id); captures.delete(id); await c?.end(); }),
    stop: op('stop', async (id, options) => {
      const c = captures.get(id);
      if (!c) throw new Error('no such capture');
      captures.delete(id);
      await c.end();
      const pcm = pcmOf(c.chunks);
      const res = await fetch('/__visit/file', {
        method: 'POST', headers: {'content-type': 'application/json'}, credentials: 'same-origin',
        body: JSON.stringify({capture: id, options, rate: Math.round(c.rate), pcm: base64(pcm)}),
      });
      if (!res.ok) throw new Error('storage');
      filed = (await res.json()).visitId;
    }),
    upload: (id) => { report('upload', [id]); return fill(nextUpload(), filed); },
    note: op('note', async (visitId) => {
      const next = fill(nextNote(), visitId);
      if (next && next.reject) throw new Error(next.reject);
      return next;
    }),
  };
  const install = () => { window.__tavoDesktopVisit = hook; };
  if (config.install === 'late') setTimeout(install, config.lateMs || 3500);
  else install();
})();
`;
}

export default function register(service) {
  let visit = defaults();
  service.visit = { get state() { return visit; } };

  const previousHead = service.webAppHead;
  service.webAppHead = () =>
    (previousHead?.() ?? '') + (visit.config.install === 'never' ? '' : `<script src="${SCRIPT_PATH}"></script>`);

  for (const host of Object.keys(service.webAppHosts)) {
    const router = service.host(host);
    router.get(SCRIPT_PATH, (_req, res) => res.type('application/javascript').send(hookScript(visit.config)));
    router.get(WORKLET_PATH, (_req, res) => res.type('application/javascript').send(WORKLET));
    router.get('/__visit/setup', (req, res) => {
      const signedIn = service.sessionOf?.(req) ?? false;
      res.json({
        signedIn,
        templates: visit.config.templates ?? TEMPLATES,
        template: (visit.config.templates ?? TEMPLATES)[0]?.value ?? null,
        noteLanguages: visit.config.noteLanguages ?? NOTE_LANGUAGES,
        noteLanguage: (visit.config.noteLanguages ?? NOTE_LANGUAGES)[0]?.id ?? null,
        consent: visit.config.consent ?? true,
      });
    });
    router.post('/__visit/call', (req, res) => {
      visit.calls.push({ op: String(req.body?.op ?? ''), args: Array.isArray(req.body?.args) ? req.body.args : [] });
      res.json({ ok: true });
    });
    router.post('/__visit/file', (req, res) => {
      const { capture, options, rate, pcm } = req.body ?? {};
      if (typeof pcm !== 'string' || !Number.isInteger(rate) || rate <= 0) return res.status(400).json({ error: 'bad visit' });
      const bytes = Buffer.from(pcm, 'base64');
      const samples = new Int16Array(bytes.buffer, bytes.byteOffset, Math.floor(bytes.length / 2));
      const visitId = randomUUID();
      const wav = writeWav(samples, rate);
      visit.wavs.set(visitId, wav);
      visit.visits.push({
        visitId, capture, template: options?.template ?? null, consent: options?.consent ?? null,
        examination: options?.examination ?? null, rate, samples: samples.length, bytes: wav.length,
      });
      // Where the Send to EMR run reads a finished visit.
      const note = visit.config.notes?.find((n) => n && n.ready)?.text ?? 'S: Cough for three days.';
      const scenario = service.emr?.scenario;
      if (scenario) {
        scenario.visits.set(visitId, { status: 'Ready', result: note });
        scenario.list = { items: [{ public_id: visitId, status: 'Ready', title: 'Visit', createdAt: new Date().toISOString() }, ...(scenario.list?.items ?? [])] };
      }
      return res.json({ visitId });
    });
  }

  (service.controlRoutes ??= []).push((app) => {
    app.put('/visit/hook', (req, res) => {
      const body = req.body && typeof req.body === 'object' ? req.body : {};
      const install = ['load', 'late', 'never', 'v2'].includes(body.install) ? body.install : 'load';
      visit.config = { ...body, install };
      visit.calls = [];
      res.json(visit.config);
    });
    app.get('/visit/calls', (_req, res) => res.json(visit.calls));
    app.get('/visit/visits', (_req, res) => res.json(visit.visits));
    app.get('/visit/wav/:id', (req, res) => {
      const wav = visit.wavs.get(req.params.id);
      if (!wav) return res.status(404).json({ error: 'no such visit' });
      return res.type('audio/wav').send(wav);
    });
    app.delete('/visit', (_req, res) => {
      visit = defaults();
      res.json({ ok: true });
    });
  });
}
