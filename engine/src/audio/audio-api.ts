// The browser's audio and device objects as the recording code uses them,
// passed in so that node tests can stand fakes in their place.
export interface AudioApi {
  AudioContext: new (options?: AudioContextOptions) => AudioContext;
  // Missing where the browser has no audio worklets.
  AudioWorkletNode?: new (context: BaseAudioContext, name: string, options?: AudioWorkletNodeOptions) => AudioWorkletNode;
  createObjectURL(blob: Blob): string;
  revokeObjectURL(url: string): void;
  makeBlob(parts: string[], type: string): Blob;
}

export type MediaDevicesLike = Pick<MediaDevices, "getUserMedia" | "enumerateDevices">;
export type StorageLike = Pick<Storage, "getItem" | "setItem" | "removeItem">;

interface BrowserGlobals {
  AudioContext?: AudioApi["AudioContext"];
  webkitAudioContext?: AudioApi["AudioContext"];
  AudioWorkletNode?: AudioApi["AudioWorkletNode"];
  URL: typeof URL;
  Blob: typeof Blob;
}

export function browserAudioApi(scope: unknown): AudioApi {
  const g = scope as BrowserGlobals;
  const context = g.AudioContext ?? g.webkitAudioContext;
  return {
    AudioContext:
      context ??
      (class {
        constructor() {
          throw new Error("no AudioContext in this page");
        }
      } as unknown as AudioApi["AudioContext"]),
    AudioWorkletNode: g.AudioWorkletNode,
    createObjectURL: (blob) => g.URL.createObjectURL(blob),
    revokeObjectURL: (url) => g.URL.revokeObjectURL(url),
    makeBlob: (parts, type) => new g.Blob(parts, { type }),
  };
}

// Stops every track of a stream; a stream already gone is fine.
export function stopTracks(stream: MediaStream | null | undefined): void {
  if (!stream) return;
  try {
    for (const track of stream.getTracks()) track.stop();
  } catch {
    // nothing left to release
  }
}

export function closeQuietly(context: BaseAudioContext & { close?(): Promise<void> }): void {
  try {
    Promise.resolve(context.close?.()).catch(() => undefined);
  } catch {
    // already closed
  }
}
