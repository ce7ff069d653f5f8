// Procedures of Send to EMR: where each note section belongs on a screenshot of
// the chart, and whether the pasted sections show on a later screenshot. The
// input schemas are the service's bounds; the engine sends bodies as they come
// and checks only the answers, while the stand-in service and the tests check
// bodies with them.
import { oc } from "@orpc/contract";
import { z } from "zod";
import { wholeNonNegative } from "./shared";

export const emrErrors = {
  BAD_REQUEST: { status: 400, message: "Invalid request" },
  UNAUTHORIZED: { status: 401, message: "Authentication required" },
  FORBIDDEN: { status: 403, message: "Account required" },
  NOT_FOUND: { status: 404, message: "Visit not found" },
  CONFLICT: { status: 409, message: "This visit cannot be sent now" },
  METHOD_NOT_ALLOWED: { status: 405, message: "Method Not Allowed" },
  TOO_MANY_REQUESTS: { status: 429, message: "Too many requests" },
  INTERNAL_SERVER_ERROR: { status: 500, message: "Internal Server Error" },
  SERVICE_UNAVAILABLE: { status: 503, message: "Send to EMR unavailable" },
} as const;

// 3 MiB of image data as Base64.
export const IMAGE_MAX_CHARS = 4_194_304;
export const IMAGE_MIN_CHARS = 16;

const base64Image = z
  .string()
  .regex(/^[A-Za-z0-9+/]*={0,2}$/, "Expected base64")
  .min(IMAGE_MIN_CHARS)
  .max(IMAGE_MAX_CHARS);

const mediaType = z.enum(["image/jpeg", "image/png"]).default("image/jpeg");
const side = z.number().int().min(64).max(2048);

export const sectionKey = z
  .string()
  .min(1)
  .max(40)
  .regex(/^[A-Za-z0-9_-]+$/);

const label = z.string().trim().min(1).max(80);
const snippet = z.string().trim().min(1).max(160);
const emrProduct = z.enum(["ps-suite", "accuro", "oscar", "med-access", "other"]).default("other");
// A version-4 UUID written in lower case.
const visitId = z.string().regex(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
const unit = z.number().min(0).max(1);

export const emrBox = z.object({
  x: z.number().min(0),
  y: z.number().min(0),
  width: z.number().positive(),
  height: z.number().positive(),
});

const locateSection = z.strictObject({ key: sectionKey, label, multiLine: z.boolean().optional() });

export const expectedPatientInput = z.strictObject({
  name: z.string().trim().min(1).max(160),
  dateOfBirth: z
    .string()
    .regex(/^\d{4}-\d{2}-\d{2}$/)
    .nullable()
    .default(null),
  healthCard: z.string().trim().max(32).nullable().default(null),
});

export const locateEmrFieldsInput = z.strictObject({
  image: base64Image,
  mediaType,
  width: side,
  height: side,
  sections: z
    .array(locateSection)
    .min(1)
    .max(16)
    .refine((sections) => new Set(sections.map((s) => s.key)).size === sections.length, "Section keys must be unique"),
  expectedPatient: expectedPatientInput.nullable().default(null),
  emr: emrProduct,
  visitId: visitId.optional(),
});

const verifyCheck = z.strictObject({
  key: sectionKey,
  label,
  box: emrBox,
  snippet,
  ending: snippet.optional(),
  middle: z.array(snippet).max(4).optional(),
  length: z.number().int().min(1).max(200_000).optional(),
});

export const verifyEmrFieldsInput = z.strictObject({
  image: base64Image,
  mediaType,
  width: side,
  height: side,
  checks: z.array(verifyCheck).min(1).max(16),
  scrolledImage: base64Image.optional(),
  scrolledKey: sectionKey.optional(),
  visitId: visitId.optional(),
});

const nullableText = z.string().nullable();
const matchValue = z.enum(["match", "mismatch", "unknown"]);

export const locateResult = z.object({
  decision: z.enum(["proceed", "confirm", "stop"]),
  stops: z.array(z.enum(["PATIENT_MISMATCH", "PATIENT_UNREADABLE", "NO_NOTE_FIELD", "NO_CONFIDENT_FIELD"])),
  patient: z.object({ name: nullableText, dateOfBirth: nullableText, healthCard: nullableText, confidence: unit }),
  match: z.object({ name: matchValue, dateOfBirth: matchValue, healthCard: matchValue }),
  layout: z.enum(["separate_fields", "single_note", "no_note_field"]),
  targets: z.array(
    z.object({
      key: sectionKey,
      action: z.enum(["paste", "copy"]),
      reason: z.enum(["NOT_FOUND", "LOW_CONFIDENCE", "NOT_TEXT_FIELD", "OUTSIDE_IMAGE"]).nullable(),
      fieldLabel: z.string().max(80).nullable(),
      kind: z.enum(["multi_line", "single_line", "not_text"]),
      box: emrBox.nullable(),
      click: z.object({ x: z.number(), y: z.number() }).nullable(),
      hasExistingText: z.boolean(),
      confidence: unit,
    }),
  ),
  durationMs: wholeNonNegative,
});

export const verifyResult = z.object({
  results: z.array(
    z.object({
      key: sectionKey,
      landed: z.boolean(),
      partial: z.boolean().optional(),
      partlyVisible: z.boolean().optional(),
      confidence: unit,
    }),
  ),
  durationMs: wholeNonNegative,
});

export const locateEmrFields = oc
  .route({ method: "POST", path: "/api/v2/emr/locate" })
  .errors(emrErrors)
  .input(locateEmrFieldsInput)
  .output(locateResult);

export const verifyEmrFields = oc
  .route({ method: "POST", path: "/api/v2/emr/verify" })
  .errors(emrErrors)
  .input(verifyEmrFieldsInput)
  .output(verifyResult);
