// What the stand-in's real-time transcription remembers: the one-use tokens, the
// route reservations with their alternating slots, how the next connections
// answer (plans), the registered utterances and every connection's record.
import crypto from 'node:crypto';
import { MATCH_THRESHOLD, envelope, readWav } from './audio-match.mjs';

export const TOKEN_LIFE_MS = 60_000;
export const RESERVATION_LIFE_MS = 60_000;
export const SLOT_PATHS = Object.freeze({ a: '/socket/a/', b: '/socket/b/' });
export const DEFAULT_PATH = '/socket';
export const CAPTURE_RATE = 24_000;

const READY_MODES = new Set(['ready', 'unavailable', 'never']);
const SCRIPT_EVENTS = new Set(['transcript:completed', 'transcript:end', 'error', 'provider:ready', 'provider:unavailable']);

// A plan as a test sends it: {ready: "ready"|"unavailable"|"never", readyDelayMs,
// script: [{on: "ready"|"isLast"|"chunk", chunk (1-based, for "chunk"), emit: [event, payload] | disconnect: true}]}.
// Without a script the connection answers by matching its audio at isLast.
export function validatePlan(input) {
  if (input === null || typeof input !== 'object' || Array.isArray(input)) throw new Error('a plan must be a JSON object');
  for (const key of Object.keys(input)) {
    if (!['ready', 'readyDelayMs', 'script'].includes(key)) throw new Error(`unknown plan field "${key}"`);
  }
  const plan = { ready: input.ready ?? 'ready', readyDelayMs: input.readyDelayMs ?? 0, script: input.script ?? null };
  if (!READY_MODES.has(plan.ready)) throw new Error('plan field "ready" must be ready, unavailable or never');
  if (!(Number.isFinite(plan.readyDelayMs) && plan.readyDelayMs >= 0)) throw new Error('plan field "readyDelayMs" must be milliseconds');
  if (plan.script !== null) {
    if (!Array.isArray(plan.script)) throw new Error('plan field "script" must be a list');
    plan.script.forEach((step, i) => {
      const where = `script step ${i + 1}`;
      if (step === null || typeof step !== 'object') throw new Error(`${where} must be an object`);
      if (!['ready', 'isLast', 'chunk'].includes(step.on)) throw new Error(`${where}: "on" must be ready, isLast or chunk`);
      if (step.on === 'chunk' && !(Number.isInteger(step.chunk) && step.chunk > 0)) throw new Error(`${where}: "chunk" must be a positive number`);
      const acts = ['emit' in step, step.disconnect === true].filter(Boolean).length;
      if (acts !== 1) throw new Error(`${where} must either emit or disconnect`);
      if ('emit' in step && !(Array.isArray(step.emit) && SCRIPT_EVENTS.has(step.emit[0]))) {
        throw new Error(`${where}: "emit" must be [event, payload] with a transcription event`);
      }
    });
  }
  return plan;
}

export class Transcription {
  constructor() {
    this.reset();
  }

  reset() {
    this.tokens = new Map();
    this.reservations = new Map();
    this.nextSlot = 'a';
    this.generation = 0;
    this.plans = [];
    this.utterances = [];
    this.threshold = MATCH_THRESHOLD;
    this.connections = [];
    this.nextConnection = 1;
  }

  issueToken(now = Date.now()) {
    const token = crypto.randomBytes(16).toString('hex');
    this.tokens.set(token, { expiresAt: now + TOKEN_LIFE_MS });
    return token;
  }

  // Takes the token for a handshake: null when good, else why it is refused.
  takeToken(token, now = Date.now()) {
    if (typeof token !== 'string' || token === '') return 'no token';
    const known = this.tokens.get(token);
    if (!known) return 'unknown token';
    if (known.used) return 'token used before';
    known.used = true;
    if (now > known.expiresAt) return 'token expired';
    return null;
  }

  reserve(now = Date.now()) {
    const slot = this.nextSlot;
    this.nextSlot = slot === 'a' ? 'b' : 'a';
    this.generation += 1;
    const reservation = {
      reservationId: crypto.randomUUID(),
      generation: this.generation,
      slot,
      path: SLOT_PATHS[slot],
      expiresAt: new Date(now + RESERVATION_LIFE_MS).toISOString(),
    };
    this.reservations.set(reservation.reservationId, reservation);
    return reservation;
  }

  // For a connection on a slot's path the reservation must be of that slot; on
  // the default path one is optional but, when given, must be valid.
  checkReservation(id, slot, now = Date.now()) {
    if (id === undefined && slot === null) return null;
    if (typeof id !== 'string' || id === '') return 'no reservation';
    const known = this.reservations.get(id);
    if (!known) return 'unknown reservation';
    if (now > Date.parse(known.expiresAt)) return 'reservation expired';
    if (slot !== null && known.slot !== slot) return `reservation is for slot ${known.slot}`;
    return null;
  }

  addPlans(inputs) {
    const plans = inputs.map(validatePlan);
    this.plans.push(...plans);
    return plans.length;
  }

  takePlan() {
    return this.plans.shift() ?? validatePlan({});
  }

  // {name, wavBase64, segments, raw}: the 24 kHz recording and what the service says for it.
  addUtterance(input) {
    const { name, wavBase64, segments = [], raw = '' } = input ?? {};
    if (typeof name !== 'string' || name === '') throw new Error('an utterance needs a name');
    if (typeof wavBase64 !== 'string') throw new Error('an utterance needs wavBase64');
    if (!Array.isArray(segments) || !segments.every((s) => typeof s === 'string')) throw new Error('segments must be texts');
    if (typeof raw !== 'string') throw new Error('raw must be a text');
    const wav = readWav(Buffer.from(wavBase64, 'base64'));
    if (wav.rate !== CAPTURE_RATE) throw new Error(`an utterance must be recorded at ${CAPTURE_RATE} Hz, not ${wav.rate}`);
    this.utterances = this.utterances.filter((u) => u.name !== name);
    this.utterances.push({ name, segments, raw, envelope: envelope(wav.samples, wav.rate), seconds: wav.samples.length / wav.rate });
    return this.utterances.length;
  }

  newConnection(fields) {
    const connection = {
      id: this.nextConnection++,
      at: new Date().toISOString(),
      refused: null,
      start: null,
      ready: false,
      chunks: [],
      faults: [],
      scores: [],
      answered: null,
      disconnected: null,
      audio: [],
      ...fields,
    };
    this.connections.push(connection);
    return connection;
  }

  // A connection as the control interface shows it (its audio separately, as WAV).
  static describe(connection) {
    const { audio, ...rest } = connection;
    return { ...rest, audioSamples: audio.reduce((n, a) => n + a.length, 0) };
  }
}
