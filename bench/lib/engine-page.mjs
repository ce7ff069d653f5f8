// What the engine benchmarks in headless Chromium share: a stand-in service of their own, the
// real engine bundle, Chromium mapped to the stand-in, and a web-app page with the engine in it
// whose ptt events are kept in window.__events with the time each arrived.
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
export const service = (file) => import(pathToFileURL(path.join(root, "tests", "service", file)).href);

// Runs `body({ running, control, dir, openEnginePage, browser })` and cleans up after it.
// `chromiumArgs` are added to the flags every benchmark needs.
export async function withEnginePage(prefix, chromiumArgs, body) {
  const { chromium } = createRequire(path.join(root, "engine", "package.json"))("playwright-core");
  const { bundle } = await import(pathToFileURL(path.join(root, "engine", "build.mjs")).href);
  const { makeCertificate } = await service("lib/test-certificate.mjs");
  const { startService } = await service("server.mjs");
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const made = makeCertificate(dir);
  const running = await startService({ cert: made.cert, key: made.key, port: 0, controlPort: 0 });
  const control = (method, p, json) =>
    fetch(`http://127.0.0.1:${running.controlPort}${p}`, {
      method, headers: { "content-type": "application/json" }, body: json === undefined ? undefined : JSON.stringify(json),
    }).then((r) => r.json());
  let browser;
  try {
    await bundle({ outDir: dir, libDir: dir });
    const engine = fs.readFileSync(path.join(dir, "engine.js"), "utf8");
    browser = await chromium.launch({
      executablePath: "/usr/bin/chromium",
      headless: true,
      args: [
        ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []),
        `--host-resolver-rules=MAP *.tavo.test 127.0.0.1:${running.port}`,
        ...chromiumArgs,
      ],
    });
    const openEnginePage = async () => {
      const context = await browser.newContext({ ignoreHTTPSErrors: true, permissions: ["microphone"] });
      const page = await context.newPage();
      await page.addInitScript(`(() => {
        window.__events = [];
        const invoke = (command, args) => {
          if (command === 'ptt_event') window.__events.push({ at: performance.now(), event: args.event });
          return Promise.resolve(null);
        };
        Object.defineProperty(window, '__tavoIpc', { value: Object.freeze({ invoke }) });
      })();`);
      await page.goto("https://prod.tavo.test/visits");
      await page.evaluate(engine);
      return page;
    };
    return await body({ running, control, dir, openEnginePage, browser });
  } finally {
    await browser?.close();
    await running.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
