// Stand-ins for the browser and the transcription socket in session tests.
import type { Clock } from "../../../src/audio/clock";
import type { Capture } from "../../../src/dictation/capture";
import type { SocketLike, SocketOptions } from "../../../src/dictation/socket";
import { FakeClock } from "../../frame/support/fake-clock";

export function clockOf(fake: FakeClock): Clock {
  return {
    now: () => fake.now,
    setTimeout: (run, ms) => fake.setTimeout(run, ms),
    clearTimeout: (t) => fake.clearTimeout(t as number),
    setInterval: (run, ms) => fake.setInterval(run, ms),
    clearInterval: (t) => fake.clearInterval(t as number),
  };
}

export class FakeSocket implements SocketLike {
  readonly emitted: { event: string; args: unknown[] }[] = [];
  private listeners = new Map<string, ((...args: unknown[]) => void)[]>();
  disconnected = 0;

  constructor(readonly url: string, readonly options: SocketOptions) {}

  on(event: string, listener: (...args: unknown[]) => void): this {
    (this.listeners.get(event) ?? this.listeners.set(event, []).get(event)!).push(listener);
    return this;
  }

  emit(event: string, ...args: unknown[]): this {
    this.emitted.push({ event, args });
    return this;
  }

  off(): this {
    this.listeners.clear();
    return this;
  }

  // Like socket.io-client: the own disconnect is reported to the listeners at once.
  disconnect(): this {
    this.disconnected += 1;
    this.fire("disconnect", "io client disconnect");
    return this;
  }

  fire(event: string, ...args: unknown[]): void {
    for (const listener of [...(this.listeners.get(event) ?? [])]) listener(...args);
  }

  chunks(): { body: Int16Array; isLast: boolean }[] {
    return this.emitted.filter((e) => e.event === "audio:chunk").map((e) => e.args[0] as { body: Int16Array; isLast: boolean });
  }
}

export class FakeTrack {
  stopped = 0;
  stop(): void {
    this.stopped += 1;
  }
}

export function fakeStream(): MediaStream & { track: FakeTrack } {
  const track = new FakeTrack();
  return { track, getTracks: () => [track] } as unknown as MediaStream & { track: FakeTrack };
}

export class FakeCapture implements Capture {
  sampleRate = 24_000;
  kind = "audio-worklet" as const;
  stopped = 0;
  onFrame: ((frame: Int16Array) => void) | null = null;
  resume = async () => undefined;
  stop(): void {
    this.stopped += 1;
  }
  // A frame as the worklet posts it; after a stop nothing arrives.
  frame(value: number, length = 2048): void {
    if (this.stopped === 0) this.onFrame?.(new Int16Array(length).fill(value));
  }
}

export function domError(name: string): Error {
  return Object.assign(new Error(name), { name });
}

// The capture and socket ends of a session's environment: frames go in through
// `capture`, every connection made is in `sockets`.
export function fakeAudioAndSockets(): {
  capture: FakeCapture;
  sockets: FakeSocket[];
  openCapture(stream: MediaStream, onFrame: (frame: Int16Array) => void): Promise<Capture>;
  connect(url: string, options: SocketOptions): FakeSocket;
} {
  const capture = new FakeCapture();
  const sockets: FakeSocket[] = [];
  return {
    capture,
    sockets,
    openCapture: async (_stream, onFrame) => {
      capture.onFrame = onFrame;
      return capture;
    },
    connect: (url, options) => {
      const socket = new FakeSocket(url, options);
      sockets.push(socket);
      return socket;
    },
  };
}
