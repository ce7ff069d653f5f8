// Members of a dictation command read defensively: any page script may call
// the hook, so a member of the wrong type takes its neutral value.
import type { PttCommand } from "../frame/ptt-hook";
import { DICTATION_LANGUAGES } from "../text/language";
import { isValidKind, type TemplateKind } from "./kinds";

export function commandId(command: PttCommand): number | null {
  const id = command.id;
  return typeof id === "number" && Number.isSafeInteger(id) && id >= 0 ? id : null;
}

export function textOrNull(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

export function commandKind(value: unknown): TemplateKind | null {
  return isValidKind(value) ? value : null;
}

// "detect" or one of the dictation codes; anything else means the account's.
export function commandLanguage(value: unknown): string | null {
  if (value === "detect") return value;
  return typeof value === "string" && (DICTATION_LANGUAGES as readonly string[]).includes(value) ? value : null;
}
