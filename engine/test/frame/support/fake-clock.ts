// Timers that run only when the test moves the clock on.
interface Timer {
  id: number;
  due: number;
  every: number | null;
  run: () => void;
}

const realSetImmediate = setImmediate;

// Lets every promise chain that is ready run to its end.
export async function settle(rounds = 10): Promise<void> {
  for (let i = 0; i < rounds; i++) await new Promise<void>((resolve) => realSetImmediate(resolve));
}

export class FakeClock {
  now = 0;
  private nextId = 1;
  private timers = new Map<number, Timer>();

  readonly setTimeout = (run: () => void, ms = 0): number => this.add(run, ms, null);
  readonly setInterval = (run: () => void, ms = 0): number => this.add(run, ms, ms);
  readonly clearTimeout = (id: number | undefined): void => {
    if (id !== undefined) this.timers.delete(id);
  };
  readonly clearInterval = this.clearTimeout;

  private add(run: () => void, ms: number, every: number | null): number {
    const id = this.nextId++;
    this.timers.set(id, { id, due: this.now + Math.max(0, ms), every, run });
    return id;
  }

  pending(): number {
    return this.timers.size;
  }

  // Moves the clock on by `ms`, running each timer that comes due in its turn
  // and letting the promises it starts settle before the next one.
  async advance(ms: number): Promise<void> {
    const end = this.now + ms;
    await settle();
    for (;;) {
      let next: Timer | undefined;
      for (const timer of this.timers.values()) {
        if (timer.due <= end && (!next || timer.due < next.due || (timer.due === next.due && timer.id < next.id))) next = timer;
      }
      if (!next) break;
      this.now = next.due;
      if (next.every === null) this.timers.delete(next.id);
      else next.due += Math.max(1, next.every);
      next.run();
      await settle();
    }
    this.now = end;
  }

  // Replaces the global timer functions with this clock's.
  install(): this {
    const g = globalThis as Record<string, unknown>;
    g.setTimeout = this.setTimeout;
    g.setInterval = this.setInterval;
    g.clearTimeout = this.clearTimeout;
    g.clearInterval = this.clearInterval;
    return this;
  }
}
