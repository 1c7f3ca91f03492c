// Small steps shared by the mood, act and peripheral operations; each takes the machine first.
import { NEVER } from './stateTables.js?v=1';

const angerPct = (m) => Math.round(Math.min(1, Math.max(0, m.anger)) * 100);

const isPrivate = (m) => Boolean(m.config.privacyMode) || m.passwordShield;

function call(m, name, arg) {
  const cb = m.callbacks[name];
  if (typeof cb === 'function') cb(arg);
}

// Ends the body act with its meta, origin, manual time and the belly rub.
function endAct(m) {
  m.act = null;
  m.actMeta = null;
  m.actOrigin = null;
  m.manualActUntil = 0;
  m.bellyRubUntil = 0;
}

function endTailAct(m) {
  if (m.tailAct === 'angry_thump') m.tailThumpSide = -m.tailThumpSide;
  m.tailAct = null;
  m.tailActUntil = 0;
  m.tailTapKey = null;
}

// An angry tail thump or slam stops with the anger.
function endAngryTail(m) {
  if (m.tailAct === 'angry_thump' || m.tailAct === 'slam_key') endTailAct(m);
}

// The pet stops being angry: no start time or source, no tail typing, no annoyance; a pat starts over.
function calmFromAnger(m, now) {
  m.isAngry = false;
  m.angrySince = 0;
  m.angerSource = null;
  m.postFlipTailTyping = false;
  m.petAnnoyTimes = [];
  if (m.pet) m.petStartAt = now;
  endAngryTail(m);
}

// Forgets all anger and flip state.
function clearAllAnger(m) {
  m.anger = 0;
  m.isAngry = false;
  m.angrySince = 0;
  m.angryUntil = 0;
  m.angerSource = null;
  m.sootheUntil = 0;
  m.postFlipTailTyping = false;
  m.postFlipKeyCounter = 0;
  m.pendingDropFlip = false;
  m.dropFlipAt = 0;
  m.keyboardFlipUntil = 0;
  m.keyboardFlipReassembleAt = 0;
  m._postFlipAngerResetDue = false;
  m._reassemblyAnnounced = false;
  m.fastTypingSince = 0;
  m.lastFastTypingAt = 0;
  endAngryTail(m);
}

// Ends petting, pats and happiness.
function endPetting(m) {
  m.pet = false;
  m.petStartAt = 0;
  m.petStrokeEnergy = 0;
  m.petStreakTimes = [];
  m.happyUntil = 0;
  m.typingHappyUntil = 0;
}

function queueParticles(m, list) {
  if (!list) return;
  for (const p of list) m._queueParticle(p.kind, p.anchor ? { anchor: p.anchor } : undefined);
}

const finite = (v) => typeof v === 'number' && Number.isFinite(v);

export {
  NEVER, angerPct, isPrivate, call, endAct, endTailAct, endAngryTail, calmFromAnger, clearAllAnger, endPetting,
  queueParticles, finite,
};
