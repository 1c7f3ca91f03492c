// Screenshots of the test display: xwd's dump of the root window or of one window turned into a PNG.
import { execFile } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { promisify } from 'node:util';
import { PNG } from 'pngjs';

const run = promisify(execFile);

// Reads a ZPixmap XWD image of 24 or 32 bits per pixel into RGBA.
function xwdToPng(buf) {
  const field = (i) => buf.readUInt32BE(i * 4);
  const headerSize = field(0);
  const [width, height] = [field(4), field(5)];
  const byteOrder = field(7);
  const bitsPerPixel = field(11);
  const bytesPerLine = field(12);
  const ncolors = field(19);
  if (bitsPerPixel !== 32 && bitsPerPixel !== 24) throw new Error(`xwd: ${bitsPerPixel} bits per pixel is not read here`);
  const data = headerSize + ncolors * 12;
  const png = new PNG({ width, height });
  const step = bitsPerPixel / 8;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = data + y * bytesPerLine + x * step;
      const px = byteOrder === 0 ? [buf[at + 2], buf[at + 1], buf[at]] : [buf[at + step - 3], buf[at + step - 2], buf[at + step - 1]];
      const out = (y * width + x) * 4;
      png.data[out] = px[0];
      png.data[out + 1] = px[1];
      png.data[out + 2] = px[2];
      png.data[out + 3] = 255;
    }
  }
  return PNG.sync.write(png);
}

// One window's own pixels (`xwd -id`); a 32-bit window's premultiplied alpha is laid over `background`
// [r, g, b], so that its see-through parts show as the desktop would.
async function screenshotWindow(id, path, background = [90, 110, 140]) {
  const { stdout: buf } = await run('xwd', ['-id', String(id), '-silent'], { encoding: 'buffer', maxBuffer: 64 * 1024 * 1024, timeout: 10000 });
  const png = PNG.sync.read(xwdToPng(buf));
  const field = (i) => buf.readUInt32BE(i * 4);
  if (field(3) === 32 && field(7) === 0) {
    const data = field(0) + field(19) * 12;
    for (let y = 0; y < png.height; y++) {
      for (let x = 0; x < png.width; x++) {
        const alpha = buf[data + y * field(12) + x * 4 + 3] / 255;
        const out = (y * png.width + x) * 4;
        for (let c = 0; c < 3; c++) png.data[out + c] = Math.min(255, Math.round(png.data[out + c] + background[c] * (1 - alpha)));
      }
    }
  }
  writeFileSync(path, PNG.sync.write(png));
  return path;
}

// The whole screen as xwd dumps it. xwd reads the screen window by window where windows of more than one
// visual are mapped; a window unmapped between its listing and its read fails the dump with BadMatch, and
// the screen is then read again.
async function dumpRoot() {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return (await run('xwd', ['-root', '-silent'], { encoding: 'buffer', maxBuffer: 256 * 1024 * 1024, timeout: 10000 })).stdout;
    } catch (err) {
      if (attempt >= 3 || !String(err.stderr ?? err.message).includes('BadMatch')) throw err;
    }
  }
}

async function screenshotRoot(path) {
  writeFileSync(path, xwdToPng(await dumpRoot()));
  return path;
}

export { dumpRoot, screenshotRoot, screenshotWindow, xwdToPng };
