// The EMR Assist part of the engine: what the hook `window.__tavoAssist` does
// for each request type. Every call goes through the frame's API client; the
// answers are checked here, so their failures read as the clinician's texts.
import { apiClient } from "../frame/api-client";
import type { AssistContext, AssistHandlers } from "../frame/assist-bridge";
import { ASSIST_PATHS } from "../frame/contract/assist";
import { member } from "./member";
import { reshapePatientCheck } from "./patient-check";
import { checkStepAnswer } from "./step-answer";

const LEARN_WORD = "emr-assist-learn";

// A path segment or query value: a key holding "/" or "?" stays inside its part.
const encoded = (value: unknown): string => encodeURIComponent(typeof value === "string" ? value : String(value ?? ""));

async function status(_body: unknown, context: AssistContext): Promise<unknown> {
  const account = await apiClient(context.config).me();
  return { learn: account.earlyAccess.includes(LEARN_WORD) };
}

async function step(body: unknown, context: AssistContext): Promise<unknown> {
  return checkStepAnswer(await context.request(ASSIST_PATHS.step, { json: body }));
}

async function flows(body: unknown, context: AssistContext): Promise<unknown> {
  const answer = await context.request(`${ASSIST_PATHS.flows}?emr=${encoded(member(body, "emr"))}`);
  if (!Array.isArray(answer)) throw new Error("TAVO answered without flows");
  return answer;
}

async function patientCheck(body: unknown, context: AssistContext): Promise<unknown> {
  return reshapePatientCheck(await context.request(ASSIST_PATHS.patientCheck, { json: body }));
}

async function recipeGet(body: unknown, context: AssistContext): Promise<unknown> {
  const path = `${ASSIST_PATHS.recipe}/${encoded(member(body, "emr"))}/${encoded(member(body, "flow"))}`;
  return (await context.request(path)) ?? null;
}

async function recipePut(body: unknown, context: AssistContext): Promise<unknown> {
  return (await context.request(ASSIST_PATHS.recipe, { method: "PUT", json: body })) ?? null;
}

export const assistPart: AssistHandlers = { status, step, flows, patientCheck, recipeGet, recipePut };
