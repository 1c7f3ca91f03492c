// The state machine's callbacks with a recording sound engine: which sound each moment plays, when the
// page's hook runs, and what keeps the pet quiet (a minigame, docking, showcase, silent key events).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createSmCallbacks, createPetRendererSoundCallbacks, createLocalSfxNotifier } from '../../../frontend-dist/src/ui/petRuntimeShared.js?v=12';

const SOUNDS = ['playKeyThock', 'playGamepadTrigger', 'playGamepadClick', 'playHeavyTailSlam', 'playTailTapThock', 'playMouseTick',
  'playTailPokeBoop', 'playTailDeskThump', 'playDaydreamBubblePop', 'playKeyboardFlip', 'playKeyboardReassemble', 'playDizzyWhoosh',
  'playOffWorkFanfare', 'playDuckQuack', 'playCorgiButtBoing', 'playHamsterWheelSpin', 'playChinchillaRainDropShake', 'playSheepCloudChime',
  'playYarnBounce', 'playPetSnowShakeSfx'];

function rig({ config = {}, muted = false, docked = false, species = 'cat', veto = null, beforeKeySound } = {}) {
  const log = [];
  const sounds = Object.fromEntries(SOUNDS.map((n) => [n, (...a) => log.push([n, ...a])]));
  const hooks = Object.fromEntries(['onKeyActivity', 'onMouseClickActivity', 'onDaydreamPop', 'onOffWorkStart', 'onBreakStart', 'onTimerTick',
    'onPetSnowShake']
    .map((n) => [n, (...a) => log.push([`page:${n}`, ...a])]));
  const cb = createSmCallbacks(hooks, {
    config: () => ({ keySoundVolume: 0.5, mouseSoundVolume: 0.3, keySoundProfile: 'blue', keySoundPitch: 1.1, ...config }),
    muted: () => muted, docked: () => docked, species: () => species, sounds, vetoKey: veto,
    beforeKeySound: beforeKeySound && (() => beforeKeySound(log)),
  });
  return { cb, log };
}

test('keys play by kind: a thock per side, gamepad clicks and triggers, tail taps and slams; the page hook first', () => {
  const rows = [
    [{ code: 'KeyF', side: 'L' }, ['playKeyThock', true, -1, 0.5, 'blue', 1.1, 'KeyF']],
    [{ code: 'KeyJ', side: 'R' }, ['playKeyThock', true, 1, 0.5, 'blue', 1.1, 'KeyJ']],
    [{ code: null, side: 'R' }, ['playKeyThock', true, 1, 0.5, 'blue', 1.1, null]],
    [{ code: 'GP_LT', side: 'L' }, ['playGamepadTrigger', true, 0.5]],
    [{ code: 'GP_North', side: 'R' }, ['playGamepadClick', true, 'North', 1.1, 0.5]],
    [{ code: 'GP_', side: 'R' }, ['playGamepadClick', true, 'South', 1.1, 0.5]],
    [{ code: 'Space', side: 'T', heavy: true, isSpace: true }, ['playHeavyTailSlam', true, true, 0.5, 1.1, 'blue']],
    [{ code: 'KeyA', side: 'T' }, ['playTailTapThock', true, 0.5, 1.1, 'blue']],
  ];
  for (const [payload, sound] of rows) {
    const r = rig();
    r.cb.onKeyActivity(payload);
    assert.deepEqual(r.log, [['page:onKeyActivity', payload], sound], JSON.stringify(payload));
  }
});

test('quiet keys: silent events, key sound off, showcase, docked or a minigame still reach the page, without a sound', () => {
  const rows = [
    [{}, { code: 'KeyA', side: 'L', silentDnd: true }],
    [{}, { code: 'KeyA', side: 'L', silentShatter: true }],
    [{}, { code: 'GP_South', side: 'R', silentGamepad: true }],
    [{ config: { keySoundEnabled: false } }, { code: 'KeyA', side: 'L' }],
    [{ config: { showcaseMode: true } }, { code: 'KeyA', side: 'L' }],
    [{ docked: true }, { code: 'KeyA', side: 'L' }],
    [{ muted: true }, { code: 'KeyA', side: 'L' }],
  ];
  for (const [setup, payload] of rows) {
    const r = rig(setup);
    r.cb.onKeyActivity(payload);
    assert.deepEqual(r.log, [['page:onKeyActivity', payload]], JSON.stringify([setup, payload]));
  }
  const vetoed = rig({ veto: () => true });
  vetoed.cb.onKeyActivity({ code: 'KeyA', side: 'L' });
  assert.deepEqual(vetoed.log, [], 'a vetoed key reaches neither');
});

test('moments: a mouse tick after the page, pops, flips, dizziness and the fanfare at the ambient volume', () => {
  const r = rig();
  r.cb.onMouseClickActivity({ todayClicks: 1 });
  r.cb.onDaydreamPop({ species: 'frog' });
  r.cb.onKeyboardFlip({ isDemo: true });
  r.cb.onDizzyStart({ dir: 1 });
  r.cb.onOffWorkStart({ preview: true });
  r.cb.onTimerTick(5);
  assert.deepEqual(r.log, [
    ['page:onMouseClickActivity', { todayClicks: 1 }], ['playMouseTick', true, 0.3],
    ['playDaydreamBubblePop', true, 'frog', 0.5], ['page:onDaydreamPop', { species: 'frog' }],
    ['playKeyboardFlip', true, 0.5], ['playDizzyWhoosh', true, 0.5],
    ['page:onOffWorkStart', { preview: true }], ['playOffWorkFanfare', true, 'cat', 0.5],
    ['page:onTimerTick', 5],
  ]);
  const off = rig({ config: { keySoundEnabled: false, mouseSoundEnabled: false } });
  off.cb.onDizzyStart();
  off.cb.onMouseClickActivity();
  assert.deepEqual(off.log, [['page:onMouseClickActivity', undefined]], 'all sound off: no moment sounds either');
});

test('the break reminder greets by species, not while docked or muted', () => {
  const rows = [
    ['capybara', ['playDuckQuack', true, 'entry', 0.5]], ['corgi', ['playCorgiButtBoing', true, 'entry', 0.5]],
    ['hamster', ['playHamsterWheelSpin', true, 'entry', 0.5]], ['chinchilla', ['playChinchillaRainDropShake', true, 0.5]],
    ['sheep', ['playSheepCloudChime', true, 0.5]], ['cat', ['playYarnBounce', true, 'entry', 0.5]], ['spider', ['playYarnBounce', true, 'entry', 0.5]],
  ];
  for (const [species, sound] of rows) {
    const r = rig({ species });
    r.cb.onBreakStart();
    assert.deepEqual(r.log, [['page:onBreakStart'], sound], species);
  }
  for (const setup of [{ docked: true }, { muted: true }]) {
    const r = rig(setup);
    r.cb.onBreakStart();
    assert.deepEqual(r.log, [['page:onBreakStart']], JSON.stringify(setup));
  }
});

test('a shake-off the user caused sounds at its strength and the ambient volume, the native side told first', () => {
  const shake = { reason: 'drag_shake', userInitiated: true, strength: 1.1 };
  const rows = [
    [{}, shake, [['page:onPetSnowShake', shake], ['before'], ['playPetSnowShakeSfx', true, 1.1, 0.5]]],
    [{ config: { keySoundEnabled: false } }, shake, [['page:onPetSnowShake', shake], ['before'], ['playPetSnowShakeSfx', true, 1.1, 0.3]]],
    [{}, { reason: 'pet', userInitiated: true }, [['page:onPetSnowShake', { reason: 'pet', userInitiated: true }], ['before'], ['playPetSnowShakeSfx', true, 0.7, 0.5]]],
    [{ config: { keySoundEnabled: false, mouseSoundEnabled: false } }, shake, [['page:onPetSnowShake', shake]]],
    [{ config: { keySoundVolume: 0, mouseSoundVolume: 0 } }, shake, [['page:onPetSnowShake', shake]]],
    [{ docked: true }, shake, [['page:onPetSnowShake', shake]]],
    [{}, { reason: 'full', userInitiated: false, strength: 1 }, [['page:onPetSnowShake', { reason: 'full', userInitiated: false, strength: 1 }]]],
    [{ muted: true }, shake, []],
  ];
  for (const [setup, payload, expected] of rows) {
    const r = rig({ ...setup, beforeKeySound: (log) => log.push(['before']) });
    r.cb.onPetSnowShake(payload);
    assert.deepEqual(r.log, expected, JSON.stringify([setup, payload]));
  }
});

test('the renderer\'s sounds: the yarn ball and the switch box, quiet while muted or with all sound off', () => {
  const rows = [
    [{}, [['playYarnBounce', true, 'poke', 0.5], ['playYarnBounce', true, 'bounce', 0.5], ['playSwitchSfx', true, 'open', 0.5]]],
    [{ muted: true }, []],
    [{ config: { keySoundEnabled: false, mouseSoundEnabled: false } }, []],
    [{ config: { keySoundEnabled: false } }, [['playYarnBounce', true, 'poke', 0.3], ['playYarnBounce', true, 'bounce', 0.3], ['playSwitchSfx', true, 'open', 0.3]]],
  ];
  for (const [setup, expected] of rows) {
    const log = [];
    const sounds = { playYarnBounce: (...a) => log.push(['playYarnBounce', ...a]), playSwitchSfx: (...a) => log.push(['playSwitchSfx', ...a]) };
    const cb = createPetRendererSoundCallbacks({
      config: () => ({ keySoundVolume: 0.5, mouseSoundVolume: 0.3, ...(setup.config || {}) }), muted: () => !!setup.muted, sounds,
    });
    cb.onYarnSound();
    cb.onYarnSound('bounce');
    cb.onSwitchSfx('open');
    assert.deepEqual(log, expected, JSON.stringify(setup));
  }
});

test('the tail on a key lights it on the renderer and plays the light tail thock; private or quiet, less', () => {
  const rows = [
    ['a key', {}, { code: 'Period', label: '.' }, ['Period'], [['playTailTapThock', true, 0.5, 1.1, 'blue']]],
    ['private', {}, { code: null, label: '尾巴' }, [], [['playTailTapThock', true, 0.5, 1.1, 'blue']]],
    ['key sound off', { config: { keySoundEnabled: false } }, { code: 'Space', label: 'space' }, ['Space'], []],
    ['a minigame has the pet', { muted: true }, { code: 'Space', label: 'space' }, ['Space'], []],
  ];
  for (const [name, setup, payload, lit, sounds] of rows) {
    const r = rig(setup);
    const taps = [];
    const cb = createSmCallbacks({}, {
      config: () => ({ keySoundVolume: 0.5, mouseSoundVolume: 0.3, keySoundProfile: 'blue', keySoundPitch: 1.1, ...(setup.config || {}) }),
      muted: () => !!setup.muted, docked: () => false, species: () => 'cat',
      sounds: { playTailTapThock: (...a) => r.log.push(['playTailTapThock', ...a]), playHeavyTailSlam: (...a) => r.log.push(['playHeavyTailSlam', ...a]) },
      renderer: () => ({ triggerTailKeyTapVisual: (code) => taps.push(code) }),
    });
    cb.onTailKeyTap({ ...payload, heavy: false });
    assert.deepEqual(taps, lit, `${name}: keys lit`);
    assert.deepEqual(r.log, sounds, `${name}: sounds`);
  }
});

test('the native side hears of a key sound just before it plays, and of no quiet key', () => {
  const loud = rig({ beforeKeySound: (log) => log.push(['before']) });
  loud.cb.onKeyActivity({ code: 'KeyF', side: 'L' });
  assert.deepEqual(loud.log.map((e) => e[0]), ['page:onKeyActivity', 'before', 'playKeyThock']);
  const quiet = rig({ muted: true, beforeKeySound: (log) => log.push(['before']) });
  quiet.cb.onKeyActivity({ code: 'KeyF', side: 'L' });
  assert.deepEqual(quiet.log.map((e) => e[0]), ['page:onKeyActivity']);
});

test('own sounds are reported only in the fallback mode with music rhythm on, at most once per 240 ms', () => {
  const rows = [
    [{ enabled: true, mode: 'fallback' }, [0, 100, 239, 240, 479, 500], [0, 240, 500]],
    [{ enabled: true, mode: 'realtime' }, [0, 300], []],
    [{ enabled: false, mode: 'fallback' }, [0, 300], []],
    [{ enabled: true, mode: 'off' }, [0, 300], []],
    [null, [0], []],
  ];
  for (const [status, times, sent] of rows) {
    let t = 0;
    const at = [];
    const notify = createLocalSfxNotifier({ rhythm: () => status, notify: () => at.push(t), now: () => t });
    for (const time of times) { t = time; notify(); }
    assert.deepEqual(at, sent, JSON.stringify(status));
  }
});

test('a fast drag of a snowy pet sheds and the page\'s callbacks play the shake, through the real state machine', async () => {
  const { PetStateMachine } = await import('../../../frontend-dist/src/engine/stateMachine.js?v=1');
  const r = rig();
  const m = new PetStateMachine({ skin: 'liquid_black', sleepTimeoutSec: 100000, waterIntervalMin: 0, daydreamBubbleEnabled: false }, r.cb, 0);
  m.setSnowEnvironment({ active: true, intensity: 100, accumulate: true });
  let t = 0;
  for (let i = 0; i < 600; i += 1) m.tick(0.033, (t += 33));
  assert.ok(m.snowHead.level > 0.3, `snow piled: ${m.snowHead.level}`);
  m.setDragging(true, t);
  m.setDragMotionSpeed(0.9);
  m.tick(0.033, (t += 33));
  const played = r.log.filter((e) => e[0] === 'playPetSnowShakeSfx');
  assert.equal(played.length, 1, JSON.stringify(r.log));
  assert.equal(played[0][3], 0.5, 'at the ambient volume');
  assert.ok(played[0][2] >= 0.35, 'at the burst strength');
});
