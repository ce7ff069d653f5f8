// The page engine bundle: its size against the reference engine script, and the time to
// evaluate it as a ratio to evaluating a script of plain literals of the same size (medians
// over fresh loads, the two measured side by side).
//
//   node bench/engine-bundle.mjs                  in a fresh V8 context per load (node's vm)
//   tests/gui/session node bench/engine-bundle.mjs   in fresh frames of the embedded web view
//
// In the session the web view's runner (build/test/tests/gui/tavo-webview-run, or
// TAVO_WEBVIEW_RUN_BIN) is used when it has been built.
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import vm from "node:vm";

const REFERENCE_BYTES = 787_859;
const LOADS = 31;

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const out = mkdtempSync(join(tmpdir(), "tavo-engine-bench-"));
let bundle;
try {
  const built = spawnSync(process.execPath, [join(root, "engine", "build.mjs"), "--skip-typecheck", "--out-dir", out], {
    cwd: join(root, "engine"),
    stdio: ["ignore", "inherit", "inherit"],
  });
  if (built.status !== 0) process.exit(1);
  bundle = readFileSync(join(out, "engine.js"), "utf8");
} finally {
  rmSync(out, { recursive: true, force: true });
}

const bytes = Buffer.byteLength(bundle, "utf8");

// Plain string literals in one array, to the bundle's length: parsed, never run as code.
function literalScript(length) {
  const parts = ['"use strict";var __tavoBenchLiterals=['];
  let size = parts[0].length + 2;
  let i = 0;
  while (size < length) {
    const item = JSON.stringify(`literal ${i++} ${"x".repeat(48)}`) + ",";
    parts.push(item);
    size += item.length;
  }
  parts.push("];");
  return parts.join("").slice(0, Math.max(length - 2, 0)).replace(/,?[^,]*$/, "") + "];";
}
const literals = literalScript(bundle.length);
if (Math.abs(literals.length - bundle.length) > 100) throw new Error("the literal script is not the bundle's size");

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function inNode() {
  // A different last line each load, so no load is served from the engine's code cache.
  let load = 0;
  const time = (text) => {
    const code = `${text}\n//${load++}`;
    const context = vm.createContext({ location: { hostname: "", pathname: "/" } });
    vm.runInContext("globalThis.window = globalThis; globalThis.top = globalThis;", context);
    const t0 = performance.now();
    vm.runInContext(code, context);
    return performance.now() - t0;
  };
  const engine = [];
  const plain = [];
  for (let i = 0; i < LOADS; i++) {
    engine.push(time(bundle));
    plain.push(time(literals));
  }
  return { where: "node vm, fresh context per load", engine: median(engine), plain: median(plain) };
}

function runnerPath() {
  const given = process.env.TAVO_WEBVIEW_RUN_BIN;
  if (given && existsSync(given)) return given;
  const built = join(root, "build", "test", "tests", "gui", "tavo-webview-run");
  return existsSync(built) ? built : null;
}

// Each load is a fresh same-origin frame of a blank page, so nothing is cached between loads.
function inWebView(runner) {
  const dir = mkdtempSync(join(tmpdir(), "tavo-engine-bench-page-"));
  try {
    const script = `(async () => {
  const texts = { engine: ${JSON.stringify(bundle)}, plain: ${JSON.stringify(literals)} };
  const times = { engine: [], plain: [] };
  let loads = 0;  // a different last line each load: nothing comes from the code cache
  const load = (name) => new Promise((resolve) => {
    const frame = document.createElement("iframe");
    document.body.appendChild(frame);
    const t0 = performance.now();
    frame.contentWindow.eval(texts[name] + "\\n//" + (loads++));
    times[name].push(performance.now() - t0);
    frame.remove();
    setTimeout(resolve, 0);
  });
  for (let i = 0; i < ${LOADS}; i++) { await load("engine"); await load("plain"); }
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  console.log("BENCH " + median(times.engine) + " " + median(times.plain));
  console.log("WEBVIEW-DONE 0 1");
})();`;
    const file = join(dir, "bench.js");
    writeFileSync(file, script);
    const text = execFileSync(runner, [file, "--deadline", "120"], { encoding: "utf8", maxBuffer: 16 << 20 });
    const found = /^BENCH ([\d.]+) ([\d.]+)$/m.exec(text);
    if (!found) throw new Error(`the web view gave no timing:\n${text}`);
    const chromium = /^WEBVIEW-CHROMIUM (\S+)$/m.exec(text)?.[1] ?? "?";
    return { where: `embedded web view (Chromium ${chromium}), fresh frame per load`, engine: Number(found[1]), plain: Number(found[2]) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const runner = process.env.TAVO_SESSION_DIR ? runnerPath() : null;
const timing = runner ? inWebView(runner) : inNode();

console.log(`engine bundle: ${bytes} bytes (reference engine script: ${REFERENCE_BYTES} bytes, ${(bytes / REFERENCE_BYTES).toFixed(3)} of it)`);
console.log(
  `engine bundle evaluation: median ${timing.engine.toFixed(2)} ms against ${timing.plain.toFixed(2)} ms for plain literals of the same size, ratio ${(timing.engine / timing.plain).toFixed(2)} (${timing.where}, ${LOADS} loads each)`,
);
