// A dictation's kept audio in front of its live microphone, as one stream: the
// kept samples play first and the live audio follows through a delay of their
// length.
import type { TakenAudio } from "../audio/kept-audio";
import { closeQuietly, stopTracks, type AudioApi } from "../audio/audio-api";

export interface CarriedSplice {
  stream: MediaStream;
  carriedMs: number;
  pause(): void;
  resume(): void;
  finish(): Promise<void>;
  close(): void;
}

export interface SpliceTime {
  sleep(ms: number): Promise<void>;
  now(): number;
}

const KEEP_AWAKE_GAIN = 1e-6;
// Past the audio clock's own end, the wall clock ends the wait: a context that
// never runs (suspended, no output device) must not hold the stop forever.
const FINISH_SLACK_MS = 2_000;

export function spliceCarriedAudio(carried: TakenAudio, live: MediaStream, audio: AudioApi, time: SpliceTime): CarriedSplice {
  const context = new audio.AudioContext({ sampleRate: carried.sampleRate });
  const seconds = carried.samples / carried.sampleRate;
  const buffer = context.createBuffer(1, Math.max(1, carried.samples), carried.sampleRate);
  const data = buffer.getChannelData(0);
  let at = 0;
  for (const chunk of carried.chunks) {
    for (let i = 0; i < chunk.length && at < data.length; i++) data[at++] = chunk[i]! / 32768;
  }
  const destination = context.createMediaStreamDestination();
  const source = context.createBufferSource();
  source.buffer = buffer;
  source.connect(destination);

  const liveGain = context.createGain();
  const delay = context.createDelay(Math.min(179.9, seconds + 1));
  delay.delayTime.value = seconds;
  context.createMediaStreamSource(live).connect(liveGain);
  liveGain.connect(delay);
  delay.connect(destination);

  const awake = context.createGain();
  awake.gain.value = KEEP_AWAKE_GAIN;
  source.connect(awake);
  delay.connect(awake);
  awake.connect(context.destination);
  source.start();
  // No page gesture starts this context: without a resume it stays suspended.
  void Promise.resolve(context.resume?.()).catch(() => undefined);

  let closed = false;
  return {
    stream: destination.stream,
    carriedMs: Math.round(seconds * 1000),
    pause: () => void Promise.resolve(context.suspend?.()).catch(() => undefined),
    resume: () => void Promise.resolve(context.resume?.()).catch(() => undefined),
    async finish() {
      liveGain.gain.value = 0;
      const target = context.currentTime + seconds + 0.3;
      const deadline = time.now() + (seconds + 0.3) * 1000 + FINISH_SLACK_MS;
      while (!closed && context.currentTime < target && time.now() < deadline) {
        const remaining = (target - context.currentTime) * 1000;
        await time.sleep(Math.min(250, remaining + 10));
      }
    },
    close() {
      if (closed) return;
      closed = true;
      try {
        source.stop();
      } catch {
        // never started or already stopped
      }
      stopTracks(live);
      closeQuietly(context);
    },
  };
}
