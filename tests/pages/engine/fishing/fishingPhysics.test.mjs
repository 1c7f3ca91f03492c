// The fishing line engine with scripted random sources and fixed steps.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as P from '../../../../frontend-dist/src/engine/fishingPhysics.js';
import { getFishById } from '../../../../frontend-dist/src/engine/fishingCatalog.js';
import { createSeededRandom } from '../../../../frontend-dist/src/engine/random.js';

const zero = () => 0;
const run = (session, seconds, options = {}, dt = 0.01) => {
  const results = [];
  const steps = Math.round(seconds / dt);
  for (let i = 0; i < steps; i += 1) results.push(P.stepFishingSession(session, dt, options));
  return results;
};
const any = (results, key) => results.some((r) => r[key]);

test('the charge sweeps between 0.04 and 1', () => {
  const s = P.createFishingSession();
  assert.equal(P.startCharging(s), true);
  assert.equal(s.chargePower, 0.05);
  run(s, 0.873, {}, 0.001);
  assert.ok(s.chargePower < 1 && s.chargeDir === 1, 'not yet at 0.873 s');
  P.stepFishingSession(s, 0.0011);
  assert.deepEqual([s.chargePower, s.chargeDir], [1, -1], 'full at 0.874 s, turning down');
  assert.equal(P.releaseCast(s, createSeededRandom(3)), true);
  assert.deepEqual([s.castPower, s.castZone, s.isGoldenCast, s.phase], [1, 'deep', false, 'casting']);
  const low = P.createFishingSession();
  P.startCharging(low);
  low.chargePower = 0.04;
  P.releaseCast(low, zero);
  assert.equal(low.castPower, 0.08);
  assert.equal(P.startCharging(low), false, 'not while casting');
  assert.equal(P.releaseCast(P.createFishingSession(), zero), false, 'release only while charging');
});

test('random 0: two nibbles, a 0.95 s wait, first direction -1 and a 0.65 s burst timer', () => {
  const s = P.createFishingSession();
  P.startCharging(s);
  s.chargePower = 0.5;
  P.releaseCast(s, zero);
  assert.deepEqual([s.nibblesRemaining, s.waitTimer], [2, 0.95]);
  const landed = run(s, 0.4, { rng: zero }, 0.05);
  assert.equal(any(landed, 'castLanded'), true);
  assert.equal(s.phase, 'waiting');
  const events = run(s, 4, { rng: zero }, 0.01);
  assert.equal(events.filter((r) => r.nibbleTriggered).length, 2);
  assert.equal(events.filter((r) => r.biteTriggered).length, 1);
  assert.equal(s.phase, 'biting');
  assert.deepEqual(P.handlePrimaryTap(s, zero), { action: 'hooked' });
  assert.deepEqual([s.reel.fishDir, s.reel.pos, s.reel.burstTimer, s.reel.catchProgress, s.reel.tension], [-1, -0.04, 0.65, 0.2, 0.28]);
});

test('bites in manual and idle play', () => {
  const manual = P.createFishingSession();
  P.startCharging(manual);
  P.releaseCast(manual, zero);
  Object.assign(manual, { phase: 'biting', biteRemainingSec: 3.2 });
  const miss = run(manual, 3.3, {}, 0.05);
  assert.deepEqual([manual.phase, manual.escapeReason, miss.filter((r) => r.escaped)[0].escapeReason], ['escaped', 'missed_bite', 'missed_bite']);
  const idle = P.createFishingSession({ idleMode: true });
  assert.equal(idle.idleRecastTimer, 0.65);
  const cast = run(idle, 0.7, { rng: zero }, 0.05);
  assert.equal(any(cast, 'autoCastStarted'), true);
  assert.deepEqual([idle.castOriginMode, idle.activeFish.isShiny, idle.isGoldenCast, idle.activeFish.baitIdUsed], ['idle', false, false, null]);
  idle.phase = 'biting';
  idle.biteRemainingSec = 3.6;
  const auto = run(idle, 3.65, {}, 0.05);
  const caught = auto.find((r) => r.caught);
  assert.deepEqual([caught.autoCaught, caught.catchMode, idle.phase, idle.idleRecastTimer], [true, 'idle', 'caught', 2.6]);
  const takeover = P.createFishingSession({ idleMode: true });
  P.triggerIdleCast(takeover, zero);
  takeover.phase = 'biting';
  P.handlePrimaryTap(takeover, zero);
  assert.deepEqual([takeover.phase, takeover.catchMode], ['reeling', 'manual'], 'an idle fish taken over by hand');
  Object.assign(takeover.reel, { catchProgress: 0.999, pos: 0, vel: 0, burstTimer: 9 });
  const landed = P.stepFishingSession(takeover, 0.05);
  assert.deepEqual([landed.caught, landed.autoCaught, landed.catchMode], [true, false, 'manual']);
});

test('idle casts never use bait, golden or shiny; manual casts skip baits without stock', () => {
  const workshop = { equippedBaitId: 'bait_prism', baits: { bait_prism: 3 }, shinyPityCount: 999 };
  const idle = P.createFishingSession({ idleMode: true, rodId: 'rod_prismatic', getWorkshopState: () => workshop });
  for (let i = 0; i < 50; i += 1) {
    idle.phase = 'idle';
    P.triggerIdleCast(idle, createSeededRandom(i));
    assert.deepEqual([idle.activeFish.isShiny, idle.isGoldenCast, idle.activeFish.baitIdUsed, idle.activeFish.pityTriggered], [false, false, null, false]);
    assert.ok(idle.castPower >= 0.14 && idle.castPower <= 0.81);
  }
  const manual = P.createFishingSession({ getWorkshopState: () => workshop });
  P.startCharging(manual);
  P.releaseCast(manual, createSeededRandom(1));
  assert.deepEqual([manual.activeFish.baitIdUsed, manual.activeFish.isShiny, manual.activeFish.pityTriggered], ['bait_prism', true, true], 'pity guarantee');
  const empty = P.createFishingSession({ getWorkshopState: () => ({ equippedBaitId: 'bait_prism', baits: {} }) });
  P.startCharging(empty);
  P.releaseCast(empty, createSeededRandom(1));
  assert.equal(empty.activeFish.baitIdUsed, null);
  const snap = P.createFishingSession();
  P.setWorkshopState(snap, { upgrades: { steady_grip: 10 } });
  P.startCharging(snap);
  P.releaseCast(snap, zero);
  assert.equal(snap.activeFish.durabilityLossReduction, 0.55, 'the stored workshop snapshot');
});

test('the fight: bounce, landing time and a snapped line', () => {
  const hooked = (speciesId, weightKg) => {
    const s = P.createFishingSession();
    s.phase = 'biting';
    s.activeFish = { species: getFishById(speciesId), weightKg, effectiveSafeZoneBonus: 0, durabilityLossReduction: 0 };
    P.startReelingFromBite(s, zero);
    return s;
  };
  const wall = hooked('crucian_carp', 0.12);
  wall.reel.pos = 0.99;
  wall.reel.vel = 2;
  wall.reel.burstTimer = 99;
  P.stepFishingSession(wall, 0.05, { playerPull: 1 });
  assert.deepEqual([wall.reel.pos, wall.reel.vel <= 0], [1, true], 'kept at 1 with a speed of at most 0');
  assert.equal(wall.reel.inDangerZone, true);
  const land = hooked('crucian_carp', 0.12);
  assert.equal(land.reel.zoneHalf, 0.32);
  let t = 0;
  let result = null;
  while (!result?.caught && t < 5) {
    land.reel.pos = 0;
    land.reel.vel = 0;
    result = P.stepFishingSession(land, 0.01, { playerPull: 0 });
    t += 0.01;
  }
  assert.ok(Math.abs(t - 1.6) < 0.011, `landed after ${t.toFixed(2)} s`);
  assert.equal(land.phase, 'caught');
  const snap = hooked('abyssal_star_whale', 100);
  let escaped = null;
  for (let i = 0; i < 400 && !escaped?.escaped; i += 1) {
    snap.reel.pos = 1;
    escaped = P.stepFishingSession(snap, 0.05, { playerPull: 1, rng: zero });
  }
  assert.deepEqual([escaped.escaped, escaped.escapeReason, snap.phase], [true, 'line_snapped', 'escaped']);
  assert.ok(snap.reel.tension <= 1 && snap.reel.tension >= 0.14);
  const big = hooked('abyssal_star_whale', 108);
  assert.equal(big.reel.zoneHalf, 0.205 - 0.012, 'heavier fish, narrower zone');
});

test('recalls, resets and idle-mode changes', () => {
  const s = P.createFishingSession();
  P.startCharging(s);
  P.releaseCast(s, zero);
  assert.deepEqual(P.beginHoldCastFromCurrentPhase(s), { started: true, recalledFromWait: true });
  assert.equal(s.phase, 'charging');
  P.releaseCast(s, zero);
  s.phase = 'waiting';
  assert.deepEqual(P.handlePrimaryTap(s, zero), { action: 'recalled_early' });
  assert.equal(s.phase, 'idle');
  assert.deepEqual(P.handlePrimaryTap(s, zero), { action: 'noop' });
  assert.deepEqual(P.beginHoldCastFromCurrentPhase(s), { started: true, recalledFromWait: false });
  const idleOn = P.createFishingSession();
  idleOn.phase = 'biting';
  idleOn.biteRemainingSec = 0.5;
  P.setIdleMode(idleOn, true);
  assert.equal(idleOn.biteRemainingSec, 0.6 * 3.6);
  const caught = P.createFishingSession();
  caught.phase = 'caught';
  P.setIdleMode(caught, true);
  assert.equal(caught.idleRecastTimer, 2.6);
  P.setIdleMode(caught, false);
  assert.equal(caught.idleRecastTimer, 0);
  const paused = P.createFishingSession({ idleMode: true });
  run(paused, 2, { pauseIdleRecast: true }, 0.05);
  assert.equal(paused.phase, 'idle', 'recasts paused');
  assert.deepEqual(P.stepFishingSession(paused, 0).autoCastStarted, false, 'zero step');
  P.setEquippedRod(paused, 'rod_unknown');
  assert.equal(paused.rodId, 'rod_bamboo');
});

test('background idle fishing drops time past its cap', () => {
  const a = P.createFishingSession({ idleMode: true });
  const b = P.createFishingSession({ idleMode: true });
  P.advanceBackgroundIdleFishing(a, 12, { rng: createSeededRandom(9) });
  P.advanceBackgroundIdleFishing(b, 5, { rng: createSeededRandom(9) });
  assert.deepEqual(JSON.stringify(a), JSON.stringify(b), '12 s advances 5 s');
  assert.deepEqual(P.advanceBackgroundIdleFishing(P.createFishingSession(), 5), { catches: [], castStartedCount: 0 }, 'not idle');
  assert.deepEqual(P.advanceBackgroundIdleFishing(a, -1), { catches: [], castStartedCount: 0 });
  const s = P.createFishingSession({ idleMode: true });
  const rng = createSeededRandom(4);
  const catches = [];
  let casts = 0;
  for (let i = 0; i < 120; i += 1) {
    const r = P.advanceBackgroundIdleFishing(s, 1, { rng });
    catches.push(...r.catches);
    casts += r.castStartedCount;
  }
  assert.ok(catches.length >= 8 && catches.length <= 20, `${catches.length} catches in 120 s`);
  assert.ok(casts >= catches.length);
  assert.ok(catches.every((c) => c.catchMode === 'idle' && c.isShiny === false && c.isGoldenCast === false && c.species && c.weightKg > 0));
  const long = P.createFishingSession({ idleMode: true });
  const one = P.advanceBackgroundIdleFishing(long, 3600, { rng: createSeededRandom(2), maxStepSec: 3600 });
  assert.ok(one.catches.length > 200, 'the largest cap runs a full hour');
});
