// The stand-in service (tests/service) on ephemeral ports, and a fetch that
// reaches its hosts as the web view would: every call to the test hosts goes
// to the stand-in's port, with the session cookie the web-app page set (the
// page's own cookies, which the engine sends with credentials "include").
import { execFileSync } from "node:child_process";
import { after, before, beforeEach } from "node:test";
import fs from "node:fs";
import http from "node:http";
import https from "node:https";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const realFetch = globalThis.fetch;
const SERVICE_DIR = path.resolve(process.cwd(), "..", "tests", "service");

interface Running {
  service: { state: { addRule(rule: unknown): unknown; reset(): void; findEvents(filter: unknown): unknown[] } };
  port: number;
  controlPort: number;
  close(): Promise<void>;
}

export interface StandIn {
  running: Running;
  cookie: string;
  fetch: typeof fetch;
  control(method: string, pathname: string, body?: unknown): Promise<unknown>;
  close(): Promise<void>;
}

function makeCertificate(dir: string) {
  const run = (...args: string[]) => execFileSync("openssl", args, { cwd: dir, stdio: ["ignore", "ignore", "pipe"] });
  fs.writeFileSync(path.join(dir, "ext.cnf"), "subjectAltName=DNS:tavo.test,DNS:*.tavo.test\n");
  run("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
    "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=engine test authority");
  run("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
    "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=tavo.test");
  run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
    "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf");
  const read = (name: string) => fs.readFileSync(path.join(dir, name));
  return { ca: read("ca.pem"), cert: read("server.pem"), key: read("server.key") };
}

interface Raw {
  status: number;
  headers: http.IncomingHttpHeaders;
  body: Buffer;
}

function send(port: number, ca: Buffer, url: URL, method: string, headers: Record<string, string>, body?: string): Promise<Raw> {
  return new Promise((resolve, reject) => {
    const req = https.request(
      { host: "127.0.0.1", port, servername: url.hostname, ca, method, path: url.pathname + url.search,
        headers: { host: url.hostname, ...headers } },
      (res) => {
        const chunks: Buffer[] = [];
        res.on("data", (c: Buffer) => chunks.push(c));
        res.on("end", () => resolve({ status: res.statusCode ?? 0, headers: res.headers, body: Buffer.concat(chunks) }));
        res.on("error", reject);
      },
    );
    req.on("error", reject);
    req.end(body);
  });
}

export async function startStandIn(): Promise<StandIn> {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "tavo-engine-emr-"));
  const made = makeCertificate(tmp);
  const server = (await import(pathToFileURL(path.join(SERVICE_DIR, "server.mjs")).href)) as {
    startService(options: unknown): Promise<Running>;
  };
  const running = await server.startService({ cert: made.cert, key: made.key, port: 0, controlPort: 0 });
  const page = await send(running.port, made.ca, new URL("https://prod.tavo.test/visits"), "GET", {});
  const cookie = String(page.headers["set-cookie"]?.[0] ?? "").split(";")[0] ?? "";

  const fetchStandIn = (async (input: string | URL, init: RequestInit = {}) => {
    const url = new URL(String(input));
    const headers: Record<string, string> = { ...(init.headers as Record<string, string>), origin: "https://prod.tavo.test" };
    if (init.credentials === "include") headers.cookie = cookie;
    let raw: Raw;
    try {
      raw = await send(running.port, made.ca, url, init.method ?? "GET", headers, init.body as string | undefined);
    } catch {
      // What a browser says about a connection that broke.
      throw new TypeError("Failed to fetch");
    }
    const type = String(raw.headers["content-type"] ?? "");
    const empty = raw.status === 204 || raw.status === 304;
    return new Response(empty ? null : new Uint8Array(raw.body), { status: raw.status, headers: type ? { "content-type": type } : {} });
  }) as typeof fetch;

  const control = async (method: string, pathname: string, body?: unknown) => {
    const reply = await realFetch(`http://127.0.0.1:${running.controlPort}${pathname}`, {
      method,
      headers: body === undefined ? {} : { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return reply.json();
  };

  return {
    running,
    cookie,
    fetch: fetchStandIn,
    control,
    async close() {
      await running.close();
      fs.rmSync(tmp, { recursive: true, force: true });
    },
  };
}

// The stand-in for one test file: started before its tests with fetch pointed at it, reset
// before each test (the request record, and the file's own routes through the control call
// DELETE `resetPath`), closed after them. The returned function gives the running stand-in.
export function useStandIn(resetPath: string): () => StandIn {
  let running: StandIn | undefined;
  let realFetch: typeof fetch;
  before(async () => {
    running = await startStandIn();
    realFetch = globalThis.fetch;
    globalThis.fetch = running.fetch;
  });
  after(async () => {
    globalThis.fetch = realFetch;
    await running?.close();
  });
  beforeEach(async () => {
    running!.running.service.state.reset();
    await running!.control("DELETE", resetPath);
  });
  return () => running!;
}
