// Type-checks the engine, compiles every test/**/*.test.ts with esbuild and
// runs them with node's test runner (TAP output, so the closing "# pass" /
// "# fail" lines are printed whatever the terminal).
import { spawnSync } from "node:child_process";
import { readdirSync, rmSync, statSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import * as esbuild from "esbuild";
import { typecheck } from "../build.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const out = join(root, ".test-out");

function findTests(dir) {
  const found = [];
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) found.push(...findTests(path));
    else if (name.endsWith(".test.ts")) found.push(path);
  }
  return found;
}

if (!typecheck()) {
  console.error("engine tests: type errors");
  process.exit(1);
}

const tests = findTests(join(root, "test"));
rmSync(out, { recursive: true, force: true });
try {
  await esbuild.build({
    absWorkingDir: root,
    entryPoints: tests,
    outdir: out,
    outbase: join(root, "test"),
    outExtension: { ".js": ".mjs" },
    bundle: true,
    format: "esm",
    platform: "node",
    target: "node18",
    packages: "external",
    sourcemap: "inline",
    logLevel: "warning",
  });
} catch {
  console.error("engine tests: compile failed");
  process.exit(1);
}

const files = tests.map((t) => join(out, relative(join(root, "test"), t)).replace(/\.ts$/, ".mjs"));
const r = spawnSync(
  process.execPath,
  ["--enable-source-maps", "--test", "--test-reporter=tap", ...files],
  { stdio: "inherit", cwd: root },
);
process.exit(r.status ?? 1);
