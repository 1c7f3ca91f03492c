// The spider's pure parts: typing posture and strike side, spin targets, the blink wave, the corner web (geometry,
// weave, pokes, vibration, hit test and rectangle), the legs (costs, strikes, poses, knees, decorations), the
// fixed-box hit rectangles and the wall cling.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  SPIDER_POSTURE_LIMITS, createSpiderStrikeSideState, updateSpiderStrikeSideState, computeSpiderTypingPosture,
  computeSpiderSpinLegLocalTarget, wrapAngleDelta, createTrieyeBlinkWaveState, stepTrieyeBlinkWave,
  computeStandaloneTrieye3EyeWave, TRIEYE_BLINK_TIMING,
} from '../../../frontend-dist/src/engine/spiderPostureMath.js';
import {
  computeSpiderWebGeometry, computeSpiderWebHitRect, createSpiderWebState, stepSpiderWebState, computeSpiderWebPoint,
  hitTestSpiderWebPoint, pokeSpiderWebPoint, vibrationAt, drawSpiderWeb, SPOKE_ANGLES,
} from '../../../frontend-dist/src/engine/species/spider/spiderWeb.js';
import {
  SPIDER_LEG_TABLE, createSpiderLegRig, computeSpiderLegCost, chooseSpiderTypingLeg, startSpiderStrike,
  computeSpiderStrikeTip, createSpiderLegContext, computeSpiderLegGoal, computeSpiderKnee, computeSpiderLegDecorPlacement,
} from '../../../frontend-dist/src/engine/species/spider/spiderLegs.js';
import { computeSpiderHitRects, projectSpiderBox } from '../../../frontend-dist/src/engine/species/spider/spiderHitRects.js';
import { computeDockCameraBasis, computeSpiderWallClingPose } from '../../../frontend-dist/src/engine/edgeDockMath.js';

const near = (a, b, eps, msg) => assert.ok(Math.abs(a - b) <= eps, `${msg}: ${a} vs ${b}`);
const posture = (over) => computeSpiderTypingPosture({ typing: true, looking: true, lastStruckNx: 0.9, lastStrikeAt: 0, sameSideSince: 0, now: 0, ...over });

test('typing posture: full lean for 0.55 s of one-sided strikes, then decaying; 0.25 s of grace after the last strike', () => {
  const edge = posture({ lastStruckNx: 1 });
  assert.deepEqual([edge.wantShift, edge.lookTurn], [SPIDER_POSTURE_LIMITS.MAX_SHIFT_X, SPIDER_POSTURE_LIMITS.MAX_LOOK_TURN], 'clamped at 0.12 and 0.1');
  const full = posture({});
  near(full.wantShift, 0.112, 1e-12, 'shift 0.28 a');
  near(full.lookTurn, 0.088, 1e-12, 'look turn 0.22 a');
  // Strikes keep coming (the last one just now) while the same side has lasted longer.
  near(posture({ now: 550, lastStrikeAt: 550 }).wantShift, 0.112, 1e-12, 'still full at 0.55 s (0.28 x 0.4)');
  near(posture({ now: 1350, lastStrikeAt: 1350 }).wantShift, 0.112 * Math.exp(-1), 1e-12, 'one time constant (0.8 s) later');
  near(posture({ now: 250 }).wantShift, 0.112, 1e-12, 'hold grace 0.25 s after the last strike');
  near(posture({ now: 800 }).wantShift, 0.112 * Math.exp(-1) * Math.exp(-(0.8 - 0.55) / 0.8), 1e-12, 'hold decays with 0.55 s');
  const centre = posture({ lastStruckNx: 0.55, now: 5000, lastStrikeAt: 5000 });
  near(centre.wantShift, 0.014, 1e-12, 'the centre dead zone keeps the unilateral term at 1');
  near(centre.lookTurn, 0.011, 1e-12, 'and the look turn');
  near(posture({ mouseOn: true }).wantShift, 0.112 * 0.35, 1e-12, 'the mouse weakens it');
  assert.deepEqual(posture({ looking: false }).lookTurn, 0);
  for (const over of [{ typing: false }, { asleep: true }, { isBreak: true }]) assert.deepEqual(posture(over), { wantShift: 0, lookTurn: 0 });
  assert.equal(posture({ lastStruckNx: 0.503, now: 0 }).wantShift, 0, 'values under 0.002 become 0');
});

test('strike side: a new side, a centre strike or a long pause restarts the same-side clock', () => {
  const s = createSpiderStrikeSideState();
  updateSpiderStrikeSideState(s, 0.9, 100);
  assert.deepEqual([s.sideSign, s.sameSideSince], [1, 100]);
  updateSpiderStrikeSideState(s, 0.8, 400);
  assert.equal(s.sameSideSince, 100, 'same side continues');
  updateSpiderStrikeSideState(s, 0.1, 500);
  assert.deepEqual([s.sideSign, s.sameSideSince], [-1, 500], 'alternating sides restart it');
  updateSpiderStrikeSideState(s, 0.2, 2400);
  assert.equal(s.sameSideSince, 2400, 'a pause above 1800 ms');
  updateSpiderStrikeSideState(s, 0.55, 2500);
  assert.deepEqual([s.sideSign, s.sameSideSince, s.lastStruckNx], [0, 2500, 0.55], 'centre');
  const alt = posture({ lastStruckNx: 0.1, lastStrikeAt: 500, sameSideSince: 500, now: 600 });
  near(alt.wantShift, -0.112, 1e-12, 'the lean follows the last side at full strength');
});

test('spin leg targets, angle wrap and the blink wave', () => {
  const o = computeSpiderSpinLegLocalTarget(1, 2, 0.5, 0, true);
  assert.deepEqual([o.x, o.y, o.z].map((v) => +v.toFixed(6)), [0.69, -0.43, -0.091], 'reduced motion: no wobble');
  const w = computeSpiderSpinLegLocalTarget(-1, 0, 0.5, 50, false);
  near(w.y, -0.34 + 0.065 * Math.sin(0.032 * 50), 1e-12, 'wobble of a left leg');
  for (const [a, b] of [[3 * Math.PI - 0.1, Math.PI - 0.1], [-3 * Math.PI / 2, Math.PI / 2], [0.5, 0.5], [NaN, 0], [Infinity, 0]]) near(wrapAngleDelta(a), b, 1e-9, `wrap ${a}`);
  const s = createTrieyeBlinkWaveState();
  stepTrieyeBlinkWave(s, 1000, { trigger: true });
  assert.equal(s.waveStartAt, 1000);
  const mid = [...stepTrieyeBlinkWave(s, 1000 + 68 * 2 + 72.5, { trigger: true })];
  near(mid[2], 1, 1e-9, 'eye 2 peaks half its 145 ms after its 136 ms stagger');
  assert.equal(mid[0], 0, 'eye 0 done by then');
  stepTrieyeBlinkWave(s, 1100, { trigger: false });
  stepTrieyeBlinkWave(s, 1200, { trigger: true });
  assert.equal(s.waveStartAt, 1000, 'a new trigger waits for 85 % of the 417 ms wave');
  stepTrieyeBlinkWave(s, 1300, { trigger: false });
  stepTrieyeBlinkWave(s, 1000 + 0.85 * TRIEYE_BLINK_TIMING.TOTAL_WAVE_MS, { trigger: true });
  assert.ok(s.waveStartAt > 1000, 'then starts');
  const act = stepTrieyeBlinkWave(createTrieyeBlinkWaveState(), 0, { actActive: true, actProg: 0.16 + 0.105 + 0.105 });
  near(act[1], Math.sin(Math.PI * (0.105 / 0.21)) ** 1.2, 1e-9, 'act closure of eye 1');
  assert.deepEqual([...stepTrieyeBlinkWave(createTrieyeBlinkWaveState(), 0, { forceClosed: true })], [1, 1, 1, 1, 1], 'yawning closes all');
  assert.deepEqual([...stepTrieyeBlinkWave(s, 1400, { trigger: true, studioStillMode: true })], [0, 0, 0, 0, 0], 'still mode');
  assert.equal(s.waveStartAt, -Infinity, 'and resets');
  const three = computeStandaloneTrieye3EyeWave(3200 + 420 + 88 + 82.5);
  near(three[1], 1, 1e-9, 'standalone eye 1 peaks');
  assert.deepEqual(computeStandaloneTrieye3EyeWave(500, true), [0, 0, 0]);
});

test('web geometry and rectangle, and a stage without size', () => {
  const g = computeSpiderWebGeometry(420, 330);
  assert.deepEqual([g.valid, g.ax, g.ay, g.R], [true, 418, 2, Math.min(0.38 * 420, 0.56 * 330)]);
  const rect = computeSpiderWebHitRect(420, 330);
  assert.deepEqual(rect, { x: +(1 - 0.38).toFixed(4), y: 0, w: 0.38, h: 0.4836 });
  assert.deepEqual(computeSpiderWebHitRect(2000, 100), { x: 0.88, y: 0, w: 0.12, h: 0.56 }, 'clamps');
  for (const [w, h] of [[0, 330], [420, 0], [0, 0], [NaN, 330], [Infinity, 300]]) {
    assert.equal(computeSpiderWebHitRect(w, h), null, `no rectangle for a ${w} x ${h} stage`);
    assert.equal(computeSpiderWebGeometry(w, h).valid, false);
  }
});

test('weave, fade and reset; a dock hides the web at once', () => {
  const s = createSpiderWebState();
  for (let i = 0; i < 30; i += 1) stepSpiderWebState(s, { dt: 0.05, inBreak: true });
  near(s.weaveProgress, 1.5 / 4.5, 1e-9, 'a 4.5 s weave');
  assert.equal(s.webFade, 1, 'faded in at 4.5 per second');
  s.targetFrac = 0.7;
  stepSpiderWebState(s, { dt: 0.1, inBreak: false });
  near(s.webFade, 1 - 0.32, 1e-9, 'fades out at 3.2 per second');
  for (let i = 0; i < 4; i += 1) stepSpiderWebState(s, { dt: 0.1, inBreak: false });
  assert.deepEqual([s.webFade, s.weaveProgress, s.targetFrac, s.pokes.length], [0, 0, 0.48, 0], 'reset once faded');
  for (let i = 0; i < 10; i += 1) stepSpiderWebState(s, { dt: 0.05, inBreak: true });
  stepSpiderWebState(s, { dt: 0.016, inBreak: true, dockBlend: 0.09 });
  assert.deepEqual([s.webFade, s.weaveProgress], [0, 0], 'a dock blend above 0.08 hides it');
});

test('pokes: hit area, the waiting spot, fast finish, four pokes kept, vibration for 850 ms', () => {
  const g = computeSpiderWebGeometry(420, 330);
  const s = createSpiderWebState();
  assert.equal(hitTestSpiderWebPoint(s, g, 400, 20, 0), false, 'nothing before the web shows');
  assert.equal(hitTestSpiderWebPoint(s, g, 400, 20, 0.2), true, 'the break blend alone shows it');
  for (let i = 0; i < 20; i += 1) stepSpiderWebState(s, { dt: 0.05, inBreak: true });
  const at = (angle, frac) => [g.ax + Math.cos(angle) * frac * g.R, g.ay + Math.sin(angle) * frac * g.R];
  assert.equal(hitTestSpiderWebPoint(s, g, ...at(SPOKE_ANGLES[2], 0.5), 0), true);
  assert.equal(hitTestSpiderWebPoint(s, g, ...at(SPOKE_ANGLES[0] - 0.25, 0.5), 0), false, 'outside the fan');
  assert.equal(hitTestSpiderWebPoint(s, g, ...at(SPOKE_ANGLES[2], (g.R + 30) / g.R), 0), false, 'beyond R + 22');
  assert.equal(hitTestSpiderWebPoint(s, g, 430, 10, 0), false, 'outside the canvas');
  assert.equal(pokeSpiderWebPoint(s, g, ...at(SPOKE_ANGLES[0] - 0.1, 0.05), 1000, 0), true);
  near(s.targetAngle, SPOKE_ANGLES[0] + 0.05, 1e-9, 'angle clamped inside the outer spokes');
  assert.equal(s.targetFrac, 0.2, 'radius clamped');
  assert.equal(s.fastFinish, true, 'weaving under way finishes fast');
  const before = s.weaveProgress;
  let t = 0;
  while (s.weaveProgress < 1) {
    stepSpiderWebState(s, { dt: 0.01, inBreak: true });
    t += 0.01;
  }
  assert.ok(t <= (1 - before) * 0.35 + 0.011, `finished in ${t.toFixed(2)} s`);
  for (let i = 0; i < 5; i += 1) pokeSpiderWebPoint(s, g, ...at(SPOKE_ANGLES[1], 0.3 + 0.1 * i), 2000 + i, 0);
  assert.equal(s.pokes.length, 4, 'a fifth poke drops the oldest');
  assert.equal(s.pokes[0].at, 2001);
  const [px, py] = at(SPOKE_ANGLES[1], 0.6);
  const v = { x: 0, y: 0 };
  vibrationAt(s, g, px, py, 2050, false, v);
  assert.ok(Math.hypot(v.x, v.y) > 0.1, 'a fresh poke shakes the web');
  vibrationAt(s, g, px, py, 2004 + 850, false, v);
  assert.deepEqual(v, { x: 0, y: 0 }, 'pokes older than 850 ms stop');
  vibrationAt(s, g, px, py, 2050, true, v);
  assert.deepEqual(v, { x: 0, y: 0 }, 'no vibration under reduced motion');
  for (let i = 0; i < 60; i += 1) stepSpiderWebState(s, { dt: 0.05, inBreak: false });
  assert.equal(hitTestSpiderWebPoint(s, g, ...at(SPOKE_ANGLES[2], 0.5), 0.05), false, 'faded outside the break');
});

test('the waiting spot sways and takes 0.55 of the web\'s vibration there', () => {
  const g = computeSpiderWebGeometry(420, 330);
  const s = createSpiderWebState();
  s.weaveProgress = 1;
  s.webFade = 1;
  const angle = SPOKE_ANGLES[3];
  assert.equal(pokeSpiderWebPoint(s, g, g.ax + Math.cos(angle) * 0.6 * g.R, g.ay + Math.sin(angle) * 0.6 * g.R, 1000, 0), true);
  const p = { x: 0, y: 0 };
  const v = { x: 0, y: 0 };
  for (const now of [1030, 1070, 1200]) {
    s.hasPoint = false;
    computeSpiderWebPoint(s, g, now, { dt: 0.016 }, p);
    const wx = g.ax + Math.cos(s.targetAngle) * s.targetFrac * g.R + 3.8 * Math.sin(0.002 * now);
    const wy = g.ay + Math.sin(s.targetAngle) * s.targetFrac * g.R + 2.6 * Math.cos(0.0028 * now);
    vibrationAt(s, g, wx, wy, now, false, v);
    assert.ok(Math.hypot(v.x, v.y) > 0.5, `${now}: the spot vibrates`);
    near(p.x, wx + 0.55 * v.x, 1e-9, `${now}: x`);
    near(p.y, wy + 0.55 * v.y, 1e-9, `${now}: y`);
  }
});

test('the spider on the web: toward the corner, along the spokes and rings, then to the waiting spot', () => {
  const g = computeSpiderWebGeometry(420, 330);
  const s = createSpiderWebState();
  const p = { x: 0, y: 0 };
  s.weaveProgress = 0;
  computeSpiderWebPoint(s, g, 0, {}, p);
  assert.deepEqual([p.x, p.y], [0.56 * 420, 0.54 * 330], 'starts from the middle');
  s.weaveProgress = 0.1 + 0.068 * 0.58;
  computeSpiderWebPoint(s, g, 0, {}, p);
  near(Math.hypot(p.x - g.ax, p.y - g.ay), 0.96 * g.R, 1e-6, 'out to 0.96 R on the first spoke');
  s.weaveProgress = 1;
  s.hasPoint = false;
  computeSpiderWebPoint(s, g, 0, { reduceMotion: true }, p);
  const goal = [g.ax + Math.cos(s.targetAngle) * 0.48 * g.R, g.ay + Math.sin(s.targetAngle) * 0.48 * g.R];
  near(p.x, goal[0], 1e-6, 'waits at the middle spoke');
  s.targetFrac = 0.8;
  computeSpiderWebPoint(s, g, 100, { dt: 0.016, reduceMotion: true }, p);
  assert.equal(s.crawling, true, 'crawls to a new spot');
  const d0 = Math.hypot(goal[0] - (g.ax + Math.cos(s.targetAngle) * 0.8 * g.R), goal[1] - (g.ay + Math.sin(s.targetAngle) * 0.8 * g.R));
  const stepped = Math.hypot(p.x - goal[0], p.y - goal[1]);
  near(stepped, Math.max(460 * 0.016, d0 * (1 - Math.exp(-10 * 0.016))), 1e-6, 'at least 460 px per second, or the approach at 10/s');
});

test('the web draws its threads twice, dark under white, and nothing without a size or fade', () => {
  const calls = [];
  const ctx = new Proxy({}, { get: (t, k) => (k in t ? t[k] : (...a) => calls.push([k, ...a])), set: (t, k, v) => { t[k] = v; calls.push([`=${k}`, v]); return true; } });
  const s = createSpiderWebState();
  assert.equal(drawSpiderWeb(ctx, s, computeSpiderWebGeometry(420, 330), 0), false, 'no fade');
  s.webFade = 1;
  s.weaveProgress = 1;
  assert.equal(drawSpiderWeb(ctx, s, computeSpiderWebGeometry(0, 330), 0), false, 'no size');
  assert.equal(drawSpiderWeb(ctx, s, computeSpiderWebGeometry(420, 330), 0), true);
  const strokes = calls.filter((c) => c[0] === 'stroke').length;
  assert.equal(strokes, 2 * (5 + 16), 'five spokes and sixteen ring segments, twice each');
  const styles = calls.filter((c) => c[0] === '=strokeStyle').map((c) => c[1]);
  assert.equal(styles[0], 'rgba(48, 45, 42, 0.360)');
  assert.equal(styles[1], 'rgba(255, 255, 255, 0.940)');
});

test('typing legs: costs, the next left key to the other left leg, strikes and retracts', () => {
  const legs = createSpiderLegRig();
  const L0 = legs.find((l) => l.id === 'L0');
  const L1 = legs.find((l) => l.id === 'L1');
  near(computeSpiderLegCost(L0, 0.3, 0), Math.abs(0.18 - 0.3), 1e-12, 'distance to home');
  const first = chooseSpiderTypingLeg(legs, 0.3, 1000);
  assert.equal(first, L1, 'home 0.38 is nearer than 0.18');
  startSpiderStrike(first, 1000, 0, 1.3, 0.205, 0.3, 2);
  first.held = true;
  const second = chooseSpiderTypingLeg(legs, 0.32, 1050);
  assert.equal(second, L0, 'the recently struck, held leg costs more');
  first.held = false;
  near(computeSpiderLegCost(first, 0.38, 1100), 0.9 + 0.28 * (1 - 100 / 300), 1e-12, 'recent and age costs');
  assert.equal(chooseSpiderTypingLeg(legs, 0.9, 1100).side, 'R', 'a right key takes a right leg');
  assert.equal(chooseSpiderTypingLeg(legs, 0.9, 1100, { swiping: true, lastStruck: first }), first, 'a swipe keeps the last leg');
  const leg = legs[0];
  leg.tip.x = 0;
  leg.tip.y = 0.44;
  leg.tip.z = 1;
  startSpiderStrike(leg, 0, 1, 1.5, 0.205, 0.5, 2);
  const rest = { x: 0, y: 0.44, z: 1 };
  const o = { x: 0, y: 0, z: 0 };
  computeSpiderStrikeTip(leg, 28, rest, o);
  assert.deepEqual([+o.x.toFixed(6), +o.y.toFixed(6)], [0.85, 0.74], 'risen to 0.74, 85 % of the way at 28 ms');
  computeSpiderStrikeTip(leg, 72, rest, o);
  assert.deepEqual([o.x, +o.y.toFixed(6), o.z], [1, 0.175, 1.5], 'on the key (its top - 0.03) at 72 ms');
  assert.deepEqual(computeSpiderStrikeTip(leg, 150, rest, o), { x: 1, y: o.y, z: 1.5 }, 'dwells until 187 ms');
  computeSpiderStrikeTip(leg, 187 + 92.5, rest, o);
  near(o.y, (0.175 + 0.44) / 2 + 0.14, 1e-9, 'retracts with a 0.14 arc');
  assert.equal(computeSpiderStrikeTip(leg, 187 + 185, rest, o), null, 'done after 185 ms');
  leg.held = true;
  assert.ok(computeSpiderStrikeTip(leg, 5000, rest, o), 'a held key keeps the leg down');
  assert.equal(computeSpiderStrikeTip(createSpiderLegRig()[0], 100, rest, o), null, 'a leg that never struck');
});

test('leg poses: asleep folds all eight, desk defaults, knees and decorations', () => {
  const legs = createSpiderLegRig();
  const c = createSpiderLegContext();
  c.P = { x: 0.32, y: 1.78, z: 0.38 };
  c.sleepBlend = 0.9;
  const o = {};
  for (const leg of legs) {
    computeSpiderLegGoal(c, leg, o);
    near(o.x, 0.32 + leg.r * (0.7 - 0.045 * leg.slot), 1e-9, `${leg.id} folded across`);
    assert.deepEqual([o.lift, o.out], [-0.14, 0.14], `${leg.id} knee`);
  }
  c.sleepBlend = 0;
  c.P = { x: 0.32, y: 1.18, z: 0.06 };
  const R2 = legs.find((l) => l.id === 'R2');
  computeSpiderLegGoal(c, R2, o);
  assert.deepEqual([+o.x.toFixed(6), o.y, o.z], [1.5, 0.03, 0.44], 'a support leg stands beside');
  const L0 = legs.find((l) => l.id === 'L0');
  computeSpiderLegGoal(c, L0, o);
  near(o.x, c.X + (0.18 - 0.5) * 15 * 0.185, 1e-9, 'a typing leg over its home key');
  near(o.z, 0.96 + 0.85 * 0.185, 1e-9, 'its row');
  const knee = computeSpiderKnee({ x: 0, y: 1, z: 0 }, { x: 1, y: 0.5, z: 1 }, { x: 1, z: 0.5 }, 0.26, 0.2, {});
  assert.deepEqual([+knee.x.toFixed(6), knee.y, +knee.z.toFixed(6)], [0.64, 1.26, 0.505], 'knee 44 % along, raised and pushed out');
  assert.equal(SPIDER_LEG_TABLE.filter((l) => l.role === 'type').length, 4);
  const d = computeSpiderLegDecorPlacement('socks', { x: 0, y: 1, z: 0 }, { x: 0, y: 0.5, z: 0 }, 1, 1);
  near(d.scale.y, 0.5 * 0.74 / 0.9, 1e-12, 'socks stretch with the tibia');
  near(d.pos.y, 1 - 0.63 * 0.5, 1e-12, '63 % of the way to the tip');
  near(d.up.y, 1, 1e-12, 'pointing from the tip to the knee');
  const short = computeSpiderLegDecorPlacement('socks', { x: 0, y: 1, z: 0 }, { x: 0, y: 0.98, z: 0 }, 1, 1);
  near(short.scale.y, 0.08 * 0.74 / 0.9, 1e-12, 'the tibia counted as at least 0.08');
  assert.equal(computeSpiderLegDecorPlacement('boots', { x: 0, y: 1, z: 0 }, { x: 0, y: 0, z: 0 }, 1, 2).scale.y, 2);
});

// Every leg's goal in a context: {id: [x, y, z]} (6 decimals), with the frame when it is not the world's.
function goalsIn(over) {
  const c = Object.assign(createSpiderLegContext(), { P: { x: 0.32, y: 1.18, z: 0.06 }, reduceMotion: true }, over);
  const out = {};
  for (const leg of createSpiderLegRig()) {
    const o = {};
    computeSpiderLegGoal(c, leg, o);
    out[leg.id] = [o.x, o.y, o.z].map((v) => +v.toFixed(6));
    if (o.frame !== 'world') out[leg.id].push(o.frame);
    if (o.rate === 52) out[leg.id].push(52);
  }
  return out;
}
const v = (x, y, z) => ({ x, y, z });
const r6 = (...a) => a.map((x) => +x.toFixed(6));

test('leg poses at the gamepad and the tablet', () => {
  const desk = goalsIn({});
  const pad = { L0: v(-0.7, 0.4, 1.3), R0: v(0.5, 0.42, 1.36), L1: v(-0.42, 0.45, 1.2), R1: v(0.82, 0.45, 1.1) };
  const atPad = goalsIn({ gamepadBlend: 0.5, gamepadGoal: pad });
  assert.deepEqual([atPad.L0, atPad.R0], [r6(-0.7, 0.375, 1.3), r6(0.5, 0.395, 1.36)], 'front legs 0.025 under their pad targets');
  assert.deepEqual([atPad.L1, atPad.R1], [r6(-0.42, 0.45, 1.2), r6(0.82, 0.45, 1.1)], 'second legs on the sticks');
  assert.deepEqual([atPad.L2, atPad.R3], [desk.L2, desk.R3], 'support legs stand as at the desk');
  assert.deepEqual(goalsIn({ gamepadBlend: 0.3, gamepadGoal: pad }).L0, desk.L0, 'a pad still fading in leaves the keys');
  const tab = goalsIn({ tabletBlend: 0.5, tabletZ: 1.2, tabletGoal: { L: v(-0.3, 0.2, 1.05), R: null } });
  assert.deepEqual(tab.L0, r6(-0.3, 0.2, 1.05), 'the draw side\'s front leg holds the pen');
  for (const id of ['R0', 'L1', 'R1']) assert.deepEqual(tab[id], r6(id[0] === 'L' ? -1.06 : 1.06, 0.09, 0.84), `${id} rests beside the tablet`);
  const shortcut = goalsIn({ tabletBlend: 0.5, tabletZ: 1.2, tabletGoal: { L: v(-0.3, 0.2, 1.05), R: v(0.9, 0.16, 1.3) } });
  assert.deepEqual(shortcut.R0, r6(0.9, 0.16, 1.3), 'the other front leg on the shortcut keys while in use');
  assert.deepEqual(tab.R2, desk.R2);
});

test('leg poses in anger: lifting and slamming the gamepad or the keyboard, the shatter, the reassembly', () => {
  const P = { x: 0.32, y: 1.18, z: 0.06 };
  const grip = { L: v(-1, 0.5, 1.2), R: v(1, 0.52, 1.2) };
  const lift = goalsIn({ padAngerStage: 'lift', padGrip: grip, gamepadBlend: 1 });
  assert.deepEqual([lift.L0, lift.L1, lift.R0, lift.R1], [r6(-1, 0.5, 1.26), r6(-1, 0.5, 1.14), r6(1, 0.52, 1.26), r6(1, 0.52, 1.14)], 'on the grips');
  assert.deepEqual([lift.L2, lift.R3], [r6(P.x - 1.12, 0.04, P.z - 0.18), r6(P.x + 1.3, 0.04, P.z - 0.42)], 'support legs on the desk');
  assert.deepEqual(goalsIn({ padAngerStage: 'slam', padGrip: grip }).R1, lift.R1);
  const after = goalsIn({ padAngerStage: 'aftermath', padGrip: grip });
  assert.deepEqual([after.L0, after.R1], [r6(P.x - 1.42, P.y + 0.62, P.z + 0.48), r6(P.x + 1.3, P.y + 0.36, P.z + 0.48)], 'raised beside the pad');
  const board = { cx: 0.32, cz: 1.42, hw: 1.5, hd: 0.5 };
  const kb = (stage, more = {}) => goalsIn({ angerStage: stage, angerBoard: board, Z: 0.06, ...more });
  const kLift = kb('lift', { angerLiftProgress: 0.5 });
  assert.deepEqual([kLift.L0, kLift.R1], [[0.32 - 1.485, 0.085, 1.42 + 0.22, 'board', 52], [+(0.32 + 1.485).toFixed(6), 0.085, 1.42 - 0.26, 'board', 52]], 'on the side edges in the board\'s frame');
  assert.deepEqual([kLift.L2, kLift.R3], [r6(P.x - 1.29, 0.03, 0.06 + 0.34 - 0.06), r6(P.x + 1.09, 0.03, 0.06 - 0.28 - 0.07)], 'braced, out and back with the lift');
  const kSlam = kb('slam', { angerLiftProgress: 0.3, angerSlamProgress: 0.5 });
  assert.deepEqual(kSlam.R0.slice(1, 4), [0.082, 1.64, 'board']);
  assert.deepEqual(kSlam.L3, r6(P.x - (1.04 + 0.03 + 0.04), 0.03, 0.06 - 0.28 - 0.042));
  for (const [ms, push] of [[0, 0.08], [105, 0.105]]) {
    const sh = kb('shattered', { angerAfterImpact: ms });
    assert.deepEqual(sh.R0, [+(0.32 + 1.485 + push).toFixed(6), 0.082, 1.64, 'board'], `shattered at ${ms} ms: pushed out ${push}`);
  }
  const raised = kb('shattered', { angerAfterImpact: 300 });
  assert.deepEqual([raised.L0, raised.R1], [r6(P.x - 1.46, P.y + 0.66, P.z + 0.48), r6(P.x + 1.34, P.y + 0.38, P.z + 0.48)], 'then raised beside the board');
  const back = kb('reassemble');
  assert.deepEqual([back.L1, back.R0], [r6(P.x - 1.12, P.y + 0.14, P.z + 0.62), r6(P.x + 1.12, P.y + 0.14, P.z + 0.62)], 'waiting while it reassembles');
});

test('the silk dangle sways at its full weight; the front wave\'s left leg runs half a wave behind', () => {
  const P = { x: 0.32, y: 1.18, z: 0.06 };
  const now = (Math.PI / 2) / 0.0052;
  const dangle = goalsIn({ act: 'silk_dangle', dangleSway: 1, now, reduceMotion: false });
  assert.equal(dangle.L0[1], +(P.y - 0.38 + 0.14 + 0.35).toFixed(6), 'f = 0.14 + 0.35 × the dangle\'s sway, added in full');
  const still = goalsIn({ act: 'silk_dangle', dangleSway: 1, now, reduceMotion: true });
  assert.equal(still.L0[1], +(P.y - 0.38).toFixed(6), 'no sway under reduced motion');
  const N = Math.sin(Math.PI * 0.125);
  const wave = goalsIn({ act: 'spider_front_wave', actProg: 0.125 });
  assert.deepEqual(wave.R0, r6(P.x + 0.86 + 0.16 * N, P.y + 0.34 + 0.16 * N, P.z + 0.56), 'the right leg at the top of its wave');
  assert.deepEqual(wave.L0, r6(P.x - (0.86 - 0.16 * N), P.y + 0.34, P.z + 0.56), 'the left leg at the bottom of its');
});

test('boots turn with the leg\'s outward direction; other kinds carry none', () => {
  const boots = computeSpiderLegDecorPlacement('boots', { x: 0, y: 1, z: 0 }, { x: 0, y: 0, z: 0 }, 1, 1, -1, { x: -0.78, z: 0.35 });
  assert.deepEqual([boots.forward.x, boots.forward.y, +boots.forward.z.toFixed(6)], [-0.78, 0, 0.8], 'outward x, 0, max(0.18, outward z + 0.45)');
  const back = computeSpiderLegDecorPlacement('boots', { x: 0, y: 1, z: 0 }, { x: 0, y: 0, z: 0 }, 1, 1, 1, { x: 0.82, z: -0.38 });
  assert.equal(+back.forward.z.toFixed(6), 0.18, 'at least 0.18 forward');
  const socks = computeSpiderLegDecorPlacement('socks', { x: 0, y: 1, z: 0 }, { x: 0, y: 0.5, z: 0 }, 1, 1, 1, { x: 1, z: 0 }, back);
  assert.equal(socks.forward, null, 'a reused record drops the boots\' direction');
});

// An orthographic projector for the boxes: x in -3..3 across, y in -1..4 up.
const ortho = (x, y, z, out) => {
  out.x = (x + 3) / 6;
  out.y = 1 - (y + 1) / 5;
};

test('fixed-box hit rectangles', () => {
  const base = { docked: false, body: { x: 0.32, y: 1.18, z: 0.06 }, deskDir: 1, numpad: false, gamepadBlend: 0, tabletBlend: 0, mini: { x: -1.76, y: 0, z: 1.34 }, webFade: 0, stageW: 420, stageH: 330 };
  const rects = computeSpiderHitRects(base, ortho);
  assert.equal(rects.length, 3, 'keyboard, tiny spider, spider');
  assert.deepEqual(rects[0], projectSpiderBox(ortho, 0.32, 0.14, 1.4225, 1.65, 0.22, 0.72));
  const num = computeSpiderHitRects({ ...base, numpad: true }, ortho);
  near(num[0].x + num[0].w / 2, (0.16225 + 3) / 6, 1e-4, 'the numpad board is centred at 0.16225');
  near(num[0].w, (2 * 2.07525) / 6, 1e-4, 'half-width 2.07525');
  const lh = computeSpiderHitRects({ ...base, numpad: true, deskDir: -1 }, ortho);
  near(lh[0].x + lh[0].w / 2, (-0.35775 + 3) / 6, 1e-4, 'left-handed');
  assert.equal(computeSpiderHitRects({ ...base, gamepadBlend: 0.5 }, ortho)[0].w, +(3 / 6).toFixed(4), 'the gamepad box replaces the keyboard');
  const withWeb = computeSpiderHitRects({ ...base, webFade: 0.2 }, ortho);
  assert.deepEqual(withWeb[withWeb.length - 1], computeSpiderWebHitRect(420, 330), 'the web rectangle');
  const noSize = computeSpiderHitRects({ ...base, webFade: 1, stageW: 0, stageH: 0 }, ortho);
  assert.equal(noSize.length, 3, 'a stage without size adds no web rectangle');
  assert.ok(noSize.every((r) => Object.values(r).every(Number.isFinite)), 'and no NaN');
  const docked = computeSpiderHitRects({ ...base, docked: true, dockEdge: 'left' }, ortho, { expandDocked: (r) => ({ ...r, x: 0 }) });
  assert.equal(docked.length, 1, 'docked: exactly one rectangle');
  assert.equal(docked[0].x, 0, 'grown toward the edge');
  const top = computeSpiderHitRects({ ...base, docked: true, dockEdge: 'top' }, ortho)[0];
  const side = computeSpiderHitRects({ ...base, docked: true, dockEdge: 'left' }, ortho)[0];
  assert.ok(top.h > side.h, 'the top edge box is taller and raised');
  assert.equal(projectSpiderBox(ortho, 0, 0, 0, 0.01, 0.01, 0.01), null, 'boxes of 0.01 or less are dropped');
});

test('wall cling: a thread from the top, three anchors on a side wall, legs mirrored', () => {
  const basis = computeDockCameraBasis({ position: { x: 0, y: 4.95, z: 10.35 }, fov: 29, aspect: 420 / 330 }, { x: 0, y: 1.15, z: 0.45 });
  const top = computeSpiderWallClingPose(basis, 'top', { reduceMotion: true });
  assert.equal(top.mode, 'dangle');
  near(top.rollRad, Math.PI, 1e-12, 'upside down');
  assert.ok(top.bodyPos.y < top.dangleSilkTop.y, 'below its thread');
  const L = top.legTargets.L[1];
  const R = top.legTargets.R[1];
  near(L.y, R.y, 1e-9, 'mirrored legs');
  const wall = computeSpiderWallClingPose(basis, 'right', { hover: 1, fidget: 0.3 });
  assert.equal(wall.mode, 'wall');
  near(wall.yawTowardDesktop, -(0.18 + 0.1), 1e-12, 'turned toward the desktop');
  near(wall.pitchOffset, 0.2, 1e-12);
  assert.equal(wall.silkAnchors.length, 3);
  assert.ok(wall.silkAnchors.every((a) => a.x > wall.bodyPos.x), 'anchors on the wall side');
  const left = computeSpiderWallClingPose(basis, 'left', {});
  assert.ok(left.bodyPos.x < 0 && left.silkAnchors.every((a) => a.x < left.bodyPos.x), 'the left wall mirrors it');
});
