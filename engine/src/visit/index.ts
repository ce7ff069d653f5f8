// The visit recorder of a real page: the page's hook, microphones, audio and
// storage joined to the recorder.
import { browserAudioApi, type MediaDevicesLike, type StorageLike } from "../audio/audio-api";
import { systemClock } from "../audio/clock";
import { visit_level_meter } from "../audio/level-meter";
import { DICTATION_PROCESSING, open_microphone, storedMicrophone } from "../audio/microphones";
import type { PttSetup } from "../frame/start";
import { createSystemAudioFeed } from "./feed";
import { visit_hook } from "./hook";
import { VisitRecorder } from "./recorder";
import { spliceCarriedAudio } from "./splice";

interface VisitPage {
  localStorage?: StorageLike;
  navigator?: { language?: string; mediaDevices?: MediaDevicesLike };
}

function storageOf(page: VisitPage): StorageLike | null {
  try {
    return page.localStorage ?? null;
  } catch {
    return null;
  }
}

// The interface language the web application chose, else the browser's.
export function visitLocale(page: VisitPage): string | null {
  try {
    const chosen = storageOf(page)?.getItem("i18nextLng");
    if (typeof chosen === "string" && chosen !== "") return chosen;
  } catch {
    // no storage
  }
  const language = page.navigator?.language;
  return typeof language === "string" && language !== "" ? language : null;
}

const sleep = (ms: number) => new Promise<void>((resolve) => systemClock.setTimeout(resolve, ms));

export function visitRecorderFor(setup: PttSetup): VisitRecorder {
  const page = setup.page as unknown as VisitPage;
  const audio = browserAudioApi(setup.page);
  const media = () => page.navigator?.mediaDevices ?? null;
  const time = { sleep, now: () => systemClock.now() };
  return new VisitRecorder({
    hook: () => visit_hook(setup.page),
    emit: setup.emit,
    sleep,
    now: time.now,
    locale: () => visitLocale(page),
    openMicrophone: (deviceId, processing) =>
      open_microphone(media(), { deviceId: deviceId ?? storedMicrophone(storageOf(page)), processing }),
    openDictationMicrophone: () =>
      open_microphone(media(), { deviceId: storedMicrophone(storageOf(page)), processing: DICTATION_PROCESSING }),
    meter: (stream, onLevel) => visit_level_meter(stream, onLevel, audio, systemClock),
    splice: (carried, live) => spliceCarriedAudio(carried, live, audio, time),
    createFeed: () => createSystemAudioFeed(audio, time),
  });
}

export { VisitRecorder } from "./recorder";
export { visit_hook, visit_error_code } from "./hook";
