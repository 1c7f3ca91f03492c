// The accessory builder's body module: which body, wing and leg items a species wears, with their mounts and
// scale modes, and their free-standing previews.
import * as U from './accessories/body/universalBody.js?v=1';
import { buildUniversalXmasStripedScarf, XMAS_STRIPED_SCARF_SPECS } from './accessories/body/xmasStripedScarf.js?v=1';
import { buildUniversalChefApronCoat } from './accessories/body/chefApronCoat.js?v=1';
import { CAT_BOWTIE_ENTRIES, buildCatBowtieSeriesItem } from './accessories/body/catBowties.js?v=1';
import * as A from './accessories/body/speciesBodyA.js?v=1';
import * as B from './accessories/body/speciesBodyB.js?v=1';
import * as L from './accessories/body/spiderLegDecor.js?v=1';
import { WAVE2_BODY_ITEMS } from './accessories/wave2/wave2Sets.js?v=1';
import {
  CAT_CHIN_NECK_REF, applyNeckShoulderTilt, computeNeckShoulderTiltComp, buildCatNeckFitProfile, computeCatChinNeckAnchor,
  computeCatDynamicNeckGuard, conformCatNeckAccessoryGroup, projectCatNeckPoint,
} from './accessories/catNeckFit.js?v=1';
import { makeContourRingCurve, pointOnBody, sampleSpeciesTorsoContour, getBodyProfile, UNIVERSAL_BODY_PROFILES } from './accessories/torsoContour.js?v=1';

// [id, build(h, anims, ctx), mount]; ctx = {profile, species, isStandalone, body options}.
const uni = (id, fn, mount = 'neck') => [id, fn, mount];
const UNIVERSAL_BODY = [
  uni('work_badge', (h, a, c) => U.buildWorkBadge(h, c.profile, a)),
  uni('retro_camera', (h, a, c) => U.buildRetroCamera(h, c.profile, a)),
  uni('star_cape', (h, a, c) => U.buildStarCape(h, c.profile, a)),
  uni('ocean_sailor_cape', (h, a, c) => U.buildUniversalOceanSailorCape(h, c.profile, a)),
  uni('butterfly_wings', (h, a, c) => U.buildButterflyWings(h, c.profile, a), 'wings'),
  uni('angel_wings', (h, a, c) => U.buildAngelWings(h, c.profile, a), 'wings'),
  uni('rainbow_dream_wings', (h, a, c) => U.buildUniversalRainbowDreamWings(h, c.profile, a, { isStandalone: c.isStandalone }), 'wings'),
  uni('xmas_snowflake_wings', (h, a, c) => U.buildUniversalSnowflakeWings(h, c.profile, a, { isStandalone: c.isStandalone }), 'wings'),
  uni('ocean_tide_wings', (h, a, c) => U.buildUniversalOceanTideWings(h, c.profile, a, { isStandalone: c.isStandalone }), 'wings'),
  uni('rhythm_beat_wings', (h, a, c) => U.buildUniversalRhythmBeatWings(h, c.profile, a, { isStandalone: c.isStandalone }), 'wings'),
  uni('xmas_striped_scarf', (h, a, c) => buildUniversalXmasStripedScarf(h, c.profile, a)),
  uni('chef_apron_coat', (h, a, c) => buildUniversalChefApronCoat(h, c.profile, a, {
    bodyMesh: c.bodyMesh, bodyCoverHideMeshes: c.bodyCoverHideMeshes, getArmMeshes: c.getArmMeshes, getArmRootMeshes: c.getArmRootMeshes,
    isStandalone: c.isStandalone,
  })),
];
const NOT_ON_SPIDER = new Set(['star_cape', 'xmas_striped_scarf', 'chef_apron_coat']);

const sp = (fn, mount = 'neck') => (id) => [id, (h, a, c) => fn(h, a, { isStandalone: c.isStandalone }), mount];
const SPECIES_BODY = Object.freeze({
  cat: [
    uni('clown_collar', (h, a, c) => U.buildCatClownCollar(h, c.profile, a)),
    ...CAT_BOWTIE_ENTRIES.map((e) => uni(e.id, (h, a) => buildCatBowtieSeriesItem(h, a, e.styleKey))),
    sp(A.buildCatLaceBib)('lace_bib'), sp(A.buildCatLuckyOmamori)('lucky_omamori'), sp(A.buildCatXmasCape)('xmas_cat_cape'),
    sp(A.buildCatCakeBag)('cat_cake_bag'),
  ],
  frog: [sp(A.buildFrogTravelCanteen)('travel_canteen'), sp(A.buildFrogLotusCape)('lotus_cape'), sp(A.buildFrogXmasCape)('xmas_frog_cape')],
  corgi: [
    sp(A.buildCorgiBoneCollar)('bone_collar'), sp(A.buildCorgiDetectiveCape)('detective_cape'), sp(A.buildCorgiPicnicPack)('picnic_pack'),
    sp(A.buildCorgiAviatorScarf)('corgi_scarf'), sp(A.buildCorgiXmasScarf)('xmas_corgi_scarf'),
  ],
  sheep: [
    sp(A.buildSheepBellCollar)('sheep_bell_collar'), sp(A.buildSheepLaceApron)('sheep_lace_apron'), sp(A.buildSheepYarnBag)('sheep_yarn_bag'),
    sp(A.buildSheepXmasSweater)('xmas_sheep_sweater'),
  ],
  capybara: [
    sp(B.buildCapybaraOnsenWrap)('onsen_wrap'), sp(B.buildCapybaraYuzuCollar)('yuzu_collar'), sp(B.buildCapybaraCampScarf)('camp_scarf'),
    sp(B.buildCapybaraStrawBag)('straw_bag'), sp(B.buildCapybaraZenBeads)('zen_beads'), sp(B.buildCapybaraDuckFloatie)('duck_floatie'),
    sp(B.buildCapybaraXmasShawl)('xmas_capy_shawl'),
  ],
  hamster: [
    sp(B.buildHamsterSunflowerBandana)('sunflower_bandana'), sp(B.buildHamsterGinghamBib)('gingham_bib'), sp(B.buildHamsterBerryCape)('berry_cape'),
    sp(B.buildHamsterHoardPack)('hoard_pack'), sp(B.buildHamsterXmasScarf)('xmas_hamster_scarf'),
  ],
  chinchilla: [
    sp(B.buildChinchillaAcornBag)('chinchilla_acorn_bag'), sp(B.buildChinchillaLeafCape)('chinchilla_leaf_cape'),
    sp(B.buildChinchillaDandelionWings, 'wings')('chinchilla_dandelion_wings'),
  ],
  spider: [
    ['red_bowtie', (h) => L.buildSpiderLegBows(h), 'legs'], ['web_pendant', (h, a) => L.buildSpiderWebPendant(h, a), 'legs'],
    ['spider_socks', (h) => L.buildSpiderLegSocks(h), 'legs'], ['spider_socks_open', (h) => L.buildSpiderOpenLegSocks(h), 'legs'],
    ['spider_boots', (h, a) => L.buildSpiderLegBoots(h, a), 'legs'], ['xmas_spider_socks', (h) => L.buildSpiderXmasSocks(h), 'legs'],
    ['spider_moon_anklets', (h, a) => L.buildSpiderMoonAnklets(h, a), 'legs'], ['chef_apron_coat', (h) => L.buildSpiderChefSleeves(h), 'legs'],
    ['ruff_collar', (h, a) => L.buildSpiderRuffCollar(h, a), 'wings'], ['bat_wings', (h, a) => L.buildSpiderBatWings(h, a), 'wings'],
  ],
});

const SPIDER_STANDALONE = Object.freeze({
  red_bowtie: (h) => L.buildStandaloneSpiderBows(h), web_pendant: (h) => L.buildStandaloneSpiderAnklets(h),
  spider_socks: (h) => L.buildStandaloneSpiderSocks(h), spider_socks_open: (h) => L.buildStandaloneSpiderOpenSocks(h),
  spider_boots: (h, a) => L.buildStandaloneSpiderBoots(h, a), xmas_spider_socks: (h) => L.buildStandaloneSpiderXmasSocks(h),
  spider_moon_anklets: (h, a) => L.buildStandaloneSpiderMoonAnklets(h, a),
});
// Items every species wears whose spider form is its own: the spider's preview shows what it wears.
const SPIDER_OWN_FORM_STANDALONE = Object.freeze({ chef_apron_coat: (h) => L.buildStandaloneSpiderChefSleeves(h) });

const own = (t, k) => (typeof k === 'string' && Object.prototype.hasOwnProperty.call(t, k) ? t[k] : undefined);
const scaleModeOf = (mount) => (mount === 'legs' ? 'legDecor' : 'bodyWrap');

// Every body-module row of a species, in build order.
function bodyRows(species) {
  const rows = UNIVERSAL_BODY.filter(([id]) => !(species === 'spider' && NOT_ON_SPIDER.has(id)));
  return [...rows, ...(own(SPECIES_BODY, species) || []), ...(own(WAVE2_BODY_ITEMS, species) || [])];
}

// Registers the species' body, wing and leg items through registerFactory(id, factory, mount, crown, mode),
// or, with only `register`, registers each built group.
function mountBodyShopAccessories(species, {
  h = null, anims = null, register = null, registerFactory = null, bodyMesh = null, bodyCoverHideMeshes = null, getArmMeshes = null,
  getArmRootMeshes = null,
} = {}) {
  if (!globalThis.THREE || !h || (typeof register !== 'function' && typeof registerFactory !== 'function')) return;
  const ctx = { species, profile: getBodyProfile(species), isStandalone: false, bodyMesh, bodyCoverHideMeshes, getArmMeshes, getArmRootMeshes };
  for (const [id, fn, mount] of bodyRows(species)) {
    if (typeof registerFactory === 'function') registerFactory(id, (list) => fn(h, list, ctx), mount, false, scaleModeOf(mount));
    else register(id, fn(h, anims, ctx), mount);
  }
}

// The preview of a body item, or null for an id the body module does not know.
function buildStandaloneBodyAccessory(id, { h = null, anims = null, species = 'cat' } = {}) {
  if (!globalThis.THREE || !h || typeof id !== 'string') return null;
  const spiderPreview = own(SPIDER_STANDALONE, id) || (species === 'spider' ? own(SPIDER_OWN_FORM_STANDALONE, id) : undefined);
  if (spiderPreview) return spiderPreview(h, anims);
  const ctx = { species, profile: getBodyProfile(species), isStandalone: true };
  const find = (rows) => rows.find((r) => r[0] === id);
  let row = find(UNIVERSAL_BODY);
  if (row) {
    if (id === 'chef_apron_coat') return row[1](h, anims, ctx);
    return row[1](h, anims, { ...ctx, profile: getBodyProfile(species === 'spider' && NOT_ON_SPIDER.has(id) ? 'cat' : species) });
  }
  for (const table of [SPECIES_BODY, WAVE2_BODY_ITEMS]) {
    for (const s of Object.keys(table)) {
      row = find(table[s]);
      if (row) return row[1](h, anims, { ...ctx, species: s, profile: getBodyProfile(s) });
    }
  }
  return null;
}

export {
  mountBodyShopAccessories, buildStandaloneBodyAccessory, bodyRows, CAT_CHIN_NECK_REF, UNIVERSAL_BODY_PROFILES, applyNeckShoulderTilt,
  computeNeckShoulderTiltComp, makeContourRingCurve, pointOnBody, sampleSpeciesTorsoContour, buildCatNeckFitProfile, computeCatChinNeckAnchor,
  computeCatDynamicNeckGuard, conformCatNeckAccessoryGroup, projectCatNeckPoint, XMAS_STRIPED_SCARF_SPECS,
};
