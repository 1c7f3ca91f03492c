// Recycle phase lengths, the species' ways of eating a file dropped on the pet, the motion record's rest
// value, and the hand-over from the renderers to the registered pose and prop module.
import { ownValue } from './storeUtils.js?v=1';

const RECYCLE_PHASE_DURATIONS_MS = Object.freeze({
  consumeNormal: 1460, consumeEnhanced: 1940, catBuryNormal: 2250, catBuryEnhanced: 2550,
  corgiBuryNormal: 2850, corgiBuryEnhanced: 3100, frogNormal: 1820, frogEnhanced: 2100,
  capybaraNormal: 2100, capybaraEnhanced: 2400, reject: 820, leaveSad: 720, shelfAccept: 560,
});

const SPECIES_RECYCLE_ACTIONS = Object.freeze({
  cat: Object.freeze(['cat_push', 'cat_bury']),
  frog: Object.freeze(['frog_tongue']),
  hamster: Object.freeze(['hamster_stuff']),
  spider: Object.freeze(['spider_cocoon']),
  capybara: Object.freeze(['capybara_chew']),
  corgi: Object.freeze(['corgi_shake_dig']),
  chinchilla: Object.freeze(['chinchilla_vortex']),
  sheep: Object.freeze(['sheep_cloud_puff']),
});

const SPECIES_RECYCLE_META = Object.freeze(Object.fromEntries([
  ['cat', '轻推滚走 / 低头扒砂'], ['frog', '长舌一卷吞下'], ['hamster', '塞进鼓鼓腮帮子'], ['spider', '吐丝裹茧飞踢'],
  ['capybara', '淡定慢嚼冒泡'], ['corgi', '叼住甩头刨坑埋'], ['chinchilla', '搓球丢进小旋涡'], ['sheep', '软绵羊毛抱怀噗嗤收走'],
].map(([species, label]) => [species, Object.freeze({ actions: SPECIES_RECYCLE_ACTIONS[species], label, sound: species })])));

const D = RECYCLE_PHASE_DURATIONS_MS;
const CONSUME_DURATIONS = Object.freeze({
  cat_bury: [D.catBuryNormal, D.catBuryEnhanced],
  corgi_shake_dig: [D.corgiBuryNormal, D.corgiBuryEnhanced],
  frog_tongue: [D.frogNormal, D.frogEnhanced],
  capybara_chew: [D.capybaraNormal, D.capybaraEnhanced],
});

// The action for a variant number: the whole part of its absolute value picks from the species' list.
function resolveSpeciesRecycleAction(species, variant) {
  const list = ownValue(SPECIES_RECYCLE_ACTIONS, species) || SPECIES_RECYCLE_ACTIONS.cat;
  const n = Number(variant);
  const index = Number.isFinite(n) ? Math.floor(Math.abs(n)) % list.length : 0;
  return list[index];
}

function getRecycleConsumeDurationMs(action, enhanced) {
  const pair = CONSUME_DURATIONS[action] || [D.consumeNormal, D.consumeEnhanced];
  return enhanced ? pair[1] : pair[0];
}

// A fresh motion record at rest; the pose code fills one of these per frame.
function createRecycleMotionRecord() {
  return {
    active: false, blend: 0, phase: null, progress: 0, speciesAction: 'cat_push', enhanced: false,
    bodyBounceY: 0, bodyPitch: 0, bodyYaw: 0, bodyRoll: 0, bodySpinY: 0, bodySquash: 0, torsoShearX: 0, torsoFwd: 0,
    headYaw: 0, headPitch: 0, headRoll: 0, headDropY: 0, earDelta: 0, tailWag: 0, tailLift: 0, eyeMood: 'normal',
    gazeX: 0, gazeY: 0, mouthOpen: 0, cheekPuff: 0, throatPuff: 0, tongueOut: 0, sweatLevel: 0,
    happyEyes: false, wideEyes: false, sadEyes: false, dizzyShake: 0, deskRetract: 0,
    pawL: { active: false, x: -0.5, y: 0.7, z: 0.7, curl: 0 },
    pawR: { active: false, x: 0.5, y: 0.7, z: 0.7, curl: 0 },
    spiderLegs: { active: false, mode: 'idle', phase: 0, targetX: 0, targetY: 1.4, targetZ: 1 },
    tongue: { active: false, x: 0, y: 1.5, z: 1.1, arch: 0.16, squash: 0 },
    bury: {
      active: false, style: 'sand', pitOpen: 0, moundHeight: 0, moundScale: 0, clodPhase: 0, clodIntensity: 0, patPulse: 0, sproutPop: 0,
    },
    prop: {
      visible: false, variant: 'paper', kind: 'doc', tagColor: '#eb8c34', x: 0, y: 1.85, z: 1.05, scale: 0,
      scaleX: 1, scaleY: 1, scaleZ: 1, rotX: 0, rotY: 0, rotZ: 0, crumple: 0, cocoon: 0, silkStrand: 0, vortex: 0,
      vortexFlash: 0, trailIntensity: 0, confettiBurst: 0, bubblePop: 0, haloIntensity: 0,
    },
  };
}

function deepFreeze(record) {
  for (const value of Object.values(record)) if (value && typeof value === 'object') Object.freeze(value);
  return Object.freeze(record);
}

const IDLE_RECYCLE_MOTION = deepFreeze(createRecycleMotionRecord());

let runtime = null;

// Keeps the pose and prop module; anything without both hooks is refused.
function registerRecycleRuntime(module) {
  if (!module || typeof module.stepPetRecycleMotion !== 'function' || typeof module.updatePetRecycleProp !== 'function') {
    console.warn('recycleRuntimeBridge: a recycle runtime needs stepPetRecycleMotion and updatePetRecycleProp');
    return false;
  }
  runtime = module;
  return true;
}

function hideRendererProp(renderer) {
  const prop = renderer && renderer._recycleProp3D;
  if (prop && typeof prop.setVisible === 'function') prop.setVisible(false);
}

function stepPetRecycleMotion(renderer, species, flags, dt, nowMs, reset) {
  if (runtime) return runtime.stepPetRecycleMotion(renderer, species, flags, dt, nowMs, reset);
  if (reset) hideRendererProp(renderer);
  return IDLE_RECYCLE_MOTION;
}

function updatePetRecycleProp(renderer, motion, nowMs, options) {
  if (!motion || !motion.active) {
    hideRendererProp(renderer);
    return false;
  }
  return runtime ? runtime.updatePetRecycleProp(renderer, motion, nowMs, options) : false;
}

export {
  RECYCLE_PHASE_DURATIONS_MS, SPECIES_RECYCLE_ACTIONS, SPECIES_RECYCLE_META, IDLE_RECYCLE_MOTION,
  createRecycleMotionRecord, resolveSpeciesRecycleAction, getRecycleConsumeDurationMs, registerRecycleRuntime,
  stepPetRecycleMotion, updatePetRecycleProp,
};
