// The recording level: each frame's root mean square raises a running peak,
// reported at most every 80 ms as min(1, sqrt(peak / 0.25)).
import { levelOfRms, rmsOf } from "../audio/level-meter";

export const LEVEL_INTERVAL_MS = 80;

export class LevelStep {
  private peak = 0;
  private last: number | null = null;

  // The level to report now, or null while the interval has not passed.
  step(frame: Int16Array, now: number): number | null {
    const rms = rmsOf(frame, 32768);
    if (rms > this.peak) this.peak = rms;
    if (this.last === null) this.last = now;
    if (now - this.last < LEVEL_INTERVAL_MS) return null;
    const level = levelOfRms(this.peak);
    this.peak = 0;
    this.last = now;
    return level;
  }
}
