// The signed-in account and its dictation templates as the dictation side
// knows them, each read again when older than 30 s, and the "ready" event.
import type { Account, DictationStyle, DictationTemplate, SpokenMacro, TranscriptionLanguage } from "../frame/api-client";
import { isApiError } from "../frame/api-error";
import type { EmitPttEvent } from "../frame/ptt-hook";
import { accountLanguages } from "./languages";
import { PLAIN_DICTATION, templateRefs } from "./kinds";

export const ACCOUNT_CACHE_MS = 30_000;
export const RADIOLOGY_EARLY_ACCESS = "radiology-dictation";

export interface DictationAccount {
  email: string;
  accountId: string;
  earlyAccess: string[];
  enabled: boolean;
  language: string;
}

export interface AccountService {
  me(): Promise<Account>;
  templates(): Promise<DictationTemplate[]>;
  macros(): Promise<SpokenMacro[]>;
  languages(): Promise<TranscriptionLanguage[]>;
}

// What the report side keeps that an account read sets.
export interface ReportSettings {
  style: DictationStyle;
  noteLanguage: string | null;
  currentTemplateId(): string | null;
}

export interface AccountDeps {
  service: AccountService;
  emit: EmitPttEvent;
  now(): number;
  interfaceLanguage(): string | null;
  // The "ready" event's `visit` for this account.
  visitMode(earlyAccess: readonly string[]): boolean;
  report: ReportSettings;
}

export class AccountCache {
  account: DictationAccount | null = null;
  templates: DictationTemplate[] = [];
  macros: SpokenMacro[] = [];
  private accountAt = 0;
  private templatesAt: number | null = null;

  constructor(private readonly deps: AccountDeps) {}

  // Sends "ready" and tells whether the account may dictate; never rejects.
  async refreshAccount(force: boolean, reread = false): Promise<boolean> {
    const { deps } = this;
    try {
      const now = deps.now();
      if (!this.account || force || reread || now - this.accountAt > ACCOUNT_CACHE_MS) {
        const me = await deps.service.me();
        const languages = await accountLanguages(deps.service, me.transcriptionLanguageId, deps.interfaceLanguage());
        this.account = {
          email: me.email,
          accountId: me.accountId,
          earlyAccess: me.earlyAccess,
          enabled: me.earlyAccess.includes(RADIOLOGY_EARLY_ACCESS),
          language: languages.dictation,
        };
        this.accountAt = deps.now();
        deps.report.noteLanguage = languages.note;
        deps.report.style = me.dictationStyle;
      }
      const account = this.account;
      if (account.enabled && (force || this.templatesAt === null || deps.now() - this.templatesAt > ACCOUNT_CACHE_MS)) {
        const read = await deps.service.templates();
        this.templates = [...read, PLAIN_DICTATION];
        this.templatesAt = deps.now();
        try {
          this.macros = await deps.service.macros();
        } catch {
          // the macros read before stay
        }
      }
      deps.emit({
        type: "ready",
        signedIn: true,
        enabled: account.enabled,
        templates: account.enabled ? templateRefs(this.templates) : [],
        current: deps.report.currentTemplateId(),
        language: account.language,
        style: deps.report.style,
        account: account.accountId,
        visit: deps.visitMode(account.earlyAccess),
      });
      return account.enabled;
    } catch (error) {
      this.account = null;
      const signedOut = isApiError(error) && (error.status === 401 || error.status === 403);
      try {
        deps.emit({
          type: "ready",
          signedIn: !signedOut,
          enabled: false,
          templates: [],
          current: null,
          visit: false,
          error: signedOut ? "signed-out" : "unavailable",
        });
      } catch {
        // an event that cannot be sent is dropped
      }
      return false;
    }
  }
}
