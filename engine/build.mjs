// Bundles the page engine (one IIFE script for the web view) and the shared
// text module (ESM, for node tests, benchmarks and other engine parts).
// Type errors fail the build as well as bundle errors.
import { spawnSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import * as esbuild from "esbuild";

const root = dirname(fileURLToPath(import.meta.url));
const dist = join(root, "dist");
// Qt 6.4's WebEngine is Chromium 102; the bundle must parse there.
const target = ["chrome102", "node18"];

export function typecheck() {
  const tsc = join(root, "node_modules", "typescript", "bin", "tsc");
  const r = spawnSync(
    process.execPath,
    [tsc, "--noEmit", "-p", root, "--incremental", "--tsBuildInfoFile", join(dist, ".tsbuildinfo")],
    { stdio: "inherit" },
  );
  return r.status === 0;
}

export async function bundle() {
  await Promise.all([
    esbuild.build({
      absWorkingDir: root,
      entryPoints: [join(root, "src", "main.ts")],
      outfile: join(dist, "engine.js"),
      bundle: true,
      format: "iife",
      platform: "browser",
      target,
      charset: "utf8",
      legalComments: "inline",
      logLevel: "warning",
    }),
    esbuild.build({
      absWorkingDir: root,
      entryPoints: [join(root, "src", "text", "index.ts")],
      outfile: join(dist, "text.mjs"),
      bundle: true,
      format: "esm",
      platform: "neutral",
      target,
      charset: "utf8",
      legalComments: "inline",
      logLevel: "warning",
    }),
  ]);
}

async function main() {
  mkdirSync(dist, { recursive: true });
  if (!typecheck()) {
    console.error("engine build: type errors");
    process.exit(1);
  }
  try {
    await bundle();
  } catch {
    // esbuild has already printed the errors
    console.error("engine build: bundle failed");
    process.exit(1);
  }
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  await main();
}
