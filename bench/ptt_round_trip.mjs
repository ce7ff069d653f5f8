// Dictation channel round trip: a command from send_ptt_command on a worker thread to the
// stand-in's scripted engine page and back through ptt_event (a type no handler knows), against
// the same round trip started by a bare runJavaScript on the main thread. Medians of one at a
// time, side by side, through tavo-ptt-probe under the GUI test session (bench/run provides it).
import path from 'node:path';
import { execFile } from 'node:child_process';

const build = process.env.TAVO_BUILD_DIR ?? path.join(import.meta.dirname, '..', 'build', 'test');
const probe = process.env.TAVO_PTT_PROBE_BIN ?? path.join(build, 'tests', 'gui', 'tavo-ptt-probe');
const control = process.env.TAVO_SERVICE_CONTROL;
if (!control) throw new Error('bench/ptt_round_trip.mjs runs inside tests/gui/session');

await fetch(`${control}/ptt/scripted`, {
  method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ on: true }),
});
const stdout = await new Promise((resolve, reject) => {
  execFile(probe, ['bench'], { timeout: 180000 }, (error, out, err) => (error ? reject(new Error(`${error.message}\n${err}`)) : resolve(out)));
});
const figure = (name) => Number(new RegExp(`^BENCH ${name} median_us (\\d+)$`, 'm').exec(stdout)?.[1]);
const channel = figure('send_ptt_command_from_worker');
const bare = figure('bare_runJavaScript_on_main');
if (!channel || !bare) throw new Error(`the probe gave no figures:\n${stdout}`);
console.log('ptt round trip (median, µs)      channel from a worker   bare runJavaScript on main   ratio');
console.log(`                                  ${String(channel).padStart(21)}   ${String(bare).padStart(26)}   ${(channel / bare).toFixed(2)}`);
