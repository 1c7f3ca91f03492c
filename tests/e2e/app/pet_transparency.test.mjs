// The pet window is see-through under a compositor: what the compositor shows, not the raw window.
import { test } from 'node:test';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { readFileSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { launchPet } from '../lib/pet-app.mjs';
import { encodePng } from '../lib/screen.mjs';
import { startHelper } from '../lib/children.mjs';
import { waitUntil } from '../lib/wait.mjs';

const run = promisify(execFile);
const repoRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const capturePath = join(repoRoot, 'build', 'pawvella-overlay-capture');

function readPpm(path) {
  const bytes = readFileSync(path);
  const header = bytes.subarray(0, 40).toString('latin1').split('\n');
  const [width, height] = header[1].split(' ').map(Number);
  const offset = header.slice(0, 3).join('\n').length + 1;
  const rgb = bytes.subarray(offset);
  return { width, height, rgb, at: (x, y) => [...rgb.subarray((y * width + x) * 3, (y * width + x) * 3 + 3)] };
}

test('the pet window under a compositor', { timeout: 180000 }, async (t) => {
  const dir = mkdtempSync(join(tmpdir(), 'pawvella-compositor-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  await startHelper(t, 'picom', ['--backend', 'xrender', '--no-fading-openclose', '--shadow-radius', '0', '--config', '/dev/null']);
  const pet = await launchPet(t);
  // A half-transparent orange box on a page whose own background stays transparent.
  await pet.markHitArea();
  const shot = join(dir, 'overlay.ppm');
  const g = await pet.geometry();
  const middle = [g.x + Math.round(g.width / 2), g.y + Math.round(g.height / 2)];
  // 60 % orange over the background.
  const blend = (c, b) => Math.round(0.6 * c + 0.4 * b);
  const judge = (image) => {
    const background = image.at(5, 5);
    return {
      background, corner: image.at(g.x + 8, g.y + g.height - 8),  // inside the window, outside the box
      box: image.at(...middle), expected: [blend(255, background[0]), blend(140, background[1]), blend(0, background[2])],
    };
  };
  const holds = ({ background, corner, box, expected }) => corner.every((v, i) => v === background[i]) && box.every((v, i) => Math.abs(v - expected[i]) <= 3);
  // The page draws the box, the root takes its colour and the compositor shows both in their own time, seconds
  // on a loaded machine: the screen is captured until it shows them (or the wait ends), then judged.
  let image = null;
  await waitUntil(async () => {
    await run(capturePath, [shot], { timeout: 10000 });
    image = readPpm(shot);
    return holds(judge(image));
  }, { timeoutMs: 10000, intervalMs: 300, what: 'the box on the screen' }).catch(() => null);
  writeFileSync(join(repoRoot, 'build', 'pet-under-compositor.png'), encodePng(image.width, image.height, image.rgb));

  const { background, corner, box, expected } = judge(image);
  assert.deepEqual(corner, background, 'the transparent part shows what lies beneath');
  box.forEach((v, i) => assert.ok(Math.abs(v - expected[i]) <= 3, `box ${box} blends to ${expected}`));
});
