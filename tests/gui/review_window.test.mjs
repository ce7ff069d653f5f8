// The Send to EMR card on a real display, through tavo-review-probe (the cards as start-up
// builds them, the page channel and the app commands, the foreground hook): placed at the
// primary monitor's top-right without taking the focus, sized to its content, its texts and
// buttons as AT-SPI shows them, the choose-window watch handing the clicked window's process to
// the start, the approval question answered by the card's buttons, Close unmapping the card,
// and no console error of the page in any phase. Runs inside tests/gui/session.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { createInterface } from 'node:readline';
import {
  accessibleTree, artefactPath, requiredBinary, run, screenshot, startTestEmr, stopTestEmrs, waitFor, waitForAccessible,
} from './lib/index.mjs';

const running = [];

// Each test leaves no card behind, so the next one finds only its own.
async function stopChild(child) {
  if (child.exitCode === null && child.signalCode === null) {
    child.stdin.end('quit\n');
    child.kill('SIGTERM');
    await new Promise((resolve) => (child.exitCode !== null || child.signalCode !== null ? resolve() : child.once('exit', resolve)));
  }
  const at = running.indexOf(child);
  if (at >= 0) running.splice(at, 1);
}

after(async () => {
  await stopTestEmrs();
  for (const child of [...running]) await stopChild(child);
});

function startProbe(env = {}) {
  const file = requiredBinary('TAVO_REVIEW_PROBE_BIN', 'tavo-review-probe');
  const errFile = `${artefactPath('review-probe')}.stderr`;
  const err = fs.openSync(errFile, 'a');
  // The web engine builds the page's accessibility tree only for an assistive technology
  // it knows of; the dump helper is not one, so the tree is asked for outright.
  const flags = `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --force-renderer-accessibility`.trim();
  const child = spawn(file, [], {
    stdio: ['pipe', 'pipe', err],
    env: { ...process.env, QTWEBENGINE_CHROMIUM_FLAGS: flags, ...env },
  });
  fs.closeSync(err);
  running.push(child);
  const lines = [];
  createInterface({ input: child.stdout }).on('line', (line) => {
    try {
      lines.push(JSON.parse(line));
    } catch {
      lines.push({ text: line });
    }
  });
  const probe = {
    pid: child.pid,
    lines,
    stderr: () => fs.readFileSync(errFile, 'utf8'),
    send(line) {
      child.stdin.write(`${line}\n`);
    },
    // The first line from `from` on for which predicate holds.
    async line(what, predicate, from = 0) {
      return waitFor(`the probe to report ${what}`, () => lines.slice(from).find(predicate) ?? null, {
        detail: () => `lines: ${JSON.stringify(lines.slice(from))}`,
        onTimeout: () => screenshot(`timeout-${what.replace(/\W+/g, '-')}`),
      });
    },
    async stop() {
      if (child.exitCode !== null) return;
      child.stdin.end('quit\n');
      await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once('exit', resolve)));
    },
    // The height the card asked for last.
    lastHeight() {
      const asked = lines.filter((l) => l.action?.action === 'resize');
      return asked.length ? Number(asked.at(-1).action.value) : null;
    },
    async command(line, key) {
      const from = lines.length;
      this.send(line);
      return this.line(`an answer to ${line.split(' ')[0]}`, (l) => key in l || 'error' in l, from);
    },
  };
  return probe;
}

// The card's X window and its map state and geometry (root coordinates).
async function cardWindow() {
  const found = await run('xdotool', ['search', '--name', '^TAVO Send to EMR$']);
  const id = found.stdout.trim().split('\n').filter(Boolean)[0];
  if (!id) return null;
  const info = (await run('xwininfo', ['-id', id])).stdout;
  const number = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
  return {
    id: Number(id),
    viewable: /Map State: IsViewable/.test(info),
    x: number('Absolute upper-left X'),
    y: number('Absolute upper-left Y'),
    width: number('Width'),
    height: number('Height'),
  };
}

async function activeWindow() {
  const out = (await run('xprop', ['-root', '_NET_ACTIVE_WINDOW'])).stdout;
  const m = /window id # (0x[0-9a-f]+)/i.exec(out);
  return m ? Number.parseInt(m[1], 16) : 0;
}

// A node of the card's accessibility tree that is on screen.
async function cardNode(probe, what, predicate) {
  return waitForAccessible(probe.pid, what, (n) => predicate(n) && n.extents && n.extents[2] > 0);
}

// The middle of a node in root coordinates. The web engine gives the page's nodes relative to
// the card's window, so they are offset by where its document sits against the window.
async function centreOf(probe, node) {
  const tree = await accessibleTree(probe.pid);
  const doc = tree.find((n) => n.role === 'document web' && n.name === 'TAVO Send to EMR' && n.extents);
  const card = await cardWindow();
  const [dx, dy] = doc && card && doc.extents[0] !== card.x ? [card.x - doc.extents[0], card.y - doc.extents[1]] : [0, 0];
  const [x, y, w, h] = node.extents;
  return [String(Math.round(x + dx + w / 2)), String(Math.round(y + dy + h / 2))];
}

async function clickNode(probe, node) {
  await run('xdotool', ['mousemove', ...(await centreOf(probe, node)), 'click', '1']);
}

async function click(probe, role, name) {
  await clickNode(probe, await cardNode(probe, `${role} "${name}"`, (n) => n.role === role && n.name === name));
}

test('the card asks, watches the choice, takes the answers and closes, on the real display', async (t) => {
  t.after(() => Promise.all([...running].map((child) => stopChild(child))).then(() => stopTestEmrs()));
  const chart = await startTestEmr({ args: ['--title', 'Chart of Ann Lee', '--geometry', '900x700+40+60'] });
  await waitFor('the test EMR window ready', () => chart.ready);
  const chartId = Number(chart.ready.window);
  await run('xdotool', ['windowactivate', '--sync', String(chartId)]);
  await waitFor('the test EMR window in front', async () => (await activeWindow()) === chartId);

  const probe = startProbe();
  await probe.line('the cards built', (l) => 'ready' in l);
  assert.deepEqual(probe.lines.find((l) => 'ready' in l), { ready: true });

  // The question: at the primary monitor's top-right, 16 px in, 400 wide, as tall as its card.
  await probe.command('ask', 'ok');
  await cardNode(probe, 'the question', (n) => n.name === 'Which window is your EMR?');
  const shown = await waitFor('the card mapped at the height it asked for', async () => {
    const w = await cardWindow();
    return w && w.viewable && w.height === probe.lastHeight() ? w : null;
  }, { onTimeout: () => screenshot('card-not-mapped') });
  const wanted = shown.height;
  assert.ok(wanted >= 80 && wanted < 460, `the card's height ${wanted}`);
  assert.ok(probe.lines.filter((l) => l.action?.action === 'resize').length <= 3, 'a few height requests, not a creeping series');
  assert.deepEqual([shown.x, shown.y, shown.width], [1920 - 400 - 16, 16, 400]);
  assert.equal(await activeWindow(), chartId, 'the test EMR window keeps the focus');

  await cardNode(probe, 'the question', (n) => n.name === 'Which window is your EMR?');
  await cardNode(probe, 'the detail', (n) => (n.name ?? n.text ?? '').includes('Click your chart, then press Ctrl+Alt+E. Or choose it now.')
    || (n.text ?? '').includes('Click your chart, then press Ctrl+Alt+E. Or choose it now.'));
  for (const name of ['Cancel', 'Choose EMR window', 'Close']) await cardNode(probe, `button ${name}`, (n) => n.role === 'push button' && n.name === name);
  await screenshot('review-choose');

  // Choosing: a window of this program in front does not count, the chart does.
  await probe.command('own-window', 'ok');
  await run('xdotool', ['search', '--sync', '--name', '^probe window$', 'windowactivate', '--sync']);
  const before = probe.lines.length;
  await click(probe, 'push button', 'Choose EMR window');
  await probe.line('the choose action', (l) => l.action?.action === 'chooseWait', before);
  await cardNode(probe, 'the waiting text', (n) => (n.name ?? '').includes('Click your EMR chart now…') || (n.text ?? '').includes('Click your EMR chart now…'));
  assert.equal(probe.lines.slice(before).find((l) => 'start' in l), undefined, 'nothing started while this program is in front');
  await run('xdotool', ['windowactivate', '--sync', String(chartId)]);
  const start = await probe.line('a start for the chart', (l) => 'start' in l, before);
  assert.deepEqual(start.start, { usable: true, pid: chart.pid });

  // The approval question: the card's buttons answer the waiting thread.
  await probe.command('approve', 'ok');
  await cardNode(probe, 'the approval question', (n) => n.name === 'Is this your EMR?');
  let from = probe.lines.length;
  await click(probe, 'push button', 'Use this EMR');
  assert.deepEqual((await probe.line('the answer yes', (l) => 'decision' in l, from)).decision, true);
  await probe.command('approve', 'ok');
  from = probe.lines.length;
  await click(probe, 'push button', 'Close');  // the corner button
  const corner = await probe.line('the answer no', (l) => 'decision' in l, from);
  assert.equal(corner.decision, false);
  assert.ok(probe.lines.slice(from).some((l) => l.action?.action === 'cancel'), 'the corner sends cancel while approving');

  // Every other phase renders in the real web view; Close unmaps the card.
  const screen = { name: 'Ann Lee', dateOfBirth: '1961-04-02', healthCard: '9876 543 210', confidence: 0.9 };
  const rows = [
    { key: 'hpi', heading: 'History', status: 'verified', field: 'Subjective', detail: 'matches' },
    { key: 'plan', heading: 'Plan', status: 'pasted', field: null, detail: 'not confirmed' },
    { key: 'meds', heading: 'Medications', status: 'copy', field: null, detail: 'no field found' },
  ];
  for (const view of [
    { phase: 'working', title: 'Reading the EMR window…' },
    { phase: 'refused', title: 'Open your Oscar chart first', detail: 'Nothing was read.' },
    { phase: 'confirm', title: 'Fill this chart?', screenPatient: screen },
    { phase: 'stop', title: 'This chart is for another patient', screenPatient: screen, expectedPatient: { name: 'Anne Leigh' } },
    { phase: 'review', title: 'Check 2 sections', rows, undoHint: 'Press Ctrl+Z in the EMR to undo.' },
    { phase: 'choosing', title: 'Which window is your EMR?', detail: 'Click your EMR chart now…' },
    { phase: 'error', title: 'Send to EMR stopped', detail: 'TAVO did not answer' },
  ]) {
    await probe.command(`screen ${JSON.stringify(view)}`, 'ok');
    await cardNode(probe, `the ${view.phase} title`, (n) => n.name === view.title);
    await screenshot(`review-${view.phase}`);
  }
  await probe.command(`screen ${JSON.stringify({ phase: 'choose', title: 'Which window is your EMR?', detail: 'Click your chart.' })}`, 'ok');
  await probe.command(`screen ${JSON.stringify({ phase: 'error', title: 'Send to EMR stopped', detail: 'TAVO did not answer' })}`, 'ok');
  await cardNode(probe, 'the error screen', (n) => n.name === 'Send to EMR stopped');
  from = probe.lines.length;
  const buttons = (await accessibleTree(probe.pid))
    .filter((n) => n.role === 'push button' && n.name === 'Close' && n.extents);
  assert.equal(buttons.length, 2, 'the corner and the action bar both say Close');
  // The action bar's Close is the lower one.
  await clickNode(probe, buttons.sort((a, b) => b.extents[1] - a.extents[1])[0]);
  await probe.line('the close action', (l) => l.action?.action === 'close', from);
  await waitFor('the card unmapped', async () => {
    const w = await cardWindow();
    return w && !w.viewable;
  });
  const state = await probe.command('state', 'view');
  assert.equal(state.view.phase, 'closed');

  const jsLines = probe.stderr().split('\n').filter((line) => /^js: /.test(line));
  assert.deepEqual(jsLines, [], 'no console message of the page');
  await probe.stop();
  await stopTestEmrs();
});

test('the monitor list in physical pixels, and the card placed on it at a scale of 1.5', async (t) => {
  t.after(() => Promise.all([...running].map((child) => stopChild(child))));
  const probe = startProbe({ QT_SCALE_FACTOR: '1.5' });
  await probe.line('the cards built', (l) => 'ready' in l);
  const { monitors } = await probe.command('monitors', 'monitors');
  assert.deepEqual(monitors, [
    { name: 'screen', rect: [0, 0, 1920, 1080], workArea: [0, 0, 1920, 1080], scale: 1.5, primary: true },
  ]);
  await probe.command('ask', 'ok');
  const shown = await waitFor('the card mapped at its scaled size', async () => {
    const w = await cardWindow();
    const asked = probe.lastHeight();
    return w && w.viewable && asked && w.height === Math.round(asked * 1.5) ? w : null;
  }, { onTimeout: () => screenshot('scaled-card-not-mapped') });
  // 400 and 16 logical pixels are 600 and 24 physical ones.
  assert.deepEqual([shown.x, shown.y, shown.width], [1920 - 600 - 24, 24, 600]);
  await probe.stop();
});
