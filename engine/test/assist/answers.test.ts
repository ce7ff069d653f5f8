// The checks of the service's answers that the EMR Assist part makes before
// the desktop reads them: the model's next step and the patient check.
import { test } from "node:test";
import assert from "node:assert/strict";
import { reshapePatientCheck } from "../../src/assist/patient-check";
import { checkStepAnswer } from "../../src/assist/step-answer";

type Outcome = { result: unknown } | { error: string };

function outcome(run: () => unknown): Outcome {
  try {
    return { result: run() };
  } catch (failure) {
    return { error: (failure as Error).message };
  }
}

test("step answers: each action rebuilt with its keys, each refusal with its text", () => {
  const rows: [string, unknown, Outcome][] = [
    ["click with why, other keys dropped", { action: { action: "click", x: 10, y: 20, why: "the field", z: 1 }, modelMs: 7, extra: 1 },
      { result: { action: { action: "click", x: 10, y: 20, why: "the field" }, modelMs: 7 } }],
    ["click with a why that is not text", { action: { action: "click", x: 0, y: -3, why: 5 }, modelMs: 1 },
      { result: { action: { action: "click", x: 0, y: -3 }, modelMs: 1 } }],
    ["click x of twelve and a half", { action: { action: "click", x: 12.5, y: 3 } }, { error: "TAVO action click without x" }],
    ["click x checked before y", { action: { action: "click", x: "1", y: "2" } }, { error: "TAVO action click without x" }],
    ["click without y", { action: { action: "click", x: 1 } }, { error: "TAVO action click without y" }],
    ["type", { action: { action: "type", placeholder: "plan", why: "w", x: 1 } },
      { result: { action: { action: "type", placeholder: "plan", why: "w" }, modelMs: 0 } }],
    ["select", { action: { action: "select", placeholder: "pharmacy.v2-a_b" }, modelMs: 3.5 },
      { result: { action: { action: "select", placeholder: "pharmacy.v2-a_b" }, modelMs: 3.5 } }],
    ["type without placeholder", { action: { action: "type" } }, { error: "TAVO action without placeholder" }],
    ["select with a placeholder that is a number", { action: { action: "select", placeholder: 4 } },
      { error: "TAVO action without placeholder" }],
    ["type with a space in the placeholder", { action: { action: "type", placeholder: "the plan" } },
      { error: "TAVO named an odd placeholder" }],
    ["type with an empty placeholder", { action: { action: "type", placeholder: "" } }, { error: "TAVO named an odd placeholder" }],
    ["type with braces", { action: { action: "type", placeholder: "{plan}" } }, { error: "TAVO named an odd placeholder" }],
    ["key, why dropped", { action: { action: "key", name: "Tab", why: "next" } },
      { result: { action: { action: "key", name: "Tab" }, modelMs: 0 } }],
    ["key without name", { action: { action: "key" } }, { error: "TAVO action without name" }],
    ["key outside the four", { action: { action: "key", name: "F5" } }, { error: "TAVO asked for key F5" }],
    ["key in another case", { action: { action: "key", name: "enter" } }, { error: "TAVO asked for key enter" }],
    ["scroll", { action: { action: "scroll", dy: -240 } }, { result: { action: { action: "scroll", dy: -240 }, modelMs: 0 } }],
    ["scroll by a fraction", { action: { action: "scroll", dy: 1.5 } }, { error: "TAVO action scroll without dy" }],
    ["done", { action: { action: "done", why: "all set" } }, { result: { action: { action: "done", why: "all set" }, modelMs: 0 } }],
    ["done without why", { action: { action: "done" } }, { result: { action: { action: "done" }, modelMs: 0 } }],
    ["fail", { action: { action: "fail", why: "no chart" } }, { result: { action: { action: "fail", why: "no chart" }, modelMs: 0 } }],
    ["fail without why", { action: { action: "fail" } }, { error: "TAVO action without why" }],
    ["an action outside the seven", { action: { action: "drag" } }, { error: "TAVO asked for drag" }],
    ["no action", { modelMs: 3 }, { error: "TAVO answered without an action" }],
    ["action name not text", { action: { action: 3 } }, { error: "TAVO answered without an action" }],
    ["action an array", { action: [] }, { error: "TAVO answered without an action" }],
    ["answer null", null, { error: "TAVO answered without an action" }],
    ["modelMs as text", { action: { action: "done" }, modelMs: "12" }, { result: { action: { action: "done" }, modelMs: 0 } }],
  ];
  for (const [name, answer, want] of rows) assert.deepEqual(outcome(() => checkStepAnswer(answer)), want, name);
});

test("patient-check answers: the decision, the known stops, the patient with nulls and a confidence", () => {
  const patient = { name: "Ann Lee", dateOfBirth: "1970-01-01", healthCard: null, confidence: 0.97 };
  const rows: [string, unknown, Outcome][] = [
    ["proceed, match and duration dropped",
      { decision: "proceed", stops: [], patient, match: { name: "match" }, durationMs: 40 },
      { result: { decision: "proceed", stops: [], patient } }],
    ["unknown stop codes dropped, order kept",
      { decision: "stop", stops: ["PATIENT_UNREADABLE", "OTHER", 3, "PATIENT_MISMATCH"], patient },
      { result: { decision: "stop", stops: ["PATIENT_UNREADABLE", "PATIENT_MISMATCH"], patient } }],
    ["stops not a list", { decision: "confirm", stops: "PATIENT_MISMATCH", patient }, { result: { decision: "confirm", stops: [], patient } }],
    ["no patient", { decision: "confirm" },
      { result: { decision: "confirm", stops: [], patient: { name: null, dateOfBirth: null, healthCard: null, confidence: 0 } } }],
    ["patient members of other types",
      { decision: "proceed", patient: { name: 5, dateOfBirth: false, healthCard: "1234", confidence: "high", extra: 1 } },
      { result: { decision: "proceed", stops: [], patient: { name: null, dateOfBirth: null, healthCard: "1234", confidence: 0 } } }],
    ["a decision outside the three", { decision: "maybe", patient }, { error: "TAVO answered the patient check without a decision" }],
    ["a decision in another case", { decision: "Proceed" }, { error: "TAVO answered the patient check without a decision" }],
    ["no decision", { patient }, { error: "TAVO answered the patient check without a decision" }],
    ["answer null", null, { error: "TAVO answered the patient check without a decision" }],
  ];
  for (const [name, answer, want] of rows) assert.deepEqual(outcome(() => reshapePatientCheck(answer)), want, name);
});
