// The dictation bar's two scripts without page elements, as tables: what each phase shows
// (tavoBar.view and its helpers), the hint's key caps, and the template picker's ranking and
// keyboard steps (tavoPicker). They run in a bare script context, as they need no document.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import vm from 'node:vm';
import { uiDir } from './support.mjs';

function load(name) {
  const context = { window: {} };
  vm.runInNewContext(readFileSync(path.join(uiDir, name), 'utf8'), context, { filename: name });
  return context.window;
}
const { tavoBar } = load('bar-state.js');
const { tavoPicker } = load('hud-picker.js');
// Results cross the context boundary; compare them as plain data.
const plain = (value) => JSON.parse(JSON.stringify(value));

describe('what each phase shows', () => {
  const templates = [{ id: 't1', name: 'CT Chest', kind: 'radiology' }];
  const NONE = {
    full: false, main: false, lead: true, clock: false, separator: false, pause: false, done: false, modes: false,
    chip: false, close: false, timer: false, discard: false, style: false, diff: false,
  };
  const FULL = { ...NONE, full: true, chip: true, modes: true };
  const rows = [
    ['ready', {}, { ...FULL, main: true, lead: false }],
    ['empty phase counts as ready', { phase: '' }, { ...FULL, main: true, lead: false }],
    ['pick', { phase: 'pick' }, { ...FULL, close: true }],
    ['connecting', { phase: 'connecting' }, { ...FULL, main: true, lead: false, discard: true }],
    ['listening', { phase: 'listening' }, { ...FULL, main: true, lead: false, clock: true, separator: true, pause: true, discard: true }],
    ['paused', { phase: 'paused' }, { ...FULL, main: true, lead: false, clock: true, separator: true, done: true, discard: true }],
    ['writing', { phase: 'writing' }, { ...FULL, main: true, lead: false }],
    ['confirm-discard', { phase: 'confirm-discard' }, { ...NONE, close: true }],
    ['edit-review with a diff', { phase: 'edit-review', diff: [{ text: 'x', kind: 'added' }] }, { ...NONE, diff: true }],
    ['edit-review without a diff', { phase: 'edit-review', diff: [] }, NONE],
    ['done', { phase: 'done', tone: 'ok' }, { ...NONE, timer: true }],
    ['done in error', { phase: 'done', tone: 'error' }, NONE],
    ['review', { phase: 'review' }, NONE],
    ['inserted', { phase: 'inserted' }, { ...NONE, close: true }],
    ['info', { phase: 'info' }, { ...NONE, close: true }],
    ['error', { phase: 'error', tone: 'error' }, { ...NONE, close: true }],
    ['a notice that is not visible has no close', { phase: 'info', visible: false }, NONE],
    ['pick that is not visible has no close', { phase: 'pick', visible: false }, { ...FULL }],
    ['no templates: no modes switch', { templates: [] }, { ...FULL, modes: false, main: true, lead: false }],
    ['plain dictation on the ready bar: the style switch',
      { template: { id: 'plain-dictation', name: 'Plain', kind: 'radiology' } }, { ...FULL, main: true, lead: false, style: true }],
    ['plain dictation while listening: no style switch',
      { phase: 'listening', template: { id: 'plain-dictation', name: 'Plain' } },
      { ...FULL, main: true, lead: false, clock: true, separator: true, pause: true, discard: true }],
    ['plain dictation on the visit bar: no style switch',
      { bar: 'visit', template: { id: 'plain-dictation', name: 'Plain' } }, { ...FULL, main: true, lead: false }],
  ];
  for (const [name, fields, expected] of rows) {
    test(name, () => {
      assert.deepEqual(plain(tavoBar.view({ phase: 'ready', visible: true, templates, ...fields })), expected);
    });
  }

  test('a state that is not an object draws as ready without parts that need it', () => {
    assert.deepEqual(plain(tavoBar.view(null)), { ...FULL, modes: false, main: true, lead: false });
  });
});

describe('the phase helpers', () => {
  const phases = ['ready', 'pick', 'connecting', 'listening', 'paused', 'writing', 'confirm-discard', 'done', 'error'];
  test('mode lock, bar switch lock, main action and the space key by phase', () => {
    const table = phases.map((p) => [p, tavoBar.modeLocked(p), tavoBar.barSwitchLocked(p), tavoBar.mainAction(p),
      tavoBar.spaceAction(p, false), tavoBar.spaceAction(p, true)]);
    assert.deepEqual(plain(table), [
      ['ready', false, false, 'start', null, null],
      ['pick', false, false, null, null, null],
      ['connecting', true, false, 'done', null, null],
      ['listening', true, false, 'done', 'pause', null],
      ['paused', true, false, 'resume', 'pause', null],
      ['writing', true, true, 'busy', null, null],
      ['confirm-discard', true, true, null, null, null],
      ['done', false, false, null, null, null],
      ['error', false, false, null, null, null],
    ]);
  });

  test('the pill only for a minimized ready dictation bar', () => {
    const rows = [
      [{ minimized: true, phase: 'ready' }, true],
      [{ minimized: true, phase: '' }, true],
      [{ minimized: true, phase: 'listening' }, false],
      [{ minimized: true, phase: 'ready', bar: 'visit' }, false],
      [{ minimized: false, phase: 'ready' }, false],
      [{ minimized: 'yes', phase: 'ready' }, false],
    ];
    for (const [state, expected] of rows) assert.equal(tavoBar.asPill(state), expected, JSON.stringify(state));
  });

  test('elapsed time: counted while running, frozen while paused, never below zero or non-finite', () => {
    const now = 1_000_000;
    const rows = [
      [{ elapsedMs: 4000, startedAt: null }, 4000],
      [{ elapsedMs: 4000, startedAt: now - 2500 }, 6500],
      [{ elapsedMs: 4000, startedAt: now - 2500, paused: true }, 4000],
      [{ elapsedMs: 0, startedAt: now + 9000 }, 0],
      [{ elapsedMs: 'x', startedAt: 'y' }, 0],
      [{ elapsedMs: Number.NaN, startedAt: now - 1000 }, 1000],
    ];
    for (const [state, expected] of rows) assert.equal(tavoBar.elapsed(state, now), expected, JSON.stringify(state));
  });
});

describe('the hint split into text, key caps and separators', () => {
  const K = (text) => ({ type: 'key', text });
  const T = (text) => ({ type: 'text', text });
  const S = (text) => ({ type: 'sep', text });
  const rows = [
    ['the key label', 'Hold Right Ctrl to talk, or tap to start', 'Right Ctrl',
      [T('Hold '), K('Right Ctrl'), T(' to talk, or tap to start')]],
    ['the key label inside a word stays text', 'Alternatively hold Alt', 'Alt', [T('Alternatively hold '), K('Alt')]],
    ['a combination label whole', 'Press Ctrl+Alt+Space to start', 'Ctrl+Alt+Space',
      [T('Press '), K('Ctrl+Alt+Space'), T(' to start')]],
    ['Space after "+"', 'Hold Right Ctrl + Space to pause', 'Right Ctrl', [T('Hold '), K('Right Ctrl'), S(' + '), K('Space'), T(' to pause')]],
    ['Space right after "+"', 'Press F5+Space', 'F5', [T('Press '), K('F5'), T('+'), K('Space')]],
    ['Space before a letter stays text', 'Press F5+Spacebar', 'F5', [T('Press '), K('F5'), T('+Spacebar')]],
    ['Space without "+" stays text', 'Space to pause', 'F5', [T('Space to pause')]],
    ['the middle dot', 'Then hold Right Ctrl · Esc closes', 'Right Ctrl', [T('Then hold '), K('Right Ctrl'), S(' · '), T('Esc closes')]],
    ['no key label', 'Hold the key', '', [T('Hold the key')]],
    ['not a text', 42, 'Alt', []],
  ];
  for (const [name, text, key, expected] of rows) {
    test(name, () => assert.deepEqual(plain(tavoBar.hintParts(text, key)), expected));
  }
});

describe('the template filter', () => {
  const list = (names) => names.map((name, i) => ({ id: `t${i}`, name }));
  const names = (templates) => plain(templates).map((t) => t.name);
  const rows = [
    ['a word start ranks above an inside match; the first word\'s start first',
      ['Mechest review', 'CT Chest', 'Abdomen CT', 'Chest X-ray'], 'ches', ['Chest X-ray', 'CT Chest', 'Mechest review']],
    ['every query word must match', ['CT Chest', 'CT Head', 'MR Head'], 'ct hea', ['CT Head']],
    ['words in another order still match at their starts', ['Head CT', 'CT angiography head'], 'head ct',
      ['Head CT', 'CT angiography head']],
    ['ties keep the list order', ['Spine B', 'Spine A', 'Spine C'], 'spi', ['Spine B', 'Spine A', 'Spine C']],
    ['case and punctuation do not count', ['X-Ray: Hand (left)'], 'HAND, x', ['X-Ray: Hand (left)']],
    ['letters outside ASCII are words too', ['Échographie abdominale', 'CT'], 'écho', ['Échographie abdominale']],
    ['an empty query keeps all in order', ['B', 'A'], '  ', ['B', 'A']],
    ['no match', ['CT Chest'], 'knee', []],
  ];
  for (const [name, templates, query, expected] of rows) {
    test(name, () => assert.deepEqual(names(tavoPicker.filter(list(templates), query)), expected));
  }

  test('the filtered list is a new list; the given one is left alone', () => {
    const templates = list(['B', 'A']);
    const out = tavoPicker.filter(templates, '');
    assert.notEqual(out, templates);
    assert.deepEqual(names(templates), ['B', 'A']);
  });
});

describe('stepping through the rows', () => {
  const rows = [
    [-1, 5, 'ArrowDown', 0], [-1, 5, 'ArrowUp', 4], [0, 5, 'ArrowDown', 1], [4, 5, 'ArrowDown', 0],
    [0, 5, 'ArrowUp', 4], [3, 5, 'ArrowUp', 2], [3, 5, 'Home', 0], [1, 5, 'End', 4], [2, 5, 'a', 2],
    [7, 5, 'ArrowDown', 0], [-1, 0, 'ArrowDown', -1], [0, 0, 'Home', -1], [0, 1, 'ArrowUp', 0],
  ];
  test('arrows wrap, Home and End jump, nothing without rows', () => {
    assert.deepEqual(rows.map(([a, c, k]) => tavoPicker.step(a, c, k)), rows.map((r) => r[3]));
  });
});
