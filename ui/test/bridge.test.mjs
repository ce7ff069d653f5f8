// The desktop bridge in headless Chromium on pages of the service's hosts, with a stub of the
// channel's invoke object: note hand-over and its limits, the toast, window.tavoDesktop, the
// tray hint, the page-load report and its HEAD fallback, frames and other hosts.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { calls, invokeStub, launchChromium, pageFile, serviceAddressRows, until } from './support.mjs';

const BRIDGE = pageFile('bridge.js').toString('utf8');
const APP = 'https://prod.tavo.test';
const MAX = 200000;

let browser;
before(async () => {
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
});

const appPage = (body = '') => `<!doctype html><html><head><title>app</title></head><body>${body}</body></html>`;

// A page at `url` with the stub and the bridge installed at document creation, in that order
// (the program's channel scripts come first). `pages` maps a path to its HTML; `head(route)`
// answers HEAD requests; `noTimingStatus` takes the navigation entry's status away, as in
// the older engine of the program's web view.
async function bridgePage({ url = `${APP}/`, pages = {}, answers = {}, head, noTimingStatus = false, stub = true } = {}) {
  const context = await browser.newContext({ permissions: ['clipboard-read', 'clipboard-write'] });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  const heads = [];
  await context.route('**/*', (route) => {
    const request = route.request();
    const address = new URL(request.url());
    if (request.method() === 'HEAD') {
      heads.push(address.href);
      if (head) return head(route);
      return route.fulfill({ status: 200, body: '' });
    }
    const html = pages[address.pathname] ?? appPage();
    return route.fulfill({ status: 200, contentType: 'text/html', body: html });
  });
  if (noTimingStatus) {
    await page.addInitScript(() => {
      Object.defineProperty(PerformanceNavigationTiming.prototype, 'responseStatus', { get: () => undefined });
    });
  }
  if (stub) await page.addInitScript(invokeStub({ receive_note: { hotkey: 'Ctrl+Alt+V', sectionMode: false }, ...answers }));
  await page.addInitScript(BRIDGE);
  await page.goto(url);
  return { context, page, errors, heads };
}

const notes = async (page) => (await calls(page, 'receive_note')).map((c) => c.args);
const toastText = (page) => page.evaluate(() => document.getElementById('tavo-desktop-toast')?.textContent ?? null);

describe('where the bridge runs', () => {
  test('the shared table of service addresses: only https pages on the service domain', async () => {
    for (const row of serviceAddressRows()) {
      let url;
      try {
        url = new URL(row.url);
      } catch {
        continue;
      }
      if (url.protocol !== 'https:' && url.protocol !== 'http:') continue;  // no page to open
      const { context, page } = await bridgePage({ url: row.url });
      const state = await page.evaluate(() => ({
        bridge: window.__tavoDesktopBridge === true,
        api: typeof window.tavoDesktop,
        hint: typeof window.__tavoDesktopTrayHint,
      }));
      const service = row.page ?? row.service;
      assert.deepEqual(state, service ? { bridge: true, api: 'object', hint: 'function' }
        : { bridge: false, api: 'undefined', hint: 'undefined' }, `page at ${JSON.stringify(row.url)}`);
      await context.close();
    }
  });

  test('a frame gets no API, no capture and no load report', async () => {
    const { context, page } = await bridgePage({
      pages: {
        '/': appPage('<iframe src="/frame" id="f"></iframe>'),
        '/frame': appPage('<p id="t">frame text</p>'),
      },
    });
    const frame = page.frame({ url: `${APP}/frame` }) ?? (await (await page.$('#f')).contentFrame());
    await frame.waitForLoadState('load');
    assert.deepEqual(await frame.evaluate(() => [typeof window.tavoDesktop, window.__tavoDesktopBridge]),
      ['undefined', undefined]);
    await frame.evaluate(async () => {
      getSelection().selectAllChildren(document.getElementById('t'));
      document.execCommand('copy');
      await new Promise((resolve) => setTimeout(resolve, 50));
    });
    // The frame's clipboard is the browser's own, unwrapped.
    assert.equal(await frame.evaluate(() => navigator.clipboard.writeText === Clipboard.prototype.writeText), true);
    // The top page's one report, and nothing from the frame.
    assert.deepEqual((await calls(page)).map((c) => c.command), ['page_loaded']);
    assert.deepEqual(await frame.evaluate(() => window.__calls.length), 0);
    await context.close();
  });

  test('a second run in the same document does nothing', async () => {
    const { context, page } = await bridgePage();
    await page.evaluate(BRIDGE);
    await page.evaluate(() => navigator.clipboard.writeText('once'));
    await until(page, () => window.__calls.some((c) => c.command === 'receive_note'), 'the note');
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    assert.deepEqual((await calls(page)).map((c) => c.command), ['page_loaded', 'receive_note']);
    await context.close();
  });
});

describe('notes', () => {
  test('a copy of selected text, of an input selection and of nothing', async () => {
    const { context, page } = await bridgePage({
      pages: { '/': appPage('<p id="p">  Plan: rest  </p><input id="i" value="abc defg"><textarea id="t">one two</textarea><p id="w">   </p>') },
    });
    await page.evaluate(() => getSelection().selectAllChildren(document.getElementById('p')));
    await page.keyboard.press('Control+C');
    await until(page, () => window.__calls.some((c) => c.command === 'receive_note'), 'the first note');
    await page.evaluate(() => {
      const input = document.getElementById('i');
      input.focus();
      input.setSelectionRange(4, 8);
      document.execCommand('copy');
      const area = document.getElementById('t');
      area.focus();
      area.setSelectionRange(0, 3);
      document.execCommand('copy');
      area.blur();
      getSelection().removeAllRanges();
      document.execCommand('copy');
      getSelection().selectAllChildren(document.getElementById('w'));
      document.execCommand('copy');
    });
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    assert.deepEqual(await notes(page), [
      { text: 'Plan: rest', viaClipboard: true },
      { text: 'defg', viaClipboard: true },
      { text: 'one', viaClipboard: true },
    ]);
    assert.equal(await toastText(page), 'Ready for your EMR: click the field, press Ctrl+Alt+V');
    await context.close();
  });

  test('texts up to 200,000 code units go over, longer ones do not and show no toast', async () => {
    const { context, page } = await bridgePage();
    const rows = [
      { length: MAX + 1, sent: false },
      { length: MAX, sent: true },
    ];
    for (const row of rows) {
      const before = (await notes(page)).length;
      await page.evaluate((n) => navigator.clipboard.writeText('x'.repeat(n)), row.length);
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
      const sent = await notes(page);
      assert.equal(sent.length - before, row.sent ? 1 : 0, `length ${row.length}`);
      if (row.sent) assert.equal(sent.at(-1).text.length, row.length);
      else assert.equal(await toastText(page), null);
    }
    await context.close();
  });

  test('clipboard writes: text with HTML, HTML only, blank and oversized HTML', async () => {
    const { context, page } = await bridgePage();
    const results = await page.evaluate(async (max) => {
      const item = (parts) => new ClipboardItem(Object.fromEntries(
        Object.entries(parts).map(([type, text]) => [type, new Blob([text], { type })])));
      const out = [];
      out.push(await navigator.clipboard.write([item({ 'text/plain': 'Plan', 'text/html': '<b>Plan</b>' })]));
      await navigator.clipboard.write([item({ 'text/html': '<b>only html</b>' })]);
      await navigator.clipboard.write([item({ 'text/plain': 'blank html', 'text/html': '   ' })]);
      await navigator.clipboard.write([item({ 'text/plain': 'big html', 'text/html': 'h'.repeat(max * 10 + 1) })]);
      await navigator.clipboard.write([item({ 'text/plain': 'edge html', 'text/html': 'h'.repeat(max * 10) })]);
      await new Promise((resolve) => setTimeout(resolve, 100));
      return out;
    }, MAX);
    assert.deepEqual(results, [undefined]);
    const sent = (await notes(page)).map((n) => ({ ...n, html: n.html === undefined ? undefined : n.html.length > 20 ? n.html.length : n.html }));
    assert.deepEqual(sent, [
      { text: 'Plan', viaClipboard: true, html: '<b>Plan</b>' },
      { text: 'blank html', viaClipboard: true, html: undefined },
      { text: 'big html', viaClipboard: true, html: undefined },
      { text: 'edge html', viaClipboard: true, html: MAX * 10 },
    ]);
    await context.close();
  });

  test("the page's own clipboard calls keep their results and rejections", async () => {
    const { context, page } = await bridgePage();
    const outcome = await page.evaluate(async () => {
      // Called without `this`: the wrapper still calls the original on the clipboard.
      const resolved = await navigator.clipboard.writeText.call(undefined, 'bound to the clipboard');
      let rejection = null;
      try {
        await navigator.clipboard.write('not items');
      } catch (error) {
        rejection = error.name;
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
      return [resolved, rejection];
    });
    assert.deepEqual(outcome, [undefined, 'TypeError']);
    assert.deepEqual(await notes(page), [{ text: 'bound to the clipboard', viaClipboard: true }]);
    await context.close();
  });

  test('the toast: section mode, a missing hotkey, a refused note', async () => {
    const rows = [
      { reply: { hotkey: 'Ctrl+Alt+V', sectionMode: true }, toast: 'Ready for your EMR: click the first field, press Ctrl+Alt+V for each section' },
      { reply: { hotkey: '', sectionMode: false }, toast: 'Ready for your EMR: click the field, press the paste hotkey' },
      { reply: null, toast: 'Ready for your EMR: click the field, press the paste hotkey' },
      { reply: { reject: 'not allowed' }, toast: null },
    ];
    for (const row of rows) {
      const { context, page, errors } = await bridgePage({ answers: { receive_note: row.reply } });
      const sent = await page.evaluate(() => window.tavoDesktop.sendNote('Note text', '<p>Note</p>'));
      assert.equal(sent, row.toast !== null, JSON.stringify(row.reply));
      assert.equal(await toastText(page), row.toast);
      assert.deepEqual(await notes(page), [{ text: 'Note text', viaClipboard: false, html: '<p>Note</p>' }]);
      assert.deepEqual(errors, []);
      await context.close();
    }
  });

  test('one toast element, its text replaced by a later toast', async () => {
    const { context, page } = await bridgePage();
    await page.evaluate(async () => {
      await window.tavoDesktop.sendNote('one');
      await window.tavoDesktop.sendNote('two');
    });
    const toasts = await page.evaluate(() => [...document.querySelectorAll('#tavo-desktop-toast')].map((t) => ({
      parent: t.parentNode === document.documentElement, role: t.getAttribute('role'), live: t.getAttribute('aria-live'),
    })));
    assert.deepEqual(toasts, [{ parent: true, role: 'status', live: 'polite' }]);
    await context.close();
  });
});

describe('window.tavoDesktop', () => {
  test('a frozen, hidden, fixed property', async () => {
    const { context, page } = await bridgePage();
    const shape = await page.evaluate(() => {
      const d = Object.getOwnPropertyDescriptor(window, 'tavoDesktop');
      window.tavoDesktop = null;
      return { writable: d.writable, configurable: d.configurable, enumerable: d.enumerable,
        frozen: Object.isFrozen(d.value), kept: window.tavoDesktop === d.value, isDesktop: d.value.isDesktop(),
        members: Object.keys(d.value).sort() };
    });
    assert.deepEqual(shape, { writable: false, configurable: false, enumerable: false, frozen: true, kept: true, isDesktop: true,
      members: ['isDesktop', 'openSignIn', 'sendNote', 'setAssistValues', 'takeDictationGuard'] });
    await context.close();
  });

  test('openSignIn and setAssistValues resolve true or false and never reject', async () => {
    const { context, page, errors } = await bridgePage({ answers: { open_sign_in: { reject: 'not allowed' } } });
    const results = await page.evaluate(async () => {
      const d = window.tavoDesktop;
      return [
        await d.openSignIn(42),
        await d.openSignIn('https://prod.tavo.test/login'),
        await d.setAssistValues('rx', null),
        await d.setAssistValues(7, { a: 'b' }),
        await d.setAssistValues('orders', { concern: ' cough ', diagnosis: '  ', plan: 3, dose: 'two' },
          { visitId: '  ', patient: { name: 'Ann Lee', dateOfBirth: '', healthCard: '1234' } }),
        await d.setAssistValues('rx', { medication: 'x' }),
        await d.setAssistValues('rx', {}, { visitId: 'v1', patient: { name: ' ' } }),
      ];
    });
    assert.deepEqual(results, [false, false, false, false, true, true, true]);
    assert.deepEqual((await calls(page)).filter((c) => c.command !== 'page_loaded'), [
      { command: 'open_sign_in', args: { url: 'https://prod.tavo.test/login' } },
      { command: 'receive_assist_values', args: { flow: 'orders', values: { concern: ' cough ', dose: 'two' },
        context: { visitId: null, patient: { name: 'Ann Lee', dateOfBirth: null, healthCard: '1234' } } } },
      { command: 'receive_assist_values', args: { flow: 'rx', values: { medication: 'x' }, context: null } },
      { command: 'receive_assist_values', args: { flow: 'rx', values: {}, context: { visitId: 'v1', patient: null } } },
    ]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('without the invoke object every member answers false', async () => {
    const { context, page, errors } = await bridgePage({ stub: false });
    const results = await page.evaluate(async () => [
      await window.tavoDesktop.openSignIn('https://prod.tavo.test/login'),
      await window.tavoDesktop.sendNote('text'),
      await window.tavoDesktop.setAssistValues('rx', { a: 'b' }),
    ]);
    assert.deepEqual(results, [false, false, false]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('takeDictationGuard hands a held guard out once, to its own visit', async () => {
    const { context, page } = await bridgePage();
    const results = await page.evaluate(() => {
      window.__tavoPttHeldGuard = { visitId: '12', guard: { token: 'g' } };
      const d = window.tavoDesktop;
      return [d.takeDictationGuard('13'), d.takeDictationGuard(12), d.takeDictationGuard(12), window.__tavoPttHeldGuard];
    });
    assert.deepEqual(results, [null, { token: 'g' }, null, null]);
    await context.close();
  });
});

describe('tray hint', () => {
  test('shown once at a time, dismissed by its button or Escape, and shown again after', async () => {
    const { context, page } = await bridgePage();
    const count = () => page.evaluate(() => document.querySelectorAll('#tavo-desktop-tray-hint').length);
    await page.evaluate(() => {
      window.__tavoDesktopTrayHint('data:image/png;base64,iVBORw0KGgo=', 'windows');
      window.__tavoDesktopTrayHint('data:image/png;base64,iVBORw0KGgo=', 'windows');
    });
    assert.equal(await count(), 1);
    const card = await page.evaluate(() => {
      const c = document.getElementById('tavo-desktop-tray-hint');
      return { role: c.getAttribute('role'), title: document.getElementById(c.getAttribute('aria-labelledby')).textContent,
        parent: c.parentNode === document.documentElement, bottom: c.style.bottom, top: c.style.top,
        strip: [...c.firstChild.childNodes].map((n) => n.textContent || n.firstChild?.tagName) };
    });
    assert.deepEqual(card, { role: 'dialog', title: 'TAVO lives in your system tray', parent: true,
      bottom: '16px', top: '', strip: ['^', 'IMG', 'ENG', '9:41'] });
    await page.click('text=Got it');
    assert.equal(await count(), 0);
    await page.evaluate(() => window.__tavoDesktopTrayHint('data:image/png;base64,iVBORw0KGgo=', 'mac'));
    assert.equal(await page.textContent('#tavo-desktop-tray-hint-title'), 'TAVO lives in your menu bar');
    await page.keyboard.press('Escape');
    assert.equal(await count(), 0);
    await context.close();
  });
});

describe('page-load report', () => {
  test('the status of the navigation entry, when the engine keeps one', async () => {
    const { context, page, heads } = await bridgePage();
    await until(page, () => window.__calls.some((c) => c.command === 'page_loaded'), 'the report');
    assert.deepEqual(await calls(page, 'page_loaded'), [{ command: 'page_loaded', args: { status: 200 } }]);
    assert.deepEqual(heads, []);
    await context.close();
  });

  test('without it, the status of a HEAD request for the page; null when that fails', async () => {
    const rows = [
      { head: (route) => route.fulfill({ status: 503, body: '' }), status: 503 },
      { head: (route) => route.abort('connectionreset'), status: null },
    ];
    for (const row of rows) {
      const { context, page, heads, errors } = await bridgePage({ url: `${APP}/chart#top`, noTimingStatus: true, head: row.head });
      await until(page, () => window.__calls.some((c) => c.command === 'page_loaded'), 'the report');
      assert.deepEqual(await calls(page, 'page_loaded'), [{ command: 'page_loaded', args: { status: row.status } }]);
      assert.deepEqual(heads, [`${APP}/chart`]);
      assert.deepEqual(errors, []);
      await context.close();
    }
  });

  test('a failed report stays inside the bridge', async () => {
    const { context, page, errors } = await bridgePage({ answers: { page_loaded: { reject: 'refused' } } });
    await until(page, () => window.__calls.some((c) => c.command === 'page_loaded'), 'the report');
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    assert.deepEqual(errors, []);
    await context.close();
  });
});
