// What a stopped dictation's transcript becomes. A plain dictation (the plain
// template, or no template) is formatted in the page; a selection rewrite and
// the service-filled reports are answered as failures here.
import type { DictationTemplate, TranslateReply, TranslateRequest } from "../frame/api-client";
import type { EmitPttEvent } from "../frame/ptt-hook";
import { applyStyle, cleanupSummary } from "../text/formatter";
import { needsTranslation } from "../text/language";
import { PLAIN_DICTATION, isPlainDictation, templateName, templateRefs } from "./kinds";
import type { ReportState } from "./report-state";

export const PLAIN_CLEANUP = "Cleaned up punctuation and capitals";

export interface OutcomeInput {
  id: number;
  transcript: string;
  segments: string[];
  selection: string | null;
  // The spoken language; null for auto-detect.
  language: string | null;
  transcriptMs: number;
  // Milliseconds since the stop, for the result's total.
  sinceStop(): number;
}

export interface OutcomeDeps {
  emit: EmitPttEvent;
  report: ReportState;
  templates(): DictationTemplate[];
  translate(request: TranslateRequest): Promise<TranslateReply>;
  now(): number;
}

const spaced = (text: string) => text.replace(/\s+/g, " ").trim();

async function inNoteLanguage(deps: OutcomeDeps, text: string, language: string | null) {
  if (!needsTranslation({ text, spokenLanguage: language, noteLanguage: deps.report.noteLanguage })) {
    return { text, translated: false, ms: 0 };
  }
  const started = deps.now();
  try {
    const request: TranslateRequest = { text };
    if (language) request.language = language;
    const answer = await deps.translate(request);
    const translated = typeof answer.text === "string" ? answer.text.trim() : "";
    const ms = Math.round(deps.now() - started);
    return translated ? { text: translated, translated: true, ms } : { text, translated: false, ms: 0 };
  } catch {
    return { text, translated: false, ms: 0 };
  }
}

async function plainDictation(deps: OutcomeDeps, input: OutcomeInput): Promise<void> {
  const { report } = deps;
  const { id, transcript, segments, language, transcriptMs } = input;
  const fromSegments = segments.length > 0 && spaced(segments.join(" ")) === spaced(transcript);
  const styled = applyStyle(fromSegments ? segments : transcript, report.style, language);
  report.reset(PLAIN_DICTATION);
  const plain = templateName(PLAIN_DICTATION)!;
  if (styled.text.trim() === "") {
    deps.emit({
      type: "result", id, kind: "template", template: plain,
      timing: { transcriptMs, fillMs: 0, totalMs: input.sinceStop() },
      templates: templateRefs(deps.templates()),
    });
    return;
  }
  const written = await inNoteLanguage(deps, styled.text, language);
  const event: Record<string, unknown> = {
    type: "result",
    id,
    kind: "report",
    report: written.text,
    template: plain,
    pickedBy: report.pickedBy,
    guard: null,
    updated: false,
    fillMs: written.ms,
    route: null,
    verifyCount: 0,
    timing: { transcriptMs, fillMs: written.ms, totalMs: input.sinceStop() },
  };
  if (!written.translated && styled.original.trim() !== "" && styled.original !== styled.text) {
    event.original = styled.original;
    event.cleanup = cleanupSummary(styled.cleanup) ?? PLAIN_CLEANUP;
  }
  deps.emit({ type: "result", ...event });
}

// Sends the events of a stopped dictation with a transcript.
export async function dictationOutcome(deps: OutcomeDeps, input: OutcomeInput): Promise<void> {
  const { id, transcriptMs } = input;
  if (input.selection !== null && input.selection.trim() !== "") {
    deps.emit({ type: "error", id, code: "edit-failed" });
    return;
  }
  const template = deps.report.template;
  deps.emit({
    type: "state", id, phase: "filling", transcriptMs,
    template: templateName(template), byVoice: deps.report.pickedBy === "voice",
  });
  if (!template || isPlainDictation(template)) {
    await plainDictation(deps, input);
    return;
  }
  deps.emit({ type: "error", id, code: "fill-failed" });
}
