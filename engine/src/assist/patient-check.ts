// The patient check's answer in the form the desktop reads: the decision, the
// known stop codes and the patient read on the chart.
import { member } from "./member";

const DECISIONS = new Set(["proceed", "confirm", "stop"]);
const STOPS = new Set(["PATIENT_MISMATCH", "PATIENT_UNREADABLE"]);

const textOrNull = (value: unknown): string | null => (typeof value === "string" ? value : null);

export interface PatientCheckResult {
  decision: string;
  stops: string[];
  patient: { name: string | null; dateOfBirth: string | null; healthCard: string | null; confidence: number };
}

export function reshapePatientCheck(answer: unknown): PatientCheckResult {
  const decision = member(answer, "decision");
  if (typeof decision !== "string" || !DECISIONS.has(decision)) {
    throw new Error("TAVO answered the patient check without a decision");
  }
  const stops = member(answer, "stops");
  const patient = member(answer, "patient") ?? {};
  const confidence = member(patient, "confidence");
  return {
    decision,
    stops: Array.isArray(stops) ? stops.filter((code): code is string => typeof code === "string" && STOPS.has(code)) : [],
    patient: {
      name: textOrNull(member(patient, "name")),
      dateOfBirth: textOrNull(member(patient, "dateOfBirth")),
      healthCard: textOrNull(member(patient, "healthCard")),
      confidence: typeof confidence === "number" ? confidence : 0,
    },
  };
}
