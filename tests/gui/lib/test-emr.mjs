// The test EMR window (tavo-test-emr): start it, optionally as a copy under
// another program name, and read back what landed in its fields.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { artefactPath, requiredBinary, screenshot, sessionEnv } from './session.mjs';
import { endProcessGroup, processEnd } from './process-end.mjs';
import { DEFAULT_TIMEOUT_MS, waitFor } from './wait.mjs';

const running = new Set();
let copies = 0;

// A copy of the binary named `name`: /proc/PID/exe and WM_CLASS then name it.
function binaryNamed(name) {
  const original = requiredBinary('TAVO_TEST_EMR_BIN', 'the test EMR window');
  if (!name) return original;
  if (!/^[A-Za-z0-9._-]+$/.test(name)) throw new Error(`not a plain program name: ${JSON.stringify(name)}`);
  copies += 1;
  const dir = path.join(sessionEnv().TAVO_SESSION_DIR, 'programs', String(copies));
  fs.mkdirSync(dir, { recursive: true });
  const file = path.join(dir, name);
  fs.copyFileSync(original, file);
  fs.chmodSync(file, 0o755);
  return file;
}

export class TestEmr {
  constructor({ name, args = [], env = {} } = {}) {
    this.binary = binaryNamed(name);
    this.name = path.basename(this.binary);
    this.stateFile = path.join(sessionEnv().TAVO_SESSION_DIR, `test-emr-${process.pid}-${Date.now()}-${copies}.json`);
    this.outFile = `${artefactPath(`test-emr-${this.name}`)}.out`;
    this.ready = null;
    this.exit = null;
    this.stateListeners = new Set();
    const out = fs.openSync(this.outFile, 'a');
    this.child = spawn(this.binary, [...args, '--state-file', this.stateFile], {
      env: { ...process.env, ...env },
      stdio: ['ignore', 'pipe', out],
      detached: true,
    });
    fs.closeSync(out);
    this.pid = this.child.pid;
    let partial = '';
    this.child.stdout.on('data', (chunk) => {
      fs.appendFileSync(this.outFile, chunk);
      const lines = (partial + chunk.toString('utf8')).split('\n');
      partial = lines.pop();
      for (const line of lines) {
        if (line.startsWith('ready ')) this.ready = JSON.parse(line.slice(6));
        if (line.startsWith('state ') && this.stateListeners.size) {
          const state = JSON.parse(line.slice(6));
          for (const listener of this.stateListeners) listener(state);
        }
      }
    });
    this.exited = processEnd(this.child).then((result) => {
      this.exit = result;
      running.delete(this);
      return result;
    });
    running.add(this);
  }

  describe() {
    let out = '';
    try {
      out = fs.readFileSync(this.outFile, 'utf8').split('\n').slice(-10).join('\n');
    } catch {
      // no output yet
    }
    return `test EMR "${this.name}" ${this.exit ? `exited ${JSON.stringify(this.exit)}` : `pid ${this.pid}`}\n${out}`;
  }

  // Resolves with the first state record once the window is on screen.
  async waitReady({ timeoutMs = DEFAULT_TIMEOUT_MS } = {}) {
    return waitFor(`the test EMR window "${this.name}" to be shown`, () => {
      if (this.exit) throw new Error(`it ended (${JSON.stringify(this.exit)})`);
      return this.ready;
    }, { timeoutMs, detail: () => this.describe(), onTimeout: () => screenshot('timeout-test-emr') });
  }

  // The latest state record: {pid, window, title, mode, focus, address?, fields, buttons, ...}.
  state() {
    return JSON.parse(fs.readFileSync(this.stateFile, 'utf8'));
  }

  // Waits until predicate(state) holds and resolves with that state.
  // `detail` adds the caller's own account of what happened to a timeout's report.
  async waitForState(what, predicate, { timeoutMs = DEFAULT_TIMEOUT_MS, detail } = {}) {
    let last;
    return waitFor(`the test EMR window: ${what}`, () => {
      last = this.state();
      return predicate(last) ? last : null;
    }, {
      timeoutMs,
      detail: async () => `last state: ${JSON.stringify(last)}\n${this.describe()}${detail ? `\n${await detail()}` : ''}`,
      onTimeout: () => screenshot('timeout-test-emr-state'),
    });
  }

  // Calls listener(state) with every state record as the window prints it (for benchmarks,
  // which cannot wait for the state file's next poll); returns the function that stops it.
  onState(listener) {
    this.stateListeners.add(listener);
    return () => this.stateListeners.delete(listener);
  }

  async stop() {
    if (this.exit) return this.exit;
    return endProcessGroup(this.child, this.exited, 5000);
  }
}

// Starts the window and waits until it is shown.
export async function startTestEmr(options) {
  const emr = new TestEmr(options);
  await emr.waitReady();
  return emr;
}

export async function stopTestEmrs() {
  await Promise.all([...running].map((e) => e.stop()));
}
