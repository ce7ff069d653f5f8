// The EMR Assist card in headless Chromium under the local pages' policy, with a stub of the
// channel: each phase's parts, texts and buttons and the actions they send, the header button's
// three meanings, the step text and bar, the patient cards, texts from outside kept as text,
// the first read and the events, the height asked for; a screenshot per phase.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { calls, launchChromium, openPage, until } from './support.mjs';

const ARTEFACTS = process.env.TAVO_PAGE_ARTEFACTS_DIR
  ? path.join(process.env.TAVO_PAGE_ARTEFACTS_DIR, 'assist')
  : path.join(os.tmpdir(), 'tavo-page-artefacts', 'assist');

let browser;
before(async () => {
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
});

function view(fields) {
  return {
    phase: '', mode: '', flow: '', title: '', detail: '', step: 0, total: null, flows: [],
    screenPatient: null, expectedPatient: null, ...fields,
  };
}

const FLOWS = [
  { id: 'consult', name: 'Consult note', fields: ['Concern', 'Plan', 'Province'], placeholders: ['concern', 'plan', 'province'] },
  { id: 'rx', name: 'Prescription', fields: [], placeholders: [] },
];
const SCREEN = { name: 'Jane Doe', dateOfBirth: '1980-02-03', healthCard: '1234-567-890', confidence: 0.9 };
const EXPECTED = { name: 'John Roe', dateOfBirth: null, healthCard: null };

async function card(first = view({})) {
  const opened = await openPage(browser, 'assist.html', {
    answers: { get_assist_state: first }, viewport: { width: 360, height: 300 },
  });
  await until(opened.page, () => window.__calls.some((c) => c.command === 'get_assist_state'), 'the first read');
  return opened;
}

// What the card shows, read as a person would see it.
function shown(page) {
  return page.evaluate(() => {
    const visible = (id) => !document.getElementById(id).hidden;
    const texts = (selector) => [...document.querySelectorAll(selector)].map((n) => n.textContent);
    return {
      phase: document.getElementById('card').dataset.phase,
      picture: document.querySelector('#lead use')?.getAttribute('href'),
      tint: document.getElementById('lead').dataset.tint,
      mode: visible('mode') ? document.getElementById('mode').textContent : null,
      title: document.getElementById('title').textContent,
      step: visible('progress') ? document.getElementById('step').textContent : null,
      detail: visible('detail') ? document.getElementById('detail').textContent : null,
      flows: visible('flows') ? texts('#flows .flow-name') : [],
      patients: visible('patients')
        ? [...document.querySelectorAll('.patient')].map((p) => [...p.children].map((c) => c.textContent).join(' | ') + (p.dataset.bad ? ' (wrong)' : ''))
        : [],
      hint: visible('hint'),
      buttons: visible('actions') ? texts('#actions button') : [],
    };
  });
}

async function render(page, v) {
  await page.evaluate((next) => window.__tavoAssistCard.render(next), v);
}

async function sent(page) {
  return (await calls(page, 'assist_action')).map((c) => c.args).filter((a) => a.action !== 'resize');
}

describe('the card', () => {
  const HINT = true;
  const cases = [
    ['an empty view is the pick phase', view({}),
      { phase: 'pick', picture: '#icon-wand', tint: 'brand', mode: null, title: 'EMR Assist', step: null, detail: null, flows: [], patients: [], hint: false, buttons: [] }],
    ['closed is drawn as pick, with its flows', view({ phase: 'closed', mode: 'run', flows: FLOWS }),
      { phase: 'pick', picture: '#icon-wand', tint: 'brand', mode: 'run', title: 'EMR Assist', step: null, detail: null, flows: ['Consult note', 'Prescription'], patients: [], hint: false, buttons: [] }],
    ['working with a recipe', view({ phase: 'working', mode: 'run', title: 'Consult note · running', detail: 'Typing Plan', step: 2, total: 5 }),
      { phase: 'working', picture: '#icon-spinner', tint: 'brand', mode: 'run', title: 'Consult note · running', step: 'Step 2 of 5', detail: 'Typing Plan', flows: [], patients: [], hint: HINT, buttons: ['Stop'] }],
    ['working while learning', view({ phase: 'working', mode: 'learn', title: 'Consult note · learning', step: 3 }),
      { phase: 'working', picture: '#icon-spinner', tint: 'brand', mode: 'learn', title: 'Consult note · learning', step: 'Step 3 · learning', detail: null, flows: [], patients: [], hint: HINT, buttons: ['Stop'] }],
    ['confirm with the chart on screen', view({ phase: 'confirm', title: 'Is this the right patient?', detail: 'This visit has no patient yet. EMR Assist will fill this chart only.', screenPatient: SCREEN }),
      { phase: 'confirm', picture: '#icon-person', tint: 'brand', mode: null, title: 'Is this the right patient?', step: null, detail: 'This visit has no patient yet. EMR Assist will fill this chart only.', flows: [], patients: ['Chart on screen | Jane Doe | DOB 1980-02-03 · HCN 1234-567-890'], hint: false, buttons: ['Not this patient', 'Fill this chart'] }],
    ['confirm without a chart on screen still asks', view({ phase: 'confirm', title: 'Is this the right patient?' }),
      { phase: 'confirm', picture: '#icon-person', tint: 'brand', mode: null, title: 'Is this the right patient?', step: null, detail: null, flows: [], patients: [], hint: false, buttons: ['Not this patient', 'Fill this chart'] }],
    ['stop shows both patients', view({ phase: 'stop', title: 'Different patient', detail: 'The chart on screen is not this visit\'s patient. Nothing was typed.', screenPatient: SCREEN, expectedPatient: EXPECTED }),
      { phase: 'stop', picture: '#icon-warning', tint: 'alarm', mode: null, title: 'Different patient', step: null, detail: 'The chart on screen is not this visit\'s patient. Nothing was typed.', flows: [], patients: ['Chart on screen | Jane Doe | DOB 1980-02-03 · HCN 1234-567-890 (wrong)', 'This visit | John Roe | DOB not shown'], hint: false, buttons: ['Close'] }],
    ['stop without a chart read', view({ phase: 'stop', title: 'Can\'t confirm the patient' }),
      { phase: 'stop', picture: '#icon-warning', tint: 'alarm', mode: null, title: 'Can\'t confirm the patient', step: null, detail: null, flows: [], patients: ['Chart on screen | Not readable | DOB not shown (wrong)'], hint: false, buttons: ['Close'] }],
    ['done', view({ phase: 'done', mode: 'learn', title: 'Consult note done · 4 steps', detail: 'Review the chart before you save it in the EMR.', step: 4, screenPatient: SCREEN }),
      { phase: 'done', picture: '#icon-check', tint: 'success', mode: 'learn', title: 'Consult note done · 4 steps', step: null, detail: 'Review the chart before you save it in the EMR.', flows: [], patients: [], hint: false, buttons: ['Close'] }],
    ['stopped', view({ phase: 'stopped', title: 'Consult note stopped', detail: 'Nothing more was typed. Check the chart.' }),
      { phase: 'stopped', picture: '#icon-stop', tint: 'warning', mode: null, title: 'Consult note stopped', step: null, detail: 'Nothing more was typed. Check the chart.', flows: [], patients: [], hint: false, buttons: ['Close'] }],
    ['error', view({ phase: 'error', title: 'Consult note stopped', detail: 'Learn mode is not on for this account' }),
      { phase: 'error', picture: '#icon-warning', tint: 'alarm', mode: null, title: 'Consult note stopped', step: null, detail: 'Learn mode is not on for this account', flows: [], patients: [], hint: false, buttons: ['Close'] }],
  ];

  test('each phase shows its parts, texts and buttons', async () => {
    const { context, page, problems } = await card();
    mkdirSync(ARTEFACTS, { recursive: true });
    for (const [name, v, expected] of cases) {
      await render(page, v);
      assert.deepEqual(await shown(page), expected, name);
      await page.screenshot({ path: path.join(ARTEFACTS, `${name.replace(/[^a-z0-9]+/gi, '-')}.png`) });
    }
    assert.deepEqual(await problems(), []);
    await context.close();
  });

  test('the buttons and the header button send their actions', async () => {
    const { context, page, problems } = await card();
    const clicks = [
      [view({ phase: 'pick', mode: 'learn', flows: FLOWS }), '#flows .flow:nth-child(2)', { action: 'learn', value: 'rx' }],
      [view({ phase: 'pick', mode: '', flows: FLOWS }), '#flows .flow:first-child', { action: 'run', value: 'consult' }],
      [view({ phase: 'working', step: 1 }), '#actions button', { action: 'stop', value: null }],
      [view({ phase: 'working', step: 1 }), '#corner', { action: 'stop', value: null }],
      [view({ phase: 'confirm' }), '#actions button:first-child', { action: 'cancel', value: null }],
      [view({ phase: 'confirm' }), '#actions button:last-child', { action: 'confirm', value: null }],
      [view({ phase: 'confirm' }), '#corner', { action: 'cancel', value: null }],
      [view({ phase: 'done' }), '#actions button', { action: 'close', value: null }],
      [view({ phase: 'stop' }), '#corner', { action: 'close', value: null }],
      [view({ phase: 'pick', flows: FLOWS }), '#corner', { action: 'close', value: null }],
    ];
    for (const [v, selector, expected] of clicks) {
      await render(page, v);
      const before = (await sent(page)).length;
      await page.click(selector);
      await until(page, (n) => window.__calls.filter((c) => c.command === 'assist_action' && c.args.action !== 'resize').length > n, 'the action', before);
      assert.deepEqual((await sent(page)).at(-1), expected, `${v.phase} ${selector}`);
    }
    assert.deepEqual(await problems(), []);
    await context.close();
  });

  test('a step past the total shows the last step and a full bar; no total pulses', async () => {
    const { context, page } = await card();
    await render(page, view({ phase: 'working', step: 7, total: 5 }));
    const full = await page.evaluate(() => ({
      text: document.getElementById('step').textContent,
      width: document.getElementById('fill').getBoundingClientRect().width,
      bar: document.querySelector('.bar').getBoundingClientRect().width,
      pulse: document.getElementById('fill').dataset.pulse,
    }));
    assert.equal(full.text, 'Step 5 of 5');
    assert.ok(Math.abs(full.width - full.bar) < 1, `${full.width} of ${full.bar}`);
    assert.equal(full.pulse, undefined);
    await render(page, view({ phase: 'working' }));
    assert.deepEqual(await page.evaluate(() => [document.getElementById('step').textContent, document.getElementById('fill').dataset.pulse]),
      ['Step 0 · learning', 'true']);
    await context.close();
  });

  test('the Stop button wears the recording tint, not the plain button\'s', async () => {
    const { context, page } = await card();
    await render(page, view({ phase: 'working', step: 1 }));
    const colours = await page.evaluate(() => {
      const probe = document.createElement('div');
      probe.style.background = 'var(--v3-rec-tint)';
      document.body.append(probe);
      const tint = getComputedStyle(probe).backgroundColor;
      probe.remove();
      return { stop: getComputedStyle(document.querySelector('#actions button')).backgroundColor, tint };
    });
    assert.equal(colours.stop, colours.tint);
    await context.close();
  });

  test('texts from the service and the screen stay text', async () => {
    const { context, page, problems } = await card();
    const markup = '<img src=x onerror=alert(1)>';
    await render(page, view({ phase: 'pick', flows: [{ id: 'x', name: markup, fields: [markup, 'Plan'] }] }));
    assert.deepEqual(await page.evaluate(() => [document.querySelector('.flow-name').textContent, document.querySelector('.flow-fields').textContent, document.querySelectorAll('img').length]),
      [markup, `${markup}, Plan`, 0]);
    await render(page, view({ phase: 'stop', title: markup, screenPatient: { name: markup, confidence: 1 } }));
    assert.deepEqual(await page.evaluate(() => [document.getElementById('title').textContent, document.querySelector('.patient-name').textContent, document.querySelectorAll('img').length]),
      [markup, markup, 0]);
    assert.deepEqual(await problems(), []);
    await context.close();
  });

  test('long field lists are cut with an ellipsis on one line', async () => {
    const { context, page } = await card();
    const fields = Array.from({ length: 30 }, (_, i) => `Field number ${i}`);
    await render(page, view({ phase: 'pick', flows: [{ id: 'long', name: 'Long', fields }] }));
    const line = await page.evaluate(() => {
      const node = document.querySelector('.flow-fields');
      const style = getComputedStyle(node);
      return { overflow: style.textOverflow, wraps: style.whiteSpace, cut: node.scrollWidth > node.clientWidth };
    });
    assert.deepEqual(line, { overflow: 'ellipsis', wraps: 'nowrap', cut: true });
    await context.close();
  });

  test('events replace the first read, malformed views leave no stale button', async () => {
    const { context, page, problems } = await card(view({ phase: 'done', title: 'From the first read' }));
    await until(page, () => document.getElementById('title').textContent === 'From the first read', 'the first read drawn');
    await page.evaluate(() => window.__emit('assist-state', { phase: 'working', title: 'From an event', step: 1, total: 2 }));
    assert.equal((await shown(page)).title, 'From an event');
    await render(page, 'not a view');
    assert.equal((await shown(page)).phase, 'pick');
    await render(page, { phase: 'working', step: 'three', total: -1, flows: 'none' });
    assert.equal((await shown(page)).step, 'Step 0 · learning');
    assert.deepEqual(await problems(), []);
    await context.close();
  });

  test('the height asked for is the card\'s, rounded up, plus 16, and not the window\'s', async () => {
    const { context, page } = await card();
    const laidOut = () => page.evaluate(() => Math.ceil(parseFloat(getComputedStyle(document.getElementById('card')).height)) + 16);
    const asked = (h) => until(page, (v) => window.__calls.some((c) => c.command === 'assist_action' && c.args.action === 'resize' && c.args.value === String(v)), `the resize to ${h}`, h);
    await render(page, view({ phase: 'pick', flows: FLOWS }));
    await asked(await laidOut());
    // Scaled as the entrance animation scales it, the card still asks for its laid-out height.
    await page.evaluate(() => { Object.assign(document.getElementById('card').style, { animation: 'none', transform: 'scale(0.5)' }); });
    await render(page, view({ phase: 'working', step: 1 }));
    const expected = await laidOut();
    await asked(expected);
    await page.evaluate(() => { Object.assign(document.getElementById('card').style, { animation: '', transform: '' }); });
    const count = (await calls(page, 'assist_action')).filter((c) => c.args.action === 'resize').length;
    await page.setViewportSize({ width: 360, height: expected });
    await page.setViewportSize({ width: 360, height: 120 });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    assert.equal((await calls(page, 'assist_action')).filter((c) => c.args.action === 'resize').length, count);
    await context.close();
  });
});
