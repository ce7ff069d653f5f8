// The X clipboard as other applications see it: a copy with several types at once
// (clipboard-owner.py; xclip serves one type only), its offered types and the bytes of one.
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { artefactPath } from './session.mjs';
import { waitFor } from './wait.mjs';

const OWNER = path.join(path.dirname(new URL(import.meta.url).pathname), 'clipboard-owner.py');

// Another application copies `types` ({type: string | Buffer}) and serves them until some
// client takes the clipboard. Resolves once it holds it, with {lost: Promise, stop()}.
export async function copyTypes(types) {
  const base = artefactPath('copied');
  const pairs = Object.entries(types).map(([type, data], i) => {
    const file = `${base}-${i}.bin`;
    fs.writeFileSync(file, data);
    return `${type}=${file}`;
  });
  const child = spawn('/usr/bin/python3', [OWNER, ...pairs], { stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '';
  let errors = '';
  createInterface({ input: child.stdout }).on('line', (line) => { said += `${line}\n`; });
  child.stderr.on('data', (chunk) => { errors += chunk; });
  const ended = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  let exit = null;
  ended.then((result) => { exit = result; });
  await waitFor('the other application to own the clipboard', () => {
    if (exit && !said.includes('owned')) throw new Error(`clipboard-owner.py ended ${JSON.stringify(exit)}: ${errors}`);
    return said.includes('owned');
  }, { timeoutMs: 15000, detail: () => errors });
  return {
    // Resolves once another client took the clipboard from it.
    lost: ended.then(() => said.includes('lost')),
    async stop() {
      if (!exit) child.kill('SIGTERM');
      await ended;
    },
  };
}

// The bytes the clipboard gives for `type`, or null when its owner offers none (or there is
// no owner).
export function readClipboard(type = 'UTF8_STRING') {
  return new Promise((resolve, reject) => {
    execFile('xclip', ['-selection', 'clipboard', '-t', type, '-o'], { timeout: 10000, encoding: 'buffer' },
      (error, stdout, stderr) => {
        if (!error) return resolve(stdout);
        if (error.killed) return reject(new Error(`xclip -o -t ${type} did not finish`));
        return resolve(null);
      });
  });
}

// The types the clipboard's owner offers (its TARGETS), empty without an owner.
export async function clipboardTargets() {
  const read = await readClipboard('TARGETS');
  return read ? read.toString('utf8').split('\n').filter(Boolean) : [];
}
