// The dictation and visit channel between the desktop and the engine: every
// command the desktop hands to `window.__tavoPtt` and every event the engine
// sends back through `ptt_event`, with which commands run at once. The engine's
// parts check what they emit against these, and the desktop's command fixtures
// are checked against them too.
import { z } from "zod";

// Dictation session ids and visit ids: the desktop's unsigned counters.
const id = z.number().int().nonnegative();
const ms = z.number().int().nonnegative();
const level = z.number().min(0).max(1);
const kind = z.enum(["clinical", "radiology"]);
const style = z.enum(["smart", "verbatim"]);
const json = z.unknown();

export const templateRef = z.strictObject({ id: z.string(), name: z.string(), kind });
const templateName = z.strictObject({ id: z.string(), name: z.string() });
const templates = z.array(templateRef);
const microphone = z.strictObject({ id: z.string(), label: z.string() });

const command = <T extends string, S extends z.ZodRawShape>(type: T, shape: S) =>
  z.strictObject({ type: z.literal(type), ...shape });

export const PTT_COMMANDS = {
  start: command("start", {
    id,
    kind,
    templateId: z.string().nullable(),
    language: z.string().min(1),
    testAudio: z.base64().optional(),
  }),
  stop: command("stop", { id, selection: z.string().nullable() }),
  cancel: command("cancel", { id }),
  pause: command("pause", { id }),
  resume: command("resume", { id }),
  prepare: command("prepare", { force: z.boolean().optional() }),
  setTemplate: command("setTemplate", { templateId: z.string(), id: id.nullable() }),
  newReport: command("newReport", {}),
  setKind: command("setKind", { kind, templateId: z.string().nullable() }),
  openReport: command("openReport", { visitId: z.string().min(1), guard: json }),
  micList: command("micList", {}),
  setMicrophone: command("setMicrophone", { microphone: z.string().nullable() }),
  setStyle: command("setStyle", { style }),
  micPreview: command("micPreview", { on: z.boolean() }),
  micCheck: command("micCheck", {}),
  visitSetup: command("visitSetup", {}),
  visitMicrophone: command("visitMicrophone", { microphone: z.string().nullable() }),
  visitNoteLanguage: command("visitNoteLanguage", { noteLanguage: z.number().int() }),
  visitStart: command("visitStart", {
    id,
    microphone: z.string().nullable(),
    audio: z.enum(["inPerson", "virtual", "phone"]),
    system: z.boolean(),
    echoCancellation: z.literal(false),
    carryFrom: id.optional(),
    testAudio: z.base64().optional(),
  }),
  visitPause: command("visitPause", { id }),
  visitResume: command("visitResume", { id }),
  visitStop: command("visitStop", {
    id,
    template: z.string().min(1),
    consent: z.boolean(),
    examination: z.enum(["Physical", "Virtual"]),
  }),
  visitDiscard: command("visitDiscard", { id }),
  visitSystemAudio: command("visitSystemAudio", { id, rate: z.number().int().positive(), pcm: z.base64() }),
  visitSystemAudioEnd: command("visitSystemAudioEnd", { id }),
} as const;

export type PttCommandType = keyof typeof PTT_COMMANDS;
export type PttCommandOf<T extends PttCommandType> = z.infer<(typeof PTT_COMMANDS)[T]>;

export const PTT_COMMAND_TYPES: readonly PttCommandType[] = Object.keys(PTT_COMMANDS) as PttCommandType[];

export const VISIT_COMMAND_TYPES: ReadonlySet<string> = new Set(PTT_COMMAND_TYPES.filter((t) => t.startsWith("visit")));
export const DICTATION_COMMAND_TYPES: ReadonlySet<string> = new Set(
  PTT_COMMAND_TYPES.filter((t) => !t.startsWith("visit")),
);

// Commands that run as soon as they arrive; every other one waits its turn in
// the one queue (a start never overtakes the prepare sent before it).
export const IMMEDIATE_COMMANDS: ReadonlySet<string> = new Set([
  "stop",
  "cancel",
  "pause",
  "resume",
  "micPreview",
  "setMicrophone",
  "micList",
  ...PTT_COMMAND_TYPES.filter((t) => t.startsWith("visit") && t !== "visitStart"),
]);

export function runsAtOnce(type: string): boolean {
  return IMMEDIATE_COMMANDS.has(type);
}

const event = command;

const timing = z.strictObject({ transcriptMs: ms.optional(), fillMs: ms.optional(), totalMs: ms.optional() });
const resultOf = <K extends string, S extends z.ZodRawShape>(k: K, shape: S) =>
  z.strictObject({ type: z.literal("result"), id: id.nullable(), kind: z.literal(k), ...shape });

export const resultEvent = z.discriminatedUnion("kind", [
  resultOf("report", {
    report: z.string(),
    template: templateName,
    pickedBy: z.enum(["voice", "menu"]).nullable(),
    guard: json,
    updated: z.boolean(),
    fillMs: ms,
    route: json,
    verifyCount: ms,
    timing: z.union([z.strictObject({ transcriptMs: ms, fillMs: ms, totalMs: ms }), z.strictObject({ fillMs: ms })]),
    original: z.string().optional(),
    cleanup: z.string().optional(),
  }),
  resultOf("template", { template: templateName, timing, templates }),
  resultOf("nothing", { timing, templates }),
  resultOf("needs-template", { timing, templates }),
  resultOf("macro", { name: z.string(), text: z.string(), timing: z.strictObject({ transcriptMs: ms, totalMs: ms }) }),
  resultOf("edit", {
    before: z.string(),
    after: z.string(),
    changed: z.boolean(),
    blocked: z.boolean(),
    facts: z.array(z.string()),
    summary: z.string(),
    diff: z.array(z.strictObject({ text: z.string(), kind: z.string() })),
  }),
]);

const readyEvent = z.union([
  event("ready", {
    signedIn: z.literal(true),
    enabled: z.boolean(),
    templates,
    current: z.string().nullable(),
    language: z.string().min(1),
    style,
    account: z.string().min(1),
    visit: z.boolean(),
  }),
  event("ready", {
    signedIn: z.boolean(),
    enabled: z.literal(false),
    templates: z.array(templateRef).max(0),
    current: z.null(),
    visit: z.literal(false),
    error: z.enum(["signed-out", "unavailable"]),
  }),
]);

const busyPhase = (phase: "connecting" | "listening") => event("state", { id, phase: z.literal(phase) });

const stateEvent = z.union([
  busyPhase("connecting"),
  busyPhase("listening"),
  event("state", { id, phase: z.literal("finishing"), template: templateName.nullable().optional(), byVoice: z.boolean().optional() }),
  event("state", {
    id: id.nullable(),
    phase: z.literal("filling"),
    transcriptMs: ms,
    template: templateName.nullable().optional(),
    byVoice: z.boolean().optional(),
  }),
  event("state", { id, phase: z.literal("editing"), transcriptMs: ms }),
]);

export const DICTATION_ERROR_CODES = [
  "offline",
  "permission",
  "microphone",
  "signed-out",
  "connection",
  "no-access",
  "no-templates",
  "nothing-heard",
  "edit-failed",
  "fill-failed",
  "maintenance",
] as const;

export const VISIT_ERROR_CODES = [
  "unavailable",
  "busy",
  "maintenance",
  "permission",
  "microphone",
  "signed-out",
  "storage",
  "template",
  "failed",
  "upload",
  "note",
  "slow",
] as const;

const visitTemplate = z.strictObject({ value: z.string(), name: z.string(), group: z.string() });
const noteLanguage = z.strictObject({ id: z.number().int(), label: z.string() });

export const PTT_EVENTS = {
  maintenance: event("maintenance", { enabled: z.boolean() }),
  microphones: event("microphones", {
    microphones: z.array(microphone),
    microphone: z.string().nullable(),
    defaultLabel: z.string().nullable(),
  }),
  micLevel: event("micLevel", { level }),
  ready: readyEvent,
  state: stateEvent,
  session: event("session", { id, template: templateName.nullable(), templates }),
  micFallback: event("micFallback", { id }),
  level: event("level", { id, level }),
  cap: event("cap", { id }),
  result: resultEvent,
  saved: event("saved", { id: id.nullable(), ok: z.boolean(), visitId: z.string().nullable(), saveMs: ms }),
  error: z.union([
    event("error", { id: id.nullable(), code: z.literal("nothing-heard"), transcriptMs: ms }),
    event("error", { id: id.nullable(), code: z.enum(DICTATION_ERROR_CODES).exclude(["nothing-heard"]) }),
  ]),
  templateSet: event("templateSet", { id, template: templateName, templates }),
  style: event("style", { style, error: z.literal("not-saved").optional() }),
  micChecked: z.union([
    event("micChecked", { ok: z.literal(true) }),
    event("micChecked", { ok: z.literal(false), code: z.enum(["permission", "microphone"]) }),
  ]),
  // With available, the members of the web app's visit hook's set-up answer ride along.
  visitSetup: z.union([
    event("visitSetup", { available: z.literal(false) }),
    event("visitSetup", { available: z.literal(true), signedIn: z.literal(false) }),
    z.looseObject({
      type: z.literal("visitSetup"),
      available: z.literal(true),
      locale: z.string().nullable(),
      signedIn: z.boolean().optional(),
      templates: z.array(visitTemplate).optional(),
      microphones: z.array(microphone).optional(),
      microphone: z.string().nullable().optional(),
      noteLanguages: z.array(noteLanguage).optional(),
      noteLanguage: z.number().int().nullable().optional(),
      consent: z.boolean().optional(),
      template: z.string().nullable().optional(),
    }),
  ]),
  visitNoteLanguage: event("visitNoteLanguage", { ok: z.boolean(), noteLanguage: z.number().int() }),
  visitState: z.union([
    event("visitState", {
      id,
      phase: z.literal("recording"),
      fellBack: z.boolean(),
      carriedMs: ms.optional(),
      carryTruncated: z.boolean().optional(),
    }),
    event("visitState", { id, phase: z.literal("writing"), visitId: z.string() }),
    event("visitState", { id, phase: z.enum(["starting", "paused", "saving", "uploading", "waiting", "discarded"]) }),
  ]),
  visitError: event("visitError", { id: id.nullable(), code: z.enum(VISIT_ERROR_CODES), visitId: z.string().optional() }),
  visitNote: event("visitNote", { id, visitId: z.string(), verifyCount: ms, text: z.string(), title: z.string() }),
} as const;

export type PttEventType = keyof typeof PTT_EVENTS;
export type PttEventOf<T extends PttEventType> = z.infer<(typeof PTT_EVENTS)[T]>;
export type AnyPttEvent = { [T in PttEventType]: PttEventOf<T> }[PttEventType];

export const PTT_EVENT_TYPES: readonly PttEventType[] = Object.keys(PTT_EVENTS) as PttEventType[];

function schemaOf<T extends string>(table: Record<T, z.ZodType>, value: unknown): z.ZodType | null {
  if (!value || typeof value !== "object") return null;
  const type = (value as { type?: unknown }).type;
  if (typeof type !== "string" || !Object.prototype.hasOwnProperty.call(table, type)) return null;
  return table[type as T];
}

export type Checked = { ok: true } | { ok: false; error: string };

function check(table: Record<string, z.ZodType>, what: string, value: unknown): Checked {
  const schema = schemaOf(table, value);
  if (!schema) return { ok: false, error: `not a known ${what} type` };
  const parsed = schema.safeParse(value);
  return parsed.success ? { ok: true } : { ok: false, error: z.prettifyError(parsed.error) };
}

// Whether `value` is a command of the table, member by member.
export function checkPttCommand(value: unknown): Checked {
  return check(PTT_COMMANDS, "command", value);
}

// Whether `value` is an event of the table, member by member (what the
// dictation session and the visit recorder check before emitting).
export function checkPttEvent(value: unknown): Checked {
  return check(PTT_EVENTS, "event", value);
}
