// Microphone capture at 24 kHz on the audio rendering thread: a "pcm-capture"
// worklet posts 2048-sample frames of 16-bit samples (their buffers moved, not
// copied); where worklets are missing or cannot load, a script processor does
// the same work on the page's thread. Both keep the output at a level of
// +-1e-6 so that the device keeps driving the context's clock.
import { closeQuietly, type AudioApi } from "../audio/audio-api";
import { floatToPcm16, toPcm16 } from "../audio/pcm";

export const CAPTURE_RATE = 24_000;
export const WORKLET_FRAME = 2048;
export const FALLBACK_BUFFER = 8192;
export const KEEP_AWAKE_LEVEL = 1e-6;
export const WORKLET_NAME = "pcm-capture";

export type CaptureKind = "audio-worklet" | "script-processor";

export interface Capture {
  sampleRate: number;
  kind: CaptureKind;
  resume(): Promise<void>;
  stop(): void;
}

export const WORKLET_SOURCE = `const toPcm16 = (${floatToPcm16.toString()});
class PcmCapture extends AudioWorkletProcessor {
  constructor() {
    super();
    this.frame = new Int16Array(${WORKLET_FRAME});
    this.filled = 0;
    this.sign = 1;
  }
  process(inputs, outputs) {
    const input = inputs[0] && inputs[0][0];
    if (input) {
      for (let i = 0; i < input.length; i++) {
        this.frame[this.filled++] = toPcm16(input[i]);
        if (this.filled === ${WORKLET_FRAME}) {
          const full = this.frame;
          this.port.postMessage(full.buffer, [full.buffer]);
          this.frame = new Int16Array(${WORKLET_FRAME});
          this.filled = 0;
        }
      }
    }
    const output = outputs[0] && outputs[0][0];
    if (output) {
      for (let i = 0; i < output.length; i++) {
        output[i] = this.sign * ${KEEP_AWAKE_LEVEL};
        this.sign = -this.sign;
      }
    }
    return true;
  }
}
registerProcessor(${JSON.stringify(WORKLET_NAME)}, PcmCapture);
`;

async function workletNode(context: AudioContext, audio: AudioApi): Promise<AudioWorkletNode | null> {
  if (!context.audioWorklet || !audio.AudioWorkletNode) return null;
  let url: string | null = null;
  try {
    url = audio.createObjectURL(audio.makeBlob([WORKLET_SOURCE], "application/javascript"));
    await context.audioWorklet.addModule(url);
    return new audio.AudioWorkletNode(context, WORKLET_NAME, {
      numberOfInputs: 1,
      numberOfOutputs: 1,
      outputChannelCount: [1],
      channelCount: 1,
      channelCountMode: "explicit",
    });
  } catch {
    // a page policy that forbids blob: scripts, or a failed module
    return null;
  } finally {
    if (url !== null) {
      try {
        audio.revokeObjectURL(url);
      } catch {
        // nothing to release
      }
    }
  }
}

export async function open_capture(
  stream: MediaStream,
  onFrame: (frame: Int16Array) => void,
  audio: AudioApi,
): Promise<Capture> {
  const context = new audio.AudioContext({ sampleRate: CAPTURE_RATE });
  let stopped = false;
  let source: MediaStreamAudioSourceNode;
  try {
    source = context.createMediaStreamSource(stream);
  } catch (error) {
    closeQuietly(context);
    throw error;
  }
  const deliver = (frame: Int16Array) => {
    if (!stopped) onFrame(frame);
  };

  let node: AudioNode;
  let kind: CaptureKind;
  const worklet = await workletNode(context, audio);
  if (worklet) {
    worklet.port.onmessage = (event: MessageEvent) => {
      const data: unknown = event.data;
      if (data instanceof ArrayBuffer) deliver(new Int16Array(data));
    };
    node = worklet;
    kind = "audio-worklet";
  } else {
    const processor = context.createScriptProcessor(FALLBACK_BUFFER, 1, 1);
    let sign = 1;
    processor.onaudioprocess = (event: AudioProcessingEvent) => {
      const output = event.outputBuffer.getChannelData(0);
      for (let i = 0; i < output.length; i++) {
        output[i] = sign * KEEP_AWAKE_LEVEL;
        sign = -sign;
      }
      deliver(toPcm16(event.inputBuffer.getChannelData(0)));
    };
    node = processor;
    kind = "script-processor";
  }
  source.connect(node);
  node.connect(context.destination);
  // Never awaited here: a context without a running capture may never settle.
  void Promise.resolve(context.resume?.()).catch(() => undefined);

  return {
    sampleRate: context.sampleRate,
    kind,
    resume: () => Promise.resolve(context.resume?.()),
    stop() {
      if (stopped) return;
      stopped = true;
      try {
        source.disconnect();
        node.disconnect();
      } catch {
        // already disconnected
      }
      if (worklet) worklet.port.onmessage = null;
      else (node as ScriptProcessorNode).onaudioprocess = null;
      closeQuietly(context);
    },
  };
}
