// Pictures of the test EMR window through the real X11 port (tavo-capture-probe): whole where
// another window covers it, at the window's size, JPEG and PNG, the unreadable and gone cases,
// and the scale from Xft.dpi. Runs inside tests/gui/session.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import { createInterface } from 'node:readline';
import { artefactPath, requiredBinary, run, screenshot, startTestEmr, stopTestEmrs, waitFor } from './lib/index.mjs';

const probeBin = requiredBinary('TAVO_CAPTURE_PROBE_BIN', 'the capture probe');
const probe = spawn(probeBin, [], { stdio: ['pipe', 'pipe', 'inherit'] });
const answers = [];
const waiting = [];
createInterface({ input: probe.stdout }).on('line', (line) => {
  const answer = JSON.parse(line);
  if (waiting.length) waiting.shift()(answer);
  else answers.push(answer);
});
function ask(command) {
  probe.stdin.write(`${command}\n`);
  return new Promise((resolve) => (answers.length ? resolve(answers.shift()) : waiting.push(resolve)));
}

after(async () => {
  probe.stdin.end('quit\n');
  await stopTestEmrs();
});

const hex = (id) => `0x${Number(id).toString(16)}`;

// The picture's pixels as RGB bytes, read with ImageMagick.
async function rgb(file, crop) {
  const args = [file];
  if (crop) args.push('-crop', `${crop.width}x${crop.height}+${crop.x}+${crop.y}`, '+repage');
  args.push('-depth', '8', 'rgb:-');
  return new Promise((resolve, reject) => {
    execFile('convert', args, { encoding: 'buffer', maxBuffer: 64 << 20, timeout: 30000 }, (error, stdout, stderr) => {
      if (error) reject(new Error(`convert ${file} failed: ${stderr}`));
      else resolve(stdout);
    });
  });
}

// The share of pixels that differ by more than 24 in any channel.
function differing(a, b) {
  assert.equal(a.length, b.length);
  let count = 0;
  for (let i = 0; i < a.length; i += 3) {
    if (Math.abs(a[i] - b[i]) > 24 || Math.abs(a[i + 1] - b[i + 1]) > 24 || Math.abs(a[i + 2] - b[i + 2]) > 24) count += 1;
  }
  return count / (a.length / 3);
}

// The window with the frame the window manager puts around it, in root coordinates.
async function frameRect(id) {
  const { stdout } = await run('xwininfo', ['-id', hex(id)]);
  const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(stdout)[1]);
  const extents = await run('xprop', ['-id', hex(id), '_NET_FRAME_EXTENTS']);
  const [left, right, top, bottom] = (/= (.*)$/m.exec(extents.stdout)?.[1] ?? '0, 0, 0, 0').split(',').map(Number);
  return {
    x: num('Absolute upper-left X') - left,
    y: num('Absolute upper-left Y') - top,
    width: num('Width') + left + right,
    height: num('Height') + top + bottom,
  };
}

test('a covered EMR window is captured whole, from its own pixels', async () => {
  const emr = await startTestEmr({ args: ['--title', 'Chart under test', '--geometry', '800x600+40+40',
    '--text', 'Patient: Test Person', '--area', 'subjective:Subjective', '--field', 'cc:Chief complaint'] });
  const id = emr.ready.window;
  const uncovered = `${artefactPath('uncovered')}.png`;
  const first = await ask(`assist ${hex(id)} ${uncovered}`);
  assert.ok(!first.error, first.error);

  const cover = await startTestEmr({ name: 'cover-window', args: ['--title', 'Covering window',
    '--geometry', '360x300+200+160', '--mode', 'browser', '--text', 'COVER COVER COVER'] });
  await waitFor('the cover to be mapped over the chart', async () => {
    const { stdout } = await run('xwininfo', ['-id', hex(cover.ready.window)]);
    return /IsViewable/.test(stdout);
  });
  const screen = await screenshot('covered-screen');
  const covered = `${artefactPath('covered')}.png`;
  const second = await ask(`assist ${hex(id)} ${covered}`);
  assert.ok(!second.error, second.error);

  const rect = await frameRect(id);
  assert.equal(second.width, rect.width);
  assert.equal(second.height, rect.height);
  assert.equal(second.scale, 1);

  // Where the cover stands, the screen shows the cover but the picture shows the chart.
  const overlap = { x: 200 - rect.x, y: 160 - rect.y, width: 300, height: 250 };
  const onScreen = await rgb(screen, { ...overlap, x: 200, y: 160 });
  const before = await rgb(uncovered, overlap);
  const picture = await rgb(covered, overlap);
  assert.ok(differing(onScreen, before) > 0.05, 'the cover does not change the screen: the test proves nothing');
  assert.ok(differing(picture, before) < 0.01, `the picture holds other pixels: ${differing(picture, before)}`);
  // Below the title bar, whose colour follows the focus, the whole picture is as before.
  const body = { x: 0, y: 30, width: rect.width, height: rect.height - 30 };
  assert.ok(differing(await rgb(covered, body), await rgb(uncovered, body)) < 0.01);

  const jpegFile = `${artefactPath('covered')}.jpg`;
  const jpeg = await ask(`emr ${hex(id)} ${jpegFile}`);
  assert.deepEqual(jpeg, { width: rect.width, height: rect.height });
  const bytes = fs.readFileSync(jpegFile);
  assert.equal(bytes.subarray(0, 2).toString('hex'), 'ffd8');
  assert.equal(bytes.subarray(6, 11).toString('latin1'), 'JFIF\0');
  assert.ok(differing(await rgb(jpegFile, overlap), before) < 0.02, 'the JPEG does not show the chart');

  await cover.stop();
  await emr.stop();
});

test('minimised, gone, and the scale of Xft.dpi', async () => {
  const emr = await startTestEmr({ args: ['--title', 'Chart to hide', '--geometry', '500x400+60+60'] });
  const id = hex(emr.ready.window);
  const file = `${artefactPath('hidden')}.jpg`;

  // What `xrdb -merge` leaves on the root window.
  await run('xprop', ['-root', '-f', 'RESOURCE_MANAGER', '8s', '-set', 'RESOURCE_MANAGER', 'Xft.dpi:\t144\n']);
  const scaled = await ask(`assist ${id} ${file}.png`);
  assert.equal(scaled.scale, 1.5, JSON.stringify(scaled));

  await run('xdotool', ['windowminimize', '--sync', id]);
  assert.deepEqual(await ask(`emr ${id} ${file}`), {
    error: 'Could not read the EMR window (is it running as administrator?)',
  });

  await emr.stop();
  assert.deepEqual(await ask(`emr ${id} ${file}`), { error: 'window gone' });
  assert.deepEqual(await ask(`assist ${id} ${file}`), { error: 'The EMR window was closed' });
});
