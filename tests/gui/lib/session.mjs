// What the GUI session (tests/gui/session) hands to a test: its folders, its
// display, and a place for artefacts that are kept when the run fails.
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';

const execFileAsync = promisify(execFile);

const REQUIRED = ['DISPLAY', 'HOME', 'XDG_STATE_HOME', 'XDG_CONFIG_HOME', 'XDG_RUNTIME_DIR',
  'DBUS_SESSION_BUS_ADDRESS', 'TAVO_SERVICE_CONTROL', 'TAVO_CA_CERT', 'TAVO_ARTEFACTS', 'TAVO_SESSION_DIR'];

// The session's environment; throws when the test was not started through the
// session, so a GUI test never runs against a developer's own desktop.
export function sessionEnv() {
  const missing = REQUIRED.filter((name) => !process.env[name]);
  if (missing.length) {
    throw new Error(`not inside a GUI test session (${missing.join(', ')} unset): run it as tests/gui/session node --test FILE`);
  }
  return Object.fromEntries(REQUIRED.map((name) => [name, process.env[name]]));
}

// A binary named by an environment variable that ctest sets; a missing one
// fails the test with the reason.
export function requiredBinary(variable, what) {
  const file = process.env[variable];
  if (!file) throw new Error(`${variable} is not set: the path of ${what} (ctest sets it; by hand: export ${variable}=...)`);
  try {
    fs.accessSync(file, fs.constants.X_OK);
  } catch {
    throw new Error(`${what} is missing or not executable at ${file} (${variable}); build it first`);
  }
  return file;
}

let artefactCount = 0;

// A fresh path in the run's artefact folder, numbered in the order of asking.
export function artefactPath(name) {
  const { TAVO_ARTEFACTS } = sessionEnv();
  artefactCount += 1;
  const safe = name.replace(/[^A-Za-z0-9._-]+/g, '-').slice(0, 80);
  return path.join(TAVO_ARTEFACTS, `${String(artefactCount).padStart(2, '0')}-${safe}`);
}

// A screenshot of the whole screen into the artefact folder; returns its path.
export async function screenshot(name = 'screen') {
  const { DISPLAY } = sessionEnv();
  const file = `${artefactPath(name)}.png`;
  await execFileAsync('import', ['-window', 'root', '-display', DISPLAY, file], { timeout: 15000 });
  return file;
}

// Runs a helper command with a deadline; rejects with its stderr on failure.
export async function run(command, args = [], { timeoutMs = 30000, input, env } = {}) {
  const child = execFileAsync(command, args, { timeout: timeoutMs, maxBuffer: 64 << 20, env: env ?? process.env });
  if (input !== undefined) {
    child.child.stdin.end(input);
  }
  try {
    return await child;
  } catch (err) {
    const why = err.killed ? `did not finish within ${Math.round(timeoutMs / 1000)} s` : `failed (${err.code ?? err.signal})`;
    throw new Error(`${command} ${args.join(' ')} ${why}: ${String(err.stderr ?? '').trim()}`);
  }
}

// Puts text on the X clipboard. xclip stays behind to serve the selection, so
// this waits for the command's own exit, not for its output to close.
export async function setClipboard(text, { selection = 'clipboard', timeoutMs = 10000 } = {}) {
  const child = spawn('xclip', ['-selection', selection], { stdio: ['pipe', 'ignore', 'ignore'] });
  const exited = new Promise((resolve, reject) => {
    child.on('error', reject);
    child.on('exit', (code) => resolve(code));
  });
  child.stdin.end(text);
  const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
  try {
    const code = await exited;
    if (code !== 0) throw new Error(`xclip could not set the ${selection} selection (exit ${code})`);
  } finally {
    clearTimeout(timer);
  }
}

// The X clipboard's text (empty when nobody owns it).
export async function getClipboard({ selection = 'clipboard' } = {}) {
  try {
    const { stdout } = await execFileAsync('xclip', ['-selection', selection, '-o'], { timeout: 10000 });
    return stdout;
  } catch (err) {
    if (/target STRING not available|Error: target/.test(String(err.stderr))) return '';
    throw new Error(`xclip could not read the ${selection} selection: ${String(err.stderr ?? err.message).trim()}`);
  }
}
