// Call audio capture cost: CPU time (user + system, from /proc) of the program's playback
// capture (tavo-playback-probe: the real port, mixing, relay and Base64 of every 100 ms chunk)
// over 20 s of a tone playing into the default sink, as a ratio to `parec` recording the same
// monitor for the same 20 s, side by side. Under the GUI test session's sound server (bench/run
// provides it).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';

const build = process.env.TAVO_BUILD_DIR ?? path.join(import.meta.dirname, '..', 'build', 'test');
const seconds = Number(process.env.BENCH_SECONDS ?? 20);
const { run } = await import('../tests/gui/lib/index.mjs');
const { toneWav } = await import('../tests/service/lib/tone.mjs');
const ticks = 100; // USER_HZ on Linux

function cpuSeconds(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / ticks; // utime, stime
}


// Runs `command` while the tone plays; its CPU time just before it is told to end.
async function measure(command, args, stop) {
  const child = spawn(command, args, { stdio: ['pipe', 'ignore', 'ignore'] });
  await new Promise((resolve) => setTimeout(resolve, 500));
  const start = cpuSeconds(child.pid);
  await run('paplay', [toneFile], { timeoutMs: (seconds + 20) * 1000 });
  const used = cpuSeconds(child.pid) - start;
  stop(child);
  await new Promise((resolve) => child.on('exit', resolve));
  return used;
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-call-audio-'));
const toneFile = path.join(dir, 'tone.wav');
try {
  fs.writeFileSync(toneFile, toneWav(1000, seconds));
  const sink = /^Default Sink: (.+)$/m.exec((await run('pactl', ['info'])).stdout)[1];
  const ours = await measure(path.join(build, 'tests', 'gui', 'tavo-playback-probe'), [], (c) => c.stdin.end('stop\n'));
  const bare = await measure('parec', [`--device=${sink}.monitor`, '--latency-msec=10', '/dev/null'], (c) => c.kill('SIGTERM'));
  console.log(`call audio: capture and relay ${(ours * 1000).toFixed(0)} ms CPU, parec ${(bare * 1000).toFixed(0)} ms CPU ` +
    `over ${seconds} s of playback, ratio ${(ours / Math.max(bare, 1 / ticks)).toFixed(2)}`);
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
