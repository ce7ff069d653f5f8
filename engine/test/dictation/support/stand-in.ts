// The stand-in service started by a test: on ephemeral ports with a throw-away
// certificate, signed in, its control interface, and spoken test sentences.
// Its modules are loaded from their own folder, where their packages are.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
// Compiled tests run from engine/.test-out/<folder>/.
export const repoDir = path.resolve(here, "..", "..", "..");
const serviceDir = path.join(repoDir, "tests", "service");

async function fromService(file: string): Promise<any> {
  return import(pathToFileURL(path.join(serviceDir, file)).href);
}

export interface Reply {
  status: number;
  json: any;
  raw: Buffer;
  headers: Record<string, unknown>;
}

export interface StandIn {
  port: number;
  controlPort: number;
  ca: Buffer;
  dir: string;
  cookie: string;
  control(method: string, p: string, json?: unknown): Promise<Reply>;
  // A POST with the session to the API host.
  api(p: string): Promise<Reply>;
  readWav(wav: Buffer): { rate: number; samples: Int16Array };
  // A sentence spoken by espeak-ng at 24 kHz (WAV).
  speak(text: string, name: string): Buffer;
  close(): Promise<void>;
}

export async function startStandIn(): Promise<StandIn> {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tavo-dictation-stand-in-"));
  const { makeCertificate, requestHost } = await fromService("lib/test-certificate.mjs");
  const { readWav } = await fromService("lib/audio-match.mjs");
  const { speak } = await fromService("lib/speech.mjs");
  const { startService } = await fromService("server.mjs");
  const made = makeCertificate(dir);
  const running = await startService({ cert: made.cert, key: made.key, port: 0, controlPort: 0 });
  const at = { port: running.port, ca: made.ca };
  const page: Reply = await requestHost(at, "prod.tavo.test", "/visits");
  const cookie = String((page.headers["set-cookie"] as string[] | undefined)?.[0] ?? "").split(";")[0]!;
  assert.match(cookie, /^tavo_session=/);
  return {
    port: running.port,
    controlPort: running.controlPort,
    ca: made.ca,
    dir,
    cookie,
    async control(method, p, json) {
      const reply = await fetch(`http://127.0.0.1:${running.controlPort}${p}`, {
        method,
        headers: json === undefined ? {} : { "content-type": "application/json" },
        body: json === undefined ? undefined : JSON.stringify(json),
      });
      const raw = Buffer.from(await reply.arrayBuffer());
      let parsed: unknown = null;
      try {
        parsed = JSON.parse(raw.toString("utf8"));
      } catch {
        // a WAV
      }
      return { status: reply.status, json: parsed, raw, headers: {} };
    },
    api: (p) => requestHost(at, "api.tavo.test", p, { method: "POST", json: {}, headers: { cookie } }),
    readWav,
    speak: (text, name) => speak(text, dir, name).wav,
    async close() {
      await running.close();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Registers each sentence as an utterance the stand-in answers with its words.
export async function registerSentences(standIn: StandIn, sentences: Record<string, string>): Promise<Record<string, Buffer>> {
  const wavs: Record<string, Buffer> = {};
  for (const [name, text] of Object.entries(sentences)) {
    wavs[name] = standIn.speak(text, name);
    const reply = await standIn.control("POST", "/transcription/utterances", {
      name, wavBase64: wavs[name]!.toString("base64"), segments: [text], raw: text,
    });
    assert.equal(reply.status, 200, JSON.stringify(reply.json));
  }
  return wavs;
}
