// Bundles the page engine (one IIFE script for the web view) and the shared
// text and dictation modules (ESM, for node tests, benchmarks and other engine parts).
// Type errors fail the build as well as bundle errors.
//
//   node build.mjs [--out-dir DIR] [--production-origin URL] [--staging-origin URL]
//                  [--production-api-origin URL] [--staging-api-origin URL] [--skip-typecheck]
//
// The web-app and API origins are compiled into the engine; the engine never
// takes them from the page. Without them the test build's values are used.
// engine.js goes to --out-dir (default dist/); text.mjs and dictation.mjs always to dist/.
import { spawnSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import * as esbuild from "esbuild";

const root = dirname(fileURLToPath(import.meta.url));
const dist = join(root, "dist");
// Qt 6.4's WebEngine is Chromium 102; the bundle must parse there.
const target = ["chrome102", "node18"];

export const TEST_BUILD_ORIGINS = Object.freeze({
  productionOrigin: "https://prod.tavo.test",
  stagingOrigin: "https://app.tavo.test",
  productionApiOrigin: "https://api.tavo.test",
  stagingApiOrigin: "https://api.tavo.test",
});

const HOST = "[a-z0-9]([a-z0-9-]*[a-z0-9])?(\\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)+";
const ORIGIN = new RegExp(`^https://${HOST}$`);

// The engine's compile-time values from the four origins; a value that is not
// an https origin without port or path fails the build.
export function engineDefines(origins) {
  const defines = {};
  const names = {
    productionOrigin: "__TAVO_PRODUCTION_HOST__",
    stagingOrigin: "__TAVO_STAGING_HOST__",
    productionApiOrigin: "__TAVO_PRODUCTION_API_ORIGIN__",
    stagingApiOrigin: "__TAVO_STAGING_API_ORIGIN__",
  };
  for (const [key, name] of Object.entries(names)) {
    const value = origins[key];
    if (typeof value !== "string" || !ORIGIN.test(value)) {
      throw new Error(`engine build: ${key} must be an https origin without port or path: '${value}'`);
    }
    defines[name] = JSON.stringify(name.endsWith("_HOST__") ? new URL(value).hostname : value);
  }
  return defines;
}

// Gives every module of the listed packages a `globalThis` of its own: what
// they store there (registries, error constructor sets, tracing hooks) stays
// inside the bundle instead of becoming a lasting property of the page's window.
const PRIVATE_GLOBAL = "tavo:private-global";
export const privateGlobalPlugin = {
  name: "private-global",
  setup(build) {
    build.onResolve({ filter: /^tavo:private-global$/ }, () => ({ path: PRIVATE_GLOBAL, namespace: "tavo" }));
    build.onLoad({ filter: /.*/, namespace: "tavo" }, () => ({
      contents: "export const privateGlobal = {};\n",
      loader: "js",
    }));
    build.onLoad({ filter: /[\\/]node_modules[\\/](zod|@orpc)[\\/].*\.m?js$/ }, (args) => {
      const source = readFileSync(args.path, "utf8");
      if (!/\bglobalThis\b/.test(source)) return undefined;
      return {
        contents: `import { privateGlobal as globalThis } from "${PRIVATE_GLOBAL}";\n${source}`,
        loader: "js",
        resolveDir: dirname(args.path),
      };
    });
  },
};

export function typecheck() {
  mkdirSync(dist, { recursive: true });
  const tsc = join(root, "node_modules", "typescript", "bin", "tsc");
  const r = spawnSync(
    process.execPath,
    [tsc, "--noEmit", "-p", root, "--incremental", "--tsBuildInfoFile", join(dist, ".tsbuildinfo")],
    { stdio: "inherit" },
  );
  return r.status === 0;
}

// The project's TypeScript settings, except that the directive comes from the
// banner alone (tsconfig's strictness would make esbuild write a second one).
function engineTsconfig() {
  const tsconfig = JSON.parse(readFileSync(join(root, "tsconfig.json"), "utf8"));
  return { ...tsconfig, compilerOptions: { ...tsconfig.compilerOptions, alwaysStrict: false } };
}

// libDir: where text.mjs and dictation.mjs go (tests pass a folder of their own).
export async function bundle({ outDir = dist, origins = TEST_BUILD_ORIGINS, libDir = dist } = {}) {
  mkdirSync(outDir, { recursive: true });
  mkdirSync(libDir, { recursive: true });
  await Promise.all([
    esbuild.build({
      absWorkingDir: root,
      entryPoints: [join(root, "src", "main.ts")],
      outfile: join(outDir, "engine.js"),
      bundle: true,
      format: "iife",
      platform: "browser",
      target,
      // esbuild writes no directive for an IIFE; the engine runs in strict mode.
      banner: { js: '"use strict";' },
      tsconfigRaw: engineTsconfig(),
      define: engineDefines(origins),
      plugins: [privateGlobalPlugin],
      minify: true,
      charset: "utf8",
      legalComments: "inline",
      logLevel: "warning",
    }),
    ...[
      ["text", "text.mjs"],
      ["dictation", "dictation.mjs"],
    ].map(([folder, file]) =>
      esbuild.build({
        absWorkingDir: root,
        entryPoints: [join(root, "src", folder, "index.ts")],
        outfile: join(libDir, file),
        bundle: true,
        format: "esm",
        platform: "neutral",
        target,
        charset: "utf8",
        legalComments: "inline",
        logLevel: "warning",
      }),
    ),
  ]);
}

function readOptions(argv) {
  const { values } = parseArgs({
    args: argv,
    options: {
      "out-dir": { type: "string" },
      "production-origin": { type: "string" },
      "staging-origin": { type: "string" },
      "production-api-origin": { type: "string" },
      "staging-api-origin": { type: "string" },
      "skip-typecheck": { type: "boolean", default: false },
    },
  });
  return {
    outDir: values["out-dir"] ? resolve(values["out-dir"]) : dist,
    skipTypecheck: values["skip-typecheck"],
    origins: {
      productionOrigin: values["production-origin"] ?? TEST_BUILD_ORIGINS.productionOrigin,
      stagingOrigin: values["staging-origin"] ?? TEST_BUILD_ORIGINS.stagingOrigin,
      productionApiOrigin: values["production-api-origin"] ?? TEST_BUILD_ORIGINS.productionApiOrigin,
      stagingApiOrigin: values["staging-api-origin"] ?? TEST_BUILD_ORIGINS.stagingApiOrigin,
    },
  };
}

async function main() {
  let options;
  try {
    options = readOptions(process.argv.slice(2));
    engineDefines(options.origins);
  } catch (error) {
    console.error(error.message);
    process.exit(2);
  }
  if (!options.skipTypecheck && !typecheck()) {
    console.error("engine build: type errors");
    process.exit(1);
  }
  try {
    await bundle(options);
  } catch {
    // esbuild has already printed the errors
    console.error("engine build: bundle failed");
    process.exit(1);
  }
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  await main();
}
