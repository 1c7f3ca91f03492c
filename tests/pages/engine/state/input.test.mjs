// Keys, mouse buttons, pointer, pats; the row-swipe and spin detectors.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeMachine, runFrames } from './restFixture.mjs';
import { RowSwipeDetector, KEY_GRID } from '../../../../frontend-dist/src/engine/keySwipeDetector.js?v=1';
import { DizzySpinDetector, buildGazeOriginFromRect } from '../../../../frontend-dist/src/engine/dizzyDetector.js?v=1';
import { resolveKeyStrikeXNorm } from '../../../../frontend-dist/src/engine/state/inputAndTyping.js?v=1';

const RECT = { left: 0, top: 0, width: 420, height: 330 };
const ORIGIN = buildGazeOriginFromRect(RECT);

// Pointer positions circling (cx, cy): `turns` turns in `ms`, one sample every `stepMs`.
function circle({ cx = ORIGIN.headX, cy = ORIGIN.headY, r = 120, turns = 2.6, ms = 1300, stepMs = 20, dir = 1, t0 = 0 } = {}) {
  const out = [];
  const n = Math.round(ms / stepMs);
  for (let i = 0; i <= n; i += 1) {
    const a = dir * (i / n) * turns * 2 * Math.PI;
    out.push([cx + r * Math.cos(a), cy + r * Math.sin(a), t0 + i * stepMs]);
  }
  return out;
}

function spin(detector, points, origin = ORIGIN) {
  for (const [x, y, t] of points) {
    const r = detector.push(x, y, t, origin);
    if (r.triggered) return { ...r, at: t };
  }
  return null;
}

const keyActs = (calls) => calls.onKeyActivity || [];
const lastKeyAct = (calls) => keyActs(calls)[keyActs(calls).length - 1];

test('row swipes: three keys of a row in quick steps make a swipe that lingers 200 ms', () => {
  const rows = [
    ['three keys stepping right', [['KeyA', 0], ['KeyS', 100], ['KeyD', 200]], { active: true, dir: 1, streak: 3 }],
    ['stepping left two at a time', [['KeyL', 0], ['KeyJ', 100], ['KeyG', 200]], { active: true, dir: -1, streak: 3 }],
    ['a fourth key stepping back restarts', [['KeyA', 0], ['KeyS', 100], ['KeyD', 200], ['KeyS', 300]],
      { active: false, dir: 0, streak: 1 }],
    ['a gap over 150 ms restarts', [['KeyA', 0], ['KeyS', 100], ['KeyD', 251]], { active: false, streak: 1 }],
    ['another row restarts', [['KeyA', 0], ['KeyS', 100], ['KeyE', 200]], { active: false, streak: 1 }],
    ['three columns is too far', [['KeyA', 0], ['KeyS', 100], ['KeyH', 200]], { active: false, streak: 1 }],
    ['the same key twice restarts', [['KeyA', 0], ['KeyS', 100], ['KeyS', 200]], { active: false, streak: 1 }],
    ['a key off the grid resets', [['KeyA', 0], ['KeyS', 100], ['F5', 200]], { active: false, streak: 0 }],
    ['the keypad rows', [['Numpad1', 0], ['Numpad2', 50], ['Numpad3', 100]], { active: true, dir: 1, row: 12 }],
  ];
  for (const [name, keys, want] of rows) {
    const d = new RowSwipeDetector();
    let r;
    for (const [code, t] of keys) r = d.onKeyDown(code, t, 'R');
    for (const [k, v] of Object.entries(want)) assert.equal(r[k], v, `${name}: ${k}`);
  }
  const d = new RowSwipeDetector();
  d.onKeyDown('KeyQ', 0, 'R');
  d.onKeyDown('KeyW', 100, 'L');
  const r = d.onKeyDown('KeyE', 200, 'L');
  assert.equal(r.leadSide, 'R', 'the lead side is the first key side');
  assert.deepEqual([d.isActive(399), d.isActive(400)], [true, false], 'lingers 200 ms after the last key');
  assert.deepEqual(KEY_GRID.Backspace, { row: 0, col: 13 }, 'grid cell');
});

test('the spin detector fires on 2.2 turns around the head and not on other motion', () => {
  const rows = [
    ['clockwise circle', circle(), 1],
    ['counter-clockwise circle', circle({ dir: -1 }), -1],
    ['only two turns', circle({ turns: 2.1, ms: 1100 }), null],
    ['a small circle: too short a path', circle({ r: 20, turns: 2.6 }), null],
    ['circling far from the head', circle({ cx: ORIGIN.headX + 500 }), null],
    ['too slow: samples leave the 1.5 s window', circle({ ms: 3000, stepMs: 40 }), null],
    ['a pause over 240 ms breaks it', circle().map(([x, y, t]) => [x, y, t > 600 ? t + 300 : t]), null],
    ['back and forth', Array.from({ length: 80 }, (_, i) => [200 + (i % 2) * 40, 150, i * 20]), null],
  ];
  for (const [name, points, dir] of rows) {
    const hit = spin(new DizzySpinDetector(), points);
    assert.equal(hit ? hit.spinDir : null, dir, name);
  }
  const without = spin(new DizzySpinDetector(), circle(), null);
  assert.equal(without && without.spinDir, 1, 'without a gaze origin the circle still counts');
  const strict = spin(new DizzySpinDetector({ TRIGGER_TURNS: 3 }), circle());
  assert.equal(strict, null, 'options override the defaults');
  const d = new DizzySpinDetector();
  assert.equal(d.push('x', 1, 0).triggered, false, 'non-number input');
  assert.deepEqual(buildGazeOriginFromRect(RECT), { headX: 210, headY: 148.5, nearRadius: 302.4, depth: 369.6 });
  assert.deepEqual(buildGazeOriginFromRect({ left: 0, top: 0, width: 100, height: 50 }),
    { headX: 50, headY: 22.5, nearRadius: 200, depth: 280 }, 'clamped radius and depth');
  assert.equal(buildGazeOriginFromRect({ left: 0, top: 0, width: 0, height: 50 }), null, 'no size');
});

test('a key pressed twice without a release counts once; its release queues the chip release', () => {
  const { m, calls } = makeMachine();
  m.keyDown('KeyJ', 'j', 1000);
  m.keyDown('KeyJ', 'j', 1050);
  assert.equal(m.todayKeystrokes, 1, 'counted once');
  assert.equal(keyActs(calls).length, 1, 'reported once');
  assert.deepEqual(lastKeyAct(calls), { code: 'KeyJ', label: 'j', side: 'L', todayKeystrokes: 1 });
  assert.deepEqual([m.down.get('KeyJ'), m.paws.L.held, m.paws.L.mode, m.lastKey], ['L', 1, 'key', 1000]);
  m.tick(0.016, 1100);
  const [land] = m.consumeLandEvents();
  assert.deepEqual(land, { code: 'KeyJ', label: 'j', side: 'L', stillHeld: true, at: 1100 }, 'the chip lands after the strike');
  assert.deepEqual([m.thump > 0.9, m.thumpSide], [true, -1], 'the desk thumps on the paw side');
  m.keyUp('KeyJ', 1200);
  assert.deepEqual(m.consumeChipReleases(), [{ code: 'KeyJ', at: 1200 }]);
  assert.equal(m.paws.L.held, 0, 'the paw lets go');
  m.keyUp('KeyJ', 1300);
  assert.deepEqual(m.consumeChipReleases(), [], 'an unknown release is ignored');
});

test('private typing shows only which paw struck: "左爪", "右爪", and "尾巴" for the tail', () => {
  for (const config of [{ privacyMode: true }, {}]) {
    const { m, calls } = makeMachine(config);
    if (!config.privacyMode) m.passwordShield = true;
    m.keyDown('KeyA', 'a', 1000);
    assert.deepEqual(lastKeyAct(calls), { code: null, label: '左爪', side: 'R', todayKeystrokes: 1 }, 'left-hand key');
    m.keyDown('KeyL', 'l', 1100);
    assert.deepEqual(lastKeyAct(calls), { code: null, label: '右爪', side: 'L', todayKeystrokes: 2 }, 'right-hand key');
    assert.equal(m.paws.R.target.code, null, 'the target has no code');
    const { privX, privY } = m.paws.R.target;
    assert.ok(privX >= 565 && privX < 745 && privY >= 682 && privY < 742, `a spot in the paw's half: ${privX}, ${privY}`);
    m.tick(0.016, 1200);
    assert.deepEqual(m.consumeLandEvents(), [], 'no chips land');
  }
  const { m, calls } = makeMachine({ petTemperaments: { cat: 'feisty' }, privacyMode: true });
  Object.assign(m, { isAngry: true, anger: 0.9, angrySince: 900, postFlipTailTyping: true, lastAngerEventAt: 900 });
  m.keyDown('Space', ' ', 1000);
  assert.deepEqual(lastKeyAct(calls), {
    code: null, label: '尾巴', side: 'T', heavy: true, angry: true, isSpace: false, todayKeystrokes: 1,
  }, 'the tail slam');
  assert.deepEqual([m.down.get('Space'), m.tailAct, m.tailTapKey.label], ['T', 'slam_key', '尾巴']);
  assert.deepEqual(m.consumeLandEvents(), [], 'no chip for a private slam');
});

test('Space right after a mouse movement is struck by the paw off the mouse', () => {
  const rows = [
    ['1000 ms after the mouse', {}, 1000, 'R'],
    ['1700 ms after the mouse', {}, 1700, 'L'],
    ['left-handed mouse', { leftHandedMouse: true }, 1000, 'L'],
  ];
  for (const [name, config, gap, side] of rows) {
    const { m } = makeMachine(config);
    m.onPointerMove(500, 400, 10000);
    m.onPointerMove(520, 400, 10010);
    assert.equal(m.lastMouse, 10010, `${name}: mouse time`);
    m.keyDown('Space', ' ', 10010 + gap);
    assert.equal(m.down.get('Space'), side, name);
    assert.equal(m.paws[side].pending.spaceOffsetDir, side === 'L' ? -1 : 1, `${name}: space offset`);
  }
});

test('a swipe along a row lets the long-reach cat sweep with its lead paw', () => {
  const { m } = makeMachine();
  m.keyDown('KeyH', 'h', 1000);
  m.keyDown('KeyJ', 'j', 1100);
  m.keyDown('KeyK', 'k', 1200);
  assert.equal(m.activeSwipe.dir, 1, 'the swipe is active');
  assert.equal(m.down.get('KeyK'), 'L', 'the lead side strikes');
  assert.equal(m.paws.L.gliding, true, 'gliding');
  m.tick(0.016, 1500);
  assert.equal(m.activeSwipe, null, 'dropped when the swipe ends');
});

test('keys while held elsewhere are counted silently, deferred, or ignored', () => {
  const rows = [
    ['docked', (m) => m.setEdgeDock('left', 0), 'DND', { silentDnd: true }],
    ['switching species', (m) => m.setSwitchAnimating(true, 0), 'DND', { silentDnd: true }],
    ['gamepad owns the paws', (m) => { m.gamepad.active = true; }, 'GAMEPAD', { silentGamepad: true }],
    ['a protected act runs', (m) => Object.assign(m, { act: 'stretch', actOrigin: 'user', actUntil: 5000 }), 'ACT_DEFER',
      { deferAct: true }],
    ['petting', (m) => m.setPetting(true, -1, 0), 'ACT_DEFER', { deferAct: true }],
    ['tablet express key', (m) => { m.tablet.active = true; }, 'TABLET_SHORTCUT', { silentTablet: true }],
    ['manual sleep', (m) => m.enterSleep(0, { manual: true }), undefined, null],
  ];
  for (const [name, setup, holder, flags] of rows) {
    const { m, calls } = makeMachine();
    setup(m);
    m.keyDown('Tab', 'Tab', 1000);
    assert.equal(m.down.get('Tab'), holder, `${name}: holder`);
    assert.equal(m.todayKeystrokes, flags ? 1 : 0, `${name}: counted`);
    if (flags) for (const [k, v] of Object.entries(flags)) assert.equal(lastKeyAct(calls)[k], v, `${name}: ${k}`);
    assert.equal(m.paws.L.landed && m.paws.R.landed, true, `${name}: no paw strikes`);
  }
  const { m } = makeMachine();
  Object.assign(m, { act: 'stretch', actOrigin: 'user', actUntil: 5000 });
  m.keyDown('KeyJ', 'j', 1000);
  assert.equal(m.act, 'stretch', 'the protected act goes on');
  const { m: open } = makeMachine({ protectActsFromKeys: false });
  Object.assign(open, { act: 'stretch', actOrigin: 'user', actUntil: 5000 });
  open.keyDown('KeyJ', 'j', 1000);
  assert.deepEqual([open.act, open.down.get('KeyJ')], [null, 'L'], 'unprotected: the key cancels the act');
  const { m: priv, calls } = makeMachine({ privacyMode: true });
  priv.setEdgeDock('top', 0);
  priv.keyDown('KeyP', 'p', 1000);
  assert.equal(lastKeyAct(calls).code, null, 'a private key stays private while docked');
});

test('mouse buttons from global input count clicks, thump the desk and show chips when asked', () => {
  const { m, calls } = makeMachine({ showMouseChips: true });
  m.setInput([], ['left'], {}, 1000);
  assert.deepEqual([m.todayClicks, m.clickRate, m.mouseDown, m.buttonsDown, m.mouseClickTime], [1, 1, true, 1, 1000]);
  assert.deepEqual([m.thump, m.thumpSide, m.lastMouse], [0.55, -1, 1000]);
  assert.deepEqual(calls.onMouseClickActivity, [{ todayClicks: 1, clickRate: 1 }]);
  assert.deepEqual(m.consumeLandEvents(), [{ kind: 'mouse', button: 'left', code: 'MouseLeft', label: 'LMB', stillHeld: true, at: 1000 }]);
  m.setInput(['KeyJ'], ['left', 'right'], { KeyJ: 'j' }, 1100);
  assert.deepEqual([m.todayClicks, m.todayKeystrokes, m.down.get('KeyJ')], [2, 1, 'L'], 'keys and buttons together');
  m.setInput([], [], {}, 1200);
  assert.deepEqual(m.consumeChipReleases().map((r) => r.code).sort(), ['KeyJ', 'MouseLeft', 'MouseRight']);
  assert.deepEqual([m.mouseDown, m.buttonsDown, m.buttonsAt], [false, 0, 0]);

  const { m: quiet } = makeMachine();
  quiet.setInput([], ['left'], {}, 1000);
  assert.deepEqual(quiet.consumeLandEvents(), [], 'no chip without showMouseChips');
  const { m: docked } = makeMachine({ showMouseChips: true });
  docked.setEdgeDock('right', 0);
  docked.setInput([], ['left'], {}, 1000);
  assert.deepEqual([docked.todayClicks, docked.mouseDown, docked.thump], [1, false, 0], 'docked: only counted');
  const { m: show } = makeMachine({ showcaseMode: true });
  show.setInput(['KeyA'], ['left'], {}, 1000);
  assert.deepEqual([show.todayClicks, show.todayKeystrokes], [0, 0], 'showcase ignores input');
});

test('names that only the object prototype knows are no buttons and no grid keys', () => {
  for (const name of ['toString', 'constructor', '__proto__', 'hasOwnProperty']) {
    const { m } = makeMachine({ showMouseChips: true });
    m.setInput([], [name], {}, 1000);
    m.setInput([], [name, 'left'], {}, 1100);
    assert.deepEqual(m.consumeLandEvents().map((e) => e.code), ['MouseLeft'], `${name}: only the left button shows a chip`);
    m.clearInputs(1200);
    m.setInput([], [name], {}, 1300);
    m.setPasswordShield(true, 1400);
    m.updateConfig({ showMouseChips: false });
    assert.deepEqual(m.consumeChipReleases().map((e) => e.code), ['MouseLeft'], `${name}: no release without a chip`);
    const report = new RowSwipeDetector().onKeyDown(name, 1000, 'L');
    assert.deepEqual([report.active, report.streak, report.row, report.col], [false, 0, null, null], `${name}: off the grid`);
  }
});

test('clearing input releases every key and button and rests the paws', () => {
  const { m } = makeMachine();
  m.setInput(['KeyJ', 'KeyA'], ['left'], {}, 1000);
  m.clearInputs(1010);
  assert.deepEqual(m.consumeChipReleases().map((r) => r.code).sort(), ['KeyA', 'KeyJ', 'MouseLeft']);
  assert.deepEqual([m.down.size, m.mouseButtonsDown.size, m.mouseDown, m.paws.L.landed, m.paws.R.held], [0, 0, false, true, 0]);
  assert.equal(m.paws.L.pending, null, 'pending chips dropped');
});

test('keys and buttons still held after the input was cleared are not pressed again', () => {
  const clears = [
    ['a drag start', (m, t) => m.setDragging(true, t)],
    ['a keyboard flip', (m, t) => m.triggerKeyboardFlipDemo(t)],
    ['falling asleep', (m, t) => m.enterSleep(t)],
    ['privacy turned on', (m) => m.updateConfig({ privacyMode: true })],
    ['a plain clear', (m, t) => m.clearInputs(t)],
  ];
  for (const [name, clear] of clears) {
    const { m } = makeMachine({ showMouseChips: true });
    m.setInput(['KeyA', 'KeyS'], ['left'], {}, 1000);
    clear(m, 1100);
    m.setInput(['KeyA', 'KeyS'], ['left'], {}, 1116);
    m.setInput(['KeyA', 'KeyS'], ['left'], {}, 1132);
    m.setInput([], [], {}, 1200);
    assert.deepEqual([m.todayKeystrokes, m.todayClicks], [2, 1], `${name}: one count per press`);
    assert.equal(m.consumeLandEvents().filter((e) => e.kind === 'mouse').length <= 1, true, `${name}: one mouse chip`);
    assert.deepEqual(m.consumeChipReleases().map((r) => r.code).sort(), ['KeyA', 'KeyS', 'MouseLeft'],
      `${name}: one release per chip`);
  }
});

test('pointer movement sways the pet and feeds the gaze; the dead zone changes nothing', () => {
  const { m } = makeMachine();
  m.onPointerMove(100, 100, 1000, { normX: 2, normY: 0.5 });
  assert.deepEqual(m.pointerNorm, { x: 1, y: 0.5 }, 'normalised position clamped');
  assert.equal(m.lastMouse, -1e9, 'the first position only remembered');
  m.onPointerMove(101, 101, 1100);
  assert.equal(m.lastMouse, -1e9, 'inside the 2 px dead zone');
  m.onPointerMove(150, 80, 1200);
  assert.equal(m.lastMouse, 1200);
  assert.deepEqual([m.wigX, m.wigY], [-0.16, 0.08], 'sway clamped to ±0.16');
  for (const [now, want] of [[1300, { x: 150, y: 80 }], [1200 + 4999, { x: 150, y: 80 }], [1200 + 5000, null]]) {
    assert.deepEqual(m.getActivePointerClient(now), want, `at ${now}`);
    assert.deepEqual(m.getActivePointerClientAt({ now }), want, `at ${now}, the time read from a frame record`);
  }
  m.onPointerLeaveWindow(1400);
  assert.equal(m.getActivePointerClient(1400), null, 'the pointer left');
  m.onPointerMove(300, 80, 2000);
  m.keyDown('KeyJ', 'j', 2100);
  m.act = 'tilt';
  m.setSwitchAnimating(true, 2200);
  assert.deepEqual([m.lastMouse, m.wigX, m.act, m.lastKey], [-1e9, 0, null, 2200 - 900 - 100],
    'a species switch forgets the mouse, ends the act and lifts the paws off the keys');
  m.onPointerMove(400, 80, 2300);
  assert.deepEqual([m.lastMouse, m.getActivePointerClient(2300)], [-1e9, null], 'no mouse or gaze during the switch');
  const { m: fixed } = makeMachine({ gazeFollowMouse: false });
  fixed.onPointerMove(10, 10, 0);
  assert.equal(fixed.getActivePointerClient(10), null, 'gaze following off');
});

test('circling the head makes the pet dizzy, but not while it is happy', () => {
  const { m, calls } = makeMachine();
  m.setGazeOriginProvider(() => ORIGIN);
  for (const [x, y, t] of circle({ t0: 1000 })) m.onPointerMove(x, y, t);
  assert.equal(calls.onDizzyStart && calls.onDizzyStart.length, 1, 'dizzy once');
  assert.ok(m.dizzyUntil > 2000, 'dizzy for a while');

  const { m: happy, calls: hc } = makeMachine();
  happy.setGazeOriginProvider(() => ORIGIN);
  happy.happyUntil = 1e9;
  const points = circle({ t0: 1000 });
  for (const [x, y, t] of points.slice(0, 40)) happy.onPointerMove(x, y, t);
  assert.equal(happy.dizzyDetector.samples.length, 0, 'the detector is reset while happy');
  happy.happyUntil = 0;
  for (const [x, y, t] of points.slice(40)) happy.onPointerMove(x, y, t);
  assert.equal(hc.onDizzyStart, undefined, 'the half circle after the happy moment is not enough');
});

test('a cat patted four times within 4.5 s rolls onto its back; pats closer than 120 ms count once', () => {
  const rows = [
    ['four pats 300 ms apart', [0, 300, 600, 900], 'belly_up'],
    ['one pat 50 ms after another', [0, 300, 350, 650], 'happy'],
    ['one pat 110 ms after another', [0, 300, 410, 710], 'happy'],
    ['one pat exactly 120 ms after another', [0, 300, 420, 720], 'belly_up'],
    ['one pat 130 ms after another', [0, 300, 430, 730], 'belly_up'],
    ['the first pat too old', [0, 2000, 4000, 4600], 'happy'],
  ];
  for (const [name, times, outcome] of rows) {
    const { m } = makeMachine();
    let r;
    for (const t of times) r = m.petHeadTap(1, 10000 + t);
    assert.equal(r.outcome, outcome, name);
    if (outcome === 'belly_up') assert.deepEqual([m.act, m.pet, m.petStreakTimes.length], ['belly_up', false, 0], name);
  }
  const { m } = makeMachine();
  for (const t of [0, 300, 600, 900]) m.petHeadTap(1, t);
  assert.equal(m.petHeadTap(1, 1200).outcome, 'belly', 'a pat on the upturned belly rubs it');
});

test('a hamster patted four times does its happy munch and is not left petted', () => {
  const { m } = makeMachine({ skin: 'golden_hamster' });
  const outcomes = [0, 300, 600, 900].map((t) => m.petHeadTap(1, 5000 + t));
  assert.deepEqual(outcomes.map((o) => o.outcome), ['happy', 'happy', 'happy', 'species_combo']);
  assert.equal(outcomes[3].act, 'hamster_happy_munch');
  assert.deepEqual([m.act, m.pet], ['hamster_happy_munch', false]);
});

test('pats soothe an angry pet; releasing a held pat while angry leaves no afterglow', () => {
  const angry = { petTemperaments: { cat: 'feisty' } };
  const { m } = makeMachine(angry);
  Object.assign(m, { anger: 0.9, isAngry: true, angerSource: 'typing', lastAngerEventAt: 0 });
  m.setPetting(true, 1, 1000);
  assert.equal(m.pet, true);
  m.setPetting(false, 1, 1500);
  assert.deepEqual([m.pet, m.happyUntil], [false, 0], 'no afterglow while angry');

  const { m: calm } = makeMachine();
  calm.setPetting(true, 1, 1000);
  assert.equal(calm.happyUntil, 1e15, 'happy while held');
  calm.setPetting(false, 1, 1200);
  assert.equal(calm.happyUntil, 1200 + 900, 'the afterglow');

  const { m: tap } = makeMachine(angry);
  Object.assign(tap, { anger: 0.9, isAngry: true, angerSource: 'typing', lastAngerEventAt: 0 });
  assert.deepEqual(tap.petHeadTap(1, 1000), { outcome: 'soothed', anger: 58 });
  assert.deepEqual(tap.petHeadTap(1, 1300), { outcome: 'calmed', anger: 26 });
  assert.deepEqual([tap.isAngry, tap.angerSource, tap.happyUntil], [false, null, 1300 + 900]);
});

test('held petting ends when its pointer release is lost', () => {
  const rows = [
    ['nothing touches it for 5 s', (m) => runFrames(m, 1000, 6100, 100)],
    ['the pointer leaves the window', (m) => m.onPointerLeaveWindow(1500)],
    ['global input sees the button released', (m) => {
      m.setInput([], ['left'], {}, 1010);
      m.setInput([], [], {}, 1600);
    }],
  ];
  for (const [name, lose] of rows) {
    const { m, calls } = makeMachine({ skin: 'golden_hamster' });
    m.setPetting(true, 1, 1000);
    lose(m);
    assert.equal(m.pet, false, `${name}: petting ends`);
    assert.ok(m.happyUntil < 1e9, `${name}: the held happiness ends`);
    assert.equal(calls.onStateChange[calls.onStateChange.length - 1].isPetting, false, `${name}: state sent`);
    m.consumeParticles();
    runFrames(m, 7000, 17000, 100);
    assert.equal(m.consumeParticles().filter((p) => p.kind === 'heart').length, 0, `${name}: the hearts stop`);
  }
  const { m } = makeMachine({ skin: 'golden_hamster' });
  m.setPetting(true, 1, 1000);
  for (let t = 1000; t <= 12000; t += 1000) {
    m.strokePet(0.2, 1, t);
    m.tick(0.016, t);
  }
  assert.equal(m.pet, true, 'strokes keep a real pat going');
  m.setPetting(false, 1, 11990);
  m.setInput([], ['left'], {}, 12000);
  m.setPetting(true, 1, 12010);
  m.setInput([], [], {}, 12050);
  assert.equal(m.pet, true, 'the late release of an earlier press does not end a new pat');
});

test('key strikes place knocked-off snow along the keyboard', () => {
  const rows = [
    [{ code: 'Escape' }, 'L', -0.94], [{ code: 'Backslash' }, 'R', 0.9],
    [{ code: 'Space', spaceOffsetDir: -1 }, 'L', 0.22], [{ code: 'Space', spaceOffsetDir: 0 }, 'L', 0],
    [{ code: 'F7' }, 'R', -0.42], [{ code: null }, 'L', 0.42],
  ];
  for (const [target, side, x] of rows) assert.equal(resolveKeyStrikeXNorm(target, side), x, `${target.code} ${side}`);
});

test('a key strike in the snow publishes the head snow with the strike', async () => {
  const { readActiveSnowHead } = await import('../../../../frontend-dist/src/engine/petSnowHead.js?v=1');
  const { m } = makeMachine();
  m.setSnowEnvironment({ active: true });
  m.snowHead.zones.keyboard = 0.3;
  m.keyDown('KeyJ', 'j', 1000);
  const published = readActiveSnowHead();
  assert.equal(published?.keyStrikeSeq, 1, 'the strike reaches the published snapshot');
  assert.equal(published, m._snowSnapshot, "the machine's own snapshot is the published one");
});
