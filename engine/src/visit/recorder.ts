// The engine's visit recorder: every visit command of the native side, run
// through the web application's visit hook and reported back as visit events.
// A stop's upload and note polling, and a start's awaits, belong to the
// generation they began in; a newer start or a discard ends them.
import { stopTracks } from "../audio/audio-api";
import type { AudioProcessing } from "../audio/microphones";
import type { EmitPttEvent, PttCommand } from "../frame/ptt-hook";
import type { HandOver } from "../dictation/session";
import {
  readNote,
  readSetup,
  readStart,
  readUpload,
  visit_error_code,
  type CaptureId,
  type VisitHook,
} from "./hook";
import type { CarriedSplice } from "./splice";

export const UPLOAD_POLL_MS = 1_000;
export const UNKNOWN_UPLOADS_ALLOWED = 30;
export const NOTE_POLL_MS = 2_000;
export const NOTE_PATIENCE_MS = 1_200_000;
// A hook's `start` or `setup` that never settles fails after this, so the
// command queue behind it goes on.
export const HOOK_SETTLE_MS = 20_000;

export const VIRTUAL_PROCESSING: AudioProcessing = Object.freeze({
  channelCount: 1, echoCancellation: false, noiseSuppression: true, autoGainControl: false,
});
export const PHONE_PROCESSING: AudioProcessing = Object.freeze({
  channelCount: 1, echoCancellation: false, noiseSuppression: true, autoGainControl: true,
});

type VisitType = "inPerson" | "virtual" | "phone";

// Plays the playback-audio chunks of a virtual visit into its recording
// (feed.ts); without a feed factory a virtual visit records its microphone
// alone.
export interface SystemAudioFeed {
  push(rate: number, pcm: string): void;
  end(): void;
  mix(stream: MediaStream): MediaStream;
  finish(): Promise<void>;
  close(): void;
}

export interface VisitRecorderDeps {
  hook(): VisitHook | null;
  emit: EmitPttEvent;
  sleep(ms: number): Promise<void>;
  now(): number;
  locale(): string | null;
  openMicrophone(deviceId: string | null, processing: AudioProcessing): Promise<{ stream: MediaStream; fellBack: boolean }>;
  openDictationMicrophone(): Promise<{ stream: MediaStream; fellBack: boolean }>;
  meter(stream: MediaStream, onLevel: (level: number) => void): () => void;
  splice(carried: HandOver, live: MediaStream): CarriedSplice;
  createFeed?: () => SystemAudioFeed;
}

interface Recording {
  id: number;
  capture: CaptureId;
  stream: MediaStream | null;
  // The microphone the engine opened or was handed, released with the recording.
  opened: MediaStream | null;
  stopMeter: () => void;
  paused: boolean;
  splice: CarriedSplice | null;
  feed: SystemAudioFeed | null;
}

class Superseded extends Error {}
class NeverSettled extends Error {}

function idOf(command: PttCommand): number | null {
  return typeof command.id === "number" && Number.isSafeInteger(command.id) && command.id >= 0 ? command.id : null;
}

export class VisitRecorder {
  recording: Recording | null = null;
  feed: { id: number; feed: SystemAudioFeed } | null = null;
  generation = 0;

  constructor(private readonly deps: VisitRecorderDeps) {}

  get recordingId(): number | null {
    return this.recording?.id ?? null;
  }

  async run(command: PttCommand, carried?: HandOver): Promise<void> {
    const { deps } = this;
    const id = idOf(command);
    if (command.type === "visitSystemAudio") {
      if (this.feed && id !== null && this.feed.id === id && typeof command.rate === "number" && typeof command.pcm === "string") {
        this.feed.feed.push(command.rate, command.pcm);
      }
      return;
    }
    if (command.type === "visitSystemAudioEnd") {
      if (this.feed && id !== null && this.feed.id === id) this.feed.feed.end();
      return;
    }
    const hook = deps.hook();
    if (!hook) {
      if (carried) stopTracks(carried.stream);
      if (command.type === "visitSetup") deps.emit({ type: "visitSetup", available: false });
      else deps.emit({ type: "visitError", id, code: "unavailable" });
      return;
    }
    switch (command.type) {
      case "visitSetup": return this.setup(hook);
      case "visitMicrophone": {
        const microphone = typeof command.microphone === "string" ? command.microphone : null;
        await hook.setMicrophone(microphone);
        return;
      }
      case "visitNoteLanguage": {
        const noteLanguage = command.noteLanguage;
        if (typeof noteLanguage !== "number" || !Number.isSafeInteger(noteLanguage)) return;
        let ok = false;
        try {
          ok = (await hook.setNoteLanguage(noteLanguage)) === true;
        } catch {
          ok = false;
        }
        deps.emit({ type: "visitNoteLanguage", ok, noteLanguage });
        return;
      }
      case "visitStart": if (id !== null) await this.start(hook, id, command, carried); return;
      case "visitPause": if (id !== null) this.pause(hook, id); return;
      case "visitResume": if (id !== null) this.resume(hook, id); return;
      case "visitStop": if (id !== null) await this.stop(hook, id, command); return;
      case "visitDiscard": if (id !== null) await this.discard(hook, id); return;
      default: return;
    }
  }

  // Waits for a hook promise at most HOOK_SETTLE_MS.
  private async settled<T>(work: unknown, late?: (value: unknown) => void): Promise<T> {
    let done = false;
    const answer = Promise.resolve(work).then(
      (value) => {
        if (done && late) late(value);
        done = true;
        return { value: value as T };
      },
      (error: unknown) => {
        done = true;
        throw error;
      },
    );
    const bound = this.deps.sleep(HOOK_SETTLE_MS).then(() => {
      if (!done) {
        done = true;
        throw new NeverSettled("The visit recorder did not answer");
      }
      return null;
    });
    const first = await Promise.race([answer, bound]);
    if (!first) throw new NeverSettled("The visit recorder did not answer");
    return first.value;
  }

  private async setup(hook: VisitHook): Promise<void> {
    const { deps } = this;
    let fields: Record<string, unknown>;
    try {
      fields = readSetup(await this.settled(hook.setup()));
    } catch {
      deps.emit({ type: "visitSetup", available: true, signedIn: false });
      return;
    }
    const present = Object.fromEntries(Object.entries(fields).filter(([, v]) => v !== undefined));
    deps.emit({ ...present, type: "visitSetup", available: true, locale: deps.locale() });
  }

  private async start(hook: VisitHook, id: number, command: PttCommand, carried?: HandOver): Promise<void> {
    const { deps } = this;
    this.generation += 1;
    const mine = this.generation;
    if (this.recording) {
      if (carried) stopTracks(carried.stream);
      deps.emit({ type: "visitError", id, code: "busy" });
      return;
    }
    deps.emit({ type: "visitState", id, phase: "starting" });
    const audio = command.audio;
    const type: VisitType = audio === "virtual" || audio === "phone" ? audio : "inPerson";
    this.dropFeed();
    const feed = command.system === true && type === "virtual" && deps.createFeed ? deps.createFeed() : null;
    if (feed) this.feed = { id, feed };
    const microphone = typeof command.microphone === "string" ? command.microphone : null;

    let opened: MediaStream | null = null;
    let splice: CarriedSplice | null = null;
    let capture: CaptureId | null = null;
    let fellBack = false;
    let stopMeter: (() => void) | null = null;
    const check = () => {
      if (this.generation !== mine) throw new Superseded();
    };
    try {
      let live: MediaStream | null = null;
      if (carried) {
        live = carried.stream;
        if (!live) {
          const got = await deps.openDictationMicrophone();
          opened = got.stream;
          live = got.stream;
          check();
        } else {
          opened = live;
        }
        if (carried.samples > 0) splice = deps.splice(carried, live);
      } else if (type !== "inPerson") {
        const got = await deps.openMicrophone(microphone, type === "virtual" ? VIRTUAL_PROCESSING : PHONE_PROCESSING);
        opened = got.stream;
        live = got.stream;
        fellBack = got.fellBack;
        check();
      }
      const own = splice ? splice.stream : live;
      const recorded = feed && own ? feed.mix(own) : own;
      const options: { microphone: string | null; stream?: MediaStream } = { microphone };
      if (recorded) options.stream = recorded;
      // A capture that comes after the bound belongs to nobody: it is let go.
      const result = readStart(
        await this.settled(hook.start(options), (late) => {
          try {
            const lateCapture = readStart(late);
            void Promise.resolve(hook.discard(lateCapture.id)).catch(() => undefined);
            stopTracks(lateCapture.stream);
          } catch {
            // nothing to let go
          }
        }),
      );
      capture = result.id;
      check();
      const metered = feed && recorded ? recorded : live ?? result.stream;
      stopMeter = metered ? deps.meter(metered, (level) => deps.emit({ type: "level", id, level })) : () => undefined;
      this.recording = { id, capture, stream: result.stream ?? recorded, opened, stopMeter, paused: false, splice, feed };
      const event: Record<string, unknown> = { type: "visitState", id, phase: "recording", fellBack: result.fellBack || fellBack };
      if (carried) {
        event.carriedMs = Math.round((carried.samples / carried.sampleRate) * 1000);
        event.carryTruncated = carried.truncated;
      }
      deps.emit(event as { type: string });
    } catch (error) {
      stopMeter?.();
      splice?.close();
      stopTracks(opened);
      if (feed) {
        feed.close();
        if (this.feed?.feed === feed) this.feed = null;
      }
      if (error instanceof Superseded) {
        // A discard (or a newer start) came while the hook was being asked.
        if (capture !== null) await Promise.resolve(hook.discard(capture)).catch(() => undefined);
        deps.emit({ type: "visitState", id, phase: "discarded" });
        return;
      }
      deps.emit({ type: "visitError", id, code: visit_error_code(error) });
    }
  }

  private pause(hook: VisitHook, id: number): void {
    const r = this.recording;
    if (r && r.id === id && !r.paused) {
      r.paused = true;
      void Promise.resolve(hook.pause(r.capture)).catch(() => undefined);
      r.splice?.pause();
    }
    this.deps.emit({ type: "visitState", id, phase: "paused" });
  }

  private resume(hook: VisitHook, id: number): void {
    const r = this.recording;
    if (r && r.id === id && r.paused) {
      r.paused = false;
      r.splice?.resume();
      void Promise.resolve(hook.resume(r.capture)).catch(() => undefined);
    }
    this.deps.emit({ type: "visitState", id, phase: "recording" });
  }

  private dropFeed(belongingTo?: number): void {
    if (!this.feed) return;
    if (belongingTo !== undefined && this.feed.id !== belongingTo) {
      this.feed = null;
      return;
    }
    this.feed.feed.close();
    this.feed = null;
  }

  private release(r: Recording): void {
    stopTracks(r.stream);
    if (r.opened !== r.stream) stopTracks(r.opened);
    r.splice?.close();
    this.dropFeed(r.id);
  }

  private async stop(hook: VisitHook, id: number, command: PttCommand): Promise<void> {
    const { deps } = this;
    const r = this.recording;
    if (!r || r.id !== id) return;
    this.recording = null;
    r.stopMeter();
    deps.emit({ type: "visitState", id, phase: "saving" });
    try {
      if (r.splice) {
        if (r.paused) {
          r.splice.resume();
          await hook.resume(r.capture);
        }
        await r.splice.finish();
      }
      if (r.feed) await r.feed.finish();
      const options: { template: unknown; consent: unknown; examination?: "Virtual" } = {
        template: command.template,
        consent: command.consent,
      };
      if (command.examination === "Virtual") options.examination = "Virtual";
      await hook.stop(r.capture, options);
    } catch (error) {
      this.release(r);
      deps.emit({ type: "visitError", id, code: visit_error_code(error) });
      return;
    }
    this.release(r);
    const mine = this.generation;
    const current = () => this.generation === mine;

    let visitId: string | undefined;
    let unknowns = 0;
    let shown = "";
    for (;;) {
      let status;
      try {
        status = readUpload(hook.upload(r.capture));
      } catch {
        status = { state: "unknown" } as const;
      }
      if (status.state === "done") {
        visitId = status.visitId;
        break;
      }
      unknowns = status.state === "unknown" ? unknowns + 1 : 0;
      if (unknowns > UNKNOWN_UPLOADS_ALLOWED || (status.state === "failed" && status.retrying !== true)) {
        deps.emit({ type: "visitError", id, code: "upload" });
        return;
      }
      const phase = status.state === "failed" ? "waiting" : "uploading";
      if (phase !== shown) {
        shown = phase;
        deps.emit({ type: "visitState", id, phase });
      }
      await deps.sleep(UPLOAD_POLL_MS);
      if (!current()) return;
    }
    if (!visitId) {
      deps.emit({ type: "visitError", id, code: "upload" });
      return;
    }
    deps.emit({ type: "visitState", id, phase: "writing", visitId });

    const began = deps.now();
    for (;;) {
      await deps.sleep(NOTE_POLL_MS);
      if (!current()) return;
      let note;
      try {
        note = readNote(await hook.note(visitId));
      } catch {
        if (deps.now() - began > NOTE_PATIENCE_MS) break;
        continue;
      }
      if (!current()) return;
      if (note.failed === true) {
        deps.emit({ type: "visitError", id, code: "note", visitId });
        return;
      }
      if (note.ready === true) {
        deps.emit({ type: "visitNote", id, visitId, verifyCount: note.verifyCount ?? 0, text: note.text, title: note.title });
        return;
      }
      if (deps.now() - began > NOTE_PATIENCE_MS) break;
    }
    deps.emit({ type: "visitError", id, code: "slow", visitId });
  }

  private async discard(hook: VisitHook, id: number): Promise<void> {
    this.generation += 1;
    const r = this.recording;
    if (!r || r.id !== id) return;
    this.recording = null;
    r.stopMeter();
    this.release(r);
    await Promise.resolve(hook.discard(r.capture)).catch(() => undefined);
    this.deps.emit({ type: "visitState", id, phase: "discarded" });
  }
}
