// The microphone level preview of the settings and the bar: opens the chosen
// microphone, reports "micLevel" and stops by itself after a minute.
import { stopTracks, type AudioApi } from "./audio-api";
import type { Clock } from "./clock";
import { visit_level_meter } from "./level-meter";

export const PREVIEW_LIMIT_MS = 60_000;

export interface MicPreviewDeps {
  openMicrophone(): Promise<MediaStream>;
  onLevel(level: number): void;
  audio: AudioApi;
  clock: Clock;
}

export class MicPreview {
  private generation = 0;
  private stream: MediaStream | null = null;
  private stopMeter: (() => void) | null = null;
  private limit: unknown = null;

  constructor(private readonly deps: MicPreviewDeps) {}

  get running(): boolean {
    return this.stream !== null;
  }

  async start(): Promise<void> {
    this.stop();
    const mine = this.generation;
    let stream: MediaStream;
    try {
      stream = await this.deps.openMicrophone();
    } catch {
      return;
    }
    // A newer start or a stop came while the microphone opened.
    if (mine !== this.generation) {
      stopTracks(stream);
      return;
    }
    this.stream = stream;
    try {
      this.stopMeter = visit_level_meter(stream, this.deps.onLevel, this.deps.audio, this.deps.clock);
    } catch {
      this.stop();
      return;
    }
    this.limit = this.deps.clock.setTimeout(() => {
      if (mine === this.generation) this.stop();
    }, PREVIEW_LIMIT_MS);
  }

  stop(): void {
    this.generation += 1;
    if (this.limit !== null) this.deps.clock.clearTimeout(this.limit);
    this.limit = null;
    this.stopMeter?.();
    this.stopMeter = null;
    stopTracks(this.stream);
    this.stream = null;
  }
}
