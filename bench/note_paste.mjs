// Note paste latency: from the paste hotkey pressed with xdotool to the text in the focused
// field of the test EMR window (as the window reports its change), through the real program,
// against a bare `xdotool key ctrl+v` of the same kind of text that xclip put on the
// clipboard. The text each time is a fresh copy made with xclip, so every press adopts it as
// the note. The restore delay lies after the text arrives and is not measured; the next press
// waits for the press's status. Medians over many pastes, the two taken in turn, under the
// display of the GUI test session (bench/run provides it).
import fs from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

const build = process.env.TAVO_BUILD_DIR ?? path.join(import.meta.dirname, '..', 'build', 'test');
process.env.TAVO_DESKTOP_BIN ??= path.join(build, 'tavo-desktop');
process.env.TAVO_TEST_EMR_BIN ??= path.join(build, 'tests', 'gui', 'tavo-test-emr');
const pastes = Number(process.env.BENCH_PASTES ?? 100);
const warmup = 3;

const { run, sessionEnv, setClipboard, startProgram, startTestEmr, stopPrograms, stopTestEmrs, waitFor } =
  await import('../tests/gui/lib/index.mjs');
const { activeWindow } = await import('../tests/gui/lib/x11.mjs');

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Resolves with the instant at which the window reports the field holding exactly `text`.
function arrival(emr, text) {
  return new Promise((resolve) => {
    const stop = emr.onState((state) => {
      if (state.fields.note !== text) return;
      stop();
      resolve(performance.now());
    });
  });
}

async function clearField(emr) {
  if (emr.state().fields.note === '') return;
  await run('xdotool', ['key', 'ctrl+a', 'BackSpace']);
  await emr.waitForState('the field to be empty', (s) => s.fields.note === '');
}

// One paste of `text` by `keys`; its milliseconds from the key press to the text in the field.
async function timedPaste(emr, text, keys) {
  await clearField(emr);
  await setClipboard(text);
  const arrived = arrival(emr, text);
  const pressed = performance.now();
  await run('xdotool', ['key', keys]);
  const at = await Promise.race([arrived, new Promise((_, reject) => setTimeout(
    () => reject(new Error(`"${text}" did not reach the field within 10 s (${keys})`)), 10000))]);
  return at - pressed;
}

const settings = path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop', 'settings.json');
fs.mkdirSync(path.dirname(settings), { recursive: true });
fs.writeFileSync(settings, JSON.stringify({ version: 1, restoreDelayMs: 150 }));

const app = startProgram();
try {
  await app.waitForLog('hotkeys registered (0 taken by another app)', { timeoutMs: 60000 });
  const emr = await startTestEmr({ args: ['--field', 'note:Note'] });
  const window = Number(emr.ready.window);
  await run('xdotool', ['windowactivate', '--sync', String(window)]);
  await waitFor('the test EMR window to be active', async () => (await activeWindow()) === window);
  await emr.waitForState('the field to have the focus', (s) => s.focus === 'note');

  const hotkey = [];
  const reference = [];
  for (let i = 0; i < pastes + warmup; i += 1) {
    const from = app.logLines().length - 1;
    const a = await timedPaste(emr, `hotkey paste ${i} of the note benchmark`, 'ctrl+alt+v');
    // The press ends with its status, after the restore delay.
    await app.waitForLog('status: Pasted note', { after: from });
    const b = await timedPaste(emr, `xdotool paste ${i} of the note benchmark`, 'ctrl+v');
    if (i >= warmup) {
      hotkey.push(a);
      reference.push(b);
    }
  }
  const ratios = hotkey.map((a, i) => a / reference[i]);
  console.log(`note paste: hotkey ${median(hotkey).toFixed(1)} ms, xdotool ctrl+v ${median(reference).toFixed(1)} ms ` +
    `(median of ${pastes} pastes each, restore delay excluded), ratio median ${median(ratios).toFixed(2)} ` +
    `(min ${Math.min(...ratios).toFixed(2)}, max ${Math.max(...ratios).toFixed(2)})`);
} finally {
  await stopTestEmrs();
  await stopPrograms();
}
