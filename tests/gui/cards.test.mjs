// The Send to EMR and EMR Assist cards on X11 with openbox, built as start-up builds them
// (through tavo-cards-probe): hidden at first, then each time they are shown frameless, fixed
// in size, above other windows, on every desktop, out of the taskbar and pager, opaque where
// nothing composites, and never taking the keyboard focus from the EMR, not even when clicked.
//   tests/gui/session node --test tests/gui/cards.test.mjs
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { jsonLines } from './lib/json-lines.mjs';
import { requiredBinary, run, startTestEmr, stopTestEmrs, waitFor } from './lib/index.mjs';
import { activeWindow, property, waitForMapState, windowInfo, windowTitled } from './lib/x11.mjs';

const CARDS = [
  { label: 'emr-review', title: 'TAVO Send to EMR', width: 400, height: 460 },
  { label: 'emr-assist', title: 'TAVO EMR Assist', width: 360, height: 220 },
];

let probe;
let emr;
let emrWindow;  // its X id

function startProbe() {
  const child = spawn(requiredBinary('TAVO_CARDS_PROBE_BIN', 'tavo-cards-probe'), [], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const { next } = jsonLines(child, 'tavo-cards-probe');
  return {
    child,
    next,
    async send(command) {
      child.stdin.write(`${command}\n`);
      const answer = await next();
      assert.ok(answer.ok, `${command}: ${JSON.stringify(answer)}`);
      return answer;
    },
  };
}

// Every attribute a shown card carries, as the window manager and a taskbar read them.
async function assertCardAttributes(id, card, when) {
  const what = `${card.label} ${when}`;
  const info = await windowInfo(id);
  assert.equal(info.mapState, 'IsViewable', what);
  assert.deepEqual([info.width, info.height], [card.width, card.height], `${what}: size`);
  // Opaque: no compositor runs here, so the card has no see-through (32-bit) visual.
  assert.equal(info.depth, 24, `${what}: depth`);

  const state = (await property(id, '_NET_WM_STATE')) ?? '';
  for (const atom of ['_NET_WM_STATE_ABOVE', '_NET_WM_STATE_SKIP_TASKBAR', '_NET_WM_STATE_SKIP_PAGER'])
    assert.ok(state.split(', ').includes(atom), `${what}: _NET_WM_STATE ${state} lacks ${atom}`);
  assert.equal(await property(id, '_NET_WM_DESKTOP'), '4294967295', `${what}: on every desktop`);
  assert.match(await property(id, 'WM_HINTS'), /Client accepts input or input focus: False/, `${what}: WM_HINTS`);

  const motif = (await property(id, '_MOTIF_WM_HINTS')).split(', ').map(Number);
  assert.ok(motif[0] & 2, `${what}: Motif hints set decorations`);
  assert.equal(motif[2], 0, `${what}: no decorations`);
  assert.equal(await property(id, '_NET_FRAME_EXTENTS'), '0, 0, 0, 0', `${what}: no frame drawn`);

  const normal = await property(id, 'WM_NORMAL_HINTS');
  assert.match(normal, new RegExp(`minimum size: ${card.width} by ${card.height}`), `${what}: ${normal}`);
  assert.match(normal, new RegExp(`maximum size: ${card.width} by ${card.height}`), `${what}: ${normal}`);
}

// The keyboard is still the EMR's: the window manager names it active, and typed text lands
// in its focused field.
async function assertEmrKeepsTheKeyboard(text, when) {
  assert.equal(await activeWindow(), emrWindow, `${when}: the active window`);
  const field = emr.state().focus;
  assert.ok(field, `${when}: a field of the test EMR has the focus`);
  await run('xdotool', ['type', '--delay', '30', text]);
  await emr.waitForState(`"${text}" typed into ${field} ${when}`, (s) => (s.fields[field] ?? '').endsWith(text));
  assert.equal(await activeWindow(), emrWindow, `${when}: the active window after typing`);
}

before(async () => {
  probe = startProbe();
  const ready = await probe.next();
  assert.deepEqual(ready, { ready: true }, 'both cards are built');
  emr = await startTestEmr({ args: ['--field', 'subjective:Subjective', '--geometry', '600x400+700+300'] });
  emrWindow = Number.parseInt(emr.ready.window, 16);
  await run('wmctrl', ['-i', '-a', emr.ready.window]);
  await waitFor('the test EMR to be the active window', async () => (await activeWindow()) === emrWindow);
  await emr.waitForState('a field of the test EMR to have the focus', (s) => s.focus);
});

after(async () => {
  probe?.child.stdin.end('quit\n');
  probe?.child.kill('SIGTERM');
  await stopTestEmrs();
});

for (const card of CARDS) {
  test(`${card.label}: built hidden, and a card on every show without taking the focus`, async () => {
    const id = await windowTitled(card.title);
    assert.equal((await windowInfo(id)).mapState, 'IsUnMapped', 'hidden when built');

    await probe.send(`show ${card.label}`);
    await waitForMapState(id, 'IsViewable');
    await assertCardAttributes(id, card, 'when first shown');
    await assertEmrKeepsTheKeyboard('ab', `after showing ${card.label}`);

    // A click on the card does not take the keyboard either.
    const info = await windowInfo(id);
    await run('xdotool', ['mousemove', String(info.x + 20), String(info.y + 20), 'click', '1']);
    await assertEmrKeepsTheKeyboard('cd', `after a click on ${card.label}`);

    // The window manager drops a window's state when it is unmapped; it is there again.
    await probe.send(`hide ${card.label}`);
    await waitForMapState(id, 'IsUnMapped');
    await probe.send(`show ${card.label}`);
    await waitForMapState(id, 'IsViewable');
    assert.equal(await windowTitled(card.title), id, 'the same window comes back');
    await assertCardAttributes(id, card, 'after a hide and show');
    await assertEmrKeepsTheKeyboard('ef', `after showing ${card.label} again`);

    await probe.send(`hide ${card.label}`);
    await waitForMapState(id, 'IsUnMapped');
  });
}
