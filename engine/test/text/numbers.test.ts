import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { converterFor, parseCjkNumeral, writeSpokenNumbers } from "../../src/text/numbers";

type Row = [input: string, want: string];

function run(language: string | undefined, rows: Row[]) {
  for (const [input, want] of rows) assert.equal(writeSpokenNumbers(input, language), want, `${input} (${language})`);
}

describe("spoken numbers, English", () => {
  test("counts, articles and small numbers", () => run("eng", [
    ["two tablets", "2 tablets"],
    ["one tablet", "one tablet"],
    ["one to two tablets", "1 to 2 tablets"],
    ["twelve", "12"],
    ["three", "three"],
    ["type two", "type 2"],
    ["grade one", "grade one"],
    ["stage three", "stage 3"],
    ["two weeks ago", "2 weeks ago"],
    ["three times a day", "3 times a day"],
  ]));

  test("units", () => run("eng", [
    ["five milligrams", "5 mg"],
    ["5mg", "5 mg"],
    ["ten percent", "10%"],
    ["thirty eight degrees celsius", "38 °C"],
    ["ninety degrees", "90°"],
    ["two hundred fifty micrograms", "250 mcg"],
    ["seven millimoles per liter", "7 mmol/L"],
    ["5 mmol/l", "5 mmol/L"],
    ["ten mm hg", "10 mmHg"],
    ["one milligram per kilogram", "1 mg/kg"],
    ["five\nmilligrams", "five\nmilligrams"],
    ["five milligramsx", "five milligramsx"],
  ]));

  test("decimals", () => run("eng", [
    ["two point five", "2.5"],
    ["point five", "0.5"],
    ["two point five milligrams", "2.5 mg"],
    ["zero point two five", "0.25"],
    ["one point oh", "1.0"],
  ]));

  test("ratios: blood pressures and strengths", () => run("eng", [
    ["one twenty over eighty", "120/80"],
    ["one forty over ninety millimeters of mercury", "140/90 mmHg"],
    ["four over five", "4/5"],
    ["one twenty over eighty sorry", "one twenty over eighty sorry"],
    ["120 over 80", "120/80"],
    ["ninety over one twenty", "90 over one twenty"],
    ["two over three", "two over three"],
  ]));

  test("times", () => run("eng", [
    ["at two thirty", "at 2:30"],
    ["nine oh five in the morning", "9:05 in the morning"],
    ["seven pm", "7 pm"],
    ["seven thirty a.m.", "7:30 a.m."],
    ["at ten thirty", "at ten thirty"],
    ["two thirty", "two thirty"],
    ["at seven o'clock", "at 7 o'clock"],
  ]));

  test("compound numbers", () => run("eng", [
    ["three hundred and five", "305"],
    ["two thousand", "2000"],
    ["a thousand", "a thousand"],
    ["hundred", "hundred"],
    ["twenty-one", "21"],
    ["two thousand three hundred forty five", "2345"],
  ]));

  test("fractions, ranges and between", () => run("eng", [
    ["two thirds", "two thirds"],
    ["two and a half", "two and a half"],
    ["seven out of ten", "7 out of 10"],
    ["between two and three days", "between 2 and 3 days"],
    ["two or three tablets", "2 or 3 tablets"],
    ["x-ray two views", "x-ray two views"],
  ]));
});

describe("spoken numbers, other languages", () => {
  test("Spanish", () => run("spa", [
    ["dos coma cinco miligramos", "2,5 mg"],
    ["dos coma cinco", "dos coma cinco"],
    ["treinta y dos", "32"],
    ["tomar dos tabletas cada ocho horas", "tomar 2 tabletas cada 8 horas"],
    ["doscientos cincuenta miligramos", "250 mg"],
    ["cincuenta por ciento", "50 %"],
    ["veintidós", "22"],
  ]));

  test("Portuguese", () => run("por", [
    ["cento e vinte", "120"],
    ["tomar um comprimido", "tomar um comprimido"],
    ["tomar dois comprimidos", "tomar 2 comprimidos"],
    ["cinquenta por cento", "50%"],
    ["mil e quinhentos miligramas", "1500 mg"],
    ["cento e vinte por oitenta", "120/80"],
  ]));

  test("French", () => run("fra", [
    ["quatre-vingt-dix", "90"],
    ["soixante et onze", "71"],
    ["soixante-dix-sept", "77"],
    ["vingt et un", "21"],
    ["deux virgule cinq milligrammes", "2,5 mg"],
    ["trente-huit degrés", "38°"],
    ["dix pour cent", "10 %"],
    ["deux cents", "200"],
    ["mille", "1000"],
  ]));

  test("language codes choose the converter", () => {
    const rows: [string | undefined, string, string][] = [
      ["en-US", "x", "eng"], ["fre", "x", "fra"], ["pt_BR", "x", "por"], ["es", "x", "spa"],
      ["jpn", "x", "jap"], ["zho", "x", "cmn"], ["chi", "x", "cmn"], ["detect", "五毫克", "cmn"],
      ["detect", "五ミリグラム", "jap"], [undefined, "two", "eng"],
    ];
    for (const [lang, text, want] of rows) assert.equal(converterFor(lang, text), want, `${lang} ${text}`);
  });
});

describe("Chinese and Japanese numerals", () => {
  test("units and counts", () => {
    const rows: [string, string, string][] = [
      ["cmn", "五毫克", "5mg"],
      ["cmn", "三次", "3次"],
      ["cmn", "一次", "一次"],
      ["cmn", "百分之五十", "50%"],
      ["cmn", "一百五十毫升", "150mL"],
      ["cmn", "一万五毫克", "15000mg"],
      ["cmn", "三十多次", "三十多次"],
      ["cmn", "十分", "十分"],
      ["cmn", "三十八度五", "三十八度五"],
      ["cmn", "三十八度", "38度"],
      ["cmn", "5 毫克", "5mg"],
      ["cmn", "两片", "2片"],
      ["cmn", "二点五毫克", "2.5mg"],
      ["jap", "五ミリグラム", "5mg"],
      ["jap", "三回", "3回"],
      ["jap", "十分", "十分"],
      ["jap", "二十分", "20分"],
      ["jap", "十センチメートル", "10cm"],
      [undefined as unknown as string, "每天三次", "每天3次"],
    ];
    for (const [lang, text, want] of rows) assert.equal(writeSpokenNumbers(text, lang), want, text);
  });

  test("parseCjkNumeral", () => {
    const rows: [string, string | undefined][] = [
      ["一百五", "150"], ["三千五", "3500"], ["一万五", "15000"], ["二十五", "25"], ["十", "10"],
      ["一千零五", "1005"], ["两百", "200"], ["三点一四", "3.14"], ["五五", undefined], ["五a", undefined],
      ["三点", undefined], ["", undefined],
      // a bare ten thousand is not zero
      ["万", "10000"], ["十万", "100000"], ["万五", "15000"],
    ];
    for (const [numeral, want] of rows) assert.equal(parseCjkNumeral(numeral), want, numeral);
  });
});

test("empty text comes back as it is", () => {
  assert.equal(writeSpokenNumbers("", "eng"), "");
});
