// Moods, acts and celebrations: anger and its sources, the keyboard flip, idle and user acts, tail pokes,
// file-drop reactions, the shield, music input and settings updates.
import '../../quietMockTimers.mjs';
import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { makeMachine, runFrames } from './restFixture.mjs';
import { setRandomSource } from '../../../../frontend-dist/src/engine/random.js?v=1';
import * as A from '../../../../frontend-dist/src/engine/state/emotionsAndActs.js?v=1';
import {
  resolveSpeciesRecycleAction, getRecycleConsumeDurationMs, RECYCLE_PHASE_DURATIONS_MS,
} from '../../../../frontend-dist/src/engine/recycleRuntimeBridge.js?v=1';
import { FROG_DEEP_IDLE_ACT_POOL } from '../../../../frontend-dist/src/engine/frogConfig.js?v=1';

const temper = (cat) => ({ petTemperaments: { cat, spider: 'standard', frog: 'standard', corgi: 'standard',
  hamster: 'standard', chinchilla: 'standard', sheep: 'standard' }, catTemperament: cat });
const feisty = (extra = {}) => makeMachine({ ...temper('feisty'), ...extra }, 1000);
const standard = (extra = {}) => makeMachine({ ...temper('standard'), ...extra }, 1000);

// Keeps a pet furious by adding mash anger every 500 ms while the frames run.
function stayFurious(m, from, to) {
  let t = from;
  while (t + 16 <= to) {
    m._addAnger(t === from ? 1 : 0.3, 'mash', t);
    t = runFrames(m, t, Math.min(to, t + 500));
  }
  return t;
}

test('act tables: durations, pools and the protected acts', () => {
  const rows = [['ear', 420], ['belly_up', 7200], ['tail_wrap', 7000], ['corgi_joy_bounce', 2800], ['croak', 2000],
    ['sheep_star_cuddle', 3100], ['mini_spider_hop', 1150]];
  for (const [act, ms] of rows) assert.equal(A.IDLE_ACT_DURATION[act], ms, `duration of ${act}`);
  assert.equal(Object.keys(A.IDLE_ACT_DURATION).length, 86, 'every act has a duration');
  const { m } = standard();
  assert.equal(m.getIdleActDuration('no_such_act'), 1700, 'unknown act');
  assert.deepEqual([...A.CAT_DEEP_IDLE_ACT_POOL].filter((a) => a === 'belly_up'), ['belly_up', 'belly_up']);
  assert.deepEqual(A.SPIDER_DEEP_IDLE_ACT_POOL.slice(-3), ['silk_dangle', 'silk_dangle', 'spider_front_wave']);
  assert.deepEqual(FROG_DEEP_IDLE_ACT_POOL.slice(-2), ['frog_happy_chorus', 'frog_happy_chorus']);
  for (const pool of [A.IDLE_ACT_POOL, A.CAT_IDLE_ACT_POOL, A.HAMSTER_DEEP_IDLE_ACT_POOL, A.SHEEP_DEEP_IDLE_ACT_POOL]) {
    for (const act of pool) assert.ok(A.IDLE_ACT_DURATION[act], `${act} of a pool has a duration`);
  }
  for (const [act, isProtected] of [['stretch', true], ['hamster_ear_twitch', true], ['chinchilla_tail_sway', true],
    ['chinchilla_nose_sniff', false], ['frog_nod_doze', true], ['sheep_hoof_hi', true], ['ear', false], ['lookL', false],
    ['spider_eye_blink', false], ['curious_tilt', false]]) {
    assert.equal(A.isProtectedExpressiveAct(act), isProtected, `protected ${act}`);
    assert.equal(A.PROTECTED_EXPRESSIVE_ACTS.has(act), isProtected, `protected set ${act}`);
  }
  assert.deepEqual({ ...A.TAIL_ACT_DURATION },
    { sweep: 2400, flick: 1100, tap_key: 280, slam_key: 360, angry_thump: 680, poke_fluff: 780 });
  assert.deepEqual(A.TAIL_TAP_KEYS.map((k) => k.label), ['space', '⏎', '⇧', '.', ',', '/', 'M']);
});

test('anger ceilings: standard stops at 0.95 and never flips; feisty flips after 10 s of fury', () => {
  const { m: calm, calls: calmCalls } = standard();
  const end = stayFurious(calm, 1000, 14000);
  assert.equal(calm.anger, 0.95, 'standard ceiling');
  assert.equal(calm.isAngry, true);
  assert.equal(calmCalls.onKeyboardFlip, undefined, 'standard never flips');

  const { m, calls } = feisty();
  stayFurious(m, 1000, 11200);
  assert.equal(calls.onKeyboardFlip.length, 1, 'feisty flips once');
  assert.ok(m.keyboardFlipAt >= 11000 && m.keyboardFlipAt <= 11100, `flip at ${m.keyboardFlipAt}, 10 s after anger`);
  assert.deepEqual(calls.onKeyboardFlip[0], { isDemo: false, angerSource: 'mash' });
  assert.equal(calls.onAngerTriggered[0].source, 'mash');
  assert.ok(end > 0);

  const { m: gentle } = makeMachine(temper('gentle'), 1000);
  assert.equal(gentle._addAnger(0.5, 'typing', 1000), false, 'gentle never angers');
  const { m: capy } = makeMachine({ skin: 'zen_capybara' }, 1000);
  assert.equal(capy._addAnger(0.5, 'drag', 1000), false, 'locked never angers');
  assert.equal(calm._addAnger(0.5, 'drag', end), false, 'standard ignores other sources');
});

test('a flip earned while dragged happens 280 ms after the drop, if the anger held', () => {
  for (const [name, calmFirst, flips] of [['still furious', false, true], ['calmed meanwhile', true, false]]) {
    const { m, calls } = feisty();
    m.setDragging(true, 1000);
    m.setDragMotionSpeed(1);
    let t = stayFurious(m, 1000, 11600);
    assert.equal(calls.onKeyboardFlip, undefined, `${name}: no flip while dragged`);
    assert.equal(m.pendingDropFlip, true, `${name}: flip pending`);
    m.setDragging(false, t);
    const drop = t;
    if (calmFirst) m.anger = 0.9;
    t = runFrames(m, t, drop + 260);
    assert.equal(calls.onKeyboardFlip, undefined, `${name}: not before 280 ms`);
    runFrames(m, t, drop + 320);
    assert.equal(Boolean(calls.onKeyboardFlip), flips, name);
    if (flips) assert.ok(m.keyboardFlipAt >= drop + 280, 'flip time');
  }
});

test('the shattered keyboard: an early key speeds up the reassembly; anger drops to 0.78 after', () => {
  const { m, calls } = feisty();
  assert.equal(m.triggerKeyboardFlipDemo(1000), true);
  assert.deepEqual(calls.onKeyboardFlip[0], { isDemo: true, angerSource: 'mash' });
  assert.equal(m.anger, 1);
  m.keyDown('KeyA', 'A', 1900);
  assert.equal(m.keyboardFlipUntil, 1000 + 2450, 'a key before 1050 ms changes nothing');
  assert.equal(m.down.get('KeyA'), 'SHATTER');
  m.keyDown('KeyS', 'S', 2100);
  assert.equal(m.keyboardFlipReassembleAt, 2100, 'reassembly now');
  assert.equal(m.keyboardFlipUntil, 2520, 'flip ends 420 ms later');
  assert.deepEqual(calls.onKeyboardReassemble, [{ accelerated: true }]);
  m.keyDown('KeyD', 'D', 2200);
  assert.equal(calls.onKeyboardReassemble.length, 1, 'announced once');
  const shattered = calls.onKeyActivity.filter((a) => a.silentShatter);
  assert.equal(shattered.length, 3);
  assert.deepEqual(shattered[0], { code: 'KeyA', label: 'KeyA', side: 'L', heavy: false, isSpace: false,
    silentShatter: true, todayKeystrokes: 1 });
  runFrames(m, 1000, 2600);
  assert.ok(m.anger <= 0.78, `anger after the flip ${m.anger}`);
  assert.equal(m.keyboardFlipUntil > 2600, false);

  const { m: shy, calls: shyCalls } = feisty({ privacyMode: true });
  shy.triggerKeyboardFlipDemo(1000);
  shy.keyDown('KeyP', 'P', 1200);
  const act = shyCalls.onKeyActivity.at(-1);
  assert.equal(act.code, null, 'a private key leaves no code');
  assert.equal(act.label, '');
});

test('real flips are refused while docked, asleep, on a break or within the cooldown', () => {
  const { m, calls } = feisty();
  m.anger = 1;
  m.isAngry = true;
  m.angrySince = 1;
  m.setEdgeDock('left', 1000);
  assert.equal(m._triggerKeyboardFlip(1000), false, 'docked');
  m.setEdgeDock(null, 1000);
  m.mode = 'break_reminder';
  assert.equal(m._triggerKeyboardFlip(1000), false, 'break reminder');
  m.mode = 'awake';
  assert.equal(m._triggerKeyboardFlip(1000), true);
  assert.equal(m._triggerKeyboardFlip(40000), false, 'cooldown');
  assert.equal(calls.onKeyboardFlip.length, 1);
  const { m: std } = standard();
  assert.equal(std._triggerKeyboardFlip(1000), false, 'standard cannot flip for real');
  assert.equal(std.triggerAngryDemo(1000), true, 'but shows the demo');
  const { m: capy } = makeMachine({ skin: 'zen_capybara' }, 1000);
  assert.equal(capy.triggerAngryDemo(1000), false, 'a locked pet shows no demo');
});

test('mashing: the personality mash count or the mash window, and a 450 ms cooldown', () => {
  const rows = [
    ['two held keys (standard needs 4)', temper('standard'), ['KeyA', 'KeyS'], 0],
    ['four held keys', temper('standard'), ['KeyA', 'KeyS', 'KeyD', 'KeyF'], 0.2],
    ['three held keys (feisty needs 3)', temper('feisty'), ['KeyA', 'KeyS', 'KeyD'], 0.2],
    ['modifiers do not count', temper('feisty'), ['ShiftLeft', 'ControlLeft', 'KeyA'], 0],
  ];
  for (const [name, cfg, keys, anger] of rows) {
    const { m } = makeMachine(cfg, 1000);
    keys.forEach((code, i) => m.keyDown(code, code, 1000 + i * 10));
    assert.equal(Number(m.anger.toFixed(3)), anger, name);
    if (anger) assert.ok(m.keyboardShock >= 0.58, `${name}: shock`);
  }
  const { m } = standard();
  ['KeyA', 'KeyS', 'KeyD', 'KeyF'].forEach((code, i) => m.keyDown(code, code, 1000 + i * 10));
  ['KeyA', 'KeyS', 'KeyD', 'KeyF'].forEach((code) => m.keyUp(code, 1100));
  ['KeyG', 'KeyH', 'KeyJ', 'KeyK'].forEach((code, i) => m.keyDown(code, code, 1300 + i * 10));
  assert.equal(Number(m.anger.toFixed(3)), 0.2, 'a second mash within 450 ms adds nothing');
  ['KeyG', 'KeyH', 'KeyJ', 'KeyK'].forEach((code) => m.keyUp(code, 1400));
  ['KeyZ', 'KeyX', 'KeyC', 'KeyV'].forEach((code, i) => m.keyDown(code, code, 1600 + i * 10));
  assert.equal(Number(m.anger.toFixed(3)), 0.4, 'a mash after the cooldown counts');
});

test('fast typing angers only after angerFastDelaySec; a pause over 1.2 s starts the count again', () => {
  const { m } = standard({ angerFastDelaySec: 3 });
  const typeUntil = (from, to) => {
    let t = from;
    for (; t < to; t += 100) {
      m.keyDown('KeyA', 'a', t);
      m.keyUp('KeyA', t + 30);
      runFrames(m, t, t + 100);
    }
    return t;
  };
  // The eighth key within a second starts the fast typing (at 1700 ms).
  let t = typeUntil(1000, 4600);
  assert.equal(m.anger, 0, 'no anger in the first 3 s');
  t = typeUntil(t, 5000);
  assert.ok(m.anger > 0, 'anger after 3 s of fast typing');
  const after = m.anger;
  t = runFrames(m, t, t + 1300);
  t = typeUntil(t, t + 2500);
  assert.ok(m.anger <= after, 'the pause restarted the count');
  m.updateConfig({ angerFastDelaySec: 0 });
  typeUntil(t, t + 1100);
  assert.ok(m.anger > after, 'delay 0 angers at once');
  for (const [value, want] of [[20.7, 15], [2.4, 2], [-3, 0], ['x', 4]]) {
    m.updateConfig({ angerFastDelaySec: value });
    assert.equal(m.config.angerFastDelaySec, want, `stored delay for ${value}`);
  }
});

test('anger calms with time and pats, with hearts only for the pat', () => {
  const { m, calls } = feisty();
  m._addAnger(0.8, 'mash', 1000);
  assert.equal(m.isAngry, true);
  runFrames(m, 1000, 4400);
  assert.equal(m.anger, 0.8, 'no decay before calmDelaySec (3.5 s)');
  runFrames(m, 4400, 12000);
  assert.equal(m.isAngry, false, 'calmed by time');
  assert.equal(m.angerSource, null);
  const forced = calls.onAngerChange.at(-1);
  assert.equal(forced.isAngry, false);

  const { m: patted } = feisty();
  patted._addAnger(0.8, 'mash', 1000);
  patted.pendingParticles = [];
  patted.pet = true;
  runFrames(patted, 1000, 2500);
  assert.equal(patted.isAngry, false, 'held pat soothes within 1.5 s');
  assert.ok(patted.pendingParticles.filter((p) => p.kind === 'heart').length >= 2, 'hearts');
  const { m: mild, calls: mildCalls } = feisty();
  mild._addAnger(0.4, 'mash', 1000);
  runFrames(mild, 1000, 9000);
  assert.equal(mild.anger, 0, 'mild anger fades away');
  assert.equal(mildCalls.onAngerChange.at(-1).anger, 0, 'the fade to 0 is reported, never left stale');
  const { m: calmed, calls: c2 } = feisty();
  calmed._addAnger(0.8, 'mash', 1000);
  calmed.calmDown(1100);
  assert.equal(calmed.anger, 0);
  assert.equal(c2.onAngerChange.at(-1).anger, 0);
});

test('tail pokes: play, warn, then anger beyond the limit; a gentle cat always plays', () => {
  const { m, calls } = feisty();
  const outcomes = [];
  for (let i = 0; i < 6; i += 1) outcomes.push(m.triggerTailPoke(1000 + i * 200).outcome);
  assert.deepEqual(outcomes, ['play', 'play', 'warn', 'warn', 'warn', 'angry'], 'feisty limit 5');
  assert.equal(m.angerSource, 'pet');
  assert.equal(calls.onTailPoke.length, 6);
  assert.equal(m.tailAct, 'poke_fluff');
  assert.equal(m.tailActUntil, 2000 + 780);
  const quick = m.triggerTailPoke(2050);
  assert.equal(quick.count, 6, 'a poke within 90 ms does not count again');
  const later = m.triggerTailPoke(20000);
  assert.equal(later.count, 1, 'old pokes leave the 15 s window');

  const { m: gentle } = makeMachine(temper('gentle'), 1000);
  for (let i = 0; i < 8; i += 1) assert.equal(gentle.triggerTailPoke(1000 + i * 200).outcome, 'play');
  const { m: dog } = makeMachine({ skin: 'golden_corgi' }, 1000);
  assert.equal(dog.triggerTailPoke(1000).outcome, 'ignored', 'only the cat');
});

test('idle acts: dropped once the pet is not calm; a user act survives a mouse movement', () => {
  const starts = [
    ['idle act', (m) => m.triggerIdleAct('tilt', 1000, 'idle'), false],
    ['species act the user asked for', (m) => m.triggerSpeciesAct('tilt', { from: 'menu' }, 1000), true],
  ];
  for (const [name, start, survives] of starts) {
    const { m } = standard();
    start(m);
    runFrames(m, 1000, 1200);
    assert.equal(m.act, 'tilt', `${name}: running`);
    m.onPointerMove(100, 100, 1200);
    m.onPointerMove(160, 140, 1216);
    runFrames(m, 1216, 1300);
    assert.equal(m.act === 'tilt', survives, `${name} after a mouse movement`);
    if (survives) {
      m.keyDown('KeyA', 'a', 1400);
      runFrames(m, 1400, 1450);
      assert.equal(m.act, null, `${name} ends when typing starts`);
    }
  }
  const { m } = standard();
  assert.equal(m.triggerIdleAct('not_an_act', 1000, 'user'), false, 'no duration, no act');
  m.triggerIdleAct('lick', 1000, { origin: 'user', side: 'L' });
  assert.equal(m.lickSide, 'L');
  assert.equal(m.actOrigin, 'user');
  assert.deepEqual(m.actMeta, { origin: 'user', side: 'L' });
});

test('the idle choice: pools by calm time, no act beside a daydream, specials spaced 75 s', () => {
  const { m } = standard();
  assert.equal(m.getIdleActPool(44000, 100000), A.CAT_IDLE_ACT_POOL);
  assert.equal(m.getIdleActPool(45000, 100000), A.CAT_DEEP_IDLE_ACT_POOL);
  m.lastBellyUpAt = 50000;
  assert.equal(m.getIdleActPool(45000, 100000), A.CAT_DEEP_IDLE_NO_BELLY_POOL, 'belly-up within 90 s');
  const { m: ham } = makeMachine({ skin: 'golden_hamster' }, 1000);
  ham.lastDeepSpecialAt = 30000;
  assert.equal(ham.getIdleActPool(60000, 100000), A.HAMSTER_IDLE_ACT_POOL, 'special within 75 s');
  assert.equal(ham.getIdleActPool(60000, 105000), A.HAMSTER_DEEP_IDLE_ACT_POOL);

  // A spider whose random pick lands on silk_dangle: within 75 s of the last one it picks another act.
  const { m: spider } = makeMachine({ skin: 'ink_spider', daydreamBubbleEnabled: false }, 1000);
  const index = A.SPIDER_IDLE_ACT_POOL.indexOf('silk_dangle');
  spider.nextAct = 1000;
  spider.lastDeepSpecialAt = 1000;
  setRandomSource(() => (index + 0.5) / A.SPIDER_IDLE_ACT_POOL.length);
  runFrames(spider, 1000, 1100);
  assert.ok(spider.act && spider.act !== 'silk_dangle', `picked ${spider.act}`);
  const { m: spider2 } = makeMachine({ skin: 'ink_spider' }, 1000);
  spider2.nextAct = 1000;
  setRandomSource(() => (index + 0.5) / A.SPIDER_IDLE_ACT_POOL.length);
  runFrames(spider2, 1000, 1100);
  assert.equal(spider2.act, 'silk_dangle', 'allowed without a recent special');
  assert.equal(spider2.lastDeepSpecialAt, 1016);

  const { m: dreamer } = makeMachine({ daydreamBubbleEnabled: true }, 1000);
  assert.equal(dreamer.triggerDaydreamBubble(1000, { force: true }), true);
  dreamer.nextAct = 1000;
  runFrames(dreamer, 1000, 3000);
  assert.equal(dreamer.act, null, 'no idle act while the bubble shows');
  dreamer.dismissDaydreamBubble(3000, true);
  runFrames(dreamer, 3000, 3100);
  assert.ok(dreamer.act, 'an act once the bubble is gone');
  assert.equal(dreamer.actOrigin, 'idle');
  assert.ok(dreamer.nextAct >= dreamer.actUntil + 14000 && dreamer.nextAct < dreamer.actUntil + 28000, 'next gap');
});

test('the late-night yawn: only from 23:00 to 04:59, at most once per 90 s', (t) => {
  t.after(() => mock.timers.reset());
  const rows = [[22, 59, false], [23, 0, true], [2, 30, true], [4, 59, true], [5, 0, false], [12, 0, false]];
  for (const [hour, minute, yawns] of rows) {
    mock.timers.enable({ apis: ['Date'], now: new Date(2026, 11, 21, hour, minute).getTime() });
    const { m } = standard();
    setRandomSource(() => 0.1);
    m.nextAct = 8000;
    runFrames(m, 1000, 8100);
    assert.equal(m.act === 'yawn', yawns, `${hour}:${minute} yawn`);
    if (yawns) {
      assert.ok(m.pendingParticles.some((p) => p.kind === 'moon'), 'moon');
      m.act = null;
      m.nextAct = 9000;
      runFrames(m, 8100, 9100);
      assert.notEqual(m.act, 'yawn', 'not again within 90 s');
    }
    mock.timers.reset();
  }
});

test('a late-night yawn that waits behind a snow shake starts once, 380 ms later', (t) => {
  t.after(() => mock.timers.reset());
  mock.timers.enable({ apis: ['Date'], now: new Date(2026, 11, 21, 23, 30).getTime() });
  const { m } = standard();
  setRandomSource(() => 0.1);
  m.setSnowEnvironment({ active: true, accumulate: false });
  m.nextAct = 8000;
  runFrames(m, 1000, 7984);
  m.snowHead.zones.head = 0.5;
  const starts = [];
  for (let now = 8000; now <= 9000; now += 16) {
    m.tick(0.016, now);
    if (m.act === 'yawn' && starts[starts.length - 1] !== m.actStartAt) starts.push(m.actStartAt);
  }
  assert.deepEqual(starts, [8384], 'one start, after the shake');
  assert.equal(m.consumeParticles().filter((p) => p.kind === 'moon').length, 1, 'one moon');
});

test('dizziness: refused cases, the shake-off and the cooldown', () => {
  const { m, calls } = standard();
  m._addAnger(0.5, 'typing', 1000);
  assert.equal(m.triggerDizzy(-3, 1000), true);
  assert.equal(m.dizzyDir, -1);
  assert.equal(m.anger, 0, 'dizziness ends anger');
  assert.deepEqual(calls.onDizzyStart, [{ dir: -1 }]);
  runFrames(m, 1000, 3700);
  assert.equal(m.dizzyUntil, 0, 'over after 2600 ms');
  assert.ok(m.dizzyClearShakeAt >= 3600, 'shake-off started');
  assert.equal(m.triggerDizzy(1, 4000), false, 'cooldown 1400 ms');
  assert.equal(m.triggerDizzy(1, 5100), true);
  const { m: still } = standard({ reduceMotion: true });
  assert.equal(still.triggerDizzy(1, 1000), false, 'reduced motion');
  const { m: sleepy } = standard();
  sleepy.enterSleep(1000);
  assert.equal(sleepy.triggerDizzy(1, 1000), false, 'asleep');
});

test('celebrations: off-work with its wave-out, the star and the try-on joy', () => {
  const { m, calls } = standard();
  m.setPetting(true, -1, 1000);
  assert.equal(m.triggerOffWorkCelebration(1000), false, 'not while petted');
  m.setPetting(false, -1, 1000);
  m.pendingParticles = [];
  assert.equal(m.triggerOffWorkCelebration(1100, { slotTime: '18:00' }), true);
  assert.deepEqual(calls.onOffWorkStart, [{ preview: false, slotTime: '18:00' }]);
  assert.deepEqual(m.pendingParticles.map((p) => p.kind), ['offwork_banner', 'confetti', 'confetti', 'confetti', 'confetti']);
  assert.equal(m.computeFlags(2000).offWorkPhase, 'remind');
  assert.equal(m.computeFlags(4000).offWorkPhase, 'celebrate');
  assert.equal(m.dismissOffWorkCelebration(5000), true);
  assert.equal(m.computeFlags(5100).offWorkPhase, 'wave');
  assert.equal(m.dismissOffWorkCelebration(5200), false, 'only in the main phase');
  const { m: dock } = standard();
  dock.setEdgeDock('right', 1000);
  assert.equal(dock.triggerOffWorkCelebration(1000, { preview: true }), false, 'never while docked');

  const { m: star } = standard();
  assert.equal(star.triggerStarCelebrate(1000), true);
  assert.equal(star.computeFlags(1380).starCelebrateProg, 0.5);
  assert.equal(star.bounceAt, 1000);
  star.setPasswordShield(true, 1000);
  assert.equal(star.triggerTryOnHappy(1100), false, 'shielded');
  star.setPasswordShield(false, 1100);
  assert.equal(star.triggerTryOnHappy(1200), true);
  assert.equal(star.happyUntil, 2550);
});

test('file drops: phases, lengths, zones and the species action', () => {
  const { m, calls } = standard();
  const emitted = () => (calls.onStateChange || []).length;
  let before = emitted();
  assert.equal(m.setFileRecycleHover({ cursorNx: 2, cursorNy: -1, dropZone: 'bogus', blocked: true }, 1000), true);
  const r = m.fileRecycle;
  assert.deepEqual([r.phase, r.until, r.cursorNx, r.cursorNy, r.dropZone, r.blocked], ['hover', 0, 0.95, 0.05, 'recycle', true]);
  assert.equal(emitted(), before + 1, 'state when the phase is entered');
  before = emitted();
  m.setFileRecycleHover({ dropZone: 'shelf', blocked: true }, 1100);
  assert.equal(emitted(), before, 'no state while hovering on');
  assert.equal(r.blocked, false, 'blocked only in the recycle zone');
  assert.equal(r.startedAt, 1000, 'hover keeps its start');
  m.setFileRecycleConfirm({}, 1200);
  assert.deepEqual([r.phase, r.enhanced, r.blocked], ['confirm', true, false]);
  m.triggerFileRecycleConsume({ enhanced: false, timeScale: 2 }, 1300);
  assert.deepEqual([r.phase, r.actionVariant, r.until], ['consume', 1, 1300 + 2250 / 2], 'cat_bury halved');
  m.triggerFileRecycleConsume({ enhanced: true }, 5000);
  assert.equal(r.until, 5000 + 1940, 'cat_push, enhanced');
  m.triggerFileRecycleReject({ timeScale: 0.1 }, 8000);
  assert.deepEqual([r.phase, r.blocked, r.until], ['reject', true, 8000 + 820 / 0.2], 'time scale floor 0.2');
  m.triggerFileRecycleLeave({}, 13000);
  assert.deepEqual([r.phase, r.until], ['leave_sad', 13720]);
  m.triggerFileShelfAccept({}, 14000);
  assert.deepEqual([r.phase, r.dropZone, r.until], ['shelf_accept', 'shelf', 14560]);
  runFrames(m, 14000, 14600);
  assert.equal(r.phase, null, 'expired');
  before = emitted();
  assert.equal(m.clearFileRecycle(), false);
  assert.equal(emitted(), before, 'no state when nothing ran');

  const { m: frog } = makeMachine({ skin: 'moss_mochi' }, 1000);
  frog.triggerFileRecycleConsume({}, 1000);
  assert.equal(frog.fileRecycle.until, 1000 + 1820, 'frog tongue');
  const { m: docked } = standard();
  docked.setEdgeDock('top', 1000);
  assert.equal(docked.setFileRecycleHover({}, 1000), false, 'no hover while docked');
  assert.equal(docked.triggerFileShelfAccept({}, 1000), false, 'no shelf accept while docked');

  const { m: dreamer } = makeMachine({ daydreamBubbleEnabled: true }, 1000);
  dreamer.triggerDaydreamBubble(1000, { force: true });
  dreamer.setFileRecycleHover({}, 1100);
  assert.equal(dreamer.daydream.phase, 'idle', 'a hover blows the bubble away at once');

  const drops = [
    ['hover', (s) => s.setFileRecycleHover({}, 9000), 'sleepy', 'awake'],
    ['reject', (s) => s.triggerFileRecycleReject({}, 9000), 'sleepy', 'awake'],
    ['shelf accept', (s) => s.triggerFileShelfAccept({}, 9000), 'sleepy', 'awake'],
    ['consume', (s) => s.triggerFileRecycleConsume({}, 9000), 'awake', 'awake'],
  ];
  for (const [name, drop, afterManual, afterAuto] of drops) {
    for (const [manual, want] of [[true, afterManual], [false, afterAuto]]) {
      const { m: sleeper } = standard();
      sleeper.enterSleep(1000, { manual });
      drop(sleeper);
      assert.equal(sleeper.mode, want, `${name} with a ${manual ? 'manual' : 'automatic'} sleep`);
    }
  }
});

test('recycle phase table and species actions', () => {
  assert.equal(RECYCLE_PHASE_DURATIONS_MS.reject, 820);
  const actions = [['cat', 0, 'cat_push'], ['cat', 1, 'cat_bury'], ['cat', -3.7, 'cat_bury'], ['cat', 'x', 'cat_push'],
    ['martian', 2, 'cat_push'], ['frog', 5, 'frog_tongue'], ['sheep', 0, 'sheep_cloud_puff'],
    ['chinchilla', 9, 'chinchilla_vortex'], ['spider', 1, 'spider_cocoon'], ['hamster', 1, 'hamster_stuff']];
  for (const [species, variant, want] of actions) {
    assert.equal(resolveSpeciesRecycleAction(species, variant), want, `${species} ${variant}`);
  }
  const lengths = [['cat_bury', false, 2250], ['cat_bury', true, 2550], ['corgi_shake_dig', true, 3100],
    ['capybara_chew', false, 2100], ['frog_tongue', true, 2100], ['sheep_cloud_puff', false, 1460], ['cat_push', true, 1940]];
  for (const [action, enhanced, ms] of lengths) assert.equal(getRecycleConsumeDurationMs(action, enhanced), ms, action);
});

test('the password shield releases every chip and drops what was about to land', () => {
  const { m } = standard({ showMouseChips: true });
  m.setInput(['KeyA'], ['left'], { KeyA: 'A' }, 1000);
  m.triggerIdleAct('tilt', 1010, 'user');
  m.pendingChipReleases = [];
  assert.equal(m.setPasswordShield(true, 1020), true);
  assert.equal(m.setPasswordShield(true, 1030), false, 'only a change');
  assert.deepEqual(m.pendingChipReleases.map((c) => c.code).sort(), ['KeyA', 'MouseLeft']);
  assert.deepEqual(m.pendingLandEvents, []);
  assert.equal(m.paws.L.pending, null);
  assert.equal(m.act, null, 'the act ends');
});

test('music input clamps and falls silent without a payload', () => {
  const { m } = standard();
  m.updateMusicRhythm({ active: true, energy: 3, beat: 0.8, bpm: 240, mode: '' }, 1000);
  assert.deepEqual([m.musicActive, m.musicEnergy, m.musicBpm, m.musicMode, m.musicBeatPulse], [true, 1, 108, 'realtime', 0.8]);
  m.updateMusicRhythm({ active: true, energy: 0.5, beat: 0.2, bpm: 120 }, 1100);
  assert.deepEqual([m.musicEnergy, m.musicBpm, m.musicBeatPulse], [0.5, 120, 0.8], 'a weak beat keeps the pulse');
  m.updateMusicRhythm({ active: false, energy: 0.9 }, 1200);
  assert.deepEqual([m.musicEnergy, m.musicMode], [0, 'idle']);
  m.updateMusicRhythm(null, 1300);
  assert.equal(m.musicActive, false);
});

test('settings updates: temperaments, species, daydream resets and the chip switches', () => {
  const { m, calls } = feisty();
  m._addAnger(1, 'mash', 1000);
  m.pendingDropFlip = true;
  m.updateConfig({ catTemperament: 'standard' });
  assert.equal(m.personality.mode, 'standard');
  assert.equal(m.config.petTemperaments.cat, 'standard', 'the map follows the cat entry');
  assert.equal(m.anger, 0.95, 'capped for a pet that may not flip');
  assert.equal(m.pendingDropFlip, false);
  m.updateConfig({ catTemperament: 'off' });
  assert.equal(m.personality.mode, 'gentle', 'legacy "off" is gentle');
  assert.equal(m.anger, 0, 'a gentle pet loses its anger');
  assert.equal(calls.onAngerChange.at(-1).anger, 0);
  m.updateConfig({ petTemperaments: { cat: 'feisty' } });
  assert.equal(m.config.catTemperament, 'feisty');
  assert.equal(m.config.petTemperaments.corgi, 'standard', 'the rest of the map stays');

  m.triggerIdleAct('tilt', 1000, 'user');
  m.updateConfig({ skin: 'golden_corgi' });
  assert.equal(m.species, 'corgi');
  assert.equal(m.act, null, 'a species switch forgets the act');
  assert.equal(m.daydream.species, 'corgi', 'the daydream follows the species');

  const { m: dreamer } = makeMachine({ daydreamBubbleEnabled: true }, 1000);
  dreamer.triggerDaydreamBubble(1000, { force: true });
  dreamer.updateConfig({ daydreamBubbleEnabled: false });
  assert.equal(dreamer.daydream.phase, 'idle', 'disabling the bubble resets it');

  const { m: pad } = standard({ showGamepadChips: true });
  pad.setGamepadActive(true, 1000);
  pad.gamepadButtonDown({ button: 'South', label: 'A' }, 1000);
  pad.pendingChipReleases = [];
  pad.updateConfig({ showGamepadChips: false });
  assert.deepEqual(pad.pendingChipReleases.map((c) => c.code), ['GP_South']);
  assert.equal(pad.pendingLandEvents.some((e) => e.fromGamepad), false);
  pad.updateConfig({ pomoFocusMin: 50 });
  assert.equal(pad.focusRemainingSec, 3000, 'an idle timer shows the new length');

  const { m: show } = standard();
  show.enterSleep(1000, { manual: true });
  show._addAnger(0.8, 'typing', 1000);
  show.updateConfig({ showcaseMode: true });
  assert.deepEqual([show.mode, show.anger, show.pointerNorm.x], ['awake', 0, 0.5], 'showcase clears and wakes');
});

test('the cat tail: angry thumps alternate and hit the desk once each; a calm cat sweeps or flicks', () => {
  const { m, calls } = feisty();
  m._addAnger(0.8, 'mash', 1000);
  let t = runFrames(m, 1000, 1100);
  assert.equal(m.tailAct, 'angry_thump', 'first thump 80 ms after the anger');
  assert.equal(m.tailThumpSide, 1);
  assert.equal(m.notifyTailDeskThump(), true);
  assert.equal(m.notifyTailDeskThump(), false, 'once per thump');
  assert.deepEqual(calls.onTailDeskThump, [{ side: 1, anger: 80 }]);
  assert.ok(m.thump >= 0.42);
  t = runFrames(m, t, m.tailActUntil + 300);
  assert.equal(m.tailAct, 'angry_thump', 'the next thump 120..260 ms later');
  assert.equal(m.tailThumpSide, -1, 'the other side');
  m.notifyTailDeskThump();
  assert.equal(calls.onTailDeskThump.at(-1).side, -1);

  const { m: calm } = standard();
  setRandomSource(() => 0.3);
  calm.nextAct = 1e12;
  runFrames(calm, 1000, 11100);
  assert.equal(calm.tailAct, 'sweep', 'probability 0.62 picks the sweep');
  assert.ok(calm.nextTailAct >= calm.tailActUntil + 12000, 'next tail act 12..24 s after');
  calm.setDragging(true, 11200);
  runFrames(calm, 11200, 11300);
  assert.equal(calm.tailAct, null, 'no tail act while dragged');
  const { m: dog } = makeMachine({ skin: 'golden_corgi' }, 1000);
  dog.nextAct = 1e12;
  runFrames(dog, 1000, 11100);
  assert.equal(dog.tailAct, null, 'only the cat has tail acts');
  assert.equal(calm.triggerTailAct('wag', 12000), false, 'unknown tail act');
  assert.equal(calm.triggerTailAct('tap_key', 12000), true);
  assert.ok(A.TAIL_TAP_KEYS.some((k) => k.code === calm.tailTapKey.code), 'a tail key');
});

test('the tail on a key: a tap tells the page once, with its key (none while private); a slam was told at its key', () => {
  const { m, calls } = makeMachine({}, 1000);
  assert.equal(m.notifyTailKeyTap(), false, 'no tail act');
  m.triggerTailAct('tap_key', 1000);
  const key = { ...m.tailTapKey };
  assert.equal(m.notifyTailKeyTap(), true);
  assert.equal(m.notifyTailKeyTap(), false, 'once per tap');
  assert.deepEqual(calls.onTailKeyTap, [{ code: key.code, label: key.label, heavy: false }]);
  m.triggerTailAct('tap_key', 2000);
  assert.equal(m.notifyTailKeyTap(), true, 'a new tap counts again');
  assert.equal(calls.onTailKeyTap.length, 2);
  m.updateConfig({ privacyMode: true });
  m.triggerTailAct('tap_key', 3000);
  m.notifyTailKeyTap();
  assert.deepEqual(calls.onTailKeyTap.at(-1), { code: null, label: '尾巴', heavy: false }, 'private: no key shown');
  m.triggerTailAct('slam_key', 4000);
  assert.equal(m.notifyTailKeyTap(), true);
  assert.equal(calls.onTailKeyTap.length, 3, 'a slam sounds with its key, not here');
  m.triggerTailAct('sweep', 5000);
  assert.equal(m.notifyTailKeyTap(), false, 'not a key act');
  // Frames 200 ms apart never draw the tip on the key: the tap still counts once, as it ends.
  m.updateConfig({ privacyMode: false });
  m.nextAct = 1e12;
  m.triggerTailAct('tap_key', 6000);
  runFrames(m, 6000, 6800, 200);
  assert.notEqual(m.tailAct, 'tap_key', 'the tap is over');
  assert.equal(calls.onTailKeyTap.length, 4, 'an undrawn tap is told as it ends');
  runFrames(m, 6800, 7600, 200);
  assert.equal(calls.onTailKeyTap.length, 4, 'and only once');
});

test('fast typing makes a gentle pet happy, with hearts at most every 880 ms', () => {
  const { m } = makeMachine(temper('gentle'), 1000);
  for (let t = 1000; t < 3000; t += 100) {
    m.keyDown('KeyA', 'a', t);
    m.keyUp('KeyA', t + 20);
  }
  assert.ok(m.typingHappyUntil > 2900, 'happy while typing fast');
  assert.equal(m.anger, 0);
  const hearts = m.pendingParticles.filter((p) => p.kind === 'heart').length;
  assert.ok(hearts >= 2 && hearts <= 3, `${hearts} hearts in 1.4 s of fast typing`);
});
