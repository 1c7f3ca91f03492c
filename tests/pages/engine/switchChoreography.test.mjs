// Species switch scripts, their sampling, the parcel-box motion and the pixel reduction of the snapshot.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  pickSwitchChoreography, sampleSwitchChoreography, listAllSwitchScripts, getSwitchScriptById, resolveSwitchHeadwearClearance, SWITCH_SPECIES,
} from '../../../frontend-dist/src/engine/petSwitchChoreography.js?v=1';
import { sampleParcelBoxState, stepActorSecondarySprings, createActorSpringState, MOTION_EASINGS, smoothstep } from '../../../frontend-dist/src/engine/switchMotionPhysics.js?v=1';
import { pixelizeRgbaBuffer, createNeutralSnapshotSmProxy } from '../../../frontend-dist/src/engine/petPixelSnapshot.js?v=1';

test('every ordered pair has a script; named pairs keep their ids, the others their generated labels', () => {
  const all = listAllSwitchScripts();
  assert.equal(all.length, 9 + SWITCH_SPECIES.length * (SWITCH_SPECIES.length - 1));
  const rows = [
    ['cat', 'spider', 'spider_peek_startles_cat', 'cp'],
    ['cat', 'corgi', 'corgi_peek_cat_yields', 'cp'],
    ['frog', 'sheep', 'switch_frog_to_sheep', 'trait'],
    ['frog', 'frog', 'frog_hop_handoff', 'same'],
    ['dragon', 'spider', 'spider_peek_startles_cat', 'cp'],
  ];
  for (const [from, to, id, category] of rows) {
    const s = pickSwitchChoreography({ fromSpecies: from, toSpecies: to });
    assert.deepEqual([s.id, s.category], [id, category], `${from}→${to}`);
  }
  assert.equal(getSwitchScriptById('switch_frog_to_sheep').label, '青蛙→小羊 · 抹茶木箱沉降 / 云朵礼盒箱升起');
  assert.equal(getSwitchScriptById('switch_capybara_to_sheep').durationMs, 2400, 'mean tempo rounded to 50 ms');
  assert.equal(getSwitchScriptById('switch_frog_to_sheep').durationMs, 2350);
});

test('the cat picks its scene by temperament and never the last one', () => {
  const pick = (temperament, roll, lastSceneId) => pickSwitchChoreography({ temperament, rng: () => roll, lastSceneId }).id;
  assert.equal(pick('feisty', 0.7), 'cat_wary_yield');
  assert.equal(pick('feisty', 0.8), 'cat_gentle_greet');
  assert.equal(pick('gentle', 0.19), 'cat_wary_yield');
  assert.equal(pick('gentle', 0.21), 'cat_gentle_greet');
  assert.equal(pick('unknown', 0.5), 'cat_wary_yield');
  assert.equal(pick('feisty', 0.1, 'cat_wary_yield'), 'cat_gentle_greet');
});

test('sampling: the desk swaps at the middle, the old pet hides, the new one sits and cues fire once', () => {
  const script = getSwitchScriptById('cat_gentle_greet');
  const at = (p, prev = -1) => sampleSwitchChoreography(script, p * script.durationMs, prev * script.durationMs);
  const early = at(0.05);
  assert.equal(early.deskSwapped, false);
  assert.deepEqual([early.outgoing.hideDesk, early.incoming.hideDesk], [false, true]);
  assert.ok(early.outgoing.inBoxTuck > 0 && early.outgoing.z < 0, 'backing into the box');
  assert.equal(at(0.3).outgoing.hidePet, true);
  const late = at(0.6);
  assert.deepEqual([late.outgoing.hideDesk, late.incoming.hideDesk, late.deskSwapped], [true, false, true]);
  const end = at(1);
  assert.equal(end.done, true);
  assert.ok(Math.abs(end.incoming.y) < 1e-9 && Math.abs(end.incoming.z) < 1e-9 && end.incoming.inBoxTuck === 0, 'seated in place');
  assert.deepEqual(at(0.14, 0.07).events.map((e) => e.kind), ['box_fold', 'purr_soft']);
  assert.deepEqual(at(0.2, 0.14).events, []);
  assert.equal(sampleSwitchChoreography(getSwitchScriptById('cat_wary_yield'), 0.13 * 2350, 0).events[1].kind, 'hiss_soft');
  assert.equal(at(0.6).beatLabel, '牛皮猫箱从键盘下升起');
  const options = sampleSwitchChoreography(script, 0.55 * script.durationMs, { prevElapsedMs: 0.45 * script.durationMs });
  assert.equal(options.deskSwapJustHappened, true, 'the renderer passes an options object');
});

test('a hood widens the box and lowers the pet; unknown hats change nothing', () => {
  const hood = resolveSwitchHeadwearClearance('cat', 'plush_hood_bunny', 1.3);
  assert.deepEqual([hood.widthScale, hood.depthScale], [1.14, 1.22]);
  assert.equal(resolveSwitchHeadwearClearance('cat', 'baseball_cap', 1), null);
  const hat = resolveSwitchHeadwearClearance('frog', 'heart_arrow', 0.7);
  assert.equal(hat.widthScale, 1.12);
  const script = getSwitchScriptById('cat_gentle_greet');
  const plain = sampleSwitchChoreography(script, 0.2 * 2350, -1);
  const hooded = sampleSwitchChoreography(script, 0.2 * 2350, { outgoingHeadId: 'plush_hood_bunny', outgoingHeadScale: 1 });
  assert.ok(hooded.outgoing.y < plain.outgoing.y, 'the hooded pet sits lower in the box');
  assert.ok(hooded.outgoing.hoodBoxTuck > 0);
});

test('the parcel box: shown, closing, sunk at the swap, rising and folded away', () => {
  const rows = [[0.05, false], [0.12, true], [0.2, true], [0.5, false], [0.56, true], [0.7, true], [0.95, false]];
  for (const [p, visible] of rows) assert.equal(sampleParcelBoxState(p, 'cat').visible, visible, `p ${p}`);
  assert.equal(sampleParcelBoxState(0.2).closed, false);
  assert.equal(sampleParcelBoxState(0.345).closed, true);
  assert.equal(sampleParcelBoxState(0.5).posY, -1.78);
  assert.ok(sampleParcelBoxState(0.75).mainFlapOpen > 0.9, 'the lid popped open');
});

test('easings end where they start and end; springs follow motion and rest when hidden', () => {
  for (const [name, f] of Object.entries(MOTION_EASINGS)) {
    assert.ok(Math.abs(f(0)) < 1e-9 && Math.abs(f(1) - 1) < 1e-9, name);
  }
  assert.equal(smoothstep(0, 1, 0.5), 0.5);
  const springs = createActorSpringState();
  stepActorSecondarySprings(springs, { x: 0, y: 0, headPitch: 0, headRoll: 0 }, 0.016);
  const moved = stepActorSecondarySprings(springs, { x: 0.1, y: -0.2, headPitch: 0, headRoll: 0 }, 0.016);
  assert.ok(moved.headPitch > 0 && moved.headRoll > 0);
});

// A 10 × 24 figure: dark body with a light top, on a transparent field, and one faint pixel outside it.
function figure() {
  const w = 40;
  const h = 40;
  const px = new Uint8Array(w * h * 4);
  for (let y = 10; y < 34; y += 1) {
    for (let x = 15; x < 25; x += 1) {
      const i = (y * w + x) * 4;
      const light = y < 16;
      px.set(light ? [240, 200, 120, 255] : [10, 10, 12, 255], i);
    }
  }
  px.set([255, 255, 255, 20], (5 * w + 5) * 4);
  return { px, w, h };
}

test('pixel reduction keeps the proportions, lifts black to dark grey and posterises', () => {
  const { px, w, h } = figure();
  const s = pixelizeRgbaBuffer(px, w, h, { maxW: 26, maxH: 28 });
  assert.deepEqual([s.width, s.height], [12, 28], 'a tall figure fills the height and keeps its aspect');
  assert.deepEqual([s.pawAnchorX, s.pawAnchorY], [Math.round(0.78 * 12), Math.round(0.72 * 28)]);
  const bottom = [...s.rgba.slice(((s.height - 1) * s.width + 5) * 4, ((s.height - 1) * s.width + 5) * 4 + 4)];
  assert.deepEqual(bottom, [40, 40, 40, 255], 'near-black lifted to at least (44, 38, 44), then posterised');
  for (let i = 0; i < s.rgba.length; i += 4) if (s.rgba[i + 3]) assert.equal(s.rgba[i] % 10, 0, 'channels on the 10-step palette');
  assert.equal(pixelizeRgbaBuffer(new Uint8Array(16 * 4), 4, 4), null, 'all transparent gives null');
  const flipped = pixelizeRgbaBuffer(px, w, h, { flipY: true });
  assert.ok(flipped.rgba[3] === 255 && flipped.rgba[2] < 100, 'rows read bottom-up put the dark part on top');
  const outlined = pixelizeRgbaBuffer(px, w, h, { outline: true });
  assert.equal(outlined.height, 28);
  assert.ok(outlined.rgba[((outlined.height >> 1) * outlined.width) * 4 + 3] === 255, 'the outline frames the figure');
});

test('the neutral state machine view is calm, read-only and reads the rest from the machine', () => {
  const sm = { mode: 'sleep', asleep: true, act: 'yawn', todayKeystrokes: 9, tick: () => ({ calm: false }), tickWith: () => ({ calm: false }),
    name() { return this.todayKeystrokes; } };
  const view = createNeutralSnapshotSmProxy(sm);
  assert.deepEqual([view.mode, view.asleep, view.act, view.todayKeystrokes, view.tick().calm, view.tickWith({ dt: 0.016, now: 1 }).calm, view.name()],
    ['idle', false, null, 9, true, true, 9]);
  view.mode = 'x';
  assert.equal(sm.mode, 'sleep');
});
