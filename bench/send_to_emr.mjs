// Send to EMR latency: a four-section run into the test EMR window through the real program,
// from the EMR hotkey pressed with xdotool to the run's report, with the real page engine and
// the stand-in answering at once, against a script beside it that does the bare work for the
// same four boxes: one ImageMagick `import` of the window to JPEG, then per box an xdotool
// click, Ctrl+End and Ctrl+V of text that xclip put on the clipboard, plus the fixed waits the
// fill keeps (per box the settle after Ctrl+End, the pause before Ctrl+V and the settle after
// it; the restore delay once). Medians over several runs, the two taken in turn, under the
// display of the GUI test session (bench/run provides it).
import fs from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { setTimeout as sleep } from 'node:timers/promises';

const build = process.env.TAVO_BUILD_DIR ?? path.join(import.meta.dirname, '..', 'build', 'test');
process.env.TAVO_DESKTOP_BIN ??= path.join(build, 'tavo-desktop');
process.env.TAVO_TEST_EMR_BIN ??= path.join(build, 'tests', 'gui', 'tavo-test-emr');
process.env.TAVO_ATSPI_DUMP_BIN ??= path.join(build, 'tests', 'gui', 'tavo-atspi-dump');
const runs = Number(process.env.BENCH_SENDS ?? 7);
const warmup = 1;

const { accessibleTree, driveWebApp, run, sessionEnv, setClipboard, startProgram, startTestEmr, stopPrograms, stopTestEmrs, valueInPage, waitFor } =
  await import('../tests/gui/lib/index.mjs');
const { activeWindow } = await import('../tests/gui/lib/x11.mjs');
const { ACCOUNT_ID } = await import('../tests/service/routes/engine-frame.mjs');

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const RESTORE_DELAY_MS = 150;
// The fill's fixed waits per box on its usual path: after Ctrl+End, before Ctrl+V, after it.
const PER_BOX_WAIT_MS = 60 + 40 + 250;
const VISIT_ID = 'b3d1f0a2-5c4e-4f6a-9b7c-1d2e3f4a5b6c';
const SECTIONS = {
  subjective: 'Cough for three days, no fever at home',
  objective: 'Afebrile, chest clear, saturation 98 %',
  assessment: 'Viral bronchitis',
  plan: 'Rest and fluids, review in one week if not better',
};
const NOTE = Object.entries(SECTIONS).map(([k, t]) => `${k[0].toUpperCase()}${k.slice(1)}: ${t}`).join('\n');

async function control(method, pathname, body) {
  const res = await fetch(`${sessionEnv().TAVO_SERVICE_CONTROL}${pathname}`, {
    method, headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`stand-in control ${method} ${pathname}: ${res.status}`);
  return res.json();
}

async function openEmr() {
  await stopTestEmrs();
  const emr = await startTestEmr({ args: ['--layout', 'soap', '--geometry', '1200x900+40+40'] });
  const window = Number(emr.ready.window);
  await run('xdotool', ['windowactivate', '--sync', String(window)]);
  await waitFor('the test EMR window in front', async () => (await activeWindow()) === window);
  return emr;
}

const filled = (state) => Object.entries(SECTIONS).every(([id, text]) => (state.fields[id] ?? '').trim() === text);

// The program: hotkey to the run's last log line, read from its standard error as it comes.
async function timedSend(app) {
  await openEmr();
  const from = app.stderrTexts().length;
  const pressed = performance.now();
  await run('xdotool', ['key', 'ctrl+alt+e']);
  for (;;) {
    const line = app.stderrTexts().slice(from).find((l) => l.startsWith('emr: done, ') || l.startsWith('emr: error ('));
    if (line) {
      if (!line.startsWith('emr: done, 4/4 ')) throw new Error(`the run did not place all four sections: ${line}`);
      return performance.now() - pressed;
    }
    if (performance.now() - pressed > 60000) throw new Error('no report within 60 s');
    await sleep(5);
  }
}

// The bare work for the same boxes, with the box centres read through AT-SPI beforehand.
async function timedScript() {
  const emr = await openEmr();
  const tree = await accessibleTree(emr.pid);
  const window = Number(emr.ready.window);
  const shot = path.join(sessionEnv().TAVO_SESSION_DIR, 'bench-send.jpg');
  const started = performance.now();
  await run('import', ['-window', String(window), `jpeg:${shot}`]);
  for (const [id, text] of Object.entries(SECTIONS)) {
    const [x, y, w, h] = tree.find((n) => n.id === id)?.extents ?? [];
    if (w === undefined) throw new Error(`AT-SPI shows no box ${id} of the test EMR window`);
    await run('xdotool', ['mousemove', String(Math.round(x + w / 2)), String(Math.round(y + h / 2)), 'click', '1']);
    await run('xdotool', ['key', 'ctrl+End']);
    await sleep(60);
    await setClipboard(text);
    await sleep(40);
    await run('xdotool', ['key', 'ctrl+v']);
    await sleep(250);
  }
  await sleep(RESTORE_DELAY_MS);
  const took = performance.now() - started;
  await emr.waitForState('the four boxes filled by the script', filled, { timeoutMs: 10000 });
  return took;
}

const settings = path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop', 'settings.json');
fs.mkdirSync(path.dirname(settings), { recursive: true });
fs.writeFileSync(settings, JSON.stringify({
  version: 1, restoreDelayMs: RESTORE_DELAY_MS,
  emr: { enabled: true, approved: [{ account: ACCOUNT_ID, app: 'tavo-test-emr', name: 'Test EMR', host: null, browser: false }] },
}));
await driveWebApp('prod.tavo.test');
await control('PUT', '/emr/visits', { items: [{ public_id: VISIT_ID, status: 'Ready', title: 'Cough', createdAt: new Date().toISOString() }] });
await control('PUT', `/emr/visits/${VISIT_ID}`, { status: 'Ready', result: NOTE });

const app = startProgram();
try {
  await app.waitForLog('hotkeys registered (0 taken by another app)', { timeoutMs: 60000 });
  await valueInPage('prod.tavo.test', `await window.__tavoIpc.invoke('ptt_event', { event: { type: 'ready', signedIn: true,
    enabled: false, account: ${JSON.stringify(ACCOUNT_ID)}, templates: [] } }); return true`, { timeoutMs: 60000 });
  const program = [];
  const script = [];
  for (let i = 0; i < warmup + runs; i += 1) {
    const a = await timedSend(app);
    const b = await timedScript();
    if (i >= warmup) {
      program.push(a);
      script.push(b);
    }
  }
  const p = median(program);
  const s = median(script);
  console.log(`send to EMR, four sections, hotkey to report: median ${p.toFixed(0)} ms over ${runs} runs`);
  console.log(`bare work (import, per box click, Ctrl+End, Ctrl+V, fixed waits ${PER_BOX_WAIT_MS} ms per box + ${RESTORE_DELAY_MS} ms): median ${s.toFixed(0)} ms`);
  console.log(`ratio ${(p / s).toFixed(2)}`);
} finally {
  await stopTestEmrs();
  await stopPrograms();
}
