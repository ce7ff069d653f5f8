// Short clinical forms of numbered structures: heart sounds (S2, A2, P2),
// spinal levels (L4-5, L5-S1) and cranial nerves in Roman numerals (CN VII).
const SMALL_WORDS = ["one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve"];
const ROMAN = ["", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"];
// Longer words first, so "eleven" is not read as a shorter word.
const SMALL = "(?:twelve|eleven|seven|three|eight|four|five|nine|one|two|six|ten|[0-9]{1,2})";

const BEFORE = "(?<![\\p{L}\\p{N}'’.])";
const AFTER = "(?![\\p{L}\\p{N}])";

const UNIT_FOLLOWS = new RegExp(
  "^[\\s-]*(?:(?:week|day|month|year|hour|hr|minute|min|second|sec|time|tablet|tab|pill|dose|puff|unit|step)s?|mg|mcg|g|kg|ml|mls|cm|mm|grade|percent|or\\s+more|out\\s+of)(?![\\p{L}\\p{N}_])",
  "iu",
);
const EXCLUSION_PRECEDES = new RegExp(
  "(?<![\\p{L}\\p{N}_])(?:vitamin|vit|hep|hepatitis|type|grade|class|stage|phase|plan|option|section|group|factor|protein|complex|lane|room|bed|ward|clinic|zone)\\s+$",
  "iu",
);
const HEART_WORDS = new RegExp(
  "(?<![\\p{L}\\p{N}_])(?:S[1-4]|heart\\s+sounds?|split|splitting|loud|soft|accentuated|diminished|murmurs?|aortic|pulmonic|pulmonary\\s+component|aortic\\s+component)(?![\\p{L}\\p{N}_])",
  "iu",
);
const SPINE_WORDS = new RegExp(
  "(?<![\\p{L}\\p{N}_])(?:spine|spinal|vertebra|vertebrae|vertebral|discs?|disks?|levels?|roots?|radiculopathy|radicular|dermatomes?|dermatomal|myotomes?|foramen|foramina|foraminal|stenosis|facets?|herniation|herniated|protrusion|bulge|bulging|fusion|laminectomy|discectomy|cervical|thoracic|lumbar|sacral|lumbosacral|spondylosis|spondylolisthesis|cord|myelopathy|nerves?|vertebroplasty|kyphoplasty|pedicle|lamina)(?![\\p{L}\\p{N}_])",
  "iu",
);
const A_TWO = new RegExp(`(?<![\\p{L}\\p{N}_])A[\\s-]?(?:two|2)(?![\\p{L}\\p{N}_])`, "u");
const P_TWO = new RegExp(`(?<![\\p{L}\\p{N}_])P[\\s-]?(?:two|2)(?![\\p{L}\\p{N}_])`, "u");

const REGION_MAX: Record<string, number> = { C: 8, T: 12, L: 5, S: 5 };
const REGION_LAST: Record<string, number> = { C: 7, T: 12, L: 5 };
const NEXT_REGION: Record<string, string> = { C: "T", T: "L", L: "S" };

function smallValue(s: string): number {
  const w = SMALL_WORDS.indexOf(s.toLowerCase());
  if (w >= 0) return w + 1;
  return /^[0-9]{1,2}$/.test(s) ? Number(s) : 0;
}

function unitFollows(text: string, end: number): boolean {
  return UNIT_FOLLOWS.test(text.slice(end, end + 40));
}

function excluded(text: string, start: number): boolean {
  return EXCLUSION_PRECEDES.test(text.slice(Math.max(0, start - 40), start));
}

// Applies fn to each sentence; the cuts between sentences stay as they are.
function bySentence(text: string, fn: (sentence: string) => string): string {
  const cut = /(?<![.?!;])[.?!;]+(?=\s|$)|\n\s*/g;
  let out = "";
  let last = 0;
  let m: RegExpExecArray | null;
  while ((m = cut.exec(text)) !== null) {
    out += fn(text.slice(last, m.index)) + m[0];
    last = m.index + m[0].length;
  }
  return out + fn(text.slice(last));
}

function heartSounds(text: string): string {
  const s = new RegExp(`${BEFORE}[Ss][\\s-]?(one|two|three|four|[1-4])${AFTER}`, "gu");
  text = text.replace(s, (whole, n: string, offset: number, all: string) =>
    unitFollows(all, offset + whole.length) ? whole : "S" + smallValue(n));
  return bySentence(text, (sentence) => {
    if (!HEART_WORDS.test(sentence) && !(A_TWO.test(sentence) && P_TWO.test(sentence))) return sentence;
    const ap = new RegExp(`${BEFORE}([AP])[\\s-]?(?:two|2)${AFTER}`, "gu");
    return sentence.replace(ap, (whole, letter: string, offset: number, all: string) =>
      unitFollows(all, offset + whole.length) || excluded(all, offset) ? whole : letter + "2");
  });
}

function spinalLevels(text: string): string {
  return bySentence(text, (sentence) => {
    if (!SPINE_WORDS.test(sentence)) return sentence;
    const level = new RegExp(`${BEFORE}([CTLS])[\\s-]?(${SMALL})${AFTER}`, "gu");
    sentence = sentence.replace(level, (whole, region: string, n: string, offset: number, all: string) => {
      const v = smallValue(n);
      if (v < 1 || v > REGION_MAX[region] || unitFollows(all, offset + whole.length) || excluded(all, offset)) return whole;
      return region + v;
    });
    const join = new RegExp(`${BEFORE}([CTLS])([0-9]{1,2})[\\s-]+(${SMALL})${AFTER}`, "gu");
    sentence = sentence.replace(join, (whole, region: string, a: string, b: string, offset: number, all: string) => {
      const v = smallValue(b);
      if (v !== Number(a) + 1 || v > REGION_MAX[region] || unitFollows(all, offset + whole.length)) return whole;
      return `${region}${a}-${v}`;
    });
    const range = new RegExp(`${BEFORE}([CTLS])([0-9]{1,2})\\s+([CTLS])([0-9]{1,2})${AFTER}`, "gu");
    return sentence.replace(range, (whole, r1: string, a: string, r2: string, b: string) => {
      const x = Number(a);
      const y = Number(b);
      const sameRegion = r1 === r2 && y === x + 1;
      const nextRegion = NEXT_REGION[r1] === r2 && x === REGION_LAST[r1] && y === 1;
      return sameRegion || nextRegion ? `${r1}${a}-${r2}${b}` : whole;
    });
  });
}

function cranialNerves(text: string): string {
  const cn = new RegExp(
    `${BEFORE}(?<![\\p{L}\\p{N}_])(?:cranial\\s+nerves?|C\\.?\\s?N\\.?s?)\\s+(${SMALL})(?:\\s*(?:-|to|through|thru)\\s*(${SMALL}))?${AFTER}`,
    "giu",
  );
  return text.replace(cn, (whole, a: string, b: string | undefined, offset: number, all: string) => {
    const x = smallValue(a);
    if (x < 1 || x > 12 || unitFollows(all, offset + whole.length)) return whole;
    if (b === undefined) return "CN " + ROMAN[x];
    const y = smallValue(b);
    if (y <= x || y > 12) return whole;
    return `CN ${ROMAN[x]}-${ROMAN[y]}`;
  });
}

export function clinicalNumerals(text: string): string {
  return cranialNerves(spinalLevels(heartSounds(text)));
}
