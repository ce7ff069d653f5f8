// The stand-in service's control interface (TAVO_SERVICE_CONTROL): what it
// saw, and rules that make it fail, wait or answer differently.
import { sessionEnv } from './session.mjs';
import { DEFAULT_TIMEOUT_MS, waitFor } from './wait.mjs';

async function call(method, pathname, body) {
  const base = sessionEnv().TAVO_SERVICE_CONTROL;
  const res = await fetch(`${base}${pathname}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await res.json();
  if (!res.ok) throw new Error(`stand-in control ${method} ${pathname}: ${answer.error ?? res.status}`);
  return answer;
}

function query(filter = {}) {
  const params = new URLSearchParams(Object.entries(filter).filter(([, v]) => v !== undefined).map(([k, v]) => [k, String(v)]));
  const text = params.toString();
  return text ? `?${text}` : '';
}

export const service = {
  // filter: {host, method, path, pathPrefix, since}
  requests: (filter) => call('GET', `/requests${query(filter)}`),
  clearRequests: () => call('DELETE', '/requests'),
  // filter: {type: connect|message|disconnect, namespace, event, since}
  events: (filter) => call('GET', `/events${query(filter)}`),
  // rule: {host, method, path, pathPrefix} to match; {status, json | body | bodyBase64,
  // contentType, headers, delayMs, drop, times} to act. Resolves with the rule and its id.
  addRule: (rule) => call('POST', '/rules', rule),
  removeRule: (id) => call('DELETE', `/rules/${id}`),
  clearRules: () => call('DELETE', '/rules'),
  emit: (event, args = [], namespace = '/') => call('POST', '/emit', { namespace, event, args }),
  reset: () => call('POST', '/reset'),
  // Any other control call, such as those of the route modules ("PUT /assist/step").
  control: (method, pathname, body) => call(method, pathname, body),

  async waitForRequest(what, filter, { timeoutMs = DEFAULT_TIMEOUT_MS } = {}) {
    const found = await waitFor(`a request to the stand-in: ${what}`, () => service.requests(filter), { timeoutMs });
    return found[0];
  },
};
