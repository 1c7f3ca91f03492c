// The fishing pixel-art pack: the generated files (regenerated and compared), their sizes and palettes,
// and the pure rules of the drawing layer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { PNG } from 'pngjs';
import { generateAll, sizesModule, OUT_DIR, SIZES_MODULE } from '../../../../tools/fishing_art/generate.mjs';
import { fishRoleColors } from '../../../../tools/fishing_art/color.mjs';
import { FISH_SPECIES, TANK_THEME_IDS } from '../../../../frontend-dist/src/engine/fishingCatalog.js';
import * as Art from '../../../../frontend-dist/src/engine/fishingArtPack.js';
import { SPRITE_SIZES } from '../../../../frontend-dist/src/engine/fishingArt/spriteSizes.js';

const files = generateAll();
const hex = (r, g, b) => `#${[r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('')}`;
const colorsOf = (png) => {
  const set = new Set();
  for (let i = 0; i < png.data.length; i += 4) if (png.data[i + 3] > 0) set.add(hex(png.data[i], png.data[i + 1], png.data[i + 2]));
  return set;
};

test('the committed pack is what the generator makes, byte for byte', () => {
  const committed = readdirSync(OUT_DIR).filter((n) => n.endsWith('.png')).sort();
  assert.deepEqual(committed, [...files.keys()].sort(), 'the same 117 file names');
  assert.equal(files.size, 117);
  for (const [name, bytes] of files) assert.ok(readFileSync(`${OUT_DIR}${name}`).equals(bytes), `${name} is stale`);
  assert.equal(readFileSync(SIZES_MODULE, 'utf8'), sizesModule(files), 'spriteSizes.js is stale');
  assert.ok(generateAll().get('scene_lakeside_dock_night.png').equals(files.get('scene_lakeside_dock_night.png')), 'same bytes every run');
});

test('file names and sizes', () => {
  const names = [...files.keys()];
  for (const n of ['scene_lakeside_dock.png', 'scene_lakeside_dock_sunset.png', 'scene_lakeside_dock_night.png', 'bait_prism.png', 'bait_abyss.png',
    'bait_giant.png', ...TANK_THEME_IDS.map((t) => `scene_tank_${t}.png`), ...FISH_SPECIES.map((s) => `fish_${s.id}.png`),
    ...['cat', 'frog', 'spider', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep'].map((c) => `companion_${c}.png`)]) {
    assert.ok(names.includes(n), n);
  }
  for (const [name, bytes] of files) {
    const png = PNG.sync.read(bytes);
    assert.deepEqual([png.width, png.height], SPRITE_SIZES[name.replace('.png', '')], `${name} size`);
  }
  const lake = PNG.sync.read(files.get('scene_lakeside_dock.png'));
  assert.deepEqual([lake.width, lake.height], [180, 124]);
});

test('every fish is drawn in its own palette and no two fish are alike', () => {
  const digests = new Map();
  for (const s of FISH_SPECIES) {
    const png = PNG.sync.read(files.get(`fish_${s.id}.png`));
    const allowed = new Set(Object.values(fishRoleColors(s.palette)));
    const used = colorsOf(png);
    for (const c of used) assert.ok(allowed.has(c), `${s.id}: colour ${c} is not of its palette`);
    for (const role of ['body', 'eye']) assert.ok(used.has(s.palette[role]), `${s.id}: no ${role} colour`);
    assert.ok(used.has(s.palette.fin) || used.has(s.palette.accent), `${s.id}: no fin or accent colour`);
    const digest = createHash('sha256').update(png.data).digest('hex');
    assert.ok(!digests.has(digest), `${s.id} looks like ${digests.get(digest)}`);
    digests.set(digest, s.id);
    for (let i = 0; i < png.data.length; i += 4) assert.ok(png.data[i + 3] === 0 || png.data[i + 3] === 255, `${s.id}: hard-edged pixels`);
  }
});

test('companions, swim styles and the aquarium clock', () => {
  const rows = [['liquid_black', 'cat'], ['MOSS_MOCHI_green', 'frog'], ['mochi', 'frog'], ['spider_night', 'spider'], ['capy_tea', 'capybara'],
    ['corgi', 'corgi'], ['hamster_gold', 'hamster'], ['chinchilla', 'chinchilla'], ['lamb_soft', 'sheep'], [null, 'cat'], [42, 'cat']];
  for (const [skin, want] of rows) assert.equal(Art.resolveCompanionSpecies(skin), want, String(skin));
  const byId = Object.fromEntries(FISH_SPECIES.map((s) => [s.id, s]));
  const styles = [['chubby_turtle', 'turtle'], ['aurora_whale', 'cetacean'], ['pink_dolphin', 'cetacean'], ['starlight_whale_shark', 'cetacean'],
    ['amethyst_betta', 'veil_fish'], ['crucian_carp', 'fish'], ['sakura_sea_angel', 'sea_angel'], ['glass_jellyfish', 'jelly'], ['abyssal_oarfish', 'ribbon']];
  for (const [id, want] of styles) assert.equal(Art.resolveSwimStyle(byId[id]), want, id);
  assert.equal(Art.resolveSwimStyle({ id: 'x', shapeType: 'puffer' }), 'puffer', 'shape fallback');
  assert.equal(Art.resolveSwimStyle({ id: 'x', shapeType: 'koi' }), 'fish');
  assert.deepEqual([Art.getSwimCycleHz('fish'), Art.getSwimCycleHz('koi'), Art.getSwimCycleHz('nope')], [0.94, 0.82, 0.94]);
  const at = (h, m) => new Date(2025, 0, 1, h, m);
  assert.deepEqual([at(12, 59), at(13, 0), at(19, 29), at(19, 30), at(5, 59), at(6, 0)].map((d) => Art.resolveTankThemeForTime('auto', d)),
    ['morning_shallows', 'warm_pond', 'warm_pond', 'twilight_glow', 'twilight_glow', 'morning_shallows']);
  assert.equal(Art.resolveTankThemeForTime('warm_pond', at(23, 0)), 'warm_pond', 'a theme id is used as given');
  assert.deepEqual([at(16, 59), at(17, 0), at(19, 29), at(19, 30)].map((d) => Art.resolveLakesideTimeOfDay(' Auto ', d)), ['day', 'sunset', 'sunset', 'night']);
  assert.equal(Art.resolveLakesideTimeOfDay(' NIGHT ', at(12, 0)), 'night');
});

test('the shiny recolour on a pixel buffer', () => {
  const buf = new Uint8ClampedArray([
    200, 60, 60, 255, // saturated red: hue turned, saturation limited to 0.92
    220, 220, 222, 255, // pale grey: hue + 30, saturation 0.18..0.45
    250, 248, 246, 255, // near white: unchanged
    10, 10, 10, 255, // very dark: lifted to 62/52/56 at least
    30, 200, 30, 100, // transparent: unchanged
  ]);
  Art.applyShinyPixelTransform(buf, { hueDeg: 120, satMul: 2, lumAdd: 0.05 });
  for (const i of [0, 1, 2, 4, 5, 6, 12, 13, 14]) assert.equal(buf[i] % 4, 0, `channel ${i} a multiple of 4`);
  assert.deepEqual([...buf.slice(8, 12)], [250, 248, 246, 255], 'near white kept');
  assert.deepEqual([...buf.slice(16, 20)], [30, 200, 30, 100], 'transparent kept');
  assert.ok(buf[1] > buf[0] && buf[1] > buf[2], 'red turned by 120 degrees becomes green-dominant');
  assert.ok(buf[12] >= 60 && buf[13] >= 52 && buf[14] >= 56, `dark lifted: ${[...buf.slice(12, 15)]}`);
  const grey = [buf[4], buf[5], buf[6]];
  assert.ok(Math.max(...grey) - Math.min(...grey) >= 8, `grey gained colour: ${grey}`);
  const sil = new Uint8ClampedArray(4 * 9).fill(255);
  Art.applySilhouette(sil, 3);
  assert.deepEqual([...sil.slice(16, 19)], [221, 213, 197], 'inside');
  assert.deepEqual([...sil.slice(0, 3)], [191, 179, 158], 'edge');
});

test('the live companion picture takes only small image data URLs', () => {
  const png = `data:image/png;base64,${'A'.repeat(40)}`;
  assert.equal(Art.setLiveCompanionSprite({ dataUrl: png, meta: { pawAnchorX: 0.7 } }), true);
  assert.equal(Art.getLiveCompanionSprite().meta.pawAnchorX, 0.7);
  for (const bad of ['data:image/svg+xml;base64,AAAA', 'https://example.com/pet.png', `data:image/png;base64,${'A'.repeat(262200)}`,
    'data:image/png;base64,AA"onerror=x', null, 7]) {
    assert.equal(Art.setLiveCompanionSprite(bad), false, String(bad).slice(0, 40));
    assert.equal(Art.getLiveCompanionSprite(), null);
  }
  assert.equal(Art.getFishingBaitPixelUrl('bait_prism').endsWith('/assets/fishing/pixel/bait_prism.png?v=5'), true);
  assert.equal(Art.getFishingBaitPixelUrl('../../etc/passwd'), '');
});
