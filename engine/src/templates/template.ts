// A dictation template as the report logic hands it over; aliases and body
// may be missing, and at run time may not even be text.
export interface TemplateLike {
  name: string;
  aliases?: readonly unknown[] | null;
  body?: string | null;
}

export function templateNames(t: TemplateLike): string[] {
  const names = [typeof t.name === "string" ? t.name : ""];
  if (Array.isArray(t.aliases)) for (const a of t.aliases) if (typeof a === "string") names.push(a);
  return names;
}

export function templateBody(t: TemplateLike): string {
  return typeof t.body === "string" ? t.body : "";
}
