// Links of the tavo scheme in the real program, through the real xdg-open path: the first
// start registers the scheme handler for the test HOME; a start by a sign-in return link opens
// the main window on the stand-in's sign-in address with the code and state in its fragment;
// later links come through a second start (xdg-open runs the handler entry) and navigate the
// window, open settings, or are refused. Neither the code nor the state reaches the log,
// standard error or the program's command line.
//   tests/gui/session node --test tests/gui/links.test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { run, service, startProgram, stopPrograms, waitFor } from './lib/index.mjs';

after(stopPrograms);

const PROD = 'prod.tavo.test';
// xdg-open takes the generic path (the handler entry) on an unnamed desktop.
const env = { ...process.env, XDG_CURRENT_DESKTOP: 'X-Generic' };
const entry = path.join(process.env.XDG_DATA_HOME, 'applications', 'app.tavo.desktop.desktop');

const token = (letter, length) => `${letter}${'-_0aZ'.repeat(length)}`.slice(0, length);
const firstCode = token('F', 40);
const firstState = token('f', 20);
const secondCode = token('S', 64);
const secondState = token('s', 32);
const secrets = [firstCode, firstState, secondCode, secondState];
let app;

const seen = async () => (await service.requests({ host: PROD, method: 'POST', path: '/desktop-signed-in/seen' }))
  .map((r) => r.json?.hash);

async function xdgOpen(link) {
  await run('xdg-open', [link], { env });
}

// Deliveries are handled one by one on the main thread, so once the Settings action of a
// later link is logged, every link before it has been handled.
async function settle() {
  const before = app.stderrTexts().filter((t) => t === 'action: Settings').length;
  await xdgOpen('tavo://settings');
  await waitFor('the settings link after the others', () =>
    app.stderrTexts().filter((t) => t === 'action: Settings').length > before);
}

before(async () => {
  app = startProgram({ args: [`tavo://auth?code=${firstCode}&state=${firstState}`], env: { XDG_CURRENT_DESKTOP: 'X-Generic' } });
});

describe('links', { concurrency: false }, () => {
  test('a start by the sign-in return opens the main window on the sign-in address', async () => {
    await app.waitForStderr('sign-in: app started by the browser sign-in', { timeoutMs: 60000 });
    await waitFor('the sign-in page to see the first code and state', async () =>
      (await seen()).includes(`#code=${firstCode}&state=${firstState}`), { timeoutMs: 90000 });
    const cmdline = fs.readFileSync(`/proc/${app.pid}/cmdline`, 'latin1');
    assert.ok(!cmdline.includes(firstCode), 'the start link is blanked in the command line');
    const pages = await service.requests({ host: PROD, method: 'GET', path: '/desktop-signed-in' });
    assert.ok(pages.length >= 1);
    assert.ok(pages.every((r) => !JSON.stringify(r).includes(firstCode)), 'the code never reaches the server');
  });

  test('the scheme handler is registered for the user and its entry is valid', async () => {
    const query = await waitFor('xdg-mime to name our entry', async () => {
      const { stdout } = await run('xdg-mime', ['query', 'default', 'x-scheme-handler/tavo'], { env });
      return stdout.trim() === 'app.tavo.desktop.desktop' ? stdout : null;
    });
    assert.ok(query);
    await run('desktop-file-validate', [entry]);
    const text = fs.readFileSync(entry, 'utf8');
    assert.match(text, new RegExp(`^Exec=${process.env.TAVO_DESKTOP_BIN.replace(/[.+]/g, '\\$&')} %u$`, 'm'));
    assert.match(text, /^MimeType=x-scheme-handler\/tavo;$/m);
  });

  test('a settings link opens the settings window through a second start', async () => {
    await settle();
    await waitFor('the settings window', async () => {
      const { stdout } = await run('wmctrl', ['-l']);
      return stdout.includes('TAVO Desktop Settings');
    });
  });

  test('a sign-in return while running navigates the main window', async () => {
    const returned = app.stderrTexts().filter((t) => t === 'sign-in: browser sign-in returned to the app').length;
    await xdgOpen(`tavo://auth?code=${secondCode}&state=${secondState}`);
    await waitFor('the sign-in page to see the second code and state', async () =>
      (await seen()).includes(`#code=${secondCode}&state=${secondState}`), { timeoutMs: 60000 });
    assert.equal(app.stderrTexts().filter((t) => t === 'sign-in: browser sign-in returned to the app').length,
      returned + 1);
  });

  test('an invalid code changes nothing', async () => {
    const pagesBefore = (await seen()).length;
    const linesBefore = app.stderrTexts().length;
    await xdgOpen(`tavo://auth?code=${token('B', 31)}&state=${secondState}`);
    await xdgOpen(`tavo://auth?code=${secondCode}%23x&state=${secondState}`);
    await settle();
    const lines = app.stderrTexts().slice(linesBefore);
    assert.deepEqual(lines.filter((t) => t.startsWith('sign-in:')), []);
    assert.equal((await seen()).length, pagesBefore, 'no sign-in page was opened');
  });

  test('a paste link pastes nothing', async () => {
    const linesBefore = app.stderrTexts().length;
    await xdgOpen('tavo://paste');
    await xdgOpen('tavo://send-to-emr');
    await settle();
    const lines = app.stderrTexts().slice(linesBefore);
    assert.ok(lines.includes('link: Paste is not run from a link'), lines.join('\n'));
    assert.ok(lines.includes('link: SendToEmr is not run from a link'), lines.join('\n'));
    assert.deepEqual(lines.filter((t) => t === 'action: Paste' || t === 'action: SendToEmr'), []);
  });

  test('neither code nor state is in the log or on standard error', async () => {
    // Title lines included: before a page has a title the web view reports its address.
    const texts = [...app.stderrLines, ...app.logLines().map((l) => l.raw)];
    for (const secret of secrets) {
      assert.deepEqual(texts.filter((t) => t.includes(secret)), [], `${secret} was printed`);
    }
  });
});
