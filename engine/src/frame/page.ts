// What the engine sees of the page: its window with the framework's invoke
// object, the hooks and the web application's own desktop hook.

// The desktop framework's page-side invoke object.
export interface PageIpc {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
}

export interface Hook {
  readonly version: 1;
  readonly command: (argument: unknown) => void;
}

export type HookName = "__tavoEmr" | "__tavoAssist" | "__tavoPtt";

export interface EnginePage {
  location: { hostname: string; pathname: string };
  top: unknown;
  __tavoIpc?: unknown;
  __tavoEmr?: Hook;
  __tavoAssist?: Hook;
  __tavoPtt?: Hook;
  __tavoDesktopVisit?: unknown;
  navigator?: { mediaDevices?: { addEventListener?(type: string, listener: () => void): void } };
}

export function pageIpc(page: EnginePage): PageIpc | null {
  const ipc = page.__tavoIpc as { invoke?: unknown } | null | undefined;
  if (!ipc || typeof ipc.invoke !== "function") return null;
  return ipc as PageIpc;
}

// Defines a hook as a lasting property of the page: not writable, not
// configurable, holding a frozen {version: 1, command}. False when it exists.
export function defineHook(page: EnginePage, name: HookName, command: (argument: unknown) => void): boolean {
  if (page[name] !== undefined) return false;
  const hook: Hook = Object.freeze({ version: 1 as const, command });
  Object.defineProperty(page, name, { value: hook, writable: false, configurable: false, enumerable: false });
  return true;
}

// Invokes an app command; its failure is dropped, and nothing escapes into the page.
export function invokeQuietly(ipc: PageIpc, command: string, args: Record<string, unknown>): void {
  try {
    Promise.resolve(ipc.invoke(command, args)).catch(() => undefined);
  } catch {
    // the invoke object itself threw: dropped like a failed call
  }
}
