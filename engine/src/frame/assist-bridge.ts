// The EMR Assist hook `window.__tavoAssist`: its requests go through `apiRequest`.
import { apiRequest, type RequestOptions } from "./api-request";
import type { EngineConfig } from "./config";
import { assistErrorText } from "./error-text";
import { NO_PART_TEXT } from "./emr-bridge";
import type { EnginePage, PageIpc } from "./page";
import { installRequestHook, type HookRequest } from "./request-hook";

export interface AssistContext {
  config: EngineConfig;
  request(path: string, options?: RequestOptions): Promise<unknown>;
}

export type AssistWork = (body: unknown, context: AssistContext) => Promise<unknown>;

// The request types of the EMR Assist part; every other type stores a recipe.
export interface AssistHandlers {
  status: AssistWork;
  step: AssistWork;
  flows: AssistWork;
  patientCheck: AssistWork;
  recipeGet: AssistWork;
  recipePut: AssistWork;
}

export function assistHandlerFor(type: string, handlers: AssistHandlers): AssistWork {
  switch (type) {
    case "status":
      return handlers.status;
    case "step":
      return handlers.step;
    case "flows":
      return handlers.flows;
    case "patientCheck":
      return handlers.patientCheck;
    case "recipeGet":
      return handlers.recipeGet;
    default:
      return handlers.recipePut;
  }
}

export function handleAssistRequest(
  request: HookRequest,
  context: AssistContext,
  handlers: AssistHandlers | null,
): Promise<unknown> {
  if (!handlers) return Promise.reject(new Error(NO_PART_TEXT));
  return assistHandlerFor(request.type, handlers)(request.body, context);
}

export function installAssistBridge(
  page: EnginePage,
  config: EngineConfig,
  ipc: PageIpc,
  handlers: AssistHandlers | null,
): boolean {
  const context: AssistContext = { config, request: (path, options) => apiRequest(config, path, options) };
  return installRequestHook(
    page,
    "__tavoAssist",
    ipc,
    "assist_event",
    (request) => handleAssistRequest(request, context, handlers),
    assistErrorText,
  );
}
