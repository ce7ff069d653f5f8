// The dictation guide in headless Chromium, under the local pages' policy, with a stub of the
// channel: the set-up steps drawn from given replies (pills, texts, the one primary button), the
// key choices and labels, every action, the key recorder, saves that start from fresh settings
// in order, the language, refreshes and the toast on Playwright's clock; both themes.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { calls, launchChromium, openPage, until } from './support.mjs';

const ARTEFACTS = process.env.TAVO_PAGE_ARTEFACTS_DIR
  ? path.join(process.env.TAVO_PAGE_ARTEFACTS_DIR, 'dictation')
  : path.join(os.tmpdir(), 'tavo-page-artefacts', 'dictation');

let browser;
before(async () => {
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
});

function record(dictation = {}) {
  return {
    version: 1, environment: 'production', hotkeys: { open: 'Control+Alt+R', paste: 'Control+Alt+V' }, sectionMode: false,
    stripSectionHeadings: true, noteTtlMinutes: 30, restoreDelayMs: 600, onboarded: false, trayHintShown: true,
    dictation: {
      hotkey: 'RightControl', mode: 'hold', lastTemplateId: null, kind: 'radiology', lastClinicalTemplateId: null,
      hudPositions: [], onboarded: false, hudHotkey: 'Control+Alt+H', language: 'account', bar: 'dictation',
      visitTemplate: null, barMinimized: false, ...dictation,
    },
    emr: { enabled: false, hotkey: 'Control+Alt+E', emr: 'other', approved: [] },
  };
}

const stateReply = (settings = record()) => ({ settings, version: '0.2.53', platform: 'linux', accessibility: true });

const TEMPLATES = [{ id: 't1', name: 'CT Chest', kind: 'radiology' }, { id: 't2', name: 'MR Head', kind: 'radiology' }];

function pttReply(fields = {}, accountFields = {}) {
  return {
    account: { known: true, signedIn: true, enabled: true, templates: TEMPLATES, language: 'eng', id: 'acc-1', ...accountFields },
    keyLabel: 'Right Ctrl', hotkey: 'RightControl', boxKeyLabel: 'Ctrl+Alt+H', mode: 'hold', accessibility: true,
    inputMonitoring: false, keyWatch: true, keyIsModifier: true, mic: 'ok', platform: 'linux', language: 'account',
    ...fields,
  };
}

// The page's clock stands still unless a test moves it, so no timed refresh draws over a step.
async function guidePage({ app = stateReply(), ptt = pttReply(), answers = {}, colorScheme = 'light' } = {}) {
  const clock = true;
  const opened = await openPage(browser, 'dictation.html', {
    answers: { get_state: app, get_ptt_state: ptt, ...answers }, viewport: { width: 560, height: 720 }, colorScheme, clock,
  });
  await until(opened.page, () => window.__calls.filter((c) => c.command === 'get_ptt_state').length >= 1 &&
    document.getElementById('key-choice').options.length > 1, 'the first refresh');
  if (clock) await opened.page.clock.pauseAt(new Date('2026-03-02T09:00:10Z'));
  return opened;
}

const draw = (page, app, ptt) => page.evaluate(([a, p]) => window.__tavoGuide.render(a, p), [app, ptt]);
const clearCalls = (page) => page.evaluate(() => { window.__calls.length = 0; });
const toastText = (page) => page.evaluate(() => (document.getElementById('toast').classList.contains('shown')
  ? document.getElementById('toast-text').textContent : null));

// The guide as the clinician reads it.
function readGuide(page) {
  return page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const shown = (node) => !node.hidden && !node.closest('[hidden]');
    const buttonOf = (id) => (shown($(id)) ? `${$(id).textContent}${$(id).classList.contains('button-primary') ? ' (primary)' : ''}` : null);
    return {
      access: shown($('step-access'))
        ? { pill: $('step-access-pill').textContent, accessibility: $('access-pill').textContent,
            monitoring: shown($('monitoring-row')) ? `${$('monitoring-pill').textContent}: ${$('monitoring-text').textContent}` : null }
        : null,
      numbers: [$('step-mic-number').textContent, $('step-account-number').textContent],
      mic: $('step-mic-pill').textContent,
      account: [$('step-account-pill').textContent, $('step-account-text').textContent],
      buttons: ['access-button', 'monitoring-button', 'mic-button', 'account-button'].map(buttonOf).filter((b) => b !== null),
      keys: [...document.querySelectorAll('.key-label')].map((n) => n.textContent),
      boxKeys: [...document.querySelectorAll('.box-key-label')].map((n) => n.textContent),
      choices: [...$('key-choice').options].map((o) => `${o.value}=${o.textContent}`),
      choice: $('key-choice').value,
      mode: [...document.querySelectorAll('input[name=mode]')].filter((r) => r.checked).map((r) => r.value),
      language: $('language').value,
      accountLanguage: $('language').options[0].textContent,
      recorder: shown($('recorder-row')),
    };
  });
}

describe('the set-up steps', () => {
  const rows = [
    {
      name: 'nothing checked yet: the microphone is the first step to do',
      ptt: pttReply({ mic: null }, { known: false, signedIn: false }),
      expect: { mic: 'Needed', account: ['Sign in', 'Sign in to TAVO in the TAVO window. Your dictation templates are the ones you made in TAVO.'],
        buttons: ['Allow microphone (primary)', 'Open TAVO'] },
    },
    {
      name: 'not signed in: the account button is primary once the microphone is allowed',
      ptt: pttReply({}, { signedIn: false }),
      expect: { mic: 'On', account: ['Sign in', 'Sign in to TAVO in the TAVO window. Your dictation templates are the ones you made in TAVO.'],
        buttons: ['Open TAVO (primary)'] },
    },
    {
      name: 'microphone blocked', ptt: pttReply({ mic: 'permission' }),
      expect: { mic: 'Blocked', buttons: ['Try again (primary)'] },
    },
    { name: 'no microphone', ptt: pttReply({ mic: 'no-device' }), expect: { mic: 'No microphone', buttons: ['Allow microphone (primary)'] } },
    {
      name: 'dictation not on', ptt: pttReply({}, { enabled: false }),
      expect: { account: ['Not on', 'Radiology dictation is not on for this account yet.'], buttons: ['Open TAVO (primary)'] },
    },
    {
      name: 'one template', ptt: pttReply({}, { templates: [TEMPLATES[0]] }),
      expect: { account: ['1 template', 'Say the name to pick one: CT Chest.'], buttons: [] },
    },
    {
      name: 'two templates, everything done: no buttons', ptt: pttReply(),
      expect: { mic: 'On', account: ['2 templates', 'Say the name to pick one: CT Chest, MR Head.'], buttons: [], access: null, numbers: ['1', '2'] },
    },
    {
      name: 'no templates', ptt: pttReply({}, { templates: [] }),
      expect: { account: ['No templates', 'Add one in TAVO: New visit › Voice to Text Dictation › Dictate into a report template.'], buttons: ['Open TAVO (primary)'] },
    },
    {
      name: 'a reply with mistyped members draws the defaults', ptt: { account: 'x', mic: 5, keyLabel: 7, mode: null, platform: 'linux' },
      expect: { mic: 'Needed', account: ['Sign in', 'Sign in to TAVO in the TAVO window. Your dictation templates are the ones you made in TAVO.'],
        buttons: ['Allow microphone (primary)', 'Open TAVO'], mode: ['hold'] },
    },
    {
      name: 'macOS: accessibility first',
      ptt: pttReply({ platform: 'macos', accessibility: false, inputMonitoring: false, keyWatch: false, mic: null }),
      expect: {
        access: { pill: 'Needed', accessibility: 'Needed', monitoring: 'Needed: Newer macOS versions also need this to hear the key.' },
        numbers: ['2', '3'], buttons: ['Allow (primary)', 'Allow', 'Allow microphone'],
      },
    },
    {
      name: 'macOS: Input Monitoring off while the key works without it',
      ptt: pttReply({ platform: 'macos', accessibility: true, inputMonitoring: false, keyWatch: true, mic: null }),
      expect: {
        access: { pill: 'Needed', accessibility: 'On',
          monitoring: 'Off: The key works without it on this Mac. If holding Right Ctrl does nothing, turn it on.' },
        buttons: ['Allow (primary)', 'Allow microphone'],
      },
    },
    {
      name: 'macOS: a combination needs no Input Monitoring',
      ptt: pttReply({ platform: 'macos', keyIsModifier: false, hotkey: 'Control+Alt+Space', keyLabel: '⌃⌥Space' }),
      expect: { access: { pill: 'On', accessibility: 'On', monitoring: null }, buttons: [] },
    },
  ];
  for (const row of rows) {
    test(row.name, async () => {
      const { context, page, problems } = await guidePage();
      try {
        await draw(page, stateReply(), row.ptt);
        const read = await readGuide(page);
        for (const [key, value] of Object.entries(row.expect)) assert.deepEqual(read[key], value, `${key} of ${JSON.stringify(read)}`);
        assert.deepEqual(await problems(), []);
      } finally {
        await context.close();
      }
    });
  }

  test('key labels, key choices, mode and language come from the replies', async () => {
    const { context, page } = await guidePage();
    try {
      let read = await readGuide(page);
      assert.deepEqual(read.choices, ['RightControl=Right Ctrl', 'Control+Alt+Space=Ctrl+Alt+Space', '__custom=Other combination…']);
      assert.deepEqual([read.choice, read.mode, read.language, read.accountLanguage],
        ['RightControl', ['hold'], 'account', 'Same as my TAVO account (English)']);
      assert.ok(read.keys.length >= 2 && read.keys.every((k) => k === 'Right Ctrl'));
      assert.ok(read.boxKeys.length >= 1 && read.boxKeys.every((k) => k === 'Ctrl+Alt+H'));

      await draw(page, stateReply(), pttReply({ hotkey: 'Control+Shift+KeyD', keyLabel: 'Ctrl+Shift+D', mode: 'toggle', language: 'fra' }, { language: 'spa' }));
      read = await readGuide(page);
      assert.deepEqual(read.choices.slice(2), ['Control+Shift+KeyD=Ctrl+Shift+D', '__custom=Other combination…']);
      assert.deepEqual([read.choice, read.mode, read.language, read.accountLanguage],
        ['Control+Shift+KeyD', ['toggle'], 'fra', 'Same as my TAVO account (Spanish (Español))']);

      await draw(page, stateReply(), pttReply({ hotkey: 'Super+Alt+Digit5', language: 'klingon' }, { language: 'xx' }));
      read = await readGuide(page);
      assert.deepEqual(read.choices[2], 'Super+Alt+Digit5=Win+Alt+5');
      assert.deepEqual([read.language, read.accountLanguage], ['account', 'Same as my TAVO account (English)']);

      await draw(page, stateReply(), pttReply({ platform: 'macos', hotkey: 'Control+Shift+KeyD' }));
      read = await readGuide(page);
      assert.deepEqual(read.choices, ['RightOption=Right ⌥ Option', 'RightCommand=Right ⌘ Command', 'RightControl=Right ⌃ Control',
        'Control+Alt+Space=⌃⌥Space', 'Control+Shift+KeyD=⌃⇧D', '__custom=Other combination…']);
    } finally {
      await context.close();
    }
  });

  test('texts from the account are drawn as text', async () => {
    const { context, page, problems } = await guidePage();
    try {
      const markup = '<img src=x onerror="window.__owned=1">';
      const images = () => page.evaluate(() => document.querySelectorAll('img').length);
      const before = await images();
      await draw(page, stateReply(), pttReply({ keyLabel: markup, boxKeyLabel: markup }, { templates: [{ id: 'x', name: markup }] }));
      const read = await readGuide(page);
      assert.equal(read.account[1], `Say the name to pick one: ${markup}.`);
      assert.ok(read.keys.every((k) => k === markup));
      assert.equal(await images(), before);
      assert.equal(await page.evaluate(() => window.__owned), undefined);
      assert.deepEqual(await problems(), []);
    } finally {
      await context.close();
    }
  });

  test('screenshots in both themes', async () => {
    mkdirSync(ARTEFACTS, { recursive: true });
    for (const colorScheme of ['light', 'dark']) {
      const { context, page, problems } = await guidePage({ colorScheme, ptt: pttReply({ mic: null }, { signedIn: false }) });
      try {
        await page.screenshot({ path: path.join(ARTEFACTS, `guide-${colorScheme}.png`), fullPage: true });
        assert.deepEqual(await problems(), []);
      } finally {
        await context.close();
      }
    }
  });
});

describe('the actions', () => {
  test('each button sends its command', async () => {
    const { context, page } = await guidePage({ ptt: pttReply({ platform: 'macos', accessibility: false, mic: null }, { signedIn: false }) });
    try {
      const rows = [
        ['#access-button', [['request_accessibility', {}], ['open_accessibility_settings', {}]]],
        ['#monitoring-button', [['hud_action', { action: 'openInputMonitoring', value: null }]]],
        ['#mic-button', [['hud_action', { action: 'micCheck', value: null }]]],
        ['#account-button', [['hud_action', { action: 'openTavo', value: null }]]],
      ];
      for (const [selector, expected] of rows) {
        await clearCalls(page);
        await page.click(selector);
        await until(page, (n) => window.__calls.length >= n, `the calls of ${selector}`, expected.length);
        const made = (await calls(page)).filter((c) => c.command !== 'get_state' && c.command !== 'get_ptt_state');
        assert.deepEqual(made.map((c) => [c.command, c.args]), expected, selector);
      }
    } finally {
      await context.close();
    }
  });

  test('a failed command shows its error as the toast and keeps the last replies', async () => {
    const { context, page } = await guidePage({ ptt: pttReply({ mic: 'permission' }), answers: { hud_action: { reject: 'The engine is not loaded.' } } });
    try {
      await page.evaluate(() => { window.__answers.get_ptt_state = { reject: 'TAVO did not answer' }; });
      await page.click('#mic-button');
      await until(page, () => document.getElementById('toast-text').textContent === 'The engine is not loaded.', 'the error toast');
      await page.evaluate(() => window.dispatchEvent(new Event('focus')));
      await until(page, () => document.getElementById('toast-text').textContent === 'TAVO did not answer', 'the refresh error');
      assert.equal((await readGuide(page)).mic, 'Blocked');
    } finally {
      await context.close();
    }
  });

  test('the language goes through the bar action, then a refresh and the toast', async () => {
    const { context, page } = await guidePage();
    try {
      await clearCalls(page);
      await page.selectOption('#language', 'fra');
      await until(page, () => document.getElementById('toast-text').textContent !== '', 'the toast');
      assert.equal(await toastText(page), 'Dictation language: French (Français)');
      const made = await calls(page);
      assert.deepEqual(made.map((c) => c.command), ['hud_action', 'get_state', 'get_ptt_state']);
      assert.deepEqual(made[0].args, { action: 'setLanguage', value: 'fra' });
      assert.equal(made.some((c) => c.command === 'save_settings'), false);

      await page.evaluate(() => { window.__answers.hud_action = { reject: 'Unknown language' }; });
      await page.selectOption('#language', 'spa');
      await until(page, () => document.getElementById('toast-text').textContent === 'Unknown language', 'the failure toast');
      assert.equal((await readGuide(page)).language, 'account');
    } finally {
      await context.close();
    }
  });
});

describe('the dictation key and mode', () => {
  // Saves answer as the native side does: the record is written and becomes the state.
  const applying = {
    save_settings: { defer: true },
  };
  const applyNextSave = (page) => page.evaluate(() => {
    const saves = window.__calls.filter((c) => c.command === 'save_settings');
    const settings = saves[saves.length - window.__waiting('save_settings')].args.settings;
    window.__answers.get_state = { ...window.__answers.get_state, settings };
    window.__release('save_settings', window.__answers.get_state);
  });
  const saved = async (page) => (await calls(page, 'save_settings')).map((c) => c.args.settings);

  test('the recorder: F5 alone, Ctrl+D refused, Ctrl+Shift+D saved, other keys refused, Escape cancels', async () => {
    const { context, page } = await guidePage({ answers: applying });
    try {
      await page.selectOption('#key-choice', '__custom');
      assert.equal((await readGuide(page)).recorder, true);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'recorder');
      assert.equal(await page.inputValue('#recorder'), 'Press keys…');

      await page.keyboard.press('Control+KeyD');
      assert.equal(await toastText(page), 'Use at least two modifier keys, e.g. Ctrl+Option');
      await page.keyboard.press('Control+Shift+Minus');
      assert.equal(await toastText(page), 'Use a letter, digit, Space or F-key');
      await page.keyboard.down('Control');
      await page.keyboard.down('Shift');
      await page.keyboard.up('Shift');
      await page.keyboard.up('Control');
      assert.deepEqual(await saved(page), []);
      assert.equal((await readGuide(page)).recorder, true);

      await page.keyboard.press('Control+Shift+KeyD');
      assert.equal((await readGuide(page)).recorder, false);
      await until(page, () => window.__waiting('save_settings') === 1, 'the save');
      assert.equal((await saved(page))[0].dictation.hotkey, 'Control+Shift+D');
      await applyNextSave(page);
      await until(page, () => document.getElementById('toast-text').textContent.startsWith('Dictation key'), 'the toast');
      assert.equal(await toastText(page), 'Dictation key: Ctrl+Shift+D');

      await page.selectOption('#key-choice', '__custom');
      await page.keyboard.press('F5');
      await until(page, () => window.__waiting('save_settings') === 1, 'the F5 save');
      assert.equal((await saved(page))[1].dictation.hotkey, 'F5');
      await applyNextSave(page);
      await until(page, () => document.getElementById('toast-text').textContent === 'Dictation key: F5', 'the F5 toast');

      await page.selectOption('#key-choice', '__custom');
      await page.keyboard.press('Alt+Shift+F12');
      await until(page, () => window.__waiting('save_settings') === 1, 'the Alt+Shift+F12 save');
      assert.equal((await saved(page))[2].dictation.hotkey, 'Alt+Shift+F12');
      await applyNextSave(page);

      await page.selectOption('#key-choice', '__custom');
      await page.keyboard.press('Escape');
      assert.equal((await readGuide(page)).recorder, false);
      assert.equal((await saved(page)).length, 3);
    } finally {
      await context.close();
    }
  });

  test('a save starts from settings read afresh, queued behind the one before', async () => {
    const { context, page } = await guidePage({ answers: applying });
    try {
      // The settings window changes the paste hotkey after the guide's last refresh.
      await page.evaluate(() => { window.__answers.get_state.settings.hotkeys.paste = 'Control+Alt+P'; });
      await page.check('input[name=mode][value=toggle]');
      await until(page, () => window.__waiting('save_settings') === 1, 'the first save');
      // A second change while the first save is still being written waits for its reply.
      await page.selectOption('#key-choice', 'Control+Alt+Space');
      await page.waitForTimeout(100);
      assert.equal((await saved(page)).length, 1);
      // Meanwhile the settings window changes the section mode.
      await page.evaluate(() => { window.__answers.get_state.settings.sectionMode = true; });
      await applyNextSave(page);
      await until(page, () => window.__waiting('save_settings') === 1, 'the second save');
      await applyNextSave(page);
      const [first, second] = await saved(page);
      assert.deepEqual([first.hotkeys.paste, first.dictation.mode, first.dictation.hotkey], ['Control+Alt+P', 'toggle', 'RightControl']);
      assert.deepEqual([second.hotkeys.paste, second.dictation.mode, second.dictation.hotkey], ['Control+Alt+P', 'toggle', 'Control+Alt+Space']);
      assert.deepEqual(second, { ...record({ mode: 'toggle', hotkey: 'Control+Alt+Space' }), hotkeys: { open: 'Control+Alt+R', paste: 'Control+Alt+P' } });
      await until(page, () => document.getElementById('toast-text').textContent === 'Dictation key: Ctrl+Alt+Space', 'the last toast');
    } finally {
      await context.close();
    }
  });

  test('mode toasts; a failed save shows its error and draws the last replies again', async () => {
    const { context, page } = await guidePage();
    try {
      // The native side: the saved record becomes the state, and the key's mode follows it.
      await page.evaluate(() => {
        window.__answerWith.save_settings = (args) => {
          window.__answers.get_state = { ...window.__answers.get_state, settings: args.settings };
          return window.__answers.get_state;
        };
        window.__answerWith.get_ptt_state = () => ({ ...window.__answers.get_ptt_state, mode: window.__answers.get_state.settings.dictation.mode });
      });
      await page.check('input[name=mode][value=toggle]');
      await until(page, () => document.getElementById('toast-text').textContent === 'Press to start and stop', 'the toggle toast');
      await page.check('input[name=mode][value=hold]');
      await until(page, () => document.getElementById('toast-text').textContent === 'Hold to talk', 'the hold toast');
      await page.evaluate(() => {
        delete window.__answerWith.save_settings;
        window.__answers.save_settings = { reject: 'The settings file could not be written.' };
      });
      // The failed save draws the last reply again at once, so the radio is only clicked.
      await page.click('input[name=mode][value=toggle]');
      await until(page, () => document.getElementById('toast-text').textContent === 'The settings file could not be written.', 'the error');
      assert.deepEqual((await readGuide(page)).mode, ['hold']);
    } finally {
      await context.close();
    }
  });
});

describe('refresh and toast timing', () => {
  const refreshes = async (page) => (await calls(page, 'get_ptt_state')).length;

  test('at load, on tavo-settings, on focus, and every 3 s while visible and the recorder unfocused', async () => {
    const { context, page } = await guidePage();
    try {
      // The page's first focus may refresh once more; count from what load brought.
      await page.waitForTimeout(200);
      const atLoad = await refreshes(page);
      assert.ok(atLoad >= 1);
      await page.evaluate(() => { window.__answers.get_ptt_state.keyLabel = 'F9'; });
      await page.evaluate(() => window.__emit('tavo-settings', null));
      await until(page, (n) => window.__calls.filter((c) => c.command === 'get_ptt_state').length === n + 1, 'the event refresh', atLoad);
      assert.equal((await readGuide(page)).keys[0], 'F9');
      await page.evaluate(() => window.dispatchEvent(new Event('focus')));
      assert.equal(await refreshes(page), atLoad + 2);
      await page.clock.runFor(3_000);
      assert.equal(await refreshes(page), atLoad + 3);
      await page.clock.runFor(6_000);
      assert.equal(await refreshes(page), atLoad + 5);
      await page.selectOption('#key-choice', '__custom');
      const before = await refreshes(page);
      await page.clock.runFor(9_000);
      assert.equal(await refreshes(page), before);
    } finally {
      await context.close();
    }
  });

  test('the toast shows 2600 ms and a new one restarts the time', async () => {
    const { context, page } = await guidePage({ answers: { hud_action: null } });
    try {
      await page.click('#key-choice');
      await page.evaluate(() => { window.__answers.hud_action = { reject: 'first' }; });
      await draw(page, stateReply(), pttReply({ mic: null }));
      await page.click('#mic-button');
      await until(page, () => document.getElementById('toast-text').textContent === 'first', 'the first toast');
      await page.clock.runFor(2_000);
      await page.evaluate(() => { window.__answers.hud_action = { reject: 'second' }; });
      await page.click('#mic-button');
      await until(page, () => document.getElementById('toast-text').textContent === 'second', 'the second toast');
      await page.clock.runFor(2_000);
      assert.equal(await toastText(page), 'second');
      await page.clock.runFor(700);
      assert.equal(await toastText(page), null);
    } finally {
      await context.close();
    }
  });
});
