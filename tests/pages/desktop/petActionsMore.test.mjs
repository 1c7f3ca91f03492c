// Pet actions from the tray and the settings page: the break reminder, background fishing, the sound previews
// with their fallbacks and limits, the keyboard-flip demo and calming the pet.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createMorePetActions, keySoundPreview, pomoSoundPreview } from '../../../frontend-dist/src/desktop/petActionsMore.js';
import { createDefaultFishingState } from '../../../frontend-dist/src/engine/fishingStore.js?v=1';

test('a key-sound preview takes the payload, else the settings, within its limits; silent or disabled plays nothing', () => {
  const cfg = { keySoundEnabled: true, keySoundProfile: 'blue', keySoundVolume: 0.4, keySoundPitch: 1.1 };
  const rows = [
    [{}, { profile: 'blue', volume: 0.4, pitch: 1.1 }],
    [{ profile: 'piano', volume: 2, pitch: 3 }, { profile: 'piano', volume: 1, pitch: 1.25 }],
    [{ profile: 'nope', volume: 'x', pitch: 0.1 }, { profile: 'blue', volume: 0.4, pitch: 0.75 }],
    [{ volume: 0 }, null],
    [{ enabled: false }, null],
  ];
  for (const [payload, expected] of rows) assert.deepEqual(keySoundPreview(payload, cfg), expected, JSON.stringify(payload));
  assert.equal(keySoundPreview({}, { ...cfg, keySoundEnabled: false }), null);
  assert.deepEqual(keySoundPreview({ enabled: true }, { ...cfg, keySoundEnabled: false }), { profile: 'blue', volume: 0.4, pitch: 1.1 });
});

test('a focus-chime preview: off with pomodoro sound off unless forced; forced at volume 0 uses the default volume', () => {
  const cfg = { pomoSoundEnabled: false, pomoSoundProfile: 'alarm', pomoSoundVolume: 0 };
  const rows = [
    [{}, cfg, null],
    [{ force: true }, cfg, { profile: 'alarm', volume: 0.75 }],
    [{ force: true, profile: 'musicbox', volume: 0.3 }, cfg, { profile: 'musicbox', volume: 0.3 }],
    [{}, { pomoSoundEnabled: true, pomoSoundVolume: 0 }, null],
    [{ volume: 0.5 }, { pomoSoundEnabled: true }, { profile: 'chime', volume: 0.5 }],
  ];
  for (const [payload, config, expected] of rows) assert.deepEqual(pomoSoundPreview(payload, config), expected, JSON.stringify([payload, config]));
});

function rig({ mode = 'awake', docked = false, fishing = createDefaultFishingState(), config = {} } = {}) {
  const log = [];
  const sm = {
    mode,
    acknowledgeBreak: (t) => log.push(['ack', t]), triggerBreakReminder: (t) => log.push(['break', t]),
    triggerKeyboardFlipDemo: (t) => log.push(['flip', t]), calmDown: (t) => log.push(['calm', t]),
    toggleSleep: (t) => log.push(['sleep', t]),
  };
  const state = { fishing };
  const sounds = {
    playKeyThock: (...a) => log.push(['thock', ...a]), playPianoPreviewArpeggio: (...a) => log.push(['piano', ...a]),
    playMouseTick: (...a) => log.push(['tick', ...a]), playPomodoroChime: (...a) => log.push(['chime', ...a]),
  };
  const actions = createMorePetActions({
    sm: () => sm, config: () => config, t: () => 42, docked: () => docked, undock: () => log.push(['undock']),
    fishing: () => state.fishing, setFishing: (v) => { state.fishing = v; }, saveFishing: () => log.push(['saveFishing']),
    reconcileIdleFishing: () => log.push(['reconcile']), broadcastFishing: () => log.push(['broadcastFishing']),
    toast: (text) => log.push(['toast', text]), sounds,
  });
  return { actions, log, state };
}

test('actions reach the state machine on its clock; docked, the nap and the demo undock first', () => {
  const rows = [
    ['trigger_water', { mode: 'awake' }, [['break', 42]]],
    ['trigger_water', { mode: 'break_reminder' }, [['ack', 42]]],
    ['demo_keyboard_flip', { docked: true }, [['undock'], ['flip', 42]]],
    ['demo_keyboard_flip', {}, [['flip', 42]]],
    ['toggle_sleep', { docked: true }, [['undock'], ['sleep', 42]]],
    ['toggle_sleep', {}, [['sleep', 42]]],
    ['calm_cat', {}, [['calm', 42]]],
    ['preview_key_sound', { config: { keySoundProfile: 'piano', keySoundVolume: 0.5 } }, [['piano', true, 0.5, 1]]],
    ['preview_sound', { config: { keySoundVolume: 0.5 } }, [['thock', true, 0, 0.5, 'thock', 1]]],
    ['preview_mouse_sound', { config: { mouseSoundVolume: 0.2 } }, [['tick', true, 0.2]]],
    ['preview_pomo_sound', { config: {} }, [['chime', true, 'focus', 0.75, 'chime']]],
  ];
  for (const [action, setup, expected] of rows) {
    const r = rig(setup);
    r.actions[action]({});
    assert.deepEqual(r.log, expected, `${action} ${JSON.stringify(setup)}`);
  }
});

test('background fishing flips, is saved, re-evaluated and announced with its toast', () => {
  const r = rig();
  r.actions.toggle_fishing_idle();
  assert.equal(r.state.fishing.idleMode, true);
  assert.deepEqual(r.log, [['saveFishing'], ['reconcile'], ['broadcastFishing'], ['toast', '🎣 后台挂机钓鱼：已开启']]);
  r.actions.toggle_fishing_idle();
  assert.equal(r.state.fishing.idleMode, false);
  assert.deepEqual(r.log.at(-1), ['toast', '🎣 后台挂机钓鱼：已关闭']);
});
