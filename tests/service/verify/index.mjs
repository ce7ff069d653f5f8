// The stand-in's verify: answers a VerifyResult for the checks of each request it is sent,
// following a script the test sets, and records every request.
//
// Script (every member optional):
//   keys: {KEY: VERDICT | ITEM}   per check key; VERDICT is "landed", "partial", "partlyVisible"
//                                 or "missing"; ITEM is merged into {key, landed, confidence}
//   otherwise: VERDICT            for a check key the script does not name (default "landed")
//   answers: [ANSWER]             whole answers given as they are, one per request, before the
//                                 per-key rule applies again (malformed answers included)
//   extra: [ITEM]                 appended to each answer (items for keys nobody asked about)
//   durationMs                    copied into the answer (default 640)
const VERDICTS = {
  landed: { landed: true },
  partial: { landed: false, partial: true },
  partlyVisible: { landed: false, partlyVisible: true },
  missing: { landed: false },
};

let current = {};
let answered = 0;
let recorded = [];

function checkVerdict(name, where) {
  if (!Object.hasOwn(VERDICTS, name)) throw new Error(`${where}: no verdict ${JSON.stringify(name)}`);
  return VERDICTS[name];
}

// The script the next answers follow, until it is set again or reset.
export function setScript(script) {
  if (script === null || typeof script !== 'object' || Array.isArray(script)) {
    throw new Error('a verify script is an object');
  }
  for (const [key, given] of Object.entries(script.keys ?? {})) {
    if (typeof given === 'string') checkVerdict(given, `script key ${key}`);
  }
  if (script.otherwise !== undefined) checkVerdict(script.otherwise, 'script otherwise');
  current = structuredClone(script);
  answered = 0;
}

export function resetScript() {
  current = {};
  answered = 0;
  recorded = [];
}

// Every request body received since the last reset, in order.
export function requests() {
  return structuredClone(recorded);
}

function item(key, script) {
  const given = script.keys?.[key] ?? script.otherwise ?? 'landed';
  const base = { key, confidence: 0.9 };
  if (typeof given === 'string') return { ...base, ...checkVerdict(given, `script key ${key}`) };
  return { ...base, landed: false, ...given };
}

// The answer for one request body.
export function answerFor(body, script = current) {
  const index = answered++;
  const whole = script.answers?.[index];
  if (whole !== undefined) return structuredClone(whole);
  const checks = Array.isArray(body?.checks) ? body.checks : [];
  return {
    results: [...checks.map((check) => item(check.key, script)), ...(script.extra ?? [])],
    durationMs: script.durationMs ?? 640,
  };
}

// The verify procedure on a request body {image, mediaType, width, height, checks, ...}.
export async function verify(body) {
  recorded.push(structuredClone(body));
  return answerFor(body);
}
