// Reading windows straight from the X server, as the window manager and other programs see
// them: ids by title, map state and geometry, properties, the active window, the server's
// clock.
import { spawn } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { run } from './session.mjs';
import { waitFor } from './wait.mjs';

const hex = (id) => `0x${id.toString(16)}`;

// Every window (mapped or not) whose title is exactly `title`, as numbers.
export async function windowsTitled(title) {
  const pattern = `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;
  const result = await run('xdotool', ['search', '--name', pattern]).catch((err) => {
    // xdotool exits 1 when nothing matches.
    if (/failed \(1\)/.test(err.message)) return { stdout: '' };
    throw err;
  });
  return result.stdout.split('\n').filter(Boolean).map(Number);
}

export async function windowTitled(title) {
  const ids = await windowsTitled(title);
  if (ids.length !== 1) throw new Error(`expected one window titled "${title}", found ${ids.length}`);
  return ids[0];
}

// {mapState, x, y, width, height, depth} of the window itself (xwininfo).
export async function windowInfo(id) {
  const { stdout } = await run('xwininfo', ['-id', hex(id)]);
  const field = (name) => {
    const m = new RegExp(`${name}:\\s+(\\S+)`).exec(stdout);
    if (!m) throw new Error(`xwininfo gave no ${name} for ${hex(id)}:\n${stdout}`);
    return m[1];
  };
  return {
    mapState: field('Map State'),
    x: Number(field('Absolute upper-left X')),
    y: Number(field('Absolute upper-left Y')),
    width: Number(field('Width')),
    height: Number(field('Height')),
    depth: Number(field('Depth')),
  };
}

export async function waitForMapState(id, state) {
  return waitFor(`window ${hex(id)} to be ${state}`, async () => (await windowInfo(id)).mapState === state);
}

// The text xprop prints for one property (after "=" or ":"), or null when it is not set.
export async function property(id, name) {
  const { stdout } = await run('xprop', ['-id', hex(id), name]);
  if (/not found\.|no such atom/.test(stdout)) return null;
  const at = stdout.search(/ = |:\n/);
  return at < 0 ? stdout.trim() : stdout.slice(at + 2).trim();
}

export async function activeWindow() {
  const { stdout } = await run('xprop', ['-root', '_NET_ACTIVE_WINDOW']);
  const m = /window id # (0x[0-9a-f]+)/.exec(stdout);
  return m ? Number.parseInt(m[1], 16) : null;
}

// The X server's time stamp now: the time of a property change on `window`, read as the
// change's PropertyNotify event. Pick a window the program under test does not watch (not
// the root), or the change itself would move that program's idea of the time on.
export async function serverTime(window) {
  const id = hex(window);
  const xev = spawn('xev', ['-id', id, '-event', 'property'], { stdio: ['ignore', 'pipe', 'ignore'] });
  let out = '';
  xev.stdout.on('data', (chunk) => { out += chunk.toString('utf8'); });
  try {
    for (let i = 0; i < 100; i += 1) {
      await run('xprop', ['-id', id, '-f', '_TAVO_TEST_CLOCK', '8s', '-set', '_TAVO_TEST_CLOCK', String(i)]);
      await sleep(100);
      const m = /\(_TAVO_TEST_CLOCK\), time (\d+)/.exec(out);
      if (m) return Number(m[1]);
    }
    throw new Error(`xev reported no property change on ${id}:\n${out}`);
  } finally {
    xev.kill('SIGTERM');
  }
}

// xev's report of the events of `window` (default: the root) with the given mask names, until
// stop() is called; stop() resolves with the text.
export function recordEvents({ window = null, events = ['property'] } = {}) {
  const target = window === null ? ['-root'] : ['-id', hex(window)];
  const xev = spawn('xev', [...target, ...events.flatMap((e) => ['-event', e])], { stdio: ['ignore', 'pipe', 'ignore'] });
  let out = '';
  xev.stdout.on('data', (chunk) => { out += chunk.toString('utf8'); });
  return {
    async stop() {
      await sleep(300);  // what is already on its way still arrives
      xev.kill('SIGTERM');
      return out;
    },
  };
}
