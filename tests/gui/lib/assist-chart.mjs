// The test EMR's chart for EMR Assist (tavo-test-emr-assist): started, brought in front, its
// journal of changed, chosen and activated controls collected, and stopped again.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { requiredBinary, run } from './session.mjs';
import { waitFor } from './wait.mjs';

const charts = new Set();

async function activeWindow() {
  const { stdout } = await run('xprop', ['-root', '_NET_ACTIVE_WINDOW']);
  const match = /window id # (0x[0-9a-f]+)/.exec(stdout);
  return match ? Number.parseInt(match[1], 16) : null;
}

// Resolves once the chart is mapped (and, with inFront, the active window) with
// {pid, xid, journal, child}; title events stay out of the journal.
export async function startAssistChart(args = ['--geometry', '900x700+0+0'], { inFront = true } = {}) {
  const child = spawn(requiredBinary('TAVO_TEST_EMR_ASSIST_BIN', 'the test EMR chart'), args, {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const chart = { child, journal: [], ready: null };
  charts.add(chart);
  createInterface({ input: child.stdout }).on('line', (line) => {
    const event = JSON.parse(line);
    if (event.event === 'ready') chart.ready = event;
    else if (event.event !== 'title') chart.journal.push(event);
  });
  await waitFor('the chart to be ready', () => chart.ready !== null, { timeoutMs: 20000 });
  chart.pid = chart.ready.pid;
  chart.xid = chart.ready.xid;
  if (inFront) {
    await run('wmctrl', ['-i', '-a', `0x${chart.xid.toString(16)}`]);
    await waitFor('the chart in front', async () => (await activeWindow()) === chart.xid, { timeoutMs: 20000 });
  }
  return chart;
}

export async function stopAssistChart(chart) {
  charts.delete(chart);
  if (chart.child.exitCode === null) {
    const ended = new Promise((resolve) => chart.child.once('exit', resolve));
    chart.child.kill('SIGTERM');
    await ended;
  }
}

export async function stopAssistCharts() {
  for (const chart of [...charts]) await stopAssistChart(chart);
}

// What each control of the journal ended with (its last text, or the event's name).
export function journalOutcome(journal) {
  const last = {};
  for (const event of journal) last[event.control] = event.text ?? event.event;
  return last;
}
