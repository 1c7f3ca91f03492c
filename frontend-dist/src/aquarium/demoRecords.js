// The sample records of the aquarium's demo mode: a catch history, workshop levels and baits, and a shop
// with stars and two bought rods. Built the same way every time.
import { FISH_SPECIES } from '../engine/fishingCatalog.js?v=1';
import { createDefaultFishingState, recordCatch, autoCurateTopSpecimens } from '../engine/fishingStore.js?v=1';
import { evaluateFishingAchievementsAndMilestones } from '../engine/fishingAchievements.js?v=1';
import { createSeededRandom } from '../engine/random.js?v=1';

const DEMO_TIME = Date.UTC(2025, 4, 1, 9, 0, 0);
const DEMO_SHOP = Object.freeze({ stars: 368, lifetimeStars: 1460, unlockedIds: ['rod_ocean', 'rod_amethyst', 'ocean_goggles', 'ocean_sailor_cape'] });

function buildDemoFishingRecord() {
  const random = createSeededRandom(20250501);
  let record = createDefaultFishingState();
  let t = DEMO_TIME - 40 * 86400000;
  const caught = FISH_SPECIES.filter((_, i) => i % 5 !== 3 && i < 92);
  for (const [i, s] of caught.entries()) {
    const repeats = 1 + Math.floor(random() * 3);
    for (let k = 0; k < repeats; k += 1) {
      t += 3600000 * (1 + random() * 5);
      const heavy = i % 9 === 0 && k === repeats - 1;
      const kg = s.minWeightKg + (heavy ? 0.97 : random() * 0.8) * (s.maxWeightKg - s.minWeightKg);
      record = recordCatch(record, { speciesId: s.id, weightKg: kg, isShiny: i % 7 === 2 && k === 0, isGoldenCast: i % 4 === 0, isNight: i % 6 === 1,
        mode: k === 2 ? 'idle' : 'manual', now: t }).state;
    }
  }
  record = evaluateFishingAchievementsAndMilestones(record, { shopState: DEMO_SHOP, now: t }).state;
  record = autoCurateTopSpecimens(record, t);
  record.workshop = {
    ...record.workshop, scales: 420, totalScalesEarned: 1280, upgrades: { shiny_charm: 4, deep_lure: 3, steady_grip: 6, giant_hook: 2 },
    upgradeFails: { shiny_charm: 2, deep_lure: 0, steady_grip: 1, giant_hook: 0 }, baits: { bait_prism: 3, bait_abyss: 8, bait_giant: 0 }, equippedBaitId: 'bait_abyss',
  };
  return record;
}

export { DEMO_TIME, DEMO_SHOP, buildDemoFishingRecord };
