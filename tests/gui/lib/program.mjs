// The program under test, started inside the GUI session: its standard error,
// its log file, its threads, signals and its exit.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { artefactPath, requiredBinary, screenshot, sessionEnv } from './session.mjs';
import { endProcessGroup, processEnd } from './process-end.mjs';
import { DEFAULT_TIMEOUT_MS, matchText, waitFor } from './wait.mjs';

const STDERR_PREFIX = '[tavo-desktop] ';
const LOG_LINE = /^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ) (.*)$/;

const running = new Set();

// The log file's lines as {time, text}; a line without the time stamp keeps
// time null so a test can tell.
export function parseLog(content) {
  const lines = content.split('\n');
  if (lines.at(-1) === '') lines.pop();
  return lines.map((raw) => {
    const m = LOG_LINE.exec(raw);
    return m ? { time: m[1], text: m[2], raw } : { time: null, text: raw, raw };
  });
}

export class TavoProgram {
  constructor({ args = [], env = {}, identifier = 'app.tavo.desktop' } = {}) {
    const session = sessionEnv();
    this.binary = requiredBinary('TAVO_DESKTOP_BIN', 'the tavo-desktop program');
    this.logFile = path.join(session.XDG_STATE_HOME, identifier, 'logs', 'tavo-desktop.log');
    this.stderrFile = `${artefactPath('tavo-desktop')}.stderr`;
    this.stderrLines = [];
    this.exit = null;
    const out = fs.openSync(this.stderrFile, 'a');
    this.child = spawn(this.binary, args, {
      env: { ...process.env, ...env },
      stdio: ['ignore', out, 'pipe'],
      // Its own process group, so stop() also ends what it started.
      detached: true,
    });
    fs.closeSync(out);
    this.pid = this.child.pid;
    let partial = '';
    this.child.stderr.on('data', (chunk) => {
      fs.appendFileSync(this.stderrFile, chunk);
      const text = partial + chunk.toString('utf8');
      const lines = text.split('\n');
      partial = lines.pop();
      this.stderrLines.push(...lines);
    });
    this.exited = processEnd(this.child).then((result) => {
      if (partial) this.stderrLines.push(partial);
      partial = '';
      this.exit = result;
      running.delete(this);
      return result;
    });
    running.add(this);
  }

  // Our own lines on standard error, without the "[tavo-desktop] " prefix.
  stderrTexts() {
    return this.stderrLines.filter((l) => l.startsWith(STDERR_PREFIX)).map((l) => l.slice(STDERR_PREFIX.length));
  }

  logLines() {
    try {
      return parseLog(fs.readFileSync(this.logFile, 'utf8'));
    } catch (err) {
      if (err.code === 'ENOENT') return [];
      throw err;
    }
  }

  describe() {
    const tail = (list) => list.slice(-25).map((l) => `  ${l}`).join('\n') || '  (nothing)';
    const state = this.exit ? `exited ${JSON.stringify(this.exit)}` : `running as pid ${this.pid}`;
    return `tavo-desktop ${state}\nstderr (last lines):\n${tail(this.stderrLines)}\n` +
      `log ${this.logFile} (last lines):\n${tail(this.logLines().map((l) => l.raw))}`;
  }

  async #waitForLine(source, lines, pattern, { after = -1, timeoutMs = DEFAULT_TIMEOUT_MS } = {}) {
    return waitFor(`the ${source} line ${pattern}`, () => {
      const all = lines();
      for (let index = after + 1; index < all.length; index += 1) {
        const text = typeof all[index] === 'string' ? all[index] : all[index].text;
        const match = matchText(pattern, text);
        if (match) return { index, text, match, line: all[index] };
      }
      if (this.exit) throw new Error(`the program ended (${JSON.stringify(this.exit)})`);
      return null;
    }, {
      timeoutMs,
      // Once the program has ended no line can come any more.
      intervalMs: 100,
      detail: () => this.describe(),
      onTimeout: () => screenshot(`timeout-${source}-line`),
    });
  }

  // Waits for a line of the log file whose text (after the time stamp) equals
  // the string or matches the RegExp; after: only lines past that index.
  // Resolves with {index, text, match, line}.
  waitForLog(pattern, options) {
    return this.#waitForLine('log', () => this.logLines(), pattern, options);
  }

  // The same for our lines on standard error.
  waitForStderr(pattern, options) {
    return this.#waitForLine('stderr', () => this.stderrTexts(), pattern, options);
  }

  threadNames() {
    const dir = `/proc/${this.pid}/task`;
    return fs.readdirSync(dir).flatMap((tid) => {
      try {
        return [fs.readFileSync(path.join(dir, tid, 'comm'), 'utf8').trim()];
      } catch {
        return []; // a thread that ended meanwhile
      }
    });
  }

  isRunning() {
    return this.exit === null;
  }

  signal(name) {
    if (!this.isRunning()) throw new Error(`cannot send ${name}: ${this.describe()}`);
    this.child.kill(name);
  }

  // Resolves with {code, signal} once the program has ended.
  async waitExit({ timeoutMs = DEFAULT_TIMEOUT_MS } = {}) {
    await waitFor('tavo-desktop to exit', () => this.exit, {
      timeoutMs,
      detail: () => this.describe(),
      onTimeout: () => screenshot('timeout-exit'),
    });
    return this.exit;
  }

  // Ends the program and its process group whatever state it is in; for after() hooks.
  async stop() {
    if (this.exit) return this.exit;
    return endProcessGroup(this.child, this.exited, 10000);
  }
}

export function startProgram(options) {
  return new TavoProgram(options);
}

// Ends every program this test file started and that still runs.
export async function stopPrograms() {
  await Promise.all([...running].map((p) => p.stop()));
}
