// The swap of desk devices (keyboard and mouse, gamepad, tablet): one leaves, a short gap, the other arrives.
import { clamp, clamp01, lerp, smoothstep, outCubic, inCubic, outQuad, inOutQuad, outBackSoft } from './deskMath.js?v=1';

const PERIPHERAL_MODES = Object.freeze(['kbm', 'gamepad', 'tablet']);
const PERIPHERAL_SWITCH_DURATION_MS = 380;
const DURATIONS = Object.freeze({ out: 150, gap: 12, in: 218 });
const DURATIONS_REDUCED = Object.freeze({ out: 56, gap: 8, in: 56 });

function normalizePeripheralMode(mode) {
  return PERIPHERAL_MODES.includes(mode) ? mode : 'kbm';
}

function setHidden(r) {
  r.vis = 0;
  r.scaleX = 0.001;
  r.scaleY = 0.001;
  r.scaleZ = 0.001;
  r.offsetY = -0.36;
  r.offsetZ = 0;
  r.pitchOffset = 0;
  r.shadowOpacity = 0;
  return r;
}

const newRecord = () => setHidden({});

// The visibility of a steady device comes in `STEADY[0]`, clamped to 0-1 by the caller: a number argument
// would be boxed whenever the call stays out of line.
const STEADY = new Float64Array(1);
function setSteady(r) {
  const e = STEADY[0];
  if (e <= 0.001) return setHidden(r);
  r.vis = e;
  r.scaleX = e;
  r.scaleY = e;
  r.scaleZ = e;
  r.offsetY = (1 - e) * -0.26;
  r.offsetZ = 0;
  r.pitchOffset = 0;
  r.shadowOpacity = e;
  return r;
}

function setReduced(r, a) {
  const s = lerp(0.84, 1, a);
  r.vis = a;
  r.scaleX = s;
  r.scaleY = s;
  r.scaleZ = s;
  r.offsetY = (1 - a) * -0.18;
  r.offsetZ = 0;
  r.pitchOffset = 0;
  r.shadowOpacity = a;
  return r;
}

function setExit(r, i, e, reduce) {
  if (e <= 0.001 || i >= 0.999) return setHidden(r);
  if (reduce) return setReduced(r, (1 - inOutQuad(i)) * e);
  const u = i < 0.22 ? Math.sin((i / 0.22) * Math.PI) : 0;
  const c = inCubic(smoothstep(0.14, 1, i));
  const vis = clamp01((1 - c) * e);
  const l = lerp(1, 0.62, c) * lerp(0.92, 1, e);
  r.vis = vis;
  r.scaleX = l * (1 - 0.02 * u);
  r.scaleZ = r.scaleX;
  r.scaleY = l * (1 + 0.045 * u);
  r.offsetY = 0.036 * u - 0.34 * c + (1 - e) * -0.26;
  r.offsetZ = -0.06 * c;
  r.pitchOffset = -0.04 * u + 0.18 * c;
  r.shadowOpacity = clamp01(vis * (1 - 0.25 * u));
  return r;
}

function setEnter(r, i, e, reduce) {
  if (e <= 0.001 || i <= 0.001) return setHidden(r);
  if (reduce) return setReduced(r, outCubic(i) * e);
  const u = outBackSoft(i);
  const c = clamp(lerp(0.66, 1, u), 0.5, 1.08) * e;
  const h = smoothstep(0.54, 1, i);
  const l = Math.sin(h * Math.PI) * (1 - 0.35 * h);
  r.vis = clamp01(outQuad(clamp01(1.35 * i)) * e);
  r.scaleX = c * (1 + 0.048 * l);
  r.scaleZ = r.scaleX;
  r.scaleY = c * (1 - 0.062 * l);
  r.pitchOffset = lerp(-0.22, 0, outCubic(i)) + 0.035 * l;
  r.offsetY = lerp(-0.36, 0, u) + (1 - e) * -0.26;
  r.offsetZ = lerp(-0.07, 0, outCubic(i));
  r.shadowOpacity = clamp01(outCubic(i) * e);
  return r;
}

// The swap state machine; `step` answers one reused result record.
function createPeripheralSwitchMotion(initialMode = 'kbm') {
  let shown = normalizePeripheralMode(initialMode);
  let target = shown;
  let phase = 'idle';
  // The phase's elapsed milliseconds (a Float64Array: a closure variable would box each new value).
  const clock = new Float64Array(1);
  const result = {
    kbm: newRecord(), gamepad: newRecord(), tablet: newRecord(),
    pawRetract: 0, headNod: 0, bodyHop: 0, displayedMode: shown, targetMode: target, phase, animating: false,
  };

  const given = { dt: 0, visibility: 1, reduceMotion: false };

  function step(mode, dt, visibility = 1, { reduceMotion = false } = {}) {
    given.dt = dt;
    given.visibility = visibility;
    given.reduceMotion = reduceMotion;
    return stepWith(mode, given);
  }

  // As `step`, its numbers read from a record (`dt`, `visibility`, `reduceMotion`): numbers passed to a call
  // that is not inlined are boxed.
  function stepWith(mode, io) {
    const dt = io.dt;
    const visibility = io.visibility;
    const reduceMotion = !!io.reduceMotion;
    const d = reduceMotion ? DURATIONS_REDUCED : DURATIONS;
    let t = clock[0];
    const want = normalizePeripheralMode(mode);
    if (want !== target) {
      target = want;
      if (phase === 'idle' && target !== shown) {
        phase = 'out';
        t = 0;
      } else if (phase === 'out' && target === shown) {
        phase = 'in';
        t = (1 - t / d.out) * d.in;
      } else if (phase === 'in' && target !== shown) {
        phase = 'out';
        t = (1 - t / d.in) * d.out;
      }
    }
    // Clamped inline, as a clamp call with numbers could box them.
    const msRaw = (typeof dt === 'number' && dt - dt === 0) ? dt * 1000 : 0;
    const ms = msRaw < 0 ? 0 : msRaw > 60 ? 60 : msRaw;
    if (phase !== 'idle') t += ms;
    if (phase === 'out' && t >= d.out) {
      t -= d.out;
      phase = 'gap';
    }
    if (phase === 'gap' && t >= d.gap) {
      t -= d.gap;
      phase = 'in';
      shown = target;
    }
    if (phase === 'in' && t >= d.in) {
      phase = 'idle';
      t = 0;
    }
    clock[0] = t;
    const vis = (typeof visibility === 'number' && visibility - visibility === 0) ? visibility : 0;
    const e = vis < 0 ? 0 : vis > 1 ? 1 : vis;
    setHidden(result.kbm);
    setHidden(result.gamepad);
    setHidden(result.tablet);
    const rec = result[shown];
    result.pawRetract = 0;
    result.headNod = 0;
    result.bodyHop = 0;
    if (phase === 'idle') {
      STEADY[0] = e;
      setSteady(rec);
    }
    else if (phase === 'out') {
      const i = clamp01(t / d.out);
      setExit(rec, i, e, reduceMotion);
      result.pawRetract = outCubic(clamp01(1.15 * i));
      result.headNod = -Math.sin(i * Math.PI) * 0.04;
    } else if (phase === 'gap') {
      result.pawRetract = 1;
      result.headNod = 0.025;
    } else {
      const i = clamp01(t / d.in);
      setEnter(rec, i, e, reduceMotion);
      result.pawRetract = 1 - smoothstep(0.32, 0.92, i);
      result.headNod = Math.sin(i * Math.PI) * 0.095;
      result.bodyHop = Math.sin(smoothstep(0.1, 0.82, i) * Math.PI) * 0.036;
    }
    if (reduceMotion) {
      result.headNod = 0;
      result.bodyHop = 0;
    }
    result.displayedMode = shown;
    result.targetMode = target;
    result.phase = phase;
    result.animating = phase !== 'idle';
    return result;
  }

  function snap(mode) {
    shown = normalizePeripheralMode(mode);
    target = shown;
    phase = 'idle';
    clock[0] = 0;
  }

  return {
    step, stepWith, snap,
    getDisplayedMode: () => shown,
    getTargetMode: () => target,
    isAnimating: () => phase !== 'idle',
  };
}

export { PERIPHERAL_MODES, PERIPHERAL_SWITCH_DURATION_MS, normalizePeripheralMode, createPeripheralSwitchMotion };
