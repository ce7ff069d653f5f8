// A hook that takes requests {type, id, body} from the native side and
// answers each one, once, through an app command: {event: {id, ok: true,
// result}} or {event: {id, ok: false, error}}. Requests are not queued.
import { defineHook, invokeQuietly, type EnginePage, type HookName, type PageIpc } from "./page";

export interface HookRequest {
  type: string;
  id: unknown;
  body: unknown;
}

// The request's members as the native side sent them; anything else reads as
// a request without type or body, which its work then refuses.
export function readHookRequest(argument: unknown): HookRequest {
  const object = argument && typeof argument === "object" ? (argument as Record<string, unknown>) : {};
  return {
    type: typeof object.type === "string" ? object.type : "",
    id: object.id,
    body: object.body === undefined ? null : object.body,
  };
}

export function installRequestHook(
  page: EnginePage,
  name: HookName,
  ipc: PageIpc,
  answerCommand: "emr_event" | "assist_event",
  work: (request: HookRequest) => Promise<unknown>,
  errorText: (failure: unknown) => string,
): boolean {
  return defineHook(page, name, (argument) => {
    let request: HookRequest;
    try {
      request = readHookRequest(argument);
    } catch {
      return; // a request whose members cannot even be read has no id to answer
    }
    const { id } = request;
    let settled: Promise<unknown>;
    try {
      settled = Promise.resolve(work(request));
    } catch (failure) {
      settled = Promise.reject(failure);
    }
    settled.then(
      (result) => invokeQuietly(ipc, answerCommand, { event: { id, ok: true, result: result === undefined ? null : result } }),
      (failure) => invokeQuietly(ipc, answerCommand, { event: { id, ok: false, error: errorText(failure) } }),
    );
  });
}
