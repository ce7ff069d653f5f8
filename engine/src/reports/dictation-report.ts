// The report that a clinician's dictations build up: which template it uses,
// how each dictation changes it, the service's fills and the one dictated
// report it is saved to.
import type {
  DictationStyle, DictationTemplate, FillReply, FillRequest, SavedReport, TranslateReply, TranslateRequest,
} from "../frame/api-client";
import { removeVerifyMarks } from "../emr/verify-marks";
import { PLAIN_DICTATION, isPlainDictation, templateName } from "../dictation/kinds";
import type { ReportSettings } from "../dictation/account";
import { pickTemplateFromSpeech } from "../templates/speech-pick";
import { applySpokenCorrections } from "../text/corrections";
import { applyStyle, cleanupSummary } from "../text/formatter";
import { needsTranslation } from "../text/language";
import { KEEP_VERIFY_MARKS, checkReportGuard, neutralGuard, type ReportGuard } from "./guard";
import { cutNewReportWords } from "./new-report-words";

export const PLAIN_CLEANUP = "Cleaned up punctuation and capitals";

export type PickedBy = "menu" | "voice";
export type TemplateRef = { id: string; name: string };

export interface ReportState {
  template: DictationTemplate | null;
  pickedBy: PickedBy | null;
  dictations: string[];
  report: string | null;
  guard: ReportGuard | null;
}

export type DictationOutcome =
  | {
      kind: "report";
      report: string;
      template: TemplateRef;
      pickedBy: PickedBy | null;
      guard: ReportGuard | null;
      updated: boolean;
      fillMs: number;
      route: "primary" | "fallback" | null;
      original?: string;
      cleanup?: string;
      // The report generation the outcome belongs to; -1 when a reset came in
      // while it was filled, so it is delivered but never saved.
      generation: number;
    }
  | { kind: "template"; template: TemplateRef }
  | { kind: "needs-template" }
  | { kind: "nothing" };

export interface ReportClient {
  fill(request: FillRequest): Promise<FillReply>;
  translate(request: TranslateRequest): Promise<TranslateReply>;
  save(report: SavedReport, id?: string | null): Promise<string | null>;
}

export interface ReportOptions {
  now?: () => number;
  keepVerifyMarks?: boolean;
}

const EMPTY: ReportState = Object.freeze({ template: null, pickedBy: null, dictations: [], report: null, guard: null }) as ReportState;

const spaced = (text: string) => text.replace(/\s+/g, " ").trim();
const notBlank = (text: string | null | undefined): text is string => typeof text === "string" && text.trim() !== "";

function started(template: DictationTemplate | null): ReportState {
  return template ? { template, pickedBy: "menu", dictations: [], report: null, guard: null } : EMPTY;
}

function hasReportIn(state: ReportState): boolean {
  return notBlank(state.report) && state.dictations.length > 0;
}

function canContinueIn(state: ReportState): boolean {
  return hasReportIn(state) && state.template !== null && state.template.source !== "conversation";
}

function fillInput(template: DictationTemplate, base: Omit<FillRequest, "rules" | "source">): FillRequest {
  const input: FillRequest = { ...base };
  if (notBlank(template.rules)) input.rules = template.rules;
  if (template.source === "conversation") input.source = "conversation";
  return input;
}

function fullFill(template: DictationTemplate, dictations: readonly string[]): FillRequest {
  return fillInput(template, { template: template.body, dictation: dictations.join("\n\n"), continuing: false });
}

// A change of the report the fill has not made yet: the state it starts from
// (after a reset that waits for the fill to succeed) and the state it makes.
interface Draft {
  resetTo?: DictationTemplate | null;
  state: ReportState;
  fill?: FillRequest;
}

export class DictationReport implements ReportSettings {
  state: ReportState = EMPTY;
  visitId: string | null = null;
  generation = 0;
  replacing = false;
  language: string | null = null;
  noteLanguage: string | null = null;
  style: DictationStyle = "smart";
  private saving: Promise<unknown> = Promise.resolve();
  private readonly now: () => number;
  private readonly keepVerifyMarks: boolean;

  constructor(private readonly client: ReportClient, options: ReportOptions = {}) {
    this.now = options.now ?? (() => Date.now());
    this.keepVerifyMarks = options.keepVerifyMarks ?? KEEP_VERIFY_MARKS;
  }

  get template(): DictationTemplate | null {
    return this.state.template;
  }

  get pickedBy(): PickedBy | null {
    return this.state.pickedBy;
  }

  get hasReport(): boolean {
    return hasReportIn(this.state);
  }

  get canContinue(): boolean {
    return canContinueIn(this.state);
  }

  currentTemplateId(): string | null {
    return this.state.template?.id ?? null;
  }

  reset(template: DictationTemplate | null): void {
    this.generation += 1;
    this.replacing = false;
    this.saving = Promise.resolve();
    this.visitId = null;
    this.state = started(template);
  }

  templateFor(transcript: string, templates: readonly DictationTemplate[], language: string | null): { template: TemplateRef | null; byVoice: boolean } {
    const named = pickTemplateFromSpeech(transcript, templates, language).template;
    if (named) return { template: templateName(named), byVoice: true };
    return { template: templateName(this.state.template), byVoice: this.state.pickedBy === "voice" };
  }

  // Whether choosing this template from a list fills the report.
  choiceFills(template: DictationTemplate): boolean {
    return template.id !== this.state.template?.id && !isPlainDictation(template) &&
      template.source !== "conversation" && this.state.dictations.length > 0;
  }

  async dictate(
    transcript: string,
    templates: readonly DictationTemplate[],
    language: string | null,
    segments: readonly string[] = [],
  ): Promise<DictationOutcome> {
    if (!notBlank(transcript)) return { kind: "nothing" };
    this.language = language;
    const cut = cutNewReportWords(transcript);
    const named = pickTemplateFromSpeech(cut.rest, templates, language);
    let base = this.state;
    let resetTo: DictationTemplate | null | undefined;
    const hasReport = hasReportIn(base);
    if ((hasReport || this.replacing) && (cut.said || named.template || (hasReport && !canContinueIn(base)))) {
      resetTo = named.template ? null : base.template;
      base = started(resetTo);
    }
    const template = named.template ?? base.template;
    const plain = { transcript, segments, language, said: cut.said, named: named.template !== undefined };
    if (isPlainDictation(template)) return this.plainDictation({ ...plain, text: named.template ? named.body : cut.rest });
    if (!notBlank(cut.rest)) {
      if (resetTo !== undefined) this.reset(resetTo);
      return base.template ? { kind: "template", template: templateName(base.template)! } : { kind: "nothing" };
    }

    const hadReport = hasReportIn(base);
    const added = this.addDictation(base, cut.rest, templates, language);
    if ("plain" in added) return this.plainDictation({ ...plain, named: true, text: added.plain });
    const draft: Draft = { ...added, resetTo };
    if (!draft.fill) {
      this.commit(draft);
      const { state } = this;
      if (!state.template) return { kind: "needs-template" };
      return state.dictations.length === 0 ? { kind: "template", template: templateName(state.template)! } : { kind: "nothing" };
    }
    return this.filling(draft, hadReport);
  }

  private addDictation(
    base: ReportState,
    rest: string,
    templates: readonly DictationTemplate[],
    language: string | null,
  ): { state: ReportState; fill?: FillRequest } | { plain: string } {
    const nameAlone = base.template === null && base.dictations.length === 0;
    const pick = pickTemplateFromSpeech(rest, templates, language, { nameAlone });
    if (pick.template && isPlainDictation(pick.template)) return { plain: pick.body };
    const text = applySpokenCorrections(pick.body, language).text.trim();
    if (pick.template && pick.template.id !== base.template?.id) {
      const dictations = text ? [...base.dictations, text] : [...base.dictations];
      const state: ReportState = { template: pick.template, pickedBy: "voice", dictations, report: null, guard: null };
      return dictations.length > 0 ? { state, fill: fullFill(pick.template, dictations) } : { state };
    }
    if (!text) return { state: base };
    const dictations = [...base.dictations, text];
    const state: ReportState = { ...base, dictations };
    if (!base.template) return { state };
    if (base.dictations.length > 0 && notBlank(base.report)) {
      return { state, fill: fillInput(base.template, { template: base.report, dictation: text, continuing: true }) };
    }
    return { state, fill: fullFill(base.template, dictations) };
  }

  private commit(draft: Draft): void {
    if (draft.resetTo !== undefined) this.reset(draft.resetTo);
    this.state = draft.state;
  }

  // Only a fill that succeeds changes the report; an answer that comes after
  // a reset is still the clinician's result but no longer this report's.
  private async filling(draft: Draft, hadReport: boolean): Promise<DictationOutcome> {
    const input = { ...draft.fill! };
    if (this.language) input.language = this.language;
    const generation = this.generation;
    const startedAt = this.now();
    const answer = await this.client.fill(input);
    const fillMs = Math.round(this.now() - startedAt);
    const template = draft.state.template!;
    const report = this.keepVerifyMarks ? answer.report : removeVerifyMarks(answer.report);
    const guard = neutralGuard(answer.guard, this.keepVerifyMarks);
    const current = generation === this.generation;
    const updated = hadReport || (draft.resetTo === undefined && this.replacing);
    if (current) {
      this.commit({ ...draft, state: { ...draft.state, report, guard } });
      this.replacing = false;
    }
    return {
      kind: "report",
      report,
      template: templateName(template)!,
      pickedBy: draft.state.pickedBy,
      guard: checkReportGuard(template.body, report, guard, this.keepVerifyMarks),
      updated,
      fillMs,
      route: answer.route,
      generation: current ? this.generation : -1,
    };
  }

  private async plainDictation(input: {
    transcript: string;
    segments: readonly string[];
    language: string | null;
    said: boolean;
    named: boolean;
    text: string;
  }): Promise<DictationOutcome> {
    const { segments, language } = input;
    const fromSegments = !input.named && !input.said && segments.length > 0 &&
      spaced(segments.join(" ")) === spaced(input.transcript);
    const styled = applyStyle(fromSegments ? [...segments] : input.text, this.style, language);
    this.reset(PLAIN_DICTATION);
    if (input.named) this.state = { ...this.state, pickedBy: "voice" };
    const plain = templateName(PLAIN_DICTATION)!;
    if (!notBlank(styled.text)) return { kind: "template", template: plain };
    const pickedBy = this.state.pickedBy;
    const written = await this.inNoteLanguage(styled.text, language);
    const outcome: DictationOutcome = {
      kind: "report",
      report: written.text,
      template: plain,
      pickedBy,
      guard: null,
      updated: false,
      fillMs: written.ms,
      route: null,
      generation: this.generation,
    };
    if (!written.translated && styled.original.trim() !== "" && styled.original !== styled.text) {
      outcome.original = styled.original;
      outcome.cleanup = cleanupSummary(styled.cleanup) ?? PLAIN_CLEANUP;
    }
    return outcome;
  }

  private async inNoteLanguage(text: string, language: string | null): Promise<{ text: string; translated: boolean; ms: number }> {
    if (!needsTranslation({ text, spokenLanguage: language, noteLanguage: this.noteLanguage })) {
      return { text, translated: false, ms: 0 };
    }
    const startedAt = this.now();
    try {
      const request: TranslateRequest = { text };
      if (language) request.language = language;
      const answer = await this.client.translate(request);
      const translated = typeof answer.text === "string" ? answer.text.trim() : "";
      return translated ? { text: translated, translated: true, ms: Math.round(this.now() - startedAt) } : { text, translated: false, ms: 0 };
    } catch {
      return { text, translated: false, ms: 0 };
    }
  }

  async chooseTemplate(template: DictationTemplate): Promise<DictationOutcome> {
    const ref = templateName(template)!;
    if (template.id === this.state.template?.id) return { kind: "template", template: ref };
    if (isPlainDictation(template) || template.source === "conversation") {
      this.reset(template);
      return { kind: "template", template: ref };
    }
    const hadReport = this.hasReport;
    const state: ReportState = { template, pickedBy: "menu", dictations: [...this.state.dictations], report: null, guard: null };
    if (state.dictations.length === 0) {
      this.state = state;
      return { kind: "template", template: ref };
    }
    return this.filling({ state, fill: fullFill(template, state.dictations) }, hadReport);
  }

  useTemplateNext(template: DictationTemplate): void {
    if (template.id === this.state.template?.id) return;
    if (!this.hasReport || isPlainDictation(template) || template.source === "conversation") {
      this.reset(template);
      return;
    }
    this.state = { template, pickedBy: "menu", dictations: [...this.state.dictations], report: null, guard: null };
    this.replacing = true;
  }

  // Saves after every earlier save of this report; a save asked for before a
  // reset never writes into the dictated report of the report after it.
  save(): Promise<string | null> {
    const { state } = this;
    if (!notBlank(state.report) || !state.template || state.dictations.length === 0) return Promise.resolve(this.visitId);
    const body: SavedReport = {
      title: state.template.name,
      report: state.report,
      dictations: [...state.dictations],
      templatePublicId: state.template.id,
    };
    const generation = this.generation;
    const run = this.saving.then(async () => {
      if (generation !== this.generation) return null;
      try {
        const id = await this.client.save(body, this.visitId);
        if (typeof id !== "string") return null;
        if (generation === this.generation) this.visitId = id;
        return id;
      } catch {
        return null;
      }
    });
    this.saving = run;
    return run;
  }
}
