// The environment record the engine works with, chosen by the page's host.

export interface EngineConfig {
  // Base of every API request (an https origin).
  apiBase: string;
  // Origin of a dictation's Socket.IO connection.
  socketUrl: string;
  // Socket.IO path used when no reserved transcription route names one.
  socketPath: string;
  // Whether a transcription route is reserved before a dictation connects.
  routing: boolean;
}

export interface WebAppHost {
  host: string;
  apiOrigin: string;
}

export interface WebAppHosts {
  production: WebAppHost;
  staging: WebAppHost;
}

// The page's host compared as a whole, case-sensitive string: the same host
// names decide on the native side whether the engine is installed at all.
export function engineConfigFor(host: string, hosts: WebAppHosts): EngineConfig | null {
  if (host === hosts.production.host) {
    const origin = hosts.production.apiOrigin;
    return { apiBase: origin, socketUrl: origin, socketPath: "/socket/a/", routing: true };
  }
  if (host === hosts.staging.host) {
    const origin = hosts.staging.apiOrigin;
    return { apiBase: origin, socketUrl: origin, socketPath: "/socket", routing: true };
  }
  return null;
}

export function isStagingHost(host: string, hosts: WebAppHosts): boolean {
  return host === hosts.staging.host;
}
