// The "visit" request: which visit's note Send to EMR sends, and that note
// with its verification marks counted and removed.
import type { EmrContext } from "../frame/emr-bridge";
import { countVerifyMarks, removeNoteVerifyMarks } from "./verify-marks";
import { readVisitTime } from "./visit-time";

export const VISIT_WINDOW_MS = 43_200_000;
export const UNEXPECTED_ANSWER_TEXT = "Unexpected answer from TAVO";
export const CHECKS_RUNNING_TEXT = "The note's checks are still running. Send it when the note is ready.";

const VISIT_ID = /^[A-Za-z0-9_-]{6,64}$/;
const VISIT_PATH = /^\/visits\/([A-Za-z0-9_-]{6,64})(?:\/|$)/;

export interface VisitAnswer {
  visitId: string;
  note: string;
  verifyCount: number;
  latest?: { title: unknown; createdAt: unknown };
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// The body's id, else the one in the page's address, else none.
export function requestedVisitId(body: unknown, pathname: string): string | null {
  const fromBody = isObject(body) ? body.visitId : undefined;
  if (typeof fromBody === "string" && VISIT_ID.test(fromBody)) return fromBody;
  return VISIT_PATH.exec(pathname)?.[1] ?? null;
}

export interface ListedVisit {
  public_id: string;
  title: unknown;
  createdAt: unknown;
}

// The newest "Ready" visit of at most 12 hours ago (a later time counts too);
// on equal times the first one listed. Items that are not objects, or have no
// id to ask for, are passed over.
export function newestReadyVisit(list: unknown, now: number): ListedVisit | null {
  if (!isObject(list) || !Array.isArray(list.items)) throw new Error(UNEXPECTED_ANSWER_TEXT);
  let best: ListedVisit | null = null;
  let bestTime = -Infinity;
  for (const item of list.items) {
    if (!isObject(item) || item.status !== "Ready" || typeof item.public_id !== "string") continue;
    const time = readVisitTime(item.createdAt);
    if (time === null || now - time > VISIT_WINDOW_MS) continue;
    if (time > bestTime) {
      best = { public_id: item.public_id, title: item.title, createdAt: item.createdAt };
      bestTime = time;
    }
  }
  return best;
}

export async function visitRequest(body: unknown, context: EmrContext, now: () => number = Date.now): Promise<VisitAnswer | null> {
  let id = requestedVisitId(body, context.page.location.pathname);
  let latest: ListedVisit | null = null;
  if (id === null) {
    latest = newestReadyVisit(await context.request("/api/v2/visits?limit=20"), now());
    if (!latest) return null;
    id = latest.public_id;
  }
  const visit = await context.request(`/api/v2/visits/${encodeURIComponent(id)}`);
  if (!isObject(visit)) throw new Error(UNEXPECTED_ANSWER_TEXT);
  if (visit.status === "Processing" || visit.status === "Generating") throw new Error(CHECKS_RUNNING_TEXT);
  const text = typeof visit.result === "string" ? visit.result : "";
  const answer: VisitAnswer = { visitId: id, note: removeNoteVerifyMarks(text), verifyCount: countVerifyMarks(text) };
  if (latest) answer.latest = { title: latest.title, createdAt: latest.createdAt };
  return answer;
}
