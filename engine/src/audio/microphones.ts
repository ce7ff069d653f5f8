// The microphone list, the stored choice and opening a microphone, shared by
// dictation and visits.
import type { MediaDevicesLike, StorageLike } from "./audio-api";

export const MICROPHONE_KEY = "tavo.recordingMicrophone";

export interface Microphone {
  id: string;
  label: string;
}

export interface MicrophoneList {
  microphones: Microphone[];
  microphone: string | null;
  defaultLabel: string | null;
}

export interface AudioProcessing {
  channelCount: number;
  echoCancellation: boolean;
  noiseSuppression: boolean;
  autoGainControl: boolean;
}

export const DICTATION_PROCESSING: AudioProcessing = Object.freeze({
  channelCount: 1,
  echoCancellation: true,
  noiseSuppression: true,
  autoGainControl: true,
});

const PSEUDO_DEVICES = new Set(["default", "communications"]);
// The chosen device cannot be had; the default one is tried instead.
const FALLBACK_ERRORS = new Set(["OverconstrainedError", "NotFoundError", "DevicesNotFoundError", "NotReadableError"]);

export function storedMicrophone(storage: StorageLike | null | undefined): string | null {
  try {
    const value = storage?.getItem(MICROPHONE_KEY);
    return typeof value === "string" && value !== "" ? value : null;
  } catch {
    return null;
  }
}

export function storeMicrophone(storage: StorageLike | null | undefined, id: string | null): void {
  try {
    if (id) storage?.setItem(MICROPHONE_KEY, id);
    else storage?.removeItem(MICROPHONE_KEY);
  } catch {
    // a page without storage keeps no choice
  }
}

function defaultLabelOf(label: string): string {
  return label.replace(/^\s*default\s*-\s*/i, "").trim();
}

export async function list_microphones(
  media: MediaDevicesLike | null | undefined,
  storage: StorageLike | null | undefined,
): Promise<MicrophoneList> {
  let devices: MediaDeviceInfo[] = [];
  try {
    const listed = await media?.enumerateDevices();
    if (Array.isArray(listed)) devices = listed;
  } catch {
    devices = [];
  }
  const inputs = devices.filter((d) => d && d.kind === "audioinput");
  const microphones: Microphone[] = [];
  for (const device of inputs) {
    const id = typeof device.deviceId === "string" ? device.deviceId : "";
    if (id === "" || PSEUDO_DEVICES.has(id)) continue;
    const label = typeof device.label === "string" ? device.label.trim() : "";
    microphones.push({ id, label: label || `Microphone ${microphones.length + 1}` });
  }
  const fallbackDefault = inputs.find((d) => d.deviceId === "default");
  const named = fallbackDefault && typeof fallbackDefault.label === "string" ? defaultLabelOf(fallbackDefault.label) : "";
  return {
    microphones,
    microphone: storedMicrophone(storage),
    defaultLabel: named || microphones[0]?.label || null,
  };
}

function errorName(error: unknown): string {
  return error && typeof error === "object" && typeof (error as { name?: unknown }).name === "string"
    ? (error as { name: string }).name
    : "";
}

export async function open_microphone(
  media: MediaDevicesLike | null | undefined,
  options: { deviceId: string | null; processing: AudioProcessing },
): Promise<{ stream: MediaStream; fellBack: boolean }> {
  if (!media) throw Object.assign(new Error("This page cannot record audio"), { name: "NotFoundError" });
  const { deviceId, processing } = options;
  const audio: MediaTrackConstraints = { ...processing };
  if (deviceId) audio.deviceId = PSEUDO_DEVICES.has(deviceId) ? { ideal: deviceId } : { exact: deviceId };
  try {
    return { stream: await media.getUserMedia({ audio }), fellBack: false };
  } catch (error) {
    if (!deviceId || !FALLBACK_ERRORS.has(errorName(error))) throw error;
    return { stream: await media.getUserMedia({ audio: { ...processing } }), fellBack: true };
  }
}

export { errorName };
