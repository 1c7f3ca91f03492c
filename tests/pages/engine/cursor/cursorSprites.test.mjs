// The cursor sprite sheets are made by tools/make_cursor_sprites.py: regenerated into a scratch folder,
// they equal the committed sheets byte for byte, one per style and species at the sheet sizes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';
import { CURSOR_SPECIES_IDS } from '../../../../frontend-dist/src/engine/cursorRoles.js';

const fromRepo = (p) => fileURLToPath(new URL(`../../../../${p}`, import.meta.url));
const COMMITTED = fromRepo('frontend-dist/src/assets/cursors');

test('the committed cursor sheets are what the tool draws, byte for byte', () => {
  const out = mkdtempSync(join(tmpdir(), 'cursor-sheets-'));
  try {
    const run = spawnSync('python3', [fromRepo('tools/make_cursor_sprites.py'), out], { encoding: 'utf8', timeout: 180000 });
    assert.equal(run.status, 0, run.stderr);
    for (const [style, width] of [['meme', 1024], ['liquid', 1152]]) {
      const names = CURSOR_SPECIES_IDS.map((s) => `${s}.png`).sort();
      assert.deepEqual(readdirSync(join(out, style)).sort(), names, `${style}: one sheet per species`);
      assert.deepEqual(readdirSync(join(COMMITTED, style)).filter((n) => n.endsWith('.png')).sort(), names);
      for (const name of names) {
        const made = readFileSync(join(out, style, name));
        assert.ok(made.equals(readFileSync(join(COMMITTED, style, name))), `${style}/${name} is not the tool's output`);
        const png = PNG.sync.read(made);
        assert.deepEqual([png.width, png.height], [width, 128], `${style}/${name}`);
      }
    }
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
});
