// Start-up time: program start to "startup: tray and hotkeys ready", as a ratio to a minimal
// Qt WebEngine program that opens one blank web view and quits. Medians of several starts,
// the two taken in turn, under the display of the GUI test session (bench/run provides it).
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const build = process.env.TAVO_BUILD_DIR ?? join(import.meta.dirname ?? new URL('.', import.meta.url).pathname, '..', 'build', 'test');
const runs = Number(process.env.BENCH_RUNS ?? 5);

function timeUntil(command, args, pattern, env) {
  return new Promise((resolve, reject) => {
    const started = process.hrtime.bigint();
    const child = spawn(command, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let text = '';
    let ms = null;
    let failure = null;
    // Settles only once the process has ended, so the next start never meets this one.
    const stop = (error) => {
      if (ms !== null || failure) return;
      if (error) failure = error;
      else ms = Number(process.hrtime.bigint() - started) / 1e6;
      child.kill('SIGTERM');
    };
    const timer = setTimeout(() => stop(new Error(`${command}: no "${pattern}" within 60 s`)), 60000);
    child.stderr.on('data', (chunk) => {
      text += chunk;
      if (text.includes(pattern)) stop();
    });
    child.on('exit', () => {
      clearTimeout(timer);
      if (ms === null && !failure) failure = new Error(`${command} exited early:\n${text}`);
      failure ? reject(failure) : resolve(ms);
    });
  });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const program = [], reference = [];
for (let i = 0; i < runs + 1; i++) {
  const home = mkdtempSync(join(tmpdir(), 'tavo-bench-'));
  const runtime = join(home, 'runtime');
  mkdirSync(runtime, { mode: 0o700 });
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, 'config'), XDG_STATE_HOME: join(home, 'state'),
    XDG_DATA_HOME: join(home, 'data'), XDG_RUNTIME_DIR: runtime };
  try {
    const a = await timeUntil(join(build, 'tavo-desktop'), [], 'startup: tray and hotkeys ready', env);
    const b = await timeUntil(join(build, 'bench_blank_webview'), [], 'blank view loaded', env);
    if (i > 0) { program.push(a); reference.push(b); }  // the first pair warms the caches
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}
const ratios = program.map((a, i) => a / reference[i]);
console.log(`startup: program ${median(program).toFixed(0)} ms, blank web view ${median(reference).toFixed(0)} ms, ratio median ${median(ratios).toFixed(2)} (min ${Math.min(...ratios).toFixed(2)}, max ${Math.max(...ratios).toFixed(2)}) over ${runs} pairs`);
