// Recorded audio given as Base64 (tests and demonstrations) played into a
// stream in place of the microphone.
import { closeQuietly, type AudioApi } from "./audio-api";

export function base64Bytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export async function decodeTestAudio(base64: string, audio: AudioApi): Promise<MediaStream> {
  const context = new audio.AudioContext();
  try {
    const bytes = base64Bytes(base64);
    const buffer = await context.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
    const destination = context.createMediaStreamDestination();
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(destination);
    source.onended = () => closeQuietly(context);
    source.start();
    void Promise.resolve(context.resume?.()).catch(() => undefined);
    return destination.stream;
  } catch {
    closeQuietly(context);
    // Not audio this page can play: reported like a missing microphone.
    throw Object.assign(new Error("The test audio cannot be decoded"), { name: "EncodingError" });
  }
}
