// Dictation delivery cost: paste_into_focus of a report into the test EMR window's focused field
// through the real desktop port, until the field's text has changed (its own read-back ends
// then; no restore delay), as a ratio to xclip + `xdotool key ctrl+v` of the same text into the
// same field until the window reports the change. Medians over many rounds, taken in turn,
// under the display of the GUI test session (bench/run provides it).
import path from 'node:path';
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { performance } from 'node:perf_hooks';

const build = process.env.TAVO_BUILD_DIR ?? path.join(import.meta.dirname, '..', 'build', 'test');
process.env.TAVO_TEST_EMR_BIN ??= path.join(build, 'tests', 'gui', 'tavo-test-emr');
const rounds = Number(process.env.BENCH_ROUNDS ?? 15);
const warmup = 2;
const REPORT = 'No acute cardiopulmonary findings. Heart size normal. Lungs clear.';

const { run, setClipboard, startTestEmr, stopTestEmrs } = await import('../tests/gui/lib/index.mjs');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const child = spawn(path.join(build, 'tests', 'gui', 'tavo-focus-paste-probe'), [], { stdio: ['pipe', 'pipe', 'ignore'] });
const waiting = [];
createInterface({ input: child.stdout }).on('line', (line) => waiting.shift()?.(JSON.parse(line)));
const ask = (command) => new Promise((resolve) => {
  waiting.push(resolve);
  child.stdin.write(`${command}\n`);
});

try {
  const emr = await startTestEmr({ args: ['--title', 'Notes', '--field', 'note:Note'] });
  await emr.waitForState('the field to have the focus', (s) => s.focus === 'note');
  const clear = async () => {
    await run('xdotool', ['key', 'ctrl+a', 'BackSpace']);
    await emr.waitForState('an empty field', (s) => s.fields.note === '');
  };
  const ours = [];
  const scripts = [];
  for (let i = 0; i < rounds + warmup; i += 1) {
    await clear();
    const pasted = await ask(`paste ${JSON.stringify({ text: REPORT, pid: emr.pid, restoreDelayMs: 0 })}`);
    // A fresh process's first paste may come too late for the read-back: warm-up rounds only.
    if (i >= warmup && pasted.outcome !== 'Pasted { replaceable: false }') throw new Error(`paste failed: ${JSON.stringify(pasted)}`);
    if (i >= warmup) await emr.waitForState('the report', (s) => s.fields.note === REPORT);

    await clear();
    const started = performance.now();
    await setClipboard(REPORT);
    await run('xdotool', ['key', 'ctrl+v']);
    await emr.waitForState('the report', (s) => s.fields.note === REPORT, { timeoutMs: 10000 });
    const scripted = performance.now() - started;
    if (i >= warmup) {
      ours.push(pasted.ms);
      scripts.push(scripted);
    }
  }
  const a = median(ours);
  const b = median(scripts);
  console.log(`focus paste: paste_into_focus ${a.toFixed(1)} ms, xclip + xdotool ${b.toFixed(1)} ms, ratio ${(a / b).toFixed(2)} (medians of ${rounds})`);
} finally {
  child.stdin.write('quit\n');
  await stopTestEmrs();
}
