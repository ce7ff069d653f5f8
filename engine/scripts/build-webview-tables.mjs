// Bundles test/webview/tables.ts into one classic script for the embedded web
// view, for the same target as the engine bundle:
//
//   node scripts/build-webview-tables.mjs [--out FILE]     (default dist/webview-tables.js)
//
// No type check here: the engine's tests and build do that.
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import * as esbuild from "esbuild";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");

export async function buildWebviewTables(outfile = join(root, "dist", "webview-tables.js")) {
  mkdirSync(dirname(outfile), { recursive: true });
  await esbuild.build({
    absWorkingDir: root,
    entryPoints: [join(root, "test", "webview", "tables.ts")],
    outfile,
    bundle: true,
    format: "iife",
    platform: "browser",
    // Qt 6.4's WebEngine is Chromium 102.
    target: ["chrome102"],
    charset: "utf8",
    logLevel: "warning",
  });
  return outfile;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === resolve(process.argv[1])) {
  const { values } = parseArgs({ options: { out: { type: "string" } } });
  try {
    const file = await buildWebviewTables(values.out ? resolve(values.out) : undefined);
    console.log(file);
  } catch {
    // esbuild has already printed the errors
    console.error("webview tables: bundle failed");
    process.exit(1);
  }
}
