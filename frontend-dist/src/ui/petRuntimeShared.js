// Pet runtime helpers shared by the pages: the local settings keys, the scale quantisers and the core of the
// settings normaliser.
import { HEX_COLOR_RE } from '../engine/colorUtils.js?v=5';
import { markGestureHoldReady } from '../engine/gestureLogic.js?v=1';
import { formatPomoClock } from '../engine/pomoClockTime.js?v=1';
import {
  STORAGE_KEY, LEGACY_CFG_STORAGE_KEY, LEGACY_STORAGE_KEY, isNum, clamp, quantizeScale5Pct,
} from './petConfigKeys.js?v=1';

const PET_SCALE_MIN = 0.3;
const PET_SCALE_MAX = 2;
const KEY_BUBBLE_SCALE_MIN = 0.5;
const KEY_BUBBLE_SCALE_MAX = 1.5;
const KEY_BUBBLE_SCALE_DEFAULT = 1;


// The same to the nearest 0.01.
function quantizeScale1Pct(value, { min = PET_SCALE_MIN, max = PET_SCALE_MAX, fallback = 1 } = {}) {
  if (!isNum(value)) return fallback;
  return clamp(Math.round(value * 100) / 100, min, max);
}

const notFalse = (v) => v !== false;
const trueOnly = (v) => v === true;
const isColor = (v) => typeof v === 'string' && HEX_COLOR_RE.test(v);
const colorOr = (v, d) => (isColor(v) ? v : d);
const finiteOr = (v, d) => (isNum(v) ? v : d);

// The volume of sounds that are neither key nor mouse sounds.
function computeAmbientVolume(cfg) {
  const c = cfg && typeof cfg === 'object' ? cfg : {};
  const vol = (v) => (isNum(v) ? v : 0.7);
  const key = c.keySoundEnabled !== false;
  const mouse = c.mouseSoundEnabled !== false;
  if (key && mouse) return Math.max(vol(c.keySoundVolume), vol(c.mouseSoundVolume));
  if (key) return vol(c.keySoundVolume);
  if (mouse) return vol(c.mouseSoundVolume);
  return 0;
}

function normalizeKeyBubbleScale(value, fallback) {
  if (isNum(value)) return quantizeScale1Pct(value, { min: KEY_BUBBLE_SCALE_MIN, max: KEY_BUBBLE_SCALE_MAX, fallback: KEY_BUBBLE_SCALE_DEFAULT });
  if (isNum(fallback)) return quantizeScale1Pct(fallback, { min: KEY_BUBBLE_SCALE_MIN, max: KEY_BUBBLE_SCALE_MAX, fallback: KEY_BUBBLE_SCALE_DEFAULT });
  return null;
}

// Lays the stored object over the defaults and repairs every key of the shared rules.
function normalizePetConfigCore(stored, defaults, options = {}) {
  const src = stored && typeof stored === 'object' && !Array.isArray(stored) ? stored : {};
  const d = defaults || {};
  const out = { ...d, ...src };
  const o = options || {};
  if (typeof o.isValidSkin === 'function' && !o.isValidSkin(out.skin)) out.skin = d.skin;
  out.petScale = quantizeScale1Pct(out.petScale, { fallback: isNum(d.petScale) ? d.petScale : 1 });
  out.keyBubbleScale = normalizeKeyBubbleScale(src.keyBubbleScale, d.keyBubbleScale);
  out.petOutline = notFalse(src.petOutline);
  if (typeof o.normalizePetOutlineColor === 'function') out.petOutlineColor = o.normalizePetOutlineColor(out.petOutlineColor);
  out.pomoFocusMin = isNum(out.pomoFocusMin) ? clamp(Math.round(out.pomoFocusMin), 1, 120) : d.pomoFocusMin;
  out.pomoBreakMin = isNum(out.pomoBreakMin) ? clamp(Math.round(out.pomoBreakMin), 1, 60) : d.pomoBreakMin;
  out.pomoAutoCycle = notFalse(src.pomoAutoCycle);
  const water = src.waterIntervalMin ?? d.waterIntervalMin ?? 45;
  out.waterIntervalMin = isNum(water) && water >= 0 ? Math.min(240, Math.round(water)) : d.waterIntervalMin;
  out.sleepTimeoutSec = isNum(out.sleepTimeoutSec) ? clamp(out.sleepTimeoutSec, 15, 7200) : d.sleepTimeoutSec;
  const deskPresets = o.deskPresets;
  if (deskPresets && !deskPresets.has(out.deskThemePreset) && out.deskThemePreset !== 'custom') out.deskThemePreset = d.deskThemePreset;
  for (const k of ['deskBaseColor', 'deskKeyColor', 'deskAccentColor', 'deskMouseColor']) out[k] = colorOr(out[k], d[k]);
  const eyePresets = o.eyePresets;
  if (eyePresets && !eyePresets.has(out.catEyePreset) && out.catEyePreset !== 'custom') out.catEyePreset = d.catEyePreset;
  if (typeof o.normalizePetEyeStyles === 'function') {
    out.petEyeStyles = o.normalizePetEyeStyles(src.petEyeStyles, src.catEyeStyle);
    out.catEyeStyle = out.petEyeStyles.cat;
  }
  out.catEyeColorLeft = colorOr(out.catEyeColorLeft, d.catEyeColorLeft);
  out.catEyeColorRight = colorOr(out.catEyeColorRight, d.catEyeColorRight);
  out.catHeterochromia = !!out.catHeterochromia;
  if (typeof o.normalizePetTemperaments === 'function') {
    out.petTemperaments = o.normalizePetTemperaments(src.petTemperaments, src.catTemperament);
    out.catTemperament = out.petTemperaments.cat;
  }
  for (const k of ['showKeyChips', 'showMouseTrail', 'showGamepadChips']) out[k] = notFalse(src[k]);
  out.showMouseChips = !!out.showMouseChips;
  out.showNumpad = !!out.showNumpad;
  out.leftHandedMouse = trueOnly(src.leftHandedMouse);
  if (typeof o.normalizeGamepadMode === 'function') out.gamepadMode = o.normalizeGamepadMode(out.gamepadMode);
  if (typeof o.normalizeGamepadGlyphStyle === 'function') out.gamepadGlyphStyle = o.normalizeGamepadGlyphStyle(out.gamepadGlyphStyle);
  const legacySound = typeof src.soundEnabled === 'boolean' ? src.soundEnabled : true;
  out.keySoundEnabled = typeof src.keySoundEnabled === 'boolean' ? src.keySoundEnabled : legacySound;
  out.mouseSoundEnabled = typeof src.mouseSoundEnabled === 'boolean' ? src.mouseSoundEnabled : legacySound;
  out.soundEnabled = out.keySoundEnabled || out.mouseSoundEnabled;
  const baseVolume = isNum(src.soundVolume) ? clamp(src.soundVolume, 0, 1) : d.soundVolume;
  out.keySoundVolume = isNum(src.keySoundVolume) ? clamp(src.keySoundVolume, 0, 1) : baseVolume;
  out.mouseSoundVolume = isNum(src.mouseSoundVolume) ? clamp(src.mouseSoundVolume, 0, 1) : baseVolume;
  out.soundVolume = computeAmbientVolume(out);
  return out;
}

// Seconds as "MM:SS", by the focus clock's own rule.
const formatClock = formatPomoClock;

function computeEffectiveKeyBubbleScale(stageWidth, override) {
  const own = normalizeKeyBubbleScale(override, null);
  if (own !== null) return own;
  if (!isNum(stageWidth) || stageWidth <= 0) return 1;
  return Math.round(clamp(stageWidth / 420, 0.55, 1.35) * 1000) / 1000;
}

// Sounds the state machine's moments play, by species for the break reminder.
const BREAK_START_SOUNDS = {
  capybara: (x, on, v) => x.playDuckQuack(on, 'entry', v),
  corgi: (x, on, v) => x.playCorgiButtBoing(on, 'entry', v),
  hamster: (x, on, v) => x.playHamsterWheelSpin(on, 'entry', v),
  chinchilla: (x, on, v) => x.playChinchillaRainDropShake(on, v),
  sheep: (x, on, v) => x.playSheepCloudChime(on, v),
};
const SILENT_KEY_FLAGS = ['silentDnd', 'silentShatter', 'silentGamepad'];

// The state machine's callbacks: the page's hooks (`hooks`, same names as the callbacks) with the sounds
// around them. `deps`: config(), muted() (a minigame has the pet), docked(), species(), sounds (the sound
// engine's players), vetoKey(payload) (optional), beforeKeySound() (optional: runs before a key sound plays),
// renderer() (optional: the pet's renderer, which lights the key the tail taps).
function createSmCallbacks(hooks = {}, deps = {}) {
  const x = deps.sounds || {};
  const cfg = () => (typeof deps.config === 'function' && deps.config()) || {};
  const muted = () => typeof deps.muted === 'function' && !!deps.muted();
  const page = (name, ...args) => (typeof hooks[name] === 'function' ? hooks[name](...args) : undefined);
  const soundOn = (c) => c.keySoundEnabled !== false || c.mouseSoundEnabled !== false;
  const vol = (v) => (isNum(v) ? v : 0.7);
  const ambient = (play) => {
    const c = cfg();
    if (!muted() && soundOn(c)) play(true, computeAmbientVolume(c), c);
  };
  const species = () => (typeof deps.species === 'function' ? deps.species() : 'cat');

  function keySound(p) {
    const c = cfg();
    if (muted() || c.keySoundEnabled === false || c.showcaseMode || (deps.docked && deps.docked())) return;
    if (SILENT_KEY_FLAGS.some((f) => p[f])) return;
    const volume = vol(c.keySoundVolume);
    const pitch = isNum(c.keySoundPitch) ? c.keySoundPitch : 1;
    const profile = c.keySoundProfile || 'thock';
    if (typeof deps.beforeKeySound === 'function') deps.beforeKeySound();
    if (typeof p.code === 'string' && p.code.startsWith('GP_')) {
      const button = p.code.slice(3) || 'South';
      if (button === 'LT' || button === 'RT') x.playGamepadTrigger(true, volume);
      else x.playGamepadClick(true, button, pitch, volume);
    } else if (p.side === 'T') {
      if (p.heavy) x.playHeavyTailSlam(true, !!p.isSpace, volume, pitch, profile);
      else x.playTailTapThock(true, volume, pitch, profile);
    } else {
      x.playKeyThock(true, p.side === 'R' ? 1 : -1, volume, profile, pitch, p.code || null);
    }
  }

  return {
    ...hooks,
    onKeyActivity: (payload) => {
      const p = payload || {};
      if (typeof deps.vetoKey === 'function' && deps.vetoKey(p)) return;
      page('onKeyActivity', p);
      keySound(p);
    },
    onMouseClickActivity: (payload) => {
      page('onMouseClickActivity', payload);
      const c = cfg();
      if (!muted() && c.mouseSoundEnabled !== false && !c.showcaseMode) x.playMouseTick(true, vol(c.mouseSoundVolume));
    },
    // The tail's tip on a key: the key lights (unless private) and the tail's light thock sounds.
    onTailKeyTap: (payload) => {
      const p = payload || {};
      const r = typeof deps.renderer === 'function' ? deps.renderer() : null;
      if (p.code && r && typeof r.triggerTailKeyTapVisual === 'function') r.triggerTailKeyTapVisual(p.code);
      keySound({ ...p, side: 'T', heavy: false });
      page('onTailKeyTap', p);
    },
    onTailPoke: () => { ambient((on, v) => x.playTailPokeBoop(on, v)); page('onTailPoke'); },
    onTailDeskThump: (p) => { ambient((on, v) => x.playTailDeskThump(on, v)); page('onTailDeskThump', p); },
    onDaydreamPop: (p) => {
      ambient((on, v) => x.playDaydreamBubblePop(on, (p && p.species) || species(), v));
      page('onDaydreamPop', p);
    },
    onKeyboardFlip: (p) => { ambient((on, v) => x.playKeyboardFlip(on, v)); page('onKeyboardFlip', p); },
    onKeyboardReassemble: (p) => { ambient((on, v) => x.playKeyboardReassemble(on, v)); page('onKeyboardReassemble', p); },
    onDizzyStart: (p) => { ambient((on, v) => x.playDizzyWhoosh(on, v)); page('onDizzyStart', p); },
    onOffWorkStart: (p) => {
      page('onOffWorkStart', p);
      ambient((on, v) => x.playOffWorkFanfare(on, species(), v));
    },
    // A shake-off the user caused: the page hears of it, and unless docked it sounds at its strength (the
    // native side told first, as before a key sound).
    onPetSnowShake: (p) => {
      if (muted()) return;
      page('onPetSnowShake', p);
      const c = cfg();
      if (!p || p.userInitiated === false || (deps.docked && deps.docked())) return;
      const volume = computeAmbientVolume(c);
      if (!soundOn(c) || !(volume > 0)) return;
      if (typeof deps.beforeKeySound === 'function') deps.beforeKeySound();
      x.playPetSnowShakeSfx(true, isNum(p.strength) ? p.strength : 0.7, volume);
    },
    onBreakStart: () => {
      page('onBreakStart');
      if (deps.docked && deps.docked()) return;
      const play = BREAK_START_SOUNDS[species()] || ((s, on, v) => s.playYarnBounce(on, 'entry', v));
      ambient((on, v) => play(x, on, v));
    },
  };
}

// The renderer's sound callbacks (the props of every species and the parcel-box switch), silent while muted
// or with key and mouse sound both off. `deps` as for createSmCallbacks; `notify()` (optional) runs before a
// switch sound.
function createPetRendererSoundCallbacks(deps = {}) {
  const x = deps.sounds || {};
  const cfg = () => (typeof deps.config === 'function' && deps.config()) || {};
  const play = (fn) => {
    const c = cfg();
    if (typeof deps.muted === 'function' && deps.muted()) return;
    if (c.keySoundEnabled === false && c.mouseSoundEnabled === false) return;
    fn(computeAmbientVolume(c));
  };
  return {
    onYarnSound: (kind) => play((v) => x.playYarnBounce(true, kind || 'poke', v)),
    onDuckQuack: (kind) => play((v) => x.playDuckQuack(true, kind || 'poke', v)),
    onChinchillaBellyPoke: (upgraded) => play((v) => x.playChinchillaBellyDrum(true, !!upgraded, v)),
    onChinchillaUmbrellaShake: () => play((v) => x.playChinchillaRainDropShake(true, v)),
    onSheepWoolPoke: (chime, big) => play((v) => x.playSheepWoolBoing(true, !!chime, !!big, v)),
    onSheepCloudShake: () => play((v) => x.playSheepCloudChime(true, v)),
    onCorgiButtBounce: (kind) => play((v) => x.playCorgiButtBoing(true, kind || 'poke', v)),
    onHamsterCheekPop: () => play((v) => x.playHamsterCheekPop(true, v)),
    onHamsterNibble: (kind) => play((v) => x.playHamsterNibble(true, kind || 'feed', v)),
    onHamsterWheelSpin: (kind) => play((v) => x.playHamsterWheelSpin(true, kind || 'boost', v)),
    onSwitchSfx: (kind) => play((v) => {
      if (typeof deps.notify === 'function') deps.notify();
      x.playSwitchSfx(true, kind, v);
    }),
  };
}

// Tells the native side that the page is about to play a sound of its own, so that beat detection running
// in its fallback mode can tell it from the music: only while music rhythm is on and last reported
// "fallback", at most once per 240 ms. `rhythm()` gives the last reported status, `notify()` sends.
const LOCAL_SFX_NOTIFY_MS = 240;
function createLocalSfxNotifier({ rhythm, notify, now = () => Date.now() }) {
  let last = -Infinity;
  return () => {
    const r = rhythm() || {};
    if (!r.enabled || r.mode !== 'fallback') return false;
    const t = now();
    if (t - last < LOCAL_SFX_NOTIFY_MS) return false;
    last = t;
    notify();
    return true;
  };
}

// --- Pet page: the state machine for a skin, what a press hits, what a tap does, the gesture hold ---

// Species with a state machine of their own; every other species gets the pet state machine. Each entry
// loads {Machine, transfer(old, next)}, `transfer` carrying the running state over on a change of kind.
const SPECIES_STATE_MACHINES = Object.freeze({
  frog: () => import('../engine/frogStateMachine.js?v=1').then((m) => ({ Machine: m.FrogStateMachine, transfer: m.transferPetRuntimeState })),
});
const loadPetStateMachine = () => import('../engine/stateMachine.js?v=1').then((m) => ({ Machine: m.PetStateMachine, transfer: null }));
const machineKinds = new Map();

// Loads every kind once; the factory below needs them loaded (the pet page awaits this at boot).
async function loadStateMachineKinds() {
  if (!machineKinds.has('pet')) machineKinds.set('pet', await loadPetStateMachine());
  for (const [species, load] of Object.entries(SPECIES_STATE_MACHINES)) {
    if (!machineKinds.has(species)) machineKinds.set(species, await load());
  }
  return machineKinds;
}

const machineKindFor = (species) => (Object.hasOwn(SPECIES_STATE_MACHINES, species) && machineKinds.has(species) ? species : 'pet');

// A state machine for `skin` (of species `species`): its own machine for a listed species, else the pet's.
function createStateMachineForSkin({ skin, species, config = {}, callbacks = {}, now, gazeOriginProvider = null } = {}) {
  const kind = machineKindFor(species);
  const entry = machineKinds.get(kind);
  if (!entry) throw new Error('petRuntimeShared: state machines are not loaded (await loadStateMachineKinds first)');
  const sm = new entry.Machine({ ...config, skin, species }, callbacks, now);
  sm.machineKind = kind;
  if (gazeOriginProvider) sm.gazeOriginProvider = gazeOriginProvider;
  return sm;
}

// The machine for a new skin: the same one with the skin updated when the kind stays, else a new machine that
// takes over the running state; the old one is disposed, `onReplaced(next, old)` tells the page and the
// renderer is pointed at the new one.
function ensureStateMachineForSkin(current, { skin, species, config = {}, callbacks = {}, now, gazeOriginProvider = null, renderer = null, onReplaced } = {}) {
  const kind = machineKindFor(species);
  if (current && (current.machineKind || 'pet') === kind) {
    if (typeof current.updateConfig === 'function') current.updateConfig({ skin, species });
    else Object.assign(current.config || (current.config = {}), { skin, species });
    return current;
  }
  const next = createStateMachineForSkin({ skin, species, config, callbacks, now, gazeOriginProvider });
  if (current) {
    const transfer = (machineKinds.get(kind) || {}).transfer || (machineKinds.get(current.machineKind || 'pet') || {}).transfer;
    if (typeof transfer === 'function') transfer(current, next);
    else console.warn('petRuntimeShared: no runtime transfer between these state machines; the new one starts fresh');
    if (typeof current.dispose === 'function') current.dispose();
  }
  if (typeof onReplaced === 'function') onReplaced(next, current);
  if (renderer && typeof renderer.setStateMachine === 'function') renderer.setStateMachine(next);
  return next;
}

// Break props, in the order they are tried: [hit name, hit test, poke].
const BREAK_PROPS = Object.freeze([
  ['corgiButt', 'hitTestCorgiButt', 'pokeCorgiButt'],
  ['seedBowl', 'hitTestSeedBowl', 'pokeSeedBowl'],
  ['hamsterWheel', 'hitTestHamsterWheel', 'pokeHamsterWheel'],
  ['rubberDuck', 'hitTestRubberDuck', 'pokeRubberDuck'],
  ['chinchillaUmbrella', 'hitTestChinchillaUmbrella', 'pokeChinchillaUmbrella'],
  ['sheepCloud', 'hitTestSheepCloud', 'pokeSheepCloud'],
  ['yarnBall', 'hitTestYarnBall', 'pokeYarnBall'],
]);
// The order a tap pokes them in.
const BREAK_POKE_ORDER = Object.freeze(['seedBowl', 'hamsterWheel', 'corgiButt', 'yarnBall', 'rubberDuck', 'chinchillaUmbrella', 'sheepCloud']);
const POKE_OF = Object.freeze(Object.fromEntries(BREAK_PROPS.map(([name, , poke]) => [name, poke])));
const NOT_PET_HITS = new Set(['mouse', 'spiderDeskBreak', 'hasAnyHit']);
const KEY_TAP_MS = 105;

// What a press at client point (x, y) hits, each test gated by the pet's mode (the renderer host answers
// false or 0 for what the active species lacks).
function samplePetStageHits(renderer, sm, x, y, species = 'cat') {
  const r = renderer || {};
  const test = (name) => (typeof r[name] === 'function' ? r[name](x, y) : undefined);
  const mode = sm ? sm.mode : '';
  const sleepy = mode === 'sleepy';
  const onBreak = mode === 'break_reminder';
  const h = { sleepBody: sleepy && !!test('hitTestSleepBody'), mouse: !!test('hitTestMouse') };
  for (const [name, hitTest] of BREAK_PROPS) {
    h[name] = onBreak && !(name === 'hamsterWheel' && h.seedBowl) && !!test(hitTest);
  }
  h.firefly = onBreak && !!test('hitTestFirefly');
  h.cornerWeb = onBreak && !!test('hitTestCornerWeb');
  h.belly = !!test('hitTestBelly');
  const awake = !sleepy && !onBreak;
  h.chinchillaBelly = awake && !!test('hitTestChinchillaBelly');
  h.sheepWool = awake && !!test('hitTestSheepWool');
  h.cheeks = awake ? Number(test('hitTestCheeks')) || 0 : 0;
  h.head = Number(test('hitTestHead')) || 0;
  h.tail = !h.head && !h.belly && !!test('hitTestTail');
  h.part = !h.head && !h.belly && !h.tail ? test('hitTestInteractivePart') || null : null;
  h.key = !sleepy && !h.part ? test('hitTestKey') || null : null;
  h.spiderDeskBreak = onBreak && species === 'spider' && (!!test('hitTestKeyboard') || h.mouse);
  h.anySolid = !!test('hitTestAnySolid');
  h.hasAnyHit = Object.entries(h).some(([k, v]) => !NOT_PET_HITS.has(k) && !!v);
  return h;
}

// A tap on the pet, first match wins. `ctx`: stateMachine, renderer, species, x, y, now, timers, pressKey(code,
// label) and releaseKey(code) (default: the state machine's keys), playPetBoop(species), playWebPluck(),
// playSpeciesInteractSound(species, act), onFallback(hits). Answers what it did.
function executePetTapAction(hits, ctx = {}) {
  const h = hits || {};
  const sm = ctx.stateMachine;
  const r = ctx.renderer || {};
  if (!sm) return 'none';
  const t = ctx.now;
  const x = ctx.x;
  const y = ctx.y;
  const species = ctx.species || 'cat';
  const call = (fn, ...args) => (typeof fn === 'function' ? fn(...args) : undefined);
  const poke = (name) => (typeof r[name] === 'function' ? r[name](x, y) : undefined);
  const side = h.head === 1 || h.head === -1 ? h.head : -1;
  const headPat = () => {
    const res = call(sm.petHeadTap && sm.petHeadTap.bind(sm), side, t) || {};
    if (res.outcome === 'ignored') return 'head_ignored';
    if (res.outcome === 'species_combo') {
      call(ctx.playSpeciesInteractSound, species, res.act);
      return 'head_combo';
    }
    call(r.triggerPetImpact && r.triggerPetImpact.bind(r), x, y, side, {});
    call(ctx.playPetBoop, species);
    return 'head';
  };
  if (sm.mode === 'sleepy' && (h.sleepBody || h.mouse)) {
    sm.wake(t, { gentle: true });
    return 'wake';
  }
  if (sm.mode === 'break_reminder') {
    const prop = BREAK_POKE_ORDER.find((name) => h[name]);
    if (prop) {
      poke(POKE_OF[prop]);
      call(sm.refreshBreakActivity && sm.refreshBreakActivity.bind(sm), t);
      return prop;
    }
    if (h.firefly) {
      call(sm.snatchFireflyNow && sm.snatchFireflyNow.bind(sm), t);
      return 'firefly';
    }
    if (h.head) return headPat();
    if (h.cornerWeb) {
      if (poke('pokeCornerWeb')) call(ctx.playWebPluck);
      return 'cornerWeb';
    }
    if (h.spiderDeskBreak) {
      call(sm.acknowledgeBreak && sm.acknowledgeBreak.bind(sm), t);
      return 'spiderDeskBreak';
    }
  }
  if (h.belly) {
    if (call(sm.triggerBellyRub && sm.triggerBellyRub.bind(sm), t) !== false) {
      call(r.triggerPetImpact && r.triggerPetImpact.bind(r), x, y, side, {});
      call(ctx.playPetBoop, species);
    }
    return 'belly';
  }
  if (h.cheeks) {
    poke('pokeCheeks');
    return 'cheeks';
  }
  if (h.chinchillaBelly) {
    const res = poke('pokeChinchillaBelly');
    if (res && res.upgradedToDrum) {
      call(sm.triggerSpeciesAct && sm.triggerSpeciesAct.bind(sm), 'belly_drum', null, t);
      call(ctx.playSpeciesInteractSound, species, 'belly_drum');
    }
    return 'chinchillaBelly';
  }
  if (h.sheepWool) {
    poke('pokeSheepWool');
    return 'sheepWool';
  }
  if (h.head) return headPat();
  if (h.tail) {
    call(sm.triggerTailPoke && sm.triggerTailPoke.bind(sm), t);
    return 'tail';
  }
  if (h.part && h.part.act) {
    if (call(sm.triggerSpeciesAct && sm.triggerSpeciesAct.bind(sm), h.part.act, h.part.meta || null, t) !== false) {
      call(ctx.playSpeciesInteractSound, species, h.part.act);
    }
    return 'part';
  }
  if (h.key && h.key.code) {
    const press = ctx.pressKey || ((code, label) => sm.keyDown(code, label, t));
    const release = ctx.releaseKey || ((code) => sm.keyUp(code));
    press(h.key.code, h.key.label || '');
    const timers = ctx.timers || globalThis;
    timers.setTimeout(() => release(h.key.code), KEY_TAP_MS);
    return 'key';
  }
  call(ctx.onFallback, h);
  return 'fallback';
}

// After `holdMs`, a gesture that is still current and not dragging becomes hold-ready: the stage cursor turns
// "grab" and a desk key under it (no head or belly, not in the break reminder) is pressed until the release.
// `deps`: timers, holdMs, isCurrent(gesture), setCursor(name), mode(), pressKey(code, label), onHoldReady(gesture).
function armGestureHoldTimer(gesture, deps = {}) {
  const timers = deps.timers || globalThis;
  if (gesture.holdTimer) timers.clearTimeout(gesture.holdTimer);
  gesture.holdTimer = timers.setTimeout(() => {
    gesture.holdTimer = null;
    if ((typeof deps.isCurrent === 'function' && !deps.isCurrent(gesture)) || gesture.isDragging) return;
    markGestureHoldReady(gesture, gesture.lastX, gesture.lastY);
    if (typeof deps.setCursor === 'function') deps.setCursor('grab');
    const h = gesture.hits || {};
    const mode = typeof deps.mode === 'function' ? deps.mode() : '';
    if (h.key && h.key.code && !h.head && !h.belly && mode !== 'break_reminder' && typeof deps.pressKey === 'function') {
      deps.pressKey(h.key.code, h.key.label || '');
      gesture.keyPressedCode = h.key.code;
    }
    if (typeof deps.onHoldReady === 'function') deps.onHoldReady(gesture);
  }, Math.max(0, Number(deps.holdMs) || 0));
  return gesture.holdTimer;
}

const MUSIC_OUTFIT_ENTER_MS = 1200;
const MUSIC_OUTFIT_EXIT_MS = 2500;

// The music outfit is held once music has played for `enterMs` and released `exitMs` after it stopped; with
// detection off it is released at once. A debounce of 0 acts at once. `onChange(held)` follows every change.
function createMusicOutfitHoldController({ enterMs = MUSIC_OUTFIT_ENTER_MS, exitMs = MUSIC_OUTFIT_EXIT_MS, timers = globalThis, onChange } = {}) {
  let held = false;
  let enabled = false;
  let enterTimer = null;
  let exitTimer = null;
  const cancel = (id) => {
    if (id !== null) timers.clearTimeout(id);
    return null;
  };
  const set = (on) => {
    if (held === on) return;
    held = on;
    if (typeof onChange === 'function') onChange(held);
  };
  function update(active, isEnabled) {
    enabled = !!isEnabled;
    if (!enabled) {
      enterTimer = cancel(enterTimer);
      exitTimer = cancel(exitTimer);
      set(false);
      return;
    }
    if (active) {
      exitTimer = cancel(exitTimer);
      // A running enter timer is kept: activity reported on every beat must not push the hold back.
      if (held || enterTimer !== null) return;
      if (!(enterMs > 0)) {
        set(true);
        return;
      }
      enterTimer = timers.setTimeout(() => {
        enterTimer = null;
        if (enabled && !held) set(true);
      }, enterMs);
      return;
    }
    enterTimer = cancel(enterTimer);
    if (!held || exitTimer !== null) return;
    if (!(exitMs > 0)) {
      set(false);
      return;
    }
    exitTimer = timers.setTimeout(() => {
      exitTimer = null;
      set(false);
    }, exitMs);
  }
  return {
    update,
    get held() { return held; },
    dispose() {
      enterTimer = cancel(enterTimer);
      exitTimer = cancel(exitTimer);
    },
  };
}

export {
  createSmCallbacks, createPetRendererSoundCallbacks, createLocalSfxNotifier,
  LEGACY_CFG_STORAGE_KEY, LEGACY_STORAGE_KEY, STORAGE_KEY, PET_SCALE_MIN, PET_SCALE_MAX, KEY_BUBBLE_SCALE_MIN,
  KEY_BUBBLE_SCALE_MAX, KEY_BUBBLE_SCALE_DEFAULT, quantizeScale5Pct, quantizeScale1Pct, computeAmbientVolume,
  normalizePetConfigCore, formatClock, computeEffectiveKeyBubbleScale, isColor, colorOr,
  SPECIES_STATE_MACHINES, loadStateMachineKinds, createStateMachineForSkin, ensureStateMachineForSkin, samplePetStageHits,
  executePetTapAction, armGestureHoldTimer, KEY_TAP_MS, createMusicOutfitHoldController,
};
