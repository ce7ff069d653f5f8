// Watches the service's maintenance switch. Reads go without cookies; the
// first good answer is always reported, later ones only when they change.
import { apiAddress, requestInit } from "./api-request";
import type { EngineConfig } from "./config";

export const MAINTENANCE_PATH = "/api/v2/maintenance";
export const MAINTENANCE_READ_LIMIT_MS = 5000;
export const MAINTENANCE_POLL_MS = 30_000;

export class MaintenanceWatch {
  enabled = false;
  confirmed = false;
  private inFlight: Promise<boolean> | null = null;

  constructor(
    private readonly config: EngineConfig,
    private readonly onChange: (enabled: boolean) => void,
  ) {}

  // A read while another is in flight shares it; resolves to the value held.
  read(): Promise<boolean> {
    if (this.inFlight) return this.inFlight;
    const read = this.readOnce().finally(() => {
      if (this.inFlight === read) this.inFlight = null;
    });
    this.inFlight = read;
    return read;
  }

  private async readOnce(): Promise<boolean> {
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), MAINTENANCE_READ_LIMIT_MS);
    try {
      const url = apiAddress(this.config, MAINTENANCE_PATH);
      const reply = await fetch(url.href, requestInit({ signal: abort.signal }, "omit"));
      if (!reply.ok) return this.enabled;
      const body: unknown = await reply.json();
      if (!body || typeof body !== "object" || Array.isArray(body) || !("enabled" in body)) return this.enabled;
      const enabled = (body as { enabled: unknown }).enabled;
      if (typeof enabled !== "boolean") return this.enabled;
      if (!this.confirmed || enabled !== this.enabled) {
        this.enabled = enabled;
        this.confirmed = true;
        try {
          this.onChange(enabled);
        } catch {
          // a failing listener must not stop the watch
        }
      }
    } catch {
      // network failure, time-out or unreadable JSON: nothing changes
    } finally {
      clearTimeout(timer);
    }
    return this.enabled;
  }
}
