// The restaurant and rhythm pixel art: the committed files are what the generator makes, with their sizes,
// palettes and the fur colours the pages recolour.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { PNG } from 'pngjs';
import { generateAll, ROOT } from '../../../tools/minigame_art/generate.mjs';
import { SPECIES } from '../../../tools/minigame_art/characters.mjs';

const files = generateAll();
const hex = (d, i) => `#${[d[i], d[i + 1], d[i + 2]].map((v) => v.toString(16).padStart(2, '0')).join('')}`;

test('the committed art is what the generator makes, byte for byte, every run', () => {
  const committed = ['restaurant', 'rhythm'].flatMap((dir) => readdirSync(`${ROOT}${dir}`).map((n) => `${dir}/${n}`)).sort();
  assert.deepEqual(committed, [...files.keys()].sort());
  for (const [name, bytes] of files) assert.ok(readFileSync(`${ROOT}${name}`).equals(bytes), `${name} is stale`);
  assert.ok(generateAll().get('rhythm/stage_cyber_neon.png').equals(files.get('rhythm/stage_cyber_neon.png')));
});

test('sizes, palettes and fur pixels', () => {
  const sizes = { kitchen: [180, 124], chef: [240, 40], dancer: [288, 48], stage: [225, 155] };
  for (const [name, bytes] of files) {
    const png = PNG.sync.read(bytes);
    const kind = name.split('/')[1].split('_')[0];
    assert.deepEqual([png.width, png.height], sizes[kind], name);
    const colours = new Set();
    let opaque = 0;
    for (let i = 0; i < png.data.length; i += 4) if (png.data[i + 3] === 255) { colours.add(hex(png.data, i)); opaque += 1; }
    assert.ok(colours.size <= 24, `${name}: ${colours.size} colours`);
    if (kind === 'kitchen' || kind === 'stage') assert.equal(opaque, png.width * png.height, `${name} is opaque`);
    if (kind === 'chef' || kind === 'dancer') {
      const species = name.split('_')[1].replace('.png', '');
      assert.ok(colours.has(SPECIES[species].fur), `${name} carries its fur colour`);
      for (let f = 0; f < 6; f += 1) {
        const fw = png.height;
        let painted = 0;
        for (let y = 0; y < fw; y += 1) for (let x = f * fw; x < (f + 1) * fw; x += 1) if (png.data[(y * png.width + x) * 4 + 3]) painted += 1;
        assert.ok(painted > fw * fw * 0.15, `${name} frame ${f} is drawn`);
      }
    }
  }
});
