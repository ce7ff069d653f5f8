// Verification marks: "[verify]" in any letter case, each bracket optionally
// escaped by one backslash (the form Markdown writes).
const MARK = String.raw`\\?\[verify\\?\]`;

export function countVerifyMarks(text: string | null | undefined): number {
  if (!text) return 0;
  return text.match(new RegExp(MARK, "gi"))?.length ?? 0;
}

// Visit notes: every mark goes with the blanks before it and, before those, a
// "(pre-chart)" tag with its own leading blanks.
export function removeNoteVerifyMarks(text: string): string {
  return text.replace(new RegExp(String.raw`(?:[ \t]*\(pre-chart\))?[ \t]*${MARK}`, "gi"), "");
}

// Reports: every mark goes with the blanks before it.
export function removeVerifyMarks(text: string): string {
  return text.replace(new RegExp(String.raw`[ \t]*${MARK}`, "gi"), "");
}
