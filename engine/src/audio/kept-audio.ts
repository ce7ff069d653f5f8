// The audio of a dictation kept for a hand-over to a visit: up to 178 s of
// 16-bit samples; what would go beyond is cut and marked.
export const KEPT_AUDIO_SECONDS = 178;
export const DEFAULT_KEPT_RATE = 24_000;

export interface TakenAudio {
  chunks: Int16Array[];
  samples: number;
  sampleRate: number;
  truncated: boolean;
}

export class KeptAudio {
  readonly maxSeconds = KEPT_AUDIO_SECONDS;
  chunks: Int16Array[] = [];
  samples = 0;
  truncated = false;

  // Keeps a copy of the frame (the caller may reuse or transfer its buffer).
  push(frame: Int16Array, rate = DEFAULT_KEPT_RATE): void {
    const room = Math.floor(this.maxSeconds * rate) - this.samples;
    if (room <= 0) {
      if (frame.length > 0) this.truncated = true;
      return;
    }
    const kept = Math.min(room, frame.length);
    if (kept === 0) return;
    this.chunks.push(frame.slice(0, kept));
    this.samples += kept;
    if (kept < frame.length) this.truncated = true;
  }

  take(rate: number): TakenAudio {
    const taken = { chunks: this.chunks, samples: this.samples, sampleRate: rate, truncated: this.truncated };
    this.chunks = [];
    this.samples = 0;
    this.truncated = false;
    return taken;
  }
}
