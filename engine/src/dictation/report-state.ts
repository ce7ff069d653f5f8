// The report a dictation builds on, as far as the dictation side needs it:
// the template in use, how it was picked, the style and the note language.
import type { DictationStyle, DictationTemplate } from "../frame/api-client";
import type { ReportSettings } from "./account";

export type PickedBy = "menu" | "voice";

export class ReportState implements ReportSettings {
  template: DictationTemplate | null = null;
  pickedBy: PickedBy | null = null;
  style: DictationStyle = "smart";
  noteLanguage: string | null = null;
  generation = 0;

  reset(template: DictationTemplate | null): void {
    this.generation += 1;
    this.template = template;
    this.pickedBy = template ? "menu" : null;
  }

  currentTemplateId(): string | null {
    return this.template?.id ?? null;
  }
}
