// Procedures of dictation: account, templates, options, report filling,
// translation, dictated reports, macros, selection edits and transcription routes.
import { oc } from "@orpc/contract";
import { z } from "zod";
import { commonErrors, nonNegative, publicId, wholeNonNegative } from "./shared";

const dictationStyle = z.enum(["smart", "verbatim"]);

// The account answer is read member by member by the client, not checked whole.
export const getMe = oc
  .route({ method: "GET", path: "/api/v2/me" })
  .errors(commonErrors)
  .output(z.unknown());

export const updatePreferences = oc
  .route({ method: "PATCH", path: "/api/v2/me/preferences" })
  .errors(commonErrors)
  .input(z.object({ dictationStyle }))
  .output(z.unknown());

const templateItem = z.object({
  public_id: publicId,
  name: z.string(),
  headers: z.array(z.string()),
  optionalText: z.string().nullable(),
  isDefault: z.boolean(),
  createdAt: z.string(),
});

export const listTemplates = oc
  .route({ method: "GET", path: "/api/v2/templates", inputStructure: "detailed" })
  .errors(commonErrors)
  .input(
    z.object({
      query: z.object({
        limit: z.string(),
        kind: z.literal("dictation"),
        cursor: publicId.optional(),
      }),
    }),
  )
  .output(z.object({ items: z.array(templateItem), nextCursor: publicId.nullable() }));

const idLabel = z.object({ id: z.number().int(), label: z.string() });

export const settingsOptions = oc
  .route({ method: "GET", path: "/api/v2/settings/options" })
  .errors(commonErrors)
  .output(
    z.object({
      visitRetentionPeriods: z.array(z.object({ id: z.number().int(), label: z.string(), value: z.number() })),
      transcriptionLanguages: z.array(z.object({ id: z.number().int(), name: z.string(), code: z.string().nullable() })),
      styles: z.array(idLabel),
      formats: z.array(idLabel),
    }),
  );

const numbers = z.array(z.number());

export const fillReport = oc
  .route({ method: "POST", path: "/api/v2/dictation-reports" })
  .errors(commonErrors)
  .input(
    z.object({
      template: z.string().max(20_000),
      dictation: z.string().max(20_000),
      continuing: z.boolean(),
      rules: z.string().max(4000).optional(),
      source: z.literal("conversation").optional(),
      language: z.string().max(8).optional(),
    }),
  )
  .output(
    z.object({
      report: z.string(),
      changedLines: z.array(wholeNonNegative),
      guard: z.object({
        pass: z.boolean(),
        missing: numbers,
        unexpected: numbers,
        duplicated: numbers,
        format: z.boolean(),
        notStated: numbers.default([]),
      }),
      route: z.enum(["primary", "fallback"]),
      model: z.string(),
      durationMilliseconds: nonNegative,
    }),
  );

export const translate = oc
  .route({ method: "POST", path: "/api/v2/dictation-translations" })
  .errors(commonErrors)
  .input(z.object({ text: z.string().max(20_000), language: z.string().max(8).optional() }))
  .output(
    z.object({
      text: z.string(),
      translated: z.boolean(),
      language: z.string().nullable(),
      durationMilliseconds: nonNegative,
    }),
  );

const dictatedReport = z.object({
  title: z.string().max(128),
  report: z.string(),
  dictations: z.array(z.string().max(20_000)).max(200),
  templatePublicId: z.string(),
});

// The saved report's id is read from the answer; the answer is not checked.
export const createDictatedReport = oc
  .route({ method: "POST", path: "/api/v2/dictated-reports", successStatus: 201 })
  .errors(commonErrors)
  .input(dictatedReport)
  .output(z.unknown());

export const updateDictatedReport = oc
  .route({ method: "PUT", path: "/api/v2/dictated-reports/{id}", inputStructure: "detailed" })
  .errors(commonErrors)
  .input(z.object({ params: z.object({ id: z.string() }), body: dictatedReport }))
  .output(z.unknown());

export const listMacros = oc
  .route({ method: "GET", path: "/api/v2/macros" })
  .errors(commonErrors)
  .output(
    z.object({
      items: z.array(
        z.object({
          public_id: publicId,
          name: z.string().nullable(),
          section: z.string().nullable(),
          details: z.string().nullable(),
        }),
      ),
    }),
  );

export const editSelection = oc
  .route({ method: "POST", path: "/api/v2/selection-edits" })
  .errors(commonErrors)
  .input(
    z.object({
      text: z.string().min(1).max(8000),
      instruction: z.string().trim().min(1).max(2000),
      language: z.string().max(8).optional(),
    }),
  )
  .output(
    z.object({
      text: z.string(),
      changed: z.boolean(),
      blocked: z.boolean(),
      facts: z.array(z.object({ fact: z.string(), status: z.string() })).default([]),
      durationMilliseconds: nonNegative,
    }),
  );

export const reserveTranscriptionRoute = oc
  .route({ method: "POST", path: "/api/v2/transcription-routes" })
  .errors({ ...commonErrors, SERVICE_UNAVAILABLE: { status: 503, message: "Transcription unavailable" } })
  .input(z.object({}))
  .output(
    z
      .object({
        reservationId: z.string().min(1),
        generation: z.number().int(),
        slot: z.enum(["a", "b"]),
        path: z.enum(["/socket/a/", "/socket/b/"]),
        expiresAt: z.string(),
      })
      .refine((route) => route.path === `/socket/${route.slot}/`, {
        message: "The route's path does not match its slot",
        path: ["path"],
      }),
  );
