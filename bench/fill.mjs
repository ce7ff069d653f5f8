// Field filling cost: fill_targets of the four SOAP fields of the test chart at 1920x1080
// (planned once from the stand-in locator's answer on a real screenshot) through the real
// desktop port, as a ratio to a plain xdotool/xclip script doing the same per field, bottom-up:
// text onto the clipboard with xclip, click, Ctrl+End, the same 60 ms settle, Ctrl+V and the
// same 250 ms settle. Medians over many rounds, the two taken in turn, under the display of
// the GUI test session (bench/run provides it).
import fs from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { performance } from 'node:perf_hooks';

const build = process.env.TAVO_BUILD_DIR ?? path.join(import.meta.dirname, '..', 'build', 'test');
process.env.TAVO_TEST_EMR_BIN ??= path.join(build, 'tests', 'gui', 'tavo-test-emr');
const rounds = Number(process.env.BENCH_ROUNDS ?? 15);
const warmup = 2;

const { artefactPath, run, setClipboard, startTestEmr, stopTestEmrs } = await import('../tests/gui/lib/index.mjs');
const { locate } = await import('../tests/service/locator/index.mjs');

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function lineProbe(bin) {
  const child = spawn(path.join(build, 'tests', 'gui', bin), [], { stdio: ['pipe', 'pipe', 'ignore'] });
  const waiting = [];
  createInterface({ input: child.stdout }).on('line', (line) => waiting.shift()?.(JSON.parse(line)));
  return {
    child,
    ask: (command) => new Promise((resolve) => {
      waiting.push(resolve);
      child.stdin.write(`${command}\n`);
    }),
  };
}

const capture = lineProbe('tavo-capture-probe');
const filler = lineProbe('tavo-fill-probe');
try {
  const emr = await startTestEmr({ args: ['--layout', 'soap', '--title', 'SOAP chart', '--geometry', '1920x1080+0+0',
    '--text', 'Patient: Test Person'] });
  const id = `0x${Number(emr.ready.window).toString(16)}`;
  const note = `${artefactPath('bench-fill-note')}.txt`;
  fs.writeFileSync(note, ['Subjective:', 'Cough for three days.', '', 'Objective:', 'Chest clear.', '',
    'Assessment:', 'Viral infection.', '', 'Plan:', 'Fluids and rest.'].join('\n'));
  const bodyFile = `${artefactPath('bench-fill-body')}.json`;
  const shape = await capture.ask(`body ${id} ${note} ${bodyFile}`);
  if (shape.error) throw new Error(shape.error);
  const body = JSON.parse(fs.readFileSync(bodyFile, 'utf8'));
  const answerFile = `${artefactPath('bench-fill-answer')}.json`;
  fs.writeFileSync(answerFile, JSON.stringify(await locate(body, {})));
  const plan = await capture.ask(`plan ${note} ${answerFile}`);
  if (!Array.isArray(plan) || plan.length !== 4) throw new Error(`no plan of four fields: ${JSON.stringify(plan)}`);
  const rect = await capture.ask(`rect ${id}`);
  // The script's order and points: bottom-up, the plan's click points on the screen.
  const steps = [...plan].sort((a, b) => b.box.y - a.box.y || b.box.x - a.box.x).map((t) => ({
    text: t.text,
    x: Math.round(rect.x + (t.click.x * rect.width) / body.width),
    y: Math.round(rect.y + (t.click.y * rect.height) / body.height),
  }));
  const request = JSON.stringify({ window: id, width: body.width, height: body.height, plan, fillOnly: true });

  const fills = [];
  const scripts = [];
  for (let i = 0; i < rounds + warmup; i += 1) {
    const filled = await filler.ask(`fill ${request}`);
    if (filled.error || filled.outcomes.some((o) => o !== null)) throw new Error(`fill failed: ${JSON.stringify(filled)}`);

    await run('xdotool', ['windowactivate', '--sync', id]);
    const started = performance.now();
    for (const step of steps) {
      await setClipboard(step.text);
      await run('xdotool', ['mousemove', String(step.x), String(step.y), 'click', '1']);
      await run('xdotool', ['key', 'ctrl+End']);
      await sleep(60);
      await run('xdotool', ['key', 'ctrl+v']);
      await sleep(250);
    }
    const scripted = performance.now() - started;
    if (i >= warmup) {
      fills.push(filled.fillMs);
      scripts.push(scripted);
    }
  }
  const ratios = fills.map((f, i) => f / scripts[i]);
  console.log(`fill of 4 SOAP fields: fill_targets ${median(fills).toFixed(0)} ms, xdotool/xclip script ` +
    `${median(scripts).toFixed(0)} ms (median of ${rounds} rounds each, same settles), ratio median ` +
    `${median(ratios).toFixed(2)} (min ${Math.min(...ratios).toFixed(2)}, max ${Math.max(...ratios).toFixed(2)})`);
} finally {
  capture.child.stdin.end('quit\n');
  filler.child.stdin.end('quit\n');
  await stopTestEmrs();
}
