// The pocket images are made by the tool: regenerated, they equal the files in the repo.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { PNG } from 'pngjs';
import { ANIMAL_IDS, OUT_DIR, generateAll } from '../../../../tools/shelf_pockets/generate.mjs';
import { POCKET_ANIMAL_SPECIES } from '../../../../frontend-dist/src/engine/shelfPocketCatalog.js';

test('the 16 pocket images match their generator and the catalogue', () => {
  const files = generateAll();
  assert.equal(files.size, 16);
  assert.deepEqual(ANIMAL_IDS, POCKET_ANIMAL_SPECIES.map((s) => s.id));
  for (const species of POCKET_ANIMAL_SPECIES) {
    for (const side of ['back', 'front']) {
      const name = `${species.id}/${side}.png`;
      assert.ok(species[`${side}Src`].endsWith(name), name);
      assert.ok(readFileSync(join(OUT_DIR, name)).equals(files.get(name)), `${name} is the generator's output`);
      const png = PNG.sync.read(files.get(name));
      assert.deepEqual([png.width, png.height], [96, 120], name);
    }
  }
});
