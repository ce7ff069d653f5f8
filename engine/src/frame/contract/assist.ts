// Procedures of EMR Assist: the model's next step, the patient check, the flows of an EMR
// product and its recipes. Their answers are read by the assist part's own checks, whose
// sentences the clinician sees, so the outputs are left unchecked here.
import { oc } from "@orpc/contract";
import { z } from "zod";
import { commonErrors } from "./shared";

export const ASSIST_PATHS = {
  step: "/api/v2/emr-assist/step",
  patientCheck: "/api/v2/emr-assist/patient-check",
  flows: "/api/v2/emr-assist/flows",
  recipe: "/api/v2/emr-assist/recipes",
} as const;

const assistErrors = {
  ...commonErrors,
  PAYLOAD_TOO_LARGE: { status: 413, message: "Screenshot is too large" },
  SERVICE_UNAVAILABLE: { status: 503, message: "EMR Assist unavailable" },
} as const;

// EMR product keys and flow ids, in bodies and in paths.
const assistKey = z
  .string()
  .trim()
  .min(1)
  .max(40)
  .regex(/^[a-z0-9][a-z0-9_-]*$/);
const placeholder = z
  .string()
  .trim()
  .min(1)
  .max(60)
  .regex(/^[A-Za-z0-9_.-]+$/);
const int64 = z.number().int();
const optionalText = z.string().nullish();
const keyName = z.enum(["Enter", "Tab", "Escape", "Backspace"]);
const controlKind = z.enum(["text", "select", "button", "other"]);

const action = z.discriminatedUnion("action", [
  z.strictObject({ action: z.literal("click"), x: int64, y: int64, why: optionalText }),
  z.strictObject({ action: z.literal("type"), placeholder, why: optionalText }),
  z.strictObject({ action: z.literal("select"), placeholder, why: optionalText }),
  z.strictObject({ action: z.literal("key"), name: keyName }),
  z.strictObject({ action: z.literal("scroll"), dy: int64 }),
  z.strictObject({ action: z.literal("done"), why: optionalText }),
  z.strictObject({ action: z.literal("fail"), why: z.string() }),
]);

const anchor = {
  label: z.string(),
  kind: controlKind.nullish(),
  container: optionalText,
  index: z.number().int().min(0).max(4_294_967_295).nullish(),
};
const recipeStep = z.discriminatedUnion("action", [
  z.strictObject({ action: z.literal("click"), rel: z.tuple([z.number(), z.number()]), ...anchor }),
  z.strictObject({ action: z.literal("type"), placeholder, ...anchor }),
  z.strictObject({ action: z.literal("select"), placeholder, ...anchor }),
  z.strictObject({ action: z.literal("key"), name: keyName }),
  z.strictObject({ action: z.literal("scroll"), dy: int64 }),
]);

const base64 = (min: number, max: number) =>
  z
    .string()
    .min(min)
    .max(max)
    .regex(/^[A-Za-z0-9+/]*={0,2}$/);

export const step = oc
  .route({ method: "POST", path: ASSIST_PATHS.step })
  .errors(assistErrors)
  .input(
    z.strictObject({
      emr: assistKey,
      flow: assistKey,
      screenshot: z.strictObject({
        png: base64(16, 2_796_204),
        width: z.number().int().min(64).max(8192),
        height: z.number().int().min(64).max(8192),
        scale: z.number().min(0.25).max(4),
      }),
      history: z.array(action).max(60),
    }),
  )
  .output(z.unknown());

const dateOfBirth = z.string().regex(/^\d{4}-\d{2}-\d{2}$/);

export const patientCheck = oc
  .route({ method: "POST", path: ASSIST_PATHS.patientCheck })
  .errors(assistErrors)
  .input(
    z.strictObject({
      image: base64(16, 4_194_304),
      mediaType: z.enum(["image/jpeg", "image/png"]).default("image/jpeg"),
      width: z.number().int().min(64).max(2048),
      height: z.number().int().min(64).max(2048),
      expectedPatient: z
        .strictObject({
          name: z.string().trim().min(1).max(160),
          dateOfBirth: dateOfBirth.nullable(),
          healthCard: z.string().trim().max(32).nullable(),
        })
        .nullable(),
      emr: z.enum(["ps-suite", "accuro", "oscar", "med-access", "other"]).default("other"),
    }),
  )
  .output(z.unknown());

export const listFlows = oc
  .route({ method: "GET", path: ASSIST_PATHS.flows })
  .errors(assistErrors)
  .input(z.strictObject({ emr: assistKey.optional() }))
  .output(z.unknown());

export const getRecipe = oc
  .route({ method: "GET", path: `${ASSIST_PATHS.recipe}/{emr}/{flow}` })
  .errors(assistErrors)
  .input(z.strictObject({ emr: assistKey, flow: assistKey }))
  .output(z.unknown());

export const saveRecipe = oc
  .route({ method: "PUT", path: ASSIST_PATHS.recipe, successStatus: 201 })
  .errors(assistErrors)
  .input(
    z.strictObject({
      emr: assistKey,
      emrVersion: z.string().trim().min(1).max(40).optional(),
      flow: assistKey,
      steps: z.array(recipeStep).min(1).max(60),
      recordedFrom: z.string().trim().min(1).max(80).optional(),
    }),
  )
  .output(z.unknown());
