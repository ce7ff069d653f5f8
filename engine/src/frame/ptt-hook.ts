// The dictation and visit hook `window.__tavoPtt`: one-way commands from the
// native side. A few run at once; every other command waits its turn in one
// queue, so a start never overtakes the prepare sent before it.
import { DICTATION_COMMAND_TYPES, VISIT_COMMAND_TYPES, runsAtOnce } from "../ptt/messages";
import { invokeQuietly, type PageIpc } from "./page";

export interface PttCommand {
  type: string;
  id?: unknown;
  [field: string]: unknown;
}

export type PttEvent = { type: string; [field: string]: unknown };
export type EmitPttEvent = (event: PttEvent) => void;

// What the dictation and visit parts give the frame.
export interface PttPart {
  dictation(command: PttCommand): unknown;
  visit(command: PttCommand): unknown;
  // Sends the event "ready"; `force` refreshes even when nothing seems to have changed.
  refreshAccount(force: boolean): unknown;
  sendMicrophones(): unknown;
}

// Which commands exist and which run at once is the channel's message set.
export const VISIT_COMMANDS: ReadonlySet<string> = VISIT_COMMAND_TYPES;
export const DICTATION_COMMANDS: ReadonlySet<string> = DICTATION_COMMAND_TYPES;
export { runsAtOnce };

export function emitPttEvent(ipc: PageIpc, event: PttEvent): void {
  invokeQuietly(ipc, "ptt_event", { event });
}

export interface MaintenanceGate {
  readonly enabled: boolean;
}

export async function handlePttCommand(
  command: PttCommand,
  gate: MaintenanceGate,
  part: PttPart | null,
  emit: EmitPttEvent,
): Promise<void> {
  if (gate.enabled && command.type === "start") {
    emit({ type: "error", id: command.id, code: "maintenance" });
    return;
  }
  if (gate.enabled && command.type === "visitStart") {
    emit({ type: "visitError", id: command.id, code: "maintenance" });
    return;
  }
  if (!part) return;
  if (VISIT_COMMANDS.has(command.type)) await part.visit(command);
  else if (DICTATION_COMMANDS.has(command.type)) await part.dictation(command);
}

// One queue per page: a task starts when the one before it has finished, and
// a failure is dropped so that the queue goes on.
export class CommandQueue {
  private tail: Promise<void> = Promise.resolve();

  enqueue(task: () => unknown): void {
    this.tail = this.tail.then(task).then(
      () => undefined,
      () => undefined,
    );
  }
}

export function readPttCommand(argument: unknown): PttCommand | null {
  if (!argument || typeof argument !== "object") return null;
  const type = (argument as { type?: unknown }).type;
  if (typeof type !== "string") return null;
  return argument as PttCommand;
}

// The hook's `command`: immediate types run now, the rest join the queue.
export function pttCommandFunction(queue: CommandQueue, handle: (command: PttCommand) => Promise<void>) {
  return (argument: unknown): void => {
    let command: PttCommand | null;
    try {
      command = readPttCommand(argument);
    } catch {
      return;
    }
    if (!command) return;
    const ready = command;
    if (runsAtOnce(ready.type)) {
      try {
        handle(ready).catch(() => undefined);
      } catch {
        // dropped like a failed command
      }
    } else {
      queue.enqueue(() => handle(ready));
    }
  };
}
