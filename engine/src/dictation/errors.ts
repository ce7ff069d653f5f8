// A dictation that ended without a transcript, with the code the native side shows.
export type SessionFailure = "offline" | "permission" | "microphone" | "signed-out" | "connection";

export class DictationError extends Error {
  constructor(readonly code: SessionFailure) {
    super(`dictation failed: ${code}`);
    this.name = "DictationError";
  }
}

const PERMISSION_ERRORS = new Set(["NotAllowedError", "PermissionDeniedError", "SecurityError"]);

export function microphoneFailure(error: unknown): SessionFailure {
  const name = error && typeof error === "object" ? (error as { name?: unknown }).name : undefined;
  return typeof name === "string" && PERMISSION_ERRORS.has(name) ? "permission" : "microphone";
}
