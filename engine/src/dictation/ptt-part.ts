// The dictation side of the hook in a real page: the browser's microphone,
// audio, storage and network state joined to the commands.
import { browserAudioApi, type AudioApi, type MediaDevicesLike, type StorageLike } from "../audio/audio-api";
import { systemClock, type Clock } from "../audio/clock";
import { MicPreview } from "../audio/mic-preview";
import {
  DICTATION_PROCESSING,
  list_microphones,
  open_microphone,
  storeMicrophone,
  storedMicrophone,
} from "../audio/microphones";
import { decodeTestAudio } from "../audio/test-audio";
import { visitModeFor } from "../audio/visit-mode";
import { readAccount, type Account } from "../frame/api-client";
import { apiRequest } from "../frame/api-request";
import type { PttCommand, PttPart } from "../frame/ptt-hook";
import type { PttSetup } from "../frame/start";
import { AccountCache } from "./account";
import { open_capture } from "./capture";
import { DictationCommands } from "./commands";
import { interfaceLanguage } from "./languages";
import { DictationReport } from "../reports/dictation-report";
import { openReport, type NavigablePage } from "../reports/open-report";
import { markUnsureSetting } from "../reports/send-outcome";
import { socketIoFactory, type SocketFactory } from "./socket";
import type { HandOver } from "./session";

interface BrowserPage {
  localStorage?: StorageLike;
  navigator?: { onLine?: boolean; language?: string; mediaDevices?: MediaDevicesLike };
  __tavoDesktopVisit?: unknown;
}

// The visit recorder, when the engine has one: it runs the visit commands and
// tells which visit is recording.
export interface VisitRunner {
  run(command: PttCommand, carried?: HandOver): unknown;
  readonly recordingId: number | null;
}

export interface DictationPartOptions {
  audio?: AudioApi;
  clock?: Clock;
  connect?: SocketFactory;
  visit?: VisitRunner | null;
}

function pageStorage(page: BrowserPage): StorageLike | null {
  try {
    return page.localStorage ?? null;
  } catch {
    return null;
  }
}

function hasVisitHook(page: BrowserPage): boolean {
  try {
    const hook = page.__tavoDesktopVisit as { version?: unknown } | null | undefined;
    return typeof hook === "object" && hook !== null && hook.version === 1;
  } catch {
    return false;
  }
}

export function dictationPart(setup: PttSetup, options: DictationPartOptions = {}): PttPart {
  const page = setup.page as unknown as BrowserPage;
  const audio = options.audio ?? browserAudioApi(setup.page);
  const clock = options.clock ?? systemClock;
  const visit = options.visit ?? null;
  const media = () => page.navigator?.mediaDevices ?? null;
  const storage = () => pageStorage(page);
  const { client, config, emit } = setup;

  // The account answer must at least be an object to be an account.
  const me = async (): Promise<Account> => {
    const reply = await apiRequest(config, "/api/v2/me");
    if (!reply || typeof reply !== "object" || Array.isArray(reply)) {
      throw new Error("TAVO answered the account in an unexpected form");
    }
    return readAccount(reply);
  };

  const report = new DictationReport(client, { now: () => clock.now() });
  const account = new AccountCache({
    service: { me, templates: () => client.templates(), macros: () => client.macros(), languages: () => client.languages() },
    emit,
    now: () => clock.now(),
    interfaceLanguage: () => interfaceLanguage(storage(), page.navigator),
    visitMode: (earlyAccess) => visitModeFor({ hookPresent: hasVisitHook(page), staging: setup.staging, earlyAccess }),
    report,
  });
  const openMicrophone = () =>
    open_microphone(media(), { deviceId: storedMicrophone(storage()), processing: DICTATION_PROCESSING });
  const preview = new MicPreview({
    openMicrophone: async () => (await openMicrophone()).stream,
    onLevel: (level) => emit({ type: "micLevel", level }),
    audio,
    clock,
  });
  const commands = new DictationCommands({
    emit,
    clock,
    account,
    report,
    session: {
      socketUrl: config.socketUrl,
      socketPath: config.socketPath,
      service: { realtimeToken: () => client.realtimeToken(), route: () => client.route() },
      openCapture: (stream, onFrame) => open_capture(stream, onFrame, audio),
      connect: options.connect ?? socketIoFactory,
      online: () => page.navigator?.onLine !== false,
      clock,
    },
    editSelection: (request) => client.editSelection(request),
    markUnsure: () => markUnsureSetting(storage()),
    openReport: (visitId, guard) => openReport(setup.page as unknown as NavigablePage, clock, visitId, guard),
    setDictationStyle: (style) => client.setDictationStyle(style),
    listMicrophones: () => list_microphones(media(), storage()),
    openMicrophone,
    storeMicrophone: (id) => storeMicrophone(storage(), id),
    decodeTestAudio: (base64) => decodeTestAudio(base64, audio),
    preview,
    visitRecordingId: () => visit?.recordingId ?? null,
  });

  return {
    dictation: (command) => commands.run(command),
    visit(command) {
      if (!visit) return undefined;
      if (command.type === "visitStart") {
        preview.stop();
        const carried = command.carryFrom !== undefined ? commands.handOver(command.carryFrom) : null;
        return visit.run(command, carried ?? undefined);
      }
      return visit.run(command);
    },
    refreshAccount: (force) => commands.refreshAccount(force),
    sendMicrophones: () => commands.sendMicrophones(),
  };
}
