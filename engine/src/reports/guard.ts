// The service's check of a filled report against what was said. Verification
// marks are kept only in a build with `KEEP_VERIFY_MARKS` on; otherwise every
// guard that leaves the report side passes.
import { removeVerifyMarks } from "../emr/verify-marks";

// Off in this system: reports lose their marks, guards pass.
export const KEEP_VERIFY_MARKS = false;

export interface ReportGuard {
  pass: boolean;
  missing: number[];
  unexpected: number[];
  duplicated: number[];
  format: boolean;
  notStated?: number[];
  [member: string]: unknown;
}

export function neutralGuard(guard: ReportGuard | null | undefined, keepVerifyMarks = KEEP_VERIFY_MARKS): ReportGuard | null {
  if (!guard) return null;
  if (keepVerifyMarks) return guard;
  const neutral: ReportGuard = { ...guard, pass: true, missing: [], unexpected: [], duplicated: [], format: false };
  if ("notStated" in guard) neutral.notStated = [];
  return neutral;
}

const spaced = (line: string) => line.replace(/\s+/g, " ").trim().toLowerCase();

// A bracket left for the service to fill: empty, or starting in lower case
// with no full stop in it.
const PLACEHOLDER = /\[(?:\s*|[a-z][^\].]*)\]/;

function openBrackets(line: string): string {
  return line.replace(/\[\s*\]/g, "").replace(/\[([^\]]*)\]/g, "$1").replace(/ {2,}/g, " ");
}

function leftAsInTemplate(body: string, lines: readonly string[]): boolean {
  const reported = new Set(lines.map(spaced));
  return body.split("\n").some((line) => PLACEHOLDER.test(line) && reported.has(spaced(openBrackets(line))));
}

function holdsNumber(lines: readonly string[], n: number): boolean {
  const digits = String(n).replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  const whole = new RegExp(String.raw`(?<![\d.])${digits}(?!\d)(?!\.\d)`);
  return lines.some((line) => whole.test(line));
}

function formatLeft(lines: readonly string[]): boolean {
  return lines.some((raw) => {
    const line = removeVerifyMarks(raw);
    return /[[\]]|\*\*/.test(line) || /^#{1,6} /.test(line) || /^\s*\* /.test(line);
  });
}

// The guard as the report side hands it on: none stays none, a passing guard
// stays as it is; a failing one is narrowed against the report's own lines.
export function checkReportGuard(
  templateBody: string,
  report: string,
  guard: ReportGuard | null | undefined,
  keepVerifyMarks = KEEP_VERIFY_MARKS,
): ReportGuard | null {
  if (!guard) return null;
  if (guard.pass) return guard;
  if (!keepVerifyMarks) return neutralGuard(guard, false);
  const lines = report.split("\n");
  const notStated = guard.notStated && guard.notStated.length > 0 && leftAsInTemplate(templateBody, lines) ? guard.notStated : [];
  const unexpected = guard.unexpected.filter((n) => holdsNumber(lines, n));
  const duplicated = guard.duplicated.filter((n) => holdsNumber(lines, n));
  const format = guard.format && formatLeft(lines);
  const narrowed: ReportGuard = { ...guard, unexpected, duplicated, format };
  if ("notStated" in guard) narrowed.notStated = notStated;
  narrowed.pass = guard.missing.length === 0 && notStated.length === 0 && unexpected.length === 0 &&
    duplicated.length === 0 && !format;
  return narrowed;
}
