// The chinchilla's rain scene in the break: the scene blend, the eighteen rain drops and twelve splash drops,
// the umbrella's shake and sway and the small chinchilla's hop. Pure over caller-owned records.
import { CHINCHILLA_TIMING } from '../../chinchillaConfig.js?v=1';
import { clamp01, smoothstep } from '../speciesMath.js?v=1';

const RAIN_DROPS = 18;
const SPLASH_DROPS = 12;
const SPLASH_FROM = Object.freeze({ x: 0.14, y: 3.04, z: 0.06 });
const NEVER = -1e12;

// Where rain drop i starts and how fast it falls.
function rainDropLayout(i) {
  return {
    x: (i % 2 === 0 ? -1 : 1) * (0.62 + (((37 * i) % 100) / 100) * 1.45),
    z: -0.35 + (((53 * i) % 100) / 100) * 1.35,
    phase: i / RAIN_DROPS,
    speed: 0.82 + ((19 * i) % 10) * 0.045,
  };
}

// The velocity of splash drop i.
function splashDropLayout(i) {
  const a = (i / SPLASH_DROPS) * Math.PI * 2;
  return { vx: Math.cos(a) * (1.1 + (i % 3) * 0.26), vz: Math.sin(a) * (0.9 + (i % 2) * 0.22), vy: 0.75 + (i % 3) * 0.22 };
}

// Drop i at time ts (seconds): its height, drift and stretch into `out`.
function rainDropPose(layout, ts, out) {
  const q = ((ts * layout.speed + layout.phase) % 1 + 1) % 1;
  out.q = q;
  out.x = layout.x - 0.42 * q;
  out.y = 3.45 + (0.12 - 3.45) * q;
  out.z = layout.z;
  out.stretch = 0.75 + 0.45 * Math.sin(Math.PI * q);
  return out;
}

// Splash drop of `layout` at progress p (0..1): offset from the splash point and its scale.
function splashDropPose(layout, p, out) {
  out.x = SPLASH_FROM.x + 1.15 * layout.vx * p;
  out.y = SPLASH_FROM.y + layout.vy * p - 1.9 * p * p;
  out.z = SPLASH_FROM.z + 1.05 * layout.vz * p;
  out.scale = (1 - p) * 1.15;
  return out;
}

function createRainState() {
  return { blend: 0, shakeAt: NEVER, hopAt: NEVER, splash: 0, noteIndex: 0 };
}

// The scene blend toward shown (rate 1000 / 480 x 2.2 per second) or hidden (6 x 2.2).
function stepRainBlend(s, shown, clock) {
  const dt = clock.dt;
  const up = (1000 / CHINCHILLA_TIMING.RAIN_DROP_ENTER_MS) * 2.2;
  const down = 6 * 2.2;
  s.blend = clamp01(s.blend + (shown ? up : -down) * dt);
  s.splash = Math.max(0, s.splash - 2.1 * dt);
  return s.blend;
}

function shakeRain(s, now) {
  s.shakeAt = now;
  s.hopAt = now;
  s.splash = 1;
}

// The umbrella and the small chinchilla at `now`.
function rainScenePose(s, clock, reduceMotion, out) {
  const now = clock.now;
  const T = CHINCHILLA_TIMING;
  const sa = (now - s.shakeAt) / T.UMBRELLA_SHAKE_MS;
  const shake = sa >= 0 && sa < 1 ? Math.sin(Math.PI * sa) : 0;
  const shakeMs = now - s.shakeAt;
  const ha = (now - s.hopAt) / T.MINI_CHINCHILLA_HOP_MS;
  const hop = ha >= 0 && ha < 1 ? Math.sin(Math.PI * ha) : 0;
  out.umbrellaScale = smoothstep(0, 1, s.blend);
  out.miniScale = smoothstep(0.15, 0.92, s.blend);
  out.tilt = shake * 0.07;
  out.swing = shake * Math.sin(0.048 * shakeMs) * 0.24 + (reduceMotion ? 0 : Math.sin(0.002 * now) * 0.032);
  out.shake = shake;
  out.hopLift = 0.34 * hop;
  out.miniScaleX = 1 - 0.08 * hop;
  out.miniScaleY = 1 + 0.14 * hop;
  out.bounce = 0.12 * hop;
  out.miniRock = reduceMotion ? 0 : Math.sin(0.0028 * now + 1.1) * 0.06;
  out.flowerSway = (reduceMotion ? 0 : Math.sin(0.0048 * now) * 0.14) + 0.22 * out.swing;
  out.dropsShown = !reduceMotion && s.blend >= 0.25;
  out.splashP = s.splash > 0 ? 1 - s.splash : -1;
  return out;
}

export {
  RAIN_DROPS, SPLASH_DROPS, SPLASH_FROM, rainDropLayout, splashDropLayout, rainDropPose, splashDropPose, createRainState,
  stepRainBlend, shakeRain, rainScenePose,
};
