// The Send to EMR hook `window.__tavoEmr` and its own request function.
import { apiAddress, readJsonOrNull, requestInit, type RequestOptions } from "./api-request";
import type { EngineConfig } from "./config";
import { emrErrorText, failureMessage } from "./error-text";
import type { EnginePage, PageIpc } from "./page";
import { installRequestHook, type HookRequest } from "./request-hook";

// Like `apiRequest`, except that every ok reply is read as JSON (204 too) and a
// failed one fails with the clinician's text; the body is read only for 404 and 409.
export async function emrRequest(config: EngineConfig, path: string, options: RequestOptions = {}): Promise<unknown> {
  const url = apiAddress(config, path);
  const reply = await fetch(url.href, requestInit(options, "include"));
  if (!reply.ok) {
    const body = reply.status === 404 || reply.status === 409 ? await readJsonOrNull(reply) : null;
    throw new Error(emrErrorText(reply.status, body));
  }
  return reply.json();
}

export interface EmrContext {
  config: EngineConfig;
  page: EnginePage;
  request(path: string, options?: RequestOptions): Promise<unknown>;
}

export type EmrWork = (body: unknown, context: EmrContext) => Promise<unknown>;

// The request types of the Send to EMR part; every type other than "visit" and
// "locate" is a verify request.
export interface EmrHandlers {
  visit: EmrWork;
  locate: EmrWork;
  verify: EmrWork;
}

export function emrHandlerFor(type: string, handlers: EmrHandlers): EmrWork {
  if (type === "visit") return handlers.visit;
  if (type === "locate") return handlers.locate;
  return handlers.verify;
}

export const NO_PART_TEXT = "This TAVO Desktop cannot do that request yet";

export function handleEmrRequest(request: HookRequest, context: EmrContext, handlers: EmrHandlers | null): Promise<unknown> {
  if (!handlers) return Promise.reject(new Error(NO_PART_TEXT));
  return emrHandlerFor(request.type, handlers)(request.body, context);
}

export function installEmrBridge(page: EnginePage, config: EngineConfig, ipc: PageIpc, handlers: EmrHandlers | null): boolean {
  const context: EmrContext = { config, page, request: (path, options) => emrRequest(config, path, options) };
  return installRequestHook(page, "__tavoEmr", ipc, "emr_event", (request) => handleEmrRequest(request, context, handlers), failureMessage);
}
