import test from 'node:test';
import assert from 'node:assert/strict';

import {
  drawSingleSnowCompanion, drawSnowCompanionsLayer, drawSnowLadders, extractAnimContext, seedOf,
} from '../../../../frontend-dist/src/engine/snowCompanions/drawing.js';
import { drawParticle, drawSnowCannon, drawSnowSweeper } from '../../../../frontend-dist/src/engine/snowCompanions/propDrawing.js';

// A 2D context that records every call and property set as text.
function recorder() {
  const log = [];
  const gradient = { addColorStop() {} };
  const ctx = new Proxy({ globalAlpha: 1 }, {
    get(target, key) {
      if (key in target) return target[key];
      if (key === 'createLinearGradient' || key === 'createRadialGradient') return () => gradient;
      return (...args) => log.push(`${String(key)}(${args.map((a) => (typeof a === 'number' ? +a.toFixed(3) : typeof a)).join(',')})`);
    },
    set(target, key, value) {
      target[key] = value;
      log.push(`${String(key)}=${typeof value === 'number' ? +value.toFixed(3) : typeof value === 'string' ? value : 'obj'}`);
      return true;
    },
  });
  return { ctx, log };
}

const companion = (extra = {}) => ({
  id: 1, species: 'cat', x: 100, y: 300, vx: 0, vy: 0, facing: 1, scale: 1, radius: 22, state: 'idle', grounded: true, mood: 'happy',
  popScale: 1, alpha: 1, squashX: 1, squashY: 1, swingAngle: 0, hopY: 0, walkTilt: 0, wallSide: null, wallAngle: 0, ...extra,
});
const shadowFill = (log) => log.some((l) => l.startsWith('fillStyle=rgba(105, 136, 182'));

test('nearly gone companions are not drawn at all', () => {
  for (const extra of [{ popScale: 0.01 }, { alpha: 0.005 }, { x: NaN }, { opacity: 0, alpha: undefined }]) {
    const { ctx, log } = recorder();
    drawSingleSnowCompanion(ctx, companion(extra), 1);
    assert.deepEqual(log, [], JSON.stringify(extra));
  }
  const { ctx, log } = recorder();
  drawSingleSnowCompanion(ctx, companion({ popScale: 0.02 }), 1);
  assert.ok(log.length > 50);
});

test('on a wall it is turned a quarter and casts no shadow; on the ground it does', () => {
  const wall = recorder();
  drawSingleSnowCompanion(wall.ctx, companion({ state: 'climb_wall', grounded: false, wallSide: 'left', wallAngle: -Math.PI / 2 }), 1);
  assert.ok(wall.log.includes('rotate(-1.571)'));
  assert.equal(shadowFill(wall.log), false);
  const ground = recorder();
  drawSingleSnowCompanion(ground.ctx, companion(), 1);
  assert.equal(shadowFill(ground.log), true);
  assert.equal(ground.log.includes('rotate(-1.571)'), false);
  const edge = recorder();
  drawSingleSnowCompanion(edge.ctx, companion({ state: 'climb_wall', grounded: false, wallSide: 'screen_left', wallAngle: NaN }), 1);
  assert.ok(edge.log.includes('rotate(1.571)'), 'a missing angle on the left screen edge turns +90°');
});

test('a species that is not one of the eight is drawn as a cat', () => {
  const cat = recorder();
  const held = { state: 'drag', dragging: true, grounded: false };
  drawSingleSnowCompanion(cat.ctx, companion(held), 2);
  const dog = recorder();
  drawSingleSnowCompanion(dog.ctx, companion({ ...held, species: 'dog' }), 2);
  assert.deepEqual(dog.log, cat.log);
  const frog = recorder();
  drawSingleSnowCompanion(frog.ctx, companion({ ...held, species: 'frog' }), 2);
  assert.notDeepEqual(frog.log, cat.log);
});

test('the layer draws companions lower on screen later and the held one last, or only it, or without it', () => {
  const state = {
    companions: [companion({ id: 1, x: 111, y: 400 }), companion({ id: 2, x: 222, y: 300 }), companion({ id: 3, x: 333, y: 350, dragging: true, grounded: false, state: 'drag' }),
      companion({ id: 4, x: 444, y: 300 })],
    trees: [], cannons: [], gifts: [], sweepers: [], floatingParachutes: [], miniSnowballs: [], prizes: [], particles: [], sleigh: null,
    draggedId: 3, draggedTreeId: null,
  };
  const order = (opts) => {
    const { ctx, log } = recorder();
    drawSnowCompanionsLayer(ctx, state, 1, opts);
    return log.map((l) => /^translate\((111|222|333|444),/.exec(l)?.[1]).filter(Boolean).map(Number);
  };
  assert.deepEqual(order({}), [222, 444, 111, 333], 'by height, ties in list order, the held one last');
  assert.deepEqual(order({ excludeDragged: true }), [222, 444, 111]);
  assert.deepEqual(order({ onlyDragged: true }), [333]);
});

test('the animation context: seed from the id, facing only -1 or +1, clamps', () => {
  let h = 0;
  for (const ch of 'abc') h = (Math.imul(31, h) + ch.charCodeAt(0)) | 0;
  assert.equal(seedOf('abc'), (Math.abs(h) % 628) / 100);
  assert.ok(seedOf(123456789) >= 0 && seedOf(123456789) < 6.28);
  const a = extractAnimContext(companion({ facing: -0.5, scale: 9, hopY: 500, pawAngle: -4, blink: true, mood: '', state: 'drag' }), 1);
  assert.deepEqual([a.facing, a.scale, a.R, a.hopY, a.pawAngle, a.blink, a.mood, a.isAirborne], [1, 3, 66, 120, -1.8, 1, 'surprised', true]);
  assert.equal(extractAnimContext(companion({ species: 'capybara', state: 'quirk', mood: null }), 1).mood, 'zen');
});

test('props: short ladders, a cannon without aim, plough styles wrapping, particle colours', () => {
  const ladder = (extra) => {
    const { ctx, log } = recorder();
    drawSnowLadders(ctx, [{ startX: 10, startY: 100, endX: 10, endY: 0, openProgress: 1, fadeAlpha: 1, swayPhase: 0, ...extra }], 1);
    return log.filter((l) => l.startsWith('stroke(')).length;
  };
  assert.equal(ladder({ endY: 98 }), 0, 'a 2 px ladder');
  assert.equal(ladder({ openProgress: 0.015 }), 0, 'shown to 1.5 px');
  assert.ok(ladder({}) > 10);
  const cannon = recorder();
  drawSnowCannon(cannon.ctx, { x: 100, y: 100, facing: 1, scale: 1, popProgress: 1, fadeAlpha: 1 }, 1);
  assert.ok(cannon.log.includes('rotate(-0.58)'));
  const plough = (style) => {
    const { ctx, log } = recorder();
    drawSnowSweeper(ctx, { x: 100, y: 100, dir: 1, style, scale: 1, wheelAngle: 0, beaconPhase: 0, waveHeight: 0, alpha: 1 }, 1);
    return log;
  };
  assert.deepEqual(plough(5), plough(1));
  assert.notDeepEqual(plough(2), plough(1));
  const heart = recorder();
  drawParticle(heart.ctx, { kind: 'heart', x: 1, y: 1, size: 6, alpha: 1 }, 1);
  assert.ok(heart.log.includes('fillStyle=#ff6b8b'));
  const firework = recorder();
  drawParticle(firework.ctx, { kind: 'firework', x: 30, y: 50, size: 6, alpha: 1 }, 1);
  assert.ok(['#ff4545', '#ffd642', '#42e08a', '#73d6ff', '#ff7bd8'].some((c) => firework.log.includes(`fillStyle=${c}`)));
});
