// The GUI session itself: what every other GUI test takes for granted. Run as
//   tests/gui/session node --test tests/gui/harness.test.mjs
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import dns from 'node:dns/promises';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { ALL_HOSTS } from '../service/hosts.mjs';
import {
  accessibleTree, getClipboard, requiredBinary, run, service, sessionEnv, setClipboard, startTestEmr, stopTestEmrs, waitFor,
  waitForAccessible,
} from './lib/index.mjs';

after(stopTestEmrs);

describe('session', () => {
  it('has a private HOME, XDG folders and a 0700 runtime folder', () => {
    const env = sessionEnv();
    assert.ok(env.HOME.startsWith(env.TAVO_SESSION_DIR), `HOME ${env.HOME} is not inside the run folder`);
    for (const name of ['XDG_CONFIG_HOME', 'XDG_STATE_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME']) {
      assert.ok(process.env[name].startsWith(env.HOME), `${name} is not inside HOME`);
      assert.ok(fs.statSync(process.env[name]).isDirectory(), `${name} does not exist`);
    }
    assert.equal(fs.statSync(env.XDG_RUNTIME_DIR).mode & 0o777, 0o700);
  });

  it('resolves every test host to loopback through its own hosts file', async () => {
    for (const host of ALL_HOSTS) {
      const { address } = await dns.lookup(host, { family: 4 });
      assert.equal(address, '127.0.0.1', host);
    }
    await assert.rejects(dns.lookup('example.com'), 'a name outside the test hosts must not resolve');
  });

  it('has a veth address from 192.0.2.0/24 beside loopback', () => {
    const addresses = Object.values(os.networkInterfaces()).flat().map((a) => a.address);
    assert.ok(addresses.some((a) => a.startsWith('192.0.2.')), `addresses: ${addresses.join(', ')}`);
  });

  it('runs a display with a window manager', async () => {
    const { stdout: info } = await run('xdpyinfo');
    assert.match(info, /XTEST/, 'the display has the XTEST extension');
    assert.match(info, /XInputExtension/, 'the display has XInput');
    const { stdout: wm } = await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK']);
    assert.match(wm, /window id # 0x[0-9a-f]+/);
  });

  it('has accessibility turned on for the session', async () => {
    const { stdout } = await run('dbus-send', ['--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
      'org.freedesktop.DBus.Properties.Get', 'string:org.a11y.Status', 'string:IsEnabled']);
    assert.match(stdout, /boolean true/);
  });

  it('plays sound into a null sink whose monitor can be recorded', async () => {
    const { stdout: info } = await run('pactl', ['info']);
    assert.match(info, /^Default Sink: tavo_null$/m);
    const { stdout: sources } = await run('pactl', ['list', 'short', 'sources']);
    assert.match(sources, /\btavo_null\.monitor\b/);
  });
});

describe('stand-in service', () => {
  const pages = [
    { host: 'prod.tavo.test', environment: 'production' },
    { host: 'app.tavo.test', environment: 'staging' },
  ];
  for (const { host, environment } of pages) {
    it(`serves the ${environment} web app on ${host} over trusted HTTPS`, async () => {
      const res = await fetch(`https://${host}/some/path`);
      assert.equal(res.status, 200);
      assert.match(await res.text(), new RegExp(`id="environment">${environment}<`));
      const seen = await service.requests({ host, path: '/some/path' });
      assert.equal(seen.length, 1);
    });
  }

  it('is trusted by the system store of the run (curl without a CA option)', async () => {
    const { stdout } = await run('curl', ['-sS', '--fail', 'https://api.tavo.test/health']);
    assert.deepEqual(JSON.parse(stdout), { ok: true, service: 'tavo-test' });
  });

  it('fails on request through a control rule', async () => {
    const rule = await service.addRule({ host: 'api.tavo.test', path: '/health', status: 503, times: 1 });
    try {
      assert.equal((await fetch('https://api.tavo.test/health')).status, 503);
      assert.equal((await fetch('https://api.tavo.test/health')).status, 200);
    } finally {
      await service.removeRule(rule.id).catch(() => {});
    }
  });

  it('is seen online and trusted by Chromium', async () => {
    const { TAVO_SESSION_DIR } = sessionEnv();
    const args = ['--headless', '--disable-gpu', `--user-data-dir=${path.join(TAVO_SESSION_DIR, 'chromium-check')}`,
      '--dump-dom', 'https://prod.tavo.test/online-check'];
    if (process.getuid() === 0) args.unshift('--no-sandbox');
    const { stdout } = await run('chromium', args, { timeoutMs: 90000 });
    assert.match(stdout, /id="environment">production</, 'the page loaded (certificate trusted)');
    assert.match(stdout, /id="online">online</, 'navigator.onLine is true');
  });
});

describe('test EMR window', () => {
  it('runs under another program name in browser mode, readable through AT-SPI by accessible id', async () => {
    const emr = await startTestEmr({
      name: 'firefox',
      args: ['--mode', 'browser', '--url', 'https://emr.example.test/patient/1', '--title', 'Chart - Test Browser',
        '--field', 'patient-name:Patient name', '--area', 'notes:Notes', '--button', 'save:Save',
        '--value', 'patient-name=Jane Roe'],
    });
    assert.equal(path.basename(fs.readlinkSync(`/proc/${emr.pid}/exe`)), 'firefox');
    assert.match(emr.ready.window, /^0x[0-9a-f]+$/);

    const address = await waitForAccessible(emr.pid, 'address bar', (n) => n.id === 'address-bar');
    assert.deepEqual([address.role, address.name, address.text],
      ['text', 'Address and search bar', 'https://emr.example.test/patient/1']);
    const tree = await accessibleTree(emr.pid);
    const byId = Object.fromEntries(tree.filter((n) => n.id).map((n) => [n.id, n]));
    assert.deepEqual(
      ['patient-name', 'notes', 'save'].map((id) => [id, byId[id]?.role, byId[id]?.name]),
      [['patient-name', 'text', 'Patient name'], ['notes', 'text', 'Notes'], ['save', 'push button', 'Save']],
    );
    assert.equal(byId['patient-name'].text, 'Jane Roe');
    assert.ok(byId.notes.states.includes('multi-line'));
    assert.equal(tree[0].name, 'firefox', 'the application is named after the copy');
  });

  it('reports typed and pasted text, clicks and focus in its state', async () => {
    const emr = await startTestEmr({ args: ['--field', 'cc:Chief complaint', '--area', 'plan:Plan', '--button', 'save:Save'] });
    const node = await waitForAccessible(emr.pid, 'plan field', (n) => n.id === 'plan' && n.extents);
    const save = (await accessibleTree(emr.pid)).find((n) => n.id === 'save');
    const centre = ([x, y, w, h]) => [String(x + Math.floor(w / 2)), String(y + Math.floor(h / 2))];

    await run('xdotool', ['mousemove', ...centre(node.extents), 'click', '1']);
    await emr.waitForState('focus in the plan field', (s) => s.focus === 'plan');
    await run('xdotool', ['type', '--delay', '20', 'Rest and fluids']);
    await emr.waitForState('typed text in the plan field', (s) => s.fields.plan === 'Rest and fluids');

    await setClipboard(' · pasted ✓');
    assert.equal(await getClipboard(), ' · pasted ✓');
    await run('xdotool', ['key', 'ctrl+v']);
    const pasted = await emr.waitForState('pasted text in the plan field', (s) => s.fields.plan.endsWith('pasted ✓'));
    assert.equal(pasted.fields.plan, 'Rest and fluids · pasted ✓');
    assert.equal(pasted.fields.cc, '', 'the other field is untouched');

    await run('xdotool', ['mousemove', ...centre(save.extents), 'click', '1']);
    await emr.waitForState('one click on Save', (s) => s.buttons.save === 1);

    await waitFor('AT-SPI to show the pasted text', async () =>
      (await accessibleTree(emr.pid)).find((n) => n.id === 'plan' && n.text === 'Rest and fluids · pasted ✓'));
  });

  const badArguments = [
    { name: 'unknown option', args: ['--colour', 'red'], error: 'unknown option: --colour' },
    { name: 'field without a label', args: ['--field', 'x'], error: 'expected ID:LABEL: x' },
    { name: 'duplicate id', args: ['--field', 'a:A', '--area', 'a:B'], error: 'duplicate id: a' },
    { name: 'bad mode', args: ['--mode', 'kiosk'], error: '--mode is form or browser, not: kiosk' },
  ];
  for (const c of badArguments) {
    it(`refuses bad arguments: ${c.name}`, async () => {
      const bin = requiredBinary('TAVO_TEST_EMR_BIN', 'the test EMR window');
      await assert.rejects(run(bin, c.args), (err) => {
        assert.match(err.message, new RegExp(`tavo-test-emr: ${c.error.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`));
        return true;
      });
    });
  }
});
