// An outcome as the events of the dictation channel: the result, and for a
// filled report the save that follows it.
import type { DictationTemplate } from "../frame/api-client";
import type { EmitPttEvent } from "../frame/ptt-hook";
import { countVerifyMarks, removeVerifyMarks } from "../emr/verify-marks";
import { isPlainDictation, templateRefs } from "../dictation/kinds";
import type { StorageLike } from "../audio/audio-api";
import type { DictationOutcome, DictationReport } from "./dictation-report";
import { KEEP_VERIFY_MARKS } from "./guard";

export type OutcomeTiming = { transcriptMs: number; fillMs: number; totalMs: number } | { fillMs: number };

export interface OutcomeDeps {
  emit: EmitPttEvent;
  report: Pick<DictationReport, "save">;
  templates(): readonly DictationTemplate[];
  now(): number;
  // The page's "mark unsure" setting; read only while marks are kept.
  markUnsure(): boolean;
  keepVerifyMarks?: boolean;
}

export const MARK_UNSURE_KEY = "tavo.dictationMarkUnsure";

export function markUnsureSetting(storage: StorageLike | null | undefined): boolean {
  try {
    return storage?.getItem(MARK_UNSURE_KEY) !== "off";
  } catch {
    return true;
  }
}

export async function sendDictationOutcome(
  deps: OutcomeDeps,
  id: number | null,
  outcome: DictationOutcome,
  timing: OutcomeTiming,
): Promise<void> {
  const keep = deps.keepVerifyMarks ?? KEEP_VERIFY_MARKS;
  if (outcome.kind !== "report") {
    deps.emit({ type: "result", id, ...outcome, timing, templates: templateRefs(deps.templates()) });
    return;
  }
  const { generation, report, ...members } = outcome;
  deps.emit({
    type: "result",
    id,
    ...members,
    report: keep && deps.markUnsure() ? report : removeVerifyMarks(report),
    verifyCount: keep ? countVerifyMarks(report) : 0,
    timing,
  });
  if (isPlainDictation(outcome.template)) return;
  const startedAt = deps.now();
  const visitId = generation >= 0 ? await deps.report.save() : null;
  deps.emit({ type: "saved", id, ok: visitId !== null, visitId, saveMs: Math.round(deps.now() - startedAt) });
}
