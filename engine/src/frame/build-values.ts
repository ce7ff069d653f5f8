// The web-app hosts and API origins of the build, compiled in by the engine's
// build script. They are never taken from the page.
import type { WebAppHosts } from "./config";

declare const __TAVO_PRODUCTION_HOST__: string;
declare const __TAVO_STAGING_HOST__: string;
declare const __TAVO_PRODUCTION_API_ORIGIN__: string;
declare const __TAVO_STAGING_API_ORIGIN__: string;

// Read inside a function so that modules importing this one load without the
// build's values (the node tests pass their own table).
export function buildHosts(): WebAppHosts {
  return {
    production: { host: __TAVO_PRODUCTION_HOST__, apiOrigin: __TAVO_PRODUCTION_API_ORIGIN__ },
    staging: { host: __TAVO_STAGING_HOST__, apiOrigin: __TAVO_STAGING_API_ORIGIN__ },
  };
}
