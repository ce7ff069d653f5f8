// The stand-in's locate: finds the marker frames of the test EMR window in the screenshot it is
// sent and answers a LocateResult whose boxes and click points come from the markers, while the
// decision, stops, patient, kinds, reasons and existing text come from a scenario the test sets.
//
// Scenario (every member optional):
//   decision, stops, patient, match, layout, durationMs   copied into the answer
//   fields: {KEY: FIELD | COLOUR | null}  per section key; null: the field is not found
//     FIELD: {marker, action, reason, kind, fieldLabel, hasExistingText, confidence,
//             box: null (none), click: "centre" | COLOUR (that marker's centre) | {x, y} | null}
//   extraTargets: [Target]   appended as they are (targets for unknown sections)
// A section key without a scenario field uses the SOAP layout's table below; a key found in
// neither, or whose marker is not in the picture, is answered "copy" with reason "NOT_FOUND".
import { decodePicture, findMarkers, MARKERS } from './markers.mjs';

export { decodePicture, findMarkers, MARKERS, swapRedBlue } from './markers.mjs';

// The SOAP layout of the test EMR window (`--layout soap`), by section key.
export const SOAP_FIELDS = {
  'chief-complaint': { marker: 'cyan', fieldLabel: 'Chief complaint', kind: 'single_line' },
  subjective: { marker: 'red', fieldLabel: 'Subjective', kind: 'multi_line' },
  objective: { marker: 'green', fieldLabel: 'Objective', kind: 'multi_line' },
  assessment: { marker: 'blue', fieldLabel: 'Assessment', kind: 'multi_line' },
  plan: { marker: 'yellow', fieldLabel: 'Plan', kind: 'multi_line' },
};
const ALIASES = {
  cc: 'chief-complaint', chief_complaint: 'chief-complaint', s: 'subjective', o: 'objective', a: 'assessment', p: 'plan',
};

function soapField(key) {
  const lower = key.toLowerCase();
  return SOAP_FIELDS[lower] ?? SOAP_FIELDS[ALIASES[lower]] ?? null;
}

let current = {};

// The scenario the next answers follow, until it is set again or reset.
export function setScenario(scenario) {
  if (scenario === null || typeof scenario !== 'object' || Array.isArray(scenario)) {
    throw new Error('a locate scenario is an object');
  }
  current = structuredClone(scenario);
}

export function resetScenario() {
  current = {};
}

export function scenario() {
  return structuredClone(current);
}

const centre = (box) => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });

function clickPoint(spec, box, markers, key) {
  if (spec === null) return null;
  if (spec === undefined || spec === 'centre') return box ? centre(box) : null;
  if (typeof spec === 'string') {
    if (!MARKERS[spec]) throw new Error(`scenario field ${key}: no marker colour ${JSON.stringify(spec)} to click`);
    return markers[spec] ? centre(markers[spec].box) : null;
  }
  if (typeof spec === 'object' && Number.isFinite(spec.x) && Number.isFinite(spec.y)) return { x: spec.x, y: spec.y };
  throw new Error(`scenario field ${key}: click is "centre", a marker colour, {x, y} or null`);
}

function fieldSpec(key, scene) {
  const fields = scene.fields ?? {};
  if (Object.hasOwn(fields, key)) {
    const given = fields[key];
    if (given === null) return null;
    if (typeof given === 'string') return { ...soapField(key), marker: given };
    return { ...soapField(key), ...given };
  }
  return soapField(key);
}

function target(key, spec, markers) {
  const found = spec?.marker ? markers[spec.marker] : undefined;
  if (spec?.marker && !MARKERS[spec.marker]) throw new Error(`scenario field ${key}: no marker colour ${JSON.stringify(spec.marker)}`);
  if (!found) {
    return {
      key,
      action: spec?.action ?? 'copy',
      reason: spec?.reason !== undefined ? spec.reason : 'NOT_FOUND',
      fieldLabel: spec?.fieldLabel ?? null,
      kind: spec?.kind ?? 'multi_line',
      box: null,
      click: null,
      hasExistingText: spec?.hasExistingText ?? false,
      confidence: spec?.confidence ?? 0,
    };
  }
  const box = spec.box === null ? null : { ...found.box };
  return {
    key,
    action: spec.action ?? 'paste',
    reason: spec.reason ?? null,
    fieldLabel: spec.fieldLabel ?? null,
    kind: spec.kind ?? 'multi_line',
    box,
    click: clickPoint(spec.click, found.box, markers, key),
    hasExistingText: spec.hasExistingText ?? false,
    confidence: spec.confidence ?? 0.95,
  };
}

// The answer for sections [{key, ...}] on a decoded picture.
export function locateInPicture(picture, sections, scene = current) {
  const markers = findMarkers(picture);
  const targets = sections.map(({ key }) => target(key, fieldSpec(key, scene), markers));
  return {
    decision: scene.decision ?? 'proceed',
    stops: scene.stops ?? [],
    patient: {
      name: null, dateOfBirth: null, healthCard: null, confidence: 0.9, ...scene.patient,
    },
    match: { name: 'unknown', dateOfBirth: 'unknown', healthCard: 'unknown', ...scene.match },
    layout: scene.layout ?? 'separate_fields',
    targets: [...targets, ...(scene.extraTargets ?? [])],
    durationMs: scene.durationMs ?? 850,
  };
}

// The locate procedure on a request body {image, mediaType, width, height, sections, ...}.
export async function locate(body, scene = current) {
  if (body?.mediaType && body.mediaType !== 'image/jpeg') throw new Error(`the locator reads JPEG pictures, not ${body.mediaType}`);
  const picture = decodePicture(body.image);
  if ((body.width && body.width !== picture.width) || (body.height && body.height !== picture.height)) {
    throw new Error(`the body says ${body.width}x${body.height}, the picture is ${picture.width}x${picture.height}`);
  }
  return locateInPicture(picture, body.sections ?? [], scene);
}
