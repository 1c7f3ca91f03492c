// The frog's machine: which keys the tongue types, the tongue's timeline and landings, the croak, the
// firefly hunt, the idle pools, and the runtime state carried across a species switch.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FrogStateMachine, chooseFrogActuator, transferPetRuntimeState } from '../../../../frontend-dist/src/engine/frogStateMachine.js?v=1';
import { PetStateMachine } from '../../../../frontend-dist/src/engine/stateMachine.js?v=1';
import { FROG_TIMING, FROG_DEEP_IDLE_ACT_POOL, FROG_IDLE_ACT_POOL } from '../../../../frontend-dist/src/engine/frogConfig.js?v=1';
import { setRandomSource } from '../../../../frontend-dist/src/engine/random.js?v=1';
import { seededRandom } from '../state/coreFixture.mjs';

const QUIET = { skin: 'moss_mochi', sleepTimeoutSec: 100000, waterIntervalMin: 0, daydreamBubbleEnabled: false };

function frog(config = {}, now = 0) {
  setRandomSource(seededRandom(11));
  const calls = { keys: [], shoots: 0, croaks: 0 };
  const m = new FrogStateMachine({ ...QUIET, ...config }, {
    onKeyActivity: (p) => calls.keys.push(p), onFireflyShoot: () => { calls.shoots += 1; }, onCroakActivity: () => { calls.croaks += 1; },
  }, now);
  return { m, calls };
}

// Ticks the machine in 16 ms steps from `from` to `to`.
function run(m, from, to) {
  for (let t = from; t <= to; t += 16) m.tick(0.016, t);
}

test('the hybrid tongue types far keys, Enter and the keys of the paw on a busy mouse; tongue_only leaves the modifiers to the paws', () => {
  const rest = { switching: false, asleep: false, isBreak: false, petting: false, happy: false, mouseRecent: false, mousePaw: 'L' };
  const rows = [
    ['Digit5', 'smart_hybrid', { pawSide: 'R' }, 'tongue', 'far_row'],
    ['Backspace', 'smart_hybrid', { pawSide: 'L' }, 'tongue', 'far_row'],
    ['F3', undefined, { pawSide: 'R' }, 'tongue', 'far_row'],
    ['Enter', 'smart_hybrid', { pawSide: 'L' }, 'tongue', 'enter'],
    ['NumpadEnter', 'smart_hybrid', { pawSide: 'L' }, 'tongue', 'enter'],
    ['KeyJ', 'smart_hybrid', { pawSide: 'L' }, 'L', 'paw'],
    ['KeyJ', 'smart_hybrid', { pawSide: 'L', mouseRecent: true }, 'tongue', 'mouse_busy'],
    ['KeyA', 'smart_hybrid', { pawSide: 'R', mouseRecent: true }, 'R', 'paw'],
    ['Space', 'smart_hybrid', { pawSide: 'L', mouseRecent: true }, 'L', 'paw'],
    ['KeyJ', 'smart_hybrid', { pawSide: 'L', mouseRecent: true, petting: true }, 'L', 'paw'],
    ['KeyJ', 'smart_hybrid', { pawSide: 'L', mouseRecent: true, switching: true }, 'L', 'paw'],
    ['KeyJ', 'smart_hybrid', { pawSide: 'L', mouseRecent: true, happy: true }, 'L', 'paw'],
    ['ShiftLeft', 'tongue_only', { pawSide: 'R' }, 'R', 'modifier'],
    ['KeyA', 'tongue_only', { pawSide: 'R' }, 'tongue', 'tongue_only'],
    ['Space', 'tongue_only', { pawSide: 'L' }, 'tongue', 'tongue_only'],
  ];
  for (const [code, mode, state, actuator, reason] of rows) {
    assert.deepEqual(chooseFrogActuator(code, mode, { ...rest, ...state }), { actuator, reason }, `${code} in ${mode} ${JSON.stringify(state)}`);
  }
});

test('a tongue key: shot for 64 ms, landed with its chip, held in dwell, retracted 92 ms after release and at rest 105 ms later', () => {
  const { m, calls } = frog({}, 0);
  m.keyDown('Digit5', '5', 1000);
  assert.equal(m.down.get('Digit5'), 'tongue');
  assert.deepEqual([m.tongue.mode, m.tongue.held, m.lastActuator, m.lastTongueReason], ['shoot', 1, 'tongue', 'far_row']);
  const report = calls.keys.at(-1);
  assert.deepEqual([report.code, report.label, report.actuator, report.reason, report.todayKeystrokes], ['Digit5', '5', 'tongue', 'far_row', 1]);
  m.tick(0.016, 1050);
  assert.deepEqual([m.tongue.mode, m.tongue.landed, m.pendingLandEvents.length], ['shoot', false, 0], 'not landed before 64 ms');
  m.tick(0.016, 1064);
  assert.equal(m.tongue.landed, true);
  assert.deepEqual(m.consumeLandEvents().map((e) => [e.code, e.side, e.stillHeld]), [['Digit5', 'tongue', true]]);
  assert.equal(m.thumpSide, 0.65, 'the right paw\'s side hint thumps right');
  run(m, 1080, 1600);
  assert.equal(m.tongue.mode, 'dwell', 'held: dwells');
  m.keyUp('Digit5', 1600);
  assert.equal(m.tongue.held, 0);
  assert.deepEqual(m.consumeChipReleases().map((c) => c.code), ['Digit5']);
  m.tick(0.016, 1616);
  assert.equal(m.tongue.mode, 'retract', 'released long after 64 + 92 ms: retracting');
  m.tick(0.016, 1616 + 104);
  assert.equal(m.tongue.mode, 'retract');
  m.tick(0.016, 1616 + 105);
  assert.equal(m.tongue.mode, 'rest');
  // A quick tap dwells only until 64 + 92 ms.
  m.keyDown('Enter', 'Enter', 3000);
  m.keyUp('Enter', 3010);
  m.tick(0.016, 3000 + FROG_TIMING.TONGUE_SHOOT_MS + FROG_TIMING.TONGUE_DWELL_MS - 1);
  assert.equal(m.tongue.mode, 'dwell');
  m.tick(0.016, 3000 + FROG_TIMING.TONGUE_SHOOT_MS + FROG_TIMING.TONGUE_DWELL_MS);
  assert.equal(m.tongue.mode, 'retract');
  assert.equal(m.enterNodAt, 3000, 'Enter nods');
});

test('letters go to the paws unless that paw is on a mouse moved within 1600 ms; privacy hides the key and the landing', () => {
  const { m, calls } = frog({}, 0);
  m.keyDown('KeyJ', 'J', 1000);
  assert.equal(m.down.get('KeyJ'), 'L', 'the left paw types J');
  assert.equal(calls.keys.at(-1).actuator, 'L');
  m.keyUp('KeyJ', 1100);
  m.mouseMoved(2000);
  m.keyDown('KeyK', 'K', 2500);
  assert.equal(m.down.get('KeyK'), 'tongue', 'the left paw is on the mouse: the tongue types K');
  assert.equal(calls.keys.at(-1).reason, 'mouse_busy');
  m.keyUp('KeyK', 2550);
  m.keyDown('KeyL', 'L', 2000 + 1601 + 400);
  assert.equal(m.down.get('KeyL'), 'L', 'the mouse rested 1600 ms: the paw again');
  const p = frog({ privacyMode: true }, 0);
  p.m.keyDown('Backspace', 'Backspace', 1000);
  const r = p.calls.keys.at(-1);
  assert.deepEqual([r.code, r.label, r.actuator], [null, '弹舌敲键', 'tongue']);
  assert.ok(p.m.tongue.target.privX >= 300 && p.m.tongue.target.privX <= 760 && p.m.tongue.target.privY >= 720 && p.m.tongue.target.privY <= 765);
  p.m.keyDown('KeyA', 'A', 1010);
  assert.equal(p.calls.keys.at(-1).label, '左手', 'the right paw strikes: labelled the left hand');
  run(p.m, 1020, 1200);
  assert.deepEqual(p.m.consumeLandEvents(), [], 'nothing lands in privacy mode');
});

test('keys pressed while docked are counted but move nothing', () => {
  const { m, calls } = frog({}, 0);
  m.setEdgeDock('left', 500);
  m.keyDown('Digit5', '5', 1000);
  m.keyDown('KeyA', 'A', 1010);
  assert.deepEqual([m.down.get('Digit5'), m.down.get('KeyA')], ['DND', 'DND']);
  assert.equal(m.todayKeystrokes, 2);
  assert.ok(calls.keys.every((k) => k.silentDnd === true));
  assert.deepEqual([m.tongue.mode, m.paws.L.mode, m.paws.R.mode], ['rest', 'rest', 'rest']);
  run(m, 1020, 1300);
  assert.deepEqual(m.consumeLandEvents(), []);
});

test('a user croak lasts 1850 ms, and ends at once when the pet is picked up', () => {
  const { m, calls } = frog({}, 0);
  m.triggerCroak(1000);
  assert.deepEqual([m.act, m.actOrigin, m.manualCroakUntil, calls.croaks], ['croak', 'user', 1000 + FROG_TIMING.CROAK_MS, 1]);
  assert.ok(m.consumeParticles().some((p) => p.kind === 'croak_note'));
  run(m, 1016, 1500);
  assert.equal(m.act, 'croak');
  m.setDragging(true, 1500);
  m.tick(0.016, 1516);
  assert.deepEqual([m.act, m.manualCroakUntil], [null, 0], 'picked up: the croak stops');
  const q = frog({}, 0);
  q.m.triggerCroak(1000);
  run(q.m, 1016, 1000 + FROG_TIMING.CROAK_MS + 20);
  assert.equal(q.m.act, null, 'a croak past its end clears the act');
});

test('the firefly orbits in the break scene, is shot after 2.5 s or on a tap, reeled, chewed and respawned', () => {
  const { m, calls } = frog({}, 0);
  assert.equal(m.snatchFireflyNow(500), false, 'no break: no catch');
  assert.equal(m.firefly.phase, 'idle');
  m.triggerBreakReminder(1000, true);
  assert.equal(m.firefly.phase, 'orbit');
  const seed = m.firefly.orbitSeed;
  assert.ok(seed >= 0 && seed < Math.PI * 2);
  run(m, 1000, 1000 + FROG_TIMING.FIREFLY_ORBIT_MS - 20);
  assert.equal(m.firefly.phase, 'orbit');
  run(m, 1000 + FROG_TIMING.FIREFLY_ORBIT_MS - 4, 1000 + FROG_TIMING.FIREFLY_ORBIT_MS + 12);
  assert.deepEqual([m.firefly.phase, m.firefly.catchSeq, calls.shoots], ['shoot', 1, 1]);
  assert.equal(m.snatchFireflyNow(3600), false, 'a tap while not orbiting is refused');
  assert.deepEqual([m.firefly.phase, m.firefly.catchSeq], ['shoot', 1], 'and changes nothing');
  let t = 3600;
  const until = (phase) => { while (m.firefly.phase !== phase && t < 20000) { t += 16; m.tick(0.016, t); } return t; };
  until('reel');
  assert.ok(m.thump >= 0.45);
  assert.equal(m.consumeFireflyBurst(), true);
  assert.equal(m.consumeFireflyBurst(), false, 'the burst once per catch');
  until('chew');
  assert.ok(m.consumeParticles().some((p) => p.kind === 'heart'));
  const chewAt = t;
  until('respawn');
  assert.ok(t - chewAt >= FROG_TIMING.FIREFLY_CHEW_MS);
  until('orbit');
  assert.notEqual(m.firefly.orbitSeed, seed, 'a new path');
  m.breakEnteredAt = t;
  assert.equal(m.snatchFireflyNow(t + 10), true, 'a tap on the orbiting firefly catches it');
  assert.deepEqual([m.firefly.phase, m.firefly.catchSeq, calls.shoots, m.breakEnteredAt], ['shoot', 2, 2, t + 10]);
  m.acknowledgeBreak(t + 20);
  assert.equal(m.firefly.phase, 'idle', 'the break ends: the firefly goes');
});

test('idle acts: the first after 9 s, the frog\'s pools and lengths, an idle croak queues its note', () => {
  const { m } = frog({}, 0);
  assert.equal(m.nextAct, FROG_TIMING.IDLE_ACT_INITIAL_DELAY_MS);
  assert.equal(m.getIdleActPool(1000, 100000), FROG_IDLE_ACT_POOL);
  assert.equal(m.getIdleActPool(45000, 100000), FROG_DEEP_IDLE_ACT_POOL);
  m.lastDeepSpecialAt = 50000;
  assert.equal(m.getIdleActPool(45000, 100000), FROG_IDLE_ACT_POOL, 'a deep special within 75 s');
  assert.deepEqual(['croak', 'frog_happy_chorus', 'yawn', 'stretch'].map((a) => m.getIdleActDuration(a)), [1850, 2900, 2600, 4000]);
  m.triggerIdleAct('croak', 20000, 'idle');
  m.consumeParticles();
  m.tick(0.016, 20016);
  assert.equal(m.croakStartAt, 20016);
  assert.ok(m.nextAct >= 20016 + 11000 && m.nextAct <= 20016 + 22000, `next idle act ${m.nextAct}`);
  assert.ok(m.consumeParticles().some((p) => p.kind === 'croak_note'));
});

test('a species switch moves the running state across machines and starts the tongue and firefly at rest', () => {
  const base = new PetStateMachine({ ...QUIET, skin: 'liquid_black' }, {}, 0);
  Object.assign(base, {
    mode: 'sleepy', manualSleep: true, sleepReason: 'manual', todayKeystrokes: 812, todayClicks: 40, pomoPhase: 'focus', pomoPaused: true,
    focusRemainingSec: 321, focusElapsedSec: 1179, todayPomodoros: 3, waterElapsedSec: 77, passwordShield: true, passwordShieldAt: 900,
    starCelebrateAt: 800, starCelebrateUntil: 2800, lastLateNightYawnAt: 5, lastPointerMoveAt: 950, edgeDocked: true, dockEdge: 'right',
    fishingSuspended: false, offWorkUntil: 4000, offWorkIsPreview: true, musicActive: true, musicEnergy: 0.6, musicBpm: 96, musicGroove: 0.4,
    pointerClient: { x: 10, y: 20 }, lastGazePointer: { x: 3, y: 4 }, _pendingSnowAction: { kind: 'x' },
  });
  base.snowEnv.active = true;
  base.gamepad.connected = true;
  base.gamepad.pressed.add('South');
  base.tablet.penDown = true;
  base.tablet.pressure = 0.7;
  base.daydream.phase = 'showing';
  const { m } = frog({}, 0);
  transferPetRuntimeState(base, m, 1000);
  for (const k of ['mode', 'manualSleep', 'sleepReason', 'todayKeystrokes', 'todayClicks', 'pomoPhase', 'pomoPaused', 'focusRemainingSec',
    'focusElapsedSec', 'todayPomodoros', 'waterElapsedSec', 'passwordShield', 'passwordShieldAt', 'starCelebrateAt', 'starCelebrateUntil',
    'lastLateNightYawnAt', 'lastPointerMoveAt', 'edgeDocked', 'dockEdge', 'offWorkUntil', 'offWorkIsPreview', 'musicActive', 'musicEnergy',
    'musicBpm', 'musicGroove']) assert.deepEqual(m[k], base[k], k);
  assert.deepEqual(m.pointerClient, { x: 10, y: 20 });
  assert.notEqual(m.pointerClient, base.pointerClient, 'pointer positions copied, not shared');
  assert.deepEqual(m.lastGazePointer, { x: 3, y: 4 });
  assert.equal(m.snowEnv.active, true);
  assert.notEqual(m.snowEnv, base.snowEnv);
  assert.equal(m._pendingSnowAction, null, 'a pending snow action is dropped');
  assert.deepEqual([m.gamepad.connected, [...m.gamepad.pressed], m.gamepad.layout], [true, ['South'], 'xbox']);
  assert.notEqual(m.gamepad.pressed, base.gamepad.pressed);
  assert.deepEqual([m.tablet.penDown, m.tablet.pressure], [true, 0.7]);
  assert.equal(m.daydream.phase, 'idle', 'the daydream starts afresh');
  assert.deepEqual([m.tongue.mode, m.firefly.phase], ['rest', 'idle']);
  // And back: a base machine taking a frog's state has no tongue to carry and misses nothing.
  m.musicBpm = undefined;
  m.musicMode = undefined;
  const back = transferPetRuntimeState(m, new PetStateMachine({ ...QUIET, skin: 'liquid_black' }, {}, 0), 2000);
  assert.deepEqual([back.todayKeystrokes, back.musicBpm, back.musicMode, back.tongue], [812, 108, 'idle', undefined]);
});
