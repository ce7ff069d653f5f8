// What the dictation and visit tests share: the stand-in's control calls, the program's
// settings file, and a key tap through the key probe's XTest sender.
import fs from 'node:fs';
import path from 'node:path';
import { requiredBinary, run, sessionEnv } from './session.mjs';

export const CONTROL_R = 0xffe4;

// A control call whose JSON answer is returned (other answers as bytes); a refusal throws.
export async function standInControl(method, pathname, body) {
  const res = await fetch(`${sessionEnv().TAVO_SERVICE_CONTROL}${pathname}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`stand-in control ${method} ${pathname}: ${res.status} ${await res.text()}`);
  return res.headers.get('content-type')?.includes('json') ? res.json() : Buffer.from(await res.arrayBuffer());
}

const settingsFolder = () => path.join(sessionEnv().XDG_CONFIG_HOME, 'app.tavo.desktop');

export function writeProgramSettings(record) {
  fs.mkdirSync(settingsFolder(), { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(settingsFolder(), 'settings.json'), JSON.stringify(record), { mode: 0o600 });
}

export function clearProgramSettings() {
  fs.rmSync(settingsFolder(), { recursive: true, force: true });
}

// One key event ("down" or "up") through the key probe's XTest sender.
export async function pressKey(sym, direction) {
  await run(requiredBinary('TAVO_KEY_PROBE_BIN', 'the key probe'), ['key', String(sym), direction]);
}

export async function tapKey(sym) {
  await pressKey(sym, 'down');
  await pressKey(sym, 'up');
}
