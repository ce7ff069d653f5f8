// The main window in the real program against the stand-in: it opens through the status page
// onto the web app, copies in the page reach the desktop as notes through the bridge, the
// page cannot read the clipboard, server errors and pages that never report go to the status
// page and back, route changes and other service hosts do not, sign-in popups, the system
// browser, downloads and the microphone grant. The web app's pages are the stand-in's driver
// page (tests/service/routes/desktop_pages.mjs), which runs the scripts the test sends it.
//   tests/gui/session node --test tests/gui/main_window.test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { getClipboard, run, service, startProgram, stopPrograms, waitFor } from './lib/index.mjs';

after(stopPrograms);

const PROD = 'prod.tavo.test';
const home = process.env.HOME;
const openedFile = path.join(home, 'opened-by-system.txt');
const downloads = path.join(home, 'Downloads');
let app;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Runs `code` (a function body; it may await) in the driver page on `host`; its result.
async function inPage(host, code) {
  const queued = await fetch(`https://${host}/desktop/queue`, {
    method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ code }),
  });
  assert.equal(queued.status, 200, `queue on ${host}`);
  const { id } = await queued.json();
  const found = await waitFor(`the driver page on ${host} to run script ${id}: ${code}`, async () => {
    const posted = await service.requests({ host, method: 'POST', path: '/desktop/result' });
    return posted.find((r) => r.json?.id === id);
  });
  return found.json;
}

async function valueInPage(host, code) {
  const result = await inPage(host, code);
  assert.ok(result.ok, `script failed on ${host}: ${result.error}`);
  return result.value;
}

// Standard error carries the lines unredacted (the log file cuts addresses to their host).
const logTexts = () => app.stderrTexts();
const count = (pattern) => logTexts().filter((t) => pattern.test(t)).length;

async function windowTitles() {
  const { stdout } = await run('wmctrl', ['-l']);
  return stdout.split('\n').filter(Boolean).map((line) => line.split(/\s+/).slice(3).join(' '));
}

// The window shows the driver page on `host` again (a script runs there).
async function backOnDriver(host = PROD) {
  assert.equal(await valueInPage(host, 'return location.pathname'), '/desktop/driver');
}

before(async () => {
  // The web app's home leads to the driver page.
  await service.addRule({ host: PROD, method: 'GET', path: '/', status: 302, headers: { location: '/desktop/driver' } });
  // A system opener that only records what it was given.
  const bin = path.join(home, 'stub-bin');
  fs.mkdirSync(bin, { recursive: true });
  fs.writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${openedFile}'\n`, { mode: 0o755 });
  fs.mkdirSync(downloads, { recursive: true });
  fs.writeFileSync(path.join(downloads, 'report.pdf'), 'already here\n');
  app = startProgram({
    env: {
      PATH: `${bin}:${process.env.PATH}`,
      // A fake microphone, but the permission prompt stays the program's own.
      QTWEBENGINE_CHROMIUM_FLAGS: `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --use-fake-device-for-media-stream`.trim(),
    },
  });
});

describe('the main window', { concurrency: false }, () => {
  test('opens through the status page onto the web app, and the page reports its load', async () => {
    const loaded = await app.waitForStderr('ui: status: loaded (reason=none)', { timeoutMs: 60000 });
    const reachable = await app.waitForStderr('ui: status: reachable', { after: loaded.index });
    await app.waitForStderr(/^page started: https:\/\/prod\.tavo\.test\/$/, { after: reachable.index });
    await app.waitForStderr('first run: menu bar / tray hint shown', { after: reachable.index });
    const probe = await service.waitForRequest('the status page probe', { host: PROD, method: 'GET', path: '/' });
    assert.match(probe.url, /^\/\?tavo-desktop-check=\d+$/);
    // The embedded engine keeps no status in its navigation entry: the bridge asked by HEAD.
    await service.waitForRequest('the bridge HEAD', { host: PROD, method: 'HEAD', path: '/desktop/driver' });
    assert.deepEqual((await windowTitles()).filter((t) => t.startsWith('TAVO')), ['TAVO']);
    await backOnDriver();
  });

  test('a copy in the page stores the note; HTML-only writes do not', async () => {
    const before = count(/^status: Note ready · /);
    await valueInPage(PROD, "getSelection().selectAllChildren(document.getElementById('note')); return true");
    await run('xdotool', ['key', '--clearmodifiers', 'ctrl+c']);
    await app.waitForStderr(/^status: Note ready · .+/);
    assert.equal(await getClipboard(), 'Assessment: stable. Plan: follow up in two weeks.');

    await valueInPage(PROD, "await navigator.clipboard.writeText('Plan written by the page'); return true");
    await waitFor('a second note', () => count(/^status: Note ready · /) === before + 2);
    await valueInPage(PROD, `
      const item = new ClipboardItem({ 'text/plain': new Blob(['Plain and rich'], { type: 'text/plain' }),
                                       'text/html': new Blob(['<b>Plain and rich</b>'], { type: 'text/html' }) });
      await navigator.clipboard.write([item]);
      return true`);
    await waitFor('a third note', () => count(/^status: Note ready · /) === before + 3);
    await valueInPage(PROD, `
      await navigator.clipboard.write([new ClipboardItem({ 'text/html': new Blob(['<i>only html</i>'], { type: 'text/html' }) })]);
      await new Promise((resolve) => setTimeout(resolve, 1000));
      return true`);
    assert.equal(count(/^status: Note ready · /), before + 3);
  });

  test('the page cannot read the clipboard', async () => {
    const result = await valueInPage(PROD, `
      let read;
      try { read = await navigator.clipboard.readText(); } catch (error) { read = error.name; }
      return { read, paste: document.execCommand('paste') }`);
    assert.deepEqual(result, { read: 'NotAllowedError', paste: false });
  });

  test('a route change in the page starts no watchdog', async () => {
    await valueInPage(PROD, "history.pushState({}, '', '/desktop/driver/pushed'); location.hash = 'plan'; return true");
    await sleep(8000);
    assert.equal(count(/^page (started|finished): https:\/\/prod\.tavo\.test\/desktop\/driver\/pushed/), 0);
    assert.equal(count(/^tavo unreachable/), 0);
    assert.equal(await valueInPage(PROD, 'return location.pathname'), '/desktop/driver/pushed');
    await valueInPage(PROD, "location.href = '/desktop/driver'; return true");
    await backOnDriver();
  });

  test('the microphone is granted to the web app and refused to another service host', async () => {
    const grant = `
      try {
        const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
        const tracks = stream.getAudioTracks().length;
        stream.getTracks().forEach((t) => t.stop());
        return 'tracks ' + tracks;
      } catch (error) { return error.name; }`;
    assert.equal(await valueInPage(PROD, grant), 'tracks 1');
    await valueInPage(PROD, "location.href = 'https://www.tavo.test/desktop/driver'; return true");
    assert.equal(await valueInPage('www.tavo.test', grant), 'NotAllowedError');
  });

  test('a page of another service host is not sent to the status page', async () => {
    // www.tavo.test is not a web-app host: its pages are not watched (the status page could
    // not probe them), so the window stays although no load is ever reported from there.
    await sleep(8000);
    assert.equal(count(/^tavo unreachable/), 0);
    assert.equal(await valueInPage('www.tavo.test', 'return location.host'), 'www.tavo.test');
    await valueInPage('www.tavo.test', "location.href = 'https://prod.tavo.test/desktop/driver'; return true");
    await backOnDriver();
  });

  test('a sign-in popup on a subdomain opens as popup-0; the bare domain goes to the system browser', async () => {
    await valueInPage(PROD, "window.open('https://www.tavo.test/desktop/signin', 'signin', 'width=480,height=560'); return true");
    await service.waitForRequest('the popup page', { host: 'www.tavo.test', path: '/desktop/signin' });
    await waitFor('the "Sign in" window', async () => (await windowTitles()).includes('Sign in'));
    assert.equal(await valueInPage(PROD, "return typeof window.open('https://tavo.test/desktop/signin')"), 'object');
    await waitFor('the system opener', () => fs.existsSync(openedFile) && fs.readFileSync(openedFile, 'utf8'));
    assert.equal(fs.readFileSync(openedFile, 'utf8'), 'https://tavo.test/desktop/signin\n');
    assert.deepEqual(await service.requests({ host: 'tavo.test', path: '/desktop/signin' }), []);
    assert.equal((await windowTitles()).filter((t) => t === 'Sign in').length, 1);
  });

  test('downloads are saved to Downloads under numbered names', async () => {
    const before = count(/^status: Saved to Downloads$/);
    await valueInPage(PROD, `
      for (const name of ['report.pdf', 'report.pdf', '..%2F..%2Fescape.txt']) {
        const link = document.createElement('a');
        link.href = '/desktop/download/' + name;
        document.body.appendChild(link);
        link.click();
        await new Promise((resolve) => setTimeout(resolve, 700));
      }
      return true`);
    await waitFor('three saved downloads', () => count(/^status: Saved to Downloads$/) === before + 3);
    assert.deepEqual(fs.readdirSync(downloads).sort(), ['escape.txt', 'report (1).pdf', 'report (2).pdf', 'report.pdf']);
    assert.equal(fs.readFileSync(path.join(downloads, 'report.pdf'), 'utf8'), 'already here\n');
    assert.equal(fs.readFileSync(path.join(downloads, 'report (1).pdf'), 'utf8'), 'download report.pdf\n');
  });

  test('server errors go to the status page with their status, and back once the page answers', async () => {
    for (const code of [500, 503]) {
      const mark = logTexts().length;
      await valueInPage(PROD, `location.href = '/desktop/status/${code}'; return true`);
      const sent = await app.waitForStderr(`tavo unreachable (server-${code}): prod.tavo.test`, { after: mark - 1 });
      await app.waitForStderr(`ui: status: loaded (reason=server-${code})`, { after: sent.index });
      // The page recovers: the status page's retry after its countdown finds the driver.
      const { id } = await service.addRule({ host: PROD, path: `/desktop/status/${code}`, status: 302, headers: { location: '/desktop/driver' } });
      await app.waitForStderr('ui: status: reachable', { after: sent.index, timeoutMs: 30000 });
      await backOnDriver();
      await service.removeRule(id);
    }
  });

  test('a page that never reports its load goes to the status page after the watchdog', async () => {
    const mark = logTexts().length;
    await valueInPage(PROD, "location.href = '/desktop/head-hangs'; return true");
    const finished = await app.waitForStderr('page finished: https://prod.tavo.test/desktop/head-hangs', { after: mark - 1 });
    const sent = await app.waitForStderr('tavo unreachable (load): prod.tavo.test', { after: finished.index, timeoutMs: 20000 });
    await app.waitForStderr('ui: status: loaded (reason=load)', { after: sent.index });
    const { id } = await service.addRule({ host: PROD, method: 'GET', path: '/desktop/head-hangs', status: 302, headers: { location: '/desktop/driver' } });
    await app.waitForStderr('ui: status: reachable', { after: sent.index, timeoutMs: 30000 });
    await backOnDriver();
    await service.removeRule(id);
  });

  test('with the service down the status page waits, and returns once it is up', async () => {
    const mark = logTexts().length;
    // The page leaves a moment after answering; by then the host drops every connection.
    await valueInPage(PROD, "setTimeout(() => { location.href = '/desktop/driver?again'; }, 1500); return true");
    const { id } = await service.addRule({ host: PROD, drop: true });
    const sent = await app.waitForStderr('tavo unreachable (load): prod.tavo.test', { after: mark - 1, timeoutMs: 30000 });
    await app.waitForStderr('ui: status: unreachable', { after: sent.index, timeoutMs: 30000 });
    await service.removeRule(id);
    await app.waitForStderr('ui: status: reachable', { after: sent.index, timeoutMs: 30000 });
    await backOnDriver();
  });
});
