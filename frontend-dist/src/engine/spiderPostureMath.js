// The spider's typing posture (a lean toward the side it keeps striking), the spin act's leg targets and the
// staggered blink wave across its two eyes and the twin-tails item's three painted eyes. Pure; callers own records.

const SPIDER_POSTURE_LIMITS = Object.freeze({
  MAX_SHIFT_X: 0.12, MAX_LOOK_TURN: 0.1, CENTER_DEADZONE: 0.08, HOLD_GRACE_SEC: 0.25, HOLD_DECAY_TAU_SEC: 0.55,
  UNILATERAL_GRACE_SEC: 0.55, UNILATERAL_DECAY_TAU_SEC: 0.8, SIDE_RESET_IDLE_MS: 1800, MOUSE_COMBO_BALANCE: 0.35,
  OUTPUT_EPSILON: 0.002,
});

const TRIEYE_BLINK_TIMING = Object.freeze({
  EYE_COUNT: 5, STAGGER_MS: 68, EYE_DURATION_MS: 145, TOTAL_WAVE_MS: 68 * 4 + 145, ACT_START_PROG: 0.16,
  ACT_STAGGER_PROG: 0.105, ACT_EYE_PROG: 0.21, STANDALONE_PERIOD_MS: 3200, STANDALONE_OFFSET_MS: 420,
  STANDALONE_STAGGER_MS: 88, STANDALONE_EYE_MS: 165,
});

const L = SPIDER_POSTURE_LIMITS;
const B = TRIEYE_BLINK_TIMING;
const NEVER = -Infinity;
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const finite = (v) => typeof v === 'number' && v - v === 0;
const small = (v) => (Math.abs(v) < L.OUTPUT_EPSILON ? 0 : v);

function createSpiderStrikeSideState() {
  return { sideSign: 0, sameSideSince: NEVER, lastStrikeAt: NEVER, lastStruckNx: 0.5 };
}

// A strike at position `nx` (0..1 across the keyboard) at `now` ms.
function updateSpiderStrikeSideState(state, nx, now) {
  const x = finite(nx) ? clamp(nx, 0, 1) : 0.5;
  const side = Math.abs(x - 0.5) <= L.CENTER_DEADZONE ? 0 : Math.sign(x - 0.5);
  const none = !finite(state.lastStrikeAt);
  if (side !== state.sideSign || side === 0 || none || now - state.lastStrikeAt > L.SIDE_RESET_IDLE_MS) state.sameSideSince = now;
  state.sideSign = side;
  state.lastStrikeAt = now;
  state.lastStruckNx = x;
  return state;
}

// wantShift (sideways body shift) and lookTurn from the last strikes; zero when not typing, asleep or in a break.
function computeSpiderTypingPosture({
  typing = false, looking = false, asleep = false, isBreak = false, mouseOn = false, lastStruckNx = 0.5, lastStrikeAt = NEVER,
  sameSideSince = NEVER, now = 0,
} = {}, out = { wantShift: 0, lookTurn: 0 }) {
  out.wantShift = 0;
  out.lookTurn = 0;
  if (!typing || asleep || isBreak || !finite(lastStrikeAt)) return out;
  const a = clamp((finite(lastStruckNx) ? lastStruckNx : 0.5) - 0.5, -0.5, 0.5);
  const f = (now - lastStrikeAt) / 1000;
  const c = finite(sameSideSince) ? (now - sameSideSince) / 1000 : 0;
  const hold = f <= L.HOLD_GRACE_SEC ? 1 : Math.exp(-(f - L.HOLD_GRACE_SEC) / L.HOLD_DECAY_TAU_SEC);
  const unilateral = Math.abs(a) <= L.CENTER_DEADZONE || c <= L.UNILATERAL_GRACE_SEC ? 1 : Math.exp(-(c - L.UNILATERAL_GRACE_SEC) / L.UNILATERAL_DECAY_TAU_SEC);
  const mouse = mouseOn ? L.MOUSE_COMBO_BALANCE : 1;
  const k = hold * unilateral * mouse;
  out.wantShift = small(clamp(0.28 * a, -L.MAX_SHIFT_X, L.MAX_SHIFT_X) * k);
  out.lookTurn = looking ? small(clamp(0.22 * a, -L.MAX_LOOK_TURN, L.MAX_LOOK_TURN) * k) : 0;
  return out;
}

// A leg tip during the spin act, in the body's frame.
function computeSpiderSpinLegLocalTarget(sign, slot, progress, time, reduceMotion, out = { x: 0, y: 0, z: 0 }) {
  const s = Math.sin(Math.PI * clamp(finite(progress) ? progress : 0, 0, 1));
  const wobble = reduceMotion ? 0 : 0.065 * s * Math.sin(0.032 * time + 1.45 * slot + (sign > 0 ? Math.PI : 0));
  out.x = sign * (0.72 - 0.045 * slot + 0.06 * s);
  out.y = -0.34 - 0.045 * slot + wobble;
  out.z = 0.14 * (1.35 - slot);
  return out;
}

function wrapAngleDelta(angle) {
  if (!finite(angle)) return 0;
  const tau = Math.PI * 2;
  const a = (((angle + Math.PI) % tau) + tau) % tau - Math.PI;
  return a;
}

function createTrieyeBlinkWaveState() {
  return { waveStartAt: NEVER, prevTrigger: false, closes: [0, 0, 0, 0, 0] };
}

// The five closures (0 open .. 1 shut), left to right across the face.
function stepTrieyeBlinkWave(state, time, {
  trigger = false, actActive = false, actProg = 0, forceClosed = false, reduceMotion = false, studioStillMode = false,
} = {}) {
  const closes = state.closes;
  if (studioStillMode) {
    state.waveStartAt = NEVER;
    state.prevTrigger = false;
    for (let i = 0; i < B.EYE_COUNT; i += 1) closes[i] = 0;
    return closes;
  }
  if (trigger && !state.prevTrigger && (!finite(state.waveStartAt) || time - state.waveStartAt >= 0.85 * B.TOTAL_WAVE_MS)) state.waveStartAt = time;
  state.prevTrigger = !!trigger;
  for (let k = 0; k < B.EYE_COUNT; k += 1) {
    let wave = 0;
    if (reduceMotion) wave = trigger ? 1 : 0;
    else if (finite(state.waveStartAt)) {
      const local = time - state.waveStartAt - B.STAGGER_MS * k;
      if (local >= 0 && local <= B.EYE_DURATION_MS) wave = Math.sin((Math.PI * local) / B.EYE_DURATION_MS) ** 1.15;
    }
    let act = 0;
    if (actActive) {
      const u = (actProg - (B.ACT_START_PROG + B.ACT_STAGGER_PROG * k)) / B.ACT_EYE_PROG;
      if (u >= 0 && u <= 1) act = Math.sin(Math.PI * u) ** 1.2 * (reduceMotion ? 0.72 : 1);
    }
    closes[k] = forceClosed ? 1 : Math.max(0, wave, act);
  }
  return closes;
}

// Three closures for a still preview of the twin-tails item, a wave every 3.2 s.
function computeStandaloneTrieye3EyeWave(time, reduceMotion = false, out = [0, 0, 0]) {
  for (let k = 0; k < 3; k += 1) {
    out[k] = 0;
    if (reduceMotion) continue;
    const r = (((time % B.STANDALONE_PERIOD_MS) + B.STANDALONE_PERIOD_MS) % B.STANDALONE_PERIOD_MS) - (B.STANDALONE_OFFSET_MS + B.STANDALONE_STAGGER_MS * k);
    if (r >= 0 && r <= B.STANDALONE_EYE_MS) out[k] = Math.sin((Math.PI * r) / B.STANDALONE_EYE_MS) ** 1.15;
  }
  return out;
}

export {
  SPIDER_POSTURE_LIMITS, TRIEYE_BLINK_TIMING, createSpiderStrikeSideState, updateSpiderStrikeSideState,
  computeSpiderTypingPosture, computeSpiderSpinLegLocalTarget, wrapAngleDelta, createTrieyeBlinkWaveState,
  stepTrieyeBlinkWave, computeStandaloneTrieye3EyeWave,
};
