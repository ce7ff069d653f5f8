// What a selection rewrite changed: a count of changed lines and a word diff.
import { NUMBER_CHANGES_MAX_CELLS } from "../text/formatter";

export interface DiffPart {
  text: string;
  kind: "same" | "removed" | "added";
}

function lines(text: string): string[] {
  return text.replace(/\r\n?/g, "\n").replace(/\n+$/, "").split("\n");
}

export function lineChangeSummary(before: string, after: string): string {
  const a = lines(before);
  const b = lines(after);
  let changed = 0;
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    if ((a[i] ?? "").trim() !== (b[i] ?? "").trim()) changed += 1;
  }
  return `${changed} line${changed === 1 ? "" : "s"} changed`;
}

// Each token is a run of non-blank characters with the blanks after it.
export function diffTokens(text: string): string[] {
  return text.match(/\S+\s*/g) ?? [];
}

// Above this many table cells the diff gives the whole selection as removed
// and the whole rewrite as added: still true, only coarser. The rewrite's
// length is the service's, and the page holds the clinician's web app.
export const WORD_DIFF_MAX_CELLS = NUMBER_CHANGES_MAX_CELLS;

export function wordDiff(before: string, after: string): DiffPart[] {
  const a = diffTokens(before);
  const b = diffTokens(after);
  const n = a.length;
  const m = b.length;
  const parts: DiffPart[] = [];
  const add = (text: string, kind: DiffPart["kind"]) => {
    const last = parts[parts.length - 1];
    if (last && last.kind === kind) last.text += text;
    else parts.push({ text, kind });
  };
  if ((n + 1) * (m + 1) > WORD_DIFF_MAX_CELLS) {
    if (n > 0) add(a.join(""), "removed");
    if (m > 0) add(b.join(""), "added");
    return parts;
  }
  const ids = new Map<string, number>();
  const idOf = (token: string) => {
    const key = token.trim();
    let id = ids.get(key);
    if (id === undefined) ids.set(key, (id = ids.size));
    return id;
  };
  const ka = Int32Array.from(a, idOf);
  const kb = Int32Array.from(b, idOf);
  // lcs[i * w + j]: the longest common run of a[i..] and b[j..]; within the
  // bound min(n, m) stays below 2001, so 16 bits hold it.
  const w = m + 1;
  const lcs = new Uint16Array((n + 1) * w);
  for (let i = n - 1; i >= 0; i--) {
    const row = i * w;
    const below = row + w;
    const x = ka[i];
    for (let j = m - 1; j >= 0; j--) {
      if (x === kb[j]) lcs[row + j] = lcs[below + j + 1]! + 1;
      else {
        const down = lcs[below + j]!;
        const right = lcs[row + j + 1]!;
        lcs[row + j] = down > right ? down : right;
      }
    }
  }
  let i = 0;
  let j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && ka[i] === kb[j]) {
      add(b[j]!, "same");
      i++;
      j++;
    } else if (i < n && (j >= m || lcs[(i + 1) * w + j]! >= lcs[i * w + j + 1]!)) {
      add(a[i]!, "removed");
      i++;
    } else {
      add(b[j]!, "added");
      j++;
    }
  }
  return parts;
}
