// The head module's registration table: which head and face items a species gets, with their mounts,
// crown flags and scale modes, in build order; and the preview look-up of head items.
import { getHeadAnchors, getHeadRadii, getFloralWreathProfile, getPlushHoodParams, getEarHoodParams, own } from './headAnchors.js?v=1';
import * as U from './universalHead.js?v=1';
import { SPECIES_HEAD_ITEMS, CAT_WINTER_SCARF_SPEC, computeCatWinterScarfTailRotations } from './speciesHead.js?v=1';
import { UNIVERSAL_XMAS_HEAD, SPECIES_XMAS_HEAD } from './xmasHeadgear.js?v=1';
import { WAVE2_HEAD_ITEMS } from '../wave2/wave2Sets.js?v=1';
import { HOOD_FAMILY } from './hoodFamily.js?v=1';
import { STANDALONE_BUILTINS } from '../showcaseModels.js?v=1';

// [id, builder(h, anims, ctx), crown, scale mode]; ctx holds the species, its anchor row and head radii.
const UNIVERSAL_HEAD = [
  ['star_clip', (h, a, c) => U.buildStarClip(h, c.anchors.starClip, a), true, 'bottom'],
  ['cool_shades', (h, a, c) => U.buildCoolShades(h, c.anchors.shades), false, 'headWrap'],
  ['round_glasses', (h, a, c) => U.buildRoundGlasses(h, c.anchors.shades), false, 'headWrap'],
  ['painter_beret', (h, a, c) => U.buildPainterBeret(h, c.anchors.beret, a), true, 'bottom'],
  ['angel_halo', (h, a, c) => U.buildAngelHalo(h, c.anchors.halo, a), true, 'bottom'],
  ['heart_arrow', (h, a, c) => U.buildUniversalHeartArrow(h, c.anchors.heartArrow, a), true, 'headWrap'],
  ['sparkling_butterfly', (h, a, c) => U.buildUniversalSparklingButterfly(h, c.anchors.sparklingButterfly, a, c.headR), true, 'bottom'],
  ['floral_wreath', (h, a, c) => U.buildUniversalFloralWreath(h, getFloralWreathProfile(c.wreathSpecies), a), true, 'bottom'],
  ['mouth_rose', (h, a, c) => U.buildUniversalMouthRose(h, c.anchors.mouthRose, a), false, 'center'],
  ...UNIVERSAL_XMAS_HEAD,
  ['ocean_goggles', (h, a, c) => U.buildUniversalOceanGoggles(h, c.anchors.shades, a, c.builderSpecies), false, 'headWrap'],
  ['ocean_coral_crown', (h, a, c) => U.buildUniversalOceanCoralCrown(h, c.anchors.iceCrown, a), true, 'bottom'],
  ['chef_toque_hat', (h, a, c) => U.buildUniversalChefToqueHat(h, c.anchors.santaHat, a, c.headR, c.builderSpecies), true, 'headWrap'],
  ['rhythm_neon_visor', (h, a, c) => U.buildUniversalRhythmNeonVisor(h, c.anchors.shades, a, c.builderSpecies, c.headR), false, 'headWrap'],
];

const CAT_CLOWN_FACE = ['clown_face', (h, a) => U.buildCatClownFace(h, a), false, 'center'];

function speciesList(table, species) {
  return own(table, species) || [];
}

function contextFor(species, { preview = false } = {}) {
  return {
    species,
    builderSpecies: species,
    anchors: getHeadAnchors(preview ? 'cat' : species),
    headR: getHeadRadii(species),
    wreathSpecies: species,
    hood: getPlushHoodParams(species),
    earHood: getEarHoodParams(species),
    standalone: preview,
  };
}

// Every head-module registration of a species, in build order: {id, mount, crown, scaleMode, build(anims)}.
function headRegistrations(species, h) {
  const ctx = contextFor(species);
  const out = [];
  const add = (rows, mount = 'head') => {
    for (const [id, fn, crown, scaleMode, rowMount] of rows) out.push({ id, mount: rowMount || mount, crown, scaleMode, build: (anims) => fn(h, anims, ctx) });
  };
  add(UNIVERSAL_HEAD.filter(([id]) => !(id === 'round_glasses' && species === 'capybara')));
  add(HOOD_FAMILY);
  add(speciesList(SPECIES_HEAD_ITEMS, species));
  add(speciesList(SPECIES_XMAS_HEAD, species));
  add(speciesList(WAVE2_HEAD_ITEMS, species));
  if (species === 'cat') add([CAT_CLOWN_FACE]);
  return out;
}

const findRow = (rows, id) => rows.find((r) => r[0] === id) || null;

// The preview of a head-module item (universal items on the cat's anchors), or null.
function standaloneHeadItem(id, species, h, anims, material = 'classic') {
  if (Object.prototype.hasOwnProperty.call(STANDALONE_BUILTINS, id)) return STANDALONE_BUILTINS[id](h, species);
  const ctx = contextFor(species, { preview: true });
  const row = findRow(UNIVERSAL_HEAD, id);
  if (row) {
    if (id === 'floral_wreath' || id === 'sparkling_butterfly') ctx.headR = getHeadRadii('cat');
    return row[1](h, anims, ctx);
  }
  const hood = HOOD_FAMILY.preview ? HOOD_FAMILY.preview(id, species, h, anims, material) : null;
  if (hood !== null && hood !== undefined) return hood;
  for (const table of [SPECIES_HEAD_ITEMS, SPECIES_XMAS_HEAD]) {
    for (const sp of Object.keys(table)) {
      const r = findRow(table[sp], id);
      if (r) return r[1](h, anims, contextFor(sp, { preview: true }));
    }
  }
  for (const sp of Object.keys(WAVE2_HEAD_ITEMS)) {
    const r = findRow(WAVE2_HEAD_ITEMS[sp], id);
    if (r) {
      const c = contextFor(sp, { preview: true });
      c.standalone = true;
      return r[1](h, anims, c);
    }
  }
  if (id === 'clown_face') return CAT_CLOWN_FACE[1](h, anims);
  return null;
}

export { UNIVERSAL_HEAD, headRegistrations, standaloneHeadItem, contextFor, CAT_WINTER_SCARF_SPEC, computeCatWinterScarfTailRotations };
