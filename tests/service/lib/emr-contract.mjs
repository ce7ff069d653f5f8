// The Send to EMR procedures' input schemas, taken from the page engine's own
// contract: the engine's sources are bundled once (zod included) and loaded
// from memory, so the stand-in refuses exactly what the service would.
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const ENGINE_DIR = path.resolve(here, '..', '..', '..', 'engine');

let loaded = null;

export function loadEmrContract() {
  loaded ??= (async () => {
    const esbuild = await import(pathToFileURL(path.join(ENGINE_DIR, 'node_modules', 'esbuild', 'lib', 'main.js')).href);
    const built = await esbuild.build({
      absWorkingDir: ENGINE_DIR,
      entryPoints: [path.join(ENGINE_DIR, 'src', 'frame', 'contract', 'emr.ts')],
      bundle: true,
      write: false,
      format: 'esm',
      platform: 'node',
      target: 'node18',
      logLevel: 'silent',
    });
    const source = built.outputFiles[0].text;
    return import(`data:text/javascript;base64,${Buffer.from(source).toString('base64')}`);
  })();
  return loaded;
}

// "{message} at {path}" of the first problem, or null when the body passes.
export function refusal(schema, body) {
  const checked = schema.safeParse(body);
  if (checked.success) return null;
  const first = checked.error.issues[0];
  const where = first?.path?.length ? first.path.join('.') : 'the top';
  return `${first?.message ?? 'Invalid input'} at ${where}`;
}
