// 16-bit sample arrays gathered until they are worth one socket message.
export const CHUNK_BYTES = 80_000;

export class PcmAccumulator {
  private arrays: Int16Array[] = [];
  private bytes = 0;

  constructor(readonly thresholdBytes = CHUNK_BYTES) {}

  addPcm(samples: Int16Array): void {
    if (samples.length === 0) return;
    this.arrays.push(samples);
    this.bytes += samples.byteLength;
  }

  get isReadyToSend(): boolean {
    return this.bytes >= this.thresholdBytes;
  }

  get byteLength(): number {
    return this.bytes;
  }

  merged(): Int16Array {
    const out = new Int16Array(this.bytes / 2);
    let at = 0;
    for (const a of this.arrays) {
      out.set(a, at);
      at += a.length;
    }
    return out;
  }

  reset(): void {
    this.arrays = [];
    this.bytes = 0;
  }
}
