// Chinese and Japanese numerals with units: 五毫克 → 5mg, 三次 → 3次,
// 百分之五十 → 50%.
const DIGITS: Record<string, number> = {
  零: 0, 〇: 0, 一: 1, 二: 2, 两: 2, 兩: 2, 三: 3, 四: 4, 五: 5, 六: 6, 七: 7, 八: 8, 九: 9,
};
const MULTIPLIERS: Record<string, number> = { 十: 10, 百: 100, 千: 1000, 万: 10000, 萬: 10000 };
const DECIMAL_DIGITS = "零〇一二三四五六七八九";

export function parseCjkNumeral(numeral: string): string | undefined {
  const parts = numeral.split(/[点點]/);
  if (parts.length > 2 || parts[0] === "") return undefined;
  const chars = Array.from(parts[0]);
  let total = 0;
  let group = 0;
  let pending: number | undefined;
  let lastMultiplier = 0;
  for (let i = 0; i < chars.length; i++) {
    const c = chars[i];
    if (c in DIGITS) {
      if (pending !== undefined) return undefined;
      const d = DIGITS[c];
      if (d === 0) continue;
      const last = i === chars.length - 1;
      const afterMultiplier = i > 0 && chars[i - 1] in MULTIPLIERS;
      // 一百五 is 150, 一万五 is 15000: a trailing digit counts one place down.
      if (last && afterMultiplier && lastMultiplier >= 100) group += d * (lastMultiplier / 10);
      else pending = d;
    } else if (c in MULTIPLIERS) {
      const m = MULTIPLIERS[c];
      if (m === 10000) {
        // A bare 万 is ten thousand, as 十 alone is ten.
        total += (group + (pending ?? 0) || 1) * 10000;
        group = 0;
      } else {
        group += (pending ?? 1) * m;
      }
      lastMultiplier = m;
      pending = undefined;
    } else {
      return undefined;
    }
  }
  const integer = total + group + (pending ?? 0);
  if (parts.length === 1) return String(integer);
  const decimals = Array.from(parts[1]);
  if (decimals.length === 0 || !decimals.every((c) => DECIMAL_DIGITS.includes(c))) return undefined;
  return `${integer}.${decimals.map((c) => DIGITS[c]).join("")}`;
}

interface CjkUnit {
  spoken: string;
  symbol?: string; // measure units only
}

function units(measure: [string, string][], count: string[]): CjkUnit[] {
  const all: CjkUnit[] = [
    ...measure.map(([spoken, symbol]) => ({ spoken, symbol })),
    ...count.map((spoken) => ({ spoken })),
  ];
  // Longest spoken form first; equal lengths keep table order.
  return all.sort((a, b) => Array.from(b.spoken).length - Array.from(a.spoken).length);
}

const CHINESE_UNITS = units(
  [
    ["毫米汞柱", "mmHg"], ["毫克", "mg"], ["微克", "mcg"], ["公斤", "kg"], ["千克", "kg"], ["克", "g"],
    ["毫升", "mL"], ["升", "L"], ["毫米", "mm"], ["厘米", "cm"], ["公分", "cm"], ["摄氏度", "°C"], ["攝氏度", "°C"],
  ],
  ["次", "片", "粒", "颗", "顆", "支", "滴", "天", "日", "周", "週", "个月", "個月", "年", "岁", "歲", "小时", "小時", "分钟", "分鐘", "秒", "单位", "單位", "度"],
);

const JAPANESE_UNITS = units(
  [
    ["ミリメートル水銀柱", "mmHg"], ["ミリ水銀柱", "mmHg"], ["ミリグラム", "mg"], ["マイクログラム", "mcg"],
    ["キログラム", "kg"], ["グラム", "g"], ["ミリリットル", "mL"], ["リットル", "L"], ["ミリメートル", "mm"],
    ["センチメートル", "cm"], ["センチ", "cm"], ["パーセント", "%"],
  ],
  ["錠", "回", "日", "週間", "週", "ヶ月", "か月", "カ月", "ヵ月", "年", "歳", "時間", "時", "分", "秒", "滴", "単位", "カプセル", "包", "度"],
);

const NUMERAL_CHAR = /[零〇一二两兩三四五六七八九十百千万萬]/;
const APPROXIMATE = "多余餘几幾来來";

function unitAt(text: string, i: number, list: CjkUnit[]): CjkUnit | undefined {
  return list.find((u) => text.startsWith(u.spoken, i));
}

// A numeral run at i: its text and where it ends (a decimal part included).
function numeralAt(text: string, i: number, withTenThousand: boolean): { numeral: string; end: number } | undefined {
  let j = i;
  while (j < text.length && NUMERAL_CHAR.test(text[j]) && (withTenThousand || (text[j] !== "万" && text[j] !== "萬"))) j++;
  if (j === i) return undefined;
  if ((text[j] === "点" || text[j] === "點") && DECIMAL_DIGITS.includes(text[j + 1] ?? "x")) {
    j++;
    while (j < text.length && DECIMAL_DIGITS.includes(text[j])) j++;
  }
  return { numeral: text.slice(i, j), end: j };
}

export function writeCjkNumbers(text: string, lang: "jap" | "cmn"): string {
  const list = lang === "jap" ? JAPANESE_UNITS : CHINESE_UNITS;
  const measures = list.filter((u) => u.symbol !== undefined);
  let out = "";
  let i = 0;
  while (i < text.length) {
    if (text.startsWith("百分之", i)) {
      const n = numeralAt(text, i + 3, false);
      const value = n && parseCjkNumeral(n.numeral);
      if (n && value !== undefined) {
        out += value + "%";
        i = n.end;
        continue;
      }
    }
    const n = NUMERAL_CHAR.test(text[i]) ? numeralAt(text, i, true) : undefined;
    if (n) {
      const space = /^\s*/.exec(text.slice(n.end, n.end + 64))![0];
      const at = n.end + space.length;
      const unit = unitAt(text, at, list);
      const value = parseCjkNumeral(n.numeral);
      if (unit && value !== undefined) {
        const after = text[at + unit.spoken.length] ?? "";
        const isCount = unit.symbol === undefined;
        const keep =
          (isCount && after !== "" && APPROXIMATE.includes(after)) ||
          (isCount && n.numeral === "一") ||
          (n.numeral === "十" && unit.spoken === "分") ||
          (unit.spoken === "度" && after !== "" && DECIMAL_DIGITS.includes(after));
        if (!keep) {
          out += isCount ? value + space + unit.spoken : value + unit.symbol;
          i = at + unit.spoken.length;
          continue;
        }
      }
      out += text.slice(i, n.end);
      i = n.end;
      continue;
    }
    const digits = /^[0-9]+(?:[.,][0-9]+)?/.exec(text.slice(i, i + 64));
    if (digits && (i === 0 || !/[0-9.,]/.test(text[i - 1]))) {
      const rest = text.slice(i + digits[0].length);
      const space = /^\s*/.exec(rest.slice(0, 64))![0];
      const at = i + digits[0].length + space.length;
      const unit = unitAt(text, at, measures);
      if (unit) {
        out += digits[0] + unit.symbol;
        i = at + unit.spoken.length;
        continue;
      }
      out += digits[0];
      i += digits[0].length;
      continue;
    }
    out += text[i];
    i++;
  }
  return out;
}
