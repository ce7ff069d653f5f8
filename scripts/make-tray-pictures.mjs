// Draws the two tray pictures of ui/ from the logo's shapes (the rounded square and the
// letter form with its heartbeat trace), so the artwork has one source:
//   ui/tray-win.png  32 x 32 RGBA, opaque: white mark on a blue rounded square, white corners
//   ui/tray-mac.png  36 x 36 RGBA template: black rounded square, mark and corners transparent
// Run by hand after changing the shapes: node scripts/make-tray-pictures.mjs
import { writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { deflateSync } from "node:zlib";

const ui = join(dirname(fileURLToPath(import.meta.url)), "..", "ui");

// The logo's drawing, in its 195.41-unit view box.
const box = 195.41;
const corner = 46.68;
const mark = [
  [45, 52], [82, 52], [90, 30], [99, 66], [106, 44], [112, 52], [150, 52],
  [150, 72], [107, 72], [107, 150], [88, 150], [88, 72], [45, 72],
];

function inRoundedSquare(x, y) {
  if (x < 0 || y < 0 || x > box || y > box) return false;
  const cx = Math.min(Math.max(x, corner), box - corner);
  const cy = Math.min(Math.max(y, corner), box - corner);
  return (x - cx) ** 2 + (y - cy) ** 2 <= corner ** 2;
}

function inMark(x, y) {
  let inside = false;
  for (let i = 0, j = mark.length - 1; i < mark.length; j = i++) {
    const [xi, yi] = mark[i];
    const [xj, yj] = mark[j];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// Coverage of each pixel by `shape` (0..1), from 8 x 8 samples.
function coverage(size, x, y, shape) {
  const n = 8;
  let hits = 0;
  for (let sy = 0; sy < n; sy++)
    for (let sx = 0; sx < n; sx++) {
      const u = ((x + (sx + 0.5) / n) / size) * box;
      const v = ((y + (sy + 0.5) / n) / size) * box;
      if (shape(u, v)) hits++;
    }
  return hits / (n * n);
}

function draw(size, pixel) {
  const rgba = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; y++)
    for (let x = 0; x < size; x++) {
      const square = coverage(size, x, y, (u, v) => inRoundedSquare(u, v) && !inMark(u, v));
      rgba.set(pixel(square), (y * size + x) * 4);
    }
  return rgba;
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "latin1");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

function png(size, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8; // bits per channel
  header[9] = 6; // RGBA
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) rgba.copy(rows, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows, { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const blue = [0x4a, 0xa4, 0xf8];
const mix = (a, b, t) => Math.round(a * t + b * (1 - t));
const win = draw(32, (t) => [mix(blue[0], 255, t), mix(blue[1], 255, t), mix(blue[2], 255, t), 255]);
const mac = draw(36, (t) => [0, 0, 0, Math.round(255 * t)]);
writeFileSync(join(ui, "tray-win.png"), png(32, win));
writeFileSync(join(ui, "tray-mac.png"), png(36, mac));
