// The real program starts in the GUI session, reports its start-up steps in
// order, keeps running with its key-event thread, and quits cleanly on SIGTERM.
//   tests/gui/session node --test tests/gui/startup.test.mjs
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram, stopPrograms } from './lib/index.mjs';

after(stopPrograms);

const START_LINE = 'startup: TAVO Desktop 0.2.53 on linux (x86_64)';
const SETUP_BEGINS = /^startup: setup begins \(\+(\d+) ms\)$/;
const ACCESSIBILITY = 'accessibility: true';
const READY = /^startup: tray and hotkeys ready \(\+(\d+) ms\)$/;

describe('start-up', () => {
  it('logs its steps in order, runs the key-event thread once, and ends with 0 on SIGTERM', async () => {
    const app = startProgram();

    // The log file: each line after the one before it.
    const start = await app.waitForLog(START_LINE);
    const begins = await app.waitForLog(SETUP_BEGINS, { after: start.index });
    const accessibility = await app.waitForLog(ACCESSIBILITY, { after: begins.index });
    const ready = await app.waitForLog(READY, { after: accessibility.index });
    const setupMs = Number(begins.match[1]);
    const readyMs = Number(ready.match[1]);
    assert.ok(readyMs >= setupMs, `ready at +${readyMs} ms comes before set-up began at +${setupMs} ms`);
    const lines = app.logLines();
    assert.deepEqual(lines.filter((l) => l.time === null).map((l) => l.raw), [],
      'every log line starts with its UTC time stamp');

    // Standard error carries the same lines, unredacted, in the same order.
    const errStart = await app.waitForStderr(START_LINE);
    const errBegins = await app.waitForStderr(SETUP_BEGINS, { after: errStart.index });
    const errAccessibility = await app.waitForStderr(ACCESSIBILITY, { after: errBegins.index });
    const errReady = await app.waitForStderr(READY, { after: errAccessibility.index });
    assert.deepEqual([errBegins.match[1], errReady.match[1]], [begins.match[1], ready.match[1]]);

    assert.ok(app.isRunning(), `the program ended after start-up:\n${app.describe()}`);
    const keyThreads = app.threadNames().filter((name) => name === 'ptt-key-events');
    assert.equal(keyThreads.length, 1, `threads: ${app.threadNames().join(', ')}`);

    app.signal('SIGTERM');
    const exit = await app.waitExit();
    assert.deepEqual(exit, { code: 0, signal: null }, app.describe());
  });
});
