// The stand-in's recipe store as EMR Assist meets it: a recipe a test stores through the
// control interface (also one no reader takes) is what the recipe read answers, a save through
// the API is stored with the service's own members, and a forgotten one answers 204.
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

async function control(method, pathname, json) {
  const res = await fetch(`http://127.0.0.1:${running.controlPort}${pathname}`, {
    method,
    headers: json === undefined ? {} : { 'content-type': 'application/json' },
    body: json === undefined ? undefined : JSON.stringify(json),
  });
  return { status: res.status, json: await res.json() };
}

before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tavo-assist-test-'));
  const made = makeCertificate(tmp);
  ca = made.ca;
  running = await startService({ cert: made.cert, key: made.key, port: 0, controlPort: 0 });
});

after(async () => {
  await running?.close();
  fs.rmSync(tmp, { recursive: true, force: true });
});

async function cookie() {
  const page = await request('prod.tavo.test', '/visits');
  return page.headers['set-cookie'][0].split(';')[0];
}

describe('recipes', () => {
  it('answers what a test stored, what the API saved, and 204 once forgotten', async () => {
    const headers = { cookie: await cookie() };
    const unreadable = { emr: 'other', flow: 'visit-basics', steps: [{ action: 'key', name: 'enter' }] };
    assert.equal((await control('PUT', '/assist/recipes/other/visit-basics', unreadable)).status, 200);
    const read = await request('api.tavo.test', '/api/v2/emr-assist/recipes/other/visit-basics', { headers });
    assert.deepEqual([read.status, read.json], [200, unreadable]);

    const body = { emr: 'other', flow: 'visit-basics', steps: [{ action: 'scroll', dy: 100 }], recordedFrom: 'desktop-learn' };
    const saved = await request('api.tavo.test', '/api/v2/emr-assist/recipes', {
      method: 'PUT',
      headers,
      json: body,
    });
    assert.equal(saved.status, 201);
    assert.equal(saved.json.status, 'draft');
    const { json: stored } = await control('GET', '/assist/recipes');
    assert.deepEqual(stored['other/visit-basics'].steps, body.steps);

    await control('DELETE', '/assist/recipes/other/visit-basics');
    const gone = await request('api.tavo.test', '/api/v2/emr-assist/recipes/other/visit-basics', { headers });
    assert.equal(gone.status, 204);
  });
});
