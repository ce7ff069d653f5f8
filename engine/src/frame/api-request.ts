// The one way the engine calls the service's API: with the page's own cookies,
// never cached, JSON in and out.
import { ApiError } from "./api-error";
import type { EngineConfig } from "./config";

export interface RequestOptions extends Omit<RequestInit, "body" | "headers" | "credentials" | "cache"> {
  // Sent as the JSON body; its presence makes the default method POST.
  json?: unknown;
}

// The path resolved against the API base. Only addresses of that origin are
// asked for: the page's cookies must never go anywhere else.
export function apiAddress(config: EngineConfig, path: string): URL {
  const url = new URL(path, config.apiBase);
  if (url.origin !== new URL(config.apiBase).origin) {
    throw new Error("TAVO API request outside the API origin");
  }
  return url;
}

export function requestInit(options: RequestOptions, credentials: RequestCredentials): RequestInit {
  const { json, method, ...rest } = options;
  const hasBody = json !== undefined;
  const headers: Record<string, string> = { Accept: "application/json" };
  const init: RequestInit = {
    ...rest,
    method: method ?? (hasBody ? "POST" : "GET"),
    credentials,
    cache: "no-store",
    headers,
  };
  if (hasBody) {
    headers["Content-Type"] = "application/json";
    init.body = JSON.stringify(json);
  }
  return init;
}

// The service's error code of a failed reply: error.code, else code, else "".
export function errorCode(body: unknown): string {
  if (body && typeof body === "object") {
    const error = (body as { error?: unknown }).error;
    if (error && typeof error === "object") {
      const code = (error as { code?: unknown }).code;
      if (typeof code === "string") return code;
    }
    const code = (body as { code?: unknown }).code;
    if (typeof code === "string") return code;
  }
  return "";
}

export async function readJsonOrNull(reply: Response): Promise<unknown> {
  try {
    return await reply.json();
  } catch {
    return null;
  }
}

export async function apiRequest(config: EngineConfig, path: string, options: RequestOptions = {}): Promise<unknown> {
  const url = apiAddress(config, path);
  const reply = await fetch(url.href, requestInit(options, "include"));
  if (!reply.ok) {
    throw new ApiError(reply.status, errorCode(await readJsonOrNull(reply)));
  }
  if (reply.status === 204) return null;
  return reply.json();
}
