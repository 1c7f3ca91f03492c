// Head snow: piling, melting, shake-offs and the published snapshot.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as S from '../../../frontend-dist/src/engine/petSnowHead.js?v=1';

const snowy = (level, extra = {}) => {
  const s = S.createPetSnowHeadState();
  for (const z of ['head', 'earL', 'earR', 'shoulderL', 'shoulderR', 'upperBack']) s.zones[z] = level;
  s.level = level;
  return Object.assign(s, extra);
};
const ACTIVE = { snowActive: true, snowAccumulate: true, intensity: 55 };

test('a new head-snow state', () => {
  const s = S.createPetSnowHeadState();
  assert.deepEqual(s.zones, { head: 0, earL: 0, earR: 0, shoulderL: 0, shoulderR: 0, upperBack: 0, keyboard: 0 });
  assert.deepEqual([s.level, s.burstSeq, s.intensity, s.wind, s.snowActive, s.snowAccumulate, s.snowPaused],
    [0, 0, 55, 0, false, true, false]);
  assert.ok(s.shakeAt < -1e8, 'last shake far in the past');
  assert.deepEqual([S.HEAD_SNOW_PRE_ACTION_DELAY_MS, S.HEAD_SNOW_PRE_ACTION_MIN_LEVEL, S.HEAD_SNOW_SHAKE_ANIM_MS],
    [380, 0.08, 760]);
});

test('a shake needs its level and 1100 ms since the last one, unless forced', () => {
  const rows = [
    ['below the minimum', snowy(0.1), {}, false],
    ['at the minimum', snowy(0.15), {}, true],
    ['custom minimum', snowy(0.05), { minLevel: 0.04 }, true],
    ['too soon', snowy(0.5, { shakeAt: 9000 }), {}, false],
    ['1100 ms later', snowy(0.5, { shakeAt: 8900 }), {}, true],
    ['forced', snowy(0, { shakeAt: 9999 }), { force: true }, true],
  ];
  for (const [name, state, opts, want] of rows) {
    assert.equal(S.triggerPetSnowShake(state, 10000, opts), want, name);
    if (want) assert.deepEqual([state.level, state.zones.head, state.shakeAt, state.burstSeq], [0, 0, 10000, 1], `${name}: shaken`);
  }
  const strong = snowy(1);
  strong.zones.keyboard = 0.5;
  S.triggerPetSnowShake(strong, 0, { userInitiated: true });
  assert.deepEqual([strong.burstStrength, strong.lastShakeReason, strong.zones.keyboard], [1, 'user', 0.5], 'keyboard kept');
  const weak = snowy(0.2);
  weak.zones.keyboard = 0.5;
  S.triggerPetSnowShake(weak, 0, { clearKeyboard: true });
  assert.deepEqual([weak.burstStrength, weak.lastShakeReason, weak.zones.keyboard], [0.35, 'auto', 0], 'keyboard cleared');
});

test('snow falls only when active, piling, undocked, unpaused, undragged and not held back by an act', () => {
  const rows = [
    ['falling', {}, true],
    ['inactive', { snowActive: false }, false],
    ['not piling', { snowAccumulate: false }, false],
    ['docked', { edgeDocked: true }, false],
    ['paused', { paused: true }, false],
    ['action pause', { actionPaused: true }, false],
    ['action pause while asleep', { actionPaused: true, asleep: true }, true],
  ];
  for (const [name, opts, falls] of rows) {
    const s = snowy(0.5);
    const r = S.stepPetSnowHead(s, 0.1, 10000, { ...ACTIVE, ...opts });
    assert.equal(s.fallingActive, falls, `${name}: falling`);
    assert.equal(r.shook, false, `${name}: no shake`);
    if (falls) assert.ok(s.zones.head > 0.5, `${name}: piles`);
    else assert.ok(Math.abs(s.zones.head - 0.455) < 1e-9, `${name}: melts 0.45/s`);
  }
});

test('no snow lands within 950 ms after a shake; wind leans it', () => {
  const s = snowy(0.5);
  S.triggerPetSnowShake(s, 1000);
  S.stepPetSnowHead(s, 0.1, 1949, ACTIVE);
  assert.equal(s.level, 0, 'nothing lands before 950 ms');
  S.stepPetSnowHead(s, 0.1, 1950, { ...ACTIVE, wind: 100 });
  assert.ok(s.level > 0, 'lands from 950 ms');
  assert.ok(s.zones.earR > s.zones.earL, 'wind to the right fills the right ear first');
  const strong = S.createPetSnowHeadState();
  const weak = S.createPetSnowHeadState();
  S.stepPetSnowHead(strong, 0.1, 0, { ...ACTIVE, intensity: 100 });
  S.stepPetSnowHead(weak, 0.1, 0, { ...ACTIVE, intensity: 100, lowPower: true });
  assert.ok(strong.level > weak.level, 'low power piles less');
});

test('waking, dragging and a full head shake the snow off', () => {
  const rows = [
    ['wake with 0.2', snowy(0.2, { asleep: true }), {}, 'wake', true],
    ['wake with 0.19', snowy(0.19, { asleep: true }), {}, null, false],
    ['wake while docked', snowy(0.5, { asleep: true }), { edgeDocked: true }, null, false],
    ['drag with 0.3', snowy(0.3), { dragging: true }, 'drag', true],
    ['slow drag with 0.2', snowy(0.2), { dragging: true, dragShakeSpeed: 0.3 }, null, false],
    ['fast drag sheds 0.05', snowy(0.05), { dragging: true, dragShakeSpeed: 0.8 }, 'drag_shake', true],
  ];
  for (const [name, state, opts, reason, shook] of rows) {
    const r = S.stepPetSnowHead(state, 0.016, 10000, { ...ACTIVE, ...opts });
    assert.deepEqual([r.shook, r.reason, r.userInitiated], [shook, reason, shook], name);
  }
  const shed = snowy(0.05);
  S.stepPetSnowHead(shed, 0.016, 10000, { ...ACTIVE, dragging: true, dragShakeSpeed: 0.8 });
  assert.deepEqual([shed.dragShedSeq, shed.dragShedStrength], [1, 0.05], 'a shed is counted');

  const full = snowy(1);
  let t = 0;
  let r;
  for (; t < 2500; t += 100) {
    r = S.stepPetSnowHead(full, 0.1, t, { ...ACTIVE, intensity: 100 });
    assert.equal(r.shook, false, `full for ${t} ms`);
  }
  r = S.stepPetSnowHead(full, 0.1, t, ACTIVE);
  assert.deepEqual([r.shook, r.reason, r.userInitiated], [true, 'full', false], 'full for 2500 ms shakes by itself');
  const sleeper = snowy(1, { asleep: true });
  for (t = 0; t <= 6000; t += 100) {
    assert.equal(S.stepPetSnowHead(sleeper, 0.1, t, { ...ACTIVE, asleep: true }).shook, false, `asleep ${t}`);
  }
});

test('clearing, a species switch and key strikes', () => {
  const s = snowy(0.6);
  assert.equal(S.clearPetSnowHead(s, 500), true, 'there was snow');
  assert.deepEqual([s.level, s.lastShakeReason, s.lastShakeUserInitiated, s.shakeAt], [0, 'clear', true, 500]);
  assert.equal(S.clearPetSnowHead(snowy(0.03), 600), false, 'a trace is not snow');

  const sw = snowy(0.9);
  S.resetPetSnowHeadForSpeciesSwitch(sw);
  assert.deepEqual([sw.zones.head, sw.zones.earL, sw.zones.upperBack, sw.zones.shoulderR, sw.level], [0.14, 0.12, 0.12, 0.1, 0.14]);

  const k = snowy(0.5);
  k.zones.keyboard = 0.3;
  assert.equal(S.recordKeyboardSnowStrike(k, 3, 10), true, 'the keyboard held snow');
  assert.deepEqual([k.keyStrikeSeq, k.keyStrikeXNorm], [1, 1], 'strike counted, position clamped');
  assert.ok(Math.abs(k.zones.keyboard - 0.255) < 1e-9, 'knocks 0.045 off the keyboard');
  assert.ok(k.zones.earL < 0.5 && k.zones.earL >= 0.28, 'a little off the ears');
  assert.equal(k.zones.head, 0.5, 'the head keeps its snow');
  const bare = S.createPetSnowHeadState();
  assert.equal(S.recordKeyboardSnowStrike(bare, 0, 10), false, 'bare keyboard');
});

test('which acts clear snow, and when piling pauses', () => {
  for (const act of ['lookL', 'tilt', 'ear', 'sheep_tail_flutter', 'spider_eye_blink']) {
    assert.equal(S.isMajorSnowClearingAct(act), false, act);
  }
  for (const act of ['stretch', 'belly_up', 'lick']) assert.equal(S.isMajorSnowClearingAct(act), true, act);
  assert.equal(S.isMajorSnowClearingAct(''), false, 'no act');
  assert.equal(S.isMajorSnowClearingAct(null), false, 'null');
  assert.equal(S.shouldPauseHeadSnowAccumulation({ act: 'ear' }), false, 'a micro act');
  for (const key of ['isBreak', 'offWork', 'keyboardFlipping', 'dizzy']) {
    assert.equal(S.shouldPauseHeadSnowAccumulation({ [key]: true }), true, key);
  }
});

test('the published snapshot is a copy and takes outside snow', () => {
  const s = snowy(0.2);
  const snap = S.snapshotPetSnowHead(s);
  s.zones.head = 0.9;
  assert.equal(snap.zones.head, 0.2, 'a copy');
  assert.equal(snap.deposit(0.1), false, 'nothing published yet takes no snow');
  S.publishActiveSnowHead(snap, s);
  assert.equal(S.readActiveSnowHead(), snap, 'published');
  assert.equal(snap.deposit(0.05, 'earL'), true, 'deposit');
  assert.ok(Math.abs(s.zones.earL - 0.25) < 1e-9, 'lands on the live state');
  assert.equal(snap.deposit(0.1, 'tail'), false, 'unknown zone');
  assert.equal(snap.deposit(-1), false, 'nothing to deposit');
  S.publishActiveSnowHead(null, null);
});
