// The service operations of the engine's parts, each through `apiRequest`;
// a reply that must have a shape is checked against the contract first.
import { parseDictationMarker, type TemplateSource } from "../dictation/marker";
import { ApiError } from "./api-error";
import { apiRequest } from "./api-request";
import type { EngineConfig } from "./config";
import { contract } from "./contract";
import { checkReply } from "./reply-check";

export type DictationStyle = "smart" | "verbatim";

export interface Account {
  email: string;
  accountId: string;
  earlyAccess: string[];
  transcriptionLanguageId: number | null;
  dictationStyle: DictationStyle;
}

export interface SpokenMacro {
  name: string;
  text: string;
}

export interface DictationTemplate {
  id: string;
  name: string;
  aliases: string[];
  body: string;
  rules: string;
  source?: TemplateSource;
}

export interface TranscriptionLanguage {
  id: number;
  name: string;
  code: string | null;
}

export interface FillRequest {
  template: string;
  dictation: string;
  continuing: boolean;
  rules?: string;
  source?: "conversation";
  language?: string;
}

export interface FillReply {
  report: string;
  changedLines: number[];
  guard: {
    pass: boolean;
    missing: number[];
    unexpected: number[];
    duplicated: number[];
    format: boolean;
    notStated: number[];
  };
  route: "primary" | "fallback";
  model: string;
  durationMilliseconds: number;
}

export interface TranslateRequest {
  text: string;
  language?: string;
}

export interface TranslateReply {
  text: string;
  translated: boolean;
  language: string | null;
  durationMilliseconds: number;
}

export interface SelectionEditRequest {
  text: string;
  instruction: string;
  language?: string;
}

export interface SelectionEditReply {
  text: string;
  changed: boolean;
  blocked: boolean;
  facts: { fact: string; status: string }[];
  durationMilliseconds: number;
}

export interface SavedReport {
  title: string;
  report: string;
  dictations: string[];
  templatePublicId: string;
}

export interface TranscriptionRoute {
  path: string;
  reservationId: string;
}

export interface ApiClient {
  me(): Promise<Account>;
  setDictationStyle(style: DictationStyle): Promise<void>;
  editSelection(request: SelectionEditRequest): Promise<SelectionEditReply>;
  macros(): Promise<SpokenMacro[]>;
  languages(): Promise<TranscriptionLanguage[]>;
  templates(): Promise<DictationTemplate[]>;
  fill(request: FillRequest, signal?: AbortSignal): Promise<FillReply>;
  translate(request: TranslateRequest): Promise<TranslateReply>;
  save(report: SavedReport, id?: string | null): Promise<string | null>;
  realtimeToken(): Promise<string>;
  route(): Promise<TranscriptionRoute | null>;
}

const TEMPLATE_PAGE_SIZE = "100";

function member(value: unknown, key: string): unknown {
  return value && typeof value === "object" ? (value as Record<string, unknown>)[key] : undefined;
}

export function readAccount(reply: unknown): Account {
  const email = member(reply, "email");
  const publicId = member(reply, "public_id");
  const earlyAccess = member(reply, "earlyAccess");
  const preferences = member(reply, "preferences");
  const languageId = member(preferences, "transcriptionLanguageId");
  const style = member(preferences, "dictationStyle");
  return {
    email: typeof email === "string" ? email : "",
    accountId: typeof publicId === "string" ? publicId : "",
    earlyAccess: Array.isArray(earlyAccess) ? earlyAccess.filter((v): v is string => typeof v === "string") : [],
    transcriptionLanguageId: typeof languageId === "number" ? languageId : null,
    dictationStyle: style === "smart" || style === "verbatim" ? style : "smart",
  };
}

export function apiClient(config: EngineConfig): ApiClient {
  const request = (path: string, options?: Parameters<typeof apiRequest>[2]) => apiRequest(config, path, options);

  async function templates(): Promise<DictationTemplate[]> {
    const found: DictationTemplate[] = [];
    const cursors = new Set<string>();
    let cursor: string | null = null;
    do {
      const query = new URLSearchParams({ limit: TEMPLATE_PAGE_SIZE, kind: "dictation" });
      if (cursor !== null) query.set("cursor", cursor);
      const page = (await checkReply(
        contract.templates.list,
        await request(`/api/v2/templates?${query.toString()}`),
      )) as { items: { public_id: string; name: string; optionalText: string | null }[]; nextCursor: string | null };
      for (const item of page.items) {
        const marker = parseDictationMarker(item.optionalText);
        if (!marker) continue;
        found.push({ id: item.public_id, name: item.name, ...marker });
      }
      cursor = page.nextCursor;
      // A cursor the service gave before would read the same pages for ever.
      if (cursor !== null) {
        if (cursors.has(cursor)) throw new Error("TAVO answered the templates with a page it gave before");
        cursors.add(cursor);
      }
    } while (cursor !== null);
    return found;
  }

  async function fill(fillRequest: FillRequest, signal?: AbortSignal): Promise<FillReply> {
    const send = async (body: FillRequest) =>
      (await checkReply(contract.dictationReports.fill, await request("/api/v2/dictation-reports", { json: body, signal }))) as FillReply;
    try {
      return await send(fillRequest);
    } catch (error) {
      if (!(error instanceof ApiError) || error.status !== 400 || fillRequest.language === undefined) throw error;
      const { language: _dropped, ...withoutLanguage } = fillRequest;
      return send(withoutLanguage);
    }
  }

  return {
    async me() {
      return readAccount(await request("/api/v2/me"));
    },
    async setDictationStyle(style) {
      await request("/api/v2/me/preferences", { method: "PATCH", json: { dictationStyle: style } });
    },
    async editSelection(edit) {
      return (await checkReply(
        contract.selectionEdits.create,
        await request("/api/v2/selection-edits", { json: edit }),
      )) as SelectionEditReply;
    },
    async macros() {
      const reply = (await checkReply(contract.macros.list, await request("/api/v2/macros"))) as {
        items: { name: string | null; details: string | null }[];
      };
      const macros: SpokenMacro[] = [];
      for (const item of reply.items) {
        const name = item.name?.trim() ?? "";
        if (!name || !item.details?.trim()) continue;
        macros.push({ name, text: item.details });
      }
      return macros;
    },
    async languages() {
      const reply = (await checkReply(contract.settings.options, await request("/api/v2/settings/options"))) as {
        transcriptionLanguages: TranscriptionLanguage[];
      };
      return reply.transcriptionLanguages;
    },
    templates,
    fill,
    async translate(translation) {
      return (await checkReply(
        contract.dictationTranslations.create,
        await request("/api/v2/dictation-translations", { json: translation }),
      )) as TranslateReply;
    },
    async save(report, id) {
      const reply =
        id
          ? await request(`/api/v2/dictated-reports/${encodeURIComponent(id)}`, { method: "PUT", json: report })
          : await request("/api/v2/dictated-reports", { json: report });
      const publicId = member(reply, "public_id");
      return typeof publicId === "string" ? publicId : null;
    },
    async realtimeToken() {
      const token = member(await request("/api/auth/realtime-token", { json: {} }), "token");
      if (typeof token !== "string" || token === "") throw new ApiError(401, "NO_TOKEN");
      return token;
    },
    async route() {
      if (!config.routing) return null;
      const reply = (await checkReply(
        contract.transcriptionRoutes.reserve,
        await request("/api/v2/transcription-routes", { json: {} }),
      )) as TranscriptionRoute;
      return { path: reply.path, reservationId: reply.reservationId };
    },
  };
}
