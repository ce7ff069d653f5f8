import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  applyStyle, cleanupSummary, formatDictation, formatVerbatim, NUMBER_CHANGES_MAX_CELLS, numberChanges,
  removeFillers, toDictationStyle, isDictationStyle,
} from "../../src/text/formatter";
import { applySpokenCorrections } from "../../src/text/corrections";

describe("styles", () => {
  test("verbatim keeps the original and an empty cleanup", () => {
    const r = applyStyle("um, the patient takes two tablets", "verbatim", "eng");
    assert.deepEqual(r, {
      style: "verbatim",
      text: "Um, the patient takes two tablets",
      original: "Um, the patient takes two tablets",
      cleanup: { numbers: [], fillers: 0 },
    });
    assert.equal(cleanupSummary(r.cleanup), undefined);
  });

  test("smart removes fillers and lists number changes", () => {
    const r = applyStyle("um, the patient is, uh, stable", "smart", "eng");
    assert.equal(r.text, "The patient is, stable");
    assert.equal(r.original, "Um, the patient is, uh, stable");
    assert.deepEqual(r.cleanup, { numbers: [], fillers: 2 });
    assert.equal(cleanupSummary(r.cleanup), "Cleaned up: 2 filler words");

    const d = applyStyle(["Take two tablets twice daily comma then five milligrams period"], "smart", "eng");
    assert.equal(d.text, "Take 2 tablets twice daily, then 5 mg.");
    assert.deepEqual(d.cleanup.numbers, [{ said: "two", written: "2" }, { said: "five milligrams", written: "5 mg" }]);
    assert.equal(cleanupSummary(d.cleanup), 'Cleaned up: "two" → 2 and 1 more');
  });

  test("unknown styles take the smart path and blank segments are dropped", () => {
    const r = applyStyle(["um", "two tablets"], "fancy", "eng");
    assert.equal(r.style, "fancy");
    assert.equal(r.text, "2 tablets");
    assert.equal(r.cleanup.fillers, 1);
    assert.equal(toDictationStyle("fancy"), "smart");
    assert.equal(toDictationStyle(undefined), "smart");
    assert.equal(toDictationStyle("verbatim"), "verbatim");
    assert.equal(isDictationStyle("smart"), true);
    assert.equal(isDictationStyle("Smart"), false);
  });
});

describe("formatDictation pipeline", () => {
  const rows: [input: string | string[], language: string | undefined, smart: string, verbatim: string][] = [
    ["blood pressure one twenty over eighty", "eng", "Blood pressure 120/80", "Blood pressure one twenty over eighty"],
    ["L four five disc bulge full stop cranial nerves two through twelve intact", "eng",
      "L4-5 disc bulge. CN II-XII intact", "L four five disc bulge. Cranial nerves two through twelve intact"],
    // a guarded period with no clue around it stays a word; the last one ends the text
    ["pain period period", "eng", "Pain period.", "Pain period."],
    ["the lesion is 5 mm, sorry, I mean 6", "eng", "The lesion is 6 mm", "The lesion is 6 mm"],
    ["5 mm I mean 6 cm", "eng", "6 cm", "6 cm"],
    ["the lesion measures 5 mm. Change 5 to 6.", "eng", "The lesion measures 6 mm", "The lesion measures 6 mm"],
    ["the lesion measures 5 mm. change 7 to 8.", "eng", "The lesion measures 5 mm change 7 to 8", "The lesion measures 5 mm change 7 to 8"],
    [["Scratch that", "the patient is stable."], "eng", "The patient is stable", "The patient is stable"],
    ["stable question mark full stop", "eng", "Stable?", "Stable?"],
    ["deux virgule cinq milligrammes", "fra", "2,5 mg", "Deux virgule cinq milligrammes"],
    ["la lésion mesure 5 mm pardon je veux dire 6", "fra", "La lésion mesure 6 mm", "La lésion mesure 6 mm"],
    ["la douleur est forte. efface ça. pas de douleur", "fra", "Pas de douleur", "Pas de douleur"],
    ["el paciente tiene dolor. borra eso. sin dolor", "spa", "Sin dolor", "Sin dolor"],
    ["dos coma cinco miligramos cada ocho horas", "spa", "2,5 mg cada 8 horas", "Dos coma cinco miligramos cada ocho horas"],
    ["a dose é 5 mg. mude 5 para 10", "por", "A dose é 10 mg.", "A dose é 10 mg."],
    ["tomar um comprimido de cinco miligramas", "por", "Tomar um comprimido de 5 mg", "Tomar um comprimido de cinco miligramas"],
    ["五毫克，每天三次，一次", "cmn", "5mg，每天3次，一次", "五毫克，每天三次，一次"],
    ["百分之五十", "cmn", "50%", "百分之五十"],
    ["一万五", "cmn", "一万五", "一万五"],
    ["胸部CT、五ミリグラム", "jap", "胸部CT、5mg", "胸部CT、五ミリグラム"],
    ["", "eng", "", ""],
  ];
  for (const [input, language, smart, verbatim] of rows) {
    test(`${JSON.stringify(input)} (${language})`, () => {
      assert.equal(formatDictation(input, language), smart);
      assert.equal(formatVerbatim(input, language), verbatim);
    });
  }

  test("final clean-up raises only ASCII letters and collapses marks", () => {
    assert.equal(formatVerbatim("stable. . then  more"), "Stable. Then more");
    assert.equal(formatVerbatim("été chaud"), "été chaud");
  });
});

describe("removeFillers", () => {
  const rows: [text: string, language: string | undefined, want: string, count: number][] = [
    ["um, the patient is, uh, stable", undefined, "the patient is, stable", 2],
    ["Er is fine er ok", undefined, "Er is fine ok", 1],
    ["ummm uhhmm erm hmm mmm euh", undefined, "", 6],
    ["measures 5 mm", undefined, "measures 5 mm", 0],
    ["measures five mm, stable", undefined, "measures five mm, stable", 0],
    ["mm, the lesion", undefined, "the lesion", 1],
    ["tomar um comprimido", "por", "tomar um comprimido", 0],
    ["tomar um comprimido", "eng", "tomar comprimido", 1],
    ["humming drums umbrella", undefined, "humming drums umbrella", 0],
    ["えーと、五毫克、あのー胸部", "cmn", "五毫克、胸部", 2],
    ["line one\n\num line two", undefined, "line one\n\n line two", 1],
  ];
  for (const [text, language, want, count] of rows) {
    test(JSON.stringify(text), () => assert.deepEqual(removeFillers(text, language), { text: want, count }));
  }

  test("the mm of a measurement survives a correction", () => {
    const r = applyStyle("5 mm, sorry, I mean 6", "smart", "eng");
    assert.equal(r.text, "6 mm");
  });
});

describe("applySpokenCorrections", () => {
  const rows: [text: string, language: string | undefined, want: string, applied: number][] = [
    ["the lesion is 5 mm, sorry, I mean 6", "eng", "the lesion is 6 mm", 1],
    ["2.5 cm no, I mean 3.5", "eng", "3.5 cm", 1],
    ["2,5 cm quer dizer 3,5", "por", "3,5 cm", 1],
    ["5 milímetros digo 6", "spa", "6 milímetros", 1],
    ["5 millimeter I mean 6", "eng", "5 millimeter I mean 6", 0],
    ["scratch that the patient is stable", "eng", "the patient is stable", 0],
    ["pain in the knee. scratch that. pain in the hip", "eng", "pain in the hip", 1],
    ["pain is severe. pain in the knee scratch that pain in the hip", "eng", "pain is severe. pain in the hip", 1],
    ["the patient has pain in the left knee, swelling and redness of it, scratch that, no redness", "eng",
      "the patient has pain in the left knee, no redness", 1],
    ["short one, two scratch that three", "eng", "three", 1],
    ["efface ça", "fra", "", 0],
    ["douleur forte efface ça douleur légère", "fra", "douleur légère", 1],
    ["I scratched that", "eng", "I scratched that", 0],
    ["the lesion measures 5 mm. change 5 to 6.", "eng", "the lesion measures 6 mm.", 1],
    ["dose is 5 mg. change 5 mg to 6", "eng", "dose is 6 mg.", 1],
    ["right knee pain, please change right to left", "eng", "left knee pain,", 1],
    ["la dose est de 5 mg. remplace 5 par 10", "fra", "la dose est de 10 mg.", 1],
    ["change 9 to 10", "eng", "change 9 to 10", 0],
    [`left knee. change ${"x".repeat(61)} to y`, "eng", `left knee. change ${"x".repeat(61)} to y`, 0],
  ];
  for (const [text, language, want, applied] of rows) {
    test(JSON.stringify(text), () => assert.deepEqual(applySpokenCorrections(text, language), { text: want, applied }));
  }
});

describe("numberChanges and cleanupSummary", () => {
  test("pairs in text order", () => {
    assert.deepEqual(numberChanges("take two tablets at nine oh five in the morning.", "Take 2 tablets at 9:05 in the morning."), [
      { said: "two", written: "2" },
      { said: "nine oh five", written: "9:05" },
    ]);
    assert.deepEqual(numberChanges("stable", "stable"), []);
    assert.deepEqual(numberChanges("", "5 mg"), []);
    assert.deepEqual(numberChanges("CN two", "CN II"), []);
  });

  test("a huge comparison reports nothing instead of exhausting memory", () => {
    const said = Array.from({ length: 6000 }, (_, i) => `word${i % 50}`).join(" ");
    const written = said.replace(/word1 /g, "1 ");
    assert.ok(6001 * 6001 > NUMBER_CHANGES_MAX_CELLS);
    assert.deepEqual(numberChanges(said, written), []);
  });

  test("summary wording", () => {
    const rows: [Parameters<typeof cleanupSummary>[0], string | undefined][] = [
      [{ numbers: [], fillers: 0 }, undefined],
      [{ numbers: [], fillers: 1 }, "Cleaned up: 1 filler word"],
      [{ numbers: [{ said: "two", written: "2" }], fillers: 0 }, 'Cleaned up: "two" → 2'],
      [{ numbers: [{ said: "a", written: "1" }, { said: "b", written: "2" }, { said: "c", written: "3" }], fillers: 1 },
        'Cleaned up: "a" → 1 and 2 more, 1 filler word'],
    ];
    for (const [cleanup, want] of rows) assert.equal(cleanupSummary(cleanup), want);
  });
});
