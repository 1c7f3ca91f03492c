// Screenshots of the whole X screen (xwd), written as PNG for review.
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { deflateSync } from 'node:zlib';
import { dumpRoot } from './screenshot.mjs';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// RGB rows (3 bytes a pixel) to a PNG file.
function encodePng(width, height, rgb) {
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y += 1) rgb.copy(raw, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// A TrueColor ZPixmap dump of xwd (24 or 32 bits a pixel) to RGB.
function decodeXwd(file) {
  const field = (i) => file.readUInt32BE(i * 4);
  const [headerSize, format, width, height, byteOrder, bpp, stride] = [field(0), field(2), field(4), field(5), field(7), field(11), field(12)];
  const masks = [field(14), field(15), field(16)];
  if (format !== 2 || (bpp !== 24 && bpp !== 32)) throw new Error(`xwd: unsupported format ${format} at ${bpp} bits a pixel`);
  const data = headerSize + field(19) * 12;
  const shifts = masks.map((m) => Math.clz32(1) - Math.clz32(m & -m));
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const at = data + y * stride + x * (bpp / 8);
      const p = bpp === 32 ? (byteOrder === 0 ? file.readUInt32LE(at) : file.readUInt32BE(at))
        : (byteOrder === 0 ? file.readUIntLE(at, 3) : file.readUIntBE(at, 3));
      for (let c = 0; c < 3; c += 1) rgb[(y * width + x) * 3 + c] = ((p & masks[c]) >>> shifts[c]) & 0xff;
    }
  }
  return { width, height, rgb };
}

// Writes the current screen of $DISPLAY to `path` (a .png).
async function screenshot(path) {
  const { width, height, rgb } = decodeXwd(await dumpRoot());
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, encodePng(width, height, rgb));
  return path;
}

export { screenshot, encodePng };
