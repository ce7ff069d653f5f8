// Hotkey latency: an XTest key press to the global shortcut handler of the Qt port, as a
// ratio to a bare xcb client that grabs a key and receives the same kind of press. Medians
// over many presses, the two taken in turn, under the display of the GUI test session
// (bench/run provides it).
import { execFile } from 'node:child_process';
import { join } from 'node:path';

const build = process.env.TAVO_BUILD_DIR ?? join(import.meta.dirname ?? new URL('.', import.meta.url).pathname, '..', 'build', 'test');
const presses = Number(process.env.BENCH_PRESSES ?? 300);

const out = await new Promise((resolve, reject) => {
  execFile(join(build, 'tests', 'gui', 'tavo-hotkey-bench'), [String(presses)], { timeout: 180000 }, (error, stdout, stderr) =>
    (error ? reject(new Error(`tavo-hotkey-bench failed: ${stderr || error.message}`)) : resolve(stdout)));
});
const result = JSON.parse(out.trim().split('\n').pop());
console.log(`hotkey latency: port ${result.port_median_us.toFixed(0)} µs, bare xcb client ${result.bare_median_us.toFixed(0)} µs ` +
  `(median of ${result.presses} presses each), ratio ${result.ratio.toFixed(2)}`);
