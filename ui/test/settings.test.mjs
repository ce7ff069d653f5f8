// The settings page in headless Chromium, under the local pages' policy, with a stub of the
// channel: drawing from the held state, every control's record and toast, queued saves, the
// hotkey recorder, refreshes, the dictation parts, the keyboard walk, both themes.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { calls, launchChromium, pageFile, until } from './support.mjs';

const PAGES = 'https://pages.test';
const TYPES = { html: 'text/html', js: 'text/javascript', css: 'text/css', svg: 'image/svg+xml', png: 'image/png' };
// The policy the program puts on every local page (the test build's origins).
const POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; " +
  "connect-src 'self' ipc: http://ipc.localhost https://prod.tavo.test https://app.tavo.test";
const ARTEFACTS = process.env.TAVO_PAGE_ARTEFACTS_DIR
  ? path.join(process.env.TAVO_PAGE_ARTEFACTS_DIR, 'settings')
  : path.join(os.tmpdir(), 'tavo-page-artefacts', 'settings');

// A record as the native side normalises it.
function record(fields = {}) {
  const base = {
    version: 1,
    environment: 'production',
    hotkeys: { open: 'Control+Alt+R', paste: 'Control+Alt+V' },
    sectionMode: false,
    stripSectionHeadings: true,
    noteTtlMinutes: 30,
    restoreDelayMs: 600,
    onboarded: false,
    trayHintShown: true,
    dictation: {
      hotkey: 'RightControl', mode: 'hold', lastTemplateId: null, kind: 'radiology', lastClinicalTemplateId: null,
      hudPositions: [], onboarded: false, hudHotkey: 'Control+Alt+H', language: 'account', bar: 'dictation',
      visitTemplate: null, barMinimized: false,
    },
    emr: { enabled: false, hotkey: 'Control+Alt+E', emr: 'other', approved: [] },
  };
  return { ...base, ...fields };
}

function stateReply(settings = record()) {
  return {
    settings, version: '0.2.53', platform: 'linux', accessibility: true, hasNote: false,
    openLabel: 'Ctrl+Alt+R', pasteLabel: 'Ctrl+Alt+V', configPath: '/home/u/.config/app.tavo.desktop/settings.json',
  };
}

function pttReply(enabled, keyLabel = 'Right Ctrl') {
  return { account: { known: true, signedIn: true, enabled, templates: [], language: null, id: null }, keyLabel };
}

// The channel as the program's script gives it to a page. `window.__answers[command]` is a
// value, {reject: text}, {hang: true}, or {defer: true} (held until `window.__release(command,
// value | {reject})`). By default save_settings answers with the record it was sent, as the
// native side does once the change is applied.
function channelStub(answers) {
  return `(() => {
    window.__calls = [];
    window.__answers = ${JSON.stringify(answers)};
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));
    const waiting = {};
    const reply = (command, args) => {
      const answer = window.__answers[command];
      if (command === 'save_settings' && answer === undefined) {
        const state = JSON.parse(JSON.stringify(window.__answers.get_state));
        state.settings = args.settings;
        window.__answers.get_state = state;
        return Promise.resolve(state);
      }
      if (answer && answer.hang) return new Promise(() => {});
      if (answer && answer.defer) return new Promise((resolve, reject) => {
        (waiting[command] = waiting[command] || []).push({ resolve, reject });
      });
      if (answer && 'reject' in answer) return Promise.reject(answer.reject);
      return Promise.resolve(answer === undefined ? null : JSON.parse(JSON.stringify(answer)));
    };
    const invoke = (command, args) => {
      const copy = JSON.parse(JSON.stringify(args === undefined ? {} : args));
      window.__calls.push({ command, args: copy });
      return reply(command, copy);
    };
    window.__release = (command, value) => {
      const next = waiting[command].shift();
      if (value && 'reject' in value) next.reject(value.reject); else next.resolve(value);
    };
    window.__waiting = (command) => (waiting[command] || []).length;
    Object.defineProperty(window, '__tavoIpc', { value: Object.freeze({ invoke }), writable: false, configurable: false });
  })();`;
}

let browser;
before(async () => {
  browser = await launchChromium();
  mkdirSync(ARTEFACTS, { recursive: true });
});
after(async () => {
  await browser?.close();
});

// The page at the window's size, its first get_state answered with `state`.
async function settingsPage({ state = stateReply(), ptt = pttReply(false), answers = {}, colorScheme = 'light',
  clock = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 560, height: 760 }, colorScheme });
  const page = await context.newPage();
  const problems = [];
  const outside = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  await context.route('**/*', (route) => {
    const url = new URL(route.request().url());
    if (url.origin !== PAGES) {
      outside.push(url.href);
      return route.abort('blockedbyclient');
    }
    const name = url.pathname.slice(1);
    const type = TYPES[name.split('.').pop()] ?? 'application/octet-stream';
    return route.fulfill({ status: 200, contentType: type, headers: { 'Content-Security-Policy': POLICY }, body: pageFile(name) });
  });
  await page.addInitScript(channelStub({ get_state: state, get_ptt_state: ptt, ...answers }));
  if (clock) await page.clock.install({ time: Date.UTC(2026, 0, 1) });
  await page.goto(`${PAGES}/index.html`);
  await until(page, () => (window.__calls || []).some((c) => c.command === 'get_ptt_state'), 'the first refresh');
  const done = async () => {
    const violations = await page.evaluate(() => window.__violations);
    await context.close();
    assert.deepEqual(violations, [], 'policy violations');
    assert.deepEqual(problems, [], 'page errors');
    assert.deepEqual(outside, [], 'requests that left the page');
  };
  return { context, page, done };
}

const saves = async (page) => (await calls(page, 'save_settings')).map((c) => c.args.settings);
const toastText = (page) => page.evaluate(() =>
  (document.getElementById('toast').classList.contains('shown') ? document.getElementById('toast-text').textContent : null));

// What the controls show.
function readPage(page) {
  return page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const sw = (id) => ({ on: $(id).getAttribute('aria-checked') === 'true', disabled: $(id).disabled });
    const ttl = $('ttl');
    return {
      openLabel: $('open-label').textContent,
      pasteLabel: $('paste-label').textContent,
      emrLabel: $('emr-label').textContent,
      boxLabel: $('box-label').textContent,
      sectionMode: sw('section-mode'),
      stripHeadings: sw('strip-headings'),
      emrEnabled: sw('emr-enabled'),
      emrKind: { value: $('emr-kind').value, disabled: $('emr-kind').disabled },
      ttl: { value: ttl.value, label: ttl.selectedOptions[0]?.textContent, options: [...ttl.options].map((o) => o.textContent) },
      hotkeys: ['hk-open', 'hk-paste', 'hk-box'].map((id) => $(id).value),
      environment: document.querySelector('input[name="env"]:checked')?.value ?? null,
      hosts: [...document.querySelectorAll('.segment-host')].map((n) => n.textContent),
      footer: document.querySelector('.page-footer').textContent,
      cli: $('cli').textContent,
    };
  });
}

describe('drawing the held state', () => {
  test('labels, switches, choices, hotkeys, environment, hosts and footer', async () => {
    const settings = record({
      environment: 'staging', sectionMode: false, stripSectionHeadings: true, noteTtlMinutes: 45,
      hotkeys: { open: 'Control+Alt+KeyR', paste: 'Control+Shift+F8' },
      dictation: { ...record().dictation, hudHotkey: 'Control+Super+Digit5' },
      emr: { enabled: false, hotkey: 'Control+Alt+E', emr: 'oscar', approved: [] },
    });
    const { page, done } = await settingsPage({ state: stateReply(settings) });
    assert.deepEqual(await readPage(page), {
      openLabel: 'Ctrl+Alt+R',
      pasteLabel: 'Ctrl+Alt+V',
      emrLabel: 'Ctrl+Alt+E',
      boxLabel: 'Ctrl+Win+5',
      sectionMode: { on: false, disabled: false },
      // Disabled while section mode is off, but keeping its stored state.
      stripHeadings: { on: true, disabled: true },
      emrEnabled: { on: false, disabled: false },
      emrKind: { value: 'oscar', disabled: true },
      ttl: { value: '45', label: '45 minutes', options: ['10 minutes', '30 minutes', '1 hour', '2 hours', '45 minutes'] },
      hotkeys: ['Ctrl+Alt+R', 'Ctrl+Shift+F8', 'Ctrl+Win+5'],
      environment: 'staging',
      hosts: ['prod.tavo.test', 'app.tavo.test'],
      footer: 'Version 0.2.53 · Settings file: /home/u/.config/app.tavo.desktop/settings.json',
      cli: '"$HOME/.local/bin/tavo-desktop" --new-visit',
    });
    await done();
  });

  test('a kept choice stays for the page\'s life; 60 minutes is "1 hour"', async () => {
    const { page, done } = await settingsPage({ state: stateReply(record({ noteTtlMinutes: 45 })) });
    await page.evaluate(() => { window.__answers.get_state.settings.noteTtlMinutes = 60; });
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await until(page, () => document.getElementById('ttl').value === '60', 'the new record drawn');
    const ttl = (await readPage(page)).ttl;
    assert.equal(ttl.label, '1 hour');
    assert.deepEqual(ttl.options, ['10 minutes', '30 minutes', '1 hour', '2 hours', '45 minutes']);
    await done();
  });

  test('only the Linux wording of the tray hint shows, with the tray picture', async () => {
    const { page, done } = await settingsPage();
    const shown = await page.evaluate(() => [...document.querySelectorAll('#tray-hint p')]
      .filter((p) => p.offsetParent !== null).map((p) => p.textContent));
    assert.deepEqual(shown, [
      "Look for this icon in your panel's status area. Closing a window keeps TAVO running, so your hotkeys keep working. Right-click it for Settings or Quit.",
      'No icon? Start TAVO Desktop again from your applications menu to bring its window back.',
    ]);
    assert.equal(await page.evaluate(() => document.querySelector('.tray-ring img').naturalWidth), 32);
    assert.equal(await page.getAttribute('.tray-art', 'aria-hidden'), 'true');
    await done();
  });
});

describe('saving a change', () => {
  // Each control: what the user does, the record sent (changes on the default record) and
  // the toast.
  const rows = [
    { name: 'section mode on', act: (p) => p.click('#section-mode'), sent: { sectionMode: true }, toast: 'Section mode on' },
    {
      name: 'section mode off', start: { sectionMode: true }, act: (p) => p.click('#section-mode'),
      sent: { sectionMode: false }, toast: 'Section mode off',
    },
    {
      name: 'headings', start: { sectionMode: true }, act: (p) => p.click('#strip-headings'),
      sent: { sectionMode: true, stripSectionHeadings: false }, toast: null,
    },
    { name: 'time to live', act: (p) => p.selectOption('#ttl', '120'), sent: { noteTtlMinutes: 120 }, toast: 'Saved' },
    {
      name: 'Send to EMR on', act: (p) => p.click('#emr-enabled'),
      sent: { emr: { ...record().emr, enabled: true } }, toast: 'Send to EMR on',
    },
    {
      name: 'EMR product', start: { emr: { ...record().emr, enabled: true } }, act: (p) => p.selectOption('#emr-kind', 'accuro'),
      sent: { emr: { ...record().emr, enabled: true, emr: 'accuro' } }, toast: 'Saved',
    },
    {
      name: 'staging', act: (p) => p.getByRole('radio', { name: /Staging, for testing/ }).check(),
      sent: { environment: 'staging' }, toast: 'Switched to staging',
    },
    {
      name: 'restore defaults',
      start: {
        hotkeys: { open: 'Control+Shift+F1', paste: 'F9' },
        dictation: { ...record().dictation, hotkey: 'RightAlt', hudHotkey: 'Control+Alt+J' },
        emr: { ...record().emr, hotkey: 'Control+Alt+K' },
      },
      act: (p) => p.click('#hk-reset'),
      // The dictation key and the Send to EMR hotkey stay as they are.
      sent: {
        hotkeys: { open: 'Control+Alt+R', paste: 'Control+Alt+V' },
        dictation: { ...record().dictation, hotkey: 'RightAlt', hudHotkey: 'Control+Alt+H' },
        emr: { ...record().emr, hotkey: 'Control+Alt+K' },
      },
      toast: 'Default hotkeys restored',
    },
  ];
  for (const row of rows) {
    test(row.name, async () => {
      const start = record(row.start);
      const { page, done } = await settingsPage({ state: stateReply(start) });
      await row.act(page);
      await until(page, () => window.__calls.some((c) => c.command === 'save_settings'), 'the save');
      assert.deepEqual(await saves(page), [{ ...start, ...row.sent }]);
      await until(page, () => window.__calls.filter((c) => c.command === 'save_settings').length === 1, 'the reply');
      if (row.toast) await until(page, () => document.getElementById('toast').classList.contains('shown'), 'the toast');
      assert.equal(await toastText(page), row.toast);
      await done();
    });
  }

  test('a refusal is shown and the control goes back to the stored state', async () => {
    const refusal = 'Could not save settings: Permission denied (os error 13)';
    const { page, done } = await settingsPage({ answers: { save_settings: { reject: refusal } } });
    await page.click('#section-mode');
    await until(page, () => document.getElementById('toast-text').textContent !== '', 'the toast');
    assert.equal(await toastText(page), refusal);
    const shown = await readPage(page);
    assert.deepEqual(shown.sectionMode, { on: false, disabled: false });
    assert.equal(shown.stripHeadings.disabled, true);
    await done();
  });

  test('two quick changes both arrive, the second built from the first reply', async () => {
    const { page, done } = await settingsPage({ answers: { save_settings: { defer: true } } });
    await page.click('#section-mode');
    await page.selectOption('#ttl', '60');
    // The second change waits for the first reply; the controls keep what the user chose.
    await until(page, () => window.__waiting('save_settings') === 1, 'the first save');
    assert.equal((await saves(page)).length, 1);
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await until(page, () => window.__calls.filter((c) => c.command === 'get_state').length === 2, 'a refresh');
    assert.deepEqual((await readPage(page)).sectionMode, { on: true, disabled: false });
    assert.equal((await readPage(page)).ttl.value, '60');

    const first = (await saves(page))[0];
    assert.deepEqual(first, record({ sectionMode: true }));
    // The native side answers with the record it stored (here with a field of its own).
    await page.evaluate((s) => {
      const reply = JSON.parse(JSON.stringify(window.__answers.get_state));
      reply.settings = { ...s, trayHintShown: false };
      window.__release('save_settings', reply);
    }, first);
    await until(page, () => window.__waiting('save_settings') === 1 &&
      window.__calls.filter((c) => c.command === 'save_settings').length === 2, 'the second save');
    assert.deepEqual((await saves(page))[1], record({ sectionMode: true, trayHintShown: false, noteTtlMinutes: 60 }));
    await page.evaluate(() => window.__release('save_settings', { reject: 'Could not save settings: disk full' }));
    await until(page, () => document.getElementById('toast-text').textContent === 'Could not save settings: disk full', 'the refusal');
    // The first change was kept; the refused one goes back.
    const shown = await readPage(page);
    assert.deepEqual(shown.sectionMode, { on: true, disabled: false });
    assert.equal(shown.ttl.value, '30');
    await done();
  });

  test('the buttons open TAVO, a new visit and the dictation guide', async () => {
    const { page, done } = await settingsPage({ ptt: pttReply(true) });
    await page.click('#open-tavo');
    await page.click('#new-visit');
    await page.click('#dictation-guide');
    await until(page, () => window.__calls.length >= 5, 'the calls');
    assert.deepEqual((await calls(page)).slice(2), [
      { command: 'open_tavo', args: { newVisit: false } },
      { command: 'open_tavo', args: { newVisit: true } },
      { command: 'hud_action', args: { action: 'guide', value: null } },
    ]);
    await done();
  });
});

describe('hotkey recorder', () => {
  // Key presses in "Paste latest note" → the hotkey saved, or the toast while recording goes on.
  const rows = [
    { keys: ['Control+Alt+KeyV'], saved: 'Control+Alt+V', toast: 'Hotkey set to Ctrl+Alt+V' },
    { keys: ['Control+Shift+F8'], saved: 'Control+Shift+F8', toast: 'Hotkey set to Ctrl+Shift+F8' },
    { keys: ['F8'], saved: 'F8', toast: 'Hotkey set to F8' },
    { keys: ['Control+Alt+Digit5'], saved: 'Control+Alt+5', toast: 'Hotkey set to Ctrl+Alt+5' },
    { keys: ['Control+Meta+KeyJ'], saved: 'Control+Super+J', toast: 'Hotkey set to Ctrl+Win+J' },
    { keys: ['Control+KeyK'], saved: null, toast: 'Use at least two modifier keys, e.g. Ctrl+Alt' },
    { keys: ['Control+KeyF'], saved: null, toast: 'Use at least two modifier keys, e.g. Ctrl+Alt' },
    { keys: ['Control+Alt+Space'], saved: null, toast: 'Use a letter, digit or F-key' },
    { keys: ['Tab'], saved: null, toast: 'Use a letter, digit or F-key' },
    // A modifier alone goes on recording; the refused press before it still shows.
    { keys: ['Control+KeyK', 'Shift'], saved: null, toast: 'Use at least two modifier keys, e.g. Ctrl+Alt' },
  ];
  for (const row of rows) {
    test(row.keys.join(', '), async () => {
      const { page, done } = await settingsPage();
      await page.focus('#hk-paste');
      assert.equal(await page.inputValue('#hk-paste'), 'Press keys…');
      assert.equal(await page.evaluate(() => document.getElementById('hk-paste').classList.contains('recording')), true);
      for (const key of row.keys) await page.keyboard.press(key);
      await until(page, () => document.getElementById('toast').classList.contains('shown'), 'the toast');
      assert.equal(await toastText(page), row.toast);
      if (row.saved) {
        assert.deepEqual(await saves(page), [record({ hotkeys: { open: 'Control+Alt+R', paste: row.saved } })]);
        assert.notEqual(await page.evaluate(() => document.activeElement.id), 'hk-paste');
        assert.equal(await page.inputValue('#hk-paste'), row.toast.replace('Hotkey set to ', ''));
      } else {
        assert.deepEqual(await saves(page), []);
        assert.equal(await page.evaluate(() => document.activeElement.id), 'hk-paste');
        assert.equal(await page.inputValue('#hk-paste'), 'Press keys…');
      }
      await done();
    });
  }

  test('Escape saves nothing, shows the old label, and Tab goes on to the next box', async () => {
    const { page, done } = await settingsPage();
    await page.focus('#hk-open');
    await page.keyboard.press('Escape');
    assert.equal(await page.inputValue('#hk-open'), 'Ctrl+Alt+R');
    assert.equal(await page.evaluate(() => document.getElementById('hk-open').classList.contains('recording')), false);
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'hk-paste');
    assert.deepEqual(await saves(page), []);
    await done();
  });

  test('the box hotkey is saved inside the dictation record', async () => {
    const { page, done } = await settingsPage({ ptt: pttReply(true) });
    await page.focus('#hk-box');
    await page.keyboard.press('Control+Alt+KeyB');
    await until(page, () => window.__calls.some((c) => c.command === 'save_settings'), 'the save');
    assert.deepEqual(await saves(page), [record({ dictation: { ...record().dictation, hudHotkey: 'Control+Alt+B' } })]);
    await done();
  });

  test('a hotkey another app holds is refused and the box shows the old one again', async () => {
    const refusal = 'Could not use Ctrl+Shift+F8: another app already uses it.';
    const { page, done } = await settingsPage({ answers: { save_settings: { reject: refusal } } });
    await page.focus('#hk-paste');
    await page.keyboard.press('Control+Shift+F8');
    await until(page, () => document.getElementById('toast-text').textContent !== 'Hotkey set to Ctrl+Shift+F8' &&
      document.getElementById('toast-text').textContent !== '', 'the refusal');
    assert.equal(await toastText(page), refusal);
    assert.equal(await page.inputValue('#hk-paste'), 'Ctrl+Alt+V');
    await done();
  });
});

describe('refresh', () => {
  test('every 3 s and on focus, but not while a hotkey box records', async () => {
    const { page, done } = await settingsPage({ clock: true });
    const count = async () => (await calls(page, 'get_state')).length;
    assert.equal(await count(), 1);
    await page.clock.runFor(3000);
    await until(page, () => window.__calls.filter((c) => c.command === 'get_state').length === 2, 'the timed refresh');
    // A record changed elsewhere (the tray) is drawn.
    await page.evaluate(() => { window.__answers.get_state.settings.sectionMode = true; });
    await page.clock.runFor(3000);
    await until(page, () => document.getElementById('section-mode').getAttribute('aria-checked') === 'true', 'the tray change');

    await page.focus('#hk-open');
    await page.clock.runFor(9000);
    assert.equal(await count(), 3);
    assert.equal(await page.inputValue('#hk-open'), 'Press keys…');
    await page.keyboard.press('Escape');
    await page.clock.runFor(3000);
    await until(page, () => window.__calls.filter((c) => c.command === 'get_state').length === 4, 'the refresh after recording');
    await done();
  });

  test('a failing get_state leaves the page as it was drawn', async () => {
    const { page, done } = await settingsPage({ state: stateReply(record({ sectionMode: true })) });
    await page.evaluate(() => { window.__answers.get_state = { reject: 'busy' }; });
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await until(page, () => window.__calls.filter((c) => c.command === 'get_state').length === 2, 'the refresh');
    assert.deepEqual((await readPage(page)).sectionMode, { on: true, disabled: false });
    assert.equal((await readPage(page)).footer, 'Version 0.2.53 · Settings file: /home/u/.config/app.tavo.desktop/settings.json');
    await done();
  });
});

describe('toast', () => {
  test('hides 2600 ms after the last message; a new message starts the time again', async () => {
    const { page, done } = await settingsPage({ clock: true });
    const shown = () => page.evaluate(() => document.getElementById('toast').classList.contains('shown'));
    await page.click('#section-mode');
    await until(page, () => document.getElementById('toast-text').textContent === 'Section mode on', 'the first toast');
    await page.clock.runFor(2000);
    assert.equal(await shown(), true);
    await page.click('#section-mode');
    await until(page, () => document.getElementById('toast-text').textContent === 'Section mode off', 'the second toast');
    await page.clock.runFor(2000);
    assert.equal(await shown(), true, 'the second message restarted the time');
    await page.clock.runFor(700);
    assert.equal(await shown(), false);
    await done();
  });
});

describe('dictation parts', () => {
  const shownParts = (page) => page.evaluate(() => ({
    panel: !document.getElementById('dictation-panel').hidden,
    box: !document.getElementById('hk-box-field').hidden,
    key: document.getElementById('ptt-label').textContent,
  }));

  test('shown only to an account with dictation; a failing get_ptt_state changes nothing', async () => {
    const { page, done } = await settingsPage({ ptt: pttReply(true, 'Right Ctrl') });
    assert.deepEqual(await shownParts(page), { panel: true, box: true, key: 'Right Ctrl' });
    await page.evaluate(() => { window.__answers.get_ptt_state = { reject: 'not ready' }; });
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await until(page, () => window.__calls.filter((c) => c.command === 'get_ptt_state').length === 2, 'the second call');
    assert.deepEqual(await shownParts(page), { panel: true, box: true, key: 'Right Ctrl' });
    await page.evaluate((reply) => { window.__answers.get_ptt_state = reply; }, pttReply(false));
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await until(page, () => document.getElementById('dictation-panel').hidden, 'the panel hidden');
    assert.deepEqual(await shownParts(page), { panel: false, box: false, key: 'Right Ctrl' });
    await done();
  });

  test('hidden from the start when get_ptt_state fails', async () => {
    const { page, done } = await settingsPage({ ptt: { reject: 'not ready' } });
    assert.deepEqual(await shownParts(page), { panel: false, box: false, key: '' });
    await done();
  });
});

describe('keyboard and screen readers', () => {
  test('Tab walks every control in order; arrows move the environment and the choices', async () => {
    const { page, done } = await settingsPage({ ptt: pttReply(true) });
    const order = [];
    for (let i = 0; i < 16; i += 1) {
      await page.keyboard.press('Tab');
      const id = await page.evaluate(() => document.activeElement.id || document.activeElement.name || document.activeElement.tagName);
      if (id === 'BODY') break;
      order.push(id);
      // A hotkey box records at once; Escape lets the walk go on.
      if (id.startsWith('hk-') && id !== 'hk-reset') await page.keyboard.press('Escape');
    }
    assert.deepEqual(order, ['open-tavo', 'new-visit', 'section-mode', 'ttl', 'emr-enabled', 'dictation-guide',
      'hk-open', 'hk-paste', 'hk-box', 'hk-reset', 'env']);
    assert.deepEqual(await saves(page), []);

    // Back from the end of the page into the environment group.
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.value), 'production');
    await page.keyboard.press('ArrowRight');
    await until(page, () => window.__calls.some((c) => c.command === 'save_settings'), 'the environment save');
    assert.equal((await saves(page))[0].environment, 'staging');
    await page.focus('#ttl');
    await page.keyboard.press('ArrowDown');
    await until(page, () => window.__calls.filter((c) => c.command === 'save_settings').length === 2, 'the ttl save');
    assert.equal((await saves(page))[1].noteTtlMinutes, 60);
    await done();
  });

  test('every control has the name a screen reader reads', async () => {
    const { page, done } = await settingsPage({ ptt: pttReply(true), state: stateReply(record({ sectionMode: true })) });
    const controls = [
      ['button', 'Open TAVO'], ['button', 'New visit'], ['switch', 'Section mode'], ['switch', 'Leave out section headings'],
      ['combobox', 'Forget the note after'], ['switch', 'Send to EMR (beta)'], ['combobox', 'Your EMR'],
      ['button', 'Dictation set-up and key…'], ['textbox', 'Open or hide TAVO'], ['textbox', 'Paste latest note'],
      ['textbox', 'Show or hide the dictation bar'], ['button', 'Restore defaults'], ['radiogroup', 'TAVO environment'],
      ['radio', 'Production prod.tavo.test'], ['radio', 'Staging, for testing app.tavo.test'], ['status', ''],
    ];
    for (const [role, name] of controls) {
      const found = page.getByRole(role, name ? { name, exact: true } : undefined);
      assert.equal(await found.count(), 1, `${role} "${name}"`);
    }
    assert.equal(await page.getByRole('switch', { name: 'Section mode', exact: true }).getAttribute('aria-checked'), 'true');
    await done();
  });
});

describe('themes', () => {
  test('light and dark follow the system without script', async () => {
    const { page, done } = await settingsPage({ ptt: pttReply(true) });
    const colours = () => page.evaluate(() => ({
      canvas: getComputedStyle(document.body).backgroundColor,
      panel: getComputedStyle(document.querySelector('.panel')).backgroundColor,
    }));
    assert.deepEqual(await colours(), { canvas: 'rgb(242, 242, 243)', panel: 'rgb(255, 255, 255)' });
    await page.screenshot({ path: path.join(ARTEFACTS, 'settings-light.png'), fullPage: true });
    await page.emulateMedia({ colorScheme: 'dark' });
    assert.deepEqual(await colours(), { canvas: 'rgb(8, 8, 10)', panel: 'rgb(17, 17, 20)' });
    await page.screenshot({ path: path.join(ARTEFACTS, 'settings-dark.png'), fullPage: true });
    await done();
  });
});
