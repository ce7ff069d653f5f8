// The computer's playback audio of a virtual visit, as the native side sends it
// in 100 ms chunks of 16-bit samples, played on the audio clock into the
// visit's recording beside the microphone.
import { closeQuietly, stopTracks, type AudioApi } from "../audio/audio-api";
import type { SystemAudioFeed } from "./recorder";

const KEEP_AWAKE_GAIN = 1e-6;
// A chunk less than this ahead of the clock finds the queue run dry: the feed
// starts again with a lead, so the chunks after it join without gaps.
export const MIN_AHEAD_S = 0.02;
export const RESTART_LEAD_S = 0.25;
const FINISH_AT_MOST_S = 1;
// Past the audio clock's own end, the wall clock ends the wait: a context that
// stalls (suspended, no output device) must not hold the stop forever.
const FINISH_SLACK_MS = 2_000;

export interface FeedTime {
  sleep(ms: number): Promise<void>;
  now(): number;
}

// Base64 of little-endian 16-bit samples to values in -1..1; null when the
// text is not Base64. An odd last byte is ignored.
export function decode_pcm16(pcm: string, decode: (text: string) => string = atob): Float32Array | null {
  let bytes: string;
  try {
    bytes = decode(pcm);
  } catch {
    return null;
  }
  const out = new Float32Array(bytes.length >> 1);
  for (let i = 0; i < out.length; i++) {
    const u = bytes.charCodeAt(2 * i) | (bytes.charCodeAt(2 * i + 1) << 8);
    out[i] = (u >= 0x8000 ? u - 0x10000 : u) / 32768;
  }
  return out;
}

export function createSystemAudioFeed(audio: AudioApi, time: FeedTime): SystemAudioFeed {
  const context = new audio.AudioContext();
  const out = context.createMediaStreamDestination();
  out.channelCount = 1;
  out.channelCountMode = "explicit";
  const awake = context.createGain();
  awake.gain.value = KEEP_AWAKE_GAIN;
  awake.connect(context.destination);
  void Promise.resolve(context.resume?.()).catch(() => undefined);

  let next = 0;
  let closed = false;
  let ended = false;
  let mic: MediaStream | null = null;

  return {
    push(rate: number, pcm: string) {
      if (closed || ended || !(rate > 0)) return;
      const samples = decode_pcm16(pcm);
      if (!samples || samples.length === 0) return;
      let buffer: AudioBuffer;
      try {
        // The engine refuses rates it cannot play (below 3,000 Hz): the chunk is dropped.
        buffer = context.createBuffer(1, samples.length, rate);
        buffer.getChannelData(0).set(samples);
      } catch {
        return;
      }
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(out);
      source.connect(awake);
      const now = context.currentTime;
      const start = next >= now + MIN_AHEAD_S ? next : now + RESTART_LEAD_S;
      source.start(start);
      next = start + samples.length / rate;
    },
    end() {
      ended = true;
    },
    mix(stream: MediaStream) {
      mic = stream;
      const source = context.createMediaStreamSource(stream);
      source.connect(out);
      source.connect(awake);
      return out.stream;
    },
    async finish() {
      ended = true;
      const target = Math.min(next, context.currentTime + FINISH_AT_MOST_S);
      const deadline = time.now() + Math.max(0, target - context.currentTime) * 1000 + FINISH_SLACK_MS;
      while (!closed && context.currentTime < target && time.now() < deadline) {
        const remaining = (target - context.currentTime) * 1000;
        await time.sleep(Math.min(100, remaining + 10));
      }
    },
    close() {
      if (closed) return;
      closed = true;
      stopTracks(mic);
      stopTracks(out.stream);
      closeQuietly(context);
    },
  };
}
