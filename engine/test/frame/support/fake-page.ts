// A page as the engine sees it: host, top window, the framework's invoke
// object that records every app command, and the web app's own hooks.
import type { EnginePage } from "../../../src/frame/page";

export interface Invoked {
  command: string;
  args: Record<string, unknown>;
}

export class FakeIpc {
  readonly invoked: Invoked[] = [];
  fail = false;
  readonly invoke = (command: string, args: Record<string, unknown> = {}): Promise<unknown> => {
    this.invoked.push({ command, args: JSON.parse(JSON.stringify(args)) });
    return this.fail ? Promise.reject("refused") : Promise.resolve(null);
  };

  events(command: string): unknown[] {
    return this.invoked.filter((i) => i.command === command).map((i) => i.args.event);
  }
}

export function fakePage(host: string, ipc: FakeIpc | null = new FakeIpc()): EnginePage & Record<string, unknown> {
  const listeners: Record<string, (() => void)[]> = {};
  const page: EnginePage & Record<string, unknown> = {
    location: { hostname: host, pathname: "/" },
    top: null,
    navigator: {
      mediaDevices: {
        addEventListener(type: string, listener: () => void) {
          (listeners[type] ??= []).push(listener);
        },
      },
    },
    deviceChange() {
      for (const listener of listeners.devicechange ?? []) listener();
    },
  };
  page.top = page;
  if (ipc) page.__tavoIpc = ipc;
  return page;
}
