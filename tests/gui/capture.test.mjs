// Pictures of the test EMR window through the real X11 port (tavo-capture-probe): whole where
// another window covers it, at the window's size, JPEG and PNG, the unreadable (minimised, on
// another desktop) and gone cases, and the scale from Xft.dpi; the SOAP chart at 1920x1080 read
// by the stand-in's locator and planned by the fill plan. Runs inside tests/gui/session.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import { jsonLines } from './lib/json-lines.mjs';
import {
  accessibleTree, artefactPath, requiredBinary, run, screenshot, startTestEmr, stopTestEmrs, waitFor,
} from './lib/index.mjs';
import { loadEmrContract } from '../service/lib/emr-contract.mjs';
import { decodePicture, findMarkers, locate } from '../service/locator/index.mjs';

const probeBin = requiredBinary('TAVO_CAPTURE_PROBE_BIN', 'the capture probe');
const probe = spawn(probeBin, [], { stdio: ['pipe', 'pipe', 'inherit'] });
const { ask } = jsonLines(probe, 'the capture probe');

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

test('minimised, on another desktop, gone, and the scale of Xft.dpi', async () => {
  const emr = await startTestEmr({ args: ['--title', 'Chart to hide', '--geometry', '500x400+60+60'] });
  const id = hex(emr.ready.window);
  const file = `${artefactPath('hidden')}.jpg`;

  // What `xrdb -merge` leaves on the root window.
  await run('xprop', ['-root', '-f', 'RESOURCE_MANAGER', '8s', '-set', 'RESOURCE_MANAGER', 'Xft.dpi:\t144\n']);
  const scaled = await ask(`assist ${id} ${file}.png`);
  assert.equal(scaled.scale, 1.5, JSON.stringify(scaled));

  const unreadable = { error: 'Could not read the EMR window (is it running as administrator?)' };
  await run('xdotool', ['windowminimize', '--sync', id]);
  assert.deepEqual(await ask(`emr ${id} ${file}`), unreadable);

  // Mapped again, the window is drawn anew: the picture waits for that, not the background.
  const sameAsFirst = async (what) => {
    const again = `${artefactPath(what)}.png`;
    const answer = await ask(`assist ${id} ${again}`);
    assert.ok(!answer.error, answer.error);
    const body = { x: 0, y: 30, width: answer.width, height: answer.height - 30 };
    const share = differing(await rgb(again, body), await rgb(`${file}.png`, body));
    assert.ok(share < 0.01, `${what}: ${share} of the picture differs from the first one`);
  };
  await run('xdotool', ['windowactivate', '--sync', id]);
  await sameAsFirst('restored');

  // Onto a desktop that is not shown, and back.
  const { stdout: desktops } = await run('xdotool', ['get_num_desktops']);
  assert.ok(Number(desktops) > 1, `the window manager has ${desktops.trim()} desktop(s): the test proves nothing`);
  await run('xdotool', ['set_desktop_for_window', id, '1']);
  await waitFor('the window to leave the shown desktop', async () => {
    const { stdout } = await run('xwininfo', ['-id', id]);
    return !/IsViewable/.test(stdout);
  });
  assert.deepEqual(await ask(`emr ${id} ${file}`), unreadable);
  assert.deepEqual(await ask(`assist ${id} ${file}`), unreadable);
  await run('xdotool', ['set_desktop_for_window', id, '0']);
  await waitFor('the window to return to the shown desktop', async () => {
    const { stdout } = await run('xwininfo', ['-id', id]);
    return /IsViewable/.test(stdout);
  });
  await sameAsFirst('back-from-other-desktop');

  await emr.stop();
  assert.deepEqual(await ask(`emr ${id} ${file}`), { error: 'window gone' });
  assert.deepEqual(await ask(`assist ${id} ${file}`), { error: 'The EMR window was closed' });
});

// The SOAP layout's controls by marker colour (tests/gui/emr/test_emr.c).
const SOAP_MARKERS = {
  cyan: 'chief-complaint', red: 'subjective', green: 'objective', blue: 'assessment', yellow: 'plan', magenta: 'sign',
};

// A screen picture as the locator takes one: {width, height, data: RGBA}.
async function rgbaPicture(file) {
  const { stdout } = await run('identify', ['-format', '%w %h', file]);
  const [width, height] = stdout.trim().split(' ').map(Number);
  const rgbBytes = await rgb(file);
  const data = new Uint8Array(width * height * 4);
  for (let p = 0; p < width * height; p += 1) data.set([rgbBytes[3 * p], rgbBytes[3 * p + 1], rgbBytes[3 * p + 2], 255], 4 * p);
  return { width, height, data };
}

const near = (got, want, what) => {
  const a = [got.x, got.y, got.width, got.height];
  const b = [want.x, want.y, want.width, want.height];
  a.forEach((v, i) => assert.ok(Math.abs(v - b[i]) <= 2, `${what}: ${a.map((n) => n.toFixed(1))} is not within 2 px of ${b.map((n) => n.toFixed(1))}`));
};

test('the SOAP chart at 1920x1080 under another window: every marker on its field, each section planned on its own', async () => {
  const emr = await startTestEmr({ args: ['--layout', 'soap', '--title', 'SOAP chart', '--geometry', '1920x1080+0+0',
    '--text', 'Patient: Test Person'] });
  const id = hex(emr.ready.window);
  let nodes = [];
  await waitFor('every SOAP control with its extents', async () => {
    nodes = await accessibleTree(emr.pid);
    return Object.values(SOAP_MARKERS).every((control) => nodes.find((n) => n.id === control)?.extents?.[2] > 0);
  });
  const extents = Object.fromEntries(Object.values(SOAP_MARKERS).map((control) => {
    const [x, y, width, height] = nodes.find((n) => n.id === control).extents;
    return [control, { x, y, width, height }];
  }));

  // A window over the whole objective field, frame included.
  const field = extents.objective;
  const cover = await startTestEmr({ name: 'cover-window', args: ['--title', 'Covering window', '--text', 'COVER',
    '--geometry', `${field.width + 60}x${field.height + 40}+${field.x - 30}+${field.y - 40}`] });
  await waitFor('the cover to be mapped over the objective field', async () => {
    const { stdout } = await run('xwininfo', ['-id', hex(cover.ready.window)]);
    return /IsViewable/.test(stdout);
  });
  const onScreen = findMarkers(await rgbaPicture(await screenshot('soap-covered')));
  assert.equal(onScreen.green, undefined, 'the objective field still shows on screen: the test proves nothing');

  const noteFile = `${artefactPath('soap-note')}.txt`;
  fs.writeFileSync(noteFile, [
    'Subjective:', 'Cough for three days, no fever.', '',
    'Objective:', 'Temperature 37.2, chest clear.', '',
    'Assessment:', 'Viral upper respiratory infection.', '',
    'Plan:', 'Fluids and rest; return if worse.',
  ].join('\n'));
  const bodyFile = `${artefactPath('soap-locate-body')}.json`;
  const shape = await ask(`body ${id} ${noteFile} ${bodyFile}`);
  assert.deepEqual(shape, { width: 1600, height: 900, keys: ['subjective', 'objective', 'assessment', 'plan'] });
  const body = JSON.parse(fs.readFileSync(bodyFile, 'utf8'));
  const { locateEmrFieldsInput } = await loadEmrContract();
  const checked = locateEmrFieldsInput.safeParse(body);
  assert.ok(checked.success, JSON.stringify(checked.error?.issues));
  fs.writeFileSync(`${artefactPath('soap-picture')}.jpg`, Buffer.from(body.image, 'base64'));

  // Picture pixels of a screen rectangle: the inverse of x_screen = rect.x + x * rect.width / picture width.
  const rect = await ask(`rect ${id}`);
  assert.ok(!rect.error, rect.error);
  const toPicture = (r) => ({
    x: ((r.x - rect.x) * body.width) / rect.width,
    y: ((r.y - rect.y) * body.height) / rect.height,
    width: (r.width * body.width) / rect.width,
    height: (r.height * body.height) / rect.height,
  });
  const toScreen = (p) => ({ x: rect.x + (p.x * rect.width) / body.width, y: rect.y + (p.y * rect.height) / body.height });

  const markers = findMarkers(decodePicture(body.image));
  assert.deepEqual(Object.keys(markers).sort(), Object.keys(SOAP_MARKERS).sort());
  for (const [colour, control] of Object.entries(SOAP_MARKERS)) near(markers[colour].box, toPicture(extents[control]), control);

  const answerFile = `${artefactPath('soap-locate-answer')}.json`;
  fs.writeFileSync(answerFile, JSON.stringify(await locate(body, {})));
  const plan = await ask(`plan ${noteFile} ${answerFile}`);
  assert.ok(Array.isArray(plan), JSON.stringify(plan));
  assert.deepEqual(plan.map((t) => t.keys), [['subjective'], ['objective'], ['assessment'], ['plan']]);
  const heading = { subjective: 'Subjective:', objective: 'Objective:', assessment: 'Assessment:', plan: 'Plan:' };
  for (const target of plan) {
    const [key] = target.keys;
    const box = extents[key];
    assert.ok(target.text.startsWith(`${heading[key]}\n`), `${key}: ${JSON.stringify(target.text)}`);
    assert.equal(target.multiLine, true);
    near(target.box, toPicture(box), `${key} planned box`);
    const click = toScreen(target.click);
    assert.ok(click.x >= box.x && click.x <= box.x + box.width && click.y >= box.y && click.y <= box.y + box.height,
      `${key}: the click ${click.x},${click.y} is not on its field ${JSON.stringify(box)}`);
  }

  await cover.stop();
  await emr.stop();
});
