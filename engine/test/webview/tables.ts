// The template-choice rows, run inside the embedded web view (tests/gui runs
// the bundle of this file with tavo-webview-run): the product runs this code
// in Qt's Chromium, which lacks language features node has.
//
// Prints one "FAIL ..." line per failing row, then
//   WEBVIEW-AGENT <user agent>
//   WEBVIEW-DONE <failures> <rows>
// The dictation text tables are not run here: their rows live inside the node
// tests and are not exported.
import { pickTemplateFromSpeech } from "../../src/templates/speech-pick";
import type { TemplateLike } from "../../src/templates/template";
import cases from "../templates/pick-cases.json";

interface PickRow {
  say: string;
  templates: string[];
  language?: string;
  nameAlone?: boolean;
  want: string | null;
  body: string;
}

interface PickCases {
  templates: Record<string, TemplateLike>;
  groups: { group: string; rows: PickRow[] }[];
}

function templateLabel(data: PickCases, t: TemplateLike | undefined): string {
  if (t === undefined) return "none";
  const key = Object.keys(data.templates).find((k) => data.templates[k] === t);
  return key ?? `a template not in the list (${JSON.stringify(t)})`;
}

// The same checks as the node table: the very template object wanted (or
// none) and the body exactly. Returns the failure lines and the rows run.
export function checkPickRows(data: PickCases): { failures: string[]; rows: number } {
  const failures: string[] = [];
  let rows = 0;
  for (const { group, rows: groupRows } of data.groups) {
    for (const row of groupRows) {
      rows += 1;
      const where = `FAIL pickTemplateFromSpeech: ${group}: ${JSON.stringify(row.say)}`;
      try {
        const templates = row.templates.map((k) => data.templates[k]);
        const r = pickTemplateFromSpeech(row.say, templates, row.language, { nameAlone: !!row.nameAlone });
        const want = row.want === null ? undefined : data.templates[row.want];
        const problems: string[] = [];
        if (r.template !== want) problems.push(`template ${templateLabel(data, r.template)}, want ${row.want ?? "none"}`);
        if (r.body !== row.body) problems.push(`body ${JSON.stringify(r.body)}, want ${JSON.stringify(row.body)}`);
        if (problems.length) failures.push(`${where}: ${problems.join("; ")}`);
      } catch (error) {
        failures.push(`${where}: threw ${error instanceof Error ? `${error.name}: ${error.message}` : String(error)}`);
      }
    }
  }
  return { failures, rows };
}

const { failures, rows } = checkPickRows(cases as PickCases);
for (const f of failures) console.log(f);
console.log(`WEBVIEW-AGENT ${navigator.userAgent}`);
console.log(`WEBVIEW-DONE ${failures.length} ${rows}`);
