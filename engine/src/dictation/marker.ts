// How a service template declares itself a dictation template: its optional
// text starts with the line "<!-- tavo:dictation {json} -->"; what follows the
// first line feed is the template's body.
import { z } from "zod";

const PREFIX = "<!-- tavo:dictation ";
const SUFFIX = " -->";
const MAX_ALIASES = 10;
const MAX_ALIAS_LENGTH = 80;
const MAX_RULES = 4000;

export type TemplateSource = "dictation" | "conversation";

export interface DictationMarker {
  aliases: string[];
  body: string;
  rules: string;
  source: TemplateSource;
}

const markerShape = z.object({
  v: z.literal(1),
  aliases: z.array(z.string()).max(MAX_ALIASES).default([]),
  rules: z.string().max(MAX_RULES).default(""),
  source: z.unknown(),
});

function cleanAliases(aliases: readonly string[]): string[] {
  const kept: string[] = [];
  const seen = new Set<string>();
  for (const alias of aliases) {
    const text = alias.replace(/\s+/g, " ").trim().slice(0, MAX_ALIAS_LENGTH);
    const key = text.toLowerCase();
    if (!text || seen.has(key)) continue;
    seen.add(key);
    kept.push(text);
    if (kept.length === MAX_ALIASES) break;
  }
  return kept;
}

export function parseDictationMarker(optionalText: string | null | undefined): DictationMarker | null {
  if (typeof optionalText !== "string" || !optionalText.startsWith(PREFIX)) return null;
  const lineEnd = optionalText.indexOf("\n");
  const firstLine = lineEnd < 0 ? optionalText : optionalText.slice(0, lineEnd);
  if (!firstLine.endsWith(SUFFIX) || firstLine.length < PREFIX.length + SUFFIX.length) return null;
  let json: unknown;
  try {
    json = JSON.parse(firstLine.slice(PREFIX.length, firstLine.length - SUFFIX.length));
  } catch {
    return null;
  }
  const shape = markerShape.safeParse(json);
  if (!shape.success) return null;
  return {
    aliases: cleanAliases(shape.data.aliases),
    body: lineEnd < 0 ? "" : optionalText.slice(lineEnd + 1),
    rules: shape.data.rules.replace(/\r\n?/g, "\n").trim().slice(0, MAX_RULES),
    source: shape.data.source === "conversation" ? "conversation" : "dictation",
  };
}
