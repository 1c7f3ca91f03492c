#!/usr/bin/env node
// Makes the restaurant and rhythm pixel art: 4 kitchens and 8 chef sheets under
// frontend-dist/src/assets/restaurant/, 8 dancer sheets and 2 stage backdrops under
// frontend-dist/src/assets/rhythm/. Same bytes on every run. Usage: node tools/minigame_art/generate.mjs [--check]
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { createSeededRandom } from '../../frontend-dist/src/engine/random.js';
import { SPECIES_IDS, chefSheet, dancerSheet } from './characters.mjs';
import { KITCHENS, STAGES, kitchen, stage } from './scenes.mjs';

const ROOT = fileURLToPath(new URL('../../frontend-dist/src/assets/', import.meta.url));

function hash(text) {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i += 1) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193) >>> 0;
  return h;
}

// Every file: relative path to PNG bytes, in a fixed order.
function generateAll() {
  const files = new Map();
  for (const id of Object.keys(KITCHENS)) files.set(`restaurant/kitchen_${id}.png`, kitchen(id, createSeededRandom(hash(id))).encode());
  for (const s of SPECIES_IDS) files.set(`restaurant/chef_${s}.png`, chefSheet(s).encode());
  for (const s of SPECIES_IDS) files.set(`rhythm/dancer_${s}.png`, dancerSheet(s).encode());
  for (const id of Object.keys(STAGES)) files.set(`rhythm/stage_${id}.png`, stage(id, createSeededRandom(hash(id))).encode());
  return files;
}

function main() {
  const check = process.argv.includes('--check');
  const stale = [];
  for (const [name, bytes] of generateAll()) {
    const path = `${ROOT}${name}`;
    if (check) {
      let old = null;
      try { old = readFileSync(path); } catch { old = null; }
      if (!old || !old.equals(bytes)) stale.push(name);
      continue;
    }
    mkdirSync(path.slice(0, path.lastIndexOf('/')), { recursive: true });
    writeFileSync(path, bytes);
  }
  if (stale.length) {
    console.error(`minigame art: stale ${stale.join(', ')}`);
    process.exit(1);
  }
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) main();

export { generateAll, ROOT };
