// The engine's start in a page: environment, service client, the three hooks,
// the maintenance watch and the first timers.
import { apiClient, type ApiClient } from "./api-client";
import { installAssistBridge, type AssistHandlers } from "./assist-bridge";
import { engineConfigFor, isStagingHost, type EngineConfig, type WebAppHosts } from "./config";
import { installEmrBridge, type EmrHandlers } from "./emr-bridge";
import { MAINTENANCE_POLL_MS, MaintenanceWatch } from "./maintenance";
import { defineHook, pageIpc, type EnginePage } from "./page";
import {
  CommandQueue,
  emitPttEvent,
  handlePttCommand,
  pttCommandFunction,
  type EmitPttEvent,
  type PttPart,
} from "./ptt-hook";

export interface PttSetup {
  client: ApiClient;
  config: EngineConfig;
  // Visit recording is offered to every account on staging (the "ready" event's `visit`).
  staging: boolean;
  emit: EmitPttEvent;
  page: EnginePage;
}

// The parts of the engine that answer the hooks; a part not in this build is null.
export interface EngineParts {
  emr: EmrHandlers | null;
  assist: AssistHandlers | null;
  ptt: ((setup: PttSetup) => PttPart) | null;
}

export interface StartedEngine {
  config: EngineConfig;
  staging: boolean;
  client: ApiClient;
  watch: MaintenanceWatch;
  queue: CommandQueue;
}

export const ACCOUNT_REFRESH_DELAY_MS = 1500;
export const MICROPHONES_DELAY_MS = 1500;
export const VISIT_HOOK_LOOK_MS = 1000;
export const VISIT_HOOK_LOOKS = 30;

// Runs `work` and drops whatever it throws or rejects with: nothing the engine
// does later may disturb the page either.
function quietly(work: () => unknown): void {
  try {
    Promise.resolve(work()).catch(() => undefined);
  } catch {
    // dropped
  }
}

function hasVisitHook(page: EnginePage): boolean {
  try {
    const hook = page.__tavoDesktopVisit as { version?: unknown } | null | undefined;
    return (typeof hook === "object" || typeof hook === "function") && hook !== null && hook.version === 1;
  } catch {
    return false;
  }
}

function startTimers(page: EnginePage, queue: CommandQueue, ptt: PttPart | null): void {
  setTimeout(() => quietly(() => queue.enqueue(() => ptt?.refreshAccount(false))), ACCOUNT_REFRESH_DELAY_MS);

  let looks = 0;
  const look = () => {
    looks += 1;
    if (hasVisitHook(page)) {
      queue.enqueue(() => ptt?.refreshAccount(true));
      return;
    }
    if (looks < VISIT_HOOK_LOOKS) setTimeout(() => quietly(look), VISIT_HOOK_LOOK_MS);
  };
  setTimeout(() => quietly(look), VISIT_HOOK_LOOK_MS);

  setTimeout(() => quietly(() => ptt?.sendMicrophones()), MICROPHONES_DELAY_MS);
  quietly(() =>
    page.navigator?.mediaDevices?.addEventListener?.("devicechange", () => quietly(() => ptt?.sendMicrophones())),
  );
}

// Does nothing (null) on a host other than the two web-app hosts, without the
// framework's invoke object, when the engine started before in this page, or
// inside a frame.
export function startEngine(page: EnginePage, hosts: WebAppHosts, parts: EngineParts): StartedEngine | null {
  const host = page.location.hostname;
  const config = engineConfigFor(host, hosts);
  const ipc = pageIpc(page);
  if (!config || !ipc || page.__tavoPtt !== undefined || page.top !== page) return null;
  const staging = isStagingHost(host, hosts);

  const client = apiClient(config);

  installEmrBridge(page, config, ipc, parts.emr);
  installAssistBridge(page, config, ipc, parts.assist);

  const emit: EmitPttEvent = (event) => emitPttEvent(ipc, event);
  const ptt = parts.ptt ? parts.ptt({ client, config, staging, emit, page }) : null;

  const watch = new MaintenanceWatch(config, (enabled) => emit({ type: "maintenance", enabled }));
  void watch.read();
  setInterval(() => void watch.read(), MAINTENANCE_POLL_MS);

  const queue = new CommandQueue();
  defineHook(page, "__tavoPtt", pttCommandFunction(queue, (command) => handlePttCommand(command, watch, ptt, emit)));

  startTimers(page, queue, ptt);
  return { config, staging, client, watch, queue };
}

// The script's entry: a failed start never disturbs the page.
export function startEngineQuietly(page: EnginePage, hosts: () => WebAppHosts, parts: EngineParts): void {
  try {
    startEngine(page, hosts(), parts);
  } catch {
    // nothing is reported: the engine writes no log lines and the native side's deadline applies
  }
}
