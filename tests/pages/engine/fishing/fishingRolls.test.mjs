// Catch rolls from a fixed seed against the catalogue's odds: rarity shares, 10:3:1 species weights by zone
// distance, shiny share and mean weight, each within 5 standard deviations.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as C from '../../../../frontend-dist/src/engine/fishingCatalog.js';
import { createSeededRandom } from '../../../../frontend-dist/src/engine/random.js';

const N = 200000;
const CASTS = { shallow: 0.2, mid: 0.5, deep: 0.78, deep_golden: 0.88 };
const ZONE_INDEX = { shallow: 0, mid: 1, deep: 2 };
const DISTANCE_WEIGHT = [10, 3, 1];

// Mean and variance of clamp(min(1, T + add), 0.01, 0.995), T the mean of two uniforms (triangular on 0..1).
function weightMoments(add) {
  let m = 0;
  let m2 = 0;
  const steps = 200000;
  for (let i = 0; i < steps; i += 1) {
    const t = (i + 0.5) / steps;
    const pdf = t < 0.5 ? 4 * t : 4 * (1 - t);
    const s = Math.min(0.995, Math.max(0.01, Math.min(1, t + add)));
    m += s * pdf / steps;
    m2 += s * s * pdf / steps;
  }
  return { mean: m, variance: m2 - m * m };
}

// The largest |z| of observed counts against expected shares of a total.
function worstZ(counts, shares, total) {
  let worst = 0;
  for (const [key, p] of Object.entries(shares)) {
    const expected = total * p;
    const sd = Math.sqrt(total * p * (1 - p)) || 1;
    worst = Math.max(worst, Math.abs((counts[key] ?? 0) - expected) / sd);
  }
  return worst;
}

const normalise = (weights) => {
  const sum = Object.values(weights).reduce((a, b) => a + b, 0);
  return Object.fromEntries(Object.entries(weights).map(([k, v]) => [k, v / sum]));
};

// Species shares inside each rarity, by the distance class of the species' zone from the cast zone.
function distanceShares(rarity, zone) {
  const pool = C.FISH_SPECIES.filter((s) => s.rarity === rarity);
  const byClass = [0, 0, 0];
  for (const s of pool) byClass[Math.abs(ZONE_INDEX[s.depthZone] - ZONE_INDEX[zone])] += 1;
  return normalise(Object.fromEntries(byClass.map((n, d) => [d, n * DISTANCE_WEIGHT[d]]).filter(([, v]) => v > 0)));
}

function rollMany({ rodId, row, seed, options = {} }) {
  const random = createSeededRandom(seed);
  const power = CASTS[row];
  const rarity = {};
  const classes = {};
  let shiny = 0;
  let weightSum = 0;
  for (let i = 0; i < N; i += 1) {
    const isShiny = C.rollFishShiny(power, random, { rodId, ...options });
    const pick = C.pickFishForCast(power, random, { rodId, isShiny, ...options });
    const w = C.rollFishWeight(pick.species, power, random, { rodId, ...options });
    if (isShiny) shiny += 1;
    const r = pick.species.rarity;
    rarity[r] = (rarity[r] ?? 0) + 1;
    const d = Math.abs(ZONE_INDEX[pick.species.depthZone] - ZONE_INDEX[pick.castZone]);
    classes[r] ??= {};
    classes[r][d] = (classes[r][d] ?? 0) + 1;
    weightSum += w.weightNorm;
  }
  return { rarity, classes, shiny, meanWeight: weightSum / N };
}

function checkRun(run, { rodId, row, rarityWeights, shinyRate, giantBias }) {
  const zone = row === 'deep_golden' ? 'deep' : row;
  const label = `${rodId} ${row}`;
  const zr = worstZ(run.rarity, normalise(rarityWeights), N);
  assert.ok(zr <= 5, `${label}: rarity shares off by ${zr.toFixed(2)} sd`);
  for (const [r, counts] of Object.entries(run.classes)) {
    const total = Object.values(counts).reduce((a, b) => a + b, 0);
    const zs = worstZ(counts, distanceShares(r, zone), total);
    assert.ok(zs <= 5, `${label}: ${r} species by zone distance off by ${zs.toFixed(2)} sd`);
  }
  const zShiny = Math.abs(run.shiny - N * shinyRate) / Math.sqrt(N * shinyRate * (1 - shinyRate));
  assert.ok(zShiny <= 5, `${label}: shiny share off by ${zShiny.toFixed(2)} sd`);
  const add = { shallow: 0, mid: 0.03, deep: 0.06, deep_golden: 0.12 }[row] + giantBias;
  const { mean, variance } = weightMoments(add);
  const zw = Math.abs(run.meanWeight - mean) / Math.sqrt(variance / N);
  assert.ok(zw <= 5, `${label}: mean weight ${run.meanWeight.toFixed(4)} against ${mean.toFixed(4)} (${zw.toFixed(2)} sd)`);
}

test('every rod, zone and golden flag rolls at the catalogue odds', () => {
  let seed = 1;
  for (const rod of C.FISHING_RODS) {
    for (const row of Object.keys(CASTS)) {
      const run = rollMany({ rodId: rod.id, row, seed: (seed += 1) });
      const [common, rare, epic, legendary] = rod.rarityWeights[row];
      checkRun(run, {
        rodId: rod.id, row, rarityWeights: { common, rare, epic, legendary },
        shinyRate: row === 'deep_golden' ? rod.goldenShinyRate : rod.shinyRate, giantBias: rod.giantBias,
      });
    }
  }
});

test('the abyss bait at deep lure 10 scales the rarity weights', () => {
  const workshop = { upgrades: { deep_lure: 10 }, baits: { bait_abyss: 3 } };
  const run = rollMany({ rodId: 'rod_bamboo', row: 'deep', seed: 77, options: { workshop, baitId: 'bait_abyss' } });
  checkRun(run, {
    rodId: 'rod_bamboo', row: 'deep', rarityWeights: { common: 26 * 0.55, rare: 56, epic: 16 * 3.24, legendary: 2 * 4.8 },
    shinyRate: 0.015, giantBias: 0,
  });
});

test('the check catches a swapped row', () => {
  const run = rollMany({ rodId: 'rod_bamboo', row: 'mid', seed: 5 });
  const [common, rare, epic, legendary] = C.getFishingRodById('rod_bamboo').rarityWeights.deep;
  assert.throws(() => checkRun(run, { rodId: 'rod_bamboo', row: 'mid', rarityWeights: { common, rare, epic, legendary }, shinyRate: 0.015, giantBias: 0 }),
    /rarity shares off/);
  assert.throws(() => checkRun(run, { rodId: 'rod_bamboo', row: 'mid', rarityWeights: { common: 44, rare: 42, epic: 13, legendary: 1 }, shinyRate: 0.015, giantBias: 0.04 }),
    /mean weight/, 'a wrong weight bias is caught too');
});

test('the same seed gives the same catches', () => {
  const catches = (seed) => {
    const random = createSeededRandom(seed);
    return Array.from({ length: 500 }, () => {
      const pick = C.pickFishForCast(0.8, random, { rodId: 'rod_amethyst' });
      return [pick.species.id, C.rollFishWeight(pick.species, 0.8, random, { rodId: 'rod_amethyst' }).weightKg];
    });
  };
  assert.deepEqual(catches(42), catches(42));
  assert.notDeepEqual(catches(42), catches(43));
});
