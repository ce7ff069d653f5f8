// The locator on a picture of the test EMR window's SOAP layout as the capture encodes it
// (1920x1080 window, 1600x900 JPEG): every marker where the window's accessible extents put its
// field, the fields exchanged with the red and blue channels, and the answer's scenario.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadEmrContract } from '../lib/emr-contract.mjs';
import { decodePicture, findMarkers, locate, locateInPicture, swapRedBlue } from './index.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const jpegBytes = fs.readFileSync(path.resolve(here, '..', '..', 'fixtures', 'soap-1600x900.jpg'));
const soap = decodePicture(jpegBytes);
const sections = ['chief-complaint', 'subjective', 'objective', 'assessment', 'plan'].map((key) => ({ key, label: key }));
const body = (image, extra = {}) => ({
  image: Buffer.from(image).toString('base64'), mediaType: 'image/jpeg', width: 1600, height: 900, sections, ...extra,
});

// The controls' AT-SPI extents when the picture was taken (window frame at 0,0, 1920x1080),
// times 1600/1920.
const EXTENTS = {
  cyan: [134, 63, 1767, 34],
  red: [134, 117, 1767, 207],
  green: [134, 344, 1767, 207],
  blue: [134, 571, 1767, 206],
  yellow: [134, 797, 1767, 206],
  magenta: [134, 1023, 62, 34],
};
const scaled = (e) => e.map((v) => (v * 1600) / 1920);

function assertNear(box, expected, what) {
  const got = [box.x, box.y, box.width, box.height];
  got.forEach((v, i) => assert.ok(Math.abs(v - expected[i]) <= 2, `${what}: ${got} is not within 2 px of ${expected}`));
}

describe('markers of the SOAP picture', () => {
  it('finds every marker on its control', () => {
    const markers = findMarkers(soap);
    assert.deepEqual(Object.keys(markers).sort(), Object.keys(EXTENTS).sort());
    for (const [name, extents] of Object.entries(EXTENTS)) assertNear(markers[name].box, scaled(extents), name);
  });

  it('with red and blue exchanged, finds them on the exchanged fields', () => {
    const swapped = findMarkers(decodePicture(swapRedBlue(jpegBytes)));
    const plain = findMarkers(soap);
    const pairs = { red: 'blue', blue: 'red', yellow: 'cyan', cyan: 'yellow', green: 'green', magenta: 'magenta' };
    for (const [name, other] of Object.entries(pairs)) {
      assertNear(swapped[name].box, [plain[other].box.x, plain[other].box.y, plain[other].box.width, plain[other].box.height], name);
    }
  });

  it('finds a frame whose outer edge is a blend that only partly passes for the colour', () => {
    // A 5 px red band around 20..179 x 20..79; its outermost rows and columns are the pale blend
    // a downscale leaves, except near one corner, so the region reaches them there only.
    const picture = { width: 200, height: 100, data: new Uint8Array(200 * 100 * 4).fill(255) };
    const put = (x, y, rgb) => picture.data.set([...rgb, 255], (y * 200 + x) * 4);
    for (let y = 20; y < 80; y += 1) {
      for (let x = 20; x < 180; x += 1) {
        const inBand = x < 25 || x >= 175 || y < 25 || y >= 75;
        if (!inBand) continue;
        const outermost = x === 20 || x === 179 || y === 20 || y === 79;
        put(x, y, outermost && !(x < 24 && y < 24) ? [255, 90, 90] : [255, 0, 0]);
      }
    }
    assert.deepEqual(findMarkers(picture, ['red']).red?.box, { x: 25, y: 25, width: 150, height: 50 });
  });

  it('finds nothing in a picture without frames', () => {
    const blank = { width: 200, height: 100, data: new Uint8Array(200 * 100 * 4).fill(255) };
    // A filled red square is no frame either.
    for (let y = 20; y < 60; y += 1) for (let x = 20; x < 60; x += 1) blank.data.set([255, 0, 0, 255], (y * 200 + x) * 4);
    assert.deepEqual(findMarkers(blank), {});
  });
});

describe('locate', () => {
  it('answers every section from its marker, in a shape the engine accepts', async () => {
    const { locateResult } = await loadEmrContract();
    const answer = await locate(body(jpegBytes), {});
    assert.equal(locateResult.safeParse(answer).success, true, JSON.stringify(locateResult.safeParse(answer).error?.issues));
    assert.deepEqual(answer.targets.map((t) => [t.key, t.action, t.kind, t.fieldLabel]), [
      ['chief-complaint', 'paste', 'single_line', 'Chief complaint'],
      ['subjective', 'paste', 'multi_line', 'Subjective'],
      ['objective', 'paste', 'multi_line', 'Objective'],
      ['assessment', 'paste', 'multi_line', 'Assessment'],
      ['plan', 'paste', 'multi_line', 'Plan'],
    ]);
    const red = answer.targets[1];
    assertNear(red.box, scaled(EXTENTS.red), 'subjective');
    assert.deepEqual(red.click, { x: red.box.x + red.box.width / 2, y: red.box.y + red.box.height / 2 });
  });

  it('puts sections in the wrong fields when red and blue are exchanged', async () => {
    const plain = await locate(body(jpegBytes), {});
    const swapped = await locate(body(swapRedBlue(jpegBytes)), {});
    const box = (answer, key) => answer.targets.find((t) => t.key === key).box;
    for (const [key, other] of [['subjective', 'assessment'], ['assessment', 'subjective'], ['plan', 'chief-complaint'], ['objective', 'objective']]) {
      const want = box(plain, other);
      assertNear(box(swapped, key), [want.x, want.y, want.width, want.height], `${key} in the swapped picture`);
    }
  });

  it('takes decision, stops, patient, kinds, reasons, existing text and clicks from the scenario', async () => {
    const { locateResult } = await loadEmrContract();
    const markers = findMarkers(soap);
    const answer = locateInPicture(soap, [...sections, { key: 'history' }], {
      decision: 'stop',
      stops: ['PATIENT_MISMATCH'],
      patient: { name: 'Other Person', confidence: 0.7 },
      layout: 'single_note',
      durationMs: 12,
      fields: {
        'chief-complaint': null,
        subjective: { click: 'magenta' },
        objective: { kind: 'not_text', reason: 'NOT_TEXT_FIELD', action: 'copy', confidence: 0.3 },
        assessment: 'green',
        plan: { hasExistingText: true, click: { x: 5, y: 6 }, box: null },
      },
      extraTargets: [{ key: 'unknown', action: 'paste', reason: null, fieldLabel: null, kind: 'multi_line', box: null, click: null, hasExistingText: false, confidence: 0.5 }],
    });
    assert.equal(locateResult.safeParse(answer).success, true, JSON.stringify(locateResult.safeParse(answer).error?.issues));
    assert.equal(answer.decision, 'stop');
    assert.deepEqual(answer.stops, ['PATIENT_MISMATCH']);
    assert.deepEqual(answer.patient, { name: 'Other Person', dateOfBirth: null, healthCard: null, confidence: 0.7 });
    assert.equal(answer.layout, 'single_note');
    assert.equal(answer.durationMs, 12);
    const [cc, subjective, objective, assessment, plan, history, unknown] = answer.targets;
    assert.deepEqual([cc.action, cc.reason, cc.box, cc.click], ['copy', 'NOT_FOUND', null, null]);
    const sign = markers.magenta.box;
    assert.deepEqual(subjective.click, { x: sign.x + sign.width / 2, y: sign.y + sign.height / 2 });
    assert.deepEqual(subjective.box, markers.red.box);
    assert.deepEqual([objective.action, objective.kind, objective.reason, objective.confidence], ['copy', 'not_text', 'NOT_TEXT_FIELD', 0.3]);
    assert.deepEqual(assessment.box, markers.green.box);
    assert.deepEqual([plan.hasExistingText, plan.box, plan.click], [true, null, { x: 5, y: 6 }]);
    assert.deepEqual([history.key, history.action, history.reason], ['history', 'copy', 'NOT_FOUND']);
    assert.equal(unknown.key, 'unknown');
  });

  it('refuses a body whose picture is not a JPEG or not of the stated size', async () => {
    await assert.rejects(locate(body(Buffer.from('not a picture at all'))), /not a readable JPEG/);
    await assert.rejects(locate(body(jpegBytes, { width: 1280, height: 720 })), /says 1280x720, the picture is 1600x900/);
    await assert.rejects(locate(body(jpegBytes), { fields: { plan: 'purple' } }), /no marker colour "purple"/);
  });
});
