// What the engine's headless-Chromium tests share: the engine bundle built into a
// temporary folder, and Debian's Chromium launched with the flags every test needs
// (no sandbox as root, the test hosts mapped to the stand-in, fake media devices).
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium, type Browser } from "playwright-core";

export interface BuiltEngine {
  // The folder the bundle was written to; the caller may put its own files there.
  dir: string;
  engine: string;
  remove(): void;
}

export async function buildEngine(prefix: string): Promise<BuiltEngine> {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  const { bundle } = await import(pathToFileURL(join(process.cwd(), "build.mjs")).href);
  await bundle({ outDir: dir, libDir: dir });
  return { dir, engine: readFileSync(join(dir, "engine.js"), "utf8"), remove: () => rmSync(dir, { recursive: true, force: true }) };
}

export interface ChromiumOptions {
  // The stand-in's HTTPS port: *.tavo.test resolves to it.
  standInPort?: number;
  // A WAV for Chromium's fake microphone (with "%noloop" to play it once).
  fakeCapture?: string;
  autoplay?: boolean;
}

export function launchChromium({ standInPort, fakeCapture, autoplay = true }: ChromiumOptions): Promise<Browser> {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      // Chromium's sandbox cannot start as root.
      ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []),
      ...(standInPort === undefined ? [] : [`--host-resolver-rules=MAP *.tavo.test 127.0.0.1:${standInPort}`]),
      ...(autoplay ? ["--autoplay-policy=no-user-gesture-required"] : []),
      "--use-fake-device-for-media-stream",
      ...(fakeCapture === undefined ? [] : [`--use-file-for-fake-audio-capture=${fakeCapture}`]),
    ],
  });
}
