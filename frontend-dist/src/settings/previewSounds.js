// Outside the window shell the console plays its sound previews itself, and on the audio tab a key sound
// for each key press outside text fields. The sound modules load on the first sound.
const PREVIEW_ACTIONS = new Set(['preview_key_sound', 'preview_mouse_sound', 'preview_pomo_sound']);
const RIGHT_HAND = /^(KeyY|KeyU|KeyI|KeyO|KeyP|KeyH|KeyJ|KeyK|KeyL|KeyN|KeyM|Digit[6-90]|Bracket|Semicolon|Quote|Comma|Period|Slash)/;
const TEXT_INPUTS = new Set(['text', 'search', 'email', 'password', 'number', 'url', 'tel', 'time', 'date']);

// +1 for the right-hand keys, -1 for the others.
const keySide = (code) => (RIGHT_HAND.test(String(code || '')) ? 1 : -1);

function isTextField(node) {
  if (!node || node.nodeType !== 1) return false;
  if (node.isContentEditable || node.tagName === 'TEXTAREA' || node.tagName === 'SELECT') return true;
  return node.tagName === 'INPUT' && TEXT_INPUTS.has(String(node.type || 'text').toLowerCase());
}

let modules = null;
const load = () => (modules ||= Promise.all([import('../engine/soundEngine.js?v=1'), import('../desktop/petActionsMore.js')])
  .then(([sounds, rules]) => ({ sounds, rules })));

// config: () => the console's settings copy.
function createPreviewSounds({ config }) {
  async function play(action, payload) {
    const { sounds, rules } = await load();
    const c = config() || {};
    if (action === 'preview_key_sound') {
      const k = rules.keySoundPreview(payload, c);
      if (!k) return;
      if (k.profile === 'piano') sounds.playPianoPreviewArpeggio(true, k.volume, k.pitch);
      else sounds.playKeyThock(true, 0, k.volume, k.profile, k.pitch);
    } else if (action === 'preview_mouse_sound') {
      const v = Number.isFinite(payload?.volume) ? payload.volume : Number.isFinite(c.mouseSoundVolume) ? c.mouseSoundVolume : 0.7;
      const volume = Math.min(1, Math.max(0, v));
      if (volume > 0) sounds.playMouseTick(true, volume);
    } else if (action === 'preview_pomo_sound') {
      const chime = rules.pomoSoundPreview(payload, c);
      if (chime) sounds.playPomodoroChime(true, 'focus', chime.volume, chime.profile);
    }
  }

  return {
    // True when the action is a sound preview; it then plays here.
    previewAction(action, payload) {
      if (!PREVIEW_ACTIONS.has(action)) return false;
      play(action, payload).catch(() => {});
      return true;
    },
    // A key press on the audio tab: Space and Enter the heavy thock, other keys a click on their side.
    keyPress(event) {
      if (event.repeat || isTextField(event.target)) return;
      load().then(({ sounds, rules }) => {
        const k = rules.keySoundPreview(undefined, config());
        if (!k) return;
        if (event.code === 'Space' || event.code === 'Enter' || event.code === 'NumpadEnter') {
          sounds.playHeavyTailSlam(true, event.code === 'Space', k.volume, k.pitch, k.profile);
        } else {
          sounds.playKeyThock(true, keySide(event.code), k.volume, k.profile, k.pitch, event.code || null);
        }
      }, () => {});
    },
  };
}

export { createPreviewSounds, keySide, isTextField };
