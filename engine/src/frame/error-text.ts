// The one-line texts that reach the clinician when a hook request fails.
import { ApiError } from "./api-error";

const MESSAGE_LIMIT = 300;

// The first `limit` characters, never splitting a surrogate pair: half of one
// would make the answer unreadable as JSON on the native side.
export function cutText(text: string, limit: number): string {
  let units = 0;
  let count = 0;
  for (const character of text) {
    if (count === limit) return text.slice(0, units);
    units += character.length;
    count += 1;
  }
  return text;
}

// A failed reply of the Send to EMR hook's request function; `body` is read
// only for 404 and 409 (null when it could not be read).
export function emrErrorText(status: number, body: unknown): string {
  if (status === 503) return "Send to EMR is not available for this account yet";
  if (status === 401 || status === 403) return "Sign in to TAVO first";
  if (status === 404 || status === 409) {
    const error = body && typeof body === "object" ? (body as { error?: unknown }).error : undefined;
    const message = error && typeof error === "object" ? (error as { message?: unknown }).message : undefined;
    if (typeof message === "string") return cutText(message, MESSAGE_LIMIT);
  }
  return `TAVO API ${status}`;
}

export function assistErrorText(error: unknown): string {
  if (error instanceof ApiError) {
    switch (error.status) {
      case 401:
        return "Sign in to TAVO first";
      case 403:
        return "Learn mode is not on for this account";
      case 404:
        return "TAVO does not have EMR Assist yet";
      case 413:
        return "The EMR window is too large to send; make it smaller and try again";
      case 429:
        return "Too many requests; wait a moment";
      case 503:
        return "EMR Assist is not available right now";
      default:
        return `TAVO API ${error.status}`;
    }
  }
  return failureMessage(error);
}

// The message of a failure, or "request failed" when it is not an error object.
export function failureMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (error && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return "request failed";
}
