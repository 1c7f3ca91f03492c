#!/usr/bin/env node
// Cost of booking one catch (sanitise, operation, achievement evaluation) on a full fishing record, as a
// ratio against a JSON round trip of the same record measured in the same run (goal: at most 5x). Also the
// cost of one second of background idle fishing (one hub tick).
// Run: node bench/pages/fishingCatch.bench.mjs [iterations, default 400]
import { FISH_SPECIES } from '../../frontend-dist/src/engine/fishingCatalog.js';
import { sanitizeFishingState, recordCatch } from '../../frontend-dist/src/engine/fishingStore.js';
import { evaluateFishingAchievementsAndMilestones } from '../../frontend-dist/src/engine/fishingAchievements.js';
import { createFishingSession, advanceBackgroundIdleFishing } from '../../frontend-dist/src/engine/fishingPhysics.js';
import { createSeededRandom } from '../../frontend-dist/src/engine/random.js';

const iterations = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 400;
const record = (() => {
  const map = (k) => Object.fromEntries(FISH_SPECIES.map((s) => [s.id, { catchCount: 50 + k, maxWeightKg: s.maxWeightKg, minWeightKg: s.minWeightKg,
    lastWeightKg: s.minWeightKg, firstCaughtAt: 1e12, bestCaughtAt: 1e12 }]));
  return sanitizeFishingState({
    speciesRecords: map(0), shinyRecords: map(1), tankSpecimenKeys: FISH_SPECIES.slice(0, 30).map((s) => s.id),
    recentCatches: Array.from({ length: 20 }, (_, i) => ({ speciesId: FISH_SPECIES[i].id, weightKg: 1, caughtAt: i })), updatedAt: 1e12,
  });
})();

function time(fn) {
  for (let i = 0; i < 30; i += 1) fn(i);
  const t0 = process.hrtime.bigint();
  for (let i = 0; i < iterations; i += 1) fn(i);
  return Number(process.hrtime.bigint() - t0) / 1e6 / iterations;
}

const roundTrip = time(() => JSON.parse(JSON.stringify(record)));
const booking = time((i) => {
  const r = recordCatch(record, { speciesId: FISH_SPECIES[i % 100].id, weightKg: 1, now: 2e12 + i, dateKey: '2025-05-01' });
  evaluateFishingAchievementsAndMilestones(r.state, { now: 2e12 + i });
});
const session = createFishingSession({ idleMode: true });
const rng = createSeededRandom(1);
const tick = time(() => advanceBackgroundIdleFishing(session, 1, { rng }));

console.log(`JSON round trip of a full record: ${roundTrip.toFixed(3)} ms`);
console.log(`catch booking with evaluation:    ${booking.toFixed(3)} ms  (${(booking / roundTrip).toFixed(2)}x the round trip; goal <= 5x)`);
console.log(`one second of background idle:    ${tick.toFixed(4)} ms  (${((tick / 1000) * 100).toFixed(4)}% of that second)`);
