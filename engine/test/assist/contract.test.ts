// The EMR Assist procedures' input schemas at each bound and one past it.
import { test } from "node:test";
import assert from "node:assert/strict";
import type { AnyContractProcedure } from "@orpc/contract";
import { getRecipe, listFlows, patientCheck, saveRecipe, step } from "../../src/frame/contract/assist";

type Body = Record<string, unknown>;
// [name, change to the valid body, accepted]
type Row = [string, (body: Body) => void, boolean];

function accepts(procedure: AnyContractProcedure, body: unknown): boolean {
  const schema = procedure["~orpc"].inputSchema as unknown as { safeParse(value: unknown): { success: boolean } };
  return schema.safeParse(body).success;
}

function runRows(procedure: AnyContractProcedure, valid: () => Body, rows: Row[]) {
  assert.equal(accepts(procedure, valid()), true, "the valid body");
  for (const [name, change, accepted] of rows) {
    const body = valid();
    change(body);
    assert.equal(accepts(procedure, body), accepted, name);
  }
}

const PNG = "A".repeat(16);
const shot = (b: Body) => b.screenshot as Body;
const times = <T>(n: number, item: T) => Array.from({ length: n }, () => item);

test("step: keys, screenshot and history bounds, strict objects", () => {
  const valid = (): Body => ({
    emr: "other",
    flow: "visit-basics",
    screenshot: { png: PNG, width: 1280, height: 800, scale: 1 },
    history: [],
  });
  runRows(step, valid, [
    ["emr of 40 characters", (b) => { b.emr = "a".repeat(40); }, true],
    ["emr of 41 characters", (b) => { b.emr = "a".repeat(41); }, false],
    ["emr trimmed", (b) => { b.emr = "  other "; }, true],
    ["emr starting with a hyphen", (b) => { b.emr = "-other"; }, false],
    ["emr in capitals", (b) => { b.emr = "Other"; }, false],
    ["flow with a dot", (b) => { b.flow = "visit.basics"; }, false],
    ["flow with underscore and hyphen", (b) => { b.flow = "9visit_basics-2"; }, true],
    ["png of 15 characters", (b) => { shot(b).png = "A".repeat(15); }, false],
    ["png of 2,796,204 characters", (b) => { shot(b).png = "A".repeat(2_796_204); }, true],
    ["png of 2,796,205 characters", (b) => { shot(b).png = "A".repeat(2_796_205); }, false],
    ["png not Base64", (b) => { shot(b).png = `${PNG}-`; }, false],
    ["width 64", (b) => { shot(b).width = 64; }, true],
    ["width 63", (b) => { shot(b).width = 63; }, false],
    ["height 8192", (b) => { shot(b).height = 8192; }, true],
    ["height 8193", (b) => { shot(b).height = 8193; }, false],
    ["scale 0.25", (b) => { shot(b).scale = 0.25; }, true],
    ["scale 0.24", (b) => { shot(b).scale = 0.24; }, false],
    ["scale 4", (b) => { shot(b).scale = 4; }, true],
    ["scale 4.01", (b) => { shot(b).scale = 4.01; }, false],
    ["an extra screenshot key", (b) => { shot(b).jpeg = PNG; }, false],
    ["an extra body key", (b) => { b.visitId = "v"; }, false],
    ["60 history actions", (b) => { b.history = times(60, { action: "key", name: "Tab" }); }, true],
    ["61 history actions", (b) => { b.history = times(61, { action: "key", name: "Tab" }); }, false],
    ["history: every action", (b) => {
      b.history = [
        { action: "click", x: -4, y: 9, why: "w" }, { action: "type", placeholder: "Plan.v2" },
        { action: "select", placeholder: "pharmacy", why: null }, { action: "key", name: "Escape" },
        { action: "scroll", dy: -3 }, { action: "done" }, { action: "fail", why: "no chart" },
      ];
    }, true],
    ["history: a click at a fraction", (b) => { b.history = [{ action: "click", x: 1.5, y: 2 }]; }, false],
    ["history: an extra key in an action", (b) => { b.history = [{ action: "key", name: "Tab", why: "w" }]; }, false],
    ["history: a fail without why", (b) => { b.history = [{ action: "fail" }]; }, false],
    ["history: a placeholder of 61 characters", (b) => { b.history = [{ action: "type", placeholder: "p".repeat(61) }]; }, false],
    ["history: an unknown key name", (b) => { b.history = [{ action: "key", name: "F5" }]; }, false],
  ]);
});

test("patient check: image, sizes, expected patient, product", () => {
  const valid = (): Body => ({
    image: PNG,
    mediaType: "image/png",
    width: 800,
    height: 600,
    expectedPatient: { name: "Ann Lee", dateOfBirth: "1970-01-01", healthCard: null },
    emr: "other",
  });
  const patient = (b: Body) => b.expectedPatient as Body;
  runRows(patientCheck, valid, [
    ["image of 4,194,304 characters", (b) => { b.image = "A".repeat(4_194_304); }, true],
    ["image of 4,194,305 characters", (b) => { b.image = "A".repeat(4_194_305); }, false],
    ["media type absent", (b) => { delete b.mediaType; }, true],
    ["media type gif", (b) => { b.mediaType = "image/gif"; }, false],
    ["width 2048", (b) => { b.width = 2048; }, true],
    ["width 2049", (b) => { b.width = 2049; }, false],
    ["height 63", (b) => { b.height = 63; }, false],
    ["no expected patient", (b) => { b.expectedPatient = null; }, true],
    ["name of 160 characters", (b) => { patient(b).name = "n".repeat(160); }, true],
    ["name of 161 characters", (b) => { patient(b).name = "n".repeat(161); }, false],
    ["blank name", (b) => { patient(b).name = "   "; }, false],
    ["date of birth without leading zeros", (b) => { patient(b).dateOfBirth = "1970-1-1"; }, false],
    ["health card of 32 characters", (b) => { patient(b).healthCard = "9".repeat(32); }, true],
    ["health card of 33 characters", (b) => { patient(b).healthCard = "9".repeat(33); }, false],
    ["emr absent", (b) => { delete b.emr; }, true],
    ["emr outside the five", (b) => { b.emr = "epic"; }, false],
    ["an extra key", (b) => { b.visitId = "v"; }, false],
  ]);
});

test("flows and recipes: keys in the query and path, recipe bounds", () => {
  assert.equal(accepts(listFlows, {}), true);
  assert.equal(accepts(listFlows, { emr: "oscar" }), true);
  assert.equal(accepts(listFlows, { emr: "a/b" }), false);
  assert.equal(accepts(listFlows, { emr: "oscar", page: "2" }), false);
  assert.equal(accepts(getRecipe, { emr: "oscar", flow: "visit-basics" }), true);
  assert.equal(accepts(getRecipe, { emr: "oscar" }), false);

  const step1 = { action: "click", label: "Plan", rel: [0.5, 0.25], kind: "text", container: null, index: 0 };
  const valid = (): Body => ({ emr: "other", flow: "visit-basics", steps: [step1] });
  runRows(saveRecipe, valid, [
    ["no steps", (b) => { b.steps = []; }, false],
    ["60 steps", (b) => { b.steps = times(60, step1); }, true],
    ["61 steps", (b) => { b.steps = times(61, step1); }, false],
    ["every step kind", (b) => {
      b.steps = [step1, { action: "type", label: "Plan", placeholder: "plan" }, { action: "select", label: "Pharmacy", placeholder: "pharmacy", index: 4_294_967_295 },
        { action: "key", name: "Enter" }, { action: "scroll", dy: 3 }];
    }, true],
    ["an index past 32 bits", (b) => { b.steps = [{ ...step1, index: 4_294_967_296 }]; }, false],
    ["rel of three numbers", (b) => { b.steps = [{ ...step1, rel: [0, 0, 0] }]; }, false],
    ["a kind outside the four", (b) => { b.steps = [{ ...step1, kind: "link" }]; }, false],
    ["a model action as a step", (b) => { b.steps = [{ action: "done" }]; }, false],
    ["emr version of 40 characters", (b) => { b.emrVersion = "v".repeat(40); }, true],
    ["emr version of 41 characters", (b) => { b.emrVersion = "v".repeat(41); }, false],
    ["recorded from of 80 characters", (b) => { b.recordedFrom = "d".repeat(80); }, true],
    ["recorded from of 81 characters", (b) => { b.recordedFrom = "d".repeat(81); }, false],
    ["recorded from blank", (b) => { b.recordedFrom = "  "; }, false],
    ["an extra key", (b) => { b.id = "recipe-1"; }, false],
  ]);
});
