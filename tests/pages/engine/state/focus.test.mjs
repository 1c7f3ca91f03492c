// The focus timer and its breaks, the day's count in storage, the water reminder, sleep and wake, and the holds.
import '../../quietMockTimers.mjs';
import { test, mock, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { makeMachine, installStorage, runFrames } from './restFixture.mjs';
import { POMO_STATS_KEY, LEGACY_POMO_STATS_KEY } from '../../../../frontend-dist/src/engine/state/stateTables.js?v=1';

const MIN = 60000;
const FEISTY = { petTemperaments: { cat: 'feisty' } };

beforeEach(() => installStorage());

const lastOf = (list) => list[list.length - 1];

test('phase lengths come from the arguments, then the settings, and are clamped', () => {
  const rows = [
    ['zero minutes', [0, 0], {}, 1500, 300],
    ['text minutes', ['30', 'x'], {}, 1800, 300],
    ['too long', [200, 90], {}, 7200, 3600],
    ['below one minute', [0.5, 0.2], {}, 60, 60],
    ['negative minutes give the defaults, not the settings', [-5, -3], { pomoFocusMin: 45, pomoBreakMin: 10 }, 1500, 300],
    ['settings when no argument', [undefined, undefined], { pomoFocusMin: 45, pomoBreakMin: 10 }, 2700, 600],
    ['bad settings', [undefined, undefined], { pomoFocusMin: 'x', pomoBreakMin: null }, 1500, 300],
  ];
  for (const [name, args, config, focus, brk] of rows) {
    const { m, calls } = makeMachine(config);
    m.startPomodoro(args[0], args[1], 1000);
    assert.equal(m.pomoFocusSec, focus, `${name}: focus`);
    assert.equal(m.pomoBreakSec, brk, `${name}: break`);
    assert.deepEqual([m.pomoPhase, m.mode, m.focusRunning, m.focusRemainingSec], ['focus', 'focus', true, focus], name);
    assert.deepEqual(lastOf(calls.onTimerTick), [focus, focus, { phase: 'focus', paused: false, todayPomodoros: 0 }],
      `${name}: a timer tick is sent at once`);
  }
  // One rule for the constructor and a start: whatever the settings hold, a start with it agrees.
  for (const value of [-5, 0, NaN, 'abc', '30', null, 0.5, 200, 45]) {
    const built = makeMachine({ pomoFocusMin: value, pomoBreakMin: value }).m;
    const started = makeMachine().m;
    started.startPomodoro(value, value, 1000);
    assert.deepEqual([started.pomoFocusSec, started.pomoBreakSec], [built.pomoFocusSec, built.pomoBreakSec], `minutes ${value}`);
  }
  const { m } = makeMachine({ pomoBreakMin: 7 });
  m.startFocus(90, 0);
  assert.deepEqual([m.focusTotalSec, m.pomoBreakSec], [90, 420], 'startFocus takes seconds and the configured break');
});

test('25 minutes of frames 250 ms apart end a 25-minute focus phase at 25 minutes', () => {
  const { m, calls } = makeMachine();
  m.startPomodoro(25, 5, 0);
  // The renderer caps dt at 50 ms: counting dt would only reach 5 minutes here.
  runFrames(m, 0, 25 * MIN - 250, 250, 0.05);
  assert.equal(m.pomoPhase, 'focus', 'still focusing 250 ms before the end');
  assert.equal(m.focusRemainingSec, 0.25, 'a quarter second left');
  m.tick(0.05, 25 * MIN);
  assert.equal(m.pomoPhase, 'break', 'the break starts at 25 minutes');
  const [kind, count, info] = calls.onPhaseComplete[0];
  assert.deepEqual([kind, count, info.completed, info.focusSec, info.plannedSec], ['focus', 1, true, 1500, 1500]);
  const ticks = calls.onTimerTick.map(([remaining]) => remaining);
  assert.equal(new Set(ticks.slice(1, 1501).map(Math.ceil)).size, 1500, 'one timer tick per whole second');
});

test('counting takes real time once: the hidden-page timer and frames share one stamp, and gaps are capped', () => {
  const { m } = makeMachine();
  m.startPomodoro(25, 5, 0);
  m.tick(0.016, 1000);
  assert.equal(m.tickPomodoroOnly(0.5, 1000), true, 'it counts');
  assert.equal(m.focusRemainingSec, 1499, 'the same instant is not counted twice');
  m.tickPomodoroOnly(0.5, 1500);
  m.tick(0.016, 2000);
  assert.equal(m.focusRemainingSec, 1498, 'half a second each');
  m.tick(0.016, 3600000);
  assert.equal(m.focusRemainingSec, 1493, 'a gap of an hour (a suspended machine) counts 5 s at most');
  assert.equal(m.tickPomodoroOnly(0, 3601000), false, 'dt 0 does not count');
  m.togglePausePomodoro(3601000);
  assert.equal(m.tickPomodoroOnly(0.5, 3602000), false, 'paused does not count');
  m.tick(0.016, 3700000);
  assert.equal(m.focusRemainingSec, 1493, 'paused frames do not count');
  m.togglePausePomodoro(3800000);
  m.tick(0.016, 3801000);
  assert.equal(m.focusRemainingSec, 1492, 'resuming counts from the resume, not from the pause');
  m.resetPomodoro(3801000);
  assert.equal(m.tickPomodoroOnly(0.5, 3802000), false, 'idle does not count');
});

test('the day count is read from storage, legacy key included, and a new day starts over', (t) => {
  t.after(() => {
    mock.timers.reset();
    installStorage();
  });
  mock.timers.enable({ apis: ['Date'], now: new Date(2026, 11, 21, 23, 30).getTime() });
  const store = installStorage({ [LEGACY_POMO_STATS_KEY]: JSON.stringify({ date: '2026-12-21', count: 3 }) });
  const { m, calls } = makeMachine();
  assert.equal(m.todayPomodoros, 3, 'the legacy record of today is read');
  m.startPomodoro(1, 1, 0);
  runFrames(m, 0, 60000, 500);
  assert.equal(m.todayPomodoros, 4, 'a completed phase counts');
  assert.deepEqual(JSON.parse(store.get(POMO_STATS_KEY)), { date: '2026-12-21', count: 4 }, 'saved under the new key');

  mock.timers.setTime(new Date(2026, 11, 22, 0, 5).getTime());
  m.skipPomodoroPhase(61000);
  m.startPomodoro(1, 1, 62000);
  runFrames(m, 62000, 122000, 500);
  assert.equal(m.todayPomodoros, 1, 'a phase that ends on a new day is the first of that day');
  assert.deepEqual(JSON.parse(store.get(POMO_STATS_KEY)), { date: '2026-12-22', count: 1 });
  assert.equal(lastOf(calls.onPhaseComplete)[1], 1, 'the report carries the new count');

  installStorage({ [POMO_STATS_KEY]: '{not json', [LEGACY_POMO_STATS_KEY]: JSON.stringify({ date: '2026-12-22', count: 9 }) });
  assert.equal(makeMachine().m.todayPomodoros, 0, 'unreadable current record: 0, the legacy one is not used');
  installStorage({}, { failWrites: true });
  const full = makeMachine().m;
  full.startPomodoro(1, 1, 0);
  assert.doesNotThrow(() => runFrames(full, 0, 60000, 500), 'a full store does not break the timer');
  assert.equal(full.todayPomodoros, 1, 'the count lives on in memory');
});

test('skipping a focus phase reports it not completed and does not count it', () => {
  const { m, calls } = makeMachine();
  m.startPomodoro(25, 5, 0);
  m.tick(0.016, 60000);
  m.skipPomodoroPhase(60000);
  const [kind, count, info] = calls.onPhaseComplete[0];
  assert.deepEqual([kind, count, info.completed, info.focusSec, info.plannedSec], ['focus', 0, false, 0, 1500]);
  assert.deepEqual([m.pomoPhase, m.mode, m.focusRemainingSec], ['break', 'break_reminder', 300]);
  assert.equal(calls.onBreakStart.length, 1, 'the break starts');
});

test('a focus phase that ends while docked starts the break silently', () => {
  const { m, calls } = makeMachine();
  m.startPomodoro(1, 1, 0);
  m.setEdgeDock('left', 100);
  assert.equal(m.mode, 'focus', 'docking keeps the focus mode');
  runFrames(m, 0, 60000, 500);
  assert.deepEqual([m.pomoPhase, m.mode], ['break', 'awake']);
  assert.equal(calls.onPhaseComplete[0][2].silentDnd, true, 'silentDnd');
  assert.equal(calls.onBreakStart, undefined, 'no break start while docked');
});

test('the end of a break cycles to a new focus phase or resets, by pomoAutoCycle', () => {
  for (const auto of [true, false]) {
    const { m, calls } = makeMachine({ pomoAutoCycle: auto });
    m.startPomodoro(2, 1, 0);
    m.skipPomodoroPhase(0);
    runFrames(m, 0, 60000, 500);
    assert.deepEqual(lastOf(calls.onPhaseComplete), ['break', 0], `auto ${auto}: break reported`);
    assert.equal(m.pomoPhase, auto ? 'focus' : 'idle', `auto ${auto}: phase`);
    assert.equal(m.focusRemainingSec, 120, `auto ${auto}: the same focus length`);
    assert.equal(m.mode, auto ? 'focus' : 'awake', `auto ${auto}: mode`);
  }
  const { m } = makeMachine({ pomoAutoCycle: false });
  m.startPomodoro(2, 1, 0);
  m.skipPomodoroPhase(10);
  m.skipPomodoroPhase(20);
  assert.equal(m.pomoPhase, 'idle', 'skipping the break without auto-cycle resets');
});

test('pause and resume move the mode; a paused timer counts nothing and lets the pet fall asleep', () => {
  const { m, calls } = makeMachine({ sleepTimeoutSec: 60, waterIntervalMin: 1 });
  m.togglePausePomodoro(0);
  assert.deepEqual([m.pomoPhase, m.mode], ['focus', 'focus'], 'toggling an idle timer starts it');
  runFrames(m, 0, 90000, 500);
  assert.equal(m.mode, 'focus', 'a running timer keeps the pet awake past its sleep timeout');
  assert.equal(m.waterElapsedSec, 0, 'no water time while the timer runs');
  m.togglePausePomodoro(90000);
  assert.deepEqual([m.pomoPaused, m.focusRunning, m.mode], [true, false, 'awake'], 'paused');
  const remaining = m.focusRemainingSec;
  m.lastInput = 90000;
  runFrames(m, 90000, 140000, 500);
  assert.equal(m.focusRemainingSec, remaining, 'paused: no countdown');
  assert.equal(m.waterElapsedSec, 0, 'paused: no water time');
  assert.equal(calls.onBreakStart, undefined, 'no water reminder');
  runFrames(m, 140000, 151000, 500);
  assert.deepEqual([m.mode, m.sleepReason], ['sleepy', 'auto'], 'paused: the pet falls asleep after 60 s');
  m.togglePausePomodoro(152000);
  assert.deepEqual([m.mode, m.manualSleep], ['focus', false], 'resuming takes the focus mode again');

  const { m: b } = makeMachine();
  b.startPomodoro(25, 5, 0);
  b.skipPomodoroPhase(0);
  b.togglePausePomodoro(1000);
  assert.equal(b.mode, 'awake', 'pausing a break drops the reminder');
  b.togglePausePomodoro(300000);
  b.tick(0.016, 300016);
  assert.equal(b.mode, 'break_reminder', 'a break resumed after 5 minutes shows its reminder again');
});

test('the water reminder counts real time while the timer is idle and starts a break reminder', () => {
  const { m, calls } = makeMachine({ waterIntervalMin: 1 });
  runFrames(m, 0, 59000, 250, 0.05);
  assert.equal(m.mode, 'awake', 'not yet');
  m.setPetting(true, -1, 59000);
  runFrames(m, 59000, 61000, 250, 0.05);
  m.setPetting(false, -1, 61000);
  assert.equal(m.mode, 'awake', 'no water time while petted');
  runFrames(m, 61000, 63000, 250, 0.05);
  assert.deepEqual([m.mode, calls.onBreakStart.length], ['break_reminder', 1], 'a minute of real time (frames at 4 Hz)');
  assert.equal(m.waterElapsedSec, 0, 'the water timer restarts');
});

test('a break reminder ends by itself after 120 s; play restarts the wait; a key acknowledges it', () => {
  const { m } = makeMachine();
  m.triggerBreakReminder(1000);
  m.refreshBreakActivity(100000);
  runFrames(m, 1000, 219000, 500);
  assert.equal(m.mode, 'break_reminder', 'play restarted the 120 s');
  runFrames(m, 219000, 221000, 500);
  assert.equal(m.mode, 'awake', 'ended 120 s after the last play');

  const { m: k } = makeMachine();
  k.triggerBreakReminder(1000);
  k.keyDown('KeyA', 'a', 2000);
  assert.equal(k.mode, 'awake', 'a key acknowledges the reminder');
  assert.equal(k.pendingParticles.filter((p) => p.kind === 'heart').length, 2, 'two hearts');
  k.refreshBreakActivity(3000);
  assert.equal(k.breakEnteredAt, 1000, 'play outside a break changes nothing');
});

test('a manual sleep ignores input wakes; toggleSleep and a pat end it', () => {
  const { m } = makeMachine();
  m.startPomodoro(25, 5, 0);
  m.toggleSleep(1000);
  assert.deepEqual([m.mode, m.manualSleep, m.sleepReason, m.pomoPaused], ['sleepy', true, 'manual', true],
    'a manual sleep pauses the timer');
  m.onPointerMove(100, 100, 1100);
  m.onPointerMove(300, 300, 1200);
  m.mouseMoved(1300);
  m.keyDown('KeyA', 'a', 1400);
  m.setInput([], ['left'], {}, 1500);
  assert.equal(m.mode, 'sleepy', 'mouse, keys and clicks do not end a manual sleep');
  assert.equal(m.todayKeystrokes, 0, 'a key during a manual sleep is not counted');
  assert.equal(m.wake(1600, { fromInput: true }), false, 'wake from input answers false');
  m.toggleSleep(2000);
  assert.deepEqual([m.mode, m.manualSleep, m.sleepReason], ['awake', false, null], 'toggleSleep wakes, timer still paused');
  assert.deepEqual([m.wokeAt, m.blinkUntil, m.bounceAt], [2000, 2320, 2150], 'the wake blink and bounce');
  m.toggleSleep(3000);
  m.petHeadTap(-1, 4000);
  assert.equal(m.mode, 'awake', 'a pat wakes a manual sleeper');
});

test('an automatic sleep ends with the mouse; a gentle wake starts the species stretch', () => {
  const { m } = makeMachine({ sleepTimeoutSec: 10 });
  runFrames(m, 0, 10500, 500);
  assert.deepEqual([m.mode, m.sleepReason, m.manualSleep], ['sleepy', 'auto', false]);
  m.onPointerMove(100, 100, 20000);
  m.onPointerMove(104, 100, 20100);
  assert.equal(m.mode, 'awake', 'a small move wakes an automatic sleeper');
  assert.deepEqual([m.act, m.actOrigin, m.actStartAt], ['stretch', 'wake', 20620], 'the stretch starts 520 ms later');
  assert.ok(m.nextAct >= m.actUntil + 10000 && m.nextAct < m.actUntil + 20000, 'the next idle act waits 10..20 s');

  const { m: corgi } = makeMachine({ skin: 'golden_corgi' });
  corgi.enterSleep(0);
  corgi.wake(1000, { gentle: true });
  assert.equal(corgi.act, 'dog_stretch', 'a corgi stretches as a dog');
  const { m: still } = makeMachine({ reduceMotion: true });
  still.enterSleep(0);
  still.wake(1000, { gentle: true });
  assert.equal(still.act, null, 'no stretch with reduced motion');
  const { m: key } = makeMachine();
  key.enterSleep(0);
  key.keyDown('KeyJ', 'j', 1000);
  assert.equal(key.act, null, 'a key wake does not stretch');
});

test('waking a long sleeper roughly makes a feisty pet grumpy', () => {
  const rows = [
    ['feisty, dragged after 5 s', FEISTY, 5000, (m, t) => m.setDragging(true, t), true],
    ['feisty, dragged after 4.9 s', FEISTY, 4900, (m, t) => m.setDragging(true, t), false],
    ['feisty, patted gently', FEISTY, 8000, (m, t) => m.petHeadTap(-1, t), false],
    ['standard, dragged', {}, 8000, (m, t) => m.setDragging(true, t), false],
  ];
  for (const [name, config, slept, wakeUp, grumpy] of rows) {
    const { m } = makeMachine(config);
    m.enterSleep(1000);
    wakeUp(m, 1000 + slept);
    assert.equal(m.mode, 'awake', `${name}: awake`);
    assert.equal(m.anger >= 0.75, grumpy, `${name}: anger ${m.anger}`);
    if (grumpy) assert.equal(m.angerSource, 'wake', `${name}: source`);
  }
});

test('dragging wakes and clears the pet; a flip due during the drag waits for the drop', () => {
  const { m, calls } = makeMachine();
  m.setPetting(true, 1, 0);
  m.keyDown('KeyJ', 'j', 10);
  m.setDragging(true, 100);
  assert.deepEqual([m.pet, m.happyUntil, m.down.size], [false, 0, 0], 'petting and held keys end');
  m.setDragMotionSpeed(3);
  assert.equal(m.dragShakeSpeed, 1, 'shake speed clamped');
  m.pendingDropFlip = true;
  const emitted = calls.onStateChange.length;
  m.setDragging(true, 150);
  assert.equal(calls.onStateChange.length, emitted, 'a second start changes nothing');
  m.setDragging(false, 500);
  assert.deepEqual([m.dragging, m.dragEndedAt, m.dragShakeSpeed, m.dropFlipAt], [false, 500, 0, 780]);
});

test('docking wakes, clears and silences; undocking restores the focus mode', () => {
  const { m, calls } = makeMachine();
  m.startPomodoro(25, 5, 0);
  m.togglePausePomodoro(10);
  m.enterSleep(20);
  m.anger = 0.5;
  m._queueParticle('heart');
  m.setEdgeDock('middle', 30);
  assert.equal(m.edgeDocked, false, 'an unknown edge does not dock');
  m.setEdgeDock('right', 40);
  assert.deepEqual([m.edgeDocked, m.dockEdge, m.mode, m.anger, m.pendingParticles.length], [true, 'right', 'awake', 0, 0]);
  const emitted = calls.onStateChange.length;
  m.setEdgeDock('right', 50);
  assert.equal(calls.onStateChange.length, emitted, 'the same edge changes nothing');
  m.enterSleep(60);
  assert.equal(m.mode, 'awake', 'no sleep while docked');
  m.togglePausePomodoro(70);
  m.setEdgeDock(null, 80);
  assert.deepEqual([m.edgeDocked, m.dockEdge, m.mode, m.lastInput], [false, null, 'focus', 80], 'undocked into focus');
});

test('a minigame suspension keeps sleep and returns a break reminder to the restored mode', () => {
  const { m } = makeMachine();
  m.enterSleep(0);
  m.setFishingSuspended(true, 100);
  assert.equal(m.mode, 'sleepy', 'sleep stays');
  m.wake(150, { gentle: true });
  m.triggerBreakReminder(200);
  assert.equal(m.mode, 'awake', 'no break reminder while suspended');
  m.setFishingSuspended(false, 300);
  m.triggerBreakReminder(400);
  m.setFishingSuspended(true, 500);
  assert.equal(m.mode, 'awake', 'a break reminder ends with the suspension');
  m.startPomodoro(25, 5, 600);
  m.setFishingSuspended(false, 700);
  assert.equal(m.mode, 'focus');
});
