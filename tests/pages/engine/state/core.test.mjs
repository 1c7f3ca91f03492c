// The state machine core: record, flags, high-level state, tick steps, queues and snow hooks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeMachine } from './coreFixture.mjs';
import { setRandomSource } from '../../../../frontend-dist/src/engine/random.js?v=1';
import * as T from '../../../../frontend-dist/src/engine/state/stateTables.js?v=1';
import { HEAD_SNOW_PRE_ACTION_DELAY_MS, readActiveSnowHead } from '../../../../frontend-dist/src/engine/petSnowHead.js?v=1';

const NEVER = -1e9;

test('a new machine starts with the record the renderers expect', () => {
  const { m } = makeMachine({ pomoFocusMin: 200, pomoBreakMin: 'x', starBadgePosition: 'top_right' }, 5000);
  const rows = [
    ['mode', m.mode, 'awake'], ['lastInput', m.lastInput, 5000], ['lastKey', m.lastKey, NEVER],
    ['calmSince', m.calmSince, 5000], ['blinkAt', m.blinkAt, 7500], ['nextAct', m.nextAct, 17000],
    ['nextTailAct', m.nextTailAct, 15000], ['musicBpm', m.musicBpm, 108], ['musicMode', m.musicMode, 'idle'],
    ['pomoFocusSec clamped to 120 min', m.pomoFocusSec, 7200], ['pomoBreakSec default', m.pomoBreakSec, 300],
    ['focusRemainingSec', m.focusRemainingSec, 7200], ['pomoPhase', m.pomoPhase, 'idle'],
    ['daydream side', m.daydream.side, 'left'], ['daydream species', m.daydream.species, 'cat'],
    ['showMouseChips default', m.config.showMouseChips, false], ['lickSide', m.lickSide, 'R'],
    ['tailThumpSide', m.tailThumpSide, 1], ['snow intensity', m.snowEnv.intensity, 55],
    ['recycle tag', m.fileRecycle.tagColor, '#eb8c34'], ['gamepad layout', m.gamepad.layout, 'xbox'],
    ['right tap target', m.gamepad.rightTapTarget, 'btn_south'], ['paw mode', m.paws.L.mode, 'rest'],
    ['paw landed', m.paws.R.landed, true], ['mousePaw', m.mousePaw, 'L'], ['deskDir', m.deskDir, 1],
  ];
  for (const [name, got, want] of rows) assert.equal(got, want, name);
  const cd = m.daydream.calmTriggerMs;
  assert.ok(cd >= 15000 && cd < 20000, `calm trigger ${cd}`);
  const { m: left } = makeMachine({ leftHandedMouse: true, pomoFocusMin: 0 });
  assert.equal(left.mousePaw, 'R', 'left-handed mouse paw');
  assert.equal(left.deskDir, -1, 'left-handed desk');
  assert.equal(left.pomoFocusSec, 1500, 'focus minutes 0 falls back to 25');
});

test('the exported tables hold their values', () => {
  assert.deepEqual({ ...T.ACTION_PRIORITY }, {
    T0_DRAG: 100, T0_MANUAL_SLEEP: 95, T1_PET: 85, T1_DIRECT_ACT: 80, T1_INPUT: 75, T1_DIZZY: 70,
    T2_OFF_WORK: 60, T2_BREAK: 55, T3_MUSIC: 40, T4_IDLE_ACT: 25, T4_AUTO_SLEEP: 20, T4_CALM: 10,
  });
  assert.ok(Object.isFrozen(T.ACTION_PRIORITY), 'priority table frozen');
  assert.deepEqual([...T.MODIFIER_CODES].sort(), ['AltLeft', 'AltRight', 'ControlLeft', 'ControlRight', 'MetaLeft',
    'MetaRight', 'ShiftLeft', 'ShiftRight']);
  assert.deepEqual(Object.entries(T.MOUSE_BUTTON_CHIPS).map(([b, c]) => [b, c.code, c.label]), [
    ['left', 'MouseLeft', 'LMB'], ['right', 'MouseRight', 'RMB'], ['middle', 'MouseMiddle', 'MMB'],
    ['x1', 'MouseX1', 'MB4'], ['x2', 'MouseX2', 'MB5'],
  ]);
  assert.deepEqual({ ...T.IDLE_RECYCLE_SNAPSHOT }, {
    active: false, phase: null, dropZone: 'recycle', progress: 0, cursorNx: 0.5, cursorNy: 0.36, propVariant: 'paper',
    primaryKind: 'doc', tagColor: '#eb8c34', enhanced: false, blocked: false, actionVariant: 0,
  });
  assert.deepEqual([T.PASSWORD_PEEK_DELAY_MS, T.PASSWORD_PEEK_DURATION_MS, T.PASSWORD_PEEK_CYCLE_MS,
    T.STAR_CELEBRATE_DURATION_MS], [3200, 850, 4500, 760]);
  assert.deepEqual([T.IDLE_ACT_DURATION.capy_zen_bliss, T.CAT_DEEP_IDLE_THRESHOLD_MS, T.SPECIES_DEEP_ACT_COOLDOWN_MS,
    T.CAPYBARA_DEEP_IDLE_ACT_POOL.length, T.SPECIES_HEAD_COMBO_ACT.spider.pats, T.SPECIES_WAKE_STRETCH_ACT.corgi],
  [3400, 45000, 75000, 14, 3, 'dog_stretch'], 'the act tables are among the shared tables');
  assert.equal(T.clamp(5, 0, 1), 1, 'clamp high');
  assert.equal(T.clamp(-5, 0, 1), 0, 'clamp low');
});

// Puts the record into a scripted situation at time `now`.
function scripted(setup, now = 100000) {
  const { m } = makeMachine({}, 0);
  setup(m, now);
  return { m, f: m.computeFlags(now), now };
}

const SITUATIONS = {
  asleep: (m) => { m.mode = 'sleepy'; },
  onBreak: (m) => { m.mode = 'break_reminder'; },
  typingNow: (m, now) => { m.lastKey = now - 10; },
  mousingNow: (m, now) => { m.lastMouse = now - 10; },
  angry: (m) => { m.isAngry = true; m.anger = 0.9; },
  dizzyNow: (m, now) => { m.dizzyUntil = now + 1000; m.dizzyStartedAt = now - 500; },
  offWorkNow: (m, now) => { m.offWorkStartedAt = now - 100; m.offWorkUntil = now + 5000; },
  grooving: (m, now) => { m.musicActive = true; m.musicLastUpdateAt = now - 100; },
};

test('docking suppresses sleep, breaks, typing, mouse, calm, anger, dizziness, off-work and music', () => {
  const suppressed = ['asleep', 'isBreak', 'typing', 'mousing', 'calm', 'angry', 'dizzy', 'offWork', 'musicGrooving'];
  for (const [name, setup] of Object.entries(SITUATIONS)) {
    const { f } = scripted((m, now) => { setup(m, now); m.edgeDocked = true; m.dockEdge = 'left'; });
    for (const flag of suppressed) assert.equal(f[flag], false, `${name} while docked: ${flag}`);
    assert.equal(f.edgeDocked, true, `${name}: docked copied`);
  }
  const { m, f, now } = scripted((mm, t) => { SITUATIONS.typingNow(mm, t); mm.edgeDocked = true; });
  assert.equal(f.calm, false, 'docked is never calm');
  assert.equal(m.getHighLevelState(now), 'idle', 'a docked typing pet is idle');
});

test('each situation shows in its flag and its high-level state', () => {
  const rows = [
    ['asleep', 'asleep', 'sleeping'], ['onBreak', 'isBreak', 'break_reminder'], ['typingNow', 'typing', 'typing'],
    ['mousingNow', 'mousing', 'mouse'], ['angry', 'angry', 'idle'], ['dizzyNow', 'dizzy', 'dizzy'],
    ['offWorkNow', 'offWork', 'off_work'], ['grooving', 'musicGrooving', 'music_groove'],
  ];
  for (const [name, flag, state] of rows) {
    const { m, f, now } = scripted(SITUATIONS[name]);
    assert.equal(f[flag], true, `${name}: ${flag}`);
    assert.equal(f.calm, false, `${name}: not calm`);
    assert.equal(m.getHighLevelState(now), state, `${name}: high-level state`);
  }
  const { f: quiet } = scripted(() => {});
  assert.equal(quiet.calm, true, 'nothing going on is calm');
});

test('happiness survives sleep and breaks, yet a sleeping pet is reported sleeping', () => {
  for (const name of ['asleep', 'onBreak']) {
    const { m, f, now } = scripted((mm, t) => { SITUATIONS[name](mm, t); mm.happyUntil = t + 900; });
    assert.equal(f.happy, true, `${name}: happy`);
    if (name === 'asleep') assert.equal(m.getHighLevelState(now), 'sleeping', 'sleep is checked before petting');
    else assert.equal(m.getHighLevelState(now), 'petting', 'a happy pet on a break is petting');
  }
  const { f: dragged } = scripted((mm, t) => { mm.happyUntil = t + 900; mm.dragging = true; });
  assert.equal(dragged.happy, false, 'dragging hides happiness');
});

test('the order of the high-level states', () => {
  const rows = [
    ['dragging beats sleep', (m) => { m.dragging = true; m.mode = 'sleepy'; }, 'dragging'],
    ['sleep beats petting', (m) => { m.mode = 'sleepy'; m.pet = true; }, 'sleeping'],
    ['petting beats typing', (m, t) => { m.pet = true; m.lastKey = t - 5; }, 'petting'],
    ['typing beats dizzy', (m, t) => { SITUATIONS.dizzyNow(m, t); m.lastKey = t - 5; }, 'typing'],
    ['a recent pointer beats dizzy', (m, t) => { SITUATIONS.dizzyNow(m, t); m.lastMouse = t - 5; }, 'mouse'],
    ['off-work hides dizziness', (m, t) => { SITUATIONS.dizzyNow(m, t); SITUATIONS.offWorkNow(m, t); }, 'off_work'],
    ['off-work beats break', (m, t) => { SITUATIONS.offWorkNow(m, t); m.mode = 'break_reminder'; }, 'off_work'],
    ['break beats music', (m, t) => { SITUATIONS.grooving(m, t); m.mode = 'break_reminder'; }, 'break_reminder'],
  ];
  for (const [name, setup, want] of rows) {
    const { m, now } = scripted(setup);
    assert.equal(m.getHighLevelState(now), want, name);
  }
});

test('the mood, act and peripheral flags and what hides them', () => {
  const gentle = { petTemperaments: { cat: 'gentle' } };
  const feisty = { petTemperaments: { cat: 'feisty' } };
  const rows = [
    ['soothing while petted angry', {}, (m) => { m.pet = true; m.anger = 0.3; }, 'soothing', true],
    ['no soothing without anger', {}, (m) => { m.pet = true; }, 'soothing', false],
    ['soothing glow after a tap', {}, (m, t) => { m.sootheUntil = t + 100; m.anger = 0.1; }, 'soothing', true],
    ['star celebration', {}, (m, t) => { m.starCelebrateAt = t - 380; m.starCelebrateUntil = t + 380; }, 'starCelebrateProg', 0.5],
    ['no star while angry', {}, (m, t) => { m.starCelebrateUntil = t + 380; m.isAngry = true; }, 'starCelebrate', false],
    ['yawn progress', {}, (m, t) => { m.act = 'yawn'; m.actStartAt = t - 750; m.actUntil = t + 2250; }, 'yawnProg', 0.25],
    ['belly rub', {}, (m, t) => { m.act = 'belly_up'; m.bellyRubUntil = t + 100; }, 'bellyRub', true],
    ['no belly rub without the act', {}, (m, t) => { m.bellyRubUntil = t + 100; }, 'bellyRub', false],
    ['typing happiness for a gentle cat', gentle, (m, t) => { m.typingHappyUntil = t + 100; }, 'typingHappy', true],
    ['no typing happiness for a standard cat', {}, (m, t) => { m.typingHappyUntil = t + 100; }, 'typingHappy', false],
    ['snow shake', {}, (m, t) => { m.snowHead.shakeAt = t - 759; }, 'snowShake', true],
    ['snow shake over', {}, (m, t) => { m.snowHead.shakeAt = t - 760; }, 'snowShake', false],
    ['dizzy shake-off', {}, (m, t) => { m.dizzyClearShakeAt = t - 100; }, 'dizzyShake', true],
    ['snow shake wins over dizzy shake', {}, (m, t) => { m.dizzyClearShakeAt = t - 100; m.snowHead.shakeAt = t; }, 'dizzyShake', false],
    ['flip makes angry', feisty, (m, t) => { m.keyboardFlipUntil = t + 100; }, 'angry', true],
    ['a locked capybara never flips', { skin: 'zen_capybara' }, (m, t) => { m.keyboardFlipUntil = t + 100; }, 'keyboardFlipping', false],
    ['gamepad owns the paws', {}, (m) => { m.gamepad.active = true; m.tablet.active = true; }, 'tabletOwned', false],
    ['stick at 0.16 is not busy', {}, (m) => { m.gamepad.active = true; m.gamepad.lx = 0.16; }, 'gamepadBusy', false],
    ['stick past 0.16 is busy', {}, (m) => { m.gamepad.active = true; m.gamepad.lx = -0.17; }, 'gamepadBusy', true],
    ['trigger past 0.25 is busy', {}, (m) => { m.gamepad.active = true; m.gamepad.rt = 0.26; }, 'gamepadBusy', true],
    ['pad input 899 ms ago is busy', {}, (m, t) => { m.gamepad.active = true; m.gamepad.lastInputAt = t - 899; }, 'gamepadBusy', true],
    ['pen 1799 ms ago is busy', {}, (m, t) => { m.tablet.active = true; m.tablet.lastPenAt = t - 1799; }, 'tabletBusy', true],
    ['pen 1800 ms ago is not', {}, (m, t) => { m.tablet.active = true; m.tablet.lastPenAt = t - 1800; }, 'tabletBusy', false],
    ['enter nod', {}, (m, t) => { m.enterNodAt = t - 259; }, 'enterNod', true],
    ['post-burst sigh for the cat', {}, (m, t) => { m.postBurstSighAt = t - 1000; }, 'postBurstSigh', true],
    ['no sigh for the spider', { skin: 'ink_spider' }, (m, t) => { m.postBurstSighAt = t - 1000; }, 'postBurstSigh', false],
    ['curious on a break', {}, (m) => { m.mode = 'break_reminder'; }, 'curious', true],
    ['curious while carried calmly', {}, (m) => { m.dragging = true; }, 'curious', true],
    ['mouse focus from clicking', {}, (m, t) => { m.lastMouse = t - 10; m.clickRate = 3.2; }, 'mouseFocus', true],
    ['poke warning, cat only', { skin: 'golden_corgi' }, (m, t) => { m.pokeWarnUntil = t + 100; }, 'pokeWarn', false],
    ['poke play for a corgi', { skin: 'golden_corgi' }, (m, t) => { m.pokePlayUntil = t + 100; }, 'pokePlay', true],
    ['tail typing for an angry feisty cat', feisty, (m) => { m.postFlipTailTyping = true; m.isAngry = true; }, 'postFlipTailTyping', true],
    ['no tail typing for a standard cat', {}, (m) => { m.postFlipTailTyping = true; m.isAngry = true; }, 'postFlipTailTyping', false],
    ['off-work reminds first', {}, (m, t) => { m.offWorkStartedAt = t - 2499; m.offWorkUntil = t + 100; }, 'offWorkPhase', 'remind'],
    ['then celebrates', {}, (m, t) => { m.offWorkStartedAt = t - 2500; m.offWorkUntil = t + 100; }, 'offWorkPhase', 'celebrate'],
    ['music damped by typing', {}, (m, t) => { m.lastKey = t - 10; }, 'musicDamp', 0.25],
    ['sleep reason only while asleep', {}, (m) => { m.sleepReason = 'manual'; }, 'sleepReason', null],
  ];
  for (const [name, config, setup, flag, want] of rows) {
    const { m } = makeMachine(config);
    const now = 100000;
    setup(m, now);
    assert.equal(m.computeFlags(now)[flag], want, name);
  }
});

test('a typing burst ends in a sigh for the cat, corgi and hamster', () => {
  const rows = [
    ['cat at 5.5', 'liquid_black', 5.5, 1000, true],
    ['cat at 5', 'liquid_black', 5, 1000, false],
    ['corgi at 4.2', 'golden_corgi', 4.2, 1000, true],
    ['hamster after 2 s: no sigh, peak forgotten', 'golden_hamster', 6, 2000, false],
    ['spider never', 'ink_spider', 9, 1000, false],
  ];
  for (const [name, skin, peak, since, sighs] of rows) {
    const { m } = makeMachine({ skin });
    m.burstPeakRate = peak;
    m.lastKey = 50000 - since;
    m.tick(0.016, 50000);
    assert.equal(m.postBurstSighAt === 50000, sighs, `${name}: sigh`);
    if (sighs || since >= 2000) assert.equal(m.burstPeakRate, 0, `${name}: peak reset`);
  }
  const { m } = makeMachine();
  m.burstPeakRate = 6;
  m.lastKey = 49600;
  m.tick(0.016, 50000);
  assert.equal(m.burstPeakRate, 6, 'waits 480 ms after the last key');
});

test('the off-work celebration throws confetti at 4.5 per second', () => {
  setRandomSource(() => 0.05);
  const rows = [['celebrate, 20 ms', 2600, 0.02, true], ['celebrate, 10 ms', 2600, 0.01, false], ['remind', 1000, 0.05, false]];
  for (const [name, since, dt, want] of rows) {
    const { m } = makeMachine({ skin: 'golden_corgi' });
    setRandomSource(() => 0.05);
    m.offWorkStartedAt = 100000 - since;
    m.offWorkUntil = 110000;
    m.tick(dt, 100000);
    assert.equal(m.consumeParticles().some((p) => p.kind === 'confetti'), want, name);
  }
});

test('a held key keeps typing, hover and looking; after release they end 3000, 900 and 1000 ms later', () => {
  const { m } = makeMachine();
  m.down.set('KeyA', 'L');
  m.lastKey = 1000;
  for (const t of [1000, 20000, 600000]) {
    const f = m.computeFlags(t);
    assert.deepEqual([f.typing, f.hover, f.looking], [true, true, true], `held at ${t}`);
  }
  m.down.clear();
  m.lastKey = 700000;
  const rows = [[899, true, true, true], [900, true, false, true], [999, true, false, true], [1000, true, false, false],
    [2999, true, false, false], [3000, false, false, false]];
  for (const [after, typing, hover, looking] of rows) {
    const f = m.computeFlags(700000 + after);
    assert.deepEqual([f.typing, f.hover, f.looking], [typing, hover, looking], `${after} ms after release`);
  }
  m.down.set('KeyB', 'DND');
  assert.equal(m.computeFlags(800000).typing, false, 'a key held only for counting is not typing');
});

test('"mouse" lasts 2200 ms after a pointer move, also when a key came later', () => {
  const { m } = makeMachine();
  m.lastMouse = 10000;
  assert.equal(m.getHighLevelState(12199), 'mouse', 'within 2200 ms');
  assert.equal(m.getHighLevelState(12200), 'idle', 'at 2200 ms');
  m.gamepad.active = true; // keys go to the pad, so a later key is no typing
  m.lastKey = 10500;
  const f = m.computeFlags(11000);
  assert.equal(f.mousing, false, 'a later key ends mousing');
  assert.equal(m.getHighLevelState(11000), 'mouse', 'still reported as mouse');
});

test('the password peek shows 850 ms of every 4500 ms from 3200 ms after the shield', () => {
  const { m } = makeMachine();
  m.passwordShield = true;
  m.passwordShieldAt = 1000;
  const rows = [[0, false], [3199, false], [3200, true], [4049, true], [4050, false], [7699, false], [7700, true],
    [8549, true], [8550, false]];
  for (const [since, want] of rows) assert.equal(m.computeFlags(1000 + since).passwordPeek, want, `${since} ms`);
  m.reduceMotion = true;
  assert.equal(m.computeFlags(4200).passwordPeek, false, 'no peek with reduced motion');
  m.reduceMotion = false;
  m.mode = 'break_reminder';
  assert.equal(m.computeFlags(4200).passwordShield, false, 'a break lowers the shown shield');
});

test('held input keeps the pet awake; swipes and glides end with their time', () => {
  const rows = [
    ['a key held', (m) => { m.down.set('KeyA', 'DND'); }, true],
    ['a pad button pressed', (m) => { m.gamepad.active = true; m.gamepad.pressed.add('South'); }, true],
    ['a stick past 0.16', (m) => { m.gamepad.active = true; m.gamepad.ry = 0.2; }, true],
    ['a stick at 0.1', (m) => { m.gamepad.active = true; m.gamepad.ry = 0.1; }, false],
    ['a trigger of an inactive pad', (m) => { m.gamepad.rt = 1; }, false],
  ];
  for (const [name, setup, refreshed] of rows) {
    const { m } = makeMachine();
    setup(m);
    m.tick(0.016, 5000);
    assert.equal(m.lastInput === 5000, refreshed, name);
  }
  const { m } = makeMachine();
  for (const [i, code] of ['KeyQ', 'KeyW', 'KeyE'].entries()) m.swipeDetector.onKeyDown(code, 1000 + 100 * i, 'R');
  m.activeSwipe = { dir: 1, at: 1200 };
  assert.equal(m.computeFlags(1300).swipeDir, 1, 'swiping to the right');
  m.tick(0.016, 1399);
  assert.notEqual(m.activeSwipe, null, 'the swipe lingers 200 ms');
  m.tick(0.016, 1400);
  assert.equal(m.activeSwipe, null, 'then goes');
  m.paws.R.gliding = true;
  m.paws.R.glideUntil = 1500;
  m.tick(0.016, 1500);
  assert.equal(m.paws.R.gliding, true, 'gliding until its time');
  m.tick(0.016, 1501);
  assert.equal(m.paws.R.gliding, false, 'then not');
});

test('the tick decays the impulses at their rates', () => {
  const { m } = makeMachine();
  const rows = [['wigX', 5], ['wigY', 5], ['rate', 1.2], ['thump', 13], ['keyboardShock', 14], ['clickRate', 1.6],
    ['petStrokeEnergy', 4.5]];
  for (const [field] of rows) m[field] = 0.1;
  m.tick(0.1, 1000);
  for (const [field, k] of rows) {
    assert.ok(Math.abs(m[field] - 0.1 * Math.exp(-k * 0.1)) < 1e-12, `${field} decays at ${k}/s`);
  }
});

test('tickWith reads dt and now from its record and answers what tick answers', () => {
  const { m: byArgs } = makeMachine({}, 1000, 3);
  const { m: byRecord } = makeMachine({}, 1000, 3);
  // Steps of every kind the tick takes: ordinary, long, capped, zero, negative and not a number.
  const rows = [[0.016, 1016], [0.05, 1066], [0.4, 1466], [0, 1466], [-1, 1500], [NaN, 1600], [0.016, 5000], [2, 60000]];
  const step = { dt: 0.5, now: 0.5 };
  for (const [i, [dt, now]] of rows.entries()) {
    if (i === 2) for (const m of [byArgs, byRecord]) { m.down.set('KeyA', 'L'); m.lastKey = now; m.thump = 0.7; }
    if (i === 5) for (const m of [byArgs, byRecord]) m.down.clear();
    const a = { ...byArgs.tick(dt, now) };
    step.dt = dt;
    step.now = now;
    const b = { ...byRecord.tickWith(step) };
    assert.deepEqual(b, a, `flags after dt ${dt} at ${now}`);
    assert.equal(byRecord.thump, byArgs.thump, `decay after dt ${dt} at ${now}`);
  }
});

test('music switches off 1200 ms after its last update and the groove decays to 0', () => {
  const { m } = makeMachine();
  m.musicActive = true;
  m.musicEnergy = 1;
  m.musicLastUpdateAt = 0;
  let t = 0;
  let f;
  while (t < 1100) { t += 16; f = m.tick(0.016, t); }
  assert.equal(f.musicGrooving, true, 'grooving before 1200 ms');
  const raised = m.musicGroove;
  assert.ok(raised > 0.5, `groove rose to ${raised}`);
  const k = 1 - Math.exp(-7.5 * 0.016);
  assert.ok(raised < 1 && raised > 1 - Math.pow(1 - k, 69) - 1e-9, 'rises at 7.5/s');
  while (t < 1200) { t += 16; f = m.tick(0.016, t); }
  assert.equal(m.musicActive, false, 'off at 1200 ms');
  assert.equal(m.musicMode, 'idle', 'mode idle');
  assert.equal(f.musicGrooving, false, 'no groove flag');
  const before = m.musicGroove;
  m.tick(0.016, t + 16);
  assert.ok(Math.abs(m.musicGroove - before * Math.exp(-8.5 * 0.016)) < 1e-9, 'falls at 8.5/s');
  for (let i = 0; i < 200; i += 1) m.tick(0.016, t + 32 + i * 16);
  assert.equal(m.musicGroove, 0, 'groove snaps to 0');
});

test('music notes follow the pulse and the gaps', () => {
  const rows = [
    ['calm, no pulse: every 1300 ms', false, 0, [1300, 2600]],
    ['calm, strong pulse: every 720 ms', false, 0.9, [720, 1440, 2160]],
    ['typing, no pulse: every 2600 ms', true, 0, [2600]],
  ];
  for (const [name, typing, pulse, want] of rows) {
    const { m } = makeMachine();
    m.lastMusicNoteAt = 0;
    const notes = [];
    for (let t = 20; t <= 2700; t += 20) {
      m.musicActive = true;
      m.musicEnergy = 0.5;
      m.musicLastUpdateAt = t;
      m.musicBeatPulse = pulse;
      if (typing) m.lastKey = t;
      m.tick(0.02, t);
      for (const p of m.consumeParticles()) if (p.kind === 'music_note') notes.push([t, p.accent]);
    }
    assert.deepEqual(notes.map((n) => n[0]), want, name);
    if (pulse) assert.equal(notes[0][1], true, `${name}: accent`);
  }
});

test('the queues deliver the newest entries, in order, and empty', () => {
  const { m } = makeMachine();
  for (let i = 0; i < 40; i += 1) m._queueParticle('heart', { i });
  for (let i = 0; i < 70; i += 1) m._queueLandEvent({ code: `K${i}` });
  for (let i = 0; i < 70; i += 1) m._queueChipRelease(`K${i}`, i);
  m.tick(0.016, 1000);
  const particles = m.consumeParticles().filter((p) => p.i !== undefined);
  assert.equal(particles.length, 32, '32 particles');
  assert.equal(particles[0].i, 8, 'the oldest dropped');
  const lands = m.consumeLandEvents();
  assert.deepEqual([lands.length, lands[0].code, lands[63].code], [64, 'K6', 'K69'], 'land events');
  const chips = m.consumeChipReleases();
  assert.deepEqual([chips.length, chips[0].code, chips[0].at], [64, 'K6', 6], 'chip releases');
  assert.deepEqual([m.consumeParticles().length, m.consumeLandEvents().length], [0, 0], 'queues emptied');
});

test('the queues stay bounded while the pet is not drawn and no tick runs', () => {
  const { m } = makeMachine({ showMouseChips: true });
  m.setFishingSuspended(true, 1000);
  let t = 1000;
  for (let i = 0; i < 300; i += 1) {
    m.setInput(['KeyA', 'KeyK'], ['left'], {}, (t += 20));
    m.setInput([], [], {}, (t += 20));
  }
  for (let i = 0; i < 100; i += 1) m.petHeadTap(1, (t += 200));
  assert.deepEqual([m.pendingParticles.length, m.pendingLandEvents.length, m.pendingChipReleases.length], [32, 64, 64]);
  assert.equal(m.pendingChipReleases[63].at, t - 20000, 'the newest release kept');
});

test('timed states expire in the tick', () => {
  const { m, calls } = makeMachine();
  m.offWorkStartedAt = 0;
  m.offWorkUntil = 1000;
  m.tick(0.016, 1000);
  assert.equal(m.offWorkWaveOutUntil, 1800, 'the wave-out follows the main phase');
  let f = m.tick(0.016, 1400);
  assert.deepEqual([f.offWork, f.offWorkPhase, f.offWorkWaveProg], [true, 'wave', 0.5], 'wave-out half way');
  m.tick(0.016, 1800);
  assert.equal(m.isOffWorkActive(1800), false, 'celebration over');
  assert.equal(calls.onStateChange.length, 2, 'state emitted at both ends');

  m.fileRecycle.phase = 'reject';
  m.fileRecycle.startedAt = 2000;
  m.fileRecycle.until = 2820;
  f = m.tick(0.016, 2410);
  assert.deepEqual([f.recycle.active, f.recycle.phase, f.recycle.progress], [true, 'reject', 0.5], 'reject half way');
  f = m.tick(0.016, 2820);
  assert.equal(m.fileRecycle.phase, null, 'the drop phase ends at its time');
  assert.equal(f.recycle, T.IDLE_RECYCLE_SNAPSHOT, 'the idle record');

  m.mode = 'break_reminder';
  m.breakEnteredAt = 3000;
  m.waterElapsedSec = 99;
  m.tick(0.016, 122999);
  assert.equal(m.mode, 'break_reminder', 'still reminding before 120 s');
  m.tick(0.016, 123000);
  assert.deepEqual([m.mode, m.waterElapsedSec], ['awake', 0], 'the reminder ends itself at 120 s');
});

test('a hover phase ramps over 420 ms and hides for a manual sleeper', () => {
  const { m } = makeMachine();
  Object.assign(m.fileRecycle, { phase: 'hover', startedAt: 1000, until: 0 });
  assert.equal(m.computeFlags(1210).recycle.progress, 0.5, 'ramp');
  assert.equal(m.computeFlags(9000).recycle.active, true, 'hover does not expire');
  m.mode = 'sleepy';
  m.manualSleep = true;
  assert.equal(m.computeFlags(9000).recycle.active, false, 'a manual sleeper ignores a hover');
  m.fileRecycle.phase = 'consume';
  assert.equal(m.computeFlags(9000).recycle.active, true, 'but eats the file');
});

test('paws take the key, mouse, lick, up and rest modes', () => {
  const rows = [
    ['just struck', (m, t) => { m.paws.L.tapAt = t - 50; m.paws.L.landed = false; }, 'key', 'rest'],
    ['within the dwell', (m, t) => { m.paws.R.tapAt = t - 180; m.lastKey = t - 180; }, 'up', 'key'],
    ['held', (m, t) => { m.paws.L.held = 1; m.paws.L.tapAt = t - 5000; m.down.set('KeyJ', 'L'); }, 'key', 'up'],
    ['mouse paw on the mouse', (m, t) => { m.lastMouse = t - 100; }, 'mouse', 'rest'],
    ['licking', (m) => { m.act = 'lick'; m.lickSide = 'R'; }, 'rest', 'lick'],
    ['hovering after typing', (m, t) => { m.lastKey = t - 500; }, 'up', 'up'],
  ];
  for (const [name, setup, wantL, wantR] of rows) {
    const { m } = makeMachine();
    const now = 50000;
    setup(m, now);
    m.tick(0.016, now);
    assert.deepEqual([m.paws.L.mode, m.paws.R.mode], [wantL, wantR], name);
  }
  const { m } = makeMachine();
  m.paws.L.tapAt = 1000;
  m.paws.L.landed = false;
  m.tick(0.016, 1075);
  assert.equal(m.paws.L.landed, false, 'not landed before 76 ms');
  m.tick(0.016, 1076);
  assert.equal(m.paws.L.landed, true, 'lands at 76 ms');
});

test('blinks come 2600 to 5600 ms apart and not in the still studio', () => {
  const { m } = makeMachine();
  m.tick(0.016, 2499);
  assert.equal(m.blinkUntil, 0, 'no blink before 2500 ms');
  m.tick(0.016, 2500);
  assert.equal(m.blinkUntil, 2630, 'blink of 130 ms');
  const gap = m.blinkAt - 2500;
  assert.ok(gap >= 2600 && gap < 5600, `gap ${gap}`);
  const { m: still } = makeMachine({ studioStillMode: true });
  still.tick(0.016, 9000);
  assert.equal(still.blinkUntil, 0, 'still studio');
});

test('calm time counts from the last busy frame', () => {
  const { m } = makeMachine();
  m.lastKey = 1000;
  m.tick(0.016, 3999);
  assert.equal(m._calmMs, 0, 'typing is not calm');
  m.tick(0.016, 4000);
  assert.equal(m._calmMs, 1, 'calm from the last busy frame');
  m.tick(0.016, 9000);
  assert.equal(m._calmMs, 5001, 'calm grows');
});

test('a long pat rolls the cat onto its back; other species and an angry cat do not', () => {
  const rows = [
    ['cat', {}, (m) => {}, true],
    ['angry cat', {}, (m) => { m.anger = 0.2; }, false],
    ['corgi', { skin: 'golden_corgi' }, () => {}, false],
    ['reduced motion', { reduceMotion: true }, () => {}, false],
  ];
  for (const [name, config, setup, want] of rows) {
    const { m } = makeMachine(config);
    m.pet = true;
    m.petStartAt = 1000;
    m.happyUntil = 1e15;
    setup(m);
    m.tick(0.016, 2599);
    assert.equal(m.act === 'belly_up', false, `${name}: not before 1600 ms`);
    m.tick(0.016, 2600);
    assert.equal(m.act === 'belly_up', want, `${name}: belly-up`);
    assert.equal(m.pet, !want, `${name}: petting ends with the belly-up`);
  }
});

test('petting and sleep puff hearts and zzz with their per-second chances', () => {
  // With the random draw fixed at 0.05, a particle comes exactly when its chance for the step exceeds 0.05.
  const rows = [
    ['asleep, 1.15/s over 50 ms', (m) => { m.mode = 'sleepy'; }, 0.05, 'zzz', true],
    ['asleep, 1.15/s over 40 ms', (m) => { m.mode = 'sleepy'; }, 0.04, 'zzz', false],
    ['petting, 3/s over 20 ms', (m) => { m.pet = true; }, 0.02, 'heart', true],
    ['petting, 3/s over 15 ms', (m) => { m.pet = true; }, 0.015, 'heart', false],
    ['stroked, 3 + 2.4/s over 10 ms', (m) => { m.pet = true; m.petStrokeEnergy = 1; }, 0.01, 'heart', true],
    ['awake and alone', () => {}, 0.2, 'zzz', false],
  ];
  for (const [name, setup, dt, kind, want] of rows) {
    const { m } = makeMachine({ skin: 'golden_corgi' });
    setup(m);
    setRandomSource(() => 0.05);
    m.tick(dt, 1000);
    const got = m.consumeParticles().some((p) => p.kind === kind);
    assert.equal(got, want, name);
  }
});

test('setSnowEnvironment takes well-typed values, clamps them and mirrors them', () => {
  const { m } = makeMachine();
  m.setSnowEnvironment({ active: true, intensity: 400, wind: -300, accumulate: false, lowPower: true, paused: false });
  assert.deepEqual({ ...m.snowEnv }, { active: true, intensity: 100, wind: -100, accumulate: false, lowPower: true, paused: false });
  m.setSnowEnvironment({ active: 'yes', intensity: 'a lot', wind: Number.NaN, accumulate: 1 });
  assert.deepEqual([m.snowEnv.active, m.snowEnv.intensity, m.snowEnv.wind, m.snowEnv.accumulate],
    [true, 100, -100, false], 'wrong types are ignored');
  m.setSnowEnvironment({ intensity: 2 });
  assert.equal(m.snowEnv.intensity, 10, 'low clamp');
  assert.deepEqual([m.snowHead.snowActive, m.snowHead.intensity, m.snowHead.wind, m.snowHead.lowPower],
    [true, 10, -100, true], 'mirrored into the head snow');
  m.edgeDocked = true;
  m.setSnowEnvironment({});
  assert.equal(m.snowHead.snowPaused, true, 'docked pauses the head snow');
});

function snowyMachine(config = {}) {
  const made = makeMachine(config);
  made.m.setSnowEnvironment({ active: true });
  made.m.snowHead.zones.head = 0.1;
  made.m.snowHead.level = 0.1;
  return made;
}

test('an act waits 380 ms behind a shake when snow lies on the head', () => {
  const { m } = snowyMachine();
  const ran = [];
  const deferred = m._deferBehindSnowShake('idle_act:stretch', (t) => ran.push(t), 1000);
  assert.equal(deferred, true, 'deferred');
  assert.equal(m.snowHead.level, 0, 'shaken off');
  assert.equal(m.snowHead.lastShakeReason, 'pre_action', 'reason');
  assert.equal(m.getSnowHeadSnapshot().burstSeq, 1, 'the shake is published');
  m.tick(0.016, 1000 + HEAD_SNOW_PRE_ACTION_DELAY_MS - 1);
  assert.deepEqual(ran, [], 'not yet');
  m.tick(0.016, 1380);
  assert.deepEqual(ran, [1380], 'runs at 380 ms');
  assert.equal(m._pendingSnowAction, null, 'and is gone');

  const rows = [
    ['too little snow', (mm) => { mm.snowHead.zones.head = 0.07; mm.snowHead.level = 0.07; }],
    ['snow off', (mm) => { mm.snowEnv.active = false; }],
    ['docked', (mm) => { mm.edgeDocked = true; }],
    ['in a minigame', (mm) => { mm.fishingSuspended = true; }],
    ['reduced motion', (mm) => { mm.reduceMotion = true; }],
  ];
  for (const [name, setup] of rows) {
    const { m: other } = snowyMachine();
    setup(other);
    assert.equal(other._deferBehindSnowShake('x', () => {}, 1000), false, `${name}: runs at once`);
    assert.equal(other._pendingSnowAction, null, `${name}: nothing pending`);
    if (name === 'reduced motion') assert.equal(other.snowHead.level, 0, 'reduced motion flings the snow off');
  }
});

test('a pending snow action is dropped by a dock, and by input when so marked', () => {
  const rows = [
    ['docked', false, (m) => { m.edgeDocked = true; }, false],
    ['key down, cancel on input', true, (m) => { m.down.set('KeyA', 'L'); }, false],
    ['key down, kept', false, (m) => { m.down.set('KeyA', 'L'); }, true],
    ['dragged, cancel on input', true, (m) => { m.dragging = true; }, false],
  ];
  for (const [name, cancelOnInput, setup, runs] of rows) {
    const { m } = snowyMachine();
    let ran = false;
    m._deferBehindSnowShake('k', () => { ran = true; }, 1000, { cancelOnInput });
    setup(m);
    m.tick(0.016, 1100);
    m.tick(0.016, 1400);
    assert.equal(ran, runs, name);
  }
  const { m } = snowyMachine();
  m._deferBehindSnowShake('k', () => {}, 1000, { cancelOnInput: false });
  assert.equal(m._dropPendingSnowAction(true), false, 'input keeps an unmarked action');
  assert.equal(m._dropPendingSnowAction(), true, 'sleep drops any');
});

test('clearing, brushing and resetting the head snow', () => {
  const { m, calls } = snowyMachine();
  m.snowHead.zones.head = 0.5;
  assert.equal(m._brushHeadSnowByPat(1000), true, 'a pat brushes 0.5 off');
  assert.deepEqual(calls.onPetSnowShake, [{ reason: 'pet', userInitiated: true, strength: 0.5 }], 'announced');
  assert.equal(m._brushHeadSnowByPat(3000), false, 'nothing left to brush');
  m.snowHead.zones.keyboard = 0.3;
  assert.equal(m.clearHeadSnow(5000), true, 'clear');
  assert.equal(calls.onPetSnowShake[1].reason, 'clear', 'clear announced');
  assert.equal(m.clearHeadSnow(6000), false, 'nothing to clear');
  assert.equal(calls.onPetSnowShake.length, 2, 'no announcement for nothing');
  m.snowHead.zones.head = 0.9;
  m.snowHead.zones.shoulderL = 0.9;
  m.resetHeadSnowForSpeciesSwitch();
  const snap = m.getSnowHeadSnapshot();
  assert.deepEqual([snap.zones.head, snap.zones.shoulderL, snap.level], [0.14, 0.1, 0.14], 'a trace stays');
});

test('snow that the user shakes off in the tick is announced', () => {
  const { m, calls } = makeMachine();
  m.setSnowEnvironment({ active: true });
  m.snowHead.zones.head = 0.5;
  m.dragging = true;
  m.tick(0.016, 5000);
  assert.deepEqual(calls.onPetSnowShake, [{ reason: 'drag', userInitiated: true, strength: 0.5 }]);
  const f = m.tick(0.016, 5100);
  assert.equal(f.snowHead.burstSeq, 1, 'the flags carry the snapshot');
  assert.equal(f.snowShakeAt, 5000, 'shake time copied');
});

test('snow piles up while calm and pauses during a clearing act', () => {
  const { m } = makeMachine();
  m.setSnowEnvironment({ active: true, intensity: 100 });
  for (let t = 16; t <= 10000; t += 16) m.tick(0.016, t);
  const piled = m.snowHead.level;
  assert.ok(piled > 0.2, `snow piled to ${piled}`);
  m.act = 'stretch';
  m.tick(0.016, 10016);
  assert.ok(m.snowHead.level < piled, 'a stretch melts rather than piles');
  m.act = 'lookL';
  const before = m.snowHead.level;
  m.tick(0.016, 10032);
  assert.ok(m.snowHead.level > before, 'a glance keeps piling');
});

test('dispose stops the hold timer', () => {
  const { m } = makeMachine();
  let fired = false;
  m._holdTimer = setTimeout(() => { fired = true; }, 5);
  m.tick(0.016, 100);
  assert.equal(readActiveSnowHead(), m._snowSnapshot, 'the tick publishes the head snow');
  m.dispose();
  assert.equal(m._holdTimer, null, 'cleared');
  assert.equal(readActiveSnowHead(), null, 'no longer published');
  return new Promise((resolve) => setTimeout(() => { assert.equal(fired, false, 'never fired'); resolve(); }, 20));
});

test('state emission carries the counters and the rounded anger', () => {
  const { m, calls } = makeMachine();
  m.anger = 0.456;
  m.todayKeystrokes = 12;
  m._emitState();
  const s = calls.onStateChange[0];
  assert.deepEqual([s.mode, s.anger, s.todayKeystrokes, s.pomoTotalSec, s.isPetting], ['awake', 46, 12, 1500, false]);
});

test('bad times and steps read the clock and do nothing wild', () => {
  const { m } = makeMachine();
  m.wigX = 0.1;
  const f = m.tick(Number.NaN, undefined);
  assert.equal(m.wigX, 0.1, 'no step for a NaN dt');
  assert.equal(typeof f.calm, 'boolean', 'flags still built');
  m.tick(-1, 500);
  assert.equal(m.wigX, 0.1, 'no step for a negative dt');
});

test('options given as null count as none, and odd paws strike nothing', () => {
  const calls = [
    ['wake', (m) => m.wake(2000, null), (m) => m.mode === 'awake'],
    ['enterSleep', (m) => m.enterSleep(2000, null), (m) => m.mode === 'sleepy' && !m.manualSleep],
    ['triggerOffWorkCelebration', (m) => m.triggerOffWorkCelebration(2000, null), (m) => m.offWorkUntil > 2000],
    ['triggerDaydreamBubble', (m) => m.triggerDaydreamBubble(2000, null), (m) => m.daydream.phase === 'idle'],
    ['strike', (m) => m.strike('L', { code: 'KeyK' }, 2000, null, null), (m) => m.paws.L.strikeSeq === 1],
  ];
  for (const [name, run, holds] of calls) {
    const { m } = makeMachine({}, 1000);
    if (name === 'wake') m.enterSleep(1000);
    assert.doesNotThrow(() => run(m), name);
    assert.ok(holds(m), `${name} took its defaults`);
  }
  const { m } = makeMachine({}, 1000);
  for (const side of ['toString', 'constructor', 'X', 7, null]) {
    assert.doesNotThrow(() => m.strike(side, { code: 'KeyK' }, 2000), `strike ${String(side)}`);
    assert.doesNotThrow(() => m.land(side, 2000), `land ${String(side)}`);
  }
  assert.equal(Object.hasOwn(Object.prototype.toString, 'landed'), false, 'no paw made of a prototype function');
  assert.deepEqual([m.paws.L.strikeSeq, m.paws.R.strikeSeq, m.pendingLandEvents.length], [0, 0, 0]);
});

function withStorage(items, run, { failWrites = false } = {}) {
  const store = new Map(Object.entries(items));
  const fake = {
    getItem: (k) => (store.has(k) ? store.get(k) : null),
    setItem: (k, v) => {
      if (failWrites) throw new Error('QuotaExceededError');
      store.set(k, String(v));
    },
  };
  const had = Object.getOwnPropertyDescriptor(globalThis, 'localStorage');
  Object.defineProperty(globalThis, 'localStorage', { value: fake, configurable: true, writable: true });
  try {
    return run(store);
  } finally {
    if (had) Object.defineProperty(globalThis, 'localStorage', had);
    else delete globalThis.localStorage;
  }
}

test('the day\'s focus count is read from storage, the legacy key as a fall-back', () => {
  const day = new Date(2026, 11, 21, 9, 30);
  const today = T.todayKey(day);
  assert.equal(today, '2026-12-21', 'date key');
  const rec = (date, count) => JSON.stringify({ date, count });
  const rows = [
    ['current key', { pawvella_pomo_stats_v1: rec(today, 3) }, 3],
    ['legacy key', { tovalynx_pomo_stats_v1: rec(today, 2) }, 2],
    ['current key wins', { pawvella_pomo_stats_v1: rec(today, 4), tovalynx_pomo_stats_v1: rec(today, 9) }, 4],
    ['another day', { pawvella_pomo_stats_v1: rec('2026-12-20', 5) }, 0],
    ['negative count', { pawvella_pomo_stats_v1: rec(today, -2) }, 0],
    ['not JSON', { pawvella_pomo_stats_v1: '{count' }, 0],
    ['not a record', { pawvella_pomo_stats_v1: '7' }, 0],
    ['nothing stored', {}, 0],
  ];
  for (const [name, items, want] of rows) assert.equal(withStorage(items, () => T.loadTodayPomodoros(day)), want, name);
  assert.equal(T.loadTodayPomodoros(day), 0, 'no storage at all');

  withStorage({}, (store) => {
    T.saveTodayPomodoros(6, day);
    assert.deepEqual(JSON.parse(store.get(T.POMO_STATS_KEY)), { date: today, count: 6 }, 'saved under the current key');
    assert.equal(T.loadTodayPomodoros(day), 6, 'read back');
  });
  withStorage({}, () => assert.doesNotThrow(() => T.saveTodayPomodoros(1, day), 'a full store is ignored'), { failWrites: true });
  const now = new Date();
  const count = withStorage({ pawvella_pomo_stats_v1: rec(T.todayKey(now), 5) }, () => makeMachine().m.todayPomodoros);
  assert.equal(count, 5, 'a new machine starts from the stored count');
});
