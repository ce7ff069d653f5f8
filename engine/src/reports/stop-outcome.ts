// What a stopped dictation's transcript becomes: a rewrite of the selection,
// a spoken macro, or a change of the report, each sent as its events.
import type { DictationTemplate, SelectionEditReply, SelectionEditRequest, SpokenMacro } from "../frame/api-client";
import { isApiError } from "../frame/api-error";
import type { EmitPttEvent } from "../frame/ptt-hook";
import { templatesForKind, type TemplateKind } from "../dictation/kinds";
import type { DictationReport } from "./dictation-report";
import { runSelectionEdit } from "./selection-edit";
import { sendDictationOutcome } from "./send-outcome";
import { matchVoiceMacro } from "./voice-macros";

export interface StopOutcomeDeps {
  emit: EmitPttEvent;
  report: DictationReport;
  templates(): readonly DictationTemplate[];
  macros(): readonly SpokenMacro[];
  editSelection(request: SelectionEditRequest): Promise<SelectionEditReply>;
  now(): number;
  markUnsure(): boolean;
  keepVerifyMarks?: boolean;
}

export interface StoppedDictation {
  id: number;
  transcript: string;
  segments: string[];
  selection: string | null;
  kind: TemplateKind | null;
  // The session's language as it holds it: a code or "detect".
  language: string;
  transcriptMs: number;
  // Milliseconds since the stop, for the result's total.
  sinceStop(): number;
}

export async function dictationOutcome(deps: StopOutcomeDeps, stopped: StoppedDictation): Promise<void> {
  const { emit, report } = deps;
  const { id, transcript, transcriptMs } = stopped;
  if (stopped.selection !== null && stopped.selection.trim() !== "") {
    emit({ type: "state", id, phase: "editing", transcriptMs });
    emit(await runSelectionEdit(deps, { id, selection: stopped.selection, instruction: transcript, language: stopped.language }));
    return;
  }
  const macro = matchVoiceMacro(transcript, deps.macros());
  if (macro) {
    emit({ type: "result", id, kind: "macro", name: macro.name, text: macro.text, timing: { transcriptMs, totalMs: stopped.sinceStop() } });
    return;
  }
  const templates = templatesForKind(deps.templates(), stopped.kind);
  const language = stopped.language === "detect" ? null : stopped.language;
  const { template, byVoice } = report.templateFor(transcript, templates, language);
  emit({ type: "state", id, phase: "filling", transcriptMs, template, byVoice });
  try {
    const outcome = await report.dictate(transcript, templates, language, stopped.segments);
    const fillMs = outcome.kind === "report" ? outcome.fillMs : 0;
    await sendDictationOutcome(deps, id, outcome, { transcriptMs, fillMs, totalMs: stopped.sinceStop() });
  } catch (error) {
    emit({ type: "error", id, code: isApiError(error) && error.status === 401 ? "signed-out" : "fill-failed" });
  }
}
