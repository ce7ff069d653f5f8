// The Send to EMR procedures' input schemas at each bound and one past it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { locateEmrFieldsInput, verifyEmrFieldsInput } from "../../src/frame/contract/emr";

type Body = Record<string, unknown>;
const IMAGE = "QUJDREVGR0hJSktMTU5PUA==";
const UUID = "3f1c9a52-7d4e-4b8a-9c61-2e5f7a8b9c0d";
const section = (key: string, label = "Plan") => ({ key, label, multiLine: true });
const box = { x: 0, y: 0, width: 10, height: 10 };
const check = (key: string) => ({ key, label: "Plan", box, snippet: "Rest and fluids" });

function locateBody(): Body {
  return { image: IMAGE, width: 800, height: 600, sections: [section("plan")] };
}
function verifyBody(): Body {
  return { image: IMAGE, width: 800, height: 600, checks: [check("plan")] };
}

// [name, change to the valid body, accepted, message of the first problem when refused]
type Row = [string, (body: Body) => void, boolean, string?];

const keys = (n: number) => Array.from({ length: n }, (_, i) => `k${i}`);

const LOCATE_ROWS: Row[] = [
  ["image of 16 characters", (b) => { b.image = "A".repeat(16); }, true],
  ["image of 15 characters", (b) => { b.image = "A".repeat(15); }, false],
  ["image of 4,194,304 characters", (b) => { b.image = "A".repeat(4_194_304); }, true],
  ["image of 4,194,305 characters", (b) => { b.image = "A".repeat(4_194_305); }, false],
  ["image with two pads", (b) => { b.image = `${"A".repeat(16)}==`; }, true],
  ["image with three pads", (b) => { b.image = `${"A".repeat(16)}===`; }, false, "Expected base64"],
  ["image with a character outside Base64", (b) => { b.image = `${"A".repeat(16)}-`; }, false, "Expected base64"],
  ["media type absent", (b) => { delete b.mediaType; }, true],
  ["media type png", (b) => { b.mediaType = "image/png"; }, true],
  ["media type gif", (b) => { b.mediaType = "image/gif"; }, false],
  ["width 64", (b) => { b.width = 64; }, true],
  ["width 63", (b) => { b.width = 63; }, false],
  ["height 2048", (b) => { b.height = 2048; }, true],
  ["height 2049", (b) => { b.height = 2049; }, false],
  ["width not whole", (b) => { b.width = 64.5; }, false],
  ["no sections", (b) => { b.sections = []; }, false],
  ["16 sections", (b) => { b.sections = keys(16).map((k) => section(k)); }, true],
  ["17 sections", (b) => { b.sections = keys(17).map((k) => section(k)); }, false],
  ["key of 40 characters", (b) => { b.sections = [section("a".repeat(40))]; }, true],
  ["key of 41 characters", (b) => { b.sections = [section("a".repeat(41))]; }, false],
  ["key with a blank", (b) => { b.sections = [section("a b")]; }, false],
  ["key with underscore and dash", (b) => { b.sections = [section("A_b-9")]; }, true],
  ["label of 80 characters within blanks", (b) => { b.sections = [section("plan", ` ${"x".repeat(80)} `)]; }, true],
  ["label of 81 characters", (b) => { b.sections = [section("plan", "x".repeat(81))]; }, false],
  ["blank label", (b) => { b.sections = [section("plan", "   ")]; }, false],
  ["section with another key", (b) => { b.sections = [{ ...section("plan"), text: "x" }]; }, false],
  ["multiLine absent", (b) => { b.sections = [{ key: "plan", label: "Plan" }]; }, true],
  ["keys not unique", (b) => { b.sections = [section("plan"), section("plan")]; }, false, "Section keys must be unique"],
  ["no expected patient", (b) => { b.expectedPatient = null; }, true],
  ["name of 160 characters", (b) => { b.expectedPatient = { name: "n".repeat(160) }; }, true],
  ["name of 161 characters", (b) => { b.expectedPatient = { name: "n".repeat(161) }; }, false],
  ["blank name", (b) => { b.expectedPatient = { name: " " }; }, false],
  ["date of birth", (b) => { b.expectedPatient = { name: "A", dateOfBirth: "1980-01-02" }; }, true],
  ["date of birth without padding", (b) => { b.expectedPatient = { name: "A", dateOfBirth: "1980-1-2" }; }, false],
  ["health card of 32 characters", (b) => { b.expectedPatient = { name: "A", healthCard: "9".repeat(32) }; }, true],
  ["health card of 33 characters", (b) => { b.expectedPatient = { name: "A", healthCard: "9".repeat(33) }; }, false],
  ["patient with another key", (b) => { b.expectedPatient = { name: "A", sex: "F" }; }, false],
  ["emr oscar", (b) => { b.emr = "oscar"; }, true],
  ["emr unknown", (b) => { b.emr = "chartware"; }, false],
  ["visit id", (b) => { b.visitId = UUID; }, true],
  ["visit id in capitals", (b) => { b.visitId = UUID.toUpperCase(); }, false],
  ["visit id of version 1", (b) => { b.visitId = "3f1c9a52-7d4e-1b8a-9c61-2e5f7a8b9c0d"; }, false],
  ["another key", (b) => { b.note = "S: fine"; }, false],
];

const VERIFY_ROWS: Row[] = [
  ["no checks", (b) => { b.checks = []; }, false],
  ["16 checks", (b) => { b.checks = keys(16).map(check); }, true],
  ["17 checks", (b) => { b.checks = keys(17).map(check); }, false],
  ["snippet of 160 characters", (b) => { b.checks = [{ ...check("plan"), snippet: "s".repeat(160) }]; }, true],
  ["snippet of 161 characters", (b) => { b.checks = [{ ...check("plan"), snippet: "s".repeat(161) }]; }, false],
  ["blank snippet", (b) => { b.checks = [{ ...check("plan"), snippet: "\t " }]; }, false],
  ["ending of 161 characters", (b) => { b.checks = [{ ...check("plan"), ending: "e".repeat(161) }]; }, false],
  ["4 middle excerpts", (b) => { b.checks = [{ ...check("plan"), middle: ["a", "b", "c", "d"] }]; }, true],
  ["5 middle excerpts", (b) => { b.checks = [{ ...check("plan"), middle: ["a", "b", "c", "d", "e"] }]; }, false],
  ["length 1", (b) => { b.checks = [{ ...check("plan"), length: 1 }]; }, true],
  ["length 0", (b) => { b.checks = [{ ...check("plan"), length: 0 }]; }, false],
  ["length 200,000", (b) => { b.checks = [{ ...check("plan"), length: 200_000 }]; }, true],
  ["length 200,001", (b) => { b.checks = [{ ...check("plan"), length: 200_001 }]; }, false],
  ["box of width 0", (b) => { b.checks = [{ ...check("plan"), box: { ...box, width: 0 } }]; }, false],
  ["box left of the picture", (b) => { b.checks = [{ ...check("plan"), box: { ...box, x: -1 } }]; }, false],
  ["check with another key", (b) => { b.checks = [{ ...check("plan"), text: "x" }]; }, false],
  ["scrolled picture", (b) => { b.scrolledImage = IMAGE; b.scrolledKey = "plan"; }, true],
  ["scrolled picture not Base64", (b) => { b.scrolledImage = `${IMAGE}!`; }, false, "Expected base64"],
  ["scrolled key with a dot", (b) => { b.scrolledKey = "plan.2"; }, false],
  ["width 2049", (b) => { b.width = 2049; }, false],
  ["another key", (b) => { b.note = "x"; }, false],
];

function runRows(name: string, schema: typeof locateEmrFieldsInput | typeof verifyEmrFieldsInput, make: () => Body, rows: Row[]) {
  test(name, () => {
    for (const [row, change, accepted, message] of rows) {
      const body = make();
      change(body);
      const checked = schema.safeParse(body);
      assert.equal(checked.success, accepted, row);
      if (message) assert.equal(checked.error?.issues[0]?.message, message, row);
    }
  });
}

runRows("locate bodies at each bound", locateEmrFieldsInput, locateBody, LOCATE_ROWS);
runRows("verify bodies at each bound", verifyEmrFieldsInput, verifyBody, VERIFY_ROWS);

test("locate defaults: JPEG, no expected patient, the other EMR", () => {
  const checked = locateEmrFieldsInput.parse({ ...locateBody(), expectedPatient: { name: " Ann " } });
  assert.equal(checked.mediaType, "image/jpeg");
  assert.equal(checked.emr, "other");
  assert.deepEqual(checked.expectedPatient, { name: "Ann", dateOfBirth: null, healthCard: null });
  assert.equal(locateEmrFieldsInput.parse(locateBody()).expectedPatient, null);
});
