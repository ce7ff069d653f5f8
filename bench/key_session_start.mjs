// The key session's start step: from a start event handed to on_ptt_key to the start command's
// arrival at the stand-in's scripted engine page, against a bare send_ptt_command of the same
// command from the same worker thread. Medians, through tavo-key-session-probe under the GUI
// test session (bench/run provides it).
import path from 'node:path';
import { execFile } from 'node:child_process';

const build = process.env.TAVO_BUILD_DIR ?? path.join(import.meta.dirname, '..', 'build', 'test');
const probe = process.env.TAVO_KEY_SESSION_PROBE_BIN ?? path.join(build, 'tests', 'gui', 'tavo-key-session-probe');
const control = process.env.TAVO_SERVICE_CONTROL;
if (!control) throw new Error('bench/key_session_start.mjs runs inside tests/gui/session');

await fetch(`${control}/ptt/scripted`, {
  method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ on: true }),
});
const stdout = await new Promise((resolve, reject) => {
  execFile(probe, [], { timeout: 200000 }, (error, out, err) => (error ? reject(new Error(`${error.message}\n${out}\n${err}`)) : resolve(out)));
});
const figure = (name) => Number(new RegExp(`^BENCH ${name} median_us (\\d+)$`, 'm').exec(stdout)?.[1]);
const step = figure('start_step_to_page');
const bare = figure('bare_send_ptt_command');
if (!step || !bare || !/^PROBE-DONE 0 /m.test(stdout)) throw new Error(`the probe gave no figures:\n${stdout}`);
console.log('key session start (median, µs)   start step to the page   bare send_ptt_command   ratio');
console.log(`                                  ${String(step).padStart(22)}   ${String(bare).padStart(21)}   ${(step / bare).toFixed(2)}`);
