// The service's input schemas, taken from the page engine's own contract: its
// sources are bundled once per file (zod included) and loaded from memory, so the
// stand-in refuses exactly what the service would.
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const ENGINE_DIR = path.resolve(here, '..', '..', '..', 'engine');

const loaded = new Map();

// One file of the engine's contract folder ("emr.ts", "assist.ts"), bundled once.
export function loadContractModule(file) {
  if (!loaded.has(file)) {
    loaded.set(file, (async () => {
      const esbuild = await import(pathToFileURL(path.join(ENGINE_DIR, 'node_modules', 'esbuild', 'lib', 'main.js')).href);
      const built = await esbuild.build({
        absWorkingDir: ENGINE_DIR,
        entryPoints: [path.join(ENGINE_DIR, 'src', 'frame', 'contract', file)],
        bundle: true,
        write: false,
        format: 'esm',
        platform: 'node',
        target: 'node18',
        logLevel: 'silent',
      });
      const source = built.outputFiles[0].text;
      return import(`data:text/javascript;base64,${Buffer.from(source).toString('base64')}`);
    })());
  }
  return loaded.get(file);
}

export function loadEmrContract() {
  return loadContractModule('emr.ts');
}

// "{message} at {path}" of the first problem, or null when the body passes.
export function refusal(schema, body) {
  const checked = schema.safeParse(body);
  if (checked.success) return null;
  const first = checked.error.issues[0];
  const where = first?.path?.length ? first.path.join('.') : 'the top';
  return `${first?.message ?? 'Invalid input'} at ${where}`;
}
