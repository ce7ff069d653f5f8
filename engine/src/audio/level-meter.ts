// A level reading of a live stream every 80 ms: the root mean square of the
// analyser's 1024 time-domain samples, shown as min(1, sqrt(rms / 0.25)).
import { closeQuietly, type AudioApi } from "./audio-api";
import type { Clock } from "./clock";

export const METER_INTERVAL_MS = 80;
export const METER_FFT_SIZE = 1024;

export function levelOfRms(rms: number): number {
  if (!(rms > 0)) return 0;
  return Math.min(1, Math.sqrt(rms / 0.25));
}

export function rmsOf(samples: ArrayLike<number>, scale = 1): number {
  if (samples.length === 0) return 0;
  let sum = 0;
  for (let i = 0; i < samples.length; i++) {
    const v = samples[i] / scale;
    sum += v * v;
  }
  return Math.sqrt(sum / samples.length);
}

export function visit_level_meter(
  stream: MediaStream,
  onLevel: (level: number) => void,
  audio: AudioApi,
  clock: Clock,
): () => void {
  const context = new audio.AudioContext();
  const analyser = context.createAnalyser();
  analyser.fftSize = METER_FFT_SIZE;
  const source = context.createMediaStreamSource(stream);
  source.connect(analyser);
  void Promise.resolve(context.resume?.()).catch(() => undefined);
  const buffer = new Float32Array(METER_FFT_SIZE);
  const timer = clock.setInterval(() => {
    analyser.getFloatTimeDomainData(buffer);
    onLevel(levelOfRms(rmsOf(buffer)));
  }, METER_INTERVAL_MS);
  let stopped = false;
  return () => {
    if (stopped) return;
    stopped = true;
    clock.clearInterval(timer);
    try {
      source.disconnect();
    } catch {
      // already disconnected
    }
    closeQuietly(context);
  };
}
