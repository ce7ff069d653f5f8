// The model's next action as the step procedure answers it, checked and rebuilt
// with only the keys the desktop reads.
import { member } from "./member";

const KEY_NAMES = new Set(["Enter", "Tab", "Escape", "Backspace"]);
const PLACEHOLDER = /^[A-Za-z0-9_.-]+$/;

type Json = Record<string, unknown>;

function withWhy(action: Json, why: unknown): Json {
  if (typeof why === "string") action.why = why;
  return action;
}

function rebuiltAction(found: unknown): Json {
  const name = member(found, "action");
  if (typeof name !== "string") throw new Error("TAVO answered without an action");
  const why = member(found, "why");
  switch (name) {
    case "click": {
      for (const key of ["x", "y"]) {
        if (!Number.isInteger(member(found, key))) throw new Error(`TAVO action ${name} without ${key}`);
      }
      return withWhy({ action: "click", x: member(found, "x"), y: member(found, "y") }, why);
    }
    case "type":
    case "select": {
      const placeholder = member(found, "placeholder");
      if (typeof placeholder !== "string") throw new Error("TAVO action without placeholder");
      if (!PLACEHOLDER.test(placeholder)) throw new Error("TAVO named an odd placeholder");
      return withWhy({ action: name, placeholder }, why);
    }
    case "key": {
      const key = member(found, "name");
      if (typeof key !== "string") throw new Error("TAVO action without name");
      if (!KEY_NAMES.has(key)) throw new Error(`TAVO asked for key ${key}`);
      return { action: "key", name: key };
    }
    case "scroll": {
      const dy = member(found, "dy");
      if (!Number.isInteger(dy)) throw new Error(`TAVO action ${name} without dy`);
      return { action: "scroll", dy };
    }
    case "done":
      return withWhy({ action: "done" }, why);
    case "fail":
      if (typeof why !== "string") throw new Error("TAVO action without why");
      return { action: "fail", why };
    default:
      throw new Error(`TAVO asked for ${name}`);
  }
}

export function checkStepAnswer(answer: unknown): { action: Json; modelMs: number } {
  const action = rebuiltAction(member(answer, "action"));
  const modelMs = member(answer, "modelMs");
  return { action, modelMs: typeof modelMs === "number" ? modelMs : 0 };
}
