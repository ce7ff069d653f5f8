// The dictation commands of the hook: account, start and stop of a session,
// pause, style and the microphone. At most one session runs; its events carry
// the native side's session id.
import type { Clock } from "../audio/clock";
import type { MicrophoneList } from "../audio/microphones";
import { errorName } from "../audio/microphones";
import { stopTracks } from "../audio/audio-api";
import type { DictationStyle, SelectionEditReply, SelectionEditRequest } from "../frame/api-client";
import type { EmitPttEvent, PttCommand } from "../frame/ptt-hook";
import type { AccountCache } from "./account";
import { commandId, commandKind, commandLanguage, textOrNull } from "./command-fields";
import { DictationError } from "./errors";
import { isValidKind, templateName, templateRefs, templatesByKind, templatesForKind, type TemplateKind } from "./kinds";
import type { DictationReport } from "../reports/dictation-report";
import { sendDictationOutcome } from "../reports/send-outcome";
import { dictationOutcome } from "../reports/stop-outcome";
import { DictationSession, type HandOver, type SessionDeps } from "./session";

export type SessionEnv = Omit<SessionDeps, "handlers" | "email" | "language" | "openMicrophone">;

export interface DictationCommandDeps {
  emit: EmitPttEvent;
  clock: Clock;
  account: AccountCache;
  report: DictationReport;
  session: SessionEnv;
  editSelection(request: SelectionEditRequest): Promise<SelectionEditReply>;
  // The page's "mark unsure" setting (read only while verification marks are kept).
  markUnsure(): boolean;
  openReport(visitId: string, guard: unknown): void;
  setDictationStyle(style: DictationStyle): Promise<void>;
  listMicrophones(): Promise<MicrophoneList>;
  // The dictation microphone: the stored choice, else the default device.
  openMicrophone(): Promise<{ stream: MediaStream; fellBack: boolean }>;
  storeMicrophone(id: string | null): void;
  decodeTestAudio(base64: string): Promise<MediaStream>;
  preview: { start(): Promise<void>; stop(): void; readonly running: boolean };
  visitRecordingId(): number | null;
}

interface Running {
  id: number;
  session: DictationSession;
  stopped: boolean;
}

export class DictationCommands {
  running: Running | null = null;
  kind: TemplateKind | null = null;
  private pendingStop: { id: number; selection: string | null } | null = null;
  private background: Promise<boolean> = Promise.resolve(false);

  constructor(private readonly deps: DictationCommandDeps) {}

  refreshAccount(force: boolean): Promise<boolean> {
    return this.deps.account.refreshAccount(force);
  }

  async sendMicrophones(): Promise<void> {
    const list = await this.deps.listMicrophones();
    this.deps.emit({ type: "microphones", ...list });
  }

  async run(command: PttCommand): Promise<void> {
    switch (command.type) {
      case "prepare":
        await this.refreshAccount(command.force === true);
        return;
      case "start":
        await this.start(command);
        return;
      case "stop":
        await this.stop(command);
        return;
      case "cancel":
        this.cancel(command);
        return;
      case "pause":
        this.withRunning(command)?.pause();
        return;
      case "resume":
        this.withRunning(command)?.resume();
        return;
      case "setStyle":
        await this.setStyle(command.style);
        return;
      case "micList":
        await this.sendMicrophones();
        return;
      case "setMicrophone":
        await this.setMicrophone(command.microphone);
        return;
      case "micPreview":
        this.micPreview(command.on);
        return;
      case "micCheck":
        await this.micCheck();
        return;
      case "setTemplate":
        await this.setTemplate(command);
        return;
      case "newReport":
        this.deps.report.reset(null);
        return;
      case "setKind":
        this.setKind(command);
        return;
      case "openReport":
        if (typeof command.visitId === "string" && command.visitId !== "") {
          this.deps.openReport(command.visitId, command.guard ?? null);
        }
        return;
      default:
        return;
    }
  }

  private withRunning(command: PttCommand): DictationSession | null {
    const id = commandId(command);
    return id !== null && this.running?.id === id ? this.running.session : null;
  }

  private fail(id: number, code: string, extra: Record<string, unknown> = {}): void {
    if (this.pendingStop?.id === id) this.pendingStop = null;
    this.deps.emit({ type: "error", id, code, ...extra });
  }

  private async start(command: PttCommand): Promise<void> {
    const { deps } = this;
    const id = commandId(command);
    if (id === null) return;
    deps.preview.stop();
    const previous = this.running;
    this.running = null;
    previous?.session.cancel();
    deps.emit({ type: "state", id, phase: "connecting" });

    const known = deps.account.account;
    if (!known || !known.enabled) {
      await deps.account.refreshAccount(false);
      this.background = Promise.resolve(deps.account.account?.enabled ?? false);
    } else {
      this.background = deps.account.refreshAccount(false, true);
    }
    const account = deps.account.account;
    if (!account) return this.fail(id, "signed-out");
    if (!account.enabled) return this.fail(id, "no-access");

    const kind = commandKind(command.kind);
    const templateId = textOrNull(command.templateId);
    const lookUp = () => ({
      usable: templatesForKind(deps.account.templates, kind),
      template: templatesByKind(deps.account.templates, kind).find((t) => t.id === templateId) ?? null,
    });
    let found = lookUp();
    if (found.usable.length === 0 && !found.template) {
      await this.background;
      found = lookUp();
      if (found.usable.length === 0 && !found.template) return this.fail(id, "no-templates");
    }
    this.kind = kind;
    // The bar starts each dictation with the report's own template; then the
    // report goes on, so the next dictation continues it. Another template
    // starts it over.
    if (deps.report.template?.id !== found.template?.id) deps.report.reset(found.template);
    deps.emit({
      type: "session",
      id,
      template: templateName(found.template),
      templates: templateRefs(deps.account.templates),
    });

    const testAudio = command.testAudio;
    const openMicrophone = async (): Promise<MediaStream> => {
      let stream: MediaStream;
      if (typeof testAudio === "string") {
        stream = await deps.decodeTestAudio(testAudio);
      } else {
        const opened = await deps.openMicrophone();
        if (opened.fellBack) deps.emit({ type: "micFallback", id });
        stream = opened.stream;
      }
      void this.sendMicrophones().catch(() => undefined);
      return stream;
    };

    const chosen = commandLanguage(command.language);
    const language: string | Promise<string> =
      chosen ?? this.background.then(() => deps.account.account?.language ?? "eng");

    const session = new DictationSession({
      ...deps.session,
      openMicrophone,
      email: account.email,
      language,
      handlers: {
        onListening: () => deps.emit({ type: "state", id, phase: "listening" }),
        onLevel: (level) => deps.emit({ type: "level", id, level }),
        onCap: () => deps.emit({ type: "cap", id }),
      },
    });
    const running: Running = { id, session, stopped: false };
    this.running = running;
    session.completion.catch((error: unknown) => {
      if (this.running !== running) return;
      this.running = null;
      deps.emit({ type: "error", id, code: error instanceof DictationError ? error.code : "connection" });
    });
    void session.start().catch(() => session.cancel());

    const pending = this.pendingStop;
    if (pending && pending.id <= id) this.pendingStop = null;
    if (pending && pending.id === id) await this.stopRunning(running, pending.selection);
  }

  private async stop(command: PttCommand): Promise<void> {
    const id = commandId(command);
    if (id === null) return;
    const selection = textOrNull(command.selection);
    const running = this.running;
    if (!running || running.id !== id) {
      this.pendingStop = { id, selection };
      return;
    }
    await this.stopRunning(running, selection);
  }

  private async stopRunning(running: Running, selection: string | null): Promise<void> {
    const { deps } = this;
    const { id, session } = running;
    // A repeated stop gets no second outcome.
    if (running.stopped) return;
    running.stopped = true;
    deps.emit({ type: "state", id, phase: "finishing" });
    const stoppedAt = deps.clock.now();
    session.stop();
    let transcript: string;
    try {
      transcript = await session.completion;
    } catch {
      // the start's handler reports the failure
      return;
    }
    if (this.running === running) this.running = null;
    const transcriptMs = Math.round(deps.clock.now() - stoppedAt);
    await this.background;
    if (transcript === "") return this.fail(id, "nothing-heard", { transcriptMs });
    await dictationOutcome(this.outcomeDeps(), {
      id,
      transcript,
      segments: session.finalSegments(),
      selection,
      kind: this.kind,
      language: session.language,
      transcriptMs,
      sinceStop: () => Math.round(deps.clock.now() - stoppedAt),
    });
    return undefined;
  }

  private outcomeDeps() {
    const { deps } = this;
    return {
      emit: deps.emit,
      report: deps.report,
      templates: () => deps.account.templates,
      macros: () => deps.account.macros,
      editSelection: deps.editSelection,
      now: () => deps.clock.now(),
      markUnsure: deps.markUnsure,
    };
  }

  // A template chosen from the bar's list: for the next fill while a session
  // records, else at once, refilling the report when it has dictations.
  private async setTemplate(command: PttCommand): Promise<void> {
    const { deps } = this;
    if (typeof command.templateId !== "string") return;
    await deps.account.refreshAccount(false);
    const template = templatesByKind(deps.account.templates, this.kind).find((t) => t.id === command.templateId);
    if (!template) return;
    const id = commandId(command);
    const templates = templateRefs(deps.account.templates);
    if (this.running && !this.running.stopped) {
      deps.report.useTemplateNext(template);
      deps.emit({ type: "templateSet", id: this.running.id, template: templateName(template), templates });
      return;
    }
    if (deps.report.choiceFills(template)) deps.emit({ type: "state", id, phase: "filling", transcriptMs: 0 });
    try {
      const outcome = await deps.report.chooseTemplate(template);
      await sendDictationOutcome(this.outcomeDeps(), id, outcome, { fillMs: outcome.kind === "report" ? outcome.fillMs : 0 });
    } catch {
      deps.emit({ type: "error", id, code: "fill-failed" });
    }
  }

  private setKind(command: PttCommand): void {
    const { templateId } = command;
    if (!isValidKind(command.kind) || (templateId !== null && typeof templateId !== "string")) return;
    this.kind = command.kind;
    const template = templatesByKind(this.deps.account.templates, this.kind).find((t) => t.id === templateId) ?? null;
    this.deps.report.reset(template);
  }

  private cancel(command: PttCommand): void {
    const id = commandId(command);
    const running = this.running;
    if (id === null || !running || running.id !== id) return;
    this.running = null;
    running.session.cancel();
  }

  // The running dictation's stream and audio for a visit that carries it on.
  handOver(id: unknown): HandOver | null {
    const running = this.running;
    if (typeof id !== "number" || !running || running.id !== id) return null;
    this.running = null;
    return running.session.handOver();
  }

  private async setStyle(style: unknown): Promise<void> {
    if (style !== "smart" && style !== "verbatim") return;
    const { deps } = this;
    const previous = deps.report.style;
    deps.report.style = style;
    deps.emit({ type: "style", style });
    try {
      await deps.setDictationStyle(style);
    } catch {
      if (deps.report.style === style) deps.report.style = previous;
      deps.emit({ type: "style", style: previous, error: "not-saved" });
    }
  }

  private async setMicrophone(microphone: unknown): Promise<void> {
    const id = typeof microphone === "string" && microphone !== "" ? microphone : null;
    this.deps.storeMicrophone(id);
    await this.sendMicrophones();
    if (this.deps.preview.running && !this.running) await this.deps.preview.start();
  }

  private micPreview(on: unknown): void {
    const { deps } = this;
    if (on === true && !this.running && deps.visitRecordingId() === null) void deps.preview.start();
    else deps.preview.stop();
  }

  private async micCheck(): Promise<void> {
    try {
      const { stream } = await this.deps.openMicrophone();
      stopTracks(stream);
      this.deps.emit({ type: "micChecked", ok: true });
    } catch (error) {
      this.deps.emit({ type: "micChecked", ok: false, code: errorName(error) === "NotAllowedError" ? "permission" : "microphone" });
    }
  }
}
