// Screenshots of the test display: xwd's dump of the root window turned into a PNG.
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

async function screenshotRoot(path) {
  const { stdout } = await run('xwd', ['-root', '-silent'], { encoding: 'buffer', maxBuffer: 64 * 1024 * 1024, timeout: 10000 });
  writeFileSync(path, xwdToPng(stdout));
  return path;
}

export { screenshotRoot, xwdToPng };
