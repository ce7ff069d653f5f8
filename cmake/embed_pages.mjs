// Writes the C++ source that carries the local pages and the page engine inside the program:
//   - every page file (".html", ".js", ".css", ".svg", ".png") of each --pages folder (flat;
//     dot files and sub-folders skipped), brotli-compressed, keyed "/" + file name, with its
//     plain size;
//   - a script hash source for every ".js" file (SHA-256 of the text with CR LF turned into
//     LF, standard Base64) and an empty further-hash list for every ".html" page;
//   - the page engine bundle (--engine) as plain text;
//   - an uncompressed copy of one table file (--tray), for the tray icon.
// The output is rewritten only when its text changes, so an unchanged page costs no rebuild.
//
//   node embed_pages.mjs --out FILE.cpp --pages DIR [--pages DIR ...] --engine FILE --tray NAME
import { createHash } from "node:crypto";
import { existsSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

function fail(message) {
  console.error(`embed_pages: ${message}`);
  process.exit(1);
}

function parseArgs(argv) {
  const args = { pages: [] };
  for (let i = 0; i < argv.length; i += 2) {
    const [flag, value] = [argv[i], argv[i + 1]];
    if (value === undefined) fail(`${flag} needs a value`);
    if (flag === "--pages") args.pages.push(value);
    else if (["--out", "--engine", "--tray"].includes(flag)) args[flag.slice(2)] = value;
    else fail(`unknown option ${flag}`);
  }
  for (const need of ["out", "engine", "tray"]) if (!args[need]) fail(`--${need} is required`);
  return args;
}

const pageKinds = /\.(html|js|css|svg|png)$/;

// Every embedded file, by key; a name found in two folders is a mistake of the build.
function collect(folders) {
  const files = new Map();
  for (const folder of folders) {
    if (!existsSync(folder)) continue;
    for (const name of readdirSync(folder).sort()) {
      if (name.startsWith(".") || !pageKinds.test(name)) continue;
      // The page tests' package files live beside the pages but are not pages.
      if (name === "package.json" || name === "package-lock.json") continue;
      const path = join(folder, name);
      if (!statSync(path).isFile()) continue;
      if (!/^[A-Za-z0-9._-]+$/.test(name)) fail(`${path}: page file names are plain (letters, digits, ". _ -")`);
      const key = `/${name}`;
      if (files.has(key)) fail(`${name} is in ${files.get(key).path} and in ${path}`);
      files.set(key, { path, bytes: readFileSync(path) });
    }
  }
  return [...files.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
}

function scriptHashSource(bytes) {
  const text = bytes.toString("latin1").replaceAll("\r\n", "\n");
  const digest = createHash("sha256").update(Buffer.from(text, "latin1")).digest("base64");
  return `'sha256-${digest}'`;
}

function compress(bytes) {
  return brotliCompressSync(bytes, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
      [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  });
}

function byteArray(name, bytes) {
  const lines = [];
  for (let i = 0; i < bytes.length; i += 24) {
    lines.push("    " + [...bytes.subarray(i, i + 24)].map((b) => `${b}`).join(",") + ",");
  }
  // A zero-length array is not C++; an empty file keeps one unused byte.
  if (bytes.length === 0) lines.push("    0,");
  return `const unsigned char ${name}[] = {\n${lines.join("\n")}\n};\n`;
}

const cxxString = (text) => JSON.stringify(text); // keys and hash sources are plain ASCII

function generate({ pages, engine, tray }) {
  const files = collect(pages);
  const trayFile = files.find(([key]) => key === `/${tray}`);
  if (!trayFile) fail(`the tray picture ${tray} is not among the pages`);
  if (!existsSync(engine)) fail(`the page engine bundle ${engine} does not exist`);
  const engineBytes = readFileSync(engine);

  let arrays = "";
  const entries = [];
  const scriptHashes = [];
  const pageHashes = [];
  files.forEach(([key, { bytes }], index) => {
    const stored = compress(bytes);
    arrays += byteArray(`stored_${index}`, stored);
    entries.push(`    {${cxxString(key)}, {stored_${index}, ${stored.length}}, ${bytes.length}},`);
    if (key.endsWith(".js")) scriptHashes.push(`    ${cxxString(scriptHashSource(bytes))},`);
    if (key.endsWith(".html")) pageHashes.push(`    {${cxxString(key)}, {}},`);
  });
  arrays += byteArray("engine_bytes", engineBytes);
  arrays += byteArray("tray_bytes", trayFile[1].bytes);

  const span = (type, name, list) =>
    list.length ? `${name}` : `std::span<const ${type}>{}`;
  return `// Generated at build time from the local pages and the page engine bundle; do not edit.
#include "pages/embedded_assets.h"

namespace tavo::embedded {
namespace {

${arrays}
${entries.length ? `constexpr PageFile page_files[] = {\n${entries.join("\n")}\n};\n` : ""}
${scriptHashes.length ? `constexpr std::string_view script_hash_sources[] = {\n${scriptHashes.join("\n")}\n};\n` : ""}
${pageHashes.length ? `constexpr PageHashList page_hash_lists[] = {\n${pageHashes.join("\n")}\n};\n` : ""}
}  // namespace

EmbeddedPages embedded_pages() {
    return EmbeddedPages{${span("PageFile", "page_files", entries)}, ${span("std::string_view", "script_hash_sources", scriptHashes)},
                         ${span("PageHashList", "page_hash_lists", pageHashes)}};
}

std::string_view engine_bundle_text() {
    return {reinterpret_cast<const char*>(engine_bytes), ${engineBytes.length}};
}

std::span<const unsigned char> tray_picture_png() { return {tray_bytes, ${trayFile[1].bytes.length}}; }

}  // namespace tavo::embedded
`;
}

const args = parseArgs(process.argv.slice(2));
const text = generate(args);
if (!existsSync(args.out) || readFileSync(args.out, "utf8") !== text) writeFileSync(args.out, text);
