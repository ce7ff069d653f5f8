import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  bareNameKeys, commandCandidates, keyFit, nameKeys, phoneticKey, pickTemplateFromSpeech, pickWinner, removeCommand,
  sidesOf, soundsAlike, splitCompounds, templateEntries, ZERO_FIT,
} from "../../src/templates/speech-pick";
import { BARE_STOP_WORDS, NAME_STOP_WORDS } from "../../src/templates/pick-tables";
import type { TemplateLike } from "../../src/templates/template";

interface Row {
  say: string;
  templates: string[];
  language?: string;
  nameAlone?: boolean;
  want: string | null;
  body: string;
}
const cases = JSON.parse(readFileSync(join(process.cwd(), "test", "templates", "pick-cases.json"), "utf8")) as {
  templates: Record<string, TemplateLike>;
  groups: { group: string; rows: Row[] }[];
};

for (const { group, rows } of cases.groups) {
  describe(`pickTemplateFromSpeech: ${group}`, () => {
    for (const row of rows) {
      test(row.say, () => {
        const templates = row.templates.map((k) => cases.templates[k]);
        const r = pickTemplateFromSpeech(row.say, templates, row.language, { nameAlone: !!row.nameAlone });
        assert.equal(r.template, row.want === null ? undefined : cases.templates[row.want]);
        assert.equal(r.body, row.body);
      });
    }
  });
}

describe("name keys", () => {
  test("name words: merges, synonyms and the kub and ruq forms", () => {
    const rows: [string, string[]][] = [
      ["sono gram of the kidneys", ["us", "of", "renal"]],
      ["ultra sound", ["us"]],
      ["K.U.B.", ["kub"]],
      ["k u b", ["kub"]],
      ["kidney, ureters and bladder", ["kub"]],
      ["right upper quadrant", ["ruq"]],
      ["Rodilla izquierda", ["knee", "left"]],
      ["Échographie abdominale", ["us", "abdo"]],
      ["my normal chest CT template", ["chest", "ct"]],
    ];
    for (const [text, want] of rows) assert.deepEqual([...nameKeys(text)], want, text);
    assert.deepEqual([...nameKeys("my normal chest CT template", ["normal"])], ["normal", "chest", "ct"]);
    assert.deepEqual([...bareNameKeys("okay my chest CT template")], ["chest", "ct"]);
  });

  test("table sizes", () => {
    assert.equal(NAME_STOP_WORDS.size, 100);
    assert.ok(BARE_STOP_WORDS.has("masque") && BARE_STOP_WORDS.has("please") && !BARE_STOP_WORDS.has("normal"));
  });
});

describe("sounding alike", () => {
  test("phonetic key steps in order", () => {
    const rows: [string, string][] = [
      ["phone", "fn"], ["check", "k"], ["cervical", "srvkl"], ["quick", "k"], ["xray", "ksr"], ["zoster", "str"], ["Thyroid", "trd"], ["", ""],
    ];
    for (const [w, want] of rows) assert.equal(phoneticKey(w), want, w);
  });

  test("soundsAlike", () => {
    const rows: [string, string, boolean][] = [
      ["thyroid", "thyriod", true], ["ct", "ct", true], ["ct", "cat", false], ["mri", "mr", false],
      ["sonogram", "sono", false], ["knee", "knees", false], ["left", "lift", true], ["chest", "cyst", false],
      ["ab", "ab", true], ["aaa", "aaaa", false],
    ];
    for (const [a, b, want] of rows) assert.equal(soundsAlike(a, b), want, `${a} ${b}`);
  });

  test("splitCompounds", () => {
    const vocab = new Set(["renal", "us", "chest", "ct", "ultrasound"]);
    assert.deepEqual([...splitCompounds(new Set(["chestultrasound"]), vocab)], ["chest", "ultrasound"]);
    assert.deepEqual([...splitCompounds(new Set(["renals"]), vocab)], ["renals"]);
    assert.deepEqual([...splitCompounds(new Set(["chestx"]), vocab)], ["chestx"]);
  });

  test("keyFit", () => {
    const k = new Set(["chest", "ct"]);
    assert.deepEqual(keyFit(new Set(["chest", "ct"]), k), { score: 1, recall: 1, precision: 1, dice: 1, hits: 2 });
    assert.deepEqual(keyFit(new Set(["chest"]), k), { score: 0.75, recall: 1, precision: 0.5, dice: 2 / 3, hits: 1 });
    assert.deepEqual(keyFit(new Set(), k), ZERO_FIT);
    assert.deepEqual(keyFit(k, new Set()), ZERO_FIT);
  });
});

describe("entries, sides and the winner", () => {
  test("normal words are kept where a name would hide in another", () => {
    const [a, b, c] = templateEntries([{ name: "Chest CT" }, { name: "Normal chest CT" }, { name: "Knee" }]);
    assert.deepEqual([...a.keys[0]], ["chest", "ct"]);
    assert.deepEqual([...b.keys[0]], ["normal", "chest", "ct"]);
    assert.deepEqual([...c.keys[0]], ["knee"]);
  });

  test("sidesOf", () => {
    assert.deepEqual([...sidesOf("Left knee")], ["left"]);
    assert.deepEqual([...sidesOf("rodilla derecha, bilateral")], ["right", "both"]);
    assert.deepEqual([...sidesOf("leftover")], []);
  });

  test("pickWinner", () => {
    const fit = (score: number, recall: number, precision: number, hits: number, dice = score) => ({ score, recall, precision, dice, hits });
    const a = { fit: fit(1, 1, 1, 2), raw: 1 };
    const b = { fit: fit(0.8, 1, 0.5, 2), raw: 0.8 };
    const c = { fit: fit(0.7, 0.5, 1, 1), raw: 0.5 };
    assert.equal(pickWinner([b, a]), a);
    assert.equal(pickWinner([a, { ...a }]), undefined);
    assert.equal(pickWinner([c, { fit: fit(0.65, 0.5, 1, 1), raw: 0.5 }]), undefined);
    assert.equal(pickWinner([c, { fit: fit(0.55, 0.5, 1, 1), raw: 0.5 }]), c);
    assert.equal(pickWinner([{ fit: ZERO_FIT, raw: 0 }]), undefined);
    // scores within 0.1, dice apart by 0.1 or more
    const d = { fit: fit(0.75, 1, 0.5, 1, 0.67), raw: 0.5 };
    const e = { fit: fit(0.7, 0.5, 1, 1, 0.5), raw: 0.5 };
    assert.equal(pickWinner([e, d]), d);
  });

  test("a sentence that begins with a command verb is a candidate without options", () => {
    const c = commandCandidates("Use the force. Then more.");
    assert.equal(c.length, 2);
    assert.deepEqual(c[0].options, []);
    assert.deepEqual(c[1].options.map((o) => [o.bare, o.names]), [[true, ["Use the force"]]]);
  });
});

describe("removeCommand", () => {
  const rows: [string, string, string, string][] = [
    // text, command, what follows it in the span, want
    ["Okay, use chest CT template. Lungs clear.", "use chest CT template", ". ", "Lungs clear."],
    ["Findings normal, use chest template", "use chest template", "", "Findings normal"],
    ["Findings normal. use chest template. More", "use chest template", ". ", "Findings normal. More"],
    ["Findings normal use chest template. More", "use chest template", ". ", "Findings normal. More"],
    ["Findings normal, use chest template!", "use chest template", "!", "Findings normal!"],
    ["use x template , the rest", "use x template", "", "the rest"],
  ];
  for (const [text, command, tail, want] of rows) {
    test(text, () => {
      const start = text.indexOf(command);
      assert.equal(removeCommand(text, start, start + command.length + tail.length), want);
    });
  }
});
