// Pet actions the tray, the quick menu and the settings page send that reach the break reminder, the nap,
// the background fishing, the sound previews, the keyboard-flip demo and the calming of the pet.
import { setIdleModePreference } from '../engine/fishingStore.js?v=1';
import { KEY_SOUND_PROFILES, POMO_SOUND_PROFILES } from '../engine/petPresets.js?v=1';
import { playKeyThock, playPianoPreviewArpeggio, playMouseTick, playPomodoroChime } from '../engine/soundEngine.js?v=1';

const KEY_PROFILE_IDS = new Set(KEY_SOUND_PROFILES.map((p) => p.id));
const POMO_PROFILE_IDS = new Set(POMO_SOUND_PROFILES.map((p) => p.id));
const DEFAULT_POMO_VOLUME = 0.75;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const finite = (v) => typeof v === 'number' && Number.isFinite(v);
const pick = (v, fallback) => (finite(v) ? v : fallback);

// What one key-sound preview plays, or null when it is skipped (disabled or silent).
function keySoundPreview(payload, config) {
  const p = payload || {};
  const c = config || {};
  const enabled = typeof p.enabled === 'boolean' ? p.enabled : c.keySoundEnabled !== false;
  const profile = KEY_PROFILE_IDS.has(p.profile) ? p.profile : (KEY_PROFILE_IDS.has(c.keySoundProfile) ? c.keySoundProfile : 'thock');
  const volume = clamp(pick(p.volume, pick(c.keySoundVolume, 0.7)), 0, 1);
  const pitch = clamp(pick(p.pitch, pick(c.keySoundPitch, 1)), 0.75, 1.25);
  if (!enabled || volume <= 0) return null;
  return { profile, volume, pitch };
}

// The focus chime of a preview: forced plays even when pomodoro sound is off, at the default volume for 0.
function pomoSoundPreview(payload, config) {
  const p = payload || {};
  const c = config || {};
  const force = p.force === true;
  if (!force && c.pomoSoundEnabled === false) return null;
  const profile = POMO_PROFILE_IDS.has(p.profile) ? p.profile : (POMO_PROFILE_IDS.has(c.pomoSoundProfile) ? c.pomoSoundProfile : 'chime');
  let volume = clamp(pick(p.volume, pick(c.pomoSoundVolume, DEFAULT_POMO_VOLUME)), 0, 1);
  if (volume <= 0) {
    if (!force) return null;
    volume = DEFAULT_POMO_VOLUME;
  }
  return { profile, volume };
}

// `deps`: sm(), config(), t() (the state machine's clock), docked(), undock() (the page and the window at once,
// so that the state machine no longer refuses for a docked pet), fishing(), setFishing(s),
// saveFishing(), reconcileIdleFishing(), broadcastFishing(), toast(text), sounds (the sound engine's players).
function createMorePetActions(deps) {
  const sounds = deps.sounds || { playKeyThock, playPianoPreviewArpeggio, playMouseTick, playPomodoroChime };
  const undockFirst = () => { if (deps.docked()) deps.undock(); };
  return {
    trigger_water: () => {
      const sm = deps.sm();
      if (sm.mode === 'break_reminder') sm.acknowledgeBreak(deps.t());
      else sm.triggerBreakReminder(deps.t());
    },
    toggle_sleep: () => {
      undockFirst();
      deps.sm().toggleSleep(deps.t());
    },
    toggle_fishing_idle: () => {
      const next = !(deps.fishing() || {}).idleMode;
      deps.setFishing(setIdleModePreference(deps.fishing(), next, Date.now()));
      deps.saveFishing();
      deps.reconcileIdleFishing();
      deps.broadcastFishing();
      deps.toast(next ? '🎣 后台挂机钓鱼：已开启' : '🎣 后台挂机钓鱼：已关闭');
    },
    preview_key_sound: (p) => playKeyPreview(p),
    preview_sound: (p) => playKeyPreview(p),
    preview_mouse_sound: (p) => {
      const c = deps.config() || {};
      const volume = clamp(pick((p || {}).volume, pick(c.mouseSoundVolume, 0.7)), 0, 1);
      if (volume > 0) sounds.playMouseTick(true, volume);
    },
    preview_pomo_sound: (p) => {
      const chime = pomoSoundPreview(p, deps.config());
      if (chime) sounds.playPomodoroChime(true, 'focus', chime.volume, chime.profile);
    },
    demo_keyboard_flip: () => {
      undockFirst();
      deps.sm().triggerKeyboardFlipDemo(deps.t());
    },
    calm_cat: () => deps.sm().calmDown(deps.t()),
  };

  function playKeyPreview(payload) {
    const k = keySoundPreview(payload, deps.config());
    if (!k) return;
    if (k.profile === 'piano') sounds.playPianoPreviewArpeggio(true, k.volume, k.pitch);
    else sounds.playKeyThock(true, 0, k.volume, k.profile, k.pitch);
  }
}

export { createMorePetActions, keySoundPreview, pomoSoundPreview };
