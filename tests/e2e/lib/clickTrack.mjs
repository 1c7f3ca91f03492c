// A 16-bit mono WAV for the music rhythm tests: a 0.05 bed with 40 ms clicks of 0.3 every 500 ms.
import { writeFileSync } from 'node:fs';

function writeClickTrack(path, seconds) {
  const rate = 44100;
  const n = rate * seconds;
  const buffer = Buffer.alloc(44 + n * 2);
  buffer.write('RIFF', 0);
  buffer.writeUInt32LE(36 + n * 2, 4);
  buffer.write('WAVEfmt ', 8);
  buffer.writeUInt32LE(16, 16);
  buffer.writeUInt16LE(1, 20);
  buffer.writeUInt16LE(1, 22);
  buffer.writeUInt32LE(rate, 24);
  buffer.writeUInt32LE(rate * 2, 28);
  buffer.writeUInt16LE(2, 32);
  buffer.writeUInt16LE(16, 34);
  buffer.write('data', 36);
  buffer.writeUInt32LE(n * 2, 40);
  for (let i = 0; i < n; i++) {
    const t = i / rate;
    const level = t % 0.5 < 0.04 ? 0.3 : 0.05;
    buffer.writeInt16LE(Math.round(level * 32767 * Math.sin(2 * Math.PI * 220 * t)), 44 + i * 2);
  }
  writeFileSync(path, buffer);
}

export { writeClickTrack };
