// The Visit bar's words (visit-audio.js) as tables: what each (locale, visit record, phase)
// gives for the chip, the menu, the consent hint, the detail line and the warning; the six
// languages with the same keys; the fallbacks; and, in the bar page, that the script adds
// nothing to the page but tavoVisitAudio.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import vm from 'node:vm';
import { launchChromium, openPage, uiDir } from './support.mjs';

const SOURCE = readFileSync(path.join(uiDir, 'visit-audio.js'), 'utf8');
function load() {
  const context = { window: {} };
  vm.runInNewContext(SOURCE, context, { filename: 'visit-audio.js' });
  return context.window.tavoVisitAudio;
}
const va = load();
const plain = (value) => JSON.parse(JSON.stringify(value));

const ENGLISH = {
  menuTitle: 'Visit type',
  inPerson: 'In person',
  virtual: 'Virtual',
  phone: 'Phone',
  inPersonItem: 'In person',
  virtualItem: 'Virtual visit',
  phoneItem: 'Phone visit',
  inPersonHint: 'Records your microphone.',
  virtualHint: 'Your microphone and the call’s sound (Zoom, Teams, Meet, OTN).',
  phoneHint: 'A phone on speaker in the room. Echo cancellation off.',
  consentRemote: 'Ask for consent out loud on the call',
  permissionTitle: 'Allow call audio',
  permission: 'macOS lists call audio under Screen Recording. Only the sound is recorded, never your screen. Reopen TAVO Desktop after you allow it.',
  allow: 'Allow',
  oldMacos: 'Call audio needs macOS 13 or later. Virtual visits record your microphone only.',
  unsupported: 'Call audio is not available on this computer. Virtual visits record your microphone only.',
  noticePermission: 'Call audio off: allow Screen Recording',
  noticeOldMacos: 'Call audio needs macOS 13',
  noticeFailed: 'Call audio stopped: recording your microphone',
};
const MENU_TITLES = { fr: 'Type de visite', es: 'Tipo de consulta', pt: 'Tipo de consulta', ja: '診察の種類', zh: '就诊类型' };

describe('the text table', () => {
  test('English is exactly as written', () => {
    assert.deepEqual(plain(va.STRINGS.en), ENGLISH);
  });
  test('six languages, each with the same nineteen keys and its own words', () => {
    assert.deepEqual(Object.keys(va.STRINGS), ['en', 'fr', 'es', 'pt', 'ja', 'zh']);
    for (const [code, table] of Object.entries(va.STRINGS)) {
      assert.deepEqual(Object.keys(table).sort(), Object.keys(ENGLISH).sort(), code);
      for (const [key, value] of Object.entries(table)) assert.ok(typeof value === 'string' && value.trim() !== '', `${code}.${key}`);
      if (code === 'en') continue;
      assert.equal(table.menuTitle, MENU_TITLES[code], code);
      // Translated, not copied; the product and the call services keep their names.
      assert.notEqual(table.noticeFailed, ENGLISH.noticeFailed, code);
      assert.ok(table.permission.includes('TAVO Desktop'), `${code}.permission`);
      for (const name of ['Zoom', 'Teams', 'Meet', 'OTN']) assert.ok(table.virtualHint.includes(name), `${code}.virtualHint ${name}`);
    }
  });
});

describe('language and text fallbacks', () => {
  const langs = [
    ['pt-BR', 'pt'], ['fr_CA', 'fr'], ['zh-Hans', 'zh'], ['JA', 'ja'], ['es', 'es'],
    ['de-DE', 'en'], [null, 'en'], [undefined, 'en'], ['', 'en'], ['constructor', 'en'], ['__proto__', 'en'],
  ];
  for (const [locale, code] of langs) test(`lang(${JSON.stringify(locale)}) is ${code}`, () => assert.equal(va.lang(locale), code));

  test('a key missing in a language falls back to English, one missing everywhere to the key', () => {
    const fr = va.STRINGS.fr;
    const kept = fr.allow;
    delete fr.allow;
    try {
      assert.equal(va.text('fr-CA', 'allow'), 'Allow');
    } finally {
      fr.allow = kept;
    }
    assert.equal(va.text('fr-CA', 'allow'), 'Autoriser');
    assert.equal(va.text('fr', 'noSuchKey'), 'noSuchKey');
    assert.equal(va.text('de', 'menuTitle'), 'Visit type');
    assert.equal(va.text('en', 'toString'), 'toString');
  });
});

const visit = (fields = {}) => ({ audio: 'inPerson', audioSupport: 'ready', audioNotice: null, consent: false, locale: null, ...fields });
const rowsOf = (locale) => ['inPerson', 'virtual', 'phone'].map((type) => ({
  type, label: va.text(locale, `${type}Item`), hint: va.text(locale, `${type}Hint`),
}));

describe('chip, menu, hint, detail and warning per visit', () => {
  // name, locale, record fields, phase, base, expected
  const cases = [
    ['in person setting up', null, {}, 'setup', '',
      { chip: { type: 'inPerson', label: 'In person' }, checked: 'inPerson', note: null, hint: '', detail: '', warns: false }],
    ['an unknown audio is in person', 'en', { audio: 'satellite', consent: true }, 'setup', '',
      { chip: { type: 'inPerson', label: 'In person' }, checked: 'inPerson', note: null, hint: '', detail: '', warns: false }],
    ['in person recording keeps the base', 'en', {}, 'recording', 'SOAP',
      { chip: { type: 'inPerson', label: 'In person' }, checked: 'inPerson', note: null, hint: '', detail: 'SOAP', warns: false }],
    ['virtual with consent: the hint while setting up', 'en', { audio: 'virtual', consent: true }, 'setup', 'SOAP',
      { chip: { type: 'virtual', label: 'Virtual' }, checked: 'virtual', note: null, hint: 'Ask for consent out loud on the call', detail: 'SOAP', warns: false }],
    ['virtual recording: its label and the template', 'en', { audio: 'virtual', consent: true }, 'recording', 'SOAP',
      { chip: { type: 'virtual', label: 'Virtual' }, checked: 'virtual', note: null, hint: '', detail: 'Virtual visit · SOAP', warns: false }],
    ['virtual recording, empty base: the label alone', 'en', { audio: 'virtual' }, 'paused', '',
      { chip: { type: 'virtual', label: 'Virtual' }, checked: 'virtual', note: null, hint: '', detail: 'Virtual visit', warns: false }],
    ['call audio failed while recording: the notice warns', 'en', { audio: 'virtual', audioNotice: 'failed' }, 'recording', 'SOAP',
      { chip: { type: 'virtual', label: 'Virtual' }, checked: 'virtual', note: null, hint: '', detail: 'Call audio stopped: recording your microphone', warns: true }],
    ['call audio failed while paused, in French', 'fr-CA', { audio: 'virtual', audioNotice: 'failed' }, 'paused', 'SOAP',
      { chip: { type: 'virtual', label: 'Virtuelle' }, checked: 'virtual', note: null, hint: '', detail: va.STRINGS.fr.noticeFailed, warns: true }],
    ['call audio failed while starting: the label and base, no warning', 'en', { audio: 'virtual', audioNotice: 'failed' }, 'starting', 'SOAP',
      { chip: { type: 'virtual', label: 'Virtual' }, checked: 'virtual', note: null, hint: '', detail: 'Virtual visit · SOAP', warns: false }],
    ['unsupported reads as the failed notice', 'en', { audio: 'virtual', audioNotice: 'unsupported' }, 'recording', '',
      { chip: { type: 'virtual', label: 'Virtual' }, checked: 'virtual', note: null, hint: '', detail: 'Call audio stopped: recording your microphone', warns: true }],
    ['permission notice', 'en', { audio: 'virtual', audioNotice: 'permission' }, 'recording', '',
      { chip: { type: 'virtual', label: 'Virtual' }, checked: 'virtual', note: null, hint: '', detail: 'Call audio off: allow Screen Recording', warns: true }],
    ['a notice after the recording: the base, no warning', 'en', { audio: 'virtual', audioNotice: 'failed' }, 'saving', 'Saving',
      { chip: { type: 'virtual', label: 'Virtual' }, checked: 'virtual', note: null, hint: '', detail: 'Saving', warns: false }],
    ['virtual needing permission: the menu note with its button', 'en', { audio: 'virtual', audioSupport: 'permission' }, 'setup', '',
      { chip: { type: 'virtual', label: 'Virtual' }, checked: 'virtual', hint: '', detail: '', warns: false,
        note: { kind: 'permission', title: 'Allow call audio', text: ENGLISH.permission, action: 'Allow' } }],
    ['old macOS note', 'en', { audio: 'virtual', audioSupport: 'old-macos' }, 'setup', '',
      { chip: { type: 'virtual', label: 'Virtual' }, checked: 'virtual', hint: '', detail: '', warns: false, note: { kind: 'old-macos', text: ENGLISH.oldMacos } }],
    ['unsupported note', 'en', { audio: 'virtual', audioSupport: 'unsupported' }, 'setup', '',
      { chip: { type: 'virtual', label: 'Virtual' }, checked: 'virtual', hint: '', detail: '', warns: false, note: { kind: 'unsupported', text: ENGLISH.unsupported } }],
    ['the note only for virtual', 'en', { audio: 'phone', audioSupport: 'permission', consent: true }, 'setup', '',
      { chip: { type: 'phone', label: 'Phone' }, checked: 'phone', note: null, hint: 'Ask for consent out loud on the call', detail: '', warns: false }],
    ['phone recording: its label and the template, never a warning', 'en', { audio: 'phone', audioNotice: 'failed' }, 'recording', 'SOAP',
      { chip: { type: 'phone', label: 'Phone' }, checked: 'phone', note: null, hint: '', detail: 'Phone visit · SOAP', warns: false }],
    ['Japanese phone visit', 'ja-JP', { audio: 'phone' }, 'recording', 'SOAP',
      { chip: { type: 'phone', label: '電話' }, checked: 'phone', note: null, hint: '', detail: '電話診察 · SOAP', warns: false }],
    ['no consent: no hint', 'zh-CN', { audio: 'virtual', consent: false }, 'setup', '',
      { chip: { type: 'virtual', label: '线上' }, checked: 'virtual', note: null, hint: '', detail: '', warns: false }],
  ];
  for (const [name, locale, fields, phase, base, expected] of cases) {
    test(name, () => {
      const v = visit({ ...fields, locale });
      assert.deepEqual(plain(va.chip(v)), expected.chip);
      const menu = plain(va.menu(v));
      assert.equal(menu.title, va.text(locale, 'menuTitle'));
      assert.deepEqual(menu.rows, rowsOf(locale).map((row) => ({ ...row, checked: row.type === expected.checked })));
      assert.deepEqual(menu.note, expected.note);
      assert.equal(va.consentHint(v, phase), expected.hint);
      assert.equal(va.detail(v, phase, base), expected.detail);
      assert.equal(va.warns(v, phase), expected.warns);
    });
  }

  test('a missing record reads as an in-person visit in English', () => {
    assert.deepEqual(plain(va.chip(undefined)), { type: 'inPerson', label: 'In person' });
    assert.equal(va.detail(null, 'recording', 'SOAP'), 'SOAP');
    assert.equal(va.warns(null, 'recording'), false);
  });
});

describe('in the bar page', () => {
  let browser;
  before(async () => {
    browser = await launchChromium();
  });
  after(async () => {
    await browser?.close();
  });

  test('the script adds only tavoVisitAudio to the page', async () => {
    const { context, page, problems } = await openPage(browser, 'hud.html');
    try {
      const added = await page.evaluate(async () => {
        const frame = document.createElement('iframe');
        document.body.appendChild(frame);
        const inner = frame.contentWindow;
        const before = new Set(Object.getOwnPropertyNames(inner));
        await new Promise((resolve, reject) => {
          const script = frame.contentDocument.createElement('script');
          script.src = new URL('visit-audio.js', location.href).href;
          script.onload = resolve;
          script.onerror = () => reject(new Error('visit-audio.js did not load'));
          frame.contentDocument.head.appendChild(script);
        });
        const after = Object.getOwnPropertyNames(inner).filter((name) => !before.has(name));
        frame.remove();
        return after;
      });
      assert.deepEqual(added, ['tavoVisitAudio']);
      // The bar page loads it before its own script.
      const order = await page.evaluate(() => [...document.scripts].map((s) => s.getAttribute('src')));
      assert.ok(order.indexOf('visit-audio.js') >= 0 && order.indexOf('visit-audio.js') < order.indexOf('hud.js'), order.join(' '));
      assert.equal(await page.evaluate(() => typeof window.tavoVisitAudio.menu), 'function');
      assert.deepEqual(await problems(), []);
    } finally {
      await context.close();
    }
  });
});
