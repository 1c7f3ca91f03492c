// The flags record that the species renderers animate from, derived from the state machine's record.

import { QUILO_TIMING, CAT_INTERACTION_TUNING, DAYDREAM_TIMING, DIZZY_TIMING, OFF_WORK_TIMING } from '../petTimingTables.js?v=1';
import { HEAD_SNOW_SHAKE_ANIM_MS } from '../petSnowHead.js?v=1';
import {
  clamp, IDLE_RECYCLE_SNAPSHOT, PASSWORD_PEEK_DELAY_MS, PASSWORD_PEEK_DURATION_MS, PASSWORD_PEEK_CYCLE_MS,
  STAR_CELEBRATE_DURATION_MS, MUSIC_STALE_MS, RECYCLE_RAMP_MS, PAW_HOLDERS, FURRY_SPECIES,
} from './stateTables.js?v=1';

const Q = QUILO_TIMING;
const C = CAT_INTERACTION_TUNING;

const progress = (now, start, end) => (end > start ? clamp((now - start) / (end - start), 0, 1) : 1);

function pawHoldsKey(m) {
  for (const holder of m.down.values()) if (PAW_HOLDERS.has(holder)) return true;
  return false;
}

function gamepadEngaged(pad, recentMs, now) {
  return pad.pressed.size > 0
    || Math.max(Math.abs(pad.lx), Math.abs(pad.ly), Math.abs(pad.rx), Math.abs(pad.ry)) > 0.16
    || Math.max(pad.lt, pad.rt) > 0.25
    || (recentMs > 0 && now - pad.lastInputAt < recentMs);
}


function recycleFlag(m, now, docked, switching, dragging, asleep) {
  const r = m.fileRecycle;
  if (!r.phase || docked || switching || dragging) return IDLE_RECYCLE_SNAPSHOT;
  if (asleep && m.manualSleep && (r.phase === 'hover' || r.phase === 'leave_sad' || r.phase === 'shelf_accept')) {
    return IDLE_RECYCLE_SNAPSHOT;
  }
  const ramp = r.phase === 'hover' || r.phase === 'confirm';
  return {
    active: true,
    phase: r.phase,
    dropZone: r.dropZone || 'recycle',
    progress: ramp ? clamp((now - r.startedAt) / RECYCLE_RAMP_MS, 0, 1) : progress(now, r.startedAt, r.until),
    cursorNx: r.cursorNx,
    cursorNy: r.cursorNy,
    propVariant: r.propVariant,
    primaryKind: r.primaryKind || 'doc',
    tagColor: r.tagColor,
    enhanced: Boolean(r.enhanced),
    blocked: Boolean(r.blocked),
    actionVariant: r.actionVariant || 0,
  };
}

// The daydream fields of the flags, from the current daydream record.
function applyDaydreamFlags(m, f, now) {
  const d = m.daydream;
  const showing = d.phase === 'showing';
  const fading = d.phase === 'fading';
  f.daydreamActive = showing && !m._isDaydreamHardBlocked(now, f);
  f.daydreamFading = fading;
  f.daydreamFadeProg = fading ? clamp(1 - (d.expiresAt - now) / DAYDREAM_TIMING.DISSIPATE_MS, 0, 1) : 0;
  f.daydreamDreamBlend = showing ? clamp((now - d.startedAt) / 360, 0, 1) : 0;
  f.daydreamItemId = showing || fading ? d.itemId : null;
  f.daydreamSide = d.side || 'right';
  f.daydreamPopActive = d.phase === 'popped' && !(f.edgeDocked || m.switchAnimating || f.dragging || f.asleep || f.isBreak
    || f.offWork || f.passwordShield || f.angry || f.keyboardFlipping || f.dizzy);
  f.daydreamPopProg = d.phase === 'popped' ? clamp((now - d.phaseAt) / DAYDREAM_TIMING.POP_REACTION_MS, 0, 1) : 0;
  f.daydreamPopSide = d.side || 'right';
}

function computeFlagsRecord(m, now) {
  const cfg = m.config;
  const p = m.personality;
  const docked = m.edgeDocked;
  const switching = m.switchAnimating;
  const dragging = m.dragging;
  const asleep = !docked && m.mode === 'sleepy';
  const cat = m.species === 'cat';
  const furry = FURRY_SPECIES.has(m.species);
  const reduce = m.reduceMotion;

  // 1. off-work
  const offWorkMain = !docked && !dragging && !asleep && now < m.offWorkUntil;
  const offWorkWave = !docked && !dragging && !asleep && !offWorkMain && now < m.offWorkWaveOutUntil;
  const offWork = offWorkMain || offWorkWave;
  const offWorkElapsedMs = offWorkMain ? now - m.offWorkStartedAt : 0;
  let offWorkPhase = null;
  if (offWorkMain) offWorkPhase = offWorkElapsedMs < OFF_WORK_TIMING.REMIND_MS ? 'remind' : 'celebrate';
  else if (offWorkWave) offWorkPhase = 'wave';
  const offWorkWaveProg = offWorkWave
    ? clamp((now - m.offWorkWaveOutStartedAt) / OFF_WORK_TIMING.WAVE_OUT_MS, 0, 1) : 0;
  // 2. break, focus, belly-up
  const isBreak = !docked && !dragging && !asleep && !offWork && m.mode === 'break_reminder';
  const isFocus = m.mode === 'focus';
  const bellyUp = !offWork && m.act === 'belly_up';
  // 3. password shield and peek
  const shield = !docked && !dragging && !asleep && !isBreak && m.passwordShield;
  const shieldedMs = now - m.passwordShieldAt;
  const passwordPeek = shield && !reduce && shieldedMs >= PASSWORD_PEEK_DELAY_MS
    && (shieldedMs - PASSWORD_PEEK_DELAY_MS) % PASSWORD_PEEK_CYCLE_MS < PASSWORD_PEEK_DURATION_MS;
  // 4. keyboard flip
  const flipping = !docked && !p.locked && !asleep && !isBreak && !offWork && !dragging && !shield
    && now < m.keyboardFlipUntil;
  // 5. soothing
  const soothing = !docked && p.canAnger && !dragging && !shield && !asleep && !isBreak && !offWork && !flipping
    && (m.pet || now < m.sootheUntil) && (m.isAngry || m.anger > 0.05);
  // 6. star celebration
  const starCelebrate = !docked && !dragging && !asleep && !isBreak && !offWork && !shield && !flipping && !m.isAngry
    && now < m.starCelebrateUntil;
  const starCelebrateProg = clamp((now - m.starCelebrateAt) / STAR_CELEBRATE_DURATION_MS, 0, 1);
  // 7. yawn
  const yawn = !docked && !dragging && !asleep && !isBreak && !offWork && !shield && !flipping && !m.isAngry
    && m.act === 'yawn';
  const yawnProg = yawn ? progress(now, m.actStartAt, m.actUntil) : 0;
  // 8. happy (sleep and breaks do not hide it)
  const happy = !docked && !dragging && !offWork && !shield && !flipping && !m.isAngry && now < m.happyUntil;
  // 9. belly rub
  const bellyRub = !docked && !dragging && !shield && !flipping && bellyUp && now < m.bellyRubUntil;
  // 10. dizzy
  const dizzy = !docked && !switching && !dragging && !asleep && !isBreak && !offWork && !shield && !happy
    && !soothing && !flipping && now < m.dizzyUntil;
  const dizzyProg = dizzy ? progress(now, m.dizzyStartedAt, m.dizzyUntil) : 0;
  // 11. typing happiness
  const typingHappy = !docked && !switching && p.happyOnFastTyping && !dragging && !shield && !asleep && !isBreak
    && !offWork && !flipping && !m.isAngry && !dizzy && now < m.typingHappyUntil;
  // 12. shakes
  const shakeBlocked = docked || switching || dragging || asleep || isBreak || offWork || shield || dizzy || flipping;
  const snowShake = !shakeBlocked && now - m.snowHead.shakeAt < HEAD_SNOW_SHAKE_ANIM_MS;
  const dizzyShake = !snowShake && !shakeBlocked && now - m.dizzyClearShakeAt < DIZZY_TIMING.SHAKE_OFF_MS;
  // 13. angry
  const angry = !docked && !switching && !p.locked && !shield && !asleep && !isBreak && !offWork && !dizzy
    && (m.isAngry || flipping);
  // 14. ownership
  const gamepadOwned = Boolean(m.gamepad.active);
  const tabletOwned = Boolean(m.tablet.active) && !gamepadOwned;
  const free = !gamepadOwned && !tabletOwned && !docked && !switching && !dragging && !offWorkMain;
  // 15. typing
  const held = pawHoldsKey(m);
  const sinceKey = now - m.lastKey;
  const swipeActive = Boolean(m.swipeDetector && m.swipeDetector.isActive(now));
  const swiping = free && swipeActive;
  const swipeDir = swiping && m.activeSwipe ? m.activeSwipe.dir || 0 : 0;
  const typing = free && (held || sinceKey < Q.TYPING_MS);
  const hover = free && !shield && (held || sinceKey < Q.HOVER_MS);
  const looking = typing && !shield && (held || sinceKey < Q.LOOKING_MS);
  // 16. manual and wake acts
  const manualAct = Boolean(m.act) && !switching && now < m.manualActUntil;
  const wakeAct = Boolean(m.act) && !switching && m.actOrigin === 'wake';
  const gamepadFlipping = flipping && gamepadOwned;
  // 17. mouse
  const mouseFree = !gamepadOwned && !tabletOwned && !docked && !switching && !dragging && !shield && !bellyUp
    && !manualAct && !wakeAct && !asleep && !isBreak && !offWork && !m.pet && !happy && !soothing && !dizzy && !flipping;
  const sinceMouse = now - m.lastMouse;
  const mouseOn = mouseFree && sinceMouse < Q.MOUSE_ON_MS;
  const mousing = mouseFree && sinceMouse < Q.MOUSING_MS && m.lastMouse > m.lastKey;
  // 18. pokes
  const pokeFree = !docked && !switching && !asleep && !isBreak && !offWork && !dragging && !shield && !dizzy
    && !flipping && !m.pet;
  const pokeWarn = cat && pokeFree && now < m.pokeWarnUntil;
  const pokePlay = pokeFree && !pokeWarn && now < m.pokePlayUntil;
  const tailPoked = cat && !docked && !switching && !dragging && !shield && !asleep && !isBreak && !offWork && !dizzy
    && !flipping && now < m.tailPokeUntil;
  // 19. music
  const userAct = Boolean(m.act) && !switching && (m.actOrigin === 'user' || manualAct);
  const musicBlocked = docked || switching || dragging || asleep || isBreak || offWork || shield || flipping || m.pet
    || happy || soothing || angry || dizzy || tailPoked || userAct || reduce;
  const musicGrooving = !musicBlocked && m.musicActive && now - m.musicLastUpdateAt < MUSIC_STALE_MS;
  const musicDamp = typing || mousing ? 0.25 : 1;
  // 20. peripherals
  const gamepadActive = gamepadOwned && !docked && !switching && !dragging && !asleep;
  const gamepadBusy = gamepadActive && !isBreak && !offWork && !flipping && gamepadEngaged(m.gamepad, 900, now);
  const tabletActive = tabletOwned && !docked && !switching && !dragging && !asleep;
  const tabletBusy = tabletActive && !isBreak && !offWork && !flipping
    && (m.tablet.penDown || now - m.tablet.lastPenAt < 1800);
  // 21. file drop
  const recycle = recycleFlag(m, now, docked, switching, dragging, asleep);
  // 22. calm
  const calm = !(docked || switching || dragging || recycle.active || shield || typing || gamepadBusy || tabletBusy
    || asleep || isBreak || offWork || happy || soothing || mousing || dizzy || angry || flipping || pokeWarn
    || pokePlay || musicGrooving);
  // 23. pointer
  const demoMouseActive = m.demoMouseUntil > now;
  const gazeFresh = m.getActivePointerClient(now) !== null;
  const follow = mousing && gazeFresh && !demoMouseActive;
  const mouseFocus = furry && mousing && !angry && !dizzy && m.clickRate >= C.MOUSE_FOCUS_CLICK_RATE;
  // 24. nods and sighs
  const nodFree = !docked && !switching && !dragging && !shield && !asleep && !isBreak && !offWork && !dizzy && !flipping;
  const enterNod = nodFree && now - m.enterNodAt < C.ENTER_NOD_MS;
  const postBurstSigh = furry && nodFree && !angry && now - m.postBurstSighAt < C.POST_BURST_SIGH_MS;
  // 25. curiosity
  const curious = cat && !docked && !switching && !shield && !asleep && !angry && !happy && !soothing && !bellyRub
    && !dizzy && !flipping && (isBreak || mousing || mouseFocus || tailPoked || m.act === 'tilt' || (dragging && !m.isAngry));
  // 26. tail typing after a flip
  const postFlipTailTyping = cat && m.postFlipTailTyping && m.isAngry && p.mode === 'feisty' && !asleep && !isBreak
    && !dragging && !flipping;

  const f = {
    offWork, offWorkPhase, offWorkElapsedMs, offWorkWaveProg,
    isBreak, isFocus,
    passwordShield: shield, passwordPeek,
    keyboardFlipping: flipping,
    soothing,
    starCelebrate, starCelebrateProg,
    yawn, yawnProg,
    happy,
    bellyRub,
    dizzy, dizzyDir: m.dizzyDir, dizzyProg,
    typingHappy,
    snowShake, dizzyShake,
    angry,
    gamepadOwned, tabletOwned,
    swiping, swipeDir, typing, hover, looking,
    gamepadFlipping,
    mouseOn, mousing,
    pokeWarn, pokePlay, tailPoked,
    musicGrooving, musicDamp,
    gamepadActive, gamepadBusy, tabletActive, tabletBusy,
    recycle,
    calm,
    demoMouseActive, gazeFresh, follow, mouseFocus,
    enterNod, postBurstSigh,
    curious,
    postFlipTailTyping,
    daydreamActive: false, daydreamFading: false, daydreamFadeProg: 0, daydreamDreamBlend: 0, daydreamItemId: null,
    daydreamSide: 'right', daydreamPopActive: false, daydreamPopProg: 0, daydreamPopSide: 'right',
    edgeDocked: docked, dockEdge: m.dockEdge, gamepad: m.gamepad, tablet: m.tablet, asleep,
    sleepReason: asleep ? m.sleepReason : null, dragging, snowShakeAt: m.snowHead.shakeAt, snowHead: m._snowSnapshot,
    musicGroove: m.musicGroove, musicPhase: m.musicPhase, musicBeatPulse: m.musicBeatPulse, musicEnergy: m.musicEnergy,
    anger: m.anger, angerPct: Math.round(m.anger * 100), angerSource: m.angerSource,
  };
  // 27. daydream (reads the flags above)
  applyDaydreamFlags(m, f, now);
  return f;
}

export { computeFlagsRecord, applyDaydreamFlags, gamepadEngaged };
