// Gamepad and tablet input of the state machine, and the daydream bubble's phases and cooldowns.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeMachine, runFrames } from './restFixture.mjs';
import { setRandomSource } from '../../../../frontend-dist/src/engine/random.js?v=1';
import { getGamepadButtonMeta } from '../../../../frontend-dist/src/engine/gamepadController.js?v=1';
import {
  pickRandomDaydreamItem, getDaydreamItemsForSpecies, getDaydreamItemById,
} from '../../../../frontend-dist/src/engine/daydreamBubble.js?v=1';
import { DAYDREAM_BLOCKING_BODY_ACTS } from '../../../../frontend-dist/src/engine/state/peripheralsAndDaydream.js?v=1';

const padMachine = (config = {}) => {
  const made = makeMachine({ showGamepadChips: true, ...config }, 1000);
  made.m.setGamepadActive(true, 1000);
  return made;
};

test('button vocabulary: sides and desk targets', () => {
  const rows = [['South', 'R', 'btn_south', false], ['DPadUp', 'L', 'dpad_up', false], ['LT', 'L', 'lt', true],
    ['RT', 'R', 'rt', true], ['L3', 'L', 'lstick', false], ['Start', 'R', 'start', false], ['Select', 'L', 'select', false]];
  for (const [id, side, target, isTrigger] of rows) {
    const meta = getGamepadButtonMeta(id);
    assert.deepEqual([meta.side, meta.target, meta.isTrigger], [side, target, isTrigger], id);
  }
  assert.equal(getGamepadButtonMeta('Turbo'), null);
  assert.equal(getGamepadButtonMeta('toString'), null, 'no inherited names');
});

test('a left-side button is pressed by the right paw and shows its chip', () => {
  const { m, calls } = padMachine();
  assert.equal(m.gamepadButtonDown({ button: 'DPadUp', label: '↑' }, 1100), true);
  const paw = m.paws.R;
  assert.deepEqual([paw.held, paw.mode, paw.landed, paw.target.code, paw.target.gamepadTarget], [1, 'key', true, 'GP_DPadUp', 'dpad_up']);
  assert.deepEqual(m.pendingLandEvents.at(-1), { side: 'R', code: 'GP_DPadUp', label: '↑', at: 1100, fromGamepad: true });
  assert.deepEqual(calls.onKeyActivity.at(-1), { code: 'GP_DPadUp', label: '↑', side: 'R', fromGamepad: true, todayKeystrokes: 1 });
  assert.deepEqual([m.gamepad.leftTapTarget, m.gamepad.leftTapAt, m.lastSide], ['dpad_up', 1100, 'R']);
  assert.ok(m.gamepad.pressed.has('DPadUp'));
  m.gamepadButtonUp({ button: 'DPadUp' }, 1200);
  assert.equal(paw.held, 0);
  assert.deepEqual(m.pendingChipReleases.at(-1), { code: 'GP_DPadUp', at: 1200 });
  const { m: noChips } = padMachine({ showGamepadChips: false });
  noChips.gamepadButtonDown({ button: 'South', label: 'A' }, 1100);
  assert.equal(noChips.pendingLandEvents.length, 0, 'chips switched off');
});

test('private presses name no button and join no pressed set', () => {
  for (const [name, config, event] of [
    ['password shield', {}, { button: 'West', label: 'X' }],
    ['privacy mode', { privacyMode: true }, { button: 'West', label: 'X' }],
    ['the event itself', {}, { button: 'West', label: 'X', privacy: true }],
  ]) {
    const { m, calls } = padMachine(config);
    if (name === 'password shield') m.setPasswordShield(true, 1000);
    m.gamepadButtonDown(event, 1100);
    const activity = calls.onKeyActivity.at(-1);
    assert.deepEqual([activity.code, activity.label, activity.side], ['GP_PRIV_R', '', 'L'], name);
    assert.equal(m.gamepad.pressed.size, 0, `${name}: not in the pressed set`);
    assert.equal(m.pendingLandEvents.length, 0, `${name}: no chip`);
    assert.equal(m.gamepad.rightTapTarget, 'btn_south', `${name}: private target`);
  }
});

test('releasing one of two right-side buttons keeps the paw down', () => {
  const { m } = padMachine();
  m.gamepadButtonDown({ button: 'South' }, 1100);
  m.gamepadButtonDown({ button: 'East' }, 1150);
  m.gamepadButtonUp({ button: 'South' }, 1200);
  assert.equal(m.paws.L.held, 1, 'East still down');
  m.gamepadButtonUp({ button: 'East' }, 1300);
  assert.equal(m.paws.L.held, 0);
  m.gamepadButtonDown({ button: 'North' }, 1400);
  m.clearGamepadInputs(1500);
  assert.deepEqual([m.gamepad.pressed.size, m.paws.L.held], [0, 0], 'cleared');
  assert.equal(m.pendingChipReleases.at(-1).code, 'GP_North');
});

test('buttons while docked only count; manual sleep ignores them; a break is acknowledged', () => {
  const { m, calls } = padMachine();
  m.setEdgeDock('left', 1000);
  m.gamepadButtonDown({ button: 'South', label: 'A' }, 1100);
  assert.deepEqual(calls.onKeyActivity.at(-1),
    { code: 'GP_South', label: '', side: 'R', fromGamepad: true, silentDnd: true, todayKeystrokes: 1 });
  assert.equal(m.paws.L.held, 0, 'no paw while docked');
  m.setEdgeDock(null, 1200);
  m.enterSleep(1200, { manual: true });
  assert.equal(m.gamepadButtonDown({ button: 'South' }, 1300), false, 'manual sleep');
  assert.equal(m.mode, 'sleepy');
  m.toggleSleep(1400);
  m.triggerBreakReminder(1500, true);
  m.gamepadButtonDown({ button: 'South' }, 1600);
  assert.equal(m.mode, 'awake', 'the button acknowledged the break');
  const { m: show } = padMachine({ showcaseMode: true });
  assert.equal(show.gamepadButtonDown({ button: 'South' }, 1100), false, 'showcase');
});

test('sticks: 0.2 changes nothing, 0.22 wakes an automatic sleep but not a manual one', () => {
  for (const [name, level, manual, awake] of [['0.2', 0.2, false, false], ['0.22', 0.22, false, true],
    ['0.22 manual', 0.22, true, false], ['trigger 0.3', 0.3, false, true]]) {
    const { m } = padMachine();
    m.enterSleep(1000, { manual });
    const axes = name.startsWith('trigger') ? { rt: level } : { lx: -level };
    m.gamepadAxis(axes, 2000);
    assert.equal(m.mode === 'awake', awake, name);
  }
  const { m } = padMachine();
  m.gamepadAxis({ lx: -4, ly: 0.5, lt: -1, rt: 7, layout: 'playstation' }, 1100);
  assert.deepEqual([m.gamepad.lx, m.gamepad.ly, m.gamepad.lt, m.gamepad.rt, m.gamepad.layout], [-1, 0.5, 0, 1, 'playstation']);
  assert.equal(m.gamepad.lastInputAt, 1100);
  m.setGamepadActive(false, 1200);
  assert.deepEqual([m.gamepad.lx, m.gamepad.rt], [0, 0], 'turning off clears the sticks');
});

test('tablet: the pen moves, presses and wakes, and turning off lifts it', () => {
  const { m } = makeMachine({}, 1000);
  assert.equal(m.setTabletActive(true, 1000), true);
  assert.equal(m.setTabletActive(true, 1000), false, 'only a change');
  m.tabletPenMove({ nx: 3, ny: -0.5, pressure: 4, hardwareDetected: true }, 1100);
  assert.deepEqual([m.tablet.nx, m.tablet.ny, m.tablet.pressure, m.tablet.hardwareDetected], [1, -0.5, 1, true]);
  m.tabletPenMove({ nx: 0, hardwareDetected: false }, 1150);
  assert.equal(m.tablet.hardwareDetected, true, 'detection is sticky');
  m.tabletPenDown({ nx: 0.1, ny: 0.2 }, 1200);
  assert.deepEqual([m.tablet.penDown, m.tablet.pressure], [true, 0.78], 'default pressure');
  m.tabletPenDown({ pressure: 0.01 }, 1250);
  assert.equal(m.tablet.pressure, 0.2, 'pressure floor');
  assert.equal(m.computeFlags(1300).tabletBusy, true);
  m.tabletPenUp({ nx: 0.3, ny: 0.3 }, 1400);
  assert.deepEqual([m.tablet.penDown, m.tablet.pressure, m.tablet.nx], [false, 0, 0.3]);
  assert.equal(m.computeFlags(3300).tabletBusy, false, 'idle 1.8 s after the pen');
  m.tabletPenDown({}, 1500);
  m.setTabletActive(false, 1600);
  assert.deepEqual([m.tablet.penDown, m.tablet.pressure, m.tablet.expressKeyHeld], [false, 0, false]);

  for (const [manual, wakes] of [[false, true], [true, false]]) {
    const { m: sleeper } = makeMachine({}, 1000);
    sleeper.enterSleep(1000, { manual });
    sleeper.tabletPenDown({ isTablet: true }, 2000);
    assert.equal(sleeper.mode === 'awake', wakes, `pen on a ${manual ? 'manual' : 'automatic'} sleep`);
  }
});

test('daydream items never repeat back to back', () => {
  for (const species of ['cat', 'sheep', 'frog']) {
    let last = null;
    for (let i = 0; i < 40; i += 1) {
      const item = pickRandomDaydreamItem(species, last);
      assert.notEqual(item.id, last, `${species} repeat`);
      last = item.id;
    }
  }
  assert.equal(getDaydreamItemsForSpecies('dragon'), getDaydreamItemsForSpecies('cat'), 'unknown species');
  assert.equal(getDaydreamItemById('corgi', 'nope').id, 'bone', 'unknown id gives the first');
  assert.equal(pickRandomDaydreamItem('cat', null, () => 0.999).id, 'catnip');
  assert.ok(DAYDREAM_BLOCKING_BODY_ACTS.has('belly_up') && !DAYDREAM_BLOCKING_BODY_ACTS.has('tilt'));
});

const dreamy = (extra = {}) => makeMachine({ daydreamBubbleEnabled: true, ...extra }, 1000);

test('a calm pet starts daydreaming after its calm trigger time', () => {
  const { m } = dreamy();
  m.nextAct = 1e12;
  const trigger = m.daydream.calmTriggerMs;
  let t = runFrames(m, 1000, 1000 + trigger - 100);
  assert.equal(m.daydream.phase, 'idle', 'not before the calm time');
  t = runFrames(m, t, 1000 + trigger + 100);
  assert.equal(m.daydream.phase, 'showing');
  const flags = m.computeFlags(t + 400);
  assert.deepEqual([flags.daydreamActive, flags.daydreamSide, flags.daydreamDreamBlend], [true, 'right', 1]);
  assert.ok(getDaydreamItemsForSpecies('cat').some((i) => i.id === m.daydream.itemId), 'a cat item');
  const length = m.daydream.expiresAt - m.daydream.startedAt;
  assert.ok(length >= 10000 && length < 14000, `shows ${length} ms`);
  t = runFrames(m, t, m.daydream.expiresAt + 20);
  assert.equal(m.daydream.phase, 'fading', 'fades when it expires');
  runFrames(m, t, t + 400);
  assert.equal(m.daydream.phase, 'idle');
  assert.ok(m.daydream.nextEligibleAt > t, 'a full daydream sets a cooldown');
});

// The cooldown starts once half the shortest daydream (5 s) was shown: cases on either side of 5 s and of
// half the longest (7 s), the likely wrong reading.
test('a daydream dismissed before 5 s sets no cooldown; one dismissed after it waits 25 to 45 s', () => {
  for (const [after, cools] of [[3000, false], [4900, false], [5100, true], [6900, true], [7100, true]]) {
    const { m } = dreamy();
    setRandomSource(() => 0.5);
    m.triggerDaydreamBubble(1000, { force: true });
    let t = runFrames(m, 1000, 1000 + after);
    m.keyDown('KeyA', 'a', t);
    t = runFrames(m, t, t + 32);
    assert.equal(m.daydream.phase, 'fading', `typing dismisses after ${after} ms`);
    const wait = m.daydream.nextEligibleAt - t;
    if (cools) assert.ok(wait >= 25000 - 32 && wait <= 45000, `cooldown ${wait}`);
    else assert.equal(m.daydream.nextEligibleAt, 0, 'no cooldown');
  }
});

test('no daydream while a focus timer runs or music detection is on, even when forced', () => {
  const blocks = [
    ['focus timer', (m) => m.startPomodoro(25, 5, 1000)],
    ['music rhythm detection', (m) => m.updateConfig({ musicRhythmEnabled: true })],
    ['docked', (m) => m.setEdgeDock('left', 1000)],
    ['asleep', (m) => m.enterSleep(1000)],
    ['minigame in front', (m) => m.setFishingSuspended(true, 1000)],
  ];
  for (const [name, block] of blocks) {
    const { m } = dreamy();
    block(m);
    assert.equal(m.triggerDaydreamBubble(1100, { force: true }), false, name);
    assert.equal(m.daydream.phase, 'idle', name);
  }
  const { m } = dreamy();
  m.keyDown('KeyA', 'a', 1000);
  assert.equal(m.triggerDaydreamBubble(1000), false, 'typing: suppressed without force');
  m.keyUp('KeyA', 1000);
  assert.equal(m.triggerDaydreamBubble(1000, { force: true, itemId: 'yarn_ball' }), true);
  assert.equal(m.daydream.itemId, 'yarn_ball');
  m.startPomodoro(25, 5, 1100);
  runFrames(m, 1100, 1200);
  assert.equal(m.daydream.phase, 'idle', 'a timer ends a showing bubble at once');
});

test('popping, dismissing and resetting the bubble', () => {
  const { m, calls } = dreamy({ starBadgePosition: 'top_right' });
  m.triggerDaydreamBubble(1000, { force: true, itemId: 'catnip' });
  m.triggerIdleAct('tilt', 1000, 'idle');
  assert.equal(m.popDaydreamBubble(2000), true);
  assert.deepEqual(calls.onDaydreamPop, [{ species: 'cat', itemId: 'catnip', side: 'left' }]);
  assert.equal(m.act, null, 'an idle act ends');
  assert.equal(m.lastInput, 2000);
  assert.ok(m.daydream.nextEligibleAt >= 2000 + 25000, 'cooldown after a pop');
  assert.equal(m.popDaydreamBubble(2100), false, 'only a showing bubble pops');
  const flags = m.computeFlags(2750);
  assert.deepEqual([flags.daydreamPopActive, flags.daydreamPopProg, flags.daydreamPopSide], [true, 0.5, 'left']);
  runFrames(m, 2000, 3600);
  assert.equal(m.daydream.phase, 'idle', 'the pop reaction lasts 1500 ms');

  m.triggerDaydreamBubble(4000, { force: true });
  assert.equal(m.dismissDaydreamBubble(4100), true);
  assert.equal(m.daydream.phase, 'fading');
  assert.equal(m.daydream.expiresAt, 4100 + 320);
  assert.equal(m.dismissDaydreamBubble(4200, true), true);
  assert.equal(m.daydream.phase, 'idle');
  assert.equal(m.dismissDaydreamBubble(4300), false, 'nothing to dismiss');
  m.daydream.nextEligibleAt = 99999;
  m.resetDaydream(5000);
  assert.deepEqual([m.daydream.phase, m.daydream.nextEligibleAt, m.daydream.itemId], ['idle', 0, null]);
});

test('hard blocks without flags read the record', () => {
  const rows = [
    ['angry', (m) => { m.isAngry = true; }],
    ['dragged', (m) => m.setDragging(true, 1000)],
    ['a file drop', (m) => m.setFileRecycleHover({}, 1000)],
    ['music just updated', (m) => m.updateMusicRhythm({ active: true, energy: 0.5 }, 1000)],
    ['studio still', (m) => { m.config.studioStillMode = true; }],
  ];
  for (const [name, set] of rows) {
    const { m } = dreamy();
    assert.equal(m._isDaydreamHardBlocked(1000), false, `${name}: free before`);
    set(m);
    assert.equal(m._isDaydreamHardBlocked(1000), true, name);
  }
});
