// Screenshot goldens: compares PNGs with tests/golden/<group>/<name>.png, writes what was seen (and a diff)
// under build/artifacts/<group>/, and rewrites goldens only when PAWVELLA_UPDATE_GOLDENS asks for it
// ("1" for all, or a comma-separated list of names).
import { mkdirSync, readFileSync, writeFileSync, existsSync, renameSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import pixelmatch from 'pixelmatch';
import { PNG } from 'pngjs';

const repoRoot = fileURLToPath(new URL('../../../', import.meta.url));
const GOLDEN_ROOT = join(repoRoot, 'tests', 'golden');
const ARTIFACT_ROOT = join(repoRoot, 'build', 'artifacts');

function decodePng(buffer) {
  return PNG.sync.read(buffer);
}

function encodePng(image) {
  return PNG.sync.write(image);
}

function writeAtomically(path, data) {
  mkdirSync(dirname(path), { recursive: true });
  const temp = `${path}.${process.pid}.tmp`;
  writeFileSync(temp, data);
  renameSync(temp, path);
}

// True when this run may rewrite the golden of `name`.
function updatingGolden(name, env = process.env) {
  const value = (env.PAWVELLA_UPDATE_GOLDENS || '').trim();
  if (value === '' || value === '0') return false;
  if (value === '1' || value === 'all') return true;
  return value.split(',').map((s) => s.trim()).includes(name);
}

// The smallest box holding every pixel with alpha above `minAlpha`: {x0, y0, x1, y1} (inclusive), or null.
function alphaBox(image, minAlpha = 8) {
  const { width, height, data } = image;
  let x0 = width;
  let y0 = height;
  let x1 = -1;
  let y1 = -1;
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      if (data[(y * width + x) * 4 + 3] <= minAlpha) continue;
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      if (y > y1) y1 = y;
    }
  }
  return x1 < 0 ? null : { x0, y0, x1, y1 };
}

// The largest distance between the edges of two alpha boxes (Infinity when only one is empty).
function alphaBoxDistance(a, b) {
  if (!a || !b) return a === b ? 0 : Infinity;
  return Math.max(Math.abs(a.x0 - b.x0), Math.abs(a.y0 - b.y0), Math.abs(a.x1 - b.x1), Math.abs(a.y1 - b.y1));
}

// Compares two decoded images: {diffPixels, ratio, diff (a PNG image)}; different sizes throw.
function diffImages(expected, actual, { threshold = 0.1 } = {}) {
  if (expected.width !== actual.width || expected.height !== actual.height) {
    throw new Error(`image size ${actual.width}x${actual.height} differs from the golden's ${expected.width}x${expected.height}`);
  }
  const diff = new PNG({ width: actual.width, height: actual.height });
  const diffPixels = pixelmatch(expected.data, actual.data, diff.data, actual.width, actual.height, { threshold });
  return { diffPixels, ratio: diffPixels / (actual.width * actual.height), diff };
}

// Checks `png` (a Buffer) against the golden `group/name`. Answers {status, ratio, diffPixels, goldenPath,
// actualPath}; status is "match", "updated", "missing" (no golden, no update asked) or "differs".
function checkGolden(group, name, png, {
  threshold = 0.1, maxDiffRatio = 0.005, env = process.env, goldenRoot = GOLDEN_ROOT, artifactRoot = ARTIFACT_ROOT,
} = {}) {
  const goldenPath = join(goldenRoot, group, `${name}.png`);
  const actualPath = join(artifactRoot, group, `${name}.png`);
  writeAtomically(actualPath, png);
  if (updatingGolden(name, env)) {
    writeAtomically(goldenPath, png);
    return { status: 'updated', ratio: 0, diffPixels: 0, goldenPath, actualPath };
  }
  if (!existsSync(goldenPath)) return { status: 'missing', ratio: 1, diffPixels: -1, goldenPath, actualPath };
  const { diffPixels, ratio, diff } = diffImages(decodePng(readFileSync(goldenPath)), decodePng(png), { threshold });
  const ok = ratio <= maxDiffRatio;
  if (!ok) writeAtomically(join(artifactRoot, group, `${name}.diff.png`), encodePng(diff));
  return { status: ok ? 'match' : 'differs', ratio, diffPixels, goldenPath, actualPath };
}

// An assertion message for a result of checkGolden that is not a match.
function describeGoldenFailure(result) {
  if (result.status === 'missing') return `no golden at ${result.goldenPath}; look at ${result.actualPath} and run with PAWVELLA_UPDATE_GOLDENS=1 to accept it`;
  return `${(result.ratio * 100).toFixed(2)} % of pixels differ from ${result.goldenPath}; see ${result.actualPath} and its .diff.png`;
}

function readGolden(group, name) {
  const path = join(GOLDEN_ROOT, group, `${name}.png`);
  return existsSync(path) ? decodePng(readFileSync(path)) : null;
}

// The budget of a gallery's screenshot (its pet or its contact sheet): the capture waits for the software
// rasteriser, which a niced browser layer beside the builds reaches late (Playwright's own 30 s ran out there).
const SHOT_TIMEOUT_MS = 120000;

// Renders a captioned grid of PNGs (entries [{name, png}]) with a Playwright page, to `build/artifacts/<group>/contact-sheet.png`.
async function writeContactSheet(page, group, entries, { columns = 6, scale = 0.5 } = {}) {
  const cells = entries.map(({ name, png }) => `<figure><img src="data:image/png;base64,${png.toString('base64')}"><figcaption>${name.replace(/[<&>]/g, '')}</figcaption></figure>`).join('');
  await page.setContent(`<!doctype html><style>
    body { margin: 8px; font: 12px sans-serif; background: #6d7a86; display: grid; grid-template-columns: repeat(${columns}, auto); gap: 6px; width: max-content; }
    figure { margin: 0; background: repeating-conic-gradient(#9aa5ae 0 25%, #b8c1c8 0 50%) 0 0 / 16px 16px; }
    img { display: block; zoom: ${scale}; }
    figcaption { background: #222; color: #fff; padding: 2px 4px; }
  </style>${cells}`);
  await page.evaluate(() => Promise.all(Array.from(document.images, (img) => img.decode())));
  const path = join(ARTIFACT_ROOT, group, 'contact-sheet.png');
  const png = await page.screenshot({ fullPage: true, timeout: SHOT_TIMEOUT_MS });
  writeAtomically(path, png);
  return path;
}

export {
  decodePng, encodePng, alphaBox, alphaBoxDistance, diffImages, checkGolden, describeGoldenFailure, readGolden,
  updatingGolden, writeContactSheet, GOLDEN_ROOT, ARTIFACT_ROOT, SHOT_TIMEOUT_MS,
};
