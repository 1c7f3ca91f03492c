// The corgi's own motion, pure over caller-owned records: the heart-shaped rear of the break "sploot" (its
// springs, the entry kick and a pat), and sleep (progress, dream twitches, the wake flick and bounce).
import { CORGI_TIMING } from '../../corgiConfig.js?v=1';
import { clamp01, smoothstep, createSpring, stepSpring, resetSpring } from '../speciesMath.js?v=1';

const T = CORGI_TIMING;
const SQUASH = Object.freeze({ k: T.BUTT_SPRING_K, c: T.BUTT_SPRING_C, lo: -0.44, hi: 0.38 });
const WIGGLE = Object.freeze({ k: T.BUTT_WIGGLE_K, c: T.BUTT_WIGGLE_C, lo: -0.52, hi: 0.52 });
const LIFT = Object.freeze({ k: 220, c: 13.5, lo: -0.2, hi: 0.32 });
const WAVE = Object.freeze({ k: 165, c: 10.5, lo: -0.32, hi: 0.32 });
const BOUNCE = Object.freeze({ k: 210, c: 13, lo: -0.22, hi: 0.18 });
const EAR = Object.freeze({ k: T.EAR_SPRING_K, c: T.EAR_SPRING_C, lo: -0.65, hi: 0.65 });
const TWITCH_MS = Object.freeze({ earL: 480, earR: 480, pawKick: 620 });
const TWITCH_KINDS = Object.freeze(['earL', 'earR', 'pawKick']);
const NEVER = -1e12;

// --- The rear ---

function createCorgiRearState() {
  return {
    squash: createSpring(SQUASH), wiggle: createSpring(WIGGLE), lift: createSpring(LIFT), wave: createSpring(WAVE), wag: 0, happyUntil: NEVER,
    earWiggleUntil: NEVER, earWiggleAt: NEVER, entryEarsUntil: NEVER,
  };
}

function createCorgiRearPose() {
  return { scaleX: 1, scaleY: 1, scaleZ: 1, turn: 0, tilt: 0, lobeL: 0, lobeR: 0, tailYaw: 0, legKick: 0, wave: 0, wag: 0 };
}

// Entering the break: the rear is kicked into a wiggle (not under reduced motion); answers the ear impulse
// the renderer gives for 460 ms (left, right).
function kickCorgiRearEntry(s, now, reduceMotion) {
  if (reduceMotion) return false;
  s.squash.pos = Math.min(s.squash.pos, -0.14);
  s.squash.vel = Math.min(s.squash.vel, -5.6);
  s.wiggle.vel = 7.4;
  s.lift.vel = 3.2;
  s.wag = Math.max(s.wag, 0.85);
  s.entryEarsUntil = now + 460;
  return true;
}

// A pat on the rear from `side` (1 right of its centre, -1 left).
function patCorgiRear(s, now, side) {
  s.happyUntil = now + T.BUTT_HAPPY_MS;
  s.earWiggleAt = now;
  s.earWiggleUntil = now + T.BUTT_EAR_WIGGLE_MS;
  s.wag = 1;
  s.squash.pos = Math.min(s.squash.pos, -0.18);
  s.squash.vel = Math.min(s.squash.vel, -9.8);
  s.wiggle.vel = side * 12.4;
  s.lift.vel = 5.4;
}

function resetCorgiRear(s) {
  resetSpring(s.squash);
  resetSpring(s.wiggle);
  resetSpring(s.lift);
  resetSpring(s.wave);
  s.wag = 0;
}

// Steps the rear's springs over clock.dt and fills `out` for the time clock.now.
function stepCorgiRear(s, clock, reduceMotion, out) {
  const now = clock.now;
  stepSpring(s.squash, clock);
  stepSpring(s.wiggle, clock);
  stepSpring(s.lift, clock);
  s.wave.target = 0.68 * s.squash.pos;
  stepSpring(s.wave, clock);
  s.wag = Math.max(0, s.wag - 1.15 * clock.dt);
  const q = reduceMotion ? 0 : s.squash.pos;
  const w = reduceMotion ? 0 : s.wiggle.pos;
  out.scaleX = 1 - 0.42 * q + 0.08 * Math.abs(w);
  out.scaleY = 1 + 0.46 * q;
  out.scaleZ = 1 - 0.32 * q;
  out.turn = 0.26 * w;
  out.tilt = 0.22 * q;
  out.lobeL = 0.075 * w;
  out.lobeR = -0.075 * w;
  out.lift = reduceMotion ? 0 : s.lift.pos;
  out.wave = reduceMotion ? 0 : s.wave.pos;
  const wag = reduceMotion ? 0 : s.wag;
  out.wag = wag;
  out.tailYaw = Math.sin(now * (0.012 + 0.032 * wag)) * (0.14 + 0.48 * wag) * (reduceMotion ? 0 : 1);
  out.legKick = Math.sin(0.024 * now) * wag * 0.14;
  return out;
}

// The rear's place in the break: shown above 0.04 while the drag blend is under 0.72, growing from 0.65 and
// rising from (0.08, -0.3, -0.38) to (0.08, 0.08, -0.12).
function corgiSplootPlacement(breakBlend, dragBlend, out) {
  const e = smoothstep(0.08, 0.96, breakBlend) * (1 - smoothstep(0.15, 0.72, dragBlend));
  out.shown = breakBlend > 0.04 && dragBlend < 0.72;
  out.e = e;
  out.scale = 0.65 + 0.35 * e;
  out.x = 0.08;
  out.y = -0.3 + 0.38 * e;
  out.z = -0.38 + 0.26 * e;
  return out;
}

// --- Sleep ---

function createCorgiSleepState() {
  return {
    prog: 0, blend: 0, wasAsleep: false, settleArmed: false, nextTwitchAt: NEVER, twitch: null, twitchAt: NEVER,
    bounce: createSpring(BOUNCE),
  };
}

const between = (rand, a, b) => a + (b - a) * rand();

// One step: progress toward asleep over 640 ms (back over 680 ms), dream twitches while deeply asleep, the wake
// flick and bounce; fills `out` {blend, twitch, earRollL, earRollR, pawKick, bounce, earKickL, earKickR}, the kicks
// being ear-spring velocities to add this frame.
function stepCorgiSleep(s, input, out) {
  const { asleep, isBreak, dragBlend, now, dt, reduceMotion, rand } = input;
  const target = asleep && !isBreak && dragBlend < 0.35;
  if (reduceMotion) s.prog = target ? 1 : 0;
  else s.prog = clamp01(s.prog + (target ? (dt * 1000) / T.SLEEP_ENTER_MS : -(dt * 1000) / T.SLEEP_WAKE_MS));
  s.blend = smoothstep(0, 1, s.prog);
  if (asleep && !s.wasAsleep) {
    s.nextTwitchAt = now + between(rand, T.DREAM_TWITCH_MIN_MS, T.DREAM_TWITCH_MAX_MS);
    s.twitch = null;
  }
  out.earKickL = 0;
  out.earKickR = 0;
  if (!asleep && s.wasAsleep) {
    s.twitch = null;
    s.nextTwitchAt = NEVER;
    if (!reduceMotion) {
      out.earKickL = -10.5;
      out.earKickR = 10.5;
      s.settleArmed = true;
    }
  }
  if (s.settleArmed && s.prog <= 0.14) {
    s.settleArmed = false;
    s.bounce.vel = Math.min(s.bounce.vel, -4.6);
    out.earKickL -= 5.4;
    out.earKickR += 5.4;
  }
  s.wasAsleep = asleep;
  // Dream twitches while deeply asleep.
  out.twitch = null;
  out.earRollL = 0;
  out.earRollR = 0;
  out.pawKick = 0;
  if (asleep && !reduceMotion && s.prog >= 0.96) {
    if (!s.twitch && now >= s.nextTwitchAt) {
      s.twitch = TWITCH_KINDS[Math.min(TWITCH_KINDS.length - 1, Math.floor(rand() * TWITCH_KINDS.length))];
      s.twitchAt = now;
    }
    if (s.twitch) {
      const len = TWITCH_MS[s.twitch];
      const sp = (now - s.twitchAt) / len;
      if (sp >= 1) {
        s.twitch = null;
        s.nextTwitchAt = now + between(rand, T.DREAM_TWITCH_MIN_MS, T.DREAM_TWITCH_MAX_MS);
      } else {
        out.twitch = s.twitch;
        if (s.twitch === 'pawKick') out.pawKick = Math.sin(4 * Math.PI * sp) * 0.24 * Math.sin(Math.PI * sp);
        else {
          const roll = Math.sin(3 * Math.PI * sp) * 0.22 * Math.sin(Math.PI * sp);
          if (s.twitch === 'earL') out.earRollL = roll;
          else out.earRollR = roll;
        }
      }
    }
  }
  stepSpring(s.bounce, input);
  out.blend = s.blend;
  out.bounce = reduceMotion ? 0 : s.bounce.pos;
  return out;
}

export {
  TWITCH_MS, createCorgiRearState, createCorgiRearPose, kickCorgiRearEntry, patCorgiRear, resetCorgiRear, stepCorgiRear,
  corgiSplootPlacement, createCorgiSleepState, stepCorgiSleep, EAR as CORGI_EAR_SPRING,
};
