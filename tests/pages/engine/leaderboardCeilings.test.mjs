// The highest score each leaderboard can hold, worked out from the games' own catalogues and chart builder,
// equals the shared fixture the server's table is checked against (PAWVELLA_UPDATE_GOLDENS=leaderboard-ceilings
// rewrites it); the real engines never score above it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import * as R from '../../../frontend-dist/src/engine/rhythmCatalog.js';
import { createRhythmSession, stepRhythmSession, handleLanePress, handleLaneRelease } from '../../../frontend-dist/src/engine/rhythmEngine.js';
import { RESTAURANT_STAGES, getDishById, DISH_GRADES } from '../../../frontend-dist/src/engine/restaurantCatalog.js';
import {
  createRestaurantSession, selectIngredientById, triggerFireStop, stepRestaurantSession,
} from '../../../frontend-dist/src/engine/restaurantEngine.js';
import { FISH_SPECIES } from '../../../frontend-dist/src/engine/fishingSpecies.js';

const FIXTURE = new URL('../../fixtures/leaderboard/score_ceilings.json', import.meta.url);

// The rhythm engine's points: a judged note with the combo bonus at its cap (+50 %) and FEVER on; a hold
// also scores a tick every half beat before its end and its completion.
const COMBO_BONUS_CAP = 50;
const HOLD_TICK = 60;
const HOLD_DONE = 120;
const fever = (points) => Math.round(points * R.FEVER_SCORE_MULTIPLIER);
const topNote = () => fever(R.JUDGMENT_META.perfect.score * (1 + COMBO_BONUS_CAP * 0.01));

function holdTicks(note, beatMs) {
  let n = 0;
  for (let t = note.timeMs + beatMs / 2; t < note.endTimeMs; t += beatMs / 2) n += 1;
  return n;
}

function chartCeiling(chart) {
  let score = 0;
  for (const note of chart.notes) {
    score += topNote();
    if (note.kind === 'hold') score += fever(HOLD_DONE) + holdTicks(note, chart.beatMs) * fever(HOLD_TICK);
  }
  return score;
}

// The restaurant engine's points for the k-th dish of a stage: 20 per ingredient, 60 per perfect heat step,
// and the dish itself at the combo k, perfect, doubled for a VIP order.
const INGREDIENT = 20;
const PERFECT_FIRE = 60;
function stageCeiling(stage) {
  let total = 0;
  for (let k = 1; k <= stage.targetOrders; k += 1) {
    const vip = stage.vipEvery > 0 && stage.vipTimeSec > 0 && k > 1 && k % stage.vipEvery === 0;
    let best = 0;
    for (const id of stage.dishPool) {
      const dish = getDishById(id);
      const heat = Math.min(stage.maxHeatSteps || 4, Math.max(stage.minHeatSteps || 1, dish.heatSteps));
      const served = Math.round((100 + 15 * k) * DISH_GRADES.perfect.scoreMultiplier) * (vip ? 2 : 1);
      best = Math.max(best, INGREDIENT * dish.recipe.length + PERFECT_FIRE * heat + served);
    }
    total += best;
  }
  return total;
}

function ceilings() {
  const charts = {};
  for (const t of R.RHYTHM_TRACKS) for (const d of R.RHYTHM_DIFFICULTY_IDS) charts[R.makeChartKey(t.id, d)] = chartCeiling(R.buildTrackChart(t.id, d));
  return {
    // 10 per species, 25 per shiny species, 20 per giant specimen (a giant can be on both records).
    fishing_collection: FISH_SPECIES.length * (10 + 25 + 2 * 20),
    restaurant_stages: RESTAURANT_STAGES.map(stageCeiling),
    rhythm_charts: charts,
  };
}

test('the fixture holds the ceilings of the games as they are', () => {
  const now = ceilings();
  if ((process.env.PAWVELLA_UPDATE_GOLDENS || '').split(',').includes('leaderboard-ceilings') || !existsSync(FIXTURE)) {
    writeFileSync(FIXTURE, `${JSON.stringify(now, null, 2)}\n`);
  }
  assert.deepEqual(JSON.parse(readFileSync(FIXTURE, 'utf8')), now);
  assert.equal(Object.keys(now.rhythm_charts).length, 24);
  assert.equal(now.restaurant_stages.length, 20);
});

// A player who presses every note on time and holds each hold past its end; FEVER held on from the start
// leaves the combo ramp as the only gap to the ceiling.
test('a perfect run with FEVER held on reaches its chart ceiling but for the combo ramp', () => {
  let ramp = 0;
  for (let combo = 1; combo < COMBO_BONUS_CAP; combo += 1) {
    ramp += topNote() - fever(R.JUDGMENT_META.perfect.score * (1 + combo * 0.01));
  }
  const fixture = JSON.parse(readFileSync(FIXTURE, 'utf8'));
  for (const t of R.RHYTHM_TRACKS) {
    for (const d of R.RHYTHM_DIFFICULTY_IDS) {
      const key = R.makeChartKey(t.id, d);
      const s = createRhythmSession({ trackId: t.id, difficulty: d, autoStart: true });
      let next = 0;
      for (let ms = 0; s.phase === 'playing'; ms += 1) {
        s.feverActive = true;
        s.feverRemainingMs = R.FEVER_DURATION_MS;
        stepRhythmSession(s, ms, 1);
        for (; next < s.notes.length && s.notes[next].timeMs <= ms; next += 1) {
          const note = s.notes[next];
          handleLanePress(s, note.lane);
          if (note.kind === 'tap') handleLaneRelease(s, note.lane);
        }
      }
      assert.equal(s.counts.perfect, s.totalNotes, key);
      assert.ok(s.score <= fixture.rhythm_charts[key], `${key}: ${s.score} above ${fixture.rhythm_charts[key]}`);
      assert.ok(fixture.rhythm_charts[key] - s.score <= ramp, `${key}: ${s.score} too far under ${fixture.rhythm_charts[key]}`);
    }
  }
});

// Seeded draws, so each run serves the same orders every time.
function seeded(seed) {
  let x = seed >>> 0;
  return () => {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    return x / 2 ** 32;
  };
}

// A cook who never picks a wrong ingredient and locks every heat step in its perfect zone, VIP orders first.
test('a flawless run of every stage stays within its stage ceiling', () => {
  const fixture = JSON.parse(readFileSync(FIXTURE, 'utf8'));
  for (const stage of RESTAURANT_STAGES) {
    for (const seed of [1, 2, 3]) {
      const rng = seeded(seed * 100 + stage.id);
      const s = createRestaurantSession({ stageId: stage.id, autoStart: true, rng });
      for (let step = 0; step < 200000 && s.phase !== 'cleared' && s.phase !== 'failed'; step += 1) {
        if (s.phase === 'ingredients') selectIngredientById(s, s.currentOrder.recipe[s.ingredientCursor], rng);
        const h = s.heat;
        if (s.phase === 'cooking' && h.lockHoldSec === 0 && !h.pendingNextStep &&
          Math.abs(h.needlePos - h.zoneCenter) <= h.perfectHalf / 2) triggerFireStop(s, rng);
        stepRestaurantSession(s, 0.002, rng);
      }
      assert.equal(s.phase, 'cleared', `stage ${stage.id} seed ${seed}`);
      assert.equal(s.gradeCounts.perfect, stage.targetOrders, `stage ${stage.id} seed ${seed}`);
      const ceiling = fixture.restaurant_stages[stage.id - 1];
      assert.ok(s.score <= ceiling, `stage ${stage.id}: ${s.score} above ${ceiling}`);
      assert.ok(s.score > ceiling * 0.8, `stage ${stage.id}: ${s.score} far under ${ceiling}`);
    }
  }
});
