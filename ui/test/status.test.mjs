// The status page in headless Chromium: the probe, the countdown, retries, the offline view's
// texts, the buttons and the rule that it never leaves for an address outside the service.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { calls, invokeStub, launchChromium, pageFile, serviceAddressRows, until } from './support.mjs';

const PAGES = 'https://pages.test';
const TYPES = { html: 'text/html', js: 'text/javascript', css: 'text/css', svg: 'image/svg+xml' };

let browser;
before(async () => {
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
});

// A page with the status page served at PAGES and every service host answered by `service`:
// probe(route, url) for the probe (the default answers 204), and a small page for every
// other request. `probes` lists the probe addresses in order.
async function statusPage({ query, stub = true, probe, fakeClock = false }) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const probes = [];
  const visits = [];
  await context.route(`${PAGES}/**`, (route) => {
    const name = new URL(route.request().url()).pathname.slice(1);
    const type = TYPES[name.split('.').pop()] ?? 'application/octet-stream';
    route.fulfill({ status: 200, contentType: type, body: pageFile(name) });
  });
  await context.route(/^https:\/\/[^/]*tavo\.test(:\d+)?\//, (route) => {
    const url = new URL(route.request().url());
    if (url.searchParams.has('tavo-desktop-check')) {
      probes.push(url.href);
      if (probe) return probe(route, url);
      return route.fulfill({ status: 204, body: '' });
    }
    visits.push(url.href);
    return route.fulfill({ status: 200, contentType: 'text/html', body: '<!doctype html><title>web app</title>' });
  });
  if (stub) await page.addInitScript(invokeStub());
  if (fakeClock) {
    // A clock that moves only when the test says so.
    await page.clock.install({ time: Date.UTC(2026, 0, 1) });
    await page.clock.pauseAt(Date.UTC(2026, 0, 1, 0, 0, 1));
  }
  await page.goto(`${PAGES}/status.html${query ? `?${query}` : ''}`);
  return { context, page, probes, visits };
}

const logLines = async (page) => (await calls(page, 'ui_log')).map((c) => c.args.message);

describe('first connection', () => {
  test('a reachable service replaces the page with the target at once', async () => {
    const target = 'https://prod.tavo.test/visits?id=7';
    const { context, page, probes, visits } = await statusPage({
      query: new URLSearchParams({ env: 'production', target }).toString(),
    });
    await page.waitForURL(target);
    assert.equal(probes.length, 1);
    assert.match(probes[0], /^https:\/\/prod\.tavo\.test\/\?tavo-desktop-check=\d+$/);
    assert.deepEqual(visits, [target]);
    // The status page was replaced, not left behind in the history.
    await page.goBack();
    assert.doesNotMatch(page.url(), /status\.html/);
    await context.close();
  });

  test('an unreachable service shows the offline view and counts down', async () => {
    const { context, page } = await statusPage({
      query: 'env=staging&target=https%3A%2F%2Fapp.tavo.test%2F',
      probe: (route) => route.abort('connectionrefused'),
      fakeClock: true,
    });
    await until(page, () => !document.getElementById('offline').hidden, 'the offline view');
    assert.equal(await page.textContent('#detail'), 'TAVO Staging (app.tavo.test) did not respond.');
    assert.equal(await page.textContent('#switch'), 'Switch to Production');
    assert.equal(await page.textContent('#countdown'), 'Trying again in 15 s');
    assert.equal(await page.isHidden('#connecting'), true);
    await page.clock.runFor(1000);
    assert.equal(await page.textContent('#countdown'), 'Trying again in 14 s');
    const lines = await logLines(page);
    assert.deepEqual(lines.slice(0, 1), ['status: loaded (reason=none)']);
    assert.ok(lines.includes('status: check failed: TypeError'), lines.join('\n'));
    assert.ok(lines.includes('status: unreachable'), lines.join('\n'));
    await context.close();
  });
});

describe('with a reason', () => {
  test('a server error shows its status at once and probes only after the countdown', async () => {
    const { context, page, probes } = await statusPage({
      query: 'env=production&target=https%3A%2F%2Fprod.tavo.test%2Fa&reason=server-502',
      probe: (route) => route.abort('connectionrefused'),
      fakeClock: true,
    });
    assert.equal(await page.isVisible('#offline'), true);
    assert.equal(await page.textContent('#detail'), 'TAVO (prod.tavo.test) is having a problem (error 502).');
    assert.equal(await page.textContent('#switch'), 'Switch to Staging');
    await page.clock.runFor(14000);
    assert.equal(probes.length, 0);
    assert.equal(await page.textContent('#countdown'), 'Trying again in 1 s');
    await page.clock.runFor(1000);
    await until(page, () => document.getElementById('countdown').textContent === 'Trying again in 15 s',
      'the next countdown');
    assert.equal(probes.length, 1);
    // Still unreachable: the server reason stays on the page.
    assert.equal(await page.textContent('#detail'), 'TAVO (prod.tavo.test) is having a problem (error 502).');
    assert.deepEqual((await logLines(page))[0], 'status: loaded (reason=server-502)');
    await context.close();
  });

  test('the reasons "load" and a bare "server" word', async () => {
    const rows = [
      { reason: 'load', detail: 'TAVO (prod.tavo.test) did not respond.' },
      { reason: 'server', detail: 'TAVO (prod.tavo.test) is having a problem (error ).' },
    ];
    for (const row of rows) {
      const { context, page } = await statusPage({ query: `reason=${row.reason}`, fakeClock: true });
      assert.equal(await page.textContent('#detail'), row.detail, row.reason);
      await context.close();
    }
  });
});

describe('retry', () => {
  test('two quick clicks on Retry run one probe', async () => {
    const held = [];
    const { context, page, probes } = await statusPage({
      query: 'reason=load',
      probe: (route) => held.push(route),
      fakeClock: true,
    });
    await page.click('#retry');
    await page.click('#retry');
    await until(page, () => document.getElementById('countdown').textContent === 'Checking…', 'the check');
    assert.equal(probes.length, 1);
    await held[0].fulfill({ status: 200, body: '' });
    await page.waitForURL('https://prod.tavo.test/');
    assert.equal(probes.length, 1);
    await context.close();
  });

  test('a probe that hangs is given up after 8 s and counts as unreachable', async () => {
    const { context, page, probes } = await statusPage({ probe: () => {}, fakeClock: true });
    await until(page, () => window.__calls.length > 0, 'the first log line');
    await page.clock.runFor(7999);
    assert.equal(await page.isHidden('#offline'), true);
    await page.clock.runFor(1);
    await until(page, () => !document.getElementById('offline').hidden, 'the offline view');
    assert.equal(await page.textContent('#detail'), 'TAVO (prod.tavo.test) did not respond.');
    assert.ok((await logLines(page)).includes('status: check failed: AbortError'));
    assert.equal(probes.length, 1);
    await context.close();
  });
});

describe('buttons', () => {
  test('switch and open in browser call their commands with the other environment and the target', async () => {
    const target = 'https://app.tavo.test/visits/3';
    const { context, page } = await statusPage({
      query: new URLSearchParams({ env: 'staging', target, reason: 'load' }).toString(),
      fakeClock: true,
    });
    await page.click('#switch');
    await page.click('#browser');
    assert.deepEqual((await calls(page)).filter((c) => c.command !== 'ui_log'), [
      { command: 'set_environment', args: { environment: 'production' } },
      { command: 'open_in_browser', args: { url: target } },
    ]);
    await context.close();
  });

  test('without the invoke object the buttons do nothing and the probe still leads on', async () => {
    const errors = [];
    const { context, page } = await statusPage({ query: 'reason=load', stub: false, fakeClock: true });
    page.on('pageerror', (error) => errors.push(error));
    await page.click('#switch');
    await page.click('#browser');
    await page.click('#retry');
    await page.waitForURL('https://prod.tavo.test/');
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('target rule', () => {
  // The page's target as its first probe and the host line show it.
  async function targetOf(query) {
    const { context, page, probes } = await statusPage({ query, probe: () => {}, fakeClock: true });
    await until(page, () => window.__calls.length > 0, 'the first log line');
    const host = await page.textContent('#connecting-host');
    const probeOrigin = new URL(probes[0]).origin;
    await context.close();
    return { host, probeOrigin };
  }

  test('the shared table of service addresses', async () => {
    for (const row of serviceAddressRows()) {
      const service = row.page ?? row.service;
      const { host, probeOrigin } = await targetOf(new URLSearchParams({ target: row.url }).toString());
      const expected = service ? new URL(row.url) : new URL('https://prod.tavo.test/');
      assert.equal(host, expected.host, `target ${JSON.stringify(row.url)}`);
      assert.equal(probeOrigin, expected.origin, `target ${JSON.stringify(row.url)}`);
    }
  });

  test('an environment other than staging means production', async () => {
    const rows = [
      { query: 'env=staging', host: 'app.tavo.test' },
      { query: 'env=Staging', host: 'prod.tavo.test' },
      { query: 'env=test', host: 'prod.tavo.test' },
      { query: '', host: 'prod.tavo.test' },
      { query: 'env=staging&target=http%3A%2F%2Fprod.tavo.test%2F', host: 'app.tavo.test' },
    ];
    for (const row of rows) {
      assert.equal((await targetOf(row.query)).host, row.host, row.query);
    }
  });
});
