// Shared pieces of the page tests: Debian's Chromium driven by playwright-core, the pages with
// the test build's values filled in, a stub of the channel's invoke object, and the shared
// table of service addresses.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const uiDir = path.resolve(here, '..');
const repoDir = path.resolve(uiDir, '..');

// The values of the test build (cmake -DTAVO_TEST_BUILD=ON).
export const BUILD_VALUES = Object.freeze({
  TAVO_SERVICE_DOMAIN: 'tavo.test',
  TAVO_PRODUCTION_ORIGIN: 'https://prod.tavo.test',
  TAVO_STAGING_ORIGIN: 'https://app.tavo.test',
});

// A page file as the build embeds it: a template gets the build values filled in, as the
// configure step does; an unknown placeholder is a mistake of the template.
export function pageFile(name) {
  let text;
  try {
    text = readFileSync(path.join(uiDir, 'templates', `${name}.in`), 'utf8');
  } catch {
    return readFileSync(path.join(uiDir, name));
  }
  return Buffer.from(text.replace(/@([A-Z_]+)@/g, (whole, key) => {
    if (!(key in BUILD_VALUES)) throw new Error(`${name}: unknown build value ${whole}`);
    return BUILD_VALUES[key];
  }));
}

export function serviceAddressRows() {
  const file = path.join(repoDir, 'tests', 'shell', 'service_addresses.json');
  return JSON.parse(readFileSync(file, 'utf8')).rows;
}

export async function launchChromium() {
  const args = [];
  // Chromium's sandbox cannot start as root; only then is it turned off.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
}

// A stub of the channel's invoke object in the page's main world, defined before any page
// script, as the program's channel script is. Calls are recorded in `window.__calls`; the
// answer of each command comes from `window.__answers[command]`: a value to resolve with,
// {reject: text} to reject with, or {hang: true} to never answer.
export function invokeStub(answers = {}) {
  return `(() => {
    window.__calls = [];
    window.__answers = ${JSON.stringify(answers)};
    const invoke = (command, args) => {
      window.__calls.push({ command, args: JSON.parse(JSON.stringify(args === undefined ? {} : args)) });
      const answer = window.__answers[command];
      if (answer && answer.hang) return new Promise(() => {});
      if (answer && 'reject' in answer) return Promise.reject(answer.reject);
      return Promise.resolve(answer === undefined ? null : answer);
    };
    Object.defineProperty(window, '__tavoIpc', { value: Object.freeze({ invoke }), writable: false, configurable: false });
  })();`;
}

// Waits until `predicate` (run in the page) is true; fails with `what` after a while.
export async function until(page, predicate, what, arg) {
  try {
    await page.waitForFunction(predicate, arg, { timeout: 10000, polling: 20 });
  } catch (error) {
    throw new Error(`gave up waiting for ${what}: ${error.message}`);
  }
}

export async function calls(page, command) {
  const all = await page.evaluate(() => window.__calls || []);
  return command ? all.filter((c) => c.command === command) : all;
}
