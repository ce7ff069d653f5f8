// Bounded waiting. Every wait in the GUI tests has a deadline and fails with a
// sentence that says what did not happen; nothing here measures how long
// something took.
import { setTimeout as sleep } from 'node:timers/promises';

export const DEFAULT_TIMEOUT_MS = 45000;

// Polls probe() until it returns a truthy value (an empty list counts as not
// yet) and resolves with that value. On timeout, runs onTimeout (for
// screenshots) and rejects with "timed out after N s waiting for WHAT", followed
// by whatever detail() returns.
export async function waitFor(what, probe, { timeoutMs = DEFAULT_TIMEOUT_MS, intervalMs = 100, detail, onTimeout } = {}) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  for (;;) {
    try {
      const value = await probe();
      if (Array.isArray(value) ? value.length > 0 : value) return value;
      lastError = undefined;
    } catch (err) {
      // A probe may fail while the thing it looks at is still coming up.
      lastError = err;
    }
    if (Date.now() >= deadline) break;
    await sleep(intervalMs);
  }
  if (onTimeout) {
    try {
      await onTimeout();
    } catch {
      // The failure below is the one to report.
    }
  }
  let message = `timed out after ${Math.round(timeoutMs / 1000)} s waiting for ${what}`;
  if (lastError) message += `\nlast probe error: ${lastError.message}`;
  if (detail) {
    try {
      const extra = await detail();
      if (extra) message += `\n${extra}`;
    } catch {
      // Detail is a courtesy.
    }
  }
  throw new Error(message);
}

// Matches one line's text against a string (the whole text) or a RegExp.
export function matchText(pattern, text) {
  if (pattern instanceof RegExp) return pattern.exec(text);
  return text === pattern ? [text] : null;
}
