// Marker frames in a picture of the test EMR window: each field is framed by a band of one pure
// colour (tests/gui/emr/test_emr.c). A marker's box is the band's inner edge, which is the
// framed control's own rectangle.
import jpeg from 'jpeg-js';

export const MARKERS = {
  red: [255, 0, 0],
  green: [0, 255, 0],
  blue: [0, 0, 255],
  yellow: [255, 255, 0],
  cyan: [0, 255, 255],
  magenta: [255, 0, 255],
};

// A channel reads as full above HIGH and as empty below LOW. Scaling and JPEG blur the band's
// edges; the blend of a band with white or grey fails one test or the other, and so do the
// theme's blues (focus ring, selection), which are nowhere near a pure colour.
const HIGH = 175;
const LOW = 80;

// Fewer pixels than this are stray dots (anti-aliased text, icons), not a frame.
const MIN_PIXELS = 200;

// {width, height, data: RGBA bytes} of a JPEG given as bytes or standard Base64.
export function decodePicture(image) {
  const bytes = typeof image === 'string' ? Buffer.from(image, 'base64') : Buffer.from(image);
  try {
    return jpeg.decode(bytes, { useTArray: true, formatAsRGBA: true, maxMemoryUsageInMB: 256 });
  } catch (err) {
    throw new Error(`the picture is not a readable JPEG: ${err.message}`);
  }
}

// Per pixel, the index + 1 of the marker colour it shows, 0 for none.
function classify(picture, names) {
  const { width, height, data } = picture;
  const labels = new Uint8Array(width * height);
  const patterns = names.map((name) => MARKERS[name].map((v) => v > 0));
  for (let p = 0, i = 0; p < labels.length; p += 1, i += 4) {
    const high = [data[i] > HIGH, data[i + 1] > HIGH, data[i + 2] > HIGH];
    const low = [data[i] < LOW, data[i + 1] < LOW, data[i + 2] < LOW];
    for (let m = 0; m < patterns.length; m += 1) {
      const want = patterns[m];
      if ((want[0] ? high[0] : low[0]) && (want[1] ? high[1] : low[1]) && (want[2] ? high[2] : low[2])) {
        labels[p] = m + 1;
        break;
      }
    }
  }
  return labels;
}

// The largest 8-connected region of each label: {label, count, left, top, right, bottom}.
function largestRegions(labels, width, height) {
  const seen = new Uint8Array(labels.length);
  const best = new Map();
  const stack = new Int32Array(labels.length);
  for (let start = 0; start < labels.length; start += 1) {
    const label = labels[start];
    if (!label || seen[start]) continue;
    let top = 0;
    stack[top++] = start;
    seen[start] = 1;
    const region = { label, count: 0, left: width, top: height, right: -1, bottom: -1 };
    while (top > 0) {
      const p = stack[--top];
      const x = p % width;
      const y = (p - x) / width;
      region.count += 1;
      if (x < region.left) region.left = x;
      if (x > region.right) region.right = x;
      if (y < region.top) region.top = y;
      if (y > region.bottom) region.bottom = y;
      for (let dy = -1; dy <= 1; dy += 1) {
        const ny = y + dy;
        if (ny < 0 || ny >= height) continue;
        for (let dx = -1; dx <= 1; dx += 1) {
          const nx = x + dx;
          if (nx < 0 || nx >= width) continue;
          const q = ny * width + nx;
          if (!seen[q] && labels[q] === label) {
            seen[q] = 1;
            stack[top++] = q;
          }
        }
      }
    }
    if (!best.has(label) || best.get(label).count < region.count) best.set(label, region);
  }
  return [...best.values()];
}

const median = (values) => {
  const sorted = values.filter((v) => v > 0).sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : 0;
};

// On each side, the distance from the region's edge to the first pixel past the band,
// measured inward on several lines. Scaling leaves the band's outer edge a blend of the marker
// and what lies around it, so a line's first pixel or two may miss the colour where its
// neighbours pass: those are stepped over before the band is walked.
const EDGE_SLACK = 2;
function bandWidths(labels, width, region) {
  const at = (x, y) => labels[y * width + x] === region.label;
  const inward = (x, y, dx, dy, limit) => {
    let n = 0;
    while (n <= EDGE_SLACK && n < limit && !at(x + n * dx, y + n * dy)) n += 1;
    if (n > EDGE_SLACK || n >= limit) return 0;
    while (n < limit && at(x + n * dx, y + n * dy)) n += 1;
    return n;
  };
  const w = region.right - region.left + 1;
  const h = region.bottom - region.top + 1;
  const rows = [0.3, 0.5, 0.7].map((f) => region.top + Math.round(f * (h - 1)));
  const cols = [0.3, 0.5, 0.7].map((f) => region.left + Math.round(f * (w - 1)));
  return {
    left: median(rows.map((y) => inward(region.left, y, 1, 0, w))),
    right: median(rows.map((y) => inward(region.right, y, -1, 0, w))),
    top: median(cols.map((x) => inward(x, region.top, 0, 1, h))),
    bottom: median(cols.map((x) => inward(x, region.bottom, 0, -1, h))),
  };
}

// Every marker colour found in the picture, by name: {outer, box, pixels}, boxes as
// {x, y, width, height} in picture pixels. A colour without a closed frame is left out.
export function findMarkers(picture, names = Object.keys(MARKERS)) {
  for (const name of names) if (!MARKERS[name]) throw new Error(`no marker colour ${JSON.stringify(name)}`);
  const { width, height } = picture;
  const labels = classify(picture, names);
  const found = {};
  for (const region of largestRegions(labels, width, height)) {
    if (region.count < MIN_PIXELS) continue;
    const band = bandWidths(labels, width, region);
    // A frame has a band on all four sides and something else inside.
    if (!band.left || !band.right || !band.top || !band.bottom) continue;
    const outer = {
      x: region.left, y: region.top, width: region.right - region.left + 1, height: region.bottom - region.top + 1,
    };
    const box = {
      x: outer.x + band.left,
      y: outer.y + band.top,
      width: outer.width - band.left - band.right,
      height: outer.height - band.top - band.bottom,
    };
    if (box.width <= 0 || box.height <= 0) continue;
    found[names[region.label - 1]] = { outer, box, pixels: region.count };
  }
  return found;
}

// The picture with its red and blue channels exchanged, as a JPEG.
export function swapRedBlue(image, quality = 92) {
  const picture = decodePicture(image);
  const data = Buffer.from(picture.data);
  for (let i = 0; i < data.length; i += 4) {
    const red = data[i];
    data[i] = data[i + 2];
    data[i + 2] = red;
  }
  return jpeg.encode({ width: picture.width, height: picture.height, data }, quality).data;
}
