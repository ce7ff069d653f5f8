// The dictation bar page in headless Chromium, under the local pages' policy, with a stub of the
// channel: one fixture per dictation and visit phase (parts shown, labels, the action each click
// sends), texts from outside drawn as text, malformed states, the level meters, the clocks and
// the countdown on Playwright's clock, the lists, the size reports, picking from the keyboard,
// the drag and the Space key; screenshots of every fixture in both themes.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { calls, launchChromium, openPage, until } from './support.mjs';

const ARTEFACTS = process.env.TAVO_PAGE_ARTEFACTS_DIR
  ? path.join(process.env.TAVO_PAGE_ARTEFACTS_DIR, 'hud')
  : path.join(os.tmpdir(), 'tavo-page-artefacts', 'hud');

let browser;
before(async () => {
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
});

const TEMPLATES = [
  { id: 'ct-chest', name: 'CT Chest', kind: 'radiology' },
  { id: 'mr-head', name: 'MR Head', kind: 'radiology' },
  { id: 'soap', name: 'SOAP note', kind: 'clinical' },
];
const MICS = [{ id: 'usb', label: 'USB Headset Microphone' }, { id: 'cam', label: 'Webcam Mic (Built-in)' }];

// A HudState as the native side publishes it.
function hud(fields = {}) {
  return {
    maintenance: false, visible: true, phase: 'ready', tone: 'neutral', title: 'Ready to dictate',
    detail: 'Hold Right Ctrl to talk, or tap to start', template: TEMPLATES[0], byVoice: false, startedAt: null,
    elapsedMs: 0, paused: false, minimized: false, latched: false, canOpen: false, keyLabel: 'Right Ctrl', hold: true,
    templates: TEMPLATES, kind: 'radiology', actions: [], bar: 'dictation', bars: true, wide: false,
    visit: visitOf(), microphones: [], microphone: null, micDefault: null, style: 'smart', diff: [],
    ...fields,
  };
}

function visitOf(fields = {}) {
  return {
    loaded: true, signedIn: true,
    templates: [
      { value: 'soap', name: 'SOAP', group: 'favorites' },
      { value: 'hp', name: 'History and physical', group: 'default' },
      { value: 'mine', name: 'My follow-up', group: 'custom' },
      { value: 'odd', name: 'Odd one', group: 'shared' },
    ],
    template: 'soap', microphones: MICS, microphone: 'usb',
    noteLanguages: [{ id: 1, label: 'English' }, { id: 2, label: 'French' }], noteLanguage: 1,
    consent: true, consented: false, elapsedMs: 0, runningSince: null, paused: false, locked: false,
    verifyCount: 0, audio: 'inPerson', audioSupport: null, audioNotice: null, locale: null,
    ...fields,
  };
}

const visitBar = (phase, fields = {}, visit = {}) =>
  hud({ bar: 'visit', wide: true, phase, title: '', detail: '', actions: [], ...fields, visit: visitOf(visit) });

// The bar at its idle window size, its first read answered with `first`.
async function barPage({ first = hud(), colorScheme = 'light', clock = false, viewport = { width: 800, height: 560 } } = {}) {
  const opened = await openPage(browser, 'hud.html', {
    answers: { get_ptt_state: first === null ? { reject: 'no state' } : { hud: first } },
    viewport, colorScheme, clock,
  });
  await until(opened.page, () => window.__calls.some((c) => c.command === 'get_ptt_state'), 'the first read');
  // Time stands still between the test's own steps.
  if (clock) await opened.page.clock.pauseAt(new Date('2026-03-02T09:00:10Z'));
  return opened;
}

const render = (page, state) => page.evaluate((s) => window.__tavoHud.render(s), state);
const emit = (page, event, payload) => page.evaluate(([e, p]) => window.__emit(e, p), [event, payload]);
const actions = async (page) => (await calls(page, 'hud_action')).map((c) => c.args);
const sent = async (page) => (await actions(page)).filter((a) => a.action !== 'menu');
const sizes = async (page) => (await actions(page)).filter((a) => a.action === 'menu').map((a) => a.value);
const clearCalls = (page) => page.evaluate(() => { window.__calls.length = 0; });

// What the bar shows, read as a clinician (or a screen reader) meets it.
function readBar(page) {
  return page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const shown = (node) => !!node && !node.hidden && !node.closest('[hidden]');
    const label = (node) => node.getAttribute('aria-label') || node.textContent.trim();
    const ids = ['main', 'lead', 'clock', 'separator', 'pause', 'done', 'modes', 'style-chip', 'mic-chip', 'tpl-chip',
      'close', 'timer', 'diff', 'pill', 'bar', 'maintenance', 'head', 'visit-row', 'tpl-menu', 'mic-menu', 'style-menu',
      'visit-menu'];
    return {
      shown: ids.filter((id) => shown($(id))),
      phase: $('bar').getAttribute('data-phase'),
      tone: $('bar').getAttribute('data-tone'),
      notice: $('bar').classList.contains('notice'),
      title: $('title').textContent,
      detail: shown($('detail')) ? $('detail').textContent : null,
      keys: [...$('detail').querySelectorAll('kbd')].map((k) => k.textContent),
      main: shown($('main')) ? { label: $('main').textContent, title: $('main').title, disabled: $('main').disabled } : null,
      chip: shown($('tpl-chip')) ? $('tpl-chip-label').textContent : null,
      byVoice: shown($('tpl-chip-voice')),
      close: shown($('close')) ? label($('close')) : null,
      actions: [...$('actions').querySelectorAll('button')].filter(shown)
        .map((b) => ({ name: b.dataset.action, label: b.textContent, link: b.classList.contains('action-link') })),
      modes: [...$('modes').querySelectorAll('button')]
        .map((b) => ({ name: b.textContent, checked: b.getAttribute('aria-checked'), disabled: b.disabled, title: b.title })),
      diff: shown($('diff')) ? [...$('diff').childNodes].map((n) => `${n.nodeName.toLowerCase()}:${n.textContent}`) : [],
      visit: shown($('visit-row'))
        ? [...$('visit-row').querySelectorAll('button, .title, .detail, .clock, .spinner, .meter, .lead')].filter(shown)
          .map((n) => n.tagName === 'BUTTON' ? `[${label(n)}]` : n.classList.contains('title') || n.classList.contains('detail') || n.classList.contains('clock')
            ? n.textContent : `<${n.className.split(' ')[0]}>`)
        : [],
      head: shown($('head'))
        ? [...$('head').querySelectorAll('button, .head-label, .head-hint')].filter(shown).map((n) => n.tagName === 'BUTTON'
          ? `[${n.textContent.trim()}${n.getAttribute('aria-checked') === 'true' || n.getAttribute('aria-pressed') === 'true' ? '*' : ''}]`
          : n.textContent)
        : [],
    };
  });
}

// Clicks a control and returns the bar actions it sent.
async function clickSends(page, selector) {
  await clearCalls(page);
  await page.click(selector);
  return sent(page);
}

const act = (action, value = null) => ({ action, value });

describe('one fixture per phase', () => {
  const rows = [
    {
      name: 'ready', state: hud(),
      expect: {
        shown: ['main', 'modes', 'tpl-chip', 'bar'], title: 'Ready to dictate', keys: ['Right Ctrl'],
        main: { label: 'Start', title: 'Start (Right Ctrl)', disabled: false }, chip: 'CT Chest', close: null,
      },
      clicks: [['#main', [act('main')]], ['#minimize', [act('minimize')]], ['#open-app', [act('openApp')]]],
    },
    {
      name: 'pick', state: hud({ phase: 'pick', title: 'Pick a template', template: null }),
      expect: { shown: ['lead', 'modes', 'tpl-chip', 'close', 'bar'], main: null, chip: 'Pick template', close: 'Close' },
      clicks: [['#close', [act('pickerClosed')]]],
    },
    {
      name: 'connecting', state: hud({ phase: 'connecting', title: 'Starting…', detail: '', template: null }),
      expect: {
        shown: ['main', 'modes', 'tpl-chip', 'bar'], main: { label: 'Done: paste the report', title: 'Done: paste the report', disabled: false },
        chip: 'Template from your words', detail: null,
      },
      clicks: [['#main', [act('main')]]],
    },
    {
      name: 'listening', state: hud({ phase: 'listening', title: 'Listening', detail: 'Release Right Ctrl to finish', byVoice: true }),
      expect: {
        shown: ['main', 'clock', 'separator', 'pause', 'modes', 'tpl-chip', 'bar'], keys: ['Right Ctrl'], byVoice: false,
        main: { label: 'Done: paste the report', title: 'Done: paste the report', disabled: false },
      },
      clicks: [['#pause', [act('pause')]], ['#main', [act('main')]]],
    },
    {
      name: 'paused', state: hud({ phase: 'paused', title: 'Paused', detail: '', paused: true, elapsedMs: 65000, byVoice: true }),
      expect: { shown: ['main', 'clock', 'separator', 'done', 'modes', 'tpl-chip', 'bar'], main: { label: 'Resume', title: 'Resume (Right Ctrl)', disabled: false }, byVoice: true },
      clicks: [['#done', [act('finish')]], ['#main', [act('main')]]],
    },
    {
      name: 'writing', state: hud({ phase: 'writing', title: 'Writing the report…', detail: '', kind: 'clinical', template: TEMPLATES[2] }),
      expect: { shown: ['main', 'modes', 'tpl-chip', 'bar'], main: { label: 'Writing…', title: 'Writing…', disabled: true }, chip: 'SOAP note' },
      clicks: [],
    },
    {
      name: 'confirm-discard',
      state: hud({ phase: 'confirm-discard', tone: 'warn', title: 'Discard this dictation?', detail: 'What you said is lost.', actions: ['dictationDiscardConfirm', 'dictationKeep'] }),
      expect: {
        shown: ['lead', 'close', 'bar'], notice: true, close: 'Cancel',
        actions: [{ name: 'dictationDiscardConfirm', label: 'Discard', link: false }, { name: 'dictationKeep', label: 'Keep dictating', link: false }],
      },
      clicks: [['[data-action="dictationDiscardConfirm"]', [act('dictationDiscardConfirm')]], ['#close', [act('dictationKeep')]]],
    },
    {
      name: 'edit-review with a diff',
      state: hud({
        phase: 'edit-review', title: 'Replace the selection?', detail: '1 line changed', actions: ['editCancel', 'editReplace'],
        diff: [{ text: 'No ', kind: 'same' }, { text: 'acute', kind: 'removed' }, { text: 'new', kind: 'added' }, { text: ' findings.', kind: '' }],
      }),
      expect: {
        shown: ['lead', 'diff', 'bar'], notice: true, close: null, diff: ['#text:No ', 'del:acute', 'ins:new', '#text: findings.'],
        actions: [{ name: 'editCancel', label: 'Cancel', link: false }, { name: 'editReplace', label: 'Replace', link: false }],
      },
      clicks: [['[data-action="editCancel"]', [act('editCancel')]], ['[data-action="editReplace"]', [act('editReplace')]]],
    },
    {
      name: 'done with Use original and Review in TAVO',
      state: hud({ phase: 'done', tone: 'ok', title: 'Report pasted', detail: 'Smart cleaned up 3 numbers', actions: ['useOriginal', 'openReport', 'pasteAnyway'] }),
      expect: {
        shown: ['lead', 'timer', 'bar'], notice: true, close: null,
        actions: [
          { name: 'useOriginal', label: 'Use original', link: false }, { name: 'openReport', label: 'Review in TAVO', link: true },
          { name: 'pasteAnyway', label: 'Paste anyway', link: true },
        ],
      },
      clicks: [['[data-action="useOriginal"]', [act('useOriginal')]], ['[data-action="openReport"]', [act('openReport')]]],
    },
    {
      name: 'inserted (a macro)', state: hud({ phase: 'inserted', tone: 'ok', title: 'Inserted "normal chest"', detail: '', actions: ['undoMacro'] }),
      expect: { shown: ['lead', 'close', 'bar'], notice: true, close: 'Close', actions: [{ name: 'undoMacro', label: 'Undo', link: false }] },
      clicks: [['[data-action="undoMacro"]', [act('undoMacro')]], ['#close', [act('dismiss')]]],
    },
    {
      name: 'info', state: hud({ phase: 'info', title: 'Template: CT Chest', detail: 'Say your findings', actions: ['someNewAction'] }),
      expect: { shown: ['lead', 'close', 'bar'], notice: true, detail: 'Say your findings', actions: [{ name: 'someNewAction', label: 'someNewAction', link: false }] },
      clicks: [['[data-action="someNewAction"]', [act('someNewAction')]], ['#close', [act('dismiss')]]],
    },
    {
      name: 'error', state: hud({ phase: 'error', tone: 'error', title: 'Hotkey unavailable', detail: 'Another program holds Right Ctrl.', actions: ['retryHotkeys', 'pickTemplate'] }),
      expect: {
        shown: ['lead', 'close', 'bar'], notice: true, tone: 'error', keys: [],
        actions: [{ name: 'retryHotkeys', label: 'Retry', link: false }, { name: 'pickTemplate', label: 'Pick a template', link: false }],
      },
      clicks: [['[data-action="retryHotkeys"]', [act('retryHotkeys')]], ['[data-action="pickTemplate"]', []]],
    },
    {
      name: 'the minimized pill', state: hud({ minimized: true }),
      expect: { shown: ['pill'], main: null },
      clicks: [['#pill-start', [act('main')]], ['#pill-mode', [act('restore')]]],
    },
    {
      name: 'maintenance', state: hud({ maintenance: true }),
      expect: { shown: ['main', 'modes', 'tpl-chip', 'bar', 'maintenance'] },
      clicks: [],
    },
    {
      name: 'visit setup', state: visitBar('setup'),
      expect: {
        shown: ['bar', 'head', 'visit-row'],
        visit: ['[Visit type: In person]', '[Note template: SOAP]', '[USB Headset]', '[Note: English]', '[Start]', '[Close]'],
        head: ['[Dictation]', '[Visit*]', '[Patient consented to recording]'],
      },
      clicks: [
        ['#visit-row .main-start', [act('visitStart')]], ['#visit-row [data-action="visitClose"]', [act('visitClose')]],
        ['#consent', [act('visitConsent', 'true')]], ['#switch-dictation', [act('setBar', 'dictation')]],
      ],
    },
    {
      name: 'visit recording',
      state: visitBar('recording', { title: 'Recording', detail: 'In person' }, { elapsedMs: 61000, runningSince: null, consented: true }),
      expect: {
        shown: ['bar', 'head', 'visit-row'],
        visit: ['<meter>', 'Recording', 'In person', '1:01', '[Pause]', '[Stop]', '[Discard recording]'],
        head: ['[Dictation]', '[Visit*]', '[Patient consented to recording*]'],
      },
      clicks: [
        ['[data-action="visitPause"]', [act('visitPause')]], ['[data-action="visitStop"]', [act('visitStop')]],
        ['[data-action="visitDiscard"]', [act('visitDiscard')]],
      ],
    },
    {
      name: 'visit setup in the web app\'s French',
      state: visitBar('setup', {}, { locale: 'fr-CA' }),
      expect: {
        shown: ['bar', 'head', 'visit-row'],
        visit: ['[Type de visite: En personne]', '[Note template: SOAP]', '[USB Headset]', '[Note: English]', '[Start]', '[Close]'],
        head: ['[Dictation]', '[Visit*]', '[Patient consented to recording]'],
      },
      clicks: [],
    },
    {
      name: 'virtual visit recording after its call audio stopped, in French',
      state: visitBar('recording', { title: 'Recording', detail: 'SOAP' },
        { elapsedMs: 61000, runningSince: null, consented: true, audio: 'virtual', audioNotice: 'failed', locale: 'fr-CA' }),
      expect: {
        shown: ['bar', 'head', 'visit-row'],
        visit: ['<meter>', 'Recording', 'Son de l\u2019appel interrompu : enregistrement de votre microphone', '1:01', '[Pause]', '[Stop]', '[Discard recording]'],
        head: ['[Dictation]', '[Visit*]', '[Patient consented to recording*]'],
      },
      clicks: [],
    },
    {
      name: 'visit saving', state: visitBar('saving', { title: 'Saving the recording…' }, { locked: true }),
      expect: { shown: ['bar', 'head', 'visit-row'], visit: ['<spinner>', 'Saving the recording…'], head: ['[Dictation]', '[Visit*]'] },
      clicks: [],
    },
    {
      name: 'visit check',
      state: visitBar('check', { tone: 'warn', title: 'Check 2 places', detail: 'Marked for review', actions: ['reviewVisit'] }),
      expect: { shown: ['bar', 'head', 'visit-row'], visit: ['<lead>', 'Check 2 places', 'Marked for review', '[Review in TAVO]', '[Close]'] },
      clicks: [['#visit-row [data-action="reviewVisit"]', [act('reviewVisit')]], ['#visit-row [data-action="visitClose"]', [act('visitClose')]]],
    },
    {
      name: 'visit note for the EMR', state: visitBar('emr', { tone: 'ok', title: 'Note ready', actions: ['insertEmr', 'pasteNote'] }),
      expect: { shown: ['bar', 'head', 'visit-row'], visit: ['<lead>', 'Note ready', '[Insert into EMR]', '[Paste at cursor]', '[Close]'] },
      clicks: [['#visit-row [data-action="insertEmr"]', [act('insertEmr')]], ['#visit-row [data-action="pasteNote"]', [act('pasteNote')]]],
    },
    {
      name: 'visit note pasted', state: visitBar('pasted', { tone: 'ok', title: 'Note pasted', actions: ['reviewVisit'] }),
      expect: { shown: ['bar', 'head', 'visit-row'], visit: ['<lead>', 'Note pasted', '[Review in TAVO]', '[Close]'] },
      clicks: [['#visit-row [data-action="visitClose"]', [act('visitClose')]]],
    },
  ];

  for (const row of rows) {
    test(row.name, async () => {
      const { context, page, problems } = await barPage({ first: row.state });
      try {
        await until(page, () => document.getElementById('bar').getAttribute('data-phase') !== 'connecting' ||
          document.getElementById('title').textContent !== '', 'the first state drawn');
        const read = await readBar(page);
        for (const [key, value] of Object.entries(row.expect)) assert.deepEqual(read[key], value, `${key} of ${JSON.stringify(read)}`);
        for (const [selector, expected] of row.clicks) {
          await render(page, row.state);
          assert.deepEqual(await clickSends(page, selector), expected, selector);
        }
        assert.deepEqual(await problems(), []);
      } finally {
        await context.close();
      }
    });
  }

  test('screenshots of every fixture in both themes', async () => {
    mkdirSync(ARTEFACTS, { recursive: true });
    for (const colorScheme of ['light', 'dark']) {
      const { context, page, problems } = await barPage({ colorScheme });
      try {
        // Without a compositor the window is opaque: the margin shows the canvas colour.
        for (const backdrop of ['transparent', 'canvas']) {
          await page.evaluate((b) => { document.documentElement.style.background = b === 'canvas' ? 'var(--v3-canvas)' : ''; }, backdrop);
          for (const row of rows) {
            await render(page, row.state);
            const [height, , width] = (await sizes(page)).at(-1).split(',').map(Number);
            await page.screenshot({ path: path.join(ARTEFACTS, `${row.name.replace(/\W+/g, '-')}-${colorScheme}-${backdrop}.png`), clip: { x: 0, y: 0, width, height } });
          }
        }
        assert.deepEqual(await problems(), []);
      } finally {
        await context.close();
      }
    }
  });
});

describe('drawing rules', () => {
  test('texts from the state are drawn as text, never as markup', async () => {
    const { context, page, problems } = await barPage();
    try {
      const markup = '<img src=x onerror="window.__owned=1"><b>bold</b>';
      await render(page, hud({ phase: 'info', title: markup, detail: markup, actions: [markup] }));
      await render(page, hud({ title: markup, detail: `Hold Right Ctrl ${markup}`, template: { id: 'x', name: markup, kind: 'radiology' } }));
      await page.click('#tpl-chip');
      await render(page, hud({ phase: 'edit-review', diff: [{ text: markup, kind: 'added' }], title: markup }));
      await render(page, visitBar('setup', { title: markup }, { templates: [{ value: 'a', name: markup, group: markup }] }));
      await page.click('#visit-row [data-list="template"]');
      const read = await page.evaluate(() => ({
        owned: window.__owned === 1,
        injected: document.querySelectorAll('#stage b, #stage img').length,
        rows: [...document.querySelectorAll('#visit-menu .row-label')].map((n) => n.textContent),
      }));
      assert.deepEqual(read, { owned: false, injected: 0, rows: [markup] });
      assert.deepEqual(await problems(), []);
    } finally {
      await context.close();
    }
  });

  test('a state with missing or mistyped members draws with the defaults', async () => {
    const { context, page, problems } = await barPage();
    try {
      const broken = [
        {},
        { phase: 7, title: null, templates: 'x', actions: [1, null, 'retryHotkeys'], visit: 'no', diff: {}, microphones: [{}] },
        { phase: 'listening', startedAt: 'soon', elapsedMs: Number.MAX_VALUE, template: { name: 3 }, kind: 5, keyLabel: {} },
        { bar: 'visit', phase: 'recording', visit: { runningSince: 'x', elapsedMs: -5, templates: [null], noteLanguages: [{ id: 'a' }] } },
      ];
      for (const state of broken) {
        await render(page, state);
        const read = await readBar(page);
        assert.ok(read.shown.includes('bar') || read.shown.includes('pill'), JSON.stringify(read));
      }
      await render(page, broken[0]);
      const empty = await readBar(page);
      // Without a phase the bar element reads "connecting" but the view counts it as ready.
      assert.equal(empty.phase, 'connecting');
      assert.equal(empty.main.label, 'Start');
      await render(page, broken[1]);
      assert.deepEqual((await readBar(page)).actions, [{ name: 'retryHotkeys', label: 'Retry', link: false }]);
      const reported = await sizes(page);
      assert.ok(reported.every((s) => /^\d+,\d+,\d+$/.test(s)), reported.join(' '));
      assert.deepEqual(await problems(), []);
    } finally {
      await context.close();
    }
  });

  test('a failed first read is ignored and the bar still draws', async () => {
    const { context, page, problems } = await barPage({ first: null });
    try {
      const read = await readBar(page);
      assert.equal(read.main.label, 'Start');
      assert.deepEqual(await problems(), []);
    } finally {
      await context.close();
    }
  });

  test('an event that arrives before the first read answers is not undone by it', async () => {
    const opened = await openPage(browser, 'hud.html', { answers: { get_ptt_state: { defer: true } }, viewport: { width: 800, height: 560 } });
    try {
      await until(opened.page, () => window.__waiting('get_ptt_state') === 1, 'the first read');
      await emit(opened.page, 'ptt-hud', hud({ phase: 'listening', title: 'Listening' }));
      await opened.page.evaluate((s) => window.__release('get_ptt_state', { hud: s }), hud({ title: 'Older' }));
      await opened.page.waitForTimeout(50);
      assert.equal((await readBar(opened.page)).title, 'Listening');
    } finally {
      await opened.context.close();
    }
  });

  test('modes: locked while dictating, a click on the other mode switches the page at once', async () => {
    const { context, page } = await barPage({ first: hud({ phase: 'listening' }) });
    try {
      const locked = (await readBar(page)).modes;
      assert.deepEqual(locked.map((m) => [m.name, m.disabled, m.title]), [
        ['Clinical', true, "Clinical. It can't change while you dictate."],
        ['Radiology', true, "Radiology. It can't change while you dictate."],
      ]);
      await render(page, hud());
      assert.deepEqual(await clickSends(page, '#modes button:first-child'), [act('setKind', 'clinical')]);
      const read = await readBar(page);
      assert.deepEqual(read.modes.map((m) => m.checked), ['true', 'false']);
      assert.equal(read.chip, 'Pick template');
      assert.deepEqual(await clickSends(page, '#modes button:first-child'), []);
    } finally {
      await context.close();
    }
  });

  test('the style chip on the plain dictation bar', async () => {
    const plain = { id: 'plain-dictation', name: 'Plain dictation (no template)', kind: 'radiology' };
    const { context, page } = await barPage({ first: hud({ template: plain }) });
    try {
      const read = await readBar(page);
      assert.ok(read.shown.includes('style-chip'));
      assert.equal(read.chip, 'Plain dictation');
      assert.equal(read.detail, 'Hold Right Ctrl to talk');
      assert.equal(await page.getAttribute('#style-chip', 'title'), 'Smart: Cleans up numbers, units and filler words');
      assert.deepEqual(await clickSends(page, '#style-chip'), []);
      const rows = await page.$$eval('#style-menu [role=option]', (r) => r.map((n) => [n.textContent, n.getAttribute('aria-selected')]));
      assert.deepEqual(rows, [['SmartCleans up numbers, units and filler words', 'true'], ['Word for wordTypes exactly what was said', 'false']]);
      assert.deepEqual(await clickSends(page, '#style-menu [role=option]:nth-child(2)'), [act('setStyle', 'verbatim')]);
      assert.equal(await page.textContent('#style-chip'), 'Word for word');
      assert.equal(await page.isHidden('#style-menu'), true);
    } finally {
      await context.close();
    }
  });

  test('the hint: key caps for the key label and Space after "+"', async () => {
    const { context, page } = await barPage({ first: hud({ keyLabel: 'F5', detail: 'Hold F5 + Space to pause · F5s stay text' }) });
    try {
      const read = await readBar(page);
      assert.deepEqual(read.keys, ['F5', 'Space']);
      assert.equal(read.detail, 'Hold F5 + Space to pause · F5s stay text');
      assert.deepEqual(await page.$$eval('#detail .hint-sep', (n) => n.map((s) => s.textContent)), [' + ', ' · ']);
    } finally {
      await context.close();
    }
  });

  test('the template chip and list: the mode\'s templates, then the others, the current one checked', async () => {
    const { context, page } = await barPage({ first: hud({ canOpen: true }) });
    try {
      assert.deepEqual(await clickSends(page, '#tpl-chip'), []);
      const list = () => page.evaluate(() => ({
        title: document.getElementById('tpl-menu-title').textContent,
        rows: [...document.querySelectorAll('#tpl-rows > *')].map((n) => n.getAttribute('role') === 'option'
          ? `${n.textContent}${n.querySelector('.row-check svg') ? ' ✓' : ''}` : `— ${n.textContent}`),
        tail: [...document.querySelectorAll('#tpl-tail button')].filter((b) => !b.hidden).map((b) => b.textContent),
        empty: document.getElementById('tpl-empty').hidden ? null : document.getElementById('tpl-empty').textContent,
        filter: !document.getElementById('tpl-filter').hidden,
      }));
      assert.deepEqual(await list(), {
        title: 'Report template', rows: ['CT Chest ✓', 'MR Head', '— Other templates', 'SOAP note'],
        tail: ['Open last report in TAVO'], empty: null, filter: false,
      });
      assert.deepEqual(await clickSends(page, '#tpl-open-last'), [act('openReport')]);
      await page.click('#tpl-chip');
      assert.deepEqual(await clickSends(page, '#tpl-rows [role=option]:nth-child(2)'), [act('setTemplate', 'mr-head')]);
      assert.equal(await page.isHidden('#tpl-menu'), true);

      await render(page, hud({ phase: 'listening', kind: 'clinical', template: null, canOpen: true }));
      await page.click('#tpl-chip');
      assert.deepEqual(await list(), {
        title: 'Clinical template', rows: ['SOAP note', '— Other templates', 'CT Chest', 'MR Head'],
        tail: ['Discard recording'], empty: null, filter: false,
      });
      assert.deepEqual(await clickSends(page, '#tpl-discard'), [act('discardRecording')]);

      // Without a template of the mode the chip stays away; the picker still offers the others.
      await render(page, hud({ kind: 'clinical', templates: [TEMPLATES[0]], template: null }));
      assert.equal((await readBar(page)).chip, null);
      await emit(page, 'ptt-picker', true);
      assert.equal((await list()).rows.join('|'), '— Other templates|CT Chest');
      await emit(page, 'ptt-picker', false);
      await render(page, hud({ templates: [], template: TEMPLATES[0] }));
      await page.click('#tpl-chip');
      await page.click('#tpl-chip');
      assert.equal((await list()).empty, 'No report templates yet. Add one in TAVO.');
    } finally {
      await context.close();
    }
  });

  test('Pick a template opens the list in the page; the main button closes it first', async () => {
    const { context, page } = await barPage({ first: hud({ phase: 'error', actions: ['pickTemplate'] }) });
    try {
      assert.deepEqual(await clickSends(page, '[data-action="pickTemplate"]'), []);
      assert.equal(await page.isVisible('#tpl-menu'), true);
      await render(page, hud());
      assert.equal(await page.isVisible('#tpl-menu'), true);
      assert.deepEqual(await clickSends(page, '#main'), [act('main')]);
      assert.equal(await page.isHidden('#tpl-menu'), true);
    } finally {
      await context.close();
    }
  });
});

describe('level meters and clocks', () => {
  const heights = (page, selector) => page.$$eval(`${selector} .meter-bar`, (bars) => bars.map((b) => parseFloat(b.style.height)));

  test('seven weighted bars of 4..16 px while listening, resting at 4 px otherwise; bad levels count as 0', async () => {
    const { context, page } = await barPage({ first: hud({ phase: 'listening' }) });
    try {
      for (const value of [1, 1, 1, 1, 1, 1, 1]) await emit(page, 'ptt-level', value);
      assert.deepEqual(await heights(page, '#meter'), [11, 13, 15, 16, 15, 13, 11]);
      for (const value of [0.5, Number.NaN, 'loud', null, 7, -3, 0.25]) await emit(page, 'ptt-level', value);
      // history [0.5, 0, 0, 0, 1, 0, 0.25]; bar i shows position (i + 3) mod 7
      assert.deepEqual(await heights(page, '#meter'), [4, 4 + Math.round(0.75 * 12), 4, 4 + Math.round(0.25 * 12), 4 + Math.round(0.5 * 0.9 * 12), 4, 4]);
      await render(page, hud({ phase: 'paused' }));
      assert.deepEqual(await heights(page, '#meter'), [4, 4, 4, 4, 4, 4, 4]);
      await emit(page, 'ptt-level', 1);
      assert.deepEqual(await heights(page, '#meter'), [4, 4, 4, 4, 4, 4, 4]);
    } finally {
      await context.close();
    }
  });

  test('the clock counts every 250 ms while listening and stands still while paused', async () => {
    const { context, page } = await barPage({ clock: true });
    try {
      const now = await page.evaluate(() => Date.now());
      await render(page, hud({ phase: 'listening', startedAt: now - 59_000, elapsedMs: 0 }));
      assert.equal(await page.textContent('#clock'), '0:59');
      await page.clock.runFor(1_000);
      assert.equal(await page.textContent('#clock'), '1:00');
      await page.clock.runFor(10_000);
      assert.equal(await page.textContent('#clock'), '1:10');
      await render(page, hud({ phase: 'paused', paused: true, startedAt: now - 59_000, elapsedMs: 70_000 }));
      await page.clock.runFor(5_000);
      assert.equal(await page.textContent('#clock'), '1:10');
    } finally {
      await context.close();
    }
  });

  test('the visit clock and meter while recording', async () => {
    const { context, page } = await barPage({ clock: true });
    try {
      const now = await page.evaluate(() => Date.now());
      await render(page, visitBar('recording', { title: 'Recording' }, { elapsedMs: 5_000, runningSince: now - 2_000 }));
      assert.equal(await page.textContent('#visit-row .clock'), '0:07');
      await emit(page, 'ptt-level', 1);
      assert.equal((await heights(page, '#visit-row .meter')).length, 7);
      assert.ok((await heights(page, '#visit-row .meter')).some((h) => h > 4));
      await page.clock.runFor(3_000);
      assert.equal(await page.textContent('#visit-row .clock'), '0:10');
      assert.deepEqual(await clickSends(page, '[data-action="visitPause"]'), [act('visitPause')]);
      await render(page, visitBar('paused', { title: 'Paused' }, { elapsedMs: 10_000, paused: true }));
      assert.deepEqual(await clickSends(page, '[data-action="visitResume"]'), [act('visitResume')]);
    } finally {
      await context.close();
    }
  });

  test('the countdown line runs 5 s after a done card and restarts only after another phase', async () => {
    const { context, page } = await barPage({ clock: true });
    try {
      const left = () => page.getAttribute('#timer', 'data-left').then(Number);
      const done = hud({ phase: 'done', tone: 'ok', title: 'Pasted' });
      await render(page, done);
      assert.equal(await left(), 5000);
      await page.clock.runFor(2_500);
      assert.ok(Math.abs((await left()) - 2500) <= 250, String(await left()));
      await render(page, done);
      assert.ok((await left()) <= 2500, 'a second done state does not restart it');
      await page.clock.runFor(3_000);
      assert.equal(await left(), 0);
      await render(page, hud());
      await render(page, done);
      assert.equal(await left(), 5000);
      await render(page, hud({ phase: 'done', tone: 'error', title: 'Not pasted' }));
      assert.equal(await page.isHidden('#timer'), true);
    } finally {
      await context.close();
    }
  });
});

describe('the microphone list', () => {
  const withMics = (fields = {}) => hud({ microphones: MICS, microphone: null, micDefault: 'USB Headset Microphone', ...fields });

  test('preview on open and close, a choice keeps it open, closed after a minute', async () => {
    const { context, page } = await barPage({ first: withMics(), clock: true });
    try {
      assert.equal(await page.getAttribute('#mic-chip', 'aria-label'), 'Microphone: Default microphone (USB Headset Microphone)');
      assert.deepEqual(await clickSends(page, '#mic-chip'), [act('micPreview', 'true')]);
      const rows = () => page.$$eval('#mic-menu [role=option]', (r) => r.map((n) => `${n.textContent}${n.getAttribute('aria-selected') === 'true' ? ' ✓' : ''}${n.querySelector('.mic-meter') ? ' ▮' : ''}`));
      assert.deepEqual(await rows(), ['Default microphone (USB Headset Microphone) ✓ ▮', 'USB Headset Microphone', 'Webcam Mic (Built-in)']);
      assert.deepEqual(await clickSends(page, '#mic-menu [role=option]:nth-child(3)'), [act('setMicrophone', 'cam')]);
      assert.deepEqual(await rows(), ['Default microphone (USB Headset Microphone)', 'USB Headset Microphone', 'Webcam Mic (Built-in) ✓ ▮']);
      for (const v of [1, 1, 1, 1, 1]) await emit(page, 'ptt-mic-level', v);
      assert.deepEqual(await page.$$eval('#mic-menu .mic-meter .meter-bar', (b) => b.map((n) => parseFloat(n.style.height))), [11, 14, 16, 14, 11]);
      await clearCalls(page);
      await page.clock.runFor(59_000);
      assert.equal(await page.isVisible('#mic-menu'), true);
      await page.clock.runFor(1_500);
      assert.equal(await page.isHidden('#mic-menu'), true);
      assert.deepEqual(await sent(page), [act('micPreview', 'false')]);
      await page.click('#mic-chip');
      assert.deepEqual(await clickSends(page, '#mic-chip'), [act('micPreview', 'false')]);
    } finally {
      await context.close();
    }
  });

  test('one list at a time: the microphone list closes the template list and the other way round', async () => {
    const { context, page } = await barPage({ first: withMics() });
    try {
      await page.click('#tpl-chip');
      assert.deepEqual(await clickSends(page, '#mic-chip'), [act('micPreview', 'true')]);
      assert.equal(await page.isHidden('#tpl-menu'), true);
      assert.deepEqual(await clickSends(page, '#tpl-chip'), [act('micPreview', 'false')]);
      assert.equal(await page.isHidden('#mic-menu'), true);
      await page.click('#mic-chip');
      await clearCalls(page);
      await page.keyboard.press('Escape');
      assert.deepEqual(await sent(page), [act('micPreview', 'false')]);
    } finally {
      await context.close();
    }
  });

  test('the chip is locked while dictating and absent with one microphone', async () => {
    const { context, page } = await barPage({ first: withMics({ phase: 'listening', microphone: 'usb' }) });
    try {
      assert.equal(await page.isDisabled('#mic-chip'), true);
      assert.equal(await page.getAttribute('#mic-chip', 'title'), "Microphone: USB Headset Microphone. It can't change while you dictate.");
      await render(page, withMics({ microphones: [MICS[0]] }));
      assert.equal(await page.isHidden('#mic-chip'), true);
    } finally {
      await context.close();
    }
  });
});

describe('the visit lists', () => {
  test('template groups, microphones and note languages', async () => {
    const { context, page } = await barPage({ first: visitBar('setup') });
    try {
      const menu = () => page.$$eval('#visit-menu > *', (r) => r.map((n) => n.getAttribute('role') === 'option'
        ? `${n.textContent}${n.getAttribute('aria-selected') === 'true' ? ' ✓' : ''}` : `— ${n.textContent}`));
      await page.click('#visit-row [data-list="template"]');
      assert.deepEqual(await menu(), ['— Favorites', 'SOAP ✓', '— Default Templates', 'History and physical', '— Custom Templates',
        'My follow-up', '— Templates', 'Odd one']);
      assert.deepEqual(await clickSends(page, '#visit-menu [role=option]:has-text("History and physical")'), [act('visitTemplate', 'hp')]);
      await page.click('#visit-row [data-list="mic"]');
      assert.deepEqual(await menu(), ['Default microphone', 'USB Headset Microphone ✓', 'Webcam Mic (Built-in)']);
      assert.deepEqual(await clickSends(page, '#visit-menu [role=option]:nth-child(1)'), [act('visitMicrophone', '')]);
      await page.click('#visit-row [data-list="language"]');
      assert.deepEqual(await menu(), ['— The language TAVO writes the note in. What is said is detected automatically.', 'English ✓', 'French']);
      assert.deepEqual(await clickSends(page, '#visit-menu [role=option]:has-text("French")'), [act('visitNoteLanguage', '2')]);
      await page.click('#visit-row [data-list="language"]');
      await render(page, visitBar('starting', { title: 'Starting…' }));
      assert.equal(await page.isHidden('#visit-menu'), true);
    } finally {
      await context.close();
    }
  });

  test('short microphone names and the Start button without a sign-in', async () => {
    const { context, page } = await barPage({ first: visitBar('setup', {}, { microphone: 'cam', signedIn: false }) });
    try {
      assert.equal(await page.textContent('#visit-row [data-list="mic"]'), 'Webcam');
      assert.equal(await page.getAttribute('#visit-row [data-list="mic"]', 'title'), 'Microphone: Webcam Mic (Built-in)');
      assert.equal(await page.isDisabled('#visit-row .main-start'), true);
      await render(page, visitBar('setup', {}, { microphone: null }));
      assert.equal(await page.textContent('#visit-row [data-list="mic"]'), 'Default mic');
    } finally {
      await context.close();
    }
  });

  test('the head line: switch by lock, label without switching, consent by phase', async () => {
    const { context, page } = await barPage({ first: hud({ wide: true }) });
    try {
      assert.deepEqual((await readBar(page)).head, ['[Dictation*]', '[Visit]', 'Dictate at your cursor, pasted when you stop']);
      await page.click('#tpl-chip');
      assert.deepEqual(await clickSends(page, '#switch-visit'), [act('setBar', 'visit')]);
      assert.equal(await page.isHidden('#tpl-menu'), true);
      await render(page, hud({ wide: true, phase: 'writing' }));
      assert.deepEqual((await readBar(page)).head, ['Dictate at your cursor, pasted when you stop']);
      await render(page, hud({ wide: true, phase: 'listening' }));
      assert.deepEqual((await readBar(page)).head, ['[Dictation*]', '[Visit]', 'Dictate at your cursor, pasted when you stop']);
      await render(page, visitBar('setup', { bars: false }));
      assert.deepEqual((await readBar(page)).head, ['Visit', '[Patient consented to recording]']);
      await render(page, visitBar('saving', {}, { locked: true }));
      assert.deepEqual(await page.$$eval('#bar-switch button', (b) => b.map((n) => n.disabled)), [true, true]);
      await render(page, visitBar('check', {}, { consent: true }));
      assert.equal(await page.isHidden('#consent'), true);
      await render(page, hud({ wide: false }));
      assert.equal(await page.isHidden('#head'), true);
    } finally {
      await context.close();
    }
  });
});

describe('where the lists open', () => {
  test('above the bar, or below it after ptt-menu-side "below"; Escape closes the visit and style lists', async () => {
    const { context, page } = await barPage();
    try {
      const sides = () => page.evaluate(() => {
        const bar = document.getElementById('bar').getBoundingClientRect();
        const list = document.getElementById('tpl-menu').getBoundingClientRect();
        return list.bottom <= bar.top ? 'above' : list.top >= bar.bottom ? 'below' : 'overlapping';
      });
      await page.click('#tpl-chip');
      assert.equal(await sides(), 'above');
      await emit(page, 'ptt-menu-side', 'below');
      assert.equal(await sides(), 'below');
      await emit(page, 'ptt-menu-side', 'sideways');
      assert.equal(await sides(), 'above');

      await render(page, visitBar('setup'));
      await page.click('#visit-row [data-list="language"]');
      await page.keyboard.press('Escape');
      assert.equal(await page.isHidden('#visit-menu'), true);
      await render(page, hud({ template: { id: 'plain-dictation', name: 'Plain dictation (no template)', kind: 'radiology' } }));
      await page.click('#style-chip');
      await page.keyboard.press('Escape');
      assert.equal(await page.isHidden('#style-menu'), true);
    } finally {
      await context.close();
    }
  });
});

describe('size reports', () => {
  const box = (page, selector) => page.$eval(selector, (n) => { const r = n.getBoundingClientRect(); return { width: r.width, height: r.height }; });
  const last = async (page) => (await sizes(page)).at(-1);

  test('idle 76,76,784, sent only when the size changes', async () => {
    const { context, page } = await barPage();
    try {
      await render(page, hud());
      await render(page, hud({ title: 'Other words, same size' }));
      assert.deepEqual(await sizes(page), ['76,76,784']);
      await render(page, hud({ minimized: true }));
      const pill = await box(page, '#pill');
      assert.equal(await last(page), `${Math.ceil(pill.height + 24)},${Math.ceil(pill.height + 24)},${Math.ceil(pill.width + 24)}`);
      await render(page, hud());
      assert.deepEqual((await sizes(page)).slice(-1), ['76,76,784']);
    } finally {
      await context.close();
    }
  });

  test('a list open adds its height and 8 px; picking makes the template list wider', async () => {
    const { context, page } = await barPage();
    try {
      await page.click('#tpl-chip');
      const menu = await box(page, '#tpl-menu');
      assert.equal(menu.width, 280);
      assert.equal(await last(page), `${Math.ceil(76 + menu.height + 8)},76,784`);
      await emit(page, 'ptt-picker', true);
      const picking = await box(page, '#tpl-menu');
      assert.equal(picking.width, 344);
      assert.equal(await last(page), `${Math.ceil(76 + picking.height + 8)},76,784`);
      await emit(page, 'ptt-picker', false);
      assert.equal(await last(page), '76,76,784');
    } finally {
      await context.close();
    }
  });

  test('a notice is as wide as its content, capped at 760 px; the visit bar is 624 px', async () => {
    const { context, page } = await barPage();
    try {
      await render(page, hud({ phase: 'info', title: 'Short', detail: '' }));
      const [, , narrow] = (await last(page)).split(',').map(Number);
      assert.ok(narrow < 784 && narrow >= 280 + 24, String(narrow));
      await render(page, hud({ phase: 'info', title: 'A very long notice '.repeat(20), detail: 'with a long detail line '.repeat(20) }));
      const [height, pill, wide] = (await last(page)).split(',').map(Number);
      assert.equal(wide, 784);
      assert.equal(height, pill);
      assert.ok(pill > 76, 'the long notice wraps');
      await render(page, visitBar('setup'));
      assert.match(await last(page), /^\d+,\d+,648$/);
    } finally {
      await context.close();
    }
  });

  test('six templates and the Other templates heading fit the list without scrolling', async () => {
    const six = ['CT Chest', 'CT Abdomen', 'MR Head', 'MR Spine', 'XR Hand'].map((name, i) => ({ id: `r${i}`, name, kind: 'radiology' }))
      .concat([{ id: 'c0', name: 'SOAP note', kind: 'clinical' }]);
    const { context, page } = await barPage({ first: hud({ templates: six, canOpen: true }) });
    try {
      await page.click('#tpl-chip');
      const fit = await page.$eval('#tpl-scroll', (n) => ({ scroll: n.scrollHeight, client: n.clientHeight, fades: n.classList.contains('more-below') }));
      assert.ok(fit.scroll <= fit.client, JSON.stringify(fit));
      assert.equal(fit.fades, false);
      assert.ok((await box(page, '#tpl-menu')).height <= 404);
      const many = Array.from({ length: 30 }, (_, i) => ({ id: `m${i}`, name: `Template ${i}`, kind: 'radiology' }));
      await render(page, hud({ templates: many }));
      assert.equal((await box(page, '#tpl-menu')).height, 404);
      assert.equal(await page.$eval('#tpl-scroll', (n) => n.classList.contains('more-below')), true);
    } finally {
      await context.close();
    }
  });
});

describe('picking from the keyboard', () => {
  const many = [
    { id: 'ct-chest', name: 'CT Chest', kind: 'radiology' }, { id: 'ct-head', name: 'CT Head', kind: 'radiology' },
    { id: 'mech', name: 'Mechest review', kind: 'radiology' }, { id: 'chest-xr', name: 'Chest X-ray', kind: 'radiology' },
    { id: 'soap', name: 'SOAP note', kind: 'clinical' },
  ];
  const state = () => hud({ phase: 'pick', templates: many, template: many[1] });
  const picked = (page) => page.evaluate(() => ({
    focused: document.activeElement && document.activeElement.id,
    active: [...document.querySelectorAll('#tpl-rows .active')].map((n) => n.textContent),
    descendant: document.getElementById('tpl-rows').getAttribute('aria-activedescendant'),
    rows: [...document.querySelectorAll('#tpl-rows [role=option]')].map((n) => n.textContent),
    keys: !document.getElementById('tpl-keys').hidden,
    open: !document.getElementById('tpl-menu').hidden,
  }));

  test('the filter focused, the current row highlighted, typing, arrows with wrap, Home, End and Enter', async () => {
    const { context, page } = await barPage({ first: state() });
    try {
      await emit(page, 'ptt-picker', true);
      let read = await picked(page);
      assert.deepEqual(read, {
        focused: 'tpl-filter', active: ['CT Head'], descendant: 'tpl-row-1',
        rows: ['CT Chest', 'CT Head', 'Mechest review', 'Chest X-ray', 'SOAP note'], keys: true, open: true,
      });
      await page.keyboard.type('ches');
      read = await picked(page);
      assert.deepEqual(read.rows, ['Chest X-ray', 'CT Chest', 'Mechest review']);
      assert.deepEqual(read.active, ['Chest X-ray']);
      await page.keyboard.press('ArrowUp');
      assert.deepEqual((await picked(page)).active, ['Mechest review']);
      await page.keyboard.press('ArrowDown');
      assert.deepEqual((await picked(page)).active, ['Chest X-ray']);
      await page.keyboard.press('End');
      assert.deepEqual((await picked(page)).active, ['Mechest review']);
      await page.keyboard.press('Home');
      await page.keyboard.press('ArrowDown');
      assert.deepEqual((await picked(page)).active, ['CT Chest']);
      await clearCalls(page);
      await page.keyboard.press('Enter');
      assert.deepEqual(await sent(page), [act('setTemplate', 'ct-chest')]);
      assert.equal((await picked(page)).open, false);
    } finally {
      await context.close();
    }
  });

  test('no match, then Escape clears the filter and a second Escape ends picking', async () => {
    const { context, page } = await barPage({ first: state() });
    try {
      await emit(page, 'ptt-picker', true);
      await page.keyboard.type('knee');
      assert.equal(await page.textContent('#tpl-empty'), 'No template matches.');
      await clearCalls(page);
      await page.keyboard.press('Enter');
      await page.keyboard.press('Escape');
      assert.deepEqual((await picked(page)).rows.length, 5);
      assert.equal(await page.inputValue('#tpl-filter'), '');
      assert.deepEqual(await sent(page), []);
      await page.keyboard.press('Escape');
      assert.deepEqual(await sent(page), [act('pickerClosed')]);
      assert.equal((await picked(page)).open, false);
    } finally {
      await context.close();
    }
  });

  test('blur ends picking with pickerBlur, the chip with pickerCollapse, ptt-picker false silently', async () => {
    const { context, page } = await barPage({ first: state() });
    try {
      await emit(page, 'ptt-picker', true);
      await clearCalls(page);
      await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
      assert.deepEqual(await sent(page), [act('pickerBlur')]);
      assert.equal((await picked(page)).open, false);

      await emit(page, 'ptt-picker', true);
      assert.deepEqual(await clickSends(page, '#tpl-chip'), [act('pickerCollapse')]);
      assert.equal((await picked(page)).open, false);

      await emit(page, 'ptt-picker', true);
      await clearCalls(page);
      await emit(page, 'ptt-picker', false);
      assert.deepEqual(await sent(page), []);
      assert.equal((await picked(page)).open, false);

      await emit(page, 'ptt-picker', true);
      await render(page, hud({ visible: false }));
      assert.equal((await picked(page)).open, false);
    } finally {
      await context.close();
    }
  });

  test('without a current template the first row is highlighted', async () => {
    const { context, page } = await barPage({ first: hud({ phase: 'pick', templates: many, template: null }) });
    try {
      await emit(page, 'ptt-picker', true);
      assert.deepEqual((await picked(page)).active, ['CT Chest']);
    } finally {
      await context.close();
    }
  });
});

describe('the pointer and the keyboard on the bar', () => {
  test('a left press on an empty part sends drag; buttons, double clicks and other buttons do not', async () => {
    const { context, page } = await barPage({ first: hud({ phase: 'info', title: 'A notice', actions: ['undoMacro'] }) });
    try {
      const title = await page.$eval('#title', (n) => { const r = n.getBoundingClientRect(); return { x: r.left + 4, y: r.top + r.height / 2 }; });
      await clearCalls(page);
      await page.mouse.move(title.x, title.y);
      await page.mouse.down();
      await page.mouse.up();
      assert.deepEqual(await sent(page), [act('drag')]);
      await clearCalls(page);
      await page.mouse.dblclick(title.x, title.y);
      assert.deepEqual(await sent(page), [act('drag')]);
      await clearCalls(page);
      await page.mouse.down({ button: 'right' });
      await page.mouse.up({ button: 'right' });
      assert.deepEqual(await sent(page), []);
      assert.deepEqual(await clickSends(page, '[data-action="undoMacro"]'), [act('undoMacro')]);
      await render(page, hud({ minimized: true }));
      const pill = await page.$eval('#pill', (n) => { const r = n.getBoundingClientRect(); return { x: r.right - 3, y: r.top + r.height / 2 }; });
      await clearCalls(page);
      await page.mouse.click(pill.x, pill.y);
      assert.deepEqual(await sent(page), [act('drag')]);
    } finally {
      await context.close();
    }
  });

  test('Space pauses while listening or paused, not while typing in the filter', async () => {
    const { context, page } = await barPage({ first: hud({ phase: 'listening' }) });
    try {
      await clearCalls(page);
      await page.keyboard.press('Space');
      assert.deepEqual(await sent(page), [act('pause')]);
      await render(page, hud());
      await clearCalls(page);
      await page.keyboard.press('Space');
      assert.deepEqual(await sent(page), []);
      await render(page, hud({ phase: 'paused' }));
      await emit(page, 'ptt-picker', true);
      await clearCalls(page);
      await page.keyboard.press('Space');
      assert.deepEqual(await sent(page), []);
      assert.equal(await page.inputValue('#tpl-filter'), ' ');
    } finally {
      await context.close();
    }
  });
});

describe('accessible names', () => {
  test('every button has a name, the meters are hidden, the list is a listbox', async () => {
    const { context, page, problems } = await barPage({ first: hud({ microphones: MICS, wide: true }) });
    try {
      const states = [hud({ microphones: MICS, wide: true }), hud({ minimized: true }), visitBar('setup'), visitBar('recording'),
        hud({ phase: 'listening', microphones: MICS }), hud({ phase: 'done', actions: ['openReport'] })];
      for (const s of states) {
        await render(page, s);
        const nameless = await page.$$eval('button', (all) => all.filter((b) => !b.closest('[hidden]') && !b.hidden)
          .filter((b) => !(b.getAttribute('aria-label') || b.textContent.trim())).map((b) => b.outerHTML.slice(0, 80)));
        assert.deepEqual(nameless, [], JSON.stringify(s.phase));
        const meters = await page.$$eval('.meter, .mic-meter', (all) => all.map((m) => m.closest('[aria-hidden="true"]') !== null));
        assert.ok(meters.every(Boolean));
      }
      await render(page, hud());
      assert.equal(await page.getAttribute('#tpl-rows', 'role'), 'listbox');
      assert.deepEqual(await problems(), []);
    } finally {
      await context.close();
    }
  });
});
