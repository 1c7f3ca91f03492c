// The hood rows of the head module: six plush animal hoods (one variant per material) and three ear-out
// hoods, each built around the species' hood record; and the preview look-up of hood ids.
import { PLUSH_HOOD_ENTRIES, EAR_OUT_HOOD_ENTRIES, buildAnimalPlushHood, buildMultiMaterialPlushHood } from './plushHoods.js?v=1';
import { buildUniversalEarOutHood } from './earOutHoods.js?v=1';
import { getPlushHoodParams, getEarHoodParams } from './headAnchors.js?v=1';

const FLUFFY_PREFIX = 'plush_hood_fluffy_';
const PLUSH_PREFIX = 'plush_hood_';
const EAR_PREFIX = 'ear_hood_';

const PLUSH_KEYS = new Map(PLUSH_HOOD_ENTRIES);
const EAR_KEYS = new Map(EAR_OUT_HOOD_ENTRIES);

// [id, builder(h, anims, ctx), crown, scale mode]
const HOOD_FAMILY = [
  ...PLUSH_HOOD_ENTRIES.map(([id, key]) => [id, (h, a, c) => buildMultiMaterialPlushHood(h, c.hood, key, a, 'classic'), true, 'headWrap']),
  ...EAR_OUT_HOOD_ENTRIES.map(([id, key]) => [id, (h, a, c) => buildUniversalEarOutHood(h, c.earHood, key, a), true, 'headWrap']),
];

// Previews use the species' hood record; the spider's is a small leg-cut hood, so its preview takes the cat's.
const previewSpecies = (species) => (species === 'spider' ? 'cat' : species);

// The preview model of a hood id, or null when the id is not a hood the family builds.
HOOD_FAMILY.preview = (id, species, h, anims, material = 'classic') => {
  if (typeof id !== 'string') return null;
  const sp = previewSpecies(species);
  if (id.startsWith(FLUFFY_PREFIX)) {
    return buildAnimalPlushHood(h, getPlushHoodParams(sp), id.slice(FLUFFY_PREFIX.length), anims, { material: 'lambswool' });
  }
  if (id.startsWith(PLUSH_PREFIX)) {
    const key = id.slice(PLUSH_PREFIX.length);
    return buildMultiMaterialPlushHood(h, getPlushHoodParams(sp), PLUSH_KEYS.has(id) ? PLUSH_KEYS.get(id) : key, anims, material);
  }
  if (id.startsWith(EAR_PREFIX)) {
    if (!EAR_KEYS.has(id)) return null;
    return buildUniversalEarOutHood(h, getEarHoodParams(sp), EAR_KEYS.get(id), anims);
  }
  return null;
};

export { HOOD_FAMILY };
