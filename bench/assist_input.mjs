// EMR Assist input and control lookup under the GUI test session's display (bench/run provides
// it), through tavo-assist-input-probe against the test EMR's chart:
//  - typing: characters per second of type_text_checked into the Plan box (remapped characters
//    on spare key codes included) against `xdotool type --delay 6` of the same text;
//  - lookup: find_elements_by_name over a chart with 2,000 like-named buttons against a bare
//    libatspi walk reading the same names (tavo-atspi-walk).
// Medians over rounds, side by side, with their ratios.
import { spawn, execFile } from 'node:child_process';
import { createInterface } from 'node:readline';
import path from 'node:path';

const build = process.env.TAVO_BUILD_DIR ?? path.join(import.meta.dirname, '..', 'build', 'test');
const gui = path.join(build, 'tests', 'gui');
const rounds = Number(process.env.BENCH_ROUNDS ?? 7);
const children = [];

const run = (file, args) =>
  new Promise((resolve, reject) =>
    execFile(file, args, { timeout: 120000 }, (error, stdout, stderr) =>
      error ? reject(new Error(`${file}: ${stderr || error.message}`)) : resolve(stdout)));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function chart(args) {
  const child = spawn(path.join(gui, 'tavo-test-emr-assist'), args, { stdio: ['ignore', 'pipe', 'inherit'] });
  children.push(child);
  const ready = await new Promise((resolve) =>
    createInterface({ input: child.stdout }).on('line', (line) => {
      const event = JSON.parse(line);
      if (event.event === 'ready') resolve(event);
    }));
  await run('wmctrl', ['-i', '-a', `0x${ready.xid.toString(16)}`]);
  await new Promise((resolve) => setTimeout(resolve, 500));
  return ready;
}

function probe() {
  const child = spawn(path.join(gui, 'tavo-assist-input-probe'), [], { stdio: ['pipe', 'pipe', 'ignore'] });
  children.push(child);
  const waiting = [];
  createInterface({ input: child.stdout }).on('line', (line) => waiting.shift()(JSON.parse(line)));
  return (command) => {
    child.stdin.write(`${command}\n`);
    return new Promise((resolve) => waiting.push(resolve));
  };
}

try {
  const text = 'Héllo Ŧ€ ω 😀 dé ŧŧ€€ωéŧ€ω😀é plain words and digits 12345 '.repeat(2).trim();
  const chars = [...text].length;
  const typing = await chart(['--geometry', '900x700+0+0']);
  const ask = probe();
  await ask(`session ${typing.pid}`);
  await ask(`value plan ${text}`);
  const ours = [];
  const theirs = [];
  for (let i = 0; i < rounds; i++) {
    await ask('click Plan');
    await run('xdotool', ['key', 'ctrl+a', 'BackSpace']);
    const typed = await ask('typetime plan');
    if (!typed.typed) throw new Error('typing was refused');
    ours.push(typed.ms);
    await run('xdotool', ['key', 'ctrl+a', 'BackSpace']);
    const start = performance.now();
    await run('xdotool', ['type', '--delay', '6', text]);
    theirs.push(performance.now() - start);
  }
  const rate = (ms) => (chars / (ms / 1000)).toFixed(0);
  console.log(`Assist typing of ${chars} characters (median of ${rounds}):`);
  console.log(`  type_text_checked ${median(ours).toFixed(0)} ms (${rate(median(ours))} chars/s), ` +
    `xdotool type --delay 6 ${median(theirs).toFixed(0)} ms (${rate(median(theirs))} chars/s), ` +
    `ratio ${(median(ours) / median(theirs)).toFixed(2)}`);

  const many = await chart(['--geometry', '900x700+0+0', '--rows', '2000']);
  await ask(`session ${many.pid}`);
  const search = [];
  const bare = [];
  for (let i = 0; i < rounds; i++) {
    search.push((await ask('findtime Row')).ms);
    bare.push(JSON.parse(await run(path.join(gui, 'tavo-atspi-walk'), [String(many.pid), 'Row'])).ms);
  }
  console.log(`find_elements_by_name over 2,000 controls (median of ${rounds}): ${median(search).toFixed(0)} ms, ` +
    `bare libatspi walk ${median(bare).toFixed(0)} ms, ratio ${(median(search) / median(bare)).toFixed(2)}`);
} finally {
  for (const child of children) child.kill('SIGTERM');
}
