// The pet's timed body acts (idle, user and species acts), their ending, and the cat's tail acts.
import { QUILO_TIMING, CAT_INTERACTION_TUNING } from '../petTimingTables.js?v=1';
import { isMajorSnowClearingAct } from '../petSnowHead.js?v=1';
import { FROG_IDLE_ACT_POOL, FROG_DEEP_IDLE_ACT_POOL } from '../frogConfig.js?v=1';
import { random } from '../random.js?v=1';
import { ownValue } from '../storeUtils.js?v=1';
import { NEVER, timeOr } from './stateTables.js?v=1';
import {
  IDLE_ACT_DURATION, IDLE_ACT_POOL, CAT_IDLE_ACT_POOL, CAT_DEEP_IDLE_ACT_POOL, CAT_DEEP_IDLE_NO_BELLY_POOL,
  SPIDER_IDLE_ACT_POOL, SPIDER_DEEP_IDLE_ACT_POOL, CAPYBARA_IDLE_ACT_POOL, CAPYBARA_DEEP_IDLE_ACT_POOL,
  CORGI_IDLE_ACT_POOL, CORGI_DEEP_IDLE_ACT_POOL, HAMSTER_IDLE_ACT_POOL, HAMSTER_DEEP_IDLE_ACT_POOL,
  CHINCHILLA_IDLE_ACT_POOL, CHINCHILLA_DEEP_IDLE_ACT_POOL, SHEEP_IDLE_ACT_POOL, SHEEP_DEEP_IDLE_ACT_POOL,
  CAT_DEEP_IDLE_THRESHOLD_MS, SPECIES_DEEP_ACT_COOLDOWN_MS, CAT_BELLY_IDLE_COOLDOWN_MS, LATE_NIGHT_YAWN_COOLDOWN_MS,
  SPECIES_DEEP_SPECIAL_ACTS, TAIL_ACT_DURATION, TAIL_TAP_KEYS, USER_ACT_PARTICLES, IDLE_ACT_PARTICLES,
} from './actTables.js?v=1';
import { call, endAct, endTailAct, queueParticles, isPrivate } from './moodHelpers.js?v=1';

const Q = QUILO_TIMING;
const T = CAT_INTERACTION_TUNING;
const DEFAULT_ACT_MS = 1700;
const LATE_NIGHT_CALM_MS = 6000;
const LATE_NIGHT_CHANCE = 0.45;
const SNOW_DEFER_NEXT_ACT_MS = 380 + 1000;
const PAW_LICK_MS = 2400;
const BELLY_RUB_EXTEND_MS = 3200;
const BELLY_RUB_MS = 1150;
const WAKE_ACT_CLICK_GRACE_MS = 120;
const POKE_JOIN_GAP_MS = 90;

// Normal and deep pools of the species other than the cat.
const SPECIES_POOLS = Object.freeze({
  spider: [SPIDER_IDLE_ACT_POOL, SPIDER_DEEP_IDLE_ACT_POOL],
  capybara: [CAPYBARA_IDLE_ACT_POOL, CAPYBARA_DEEP_IDLE_ACT_POOL],
  corgi: [CORGI_IDLE_ACT_POOL, CORGI_DEEP_IDLE_ACT_POOL],
  hamster: [HAMSTER_IDLE_ACT_POOL, HAMSTER_DEEP_IDLE_ACT_POOL],
  chinchilla: [CHINCHILLA_IDLE_ACT_POOL, CHINCHILLA_DEEP_IDLE_ACT_POOL],
  sheep: [SHEEP_IDLE_ACT_POOL, SHEEP_DEEP_IDLE_ACT_POOL],
  frog: [FROG_IDLE_ACT_POOL, FROG_DEEP_IDLE_ACT_POOL],
});

const between = (lo, hi) => lo + random() * (hi - lo);
const nextIdleGap = () => between(Q.IDLE_ACT_MIN_GAP_MS, Q.IDLE_ACT_MAX_GAP_MS);
const pick = (list) => list[Math.min(list.length - 1, Math.floor(random() * list.length))];

// Local hour 23 or later, or before 5.
function isLateNight(date = new Date()) {
  const hour = date.getHours();
  return hour >= 23 || hour < 5;
}

function snowPilingUp(m) {
  const env = m.snowEnv;
  return env.active && env.accumulate && !env.paused && !m.edgeDocked && !m.fishingSuspended;
}

// Starts an act now: its duration, origin, meta and the bookkeeping of belly-ups and species specials.
function startAct(m, act, now, { origin, meta = null, manual = false }) {
  m.act = act;
  m.actMeta = meta;
  m.actOrigin = origin;
  m.actStartAt = now;
  m.actUntil = now + m.getIdleActDuration(act);
  m.manualActUntil = manual ? m.actUntil : 0;
  if (act === 'belly_up') m.lastBellyUpAt = now;
  if (SPECIES_DEEP_SPECIAL_ACTS.has(act)) m.lastDeepSpecialAt = now;
}

function startTailAct(m, kind, now) {
  m.tailAct = kind;
  m.tailActStartAt = now;
  m.tailActUntil = now + TAIL_ACT_DURATION[kind];
  m.tailThumpFired = false;
  m.tailTapKey = kind === 'tap_key' || kind === 'slam_key' ? { ...pick(TAIL_TAP_KEYS) } : null;
  m.tailTapFired = false;
}

// Whether the running act must stop now (its time is over, or the situation no longer allows it).
function actShouldEnd(m, f, now) {
  if (now >= m.actUntil) return true;
  const upset = f.typing || f.dragging || f.asleep || f.isBreak || f.offWork || f.angry || f.keyboardFlipping || f.dizzy;
  if (m.act === 'belly_up') {
    return upset || m.pet || m.reduceMotion || (f.musicGrooving && m.actOrigin !== 'user');
  }
  if (now < m.manualActUntil) return upset || m.pet || f.passwordShield;
  if (m.actOrigin === 'wake') {
    return upset || f.passwordShield || m.reduceMotion || (m.mouseDown && now - m.actStartAt > WAKE_ACT_CLICK_GRACE_MS);
  }
  return !f.calm || m.reduceMotion;
}

function chooseIdleAct(m, calmMs, now) {
  const piling = snowPilingUp(m);
  if (isLateNight() && !piling && calmMs >= LATE_NIGHT_CALM_MS && now - m.lastLateNightYawnAt >= LATE_NIGHT_YAWN_COOLDOWN_MS
    && random() < LATE_NIGHT_CHANCE) {
    m.triggerLateNightYawn(now);
    return;
  }
  let pool = m.getIdleActPool(calmMs, now);
  // A species special never repeats within its cooldown, whichever pool holds it.
  if (now - m.lastDeepSpecialAt < SPECIES_DEEP_ACT_COOLDOWN_MS) pool = narrowed(pool, (a) => !SPECIES_DEEP_SPECIAL_ACTS.has(a));
  if (piling) pool = narrowed(pool, (a) => !isMajorSnowClearingAct(a));
  const act = pick(pool);
  const run = (at) => {
    startAct(m, act, at, { origin: 'idle' });
    if (act === 'lick') m.lickSide = random() < 0.35 ? 'L' : 'R';
    m.nextAct = m.actUntil + nextIdleGap();
    queueParticles(m, IDLE_ACT_PARTICLES[act]);
  };
  if (isMajorSnowClearingAct(act) && m._deferBehindSnowShake(`idle_act:${act}`, run, now, { cancelOnInput: true })) {
    m.nextAct = now + SNOW_DEFER_NEXT_ACT_MS;
    return;
  }
  run(now);
}

// The list without the left-out acts, unless nothing would remain.
function narrowed(pool, keep) {
  const rest = pool.filter(keep);
  return rest.length ? rest : pool;
}

function tickCatTail(m, f, now) {
  const blockedAct = m.act === 'belly_up' || m.act === 'stretch' || m.act === 'tail_pounce' || m.act === 'tail_wrap';
  if (m.species !== 'cat' || f.asleep || f.isBreak || m.dragging || f.keyboardFlipping || m.reduceMotion || blockedAct) {
    if (m.tailAct) endTailAct(m);
    return;
  }
  if (m.tailAct && now >= m.tailActUntil) {
    // A tap whose tip-on-key moment fell between two drawn frames (a slow machine) still counts, once.
    m.notifyTailKeyTap();
    endTailAct(m);
  }
  if (m.tailAct) return;
  if (m.isAngry) {
    const tailTyping = m.postFlipTailTyping && now - m.lastKey < 1200;
    if (!tailTyping && now >= m.tailThumpNextAt) {
      startTailAct(m, 'angry_thump', now);
      m.tailThumpNextAt = m.tailActUntil + between(T.TAIL_THUMP_MIN_GAP_MS, T.TAIL_THUMP_MAX_GAP_MS);
    }
  } else if (f.calm && !m.config.studioStillMode && now >= m.nextTailAct) {
    m.triggerTailAct(random() < 0.62 ? 'sweep' : 'flick', now);
  }
}

const actsAndTailMethods = {
  getIdleActDuration(act) {
    return Object.hasOwn(IDLE_ACT_DURATION, act) ? IDLE_ACT_DURATION[act] : DEFAULT_ACT_MS;
  },

  getIdleActPool(calmMs, now) {
    const t = timeOr(now);
    const deep = calmMs >= CAT_DEEP_IDLE_THRESHOLD_MS;
    if (this.species === 'cat') {
      if (!deep) return CAT_IDLE_ACT_POOL;
      return t - this.lastBellyUpAt >= CAT_BELLY_IDLE_COOLDOWN_MS ? CAT_DEEP_IDLE_ACT_POOL : CAT_DEEP_IDLE_NO_BELLY_POOL;
    }
    const pools = ownValue(SPECIES_POOLS, this.species);
    if (!pools) return IDLE_ACT_POOL;
    return deep && t - this.lastDeepSpecialAt >= SPECIES_DEEP_ACT_COOLDOWN_MS ? pools[1] : pools[0];
  },

  triggerIdleAct(act, now, origin, afterSnowShake = false) {
    const t = timeOr(now);
    if (!Object.hasOwn(IDLE_ACT_DURATION, act)) return false;
    const originText = origin && typeof origin === 'object' ? origin.origin : origin;
    const isIdle = originText === 'idle';
    if (!afterSnowShake && isMajorSnowClearingAct(act)) {
      const rerun = (at) => this.triggerIdleAct(act, at, origin, true);
      if (this._deferBehindSnowShake(`idle_act:${act}`, rerun, t, { cancelOnInput: isIdle })) return true;
    }
    if (this.mode === 'sleepy') this.wake(t, { gentle: true });
    if (this.mode === 'break_reminder') this.acknowledgeBreak(t);
    this.lastKey = NEVER;
    this.lastMouse = NEVER;
    const meta = origin && typeof origin === 'object' ? { ...origin } : null;
    startAct(this, act, t, { origin: isIdle ? 'idle' : 'user', meta });
    if (act === 'lick') this.lickSide = meta && meta.side === 'L' ? 'L' : 'R';
    this.nextAct = this.actUntil + nextIdleGap();
    return true;
  },

  triggerPawLick(side = 'R', now, afterSnowShake = false) {
    const t = timeOr(now);
    if (this.species !== 'cat' || this.dragging || this.mode === 'sleepy' || this.mode === 'break_reminder'
      || this.passwordShield || this.act === 'belly_up') return false;
    const lickSide = side === 'L' ? 'L' : 'R';
    if (!afterSnowShake && this._deferBehindSnowShake('paw_lick', (at) => this.triggerPawLick(lickSide, at, true), t)) return true;
    this.act = 'lick';
    this.actMeta = { side: lickSide };
    this.actOrigin = 'user';
    this.lickSide = lickSide;
    this.actStartAt = t;
    this.actUntil = t + PAW_LICK_MS;
    this.manualActUntil = this.actUntil;
    this.paws[lickSide].mode = 'lick';
    this._queueParticle('heart');
    this.nextAct = t + nextIdleGap();
    return true;
  },

  triggerSpeciesAct(act, meta, now, afterSnowShake = false) {
    const t = timeOr(now);
    if (!Object.hasOwn(IDLE_ACT_DURATION, act)) return false;
    if (this.dragging || this.mode === 'sleepy' || this.mode === 'break_reminder' || this.passwordShield) return false;
    if (act === 'lick') return this.triggerPawLick(meta && meta.side === 'L' ? 'L' : 'R', t, afterSnowShake);
    if (!afterSnowShake) {
      const rerun = (at) => this.triggerSpeciesAct(act, meta, at, true);
      if (this._deferBehindSnowShake(`species_act:${act}`, rerun, t)) return true;
    }
    startAct(this, act, t, { origin: 'user', meta: meta && typeof meta === 'object' ? { ...meta } : null, manual: true });
    queueParticles(this, USER_ACT_PARTICLES[act]);
    return true;
  },

  triggerTailAct(kind, now) {
    if (!Object.hasOwn(TAIL_ACT_DURATION, kind)) return false;
    const t = timeOr(now);
    startTailAct(this, kind, t);
    this.nextTailAct = this.tailActUntil + between(Q.TAIL_IDLE_MIN_GAP_MS, Q.TAIL_IDLE_MAX_GAP_MS);
    return true;
  },

  // The renderer reports the tail's tip on its key; counted once per tap. A light tap is the page's to light
  // and sound (`onTailKeyTap`, without a code while private); a slam was struck and sounded with its key.
  notifyTailKeyTap() {
    if ((this.tailAct !== 'tap_key' && this.tailAct !== 'slam_key') || this.tailTapFired) return false;
    this.tailTapFired = true;
    if (this.tailAct === 'tap_key') {
      const key = this.tailTapKey || { code: null, label: '尾巴' };
      const priv = isPrivate(this);
      call(this, 'onTailKeyTap', { code: priv ? null : key.code, label: priv ? '尾巴' : key.label, heavy: false });
    }
    return true;
  },

  // A poke at the cat's tail: play, a warning, or anger once the pokes pile up.
  triggerTailPoke(now) {
    const t = timeOr(now);
    const p = this.personality;
    const limit = p.petLimit;
    if (this.species !== 'cat' || this.dragging || this.mode === 'sleepy' || this.mode === 'break_reminder'
      || this.act === 'belly_up' || t < this.keyboardFlipUntil) return { outcome: 'ignored', count: 0, limit };
    this.clearDizzy(t, false);
    this.lastInput = t;
    startTailAct(this, 'poke_fluff', t);
    this.nextTailAct = this.tailActUntil + between(Q.TAIL_POKE_RESUME_MIN_GAP_MS, Q.TAIL_POKE_RESUME_MAX_GAP_MS);
    this.tailPokeUntil = t + T.TAIL_POKE_LOOK_MS;
    call(this, 'onTailPoke');
    if (!p.angerOnOtherSources) return { outcome: 'play', count: 0, limit };
    const pokes = this.petAnnoyTimes.filter((at) => t - at < T.TAIL_ANNOY_WINDOW_MS);
    if (!pokes.length || t - pokes[pokes.length - 1] >= POKE_JOIN_GAP_MS) pokes.push(t);
    this.petAnnoyTimes = pokes;
    const count = pokes.length;
    if (this.isAngry || count > limit) {
      const petting = this.pet;
      this.pet = false;
      this.petStartAt = 0;
      this.happyUntil = 0;
      this.joltAt = t;
      this.pokeWarnUntil = t + 520;
      this._addAnger(T.TAIL_ANNOY_DELTA, 'pet', t);
      this._emitAngryParticle(t, true);
      if (petting) this._emitState();
      return { outcome: 'angry', count, limit };
    }
    if (count >= Math.max(2, limit - T.POKE_WARN_REMAINING)) {
      this.pokeWarnUntil = t + 750;
      this.joltAt = t;
      if (!this.reduceMotion) this._queueParticle('sweat');
      return { outcome: 'warn', count, limit };
    }
    return { outcome: 'play', count, limit };
  },

  triggerBellyRub(now) {
    if (this.act !== 'belly_up') return false;
    const t = timeOr(now);
    this.actUntil = Math.max(this.actUntil, t + BELLY_RUB_EXTEND_MS);
    this.bellyRubUntil = t + BELLY_RUB_MS;
    this._queueParticle('heart');
    this._queueParticle('heart');
    this._emitState();
    return true;
  },

  triggerLateNightYawn(now, afterSnowShake = false) {
    const t = timeOr(now);
    if (this.dragging || this.mode === 'sleepy' || this.mode === 'break_reminder' || this.passwordShield) return false;
    if (!afterSnowShake) {
      const rerun = (at) => this.triggerLateNightYawn(at, true);
      if (this._deferBehindSnowShake('late_night_yawn', rerun, t, { cancelOnInput: true })) return true;
    }
    startAct(this, 'yawn', t, { origin: 'idle' });
    this.lastLateNightYawnAt = t;
    this.nextAct = t + nextIdleGap();
    this._queueParticle('moon');
    return true;
  },

  // Tick step: act ending, the idle act choice and the cat's tail.
  _tickActs(f, calmMs, now) {
    const t = timeOr(now);
    if (this.act && actShouldEnd(this, f, t)) endAct(this);
    const dreaming = this.daydream.phase === 'showing' || this.daydream.phase === 'popped';
    // An act waiting behind a snow shake is the next act; nothing else starts before it.
    const waiting = this._pendingSnowAction !== null;
    if (!this.act && !waiting && !this.config.studioStillMode && f.calm && !dreaming && !this.reduceMotion && t >= this.nextAct) {
      chooseIdleAct(this, calmMs, t);
    }
    tickCatTail(this, f, t);
  },
};

export { actsAndTailMethods, isLateNight };
