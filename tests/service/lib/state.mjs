// What the stand-in remembers between control calls: the requests it saw, the
// socket events, and the rules tests set to make it fail, slow down or answer
// differently.

const MAX_RECORDED = 5000;
const MAX_BODY_TEXT = 1 << 20;

const RULE_KEYS = new Set([
  'host', 'method', 'path', 'pathPrefix',
  'status', 'headers', 'contentType', 'json', 'body', 'bodyBase64',
  'delayMs', 'drop', 'times',
]);

// Checks a rule as sent by a test; returns the cleaned rule or throws with a
// sentence that the control interface hands back.
export function validateRule(input) {
  if (input === null || typeof input !== 'object' || Array.isArray(input)) {
    throw new Error('a rule must be a JSON object');
  }
  for (const key of Object.keys(input)) {
    if (!RULE_KEYS.has(key)) throw new Error(`unknown rule field "${key}"`);
  }
  const rule = { ...input };
  for (const key of ['host', 'method', 'path', 'pathPrefix', 'contentType', 'body', 'bodyBase64']) {
    if (key in rule && typeof rule[key] !== 'string') throw new Error(`rule field "${key}" must be a string`);
  }
  if (rule.path !== undefined && !rule.path.startsWith('/')) throw new Error('rule field "path" must start with /');
  if (rule.pathPrefix !== undefined && !rule.pathPrefix.startsWith('/')) {
    throw new Error('rule field "pathPrefix" must start with /');
  }
  if (rule.status !== undefined && !(Number.isInteger(rule.status) && rule.status >= 100 && rule.status <= 599)) {
    throw new Error('rule field "status" must be an HTTP status code');
  }
  if (rule.delayMs !== undefined && !(Number.isFinite(rule.delayMs) && rule.delayMs >= 0)) {
    throw new Error('rule field "delayMs" must be a number of milliseconds');
  }
  if (rule.times !== undefined && !(Number.isInteger(rule.times) && rule.times > 0)) {
    throw new Error('rule field "times" must be a positive whole number');
  }
  if (rule.drop !== undefined && typeof rule.drop !== 'boolean') throw new Error('rule field "drop" must be true or false');
  if (rule.headers !== undefined) {
    if (rule.headers === null || typeof rule.headers !== 'object' || Array.isArray(rule.headers)) {
      throw new Error('rule field "headers" must be an object');
    }
    for (const [name, value] of Object.entries(rule.headers)) {
      if (typeof value !== 'string') throw new Error(`header "${name}" must be a string`);
    }
  }
  const bodies = ['json', 'body', 'bodyBase64'].filter((k) => k in rule);
  if (bodies.length > 1) throw new Error(`a rule has one body: ${bodies.join(', ')} given`);
  if (rule.drop && (bodies.length || rule.status !== undefined)) {
    throw new Error('a rule that drops the connection sends no answer');
  }
  if (rule.method) rule.method = rule.method.toUpperCase();
  if (rule.host) rule.host = rule.host.toLowerCase();
  return rule;
}

// A rule answers by itself when it says how; a rule with only a delay lets the
// normal route answer afterwards.
export function ruleAnswers(rule) {
  return rule.drop === true || rule.status !== undefined || 'json' in rule || 'body' in rule || 'bodyBase64' in rule;
}

function ruleMatches(rule, { host, method, path }) {
  if (rule.host !== undefined && rule.host !== host) return false;
  if (rule.method !== undefined && rule.method !== method) return false;
  if (rule.path !== undefined && rule.path !== path) return false;
  if (rule.pathPrefix !== undefined && !path.startsWith(rule.pathPrefix)) return false;
  return true;
}

function bodyText(buffer) {
  if (!buffer || buffer.length === 0) return '';
  const text = buffer.subarray(0, MAX_BODY_TEXT).toString('utf8');
  return buffer.length > MAX_BODY_TEXT ? `${text}…` : text;
}

function matchesFilter(entry, filter) {
  if (filter.host && entry.host !== filter.host.toLowerCase()) return false;
  if (filter.method && entry.method !== filter.method.toUpperCase()) return false;
  if (filter.path && entry.path !== filter.path) return false;
  if (filter.pathPrefix && !entry.path.startsWith(filter.pathPrefix)) return false;
  if (filter.since !== undefined && !(entry.seq > Number(filter.since))) return false;
  return true;
}

export class ServiceState {
  constructor() {
    this.seq = 0;
    this.nextRuleId = 1;
    this.requests = [];
    this.events = [];
    this.rules = [];
  }

  reset() {
    this.requests = [];
    this.events = [];
    this.rules = [];
  }

  addRule(input) {
    const rule = { id: this.nextRuleId++, hits: 0, ...validateRule(input) };
    // Newest first: a later rule overrides an earlier one for the same request.
    this.rules.unshift(rule);
    return rule;
  }

  removeRule(id) {
    const before = this.rules.length;
    this.rules = this.rules.filter((r) => r.id !== id);
    return this.rules.length !== before;
  }

  // Takes the rule for this request, counting the hit and retiring a rule whose
  // times are used up.
  takeRule(request) {
    const rule = this.rules.find((r) => ruleMatches(r, request));
    if (!rule) return undefined;
    rule.hits += 1;
    if (rule.times !== undefined && rule.hits >= rule.times) this.removeRule(rule.id);
    return rule;
  }

  recordRequest(req) {
    const raw = Buffer.isBuffer(req.rawBody) ? req.rawBody : Buffer.alloc(0);
    const entry = {
      seq: ++this.seq,
      at: new Date().toISOString(),
      host: req.hostname ?? '',
      method: req.method,
      path: req.path,
      url: req.originalUrl,
      query: { ...req.query },
      headers: { ...req.headers },
      body: bodyText(raw),
      bodyBytes: raw.length,
      json: req.jsonBody,
      status: null,
      rule: null,
    };
    this.requests.push(entry);
    if (this.requests.length > MAX_RECORDED) this.requests.shift();
    return entry;
  }

  recordEvent(event) {
    const entry = { seq: ++this.seq, at: new Date().toISOString(), ...event };
    this.events.push(entry);
    if (this.events.length > MAX_RECORDED) this.events.shift();
    return entry;
  }

  findRequests(filter = {}) {
    return this.requests.filter((e) => matchesFilter(e, filter));
  }

  findEvents(filter = {}) {
    return this.events.filter((e) => {
      if (filter.type && e.type !== filter.type) return false;
      if (filter.namespace && e.namespace !== filter.namespace) return false;
      if (filter.event && e.event !== filter.event) return false;
      if (filter.since !== undefined && !(e.seq > Number(filter.since))) return false;
      return true;
    });
  }
}
