// The plain dictation template and the two template kinds: clinical (notes of
// a visit) and radiology (reports of a study).
import type { DictationTemplate } from "../frame/api-client";
import { foldText } from "../text/fold";

export type TemplateKind = "clinical" | "radiology";

export const PLAIN_DICTATION_ID = "plain-dictation";

export const PLAIN_DICTATION: DictationTemplate = Object.freeze({
  id: PLAIN_DICTATION_ID,
  name: "Plain dictation (no template)",
  aliases: Object.freeze(["plain", "plain dictation", "free text", "dragon"]) as unknown as string[],
  body: "",
  rules: "",
}) as DictationTemplate;

const CLINICAL_WORDS = [
  "soap", "subjective", "objective", "plan", "hpi", "history of present illness", "history of presenting illness",
  "physical exam", "physical examination", "review of systems", "progress note", "clinical note", "consult note",
  "consultation note", "chief complaint", "subjetivo", "subjetiva", "objetivo", "objetiva", "evolucao", "anamnese",
  "anamnesis", "exame fisico", "examen fisico", "subjectif", "objectif",
];

export function isValidKind(kind: unknown): kind is TemplateKind {
  return kind === "clinical" || kind === "radiology";
}

export function isPlainDictation(template: { id: string } | null | undefined): boolean {
  return template?.id === PLAIN_DICTATION_ID;
}

export function templateKind(template: DictationTemplate): TemplateKind {
  if (isPlainDictation(template) || template.source === "conversation") return "clinical";
  const name = ` ${foldText(template.name).replace(/[^a-z0-9]+/g, " ").trim()} `;
  return CLINICAL_WORDS.some((w) => name.includes(` ${w} `)) ? "clinical" : "radiology";
}

export function templatesOfKind(templates: readonly DictationTemplate[], kind: TemplateKind | null): DictationTemplate[] {
  return kind ? templates.filter((t) => templateKind(t) === kind) : [...templates];
}

// The templates a dictation of that kind may use. A clinical dictation with
// nothing but the plain template may use the radiology ones too.
export function templatesForKind(templates: readonly DictationTemplate[], kind: TemplateKind | null): DictationTemplate[] {
  const own = templatesOfKind(templates, kind);
  if (kind === "clinical" && own.every(isPlainDictation)) {
    return [...own, ...templates.filter((t) => templateKind(t) !== "clinical")];
  }
  return own;
}

// Where a template is looked up by id: that kind's first, then every other.
export function templatesByKind(templates: readonly DictationTemplate[], kind: TemplateKind | null): DictationTemplate[] {
  const own = templatesOfKind(templates, kind);
  return [...own, ...templates.filter((t) => !own.includes(t))];
}

export interface TemplateRef {
  id: string;
  name: string;
  kind: TemplateKind;
}

export function templateRefs(templates: readonly DictationTemplate[]): TemplateRef[] {
  return templates.map((t) => ({ id: t.id, name: t.name, kind: templateKind(t) }));
}

export function templateName(template: DictationTemplate | null | undefined): { id: string; name: string } | null {
  return template ? { id: template.id, name: template.name } : null;
}
