// Easings, secondary springs and the parcel-box motion of a species switch.

const clamp = (v, lo = 0, hi = 1) => Math.min(hi, Math.max(lo, v));
const lerp = (a, b, t) => a + (b - a) * t;
function smoothstep(a, b, x) {
  const u = clamp((x - a) / (b - a));
  return u * u * (3 - 2 * u);
}

const MOTION_EASINGS = Object.freeze({
  linear: (e) => e,
  inQuad: (e) => e * e,
  outQuad: (e) => 1 - (1 - e) ** 2,
  inOutQuad: (e) => (e < 0.5 ? 2 * e * e : 1 - (-2 * e + 2) ** 2 / 2),
  inSine: (e) => 1 - Math.cos((e * Math.PI) / 2),
  outSine: (e) => Math.sin((e * Math.PI) / 2),
  inOutSine: (e) => -(Math.cos(Math.PI * e) - 1) / 2,
  outCubic: (e) => 1 - (1 - e) ** 3,
  inCubic: (e) => e ** 3,
  inOutCubic: (e) => (e < 0.5 ? 4 * e ** 3 : 1 - (-2 * e + 2) ** 3 / 2),
  outQuart: (e) => 1 - (1 - e) ** 4,
  outBack: (e) => 1 + 2.22 * (e - 1) ** 3 + 1.22 * (e - 1) ** 2,
  outBackSoft: (e) => 1 + 1.68 * (e - 1) ** 3 + 0.68 * (e - 1) ** 2,
});
const ease = (name, e) => (MOTION_EASINGS[name] || MOTION_EASINGS.inOutCubic)(clamp(e));

function sampleDeskPeekRise(u, { y0 = -2, y1 = -0.2, ease: easing = 'outBackSoft', tiltAmp = 0.05 } = {}) {
  return { y: lerp(y0, y1, ease(easing, u)), roll: Math.sin(clamp(u) * Math.PI) * tiltAmp };
}

const createActorSpringState = () => ({ started: false, x: 0, y: 0, pitch: 0, pitchV: 0, roll: 0, rollV: 0 });

function spring(value, velocity, target, dt) {
  const v = velocity + ((target - value) * 165 - velocity * 15) * dt;
  return [value + v * dt, v];
}

function stepActorSecondarySprings(springs, actor, dt) {
  if (!actor) return actor;
  const s = springs;
  const step = clamp(Number.isFinite(dt) ? dt : 0.016, 0.002, 0.04);
  if (!s.started) {
    Object.assign(s, { started: true, x: actor.x || 0, y: actor.y || 0 });
    return { ...actor };
  }
  const vx = clamp(((actor.x || 0) - s.x) / step, -10, 10);
  const vy = clamp(((actor.y || 0) - s.y) / step, -10, 10);
  s.x = actor.x || 0;
  s.y = actor.y || 0;
  const hidden = actor.hidePet || actor.opacity <= 0;
  const pitchTarget = hidden ? 0 : clamp(-0.012 * vy, -0.09, 0.09);
  const rollTarget = hidden ? 0 : clamp(0.008 * vx, -0.07, 0.07);
  [s.pitch, s.pitchV] = spring(s.pitch, s.pitchV, pitchTarget, step);
  [s.roll, s.rollV] = spring(s.roll, s.rollV, rollTarget, step);
  return {
    ...actor,
    headPitch: clamp((actor.headPitch || 0) + s.pitch, -0.36, 0.36),
    headRoll: clamp((actor.headRoll || 0) + s.roll, -0.26, 0.26),
  };
}

const BOX_SINK_Y = -1.78;

// The parcel box at progress p of the whole scene.
function sampleParcelBoxState(p, theme = 'cat') {
  const st = { theme, visible: false, scaleY: 0, posY: 0, rotZ: 0, squash: 0, sideFlapOpen: 0, mainFlapOpen: 0, closed: false };
  const done = (s) => {
    s.scaleY = clamp(s.scaleY, 0, 1.15);
    s.sideFlapOpen = clamp(s.sideFlapOpen, 0, 1.2);
    s.mainFlapOpen = clamp(s.mainFlapOpen, 0, 1.2);
    s.closed = s.sideFlapOpen <= 0.02 && s.mainFlapOpen <= 0.02;
    s.visible = s.scaleY > 0.01 && s.posY > -1.74;
    return s;
  };
  if (p < 0.08 || p >= 0.91) return done(st);
  if (p >= 0.48 && p < 0.52) return done({ ...st, posY: BOX_SINK_Y });
  if (p < 0.15) {
    const u = (p - 0.08) / 0.07;
    return done({ ...st, scaleY: lerp(0.04, 1, ease('outBackSoft', u)), sideFlapOpen: lerp(0.65, 1, u), mainFlapOpen: lerp(0.65, 1, u) });
  }
  if (p < 0.24) return done({ ...st, scaleY: 1, sideFlapOpen: 1, mainFlapOpen: 1 });
  if (p < 0.35) {
    const side = 1 - ease('inOutCubic', (p - 0.24) / 0.06);
    const main = 1 - ease('inOutCubic', (p - 0.28) / 0.07);
    const squash = p >= 0.32 ? 0.38 * Math.sin(clamp((p - 0.32) / 0.03) * Math.PI) : 0;
    return done({ ...st, scaleY: 1, sideFlapOpen: side, mainFlapOpen: main, squash });
  }
  if (p < 0.38) {
    const u = (p - 0.35) / 0.03;
    const hop = Math.sin(u * Math.PI);
    return done({ ...st, scaleY: 1, posY: 0.08 * hop, rotZ: 0.075 * hop, squash: -0.14 * hop });
  }
  if (p < 0.48) {
    const u = (p - 0.38) / 0.1;
    return done({ ...st, scaleY: 1, posY: lerp(0, BOX_SINK_Y, ease('inCubic', u)), rotZ: 0.03 * Math.sin(u * Math.PI) });
  }
  if (p < 0.61) {
    const u = (p - 0.52) / 0.09;
    return done({ ...st, scaleY: 1, posY: lerp(BOX_SINK_Y, 0, ease('outBackSoft', u)) });
  }
  if (p < 0.64) {
    const u = (p - 0.61) / 0.03;
    return done({ ...st, scaleY: 1, squash: 0.52 * Math.sin(u * Math.PI), rotZ: -0.04 * Math.sin(u * Math.PI) });
  }
  if (p < 0.83) {
    const main = ease('outBack', (p - 0.64) / 0.05);
    const side = p >= 0.66 ? ease('outBackSoft', (p - 0.66) / 0.05) : 0;
    const b = clamp((p - 0.64) / 0.08);
    return done({ ...st, scaleY: 1, mainFlapOpen: main, sideFlapOpen: side, posY: 0.055 * Math.sin(b * Math.PI), squash: -0.3 * Math.sin(b * Math.PI) });
  }
  const u = (p - 0.83) / 0.08;
  return done({ ...st, scaleY: 1 - ease('inCubic', u), sideFlapOpen: lerp(1, 0.65, u), mainFlapOpen: lerp(1, 0.65, u) });
}

export {
  MOTION_EASINGS, clamp, lerp, smoothstep, ease, sampleDeskPeekRise, createActorSpringState, stepActorSecondarySprings, sampleParcelBoxState,
};
