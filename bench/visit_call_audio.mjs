// Virtual visit cost: CPU time (user + system, from /proc) of the whole program, its web-engine
// processes included, over 20 s of a virtual visit with call audio, as a ratio to the same 20 s
// of an in-person visit, side by side. The same tone plays into the default sink in both, so
// the difference is the call audio: its capture, the relay to the page and the page's mixing.
// Under the GUI test session (bench/run provides it), with the stand-in's visit hook.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const build = process.env.TAVO_BUILD_DIR ?? path.join(import.meta.dirname, '..', 'build', 'test');
process.env.TAVO_DESKTOP_BIN ??= path.join(build, 'tavo-desktop');
const seconds = Number(process.env.BENCH_SECONDS ?? 20);
const { run, startProgram, stopPrograms } = await import('../tests/gui/lib/index.mjs');
const { devtoolsEnv, hudAction } = await import('../tests/gui/lib/devtools.mjs');
const { clearProgramSettings, standInControl: control, writeProgramSettings } = await import('../tests/gui/lib/scripted-program.mjs');
const { toneWav } = await import('../tests/service/lib/tone.mjs');
const ticks = 100; // USER_HZ on Linux

function cpuSeconds(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return (Number(fields[11]) + Number(fields[12])) / ticks; // utime, stime
  } catch {
    return 0; // ended meanwhile
  }
}

// The program and every process under it (the web engine's), by parent links in /proc.
function processTree(root) {
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone */ }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++) for (const [pid, ppid] of parents) if (ppid === tree[i]) tree.push(pid);
  return tree;
}

const treeCpu = (pids) => pids.reduce((sum, pid) => sum + cpuSeconds(pid), 0);

async function visitCpu(app, audio, toneFile) {
  await hudAction('visitAudio', audio);
  await app.waitForStderr(`visit type: ${audio}`);
  const ready = () => app.stderrTexts().filter((l) => l.startsWith('visit: note ready')).length;
  const before = ready();
  await hudAction('visitStart');
  if (audio === 'virtual') await app.waitForStderr('visit: call audio on', { timeoutMs: 30000 });
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const pids = processTree(app.pid);
  const start = treeCpu(pids);
  await run('paplay', [toneFile], { timeoutMs: (seconds + 20) * 1000 });
  const used = treeCpu(pids) - start;
  await hudAction('visitStop');
  const deadline = Date.now() + 60000;
  while (ready() === before) {
    if (Date.now() > deadline) throw new Error(`the ${audio} visit's note never came`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  return used;
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-visit-call-audio-'));
try {
  const toneFile = path.join(dir, 'tone.wav');
  fs.writeFileSync(toneFile, toneWav(1000, seconds));
  await control('DELETE', '/visit');
  await control('PUT', '/visit/hook', { install: 'load' });
  writeProgramSettings({ dictation: { onboarded: true, bar: 'visit' } });
  const app = startProgram({ env: devtoolsEnv() });
  await app.waitForStderr('visit mode on for this account', { timeoutMs: 90000 });
  const inPerson = await visitCpu(app, 'inPerson', toneFile);
  const virtual = await visitCpu(app, 'virtual', toneFile);
  console.log(`visit call audio: virtual ${(virtual * 1000).toFixed(0)} ms CPU, in person ${(inPerson * 1000).toFixed(0)} ms CPU ` +
    `over ${seconds} s (program and web engine), ratio ${(virtual / Math.max(inPerson, 1 / ticks)).toFixed(2)}`);
} finally {
  await stopPrograms();
  await control('DELETE', '/visit').catch(() => undefined);
  clearProgramSettings();
  fs.rmSync(dir, { recursive: true, force: true });
}
