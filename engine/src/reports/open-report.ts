// openReport: the web app's page of a saved dictated report, with the guard
// the web app takes from the desktop bridge.
import type { Clock } from "../audio/clock";

export const OPEN_REPORT_FALLBACK_MS = 4000;
export const DICTATED_REPORT_SELECTOR = '[data-testid="visit-dictated-report"]';

export interface NavigablePage {
  __tavoPttHeldGuard?: unknown;
  location: { assign(url: string): void };
  history: { pushState(data: unknown, unused: string, url: string): void };
  document: { querySelector(selector: string): unknown };
  dispatchEvent(event: Event): boolean;
  PopStateEvent: new (type: string, init?: PopStateEventInit) => Event;
}

export function openReport(page: NavigablePage, clock: Pick<Clock, "setTimeout">, visitId: string, guard: unknown): void {
  // A plain writable property: the bridge hands it out once and nulls it.
  page.__tavoPttHeldGuard = { visitId, guard };
  const path = `/visits/${encodeURIComponent(visitId)}`;
  try {
    page.history.pushState({}, "", path);
    page.dispatchEvent(new page.PopStateEvent("popstate", { state: {} }));
  } catch {
    page.location.assign(path);
    return;
  }
  // The web app may not route the pushed address; then the page is loaded.
  clock.setTimeout(() => {
    let shown = false;
    try {
      shown = page.document.querySelector(DICTATED_REPORT_SELECTOR) !== null;
    } catch {
      shown = false;
    }
    if (!shown) page.location.assign(path);
  }, OPEN_REPORT_FALLBACK_MS);
}
