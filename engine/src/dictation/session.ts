// One dictation: the microphone, streamed to the service's real-time
// transcription over its own Socket.IO connection, until a stop brings the
// transcript back. It finishes with a transcript or fails with a code, once.
import { stopTracks } from "../audio/audio-api";
import type { Clock } from "../audio/clock";
import { KeptAudio, type TakenAudio } from "../audio/kept-audio";
import type { Capture } from "./capture";
import { DictationError, microphoneFailure, type SessionFailure } from "./errors";
import { LevelStep } from "./level";
import { PcmAccumulator } from "./pcm-accumulator";
import { finalSegments, joinTranscript, mergeSegments } from "./segments";
import type { SocketFactory, SocketLike, SocketOptions } from "./socket";

export const PRE_READY_SECONDS = 10;
export const LENGTH_CAP_MS = 600_000;
export const FINISH_WAIT_MS = 22_000;
export const EARLY_END_WAIT_MS = 3_000;
export const NOT_READY_WAIT_MS = 26_000;

export interface SessionHandlers {
  onListening(): void;
  onLevel(level: number): void;
  onCap(): void;
}

export interface SessionService {
  realtimeToken(): Promise<string>;
  // null when the configuration does not route.
  route(): Promise<{ path: string; reservationId: string } | null>;
}

export interface SessionDeps {
  socketUrl: string;
  socketPath: string;
  service: SessionService;
  openMicrophone(): Promise<MediaStream>;
  openCapture(stream: MediaStream, onFrame: (frame: Int16Array) => void): Promise<Capture>;
  connect: SocketFactory;
  online(): boolean;
  clock: Clock;
  handlers: SessionHandlers;
  email: string;
  language: string | Promise<string>;
}

export interface HandOver extends TakenAudio {
  stream: MediaStream | null;
}

const WORDS_FOR_ENGLISH = "eng";

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

export class DictationSession {
  readonly completion: Promise<string>;
  // The language the session was started with, once known; "eng" until then.
  language = WORDS_FOR_ENGLISH;

  private resolve!: (transcript: string) => void;
  private reject!: (error: DictationError) => void;

  private socket: SocketLike | null = null;
  private stream: MediaStream | null = null;
  private capture: Capture | null = null;
  private readonly accumulator = new PcmAccumulator();
  private preReady: { chunks: Int16Array[]; samples: number } | null = { chunks: [], samples: 0 };
  private segments: string[] = [];
  private readonly kept = new KeptAudio();
  private readonly level = new LevelStep();

  private stopping = false;
  private serverEndedEarly = false;
  private finished = false;
  private listening = false;
  private paused = false;
  private connected = false;
  private lastSent = false;

  private finishTimer: unknown = null;
  private deadlineTimer: unknown = null;
  private capTimer: unknown = null;
  private capLeft = LENGTH_CAP_MS;
  private capArmedAt = 0;

  constructor(private readonly deps: SessionDeps) {
    this.completion = new Promise<string>((resolve, reject) => {
      this.resolve = resolve;
      this.reject = reject;
    });
    // The owner decides what a failure means; an unobserved one is no error.
    this.completion.catch(() => undefined);
  }

  get isFinished(): boolean {
    return this.finished;
  }

  get sampleRate(): number {
    return this.capture?.sampleRate ?? 24_000;
  }

  finalSegments(): string[] {
    return finalSegments(this.segments);
  }

  async start(): Promise<void> {
    const { deps } = this;
    if (!deps.online()) return this.fail("offline");

    let stream: MediaStream;
    try {
      stream = await deps.openMicrophone();
    } catch (error) {
      return this.fail(microphoneFailure(error));
    }
    if (this.finished || this.stopping) {
      // Cancelled, or stopped before any audio came: nothing to record.
      stopTracks(stream);
      if (this.finished) return undefined;
    } else {
      this.stream = stream;
      try {
        const capture = await deps.openCapture(stream, (frame) => this.onFrame(frame));
        if (this.finished || this.stopping) {
          capture.stop();
          stopTracks(stream);
          if (this.finished) return undefined;
        } else {
          this.capture = capture;
        }
      } catch (error) {
        return this.fail(microphoneFailure(error));
      }
    }

    let token: string;
    try {
      token = await deps.service.realtimeToken();
      if (typeof token !== "string" || token === "") throw new Error("no token");
    } catch {
      return this.fail("signed-out");
    }
    if (this.finished) return undefined;

    let route: { path: string; reservationId: string } | null;
    try {
      route = await deps.service.route();
    } catch {
      return this.fail("connection");
    }
    if (this.finished) return undefined;

    let language: string;
    try {
      language = await deps.language;
    } catch {
      language = WORDS_FOR_ENGLISH;
    }
    if (this.finished) return undefined;
    this.language = typeof language === "string" && language !== "" ? language : WORDS_FOR_ENGLISH;

    this.openSocket(token, route);
    return undefined;
  }

  private openSocket(token: string, route: { path: string; reservationId: string } | null): void {
    const auth: SocketOptions["auth"] = { nativeSessionToken: token };
    if (route) auth.reservationId = route.reservationId;
    let socket: SocketLike;
    try {
      socket = this.deps.connect(this.deps.socketUrl, {
        path: route ? route.path : this.deps.socketPath,
        withCredentials: true,
        reconnection: false,
        forceNew: true,
        auth,
      });
    } catch {
      this.fail("connection");
      return;
    }
    this.socket = socket;
    const mine = (listener: (...args: unknown[]) => void) => (...args: unknown[]) => {
      if (this.socket === socket && !this.finished) listener(...args);
    };
    socket.on("connect", mine(() => this.onConnect()));
    socket.on("provider:ready", mine(() => this.onProviderReady()));
    socket.on("transcript:completed", mine((payload) => this.onCompleted(payload)));
    socket.on("transcript:end", mine((payload) => this.onEnd(payload)));
    for (const event of ["connect_error", "error", "provider:unavailable", "disconnect"]) {
      socket.on(event, mine(() => this.onLost()));
    }
  }

  private onConnect(): void {
    // A second connect is a connection that was lost and came back.
    if (this.connected) return this.onLost();
    this.connected = true;
    const start: Record<string, unknown> = { inputLanguage: this.language };
    if (this.deps.email) start.userEmail = this.deps.email;
    start.transcriptionProvider = this.language === "eng" ? "deepgram" : "openai";
    start.postProcessing = false;
    this.socket?.emit("audio:start", start);
    return undefined;
  }

  private onProviderReady(): void {
    if (this.listening) return;
    this.listening = true;
    const buffered = this.preReady;
    this.preReady = null;
    for (const chunk of buffered?.chunks ?? []) this.toAccumulator(chunk);
    if (this.stopping) {
      this.sendLast();
      this.armFinishWait();
      return;
    }
    this.deps.handlers.onListening();
    if (!this.paused) this.armCap();
  }

  private onCompleted(payload: unknown): void {
    if (!isObject(payload) || typeof payload.transcription !== "string") return;
    if (payload.transcription.trim() !== "") this.segments.push(payload.transcription);
    if (this.stopping && this.serverEndedEarly && this.finishTimer !== null) this.armFinishWait();
  }

  private onEnd(payload: unknown): void {
    if (!isObject(payload) || typeof payload.rawTranscription !== "string") return;
    if (!this.stopping) {
      this.serverEndedEarly = true;
      return;
    }
    this.segments = mergeSegments(this.segments, payload.rawTranscription);
    this.finish();
  }

  private onLost(): void {
    if (this.stopping && this.finalSegments().length > 0) this.finish();
    else this.fail("connection");
  }

  private onFrame(frame: Int16Array): void {
    if (this.finished) return;
    const rate = this.sampleRate;
    if (!this.paused) this.kept.push(frame, rate);
    let samples = frame;
    if (this.paused) {
      if (!this.listening) return;
      samples = new Int16Array(frame.length);
    } else {
      const level = this.level.step(frame, this.deps.clock.now());
      if (level !== null) this.deps.handlers.onLevel(level);
    }
    if (this.preReady) {
      const buffer = this.preReady;
      buffer.chunks.push(samples);
      buffer.samples += samples.length;
      const limit = PRE_READY_SECONDS * rate;
      while (buffer.samples > limit && buffer.chunks.length > 1) buffer.samples -= buffer.chunks.shift()!.length;
      return;
    }
    this.toAccumulator(samples);
  }

  private toAccumulator(samples: Int16Array): void {
    this.accumulator.addPcm(samples);
    if (!this.accumulator.isReadyToSend || this.lastSent) return;
    this.socket?.emit("audio:chunk", { body: this.accumulator.merged(), isLast: false });
    this.accumulator.reset();
  }

  private sendLast(): void {
    if (this.lastSent) return;
    this.lastSent = true;
    this.socket?.emit("audio:chunk", { body: this.accumulator.merged(), isLast: true });
    this.accumulator.reset();
  }

  private armFinishWait(): void {
    const { clock } = this.deps;
    if (this.finishTimer !== null) clock.clearTimeout(this.finishTimer);
    this.finishTimer = clock.setTimeout(
      () => {
        this.finishTimer = null;
        this.finish();
      },
      this.serverEndedEarly ? EARLY_END_WAIT_MS : FINISH_WAIT_MS,
    );
  }

  private armCap(): void {
    const { clock } = this.deps;
    if (this.capTimer !== null) clock.clearTimeout(this.capTimer);
    this.capArmedAt = clock.now();
    this.capTimer = clock.setTimeout(() => {
      this.capTimer = null;
      this.capLeft = 0;
      if (!this.finished) this.deps.handlers.onCap();
    }, Math.max(0, this.capLeft));
  }

  private clearCap(): void {
    if (this.capTimer === null) return;
    const { clock } = this.deps;
    clock.clearTimeout(this.capTimer);
    this.capTimer = null;
    this.capLeft -= clock.now() - this.capArmedAt;
  }

  stop(): void {
    if (this.finished || this.stopping) return;
    this.stopping = true;
    this.clearCap();
    if (!this.listening) {
      // The buffered audio waits for the provider; without it no transcript can come.
      this.stopAudio();
      this.deadlineTimer = this.deps.clock.setTimeout(() => {
        this.deadlineTimer = null;
        if (this.listening) this.finish();
        else this.fail("connection");
      }, NOT_READY_WAIT_MS);
      return;
    }
    this.sendLast();
    this.stopAudio();
    this.armFinishWait();
  }

  pause(): void {
    if (this.finished || this.stopping || this.paused) return;
    this.paused = true;
    this.clearCap();
    this.deps.handlers.onLevel(0);
  }

  resume(): void {
    if (this.finished || !this.paused) return;
    this.paused = false;
    if (this.listening && !this.stopping) this.armCap();
  }

  cancel(): void {
    if (!this.finished) this.fail("connection");
  }

  // The live stream and the audio kept so far, for a visit that carries this
  // dictation on; the session ends without stopping the stream.
  handOver(): HandOver {
    const stream = this.stream;
    this.stream = null;
    const taken = this.kept.take(this.sampleRate);
    this.cancel();
    return { ...taken, stream };
  }

  private stopAudio(): void {
    this.capture?.stop();
    this.capture = null;
    stopTracks(this.stream);
    this.stream = null;
  }

  private cleanUp(): void {
    const { clock } = this.deps;
    for (const timer of [this.finishTimer, this.deadlineTimer, this.capTimer]) {
      if (timer !== null) clock.clearTimeout(timer);
    }
    this.finishTimer = this.deadlineTimer = this.capTimer = null;
    this.stopAudio();
    this.accumulator.reset();
    this.preReady = null;
    const socket = this.socket;
    this.socket = null;
    if (socket) {
      try {
        socket.off();
        socket.disconnect();
      } catch {
        // the connection is gone already
      }
    }
  }

  private finish(): void {
    if (this.finished) return;
    this.finished = true;
    const transcript = joinTranscript(this.segments);
    this.cleanUp();
    this.resolve(transcript);
  }

  private fail(code: SessionFailure): void {
    if (this.finished) return;
    this.finished = true;
    this.cleanUp();
    this.reject(new DictationError(code));
  }
}
