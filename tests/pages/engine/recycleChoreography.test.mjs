// The pet's recycle poses: stage switches of the species' actions, the prop's start point, the smoother's
// fade, and the bridge's hand-over to a registered runtime.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  computeRecycleCurves, createRecycleMotionSmoother, stepRecycleMotion,
} from '../../../frontend-dist/src/engine/recycleChoreography.js?v=1';
import {
  IDLE_RECYCLE_MOTION, SPECIES_RECYCLE_META, getRecycleConsumeDurationMs, registerRecycleRuntime, resolveSpeciesRecycleAction,
  stepPetRecycleMotion, updatePetRecycleProp,
} from '../../../frontend-dist/src/engine/recycleRuntimeBridge.js?v=1';
import { computeCatDeskPresence } from '../../../frontend-dist/src/engine/species/cat/catMathHelpers.js?v=1';

const flags = (phase, progress, more = {}) => ({
  active: true, phase, dropZone: 'recycle', progress, cursorNx: 0.5, cursorNy: 0.36, propVariant: 'paper',
  primaryKind: 'doc', tagColor: '#eb8c34', enhanced: false, blocked: false, actionVariant: 0, ...more,
});

test('a cat alternates its two actions, each with its own length', () => {
  const lengths = [1, 2, 3, 4].map((v) => {
    const action = resolveSpeciesRecycleAction('cat', v);
    return [action, getRecycleConsumeDurationMs(action, false), getRecycleConsumeDurationMs(action, true)];
  });
  assert.deepEqual(lengths, [['cat_bury', 2250, 2550], ['cat_push', 1460, 1940], ['cat_bury', 2250, 2550], ['cat_push', 1460, 1940]]);
  assert.equal(resolveSpeciesRecycleAction('dragon', 1), 'cat_bury', 'unknown species acts as a cat');
  assert.equal(SPECIES_RECYCLE_META.sheep.label, '软绵羊毛抱怀噗嗤收走');
  assert.equal(computeRecycleCurves(flags('consume', 0.5, { actionVariant: 1 }), 'cat', 0).bury.active, true, 'bury uses sand');
  assert.equal(computeRecycleCurves(flags('consume', 0.5, { actionVariant: 2 }), 'cat', 0).bury.active, false, 'push does not');
});

test('the prop stays hidden outside the consume phase, whatever the zone', () => {
  const cases = [
    ['hover recycle', flags('hover', 1)], ['hover shelf', flags('hover', 1, { dropZone: 'shelf' })],
    ['hover blocked', flags('hover', 1, { blocked: true })], ['confirm', flags('confirm', 1)],
    ['reject', flags('reject', 0.5)], ['leave', flags('leave_sad', 0.5)], ['shelf accept', flags('shelf_accept', 0.5)],
  ];
  for (const [name, f] of cases) {
    const r = computeRecycleCurves(f, 'cat', 1.2);
    assert.equal(r.active, true, name);
    assert.equal(r.prop.visible, false, name);
  }
  const blocked = computeRecycleCurves(flags('hover', 1, { blocked: true }), 'spider', 0);
  assert.deepEqual([blocked.eyeMood, blocked.wideEyes, blocked.spiderLegs.mode, blocked.pawL.active], ['wide', true, 'guard', true]);
  const shelfBlocked = computeRecycleCurves(flags('hover', 1, { blocked: true, dropZone: 'shelf' }), 'cat', 0);
  assert.equal(shelfBlocked.sweatLevel, 0, 'blocked counts only on the recycle side');
  assert.equal(computeRecycleCurves(flags('leave_sad', 0.5), 'cat', 0).eyeMood, 'sad');
  assert.equal(computeRecycleCurves(flags('leave_sad', 0.9), 'cat', 0).eyeMood, 'normal', 'sad until 0.88');
  assert.equal(computeRecycleCurves({ active: false, phase: 'hover' }, 'cat', 0), IDLE_RECYCLE_MOTION);
  assert.equal(computeRecycleCurves(null, 'cat', 0), IDLE_RECYCLE_MOTION);
});

test('the prop starts at the clamped cursor point', () => {
  const corners = [[0, 0, -1.0752, 2.4404], [1, 1, 1.0752, 1.3444], [0.5, 0.36, 0, 2.0568], [-5, 9, -1.0752, 1.3444]];
  for (const [nx, ny, x, y] of corners) {
    const r = computeRecycleCurves(flags('consume', 0, { cursorNx: nx, cursorNy: ny, actionVariant: 2 }), 'cat', 0);
    assert.ok(Math.abs(r.prop.x - x) < 1e-9 && Math.abs(r.prop.y - y) < 1e-9 && r.prop.z === 1.58, `${nx},${ny} → ${r.prop.x},${r.prop.y}`);
  }
});

test('stage switches of the actions', () => {
  const at = (species, p, more) => computeRecycleCurves(flags('consume', p, more), species, 0);
  // cat_push: the swat stage 0.44..0.78 hides the prop at its 0.93 (p 0.7562); trail until its 0.76.
  assert.equal(at('cat', 0.755, { actionVariant: 2 }).prop.visible, true);
  assert.equal(at('cat', 0.757, { actionVariant: 2 }).prop.visible, false);
  assert.ok(at('cat', 0.6, { actionVariant: 2 }).prop.trailIntensity === 0.58);
  assert.equal(at('cat', 0.71, { actionVariant: 2 }).prop.trailIntensity, 0, 'trail ends at the stage\'s 0.76');
  assert.ok(at('cat', 0.3, { actionVariant: 2 }).prop.crumple >= 0.92, 'rolled fully crumpled');
  // frog: the side alternates with the variant.
  const even = at('frog', 0.3, { actionVariant: 2 });
  const odd = at('frog', 0.3, { actionVariant: 3 });
  assert.ok(even.tongue.active && even.tongue.x > 0 && odd.tongue.x < 0, `tongue sides ${even.tongue.x} ${odd.tongue.x}`);
  assert.ok(Math.abs(at('frog', 0.22, { actionVariant: 2 }).prop.x - 0.84) < 1e-9, 'prop floated to the tongue point');
  assert.ok(at('frog', 0.7, { enhanced: true }).throatPuff > 1.05, 'enhanced swallow puffs more');
  // spider: cocoon wrapped by the end of the weave; kicked toward x 3.15.
  assert.ok(at('spider', 0.47).prop.cocoon > 0.95);
  assert.ok(Math.abs(at('spider', 0.7999).prop.x - 3.15) < 0.01);
  assert.equal(at('spider', 0.3).spiderLegs.mode, 'weave');
  // corgi: dirt, sprout only in the last stage; desk retracted from 0.25.
  const corgi = at('corgi', 0.7);
  assert.deepEqual([corgi.bury.style, corgi.bury.sproutPop > 0, at('corgi', 0.5).bury.sproutPop], ['dirt', true, 0]);
  assert.equal(at('corgi', 0.3).deskRetract, 1);
  assert.equal(at('corgi', 0.1).deskRetract, 0);
  // capybara: bubbles only in the content stage; chinchilla and sheep open the vortex.
  assert.equal(at('capybara', 0.6).prop.bubblePop, 0);
  assert.ok(at('capybara', 0.9).prop.bubblePop > 0);
  assert.ok(at('chinchilla', 0.37).prop.vortex > 0.8);
  assert.ok(at('sheep', 0.6).prop.vortex > 0);
  assert.equal(at('sheep', 0.36 + 0.42 * 0.66).prop.visible, false, 'gone by the stage\'s 0.65');
  // A big meal sweats at first.
  assert.ok(at('hamster', 0.1, { enhanced: true }).sweatLevel >= (1 - 0.1 / 0.72) * 0.88 - 1e-9);
  assert.equal(at('hamster', 0.8, { enhanced: true }).sweatLevel, 0);
});

test('the smoother fades the pose out through its blend, then rests', () => {
  const sm = createRecycleMotionSmoother();
  let m;
  for (let i = 0; i < 60; i += 1) m = stepRecycleMotion(sm, flags('hover', 1), 'cat', 1 / 60, i / 60);
  assert.ok(m.blend > 0.95, `blend rose to ${m.blend}`);
  const yaw = m.headYaw;
  const out = m;
  m = stepRecycleMotion(sm, null, 'cat', 1 / 60, 1.1);
  assert.equal(m, out, 'one reused output record');
  assert.ok(m.blend > 0.5 && m.blend < 1, `blend eases down, not snapping: ${m.blend}`);
  assert.equal(m.pawL.active, false, 'limbs only while active');
  let frames = 0;
  while (m !== IDLE_RECYCLE_MOTION && frames < 600) {
    m = stepRecycleMotion(sm, null, 'cat', 1 / 60, 1.1 + frames / 60);
    frames += 1;
  }
  assert.ok(frames > 5 && frames < 600, `rests after ${frames} frames`);
  assert.equal(typeof yaw, 'number');
  // The prop jumps to its place when a consume starts, then follows its pose exactly.
  const c = createRecycleMotionSmoother();
  const first = stepRecycleMotion(c, flags('consume', 0, { actionVariant: 2, cursorNx: 0.9 }), 'cat', 1 / 60, 0);
  assert.ok(first.prop.visible && Math.abs(first.prop.x - computeRecycleCurves(flags('consume', 0, { actionVariant: 2, cursorNx: 0.9 }), 'cat', 0).prop.x) < 1e-9);
});

test('the bridge forwards to a registered runtime only', () => {
  const hidden = [];
  const renderer = { _recycleProp3D: { setVisible: (v) => hidden.push(v) } };
  assert.equal(stepPetRecycleMotion(renderer, 'cat', {}, 0.016, 0, true), IDLE_RECYCLE_MOTION, 'none registered');
  assert.deepEqual(hidden, [false]);
  assert.equal(updatePetRecycleProp(renderer, { active: true }, 0, {}), false);
  assert.equal(registerRecycleRuntime({ stepPetRecycleMotion() {} }), false, 'half a runtime is refused');
  const seen = [];
  registerRecycleRuntime({
    stepPetRecycleMotion: (...args) => { seen.push(['step', args.length]); return 'motion'; },
    updatePetRecycleProp: () => { seen.push(['prop']); return true; },
  });
  assert.equal(stepPetRecycleMotion(renderer, 'cat', {}, 0.016, 0, false), 'motion');
  assert.equal(updatePetRecycleProp(renderer, { active: false }, 0, {}), false, 'inactive motion hides');
  assert.equal(updatePetRecycleProp(renderer, { active: true }, 0, {}), true);
  assert.deepEqual(seen, [['step', 6], ['prop']]);
});

test('the cat\'s desk retracts while it buries a file and comes back after; pushing leaves it out', () => {
  const rest = { drag: 0, dock: 0, belly: 0, sleepPose: 0, stretch: 0, tailAct: 0, recycleRetract: 0, hideDesk: false };
  const rows = [
    ['at rest', {}, 1],
    ['fully retracted by a burial', { recycleRetract: 1 }, 0],
    ['part way', { recycleRetract: 0.4 }, 0.6],
    ['the stronger pull wins', { recycleRetract: 0.2, drag: 0.68 }, 0],
    ['a switch actor hides it', { hideDesk: true }, 0],
    ['a negative retract is none', { recycleRetract: -0.5 }, 1],
  ];
  for (const [name, q, want] of rows) {
    assert.ok(Math.abs(computeCatDeskPresence({ ...rest, ...q }) - want) < 1e-9, name);
  }
  // One whole action at 60 frames a second, then a second at rest; the presence as the renderer takes it.
  const run = (actionVariant) => {
    const sm = createRecycleMotionSmoother();
    const seen = [];
    const length = getRecycleConsumeDurationMs(resolveSpeciesRecycleAction('cat', actionVariant), false);
    for (let ms = 0; ms <= length + 1000; ms += 16) {
      const f = ms <= length ? flags('consume', ms / length, { actionVariant }) : null;
      const m = stepRecycleMotion(sm, f, 'cat', 0.016, ms / 1000);
      seen.push(computeCatDeskPresence({ ...rest, recycleRetract: m.active ? m.deskRetract : 0 }));
    }
    return { seen, endFrame: Math.floor(length / 16) };
  };
  const bury = run(1);
  assert.ok(bury.seen[0] > 0.9, `the desk is out as the burial starts (${bury.seen[0]})`);
  assert.ok(Math.min(...bury.seen.slice(0, bury.endFrame)) < 0.05, 'the desk goes away while the cat digs');
  assert.ok(bury.seen.at(-1) > 0.98, `the desk is back after it (${bury.seen.at(-1)})`);
  const push = run(2);
  assert.ok(Math.min(...push.seen) > 0.99, 'a push keeps the desk where it is');
});
