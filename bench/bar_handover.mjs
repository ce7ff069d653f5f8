// The dictation bar's keyboard hand-over in the real program: the box hotkey makes the bar the
// active window, and the next press makes the EMR's window active again, against
// `xdotool windowactivate --sync` to a window of the bar's size and back; medians side by side. The give-back alone
// is also given as a ratio to the 120 ms a paste waits after it. Both sides are watched the same
// way (_NET_ACTIVE_WINDOW read with xprop). Under the GUI test session (bench/run provides it),
// with the stand-in's scripted engine page standing for the account.
import path from 'node:path';
import { performance } from 'node:perf_hooks';

const build = process.env.TAVO_BUILD_DIR ?? path.join(import.meta.dirname, '..', 'build', 'test');
process.env.TAVO_DESKTOP_BIN ??= path.join(build, 'tavo-desktop');
process.env.TAVO_TEST_EMR_BIN ??= path.join(build, 'tests', 'gui', 'tavo-test-emr');
const rounds = Number(process.env.BENCH_ROUNDS ?? 10);
const { run, service, startProgram, startTestEmr, stopPrograms, stopTestEmrs, waitFor } = await import('../tests/gui/lib/index.mjs');
const { activeWindow, waitForMapState, windowInfo, windowTitled } = await import('../tests/gui/lib/x11.mjs');
const { clearProgramSettings, writeProgramSettings } = await import('../tests/gui/lib/scripted-program.mjs');
const GIVE_BACK_WAIT_MS = 120;

const control = (method, pathname, body) => service.control(method, pathname, body);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const hotkey = () => run('xdotool', ['key', 'ctrl+alt+h']);
const activeBecomes = (id) => waitFor(`window ${id} active`, async () => (await activeWindow()) === id, { intervalMs: 1 });

try {
  writeProgramSettings({ dictation: { onboarded: true } });
  await control('DELETE', '/ptt');
  await control('POST', '/ptt/scripted', { on: true });
  const app = startProgram();
  await waitFor('the scripted engine page', async () =>
    (await control('GET', '/ptt/pages')).find((p) => p.host === 'prod.tavo.test' && !p.relay), { timeoutMs: 90000 });
  await control('POST', '/ptt/events', {
    type: 'ready', signedIn: true, enabled: true, current: null, language: 'eng', style: 'smart', account: 'acc-1',
    visit: false, templates: [{ id: 't-chest', name: 'CT chest', kind: 'radiology' }],
  });
  await app.waitForLog(/^startup: tray and hotkeys ready/);
  const emr = await startTestEmr({ args: ['--field', 'note:Note', '--geometry', '700x500+40+40'] });
  await emr.waitForState('the field to have the focus', (s) => s.focus === 'note');
  const emrWindow = Number(emr.state().window);
  const bar = await waitFor('the bar window', () => windowTitled('TAVO dictation').catch(() => null), { timeoutMs: 30000 });

  const ours = [];
  const giveBacks = [];
  for (let i = 0; i < rounds; i++) {
    await run('xdotool', ['windowactivate', '--sync', String(emrWindow)]);
    await activeBecomes(emrWindow);
    // An idle bar that is up is hidden first; the next press opens the box.
    if ((await windowInfo(bar)).mapState === 'IsViewable') {
      await hotkey();
      await waitForMapState(bar, 'IsUnMapped');
    }
    const start = performance.now();
    await hotkey();
    await activeBecomes(bar);
    const opened = performance.now();
    await hotkey();
    await activeBecomes(emrWindow);
    const back = performance.now();
    ours.push(back - start);
    giveBacks.push(back - opened);
  }

  // The bar takes the keyboard only while its box is open, so the reference hands it to a
  // second small window of the size of the bar, through the window manager alone.
  await stopPrograms();
  const other = await startTestEmr({ args: ['--field', 'box:Box', '--geometry', '380x76+700+900'] });
  const otherWindow = Number(other.state().window);
  const bare = [];
  for (let i = 0; i < rounds; i++) {
    await run('xdotool', ['windowactivate', '--sync', String(emrWindow)]);
    await activeBecomes(emrWindow);
    const start = performance.now();
    await run('xdotool', ['windowactivate', '--sync', String(otherWindow)]);
    await activeBecomes(otherWindow);
    await run('xdotool', ['windowactivate', '--sync', String(emrWindow)]);
    await activeBecomes(emrWindow);
    bare.push(performance.now() - start);
  }
  const [handOver, reference, giveBack] = [median(ours), median(bare), median(giveBacks)];
  console.log('bar keyboard hand-over (median, ms)   box hotkey and back   xdotool windowactivate and back   ratio');
  console.log(`                                      ${handOver.toFixed(0).padStart(19)}   ${reference.toFixed(0).padStart(31)}   ${(handOver / reference).toFixed(2)}`);
  console.log(`  give-back alone ${giveBack.toFixed(0)} ms, ${(giveBack / GIVE_BACK_WAIT_MS).toFixed(2)} of the ${GIVE_BACK_WAIT_MS} ms a paste waits after it`);
} finally {
  await stopPrograms();
  await stopTestEmrs();
  await control('DELETE', '/ptt').catch(() => undefined);
  clearProgramSettings();
}
