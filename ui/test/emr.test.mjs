// The Send to EMR card in headless Chromium, under the local pages' policy, with a stub of the
// channel's invoke and listen: every phase's icon, texts, patient cards, rows and buttons and
// the actions they send; texts from outside shown as text; malformed views; the order of the
// first read and the events; the height the card asks for; screenshots of every phase.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { calls, launchChromium, pageFile, uiDir, until } from './support.mjs';

const PAGES = 'https://pages.test';
const TYPES = { html: 'text/html', js: 'text/javascript', css: 'text/css', svg: 'image/svg+xml' };
// The policy the program puts on every local page (the test build's origins).
const POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; " +
  'connect-src \'self\' ipc: http://ipc.localhost https://prod.tavo.test https://app.tavo.test';
const ARTEFACTS = process.env.TAVO_PAGE_ARTEFACTS_DIR
  ? path.join(process.env.TAVO_PAGE_ARTEFACTS_DIR, 'emr')
  : path.join(os.tmpdir(), 'tavo-page-artefacts', 'emr');

let browser;
before(async () => {
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
});

// The channel as the program's script gives it to a page: invoke(command, args) and
// listen(event, handler). Calls are kept in `window.__calls`; `answers[command]` is the value
// to resolve with, {reject: text}, or {defer: true} to wait for `window.__answer(command, v)`.
// `window.__emit(event, payload)` delivers an event as the program does.
function channelStub(answers) {
  return `(() => {
    window.__calls = [];
    const answers = ${JSON.stringify(answers)};
    const listeners = {};
    const waiting = {};
    const invoke = (command, args) => {
      window.__calls.push({ command, args: JSON.parse(JSON.stringify(args === undefined ? {} : args)) });
      const answer = answers[command];
      if (answer && answer.defer) return new Promise((resolve) => { waiting[command] = resolve; });
      if (answer && 'reject' in answer) return Promise.reject(answer.reject);
      return Promise.resolve(answer === undefined ? null : answer);
    };
    const listen = (event, handler) => {
      (listeners[event] = listeners[event] || []).push(handler);
      return Promise.resolve(() => {});
    };
    window.__answer = (command, value) => waiting[command](value);
    window.__emit = (event, payload) =>
      (listeners[event] || []).forEach((handler, index) => handler({ event, id: index + 1, payload }));
    Object.defineProperty(window, '__tavoIpc', { value: Object.freeze({ invoke, listen }), writable: false, configurable: false });
  })();`;
}

// The card at 400 × `height` (the window's logical size), its first read answered with
// `first` (an empty view by default).
async function cardPage({ first, answers = {}, height = 460, colorScheme = 'light' } = {}) {
  const context = await browser.newContext({ viewport: { width: 400, height }, colorScheme });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  await context.route(`${PAGES}/**`, (route) => {
    const name = new URL(route.request().url()).pathname.slice(1);
    const type = TYPES[name.split('.').pop()] ?? 'application/octet-stream';
    route.fulfill({ status: 200, contentType: type, headers: { 'Content-Security-Policy': POLICY }, body: pageFile(name) });
  });
  await page.addInitScript(channelStub({ get_emr_state: first ?? emptyView(), ...answers }));
  await page.goto(`${PAGES}/emr.html`);
  await until(page, () => (window.__calls || []).some((c) => c.command === 'get_emr_state'), 'the first read');
  return { context, page, problems };
}

function emptyView() {
  return { phase: '', title: '', detail: '', screenPatient: null, expectedPatient: null, rows: [], undoHint: '', elapsedMs: 0 };
}
const view = (fields) => ({ ...emptyView(), ...fields });
const render = (page, value) => page.evaluate((v) => window.__tavoEmrCard.render(v), value);
const emit = (page, value) => page.evaluate((v) => window.__emit('emr-state', v), value);

// What the card shows, read from the page as a clinician (or a screen reader) meets it.
function readCard(page) {
  return page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const shown = (node) => !node.hidden && !node.closest('[hidden]');
    const use = $('lead').querySelector('use');
    return {
      phase: $('card').getAttribute('data-phase'),
      partial: $('card').getAttribute('data-partial') === 'true',
      icon: use ? use.getAttribute('href').replace('#icon-', '') : null,
      tint: use ? $('lead').getAttribute('data-tint') : null,
      title: $('title').textContent,
      detail: shown($('detail')) ? $('detail').textContent : null,
      patients: shown($('patients'))
        ? [...$('patients').children].map((card) => ({
            label: card.querySelector('.patient-label').textContent,
            name: card.querySelector('.patient-name').textContent,
            line: card.querySelector('.patient-line').textContent,
            bad: card.getAttribute('data-bad') === 'true',
          }))
        : [],
      rows: shown($('rows'))
        ? [...$('rows').children].map((row) => ({
            status: row.getAttribute('data-status'),
            dot: row.querySelector('.dot use').getAttribute('href').replace('#icon-', ''),
            said: row.querySelector('.dot .visually-hidden').textContent,
            heading: row.querySelector('.row-heading').textContent,
            line: row.querySelector('.row-line').textContent,
            copy: !!row.querySelector('button'),
          }))
        : [],
      hint: shown($('hint')) ? $('hint').textContent : null,
      buttons: shown($('actions'))
        ? [...$('actions').querySelectorAll('button')].map((b) => (b.classList.contains('button-primary') ? `[${b.textContent}]` : b.textContent))
        : [],
    };
  });
}

// Clicks every action button, then the corner button; answers the actions each sent.
async function clickAll(page) {
  await page.evaluate(() => {
    window.__calls = [];
  });
  const count = await page.locator('#actions button').count();
  for (let i = 0; i < count; i += 1) await page.locator('#actions button').nth(i).click();
  await page.locator('#corner').click();
  return buttonActions(page);
}

// The actions buttons sent (the card's own height requests left out).
async function buttonActions(page) {
  return (await calls(page, 'emr_action')).map((c) => c.args).filter((args) => args.action !== 'resize');
}

const screen = { name: 'Ann Lee', dateOfBirth: '1961-04-02', healthCard: '9876 543 210', confidence: 0.92 };
const expected = { name: 'Anne Leigh', dateOfBirth: null, healthCard: null };
const rowsOf = (...statuses) =>
  statuses.map((status, i) => ({ key: `s${i}`, heading: `Section ${i}`, status, field: i === 0 ? 'Plan' : null, detail: `detail ${i}` }));
const plain = (action) => ({ action, value: null });

const PHASES = [
  {
    name: 'empty (progress)',
    view: emptyView(),
    card: { phase: 'working', partial: false, icon: 'spinner', tint: '', title: 'Reading the EMR window…', detail: null, patients: [], rows: [], hint: null, buttons: [] },
    sends: [plain('close')],
  },
  {
    name: 'working',
    view: view({ phase: 'working', title: 'Filling the chart…', detail: '3 of 5 fields' }),
    card: { phase: 'working', partial: false, icon: 'spinner', tint: '', title: 'Filling the chart…', detail: '3 of 5 fields', patients: [], rows: [], hint: null, buttons: [] },
    sends: [plain('close')],
  },
  {
    name: 'approve',
    view: view({ phase: 'approve', title: 'Is this your EMR?', detail: 'EMR: Oscar. Send to EMR will read and fill only Oscar windows.' }),
    card: {
      phase: 'approve', partial: false, icon: 'window', tint: '', title: 'Is this your EMR?',
      detail: 'EMR: Oscar. Send to EMR will read and fill only Oscar windows.', patients: [], rows: [], hint: null,
      buttons: ['Choose another', '[Use this EMR]'],
    },
    sends: [plain('chooseOther'), plain('confirm'), plain('cancel')],
  },
  {
    name: 'refused',
    view: view({ phase: 'refused', title: 'Open your Oscar chart first', detail: 'Nothing was read.' }),
    card: {
      phase: 'refused', partial: false, icon: 'stop', tint: 'warning', title: 'Open your Oscar chart first', detail: 'Nothing was read.',
      patients: [], rows: [], hint: null, buttons: ['Change EMR window', '[Close]'],
    },
    sends: [plain('changeApp'), plain('close'), plain('close')],
  },
  {
    name: 'confirm',
    view: view({ phase: 'confirm', title: 'Fill this patient’s chart?', screenPatient: screen, expectedPatient: expected }),
    card: {
      phase: 'confirm', partial: false, icon: 'person', tint: '', title: 'Fill this patient’s chart?', detail: null,
      patients: [{ label: 'Chart on screen', name: 'Ann Lee', line: 'DOB 1961-04-02 · HCN 9876 543 210', bad: false }],
      rows: [], hint: null, buttons: ['Cancel', '[Fill this chart]'],
    },
    sends: [plain('cancel'), plain('confirm'), plain('cancel')],
  },
  {
    name: 'confirm, nothing readable',
    view: view({ phase: 'confirm', title: 'Fill this chart?', screenPatient: { name: null, dateOfBirth: null, healthCard: null, confidence: 0.1 } }),
    card: {
      phase: 'confirm', partial: false, icon: 'person', tint: '', title: 'Fill this chart?', detail: null,
      patients: [{ label: 'Chart on screen', name: 'Not readable', line: 'DOB not shown', bad: false }],
      rows: [], hint: null, buttons: ['Cancel', '[Fill this chart]'],
    },
    sends: [plain('cancel'), plain('confirm'), plain('cancel')],
  },
  {
    name: 'stop with both patients',
    view: view({ phase: 'stop', title: 'This chart is for another patient', detail: 'Nothing was filled.', screenPatient: screen, expectedPatient: expected }),
    card: {
      phase: 'stop', partial: false, icon: 'stop', tint: 'alarm', title: 'This chart is for another patient', detail: 'Nothing was filled.',
      patients: [
        { label: 'Chart on screen', name: 'Ann Lee', line: 'DOB 1961-04-02 · HCN 9876 543 210', bad: true },
        { label: 'This visit', name: 'Anne Leigh', line: 'DOB not shown', bad: false },
      ],
      rows: [], hint: null, buttons: ['[Close]'],
    },
    sends: [plain('close'), plain('close')],
  },
  {
    name: 'stop without the chart’s patient',
    view: view({ phase: 'stop', title: 'Stopped', detail: 'The chart could not be read.', expectedPatient: expected }),
    card: {
      phase: 'stop', partial: false, icon: 'stop', tint: 'alarm', title: 'Stopped', detail: 'The chart could not be read.',
      patients: [], rows: [], hint: null, buttons: ['[Close]'],
    },
    sends: [plain('close'), plain('close')],
  },
  {
    name: 'error',
    view: view({ phase: 'error', title: 'Send to EMR stopped', detail: 'TAVO did not answer' }),
    card: {
      phase: 'error', partial: false, icon: 'warning', tint: 'alarm', title: 'Send to EMR stopped', detail: 'TAVO did not answer',
      patients: [], rows: [], hint: null, buttons: ['[Close]'],
    },
    sends: [plain('close'), plain('close')],
  },
  {
    name: 'review, all verified',
    view: view({ phase: 'review', title: 'Sent to EMR', rows: rowsOf('verified', 'verified'), undoHint: 'Press Ctrl+Z in the EMR to undo.', elapsedMs: 9000 }),
    card: {
      phase: 'review', partial: false, icon: 'check', tint: 'success', title: 'Sent to EMR', detail: null, patients: [],
      rows: [
        { status: 'verified', dot: 'check', said: 'Verified', heading: 'Section 0', line: '→ Plan · detail 0', copy: false },
        { status: 'verified', dot: 'check', said: 'Verified', heading: 'Section 1', line: '→ field · detail 1', copy: false },
      ],
      hint: 'Press Ctrl+Z in the EMR to undo.', buttons: ['[Done]'],
    },
    sends: [plain('close'), plain('close')],
  },
  {
    name: 'review, partly placed',
    view: view({ phase: 'review', title: 'Check 2 sections', rows: rowsOf('verified', 'pasted', 'copy', 'odd') }),
    card: {
      phase: 'review', partial: true, icon: 'warning', tint: 'warning', title: 'Check 2 sections', detail: null, patients: [],
      rows: [
        { status: 'verified', dot: 'check', said: 'Verified', heading: 'Section 0', line: '→ Plan · detail 0', copy: false },
        { status: 'pasted', dot: 'exclamation', said: 'Pasted, not confirmed', heading: 'Section 1', line: '→ field · detail 1', copy: true },
        { status: 'copy', dot: 'copy', said: 'Not placed', heading: 'Section 2', line: 'detail 2', copy: true },
        { status: 'copy', dot: 'copy', said: 'Not placed', heading: 'Section 3', line: 'detail 3', copy: true },
      ],
      hint: null, buttons: ['[Done]'],
    },
    sends: [plain('close'), plain('close')],
  },
  {
    name: 'choose',
    view: view({ phase: 'choose', title: 'Which window is your EMR?', detail: 'Click your chart, then press Ctrl+Alt+E. Or choose it now.' }),
    card: {
      phase: 'choose', partial: false, icon: 'window', tint: '', title: 'Which window is your EMR?',
      detail: 'Click your chart, then press Ctrl+Alt+E. Or choose it now.', patients: [], rows: [], hint: null,
      buttons: ['Cancel', '[Choose EMR window]'],
    },
    sends: [plain('close'), plain('chooseWait'), plain('close')],
  },
  {
    name: 'choosing',
    view: view({ phase: 'choosing', title: 'Which window is your EMR?', detail: 'Click your EMR chart now…' }),
    card: {
      phase: 'choosing', partial: false, icon: 'window', tint: '', title: 'Which window is your EMR?', detail: 'Click your EMR chart now…',
      patients: [], rows: [], hint: null, buttons: ['[Cancel]'],
    },
    sends: [plain('close'), plain('close')],
  },
  {
    name: 'closed',
    view: view({ phase: 'closed', title: 'Sent to EMR', rows: rowsOf('verified') }),
    card: {
      phase: 'closed', partial: false, icon: null, tint: null, title: 'Sent to EMR', detail: null, patients: [],
      rows: [{ status: 'verified', dot: 'check', said: 'Verified', heading: 'Section 0', line: '→ Plan · detail 0', copy: false }],
      hint: null, buttons: [],
    },
    sends: [plain('close')],
  },
  {
    name: 'an unknown phase',
    view: view({ phase: 'later', title: 'Something new', detail: 'From a newer program' }),
    card: {
      phase: 'later', partial: false, icon: null, tint: null, title: 'Something new', detail: 'From a newer program', patients: [],
      rows: [], hint: null, buttons: [],
    },
    sends: [plain('close')],
  },
];

describe('every phase', () => {
  test('icon and tint, texts, hidden parts, buttons and the actions they send', async () => {
    const { context, page, problems } = await cardPage();
    for (const row of PHASES) {
      await render(page, row.view);
      assert.deepEqual(await readCard(page), row.card, row.name);
      assert.deepEqual(await clickAll(page), row.sends, row.name);
    }
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('each row that is not verified has a Copy button that sends its key', async () => {
    const { context, page } = await cardPage();
    await render(page, view({ phase: 'review', rows: rowsOf('verified', 'pasted', 'copy') }));
    await page.evaluate(() => {
      window.__calls = [];
    });
    const copies = page.locator('#rows button');
    assert.equal(await copies.count(), 2);
    await copies.nth(0).click();
    await copies.nth(1).click();
    assert.deepEqual(await buttonActions(page), [
      { action: 'copy', value: 's1' },
      { action: 'copy', value: 's2' },
    ]);
    await context.close();
  });

  test('for screen readers: real buttons, a polite title, each dot said in words, icons hidden', async () => {
    const { context, page } = await cardPage();
    await render(page, view({ phase: 'review', title: 'Check 1 section', rows: rowsOf('pasted') }));
    const facts = await page.evaluate(() => ({
      live: document.getElementById('title').getAttribute('aria-live'),
      iconsShown: [...document.querySelectorAll('svg.icon')].filter((svg) => svg.getAttribute('aria-hidden') !== 'true' && !svg.closest('[aria-hidden="true"]')).length,
      buttons: [...document.querySelectorAll('#actions > *, #rows li > :last-child, #corner')].map((n) => n.tagName),
      corner: document.getElementById('corner').getAttribute('aria-label'),
    }));
    assert.deepEqual(facts, { live: 'polite', iconsShown: 0, buttons: ['BUTTON', 'BUTTON', 'BUTTON'], corner: 'Close' });
    const snapshot = await page.accessibility.snapshot();
    const names = [];
    (function walk(node) {
      if (node.role === 'button') names.push(node.name);
      (node.children || []).forEach(walk);
    })(snapshot);
    assert.deepEqual(names, ['Close', 'Copy', 'Done']);
    assert.match(JSON.stringify(snapshot), /Pasted, not confirmed/);
    await context.close();
  });
});

describe('texts from outside', () => {
  test('markup in a title, a detail, a patient or a row is shown as text', async () => {
    const { context, page, problems } = await cardPage();
    const markup = '<img src=x onerror="window.__pwned=1"><b>Bold</b>';
    await render(page, view({
      phase: 'stop',
      title: markup,
      detail: markup,
      screenPatient: { name: markup, dateOfBirth: markup, healthCard: null, confidence: 1 },
      rows: [{ key: markup, heading: markup, status: 'copy', field: markup, detail: markup }],
      undoHint: markup,
    }));
    const card = await readCard(page);
    assert.equal(card.title, markup);
    assert.equal(card.detail, markup);
    assert.equal(card.patients[0].name, markup);
    assert.equal(card.patients[0].line, `DOB ${markup}`);
    assert.equal(card.rows[0].heading, markup);
    assert.equal(card.hint, markup);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#card img, #card b').length), 0);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('malformed views', () => {
  const CASES = [
    { name: 'not an object', value: 'review', card: { phase: 'working', buttons: 0, rows: 0, title: 'Reading the EMR window…' } },
    { name: 'null', value: null, card: { phase: 'working', buttons: 0, rows: 0, title: 'Reading the EMR window…' } },
    { name: 'missing keys', value: { phase: 'choose' }, card: { phase: 'choose', buttons: 2, rows: 0, title: 'Reading the EMR window…' } },
    { name: 'rows not a list', value: { phase: 'review', title: 'Sent', rows: { 0: {} } }, card: { phase: 'review', buttons: 1, rows: 0, title: 'Sent' } },
    { name: 'rows of odd values', value: { phase: 'review', title: 'Sent', rows: [null, 3, 'row', [], { heading: 7, status: 5 }] }, card: { phase: 'review', buttons: 1, rows: 1, title: 'Sent' } },
    { name: 'texts of other types', value: { phase: 'error', title: 42, detail: { a: 1 }, undoHint: [], screenPatient: 'Ann' }, card: { phase: 'error', buttons: 1, rows: 0, title: 'Reading the EMR window…' } },
    { name: 'a phase of another type', value: { phase: 7, title: 'Odd' }, card: { phase: '?', buttons: 0, rows: 0, title: 'Odd' } },
    { name: 'patients of other types', value: { phase: 'stop', screenPatient: [1], expectedPatient: 'x' }, card: { phase: 'stop', buttons: 1, rows: 0, title: 'Reading the EMR window…' } },
  ];
  test('are rendered as far as they go, and nothing throws', async () => {
    const { context, page, problems } = await cardPage();
    for (const c of CASES) {
      await render(page, view({ phase: 'approve' }));
      await render(page, c.value);
      const got = await page.evaluate(() => ({
        phase: document.getElementById('card').getAttribute('data-phase'),
        buttons: document.querySelectorAll('#actions button').length,
        rows: document.querySelectorAll('#rows li').length,
        title: document.getElementById('title').textContent,
      }));
      assert.deepEqual(got, c.card, c.name);
    }
    assert.deepEqual(problems, []);
    assert.deepEqual(await calls(page, 'ui_log'), []);
    await context.close();
  });

  test('a view that cannot be read leaves no older question’s button live and logs its phase once', async () => {
    const { context, page, problems } = await cardPage();
    await render(page, view({ phase: 'approve', title: 'Is this your EMR?' }));
    await page.evaluate(() => {
      const broken = { phase: 'confirm', title: 'Fill the chart of Ann Lee?' };
      Object.defineProperty(broken, 'rows', { enumerable: true, get() { throw new Error('unreadable'); } });
      window.__tavoEmrCard.render(broken);
    });
    assert.equal(await page.locator('#actions button').count(), 0);
    assert.equal(await page.locator('#rows button').count(), 0);
    const lines = (await calls(page, 'ui_log')).map((c) => c.args.message);
    assert.equal(lines.length, 1);
    assert.match(lines[0], /confirm/);
    assert.doesNotMatch(lines[0], /Ann Lee|Fill the chart/);
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('the first read and the events', () => {
  test('at load the card shows the answer of get_emr_state', async () => {
    const { context, page } = await cardPage({ first: view({ phase: 'choose', title: 'Which window is your EMR?' }) });
    await until(page, () => document.getElementById('card').getAttribute('data-phase') === 'choose', 'the first view');
    assert.equal((await calls(page, 'get_emr_state')).length, 1);
    await emit(page, view({ phase: 'choosing', title: 'Which window is your EMR?', detail: 'Click your EMR chart now…' }));
    assert.equal((await readCard(page)).detail, 'Click your EMR chart now…');
    await context.close();
  });

  test('an event that comes before the answer wins over it', async () => {
    const { context, page } = await cardPage({ answers: { get_emr_state: { defer: true } } });
    await emit(page, view({ phase: 'approve', title: 'Is this your EMR?' }));
    await page.evaluate((v) => window.__answer('get_emr_state', v), view({ phase: 'closed', title: 'Old' }));
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    const card = await readCard(page);
    assert.equal(card.phase, 'approve');
    assert.equal(card.title, 'Is this your EMR?');
    await context.close();
  });

  test('a failing first read is ignored', async () => {
    const { context, page, problems } = await cardPage({ answers: { get_emr_state: { reject: 'not allowed' } } });
    await emit(page, view({ phase: 'error', title: 'Send to EMR stopped' }));
    assert.equal((await readCard(page)).phase, 'error');
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('the height the card asks for', () => {
  const resizes = async (page) => (await calls(page, 'emr_action')).filter((c) => c.args.action === 'resize').map((c) => Number(c.args.value));
  // The card's own height when nothing limits it.
  async function naturalHeight(v) {
    const { context, page } = await cardPage({ height: 3000 });
    await render(page, v);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const height = await page.evaluate(() => parseFloat(getComputedStyle(document.getElementById('card')).height));
    await context.close();
    return height;
  }

  test('the card asks for its height raised to a whole pixel plus the margins, once per change', async () => {
    const small = view({ phase: 'approve', title: 'Is this your EMR?', detail: 'EMR: Oscar.' });
    const want = Math.ceil(await naturalHeight(small)) + 16;
    const { context, page } = await cardPage({ first: small });
    await until(page, (w) => (window.__calls || []).some((c) => c.args && c.args.action === 'resize' && Number(c.args.value) === w), 'the resize', want);
    const before = (await resizes(page)).length;
    await render(page, small);
    await emit(page, small);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    assert.equal((await resizes(page)).length, before, 'the same view again sends nothing');
    assert.equal((await resizes(page)).at(-1), want);
    const sent = (await calls(page, 'emr_action')).filter((c) => c.args.action === 'resize');
    assert.equal(typeof sent.at(-1).args.value, 'string');
    await context.close();

    // A window far too short for the card (the first show, before the program resized it)
    // gets the same answer at once, not a guess that creeps up resize by resize.
    const short = await cardPage({ first: small, height: 90 });
    await until(short.page, () => document.getElementById('card').getAttribute('data-phase') === 'approve', 'the view');
    await short.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    assert.equal((await resizes(short.page)).at(-1), want);
    await short.page.setViewportSize({ width: 400, height: want });
    await short.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    assert.equal((await resizes(short.page)).at(-1), want);
    await short.context.close();
  });

  test('a 16-row report asks for all of its height, then scrolls its rows with head and actions in view', async () => {
    const statuses = Array.from({ length: 16 }, (_, i) => (i % 3 ? 'verified' : 'pasted'));
    const report = view({ phase: 'review', title: 'Check 6 sections', rows: rowsOf(...statuses), undoHint: 'Press Ctrl+Z in the EMR to undo.' });
    const want = Math.ceil(await naturalHeight(report)) + 16;
    assert.ok(want > 700, `a 16-row report is taller than the largest card (${want})`);
    const { context, page } = await cardPage();
    await render(page, report);
    await until(page, (w) => (window.__calls || []).some((c) => c.args && c.args.action === 'resize' && Number(c.args.value) === w), 'the resize', want);
    // The program caps the window at 700: the window's resize does not feed back.
    const before = (await resizes(page)).length;
    await page.setViewportSize({ width: 400, height: 700 });
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    assert.equal((await resizes(page)).length, before);
    const layout = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const body = document.getElementById('body');
      return {
        scrolls: body.scrollHeight > body.clientHeight,
        headTop: box('title').top,
        actionsBottom: box('actions').bottom,
        viewport: window.innerHeight,
        widest: Math.max(...[...document.querySelectorAll('.row')].map((r) => r.getBoundingClientRect().right)),
        cardRight: box('card').right,
      };
    });
    assert.ok(layout.scrolls, 'the rows scroll');
    assert.ok(layout.headTop >= 8, 'the head is in view');
    assert.ok(layout.actionsBottom <= layout.viewport - 8, 'the actions are in view');
    assert.ok(layout.widest <= layout.cardRight, 'no row is wider than the card');
    await context.close();
  });

  test('a long row keeps its Copy button whole and cuts its text', async () => {
    const { context, page } = await cardPage();
    const long = 'a very long field label that goes on and on '.repeat(6);
    await render(page, view({ phase: 'review', rows: [{ key: 'plan', heading: long, status: 'pasted', field: long, detail: long }] }));
    const sizes = await page.evaluate(() => {
      // Layout sizes, not the boxes on screen, which the entrance animation scales for a moment.
      const button = document.querySelector('#rows button');
      const line = document.querySelector('.row-line');
      return {
        width: button.offsetWidth,
        height: button.offsetHeight,
        cut: line.scrollWidth > line.clientWidth,
        lineRight: line.offsetLeft + line.offsetWidth,
        buttonLeft: button.offsetLeft,
      };
    });
    assert.ok(sizes.width > 40);
    assert.equal(sizes.height, 28);
    assert.ok(sizes.cut);
    assert.ok(sizes.lineRight <= sizes.buttonLeft);
    await context.close();
  });
});

describe('the page itself', () => {
  test('links the token sheet first, its scripts from the same folder, no inline script', () => {
    const html = readFileSync(path.join(uiDir, 'emr.html'), 'utf8');
    const sheets = [...html.matchAll(/<link rel="stylesheet" href="([^"]+)">/g)].map((m) => m[1]);
    assert.deepEqual(sheets, ['tavo-tokens.css', 'emr.css']);
    const scripts = [...html.matchAll(/<script([^>]*)>([\s\S]*?)<\/script>/g)];
    assert.deepEqual(scripts.map((m) => [m[1].trim(), m[2].trim()]), [['src="emr.js"', '']]);
  });

  test('uses nothing the program’s older web engine lacks', () => {
    const css = ['card.css', 'emr.css'].map((name) => readFileSync(path.join(uiDir, name), 'utf8')).join('\n').replace(/\/\*[\s\S]*?\*\//g, '');
    for (const [what, pattern] of [
      [':has()', /:has\(/],
      ['color-mix()', /color-mix\(/],
      ['dynamic viewport units', /\d(dvh|svh|lvh)\b/],
      ['container queries', /@container|container-type/],
      ['individual transform properties', /(^|[;{\s])(scale|translate|rotate)\s*:/m],
      ['nesting', /&/],
    ]) assert.doesNotMatch(css, pattern, what);
  });
});

describe('screenshots', () => {
  test('every phase, light and dark, kept as artefacts', async () => {
    mkdirSync(ARTEFACTS, { recursive: true });
    for (const colorScheme of ['light', 'dark']) {
      const { context, page, problems } = await cardPage({ colorScheme });
      await page.addStyleTag({ content: '*, *::before, *::after { animation: none !important; }' });
      for (const row of PHASES) {
        await render(page, row.view);
        const file = path.join(ARTEFACTS, `${row.name.replace(/[^a-z0-9]+/gi, '-')}-${colorScheme}.png`);
        await page.locator('#card').screenshot({ path: file });
      }
      assert.deepEqual(problems, []);
      await context.close();
    }
    console.log(`screenshots in ${ARTEFACTS}`);
  });
});
