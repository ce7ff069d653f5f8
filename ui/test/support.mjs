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

// The local pages as the program serves them: from the embedded files, under the policy the
// program puts on every local page (the test build's origins).
export const PAGES = 'https://pages.test';
export const PAGE_POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; " +
  "connect-src 'self' ipc: http://ipc.localhost https://prod.tavo.test https://app.tavo.test";
const TYPES = { html: 'text/html', js: 'text/javascript', css: 'text/css', svg: 'image/svg+xml', png: 'image/png' };

// The channel as the program's script gives it to a page: invoke(command, args) and
// listen(event, handler). Calls are kept in `window.__calls`; `window.__answers[command]` is a
// value to resolve with, {reject: text}, {hang: true}, or {defer: true} (held until
// `window.__release(command, value | {reject})`); a function-valued `window.__answerWith[command]`
// set by the test computes the answer from the arguments. `window.__emit(event, payload)`
// delivers an event as the program does. Policy violations land in `window.__violations`.
export function channelStub(answers = {}) {
  return `(() => {
    window.__calls = [];
    window.__answers = ${JSON.stringify(answers)};
    window.__answerWith = {};
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));
    const waiting = {};
    const listeners = {};
    const reply = (command, args) => {
      if (typeof window.__answerWith[command] === 'function') return Promise.resolve(window.__answerWith[command](args));
      const answer = window.__answers[command];
      if (answer && answer.hang) return new Promise(() => {});
      if (answer && answer.defer) return new Promise((resolve, reject) => {
        (waiting[command] = waiting[command] || []).push({ resolve, reject });
      });
      if (answer && 'reject' in answer) return Promise.reject(answer.reject);
      return Promise.resolve(answer === undefined ? null : JSON.parse(JSON.stringify(answer)));
    };
    const invoke = (command, args) => {
      const copy = JSON.parse(JSON.stringify(args === undefined ? {} : args));
      window.__calls.push({ command, args: copy });
      return reply(command, copy);
    };
    const listen = (event, handler) => {
      (listeners[event] = listeners[event] || []).push(handler);
      return Promise.resolve(() => {});
    };
    window.__release = (command, value) => {
      const next = waiting[command].shift();
      if (value && typeof value === 'object' && 'reject' in value) next.reject(value.reject); else next.resolve(value);
    };
    window.__waiting = (command) => (waiting[command] || []).length;
    window.__emit = (event, payload) =>
      (listeners[event] || []).forEach((handler, index) => handler({ event, id: index + 1, payload }));
    Object.defineProperty(window, '__tavoIpc', { value: Object.freeze({ invoke, listen }), writable: false, configurable: false });
  })();`;
}

// A local page in a new browser context, with the channel stub and every problem recorded:
// page errors, console errors and policy violations. `clock` installs Playwright's clock
// before the page loads.
export async function openPage(browser, name, { answers = {}, viewport, colorScheme = 'light', clock = false } = {}) {
  const context = await browser.newContext({ viewport, colorScheme });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  await context.route('**/*', (route) => {
    const url = new URL(route.request().url());
    if (url.origin !== PAGES) return route.abort('blockedbyclient');
    const file = url.pathname.slice(1);
    const type = TYPES[file.split('.').pop()] ?? 'application/octet-stream';
    let body;
    try {
      body = pageFile(file);
    } catch {
      return route.fulfill({ status: 404, body: '' });
    }
    return route.fulfill({ status: 200, contentType: type, headers: { 'Content-Security-Policy': PAGE_POLICY }, body });
  });
  if (clock) await page.clock.install({ time: new Date('2026-03-02T09:00:00Z') });
  await page.addInitScript(channelStub(answers));
  await page.goto(`${PAGES}/${name}`);
  const problemsNow = async () => problems.concat(await page.evaluate(() => window.__violations.map((v) => `policy: ${v}`)));
  return { context, page, problems: problemsNow };
}
