// The rubber duck the capybara balances on its head in the break scene: drop, landing, quack and exit curves,
// its two springs (the duck's squash and the head's nudge) and the quack notes. Pure: the caller owns the
// state and the pose record and gives the time.
import { CAPYBARA_TIMING } from '../../capybaraConfig.js?v=1';
import { clamp01, smoothstep, lerp, stepSpring, dipSpring, resetSpring, createSpring } from '../speciesMath.js?v=1';

const DUCK_NOTES = Object.freeze(['嘎!', '嘎嘎!', '嘎 ♪', '嘎!']);
const NUDGE = Object.freeze({ k: 165, c: 14.5, lo: -0.14, hi: 0.08 });
const SQUASH = Object.freeze({ k: 230, c: 13.5, lo: -0.42, hi: 0.35 });
const EAR_TWITCH_MS = 320;
const NEVER = -1e12;

function createDuckState() {
  return {
    shown: false, leaving: false, enterAt: NEVER, exitAt: NEVER, landed: false, quackAt: NEVER, noteIndex: 0,
    squash: createSpring(SQUASH), nudge: createSpring(NUDGE),
  };
}

function createDuckPose() {
  return {
    visible: false, height: 0, scale: 0, shadow: 0, quack: 0, upperBill: 0, lowerBill: 0, mouth: false, flap: 0, headRoll: 0,
    headPitch: 0, hop: 0, rock: 0, sway: 0, scaleX: 1, scaleY: 1, scaleZ: 1, nudge: 0, earTwitch: 0,
  };
}

// The break scene begins: the duck drops in (springs at rest).
function enterDuck(s, now) {
  s.shown = true;
  s.leaving = false;
  s.enterAt = now;
  s.exitAt = NEVER;
  s.landed = false;
  resetSpring(s.squash);
  resetSpring(s.nudge);
}

function leaveDuck(s, now) {
  if (!s.shown || s.leaving) return;
  s.leaving = true;
  s.exitAt = now;
}

const canPokeDuck = (s) => s.shown && !s.leaving;

// A tap on the duck: a quack and both springs kicked (not under reduced motion); answers the note's text, or
// null when the duck is not there to be tapped.
function pokeDuck(s, now, reduceMotion) {
  if (!canPokeDuck(s)) return null;
  s.quackAt = now;
  if (!reduceMotion) {
    dipSpring(s.squash, -0.22, -7.8);
    dipSpring(s.nudge, -0.055, -3.6);
  }
  const text = DUCK_NOTES[s.noteIndex % DUCK_NOTES.length];
  s.noteIndex += 1;
  return text;
}

// The quack's strength at 0..1 of its length.
function quackStrength(a) {
  if (a <= 0 || a >= 1) return 0;
  return Math.max(0, Math.sin(Math.PI * a) * (0.68 + 0.32 * Math.abs(Math.sin(2.1 * Math.PI * a))));
}

// Steps the springs over clock.dt and fills `out` for the time clock.now.
function stepDuck(s, clock, reduceMotion, out) {
  const T = CAPYBARA_TIMING;
  const now = clock.now;
  out.visible = false;
  if (!s.shown) {
    resetSpring(s.squash);
    resetSpring(s.nudge);
    out.nudge = 0;
    out.earTwitch = 0;
    return out;
  }
  let height = 0;
  let scale = 1;
  let shadow = 0.24;
  if (s.leaving) {
    const f = clamp01((now - s.exitAt) / T.DUCK_EXIT_MS);
    if (f >= 1) {
      s.shown = false;
      s.leaving = false;
      resetSpring(s.squash);
      resetSpring(s.nudge);
      out.nudge = 0;
      out.earTwitch = 0;
      return out;
    }
    height = Math.sin(0.75 * Math.PI * f) * 0.42 + 0.35 * f;
    scale = Math.max(0.01, 1 - f * f);
    shadow = 0.24 * (1 - f);
  } else {
    const f = reduceMotion ? 1 : clamp01((now - s.enterAt) / T.DUCK_DROP_MS);
    height = (1 - f) * (1 - f) * 1.18;
    scale = lerp(0.68, 1, smoothstep(0, 0.55, f));
    shadow = 0.24 * smoothstep(0.35, 1, f);
    if (f >= 1 && !s.landed) {
      s.landed = true;
      if (!reduceMotion) {
        dipSpring(s.squash, -0.18, -5.5);
        dipSpring(s.nudge, -0.045, -2.6);
      }
    }
  }
  stepSpring(s.squash, clock);
  stepSpring(s.nudge, clock);
  const sq = reduceMotion ? 0 : s.squash.pos;
  const age = now - s.quackAt;
  const a = reduceMotion ? 0 : age / T.DUCK_QUACK_MS;
  const q = quackStrength(a);
  out.visible = true;
  out.height = height;
  out.scale = scale;
  out.shadow = shadow;
  out.quack = q;
  out.upperBill = -0.36 * q;
  out.lowerBill = 0.44 * q;
  out.mouth = q > 0.16;
  out.flap = 0.58 * q * Math.sin(4 * Math.PI * a);
  out.headRoll = -0.18 * q;
  out.headPitch = -0.12 * q;
  const quacking = a > 0 && a < 1;
  out.hop = quacking ? Math.sin(Math.PI * a) * 0.065 : 0;
  out.rock = quacking ? Math.sin(2 * Math.PI * a) * 0.09 : 0;
  out.sway = reduceMotion ? 0 : Math.sin(now / 1150) * 0.045;
  out.scaleX = 1 - 0.44 * sq;
  out.scaleZ = 1 - 0.36 * sq;
  out.scaleY = 1 + 0.54 * sq;
  out.nudge = reduceMotion ? 0 : s.nudge.pos;
  out.earTwitch = !reduceMotion && age >= 0 && age < EAR_TWITCH_MS ? Math.sin((2 * Math.PI * age) / EAR_TWITCH_MS) * 0.16 : 0;
  return out;
}

// A quack note float `f` at f.prog = 0..1 of its 0.78 s: its offset (px) from where it started (drifting
// f.drift px), scale and opacity.
function quackNotePose(f, out) {
  const k = clamp01(f.prog);
  out.dx = f.drift * k;
  out.dy = -42 * Math.sin((Math.PI / 2) * k);
  out.scale = k < 0.18 ? lerp(0.55, 1.18, k / 0.18) : lerp(1.18, 0.92, smoothstep(0.18, 1, k));
  out.opacity = 1 - k ** 1.8;
  return out;
}

export { DUCK_NOTES, createDuckState, createDuckPose, enterDuck, leaveDuck, canPokeDuck, pokeDuck, quackStrength, stepDuck, quackNotePose };
