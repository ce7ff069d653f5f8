import type { WebAppHosts } from "../../../src/frame/config";

// Distinct API origins, so a test can tell which environment a request used.
export const HOSTS: WebAppHosts = {
  production: { host: "prod.tavo.test", apiOrigin: "https://api.tavo.test" },
  staging: { host: "app.tavo.test", apiOrigin: "https://api-staging.tavo.test" },
};

export const PRODUCTION = {
  apiBase: "https://api.tavo.test",
  socketUrl: "https://api.tavo.test",
  socketPath: "/socket/a/",
  routing: true,
};
