// The web application's visit recorder as the engine uses it: the page
// property `__tavoDesktopVisit` (version 1), and its answers read through
// schemas that keep only the fields relied on, so no answer can retype or
// re-address the events they are spread into.
import "../frame/zod-jitless";
import { z } from "zod";

export type CaptureId = string | number;

export interface VisitHook {
  version: 1;
  setup(): unknown;
  setMicrophone(id: string | null): unknown;
  setNoteLanguage(id: number): unknown;
  start(options: { microphone: string | null; stream?: MediaStream }): unknown;
  pause(capture: CaptureId): unknown;
  resume(capture: CaptureId): unknown;
  discard(capture: CaptureId): unknown;
  stop(capture: CaptureId, options: { template: unknown; consent: unknown; examination?: "Virtual" }): unknown;
  upload(capture: CaptureId): unknown;
  note(visitId: string): unknown;
}

const OPERATIONS = [
  "setup", "setMicrophone", "setNoteLanguage", "start", "pause",
  "resume", "discard", "stop", "upload", "note",
] as const;

// The hook when the page has one of version 1 with every operation.
export function visit_hook(page: unknown): VisitHook | null {
  try {
    const hook = (page as { __tavoDesktopVisit?: unknown } | null)?.__tavoDesktopVisit as Record<string, unknown> | null;
    if ((typeof hook !== "object" && typeof hook !== "function") || hook === null || hook.version !== 1) return null;
    for (const name of OPERATIONS) if (typeof hook[name] !== "function") return null;
    return hook as unknown as VisitHook;
  } catch {
    return null;
  }
}

// A field that does not read is left out; the others stay.
const field = <T extends z.ZodTypeAny>(schema: T) => schema.optional().catch(undefined);

const setupAnswer = z.object({
  signedIn: field(z.boolean()),
  templates: field(z.array(z.object({ value: z.string(), name: z.string(), group: z.string().catch("") }))),
  template: field(z.string().nullable()),
  microphones: field(z.array(z.object({ id: z.string(), label: z.string() }))),
  microphone: field(z.string().nullable()),
  noteLanguages: field(z.array(z.object({ id: z.number().int(), label: z.string() }))),
  noteLanguage: field(z.number().int().nullable()),
  consent: field(z.boolean()),
});
export type SetupAnswer = z.infer<typeof setupAnswer>;

const startAnswer = z.object({
  id: z.union([z.string(), z.number()]),
  stream: z.unknown().optional(),
  fellBack: field(z.boolean()),
});
export interface StartAnswer {
  id: CaptureId;
  stream: MediaStream | null;
  fellBack: boolean;
}

const uploadAnswer = z.object({
  state: z.string(),
  retrying: field(z.boolean()),
  visitId: field(z.string()),
});
export type UploadStatus = z.infer<typeof uploadAnswer>;

const noteAnswer = z.object({
  failed: field(z.boolean()),
  ready: field(z.boolean()),
  verifyCount: field(z.number().int().nonnegative()),
  text: field(z.string()),
  title: field(z.string()),
});
export type NoteAnswer = z.infer<typeof noteAnswer>;

// A set-up answer that is no object reads as a failed set-up.
export function readSetup(answer: unknown): SetupAnswer {
  return setupAnswer.parse(answer);
}

export function readStart(answer: unknown): StartAnswer {
  const read = startAnswer.parse(answer);
  const stream = read.stream && typeof read.stream === "object" ? (read.stream as MediaStream) : null;
  return { id: read.id, stream, fellBack: read.fellBack === true };
}

// A malformed status is one more "unknown".
export function readUpload(answer: unknown): UploadStatus {
  const read = uploadAnswer.safeParse(answer);
  return read.success ? read.data : { state: "unknown" };
}

// A malformed note counts as a rejection.
export function readNote(answer: unknown): NoteAnswer {
  return noteAnswer.parse(answer);
}

// The visit error code of a failure: by its name, else by its message.
export function visit_error_code(failure: unknown): string {
  const f = failure as { name?: unknown; message?: unknown } | null | undefined;
  const name = f && typeof f.name === "string" ? f.name : "";
  if (name === "NotAllowedError" || name === "PermissionDeniedError" || name === "SecurityError") return "permission";
  if (name === "NotFoundError" || name === "OverconstrainedError") return "microphone";
  const message = f && typeof f.message === "string" ? f.message : "";
  if (message === "signed-out" || message === "storage" || message === "template") return message;
  return "failed";
}
