// Ten minutes of scripted play (36,000 steps): windows come, move and go under new ids, the user taps,
// drags, throws, double and right clicks, clears the snow and changes the roster. Every list keeps its cap.
import test from 'node:test';
import assert from 'node:assert/strict';

import { ALL_EIGHT, makeWorld, seededRng } from './world.mjs';
import * as K from '../../../../frontend-dist/src/engine/snowCompanions/constants.js';

const CAPS = [
  ['companions', K.MAX_COMPANIONS], ['exitingCompanions', K.MAX_EXITING_COMPANIONS], ['particles', K.MAX_PARTICLES],
  ['miniSnowballs', K.MAX_MINI_SNOWBALLS], ['ladders', K.MAX_LADDERS], ['cannons', K.MAX_CANNONS], ['trees', K.MAX_TREES],
  ['gifts', K.MAX_GIFTS], ['prizes', K.MAX_PRIZES], ['sweepers', K.MAX_SWEEPERS], ['floatingParachutes', K.MAX_FLOATING_PARACHUTES],
  ['walls', K.MAX_WALLS],
];

function frameAt(step, r) {
  const gen = Math.floor(step / 400);
  const surfaces = [{ id: 'bar', x: 0, y: 1040, width: 1920, kind: 'taskbar' }];
  const walls = [];
  for (let k = 0; k < 3; k++) {
    const id = gen * 10 + k;
    const drift = step % 400 > 300 && k === 0 ? (step % 400 - 300) * 2 : 0;
    const x = 150 + k * 560 + drift;
    const y = 300 + k * 180;
    surfaces.push({ id, x, y, width: 480, kind: 'window' });
    walls.push({ id: `${id}:left`, windowId: id, x, top: y, bottom: y + 300, side: 'left' });
    walls.push({ id: `${id}:right`, windowId: id, x: x + 480, top: y, bottom: y + 300, side: 'right' });
  }
  if (r() < 0.01) walls.push(...Array.from({ length: 200 }, (_, i) => ({ id: `junk${i}`, x: i, top: 0, bottom: 90, side: 'left' })));
  return { surfaces, walls };
}

test('caps hold through 36,000 steps of scripted play', () => {
  const w = makeWorld({ width: 1920, height: 1080, roster: ALL_EIGHT, seed: 2024 });
  const { sim, m } = w;
  sim.updateConfig({ intensity: 100 });
  const r = seededRng(99);
  let worst = Object.fromEntries(CAPS.map(([k]) => [k, 0]));
  let seenIds = 0;
  for (let step = 0; step < 36000; step++) {
    if (step % 20 === 0) {
      const f = frameAt(step, r);
      sim.syncSurfaces(f.surfaces);
      m.syncWalls(f.walls);
      seenIds = Math.max(seenIds, Math.floor(step / 400) * 3 + 4);
    }
    const c = m.companions[Math.floor(r() * m.companions.length)];
    const act = r();
    if (c && act < 0.004) {
      const p = m.companionCenter(c);
      m.beginHold(p.x, p.y, w.now());
      m.endPointer(p.x, p.y, w.now() + 40);
    } else if (c && act < 0.006) {
      const p = m.companionCenter(c);
      m.beginHold(p.x, p.y, w.now());
      for (let i = 1; i < 6; i++) m.updatePointer(p.x + i * 30, p.y - i * 40, w.now() + i * 16);
      m.endPointer(p.x + 150, p.y - 200, w.now() + 100);
    } else if (c && act < 0.007) {
      const p = m.companionCenter(c);
      m.triggerDoubleClick(p.x, p.y);
    } else if (c && act < 0.008) {
      const p = m.companionCenter(c);
      m.triggerRightClick(p.x, p.y);
    } else if (act < 0.0085) {
      if (!m.spawnSweeperOnClear().spawned) sim.clearAllPiles(true);
    } else if (act < 0.0087) {
      m.syncSettings({ roster: r() < 0.5 ? ALL_EIGHT : ['cat', 'sheep', 'sheep'], scale: 0.7 + r() * 0.7 });
    } else if (act < 0.03) {
      m.handleCursorHover(r() * 1920, r() * 1080);
    }
    w.step(1);
    for (const [key, cap] of CAPS) {
      worst[key] = Math.max(worst[key], m[key].length);
      assert.ok(m[key].length <= cap, `step ${step}: ${key} ${m[key].length} > ${cap}`);
    }
    if (m.sleigh) assert.ok(m.sleigh.sparkleTrail.length <= K.MAX_SLEIGH_SPARKLES);
    assert.ok(m.pileSnapshots.size <= sim.piles.size, `step ${step}: ${m.pileSnapshots.size} snapshots for ${sim.piles.size} piles`);
    assert.ok(sim.balls.length <= 18);
    if (step % 97 === 0) {
      for (const x of m.companions) assert.ok(Number.isFinite(x.x) && Number.isFinite(x.y), `step ${step}: ${x.species} at ${x.x},${x.y}`);
    }
  }
  assert.ok(seenIds > 250, 'many window ids came and went');
  assert.ok(worst.particles > 60 && worst.ladders > 0 && worst.cannons > 0 && worst.gifts > 0 && worst.walls === 128,
    `the play reached the lists: ${JSON.stringify(worst)}`);
});
