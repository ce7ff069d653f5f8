// The stand-in as the page engine's frame meets it: the session cookie of the web-app
// hosts, the API procedures behind it, and CORS for the web-app origins only.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startService } from './server.mjs';
import { makeCertificate, requestHost } from './lib/test-certificate.mjs';

let running;
let ca;
let tmp;

function request(host, pathname, options) {
  return requestHost({ port: running.port, ca }, host, pathname, options);
}

before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tavo-engine-frame-test-'));
  const made = makeCertificate(tmp);
  ca = made.ca;
  running = await startService({ cert: made.cert, key: made.key, port: 0, controlPort: 0 });
});

after(async () => {
  await running?.close();
  fs.rmSync(tmp, { recursive: true, force: true });
});

async function signIn(host = 'prod.tavo.test') {
  const page = await request(host, '/visits');
  assert.equal(page.status, 200);
  const set = page.headers['set-cookie'];
  assert.equal(set?.length, 1, 'one session cookie');
  assert.match(set[0], /^tavo_session=[\w-]+; Domain=tavo\.test; Path=\/; Secure; HttpOnly; SameSite=Lax$/);
  return set[0].split(';')[0];
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe('session', () => {
  it('a web-app page sets the cookie once; the API takes only cookies it gave', async () => {
    const cookie = await signIn();
    const again = await request('app.tavo.test', '/', { headers: { cookie } });
    assert.equal(again.headers['set-cookie'], undefined, 'a signed-in visitor keeps the cookie');

    const rows = [
      ['with the cookie', { cookie }, 200],
      ['without a cookie', {}, 401],
      ['with a cookie it never gave', { cookie: 'tavo_session=made-up' }, 401],
    ];
    for (const [name, headers, status] of rows) {
      const res = await request('api.tavo.test', '/api/v2/me', { headers });
      assert.equal(res.status, status, name);
      if (status === 401) assert.deepEqual(res.json, { error: { code: 'UNAUTHORIZED', message: 'Authentication required' } }, name);
    }
    const maintenance = await request('api.tavo.test', '/api/v2/maintenance');
    assert.deepEqual([maintenance.status, maintenance.json], [200, { enabled: false }], 'the maintenance read needs no cookie');
  });
});

describe('procedures', () => {
  it('every procedure the frame calls answers in its shape', async () => {
    const cookie = await signIn();
    const call = (method, pathname, json) => request('api.tavo.test', pathname, { method, json, headers: { cookie } });
    const rows = [
      ['GET', '/api/v2/me', undefined, 200, (b) => typeof b.email === 'string' && UUID.test(b.public_id)],
      ['PATCH', '/api/v2/me/preferences', { dictationStyle: 'verbatim' }, 200, (b) => b.preferences.dictationStyle === 'verbatim'],
      ['GET', '/api/v2/templates?limit=100&kind=dictation', undefined, 200, (b) => b.items.length === 2 && UUID.test(b.nextCursor)],
      ['GET', '/api/v2/settings/options', undefined, 200, (b) => Array.isArray(b.transcriptionLanguages)],
      ['GET', '/api/v2/macros', undefined, 200, (b) => b.items[0].details.length > 0],
      ['POST', '/api/v2/selection-edits', { text: 'a', instruction: 'b' }, 200, (b) => b.text === 'a' && b.facts.length === 0],
      ['POST', '/api/v2/dictation-reports', { template: 'T', dictation: 'd', continuing: false }, 200, (b) => b.report === 'T\nd' && b.guard.pass],
      ['POST', '/api/v2/dictation-translations', { text: 'x' }, 200, (b) => b.text === 'x' && b.language === null],
      ['POST', '/api/v2/dictated-reports', { title: 't' }, 201, (b) => UUID.test(b.public_id)],
      ['PUT', '/api/v2/dictated-reports/abc', { title: 't' }, 200, (b) => b.public_id === 'abc'],
      ['POST', '/api/auth/realtime-token', {}, 200, (b) => typeof b.token === 'string' && b.token.length > 0],
      ['POST', '/api/v2/transcription-routes', {}, 200, (b) => b.path === `/socket/${b.slot}/` && typeof b.reservationId === 'string'],
    ];
    for (const [method, pathname, json, status, shaped] of rows) {
      const res = await call(method, pathname, json);
      assert.equal(res.status, status, `${method} ${pathname}: ${res.text}`);
      assert.ok(shaped(res.json), `${method} ${pathname}: ${res.text}`);
    }
    const second = await call('GET', `/api/v2/templates?limit=100&kind=dictation&cursor=${(await call('GET', '/api/v2/templates')).json.nextCursor}`);
    assert.deepEqual([second.json.items.length, second.json.nextCursor], [1, null]);
  });
});

describe('CORS', () => {
  it('answers the web-app origins with credentials and the exact origin, others not at all', async () => {
    const cookie = await signIn();
    for (const origin of ['https://prod.tavo.test', 'https://app.tavo.test']) {
      const preflight = await request('api.tavo.test', '/api/v2/dictation-reports', {
        method: 'OPTIONS',
        headers: { origin, 'access-control-request-method': 'POST', 'access-control-request-headers': 'content-type' },
      });
      assert.equal(preflight.status, 204, origin);
      assert.equal(preflight.headers['access-control-allow-origin'], origin);
      assert.equal(preflight.headers['access-control-allow-credentials'], 'true');
      assert.match(preflight.headers['access-control-allow-methods'], /\bPOST\b/);
      assert.equal(preflight.headers['access-control-allow-headers'], 'content-type');

      const res = await request('api.tavo.test', '/api/v2/me', { headers: { origin, cookie } });
      assert.equal(res.headers['access-control-allow-origin'], origin);
      assert.match(String(res.headers.vary), /Origin/);
    }
    for (const origin of ['https://evil.example', 'https://www.tavo.test', 'http://prod.tavo.test']) {
      const res = await request('api.tavo.test', '/api/v2/me', { headers: { origin, cookie } });
      assert.equal(res.headers['access-control-allow-origin'], undefined, origin);
    }
  });
});
