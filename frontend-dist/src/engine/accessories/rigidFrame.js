// Rigid parts on squashed, sheared parents: the orthonormal frame that strips inherited shear and stretch, and
// the two small springs (a soft two-link cloth chain and a head dangle) that make things hang by world gravity.

const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const given = (v) => typeof v === 'number' && Number.isFinite(v);
const stepDt = (ctx) => {
  const dt = ctx ? ctx.dt : undefined;
  return given(dt) ? clamp(dt, 0.004, 0.05) : 0.016;
};

let _m = null;

// Scratch objects, made on first use (the module loads without three.js).
function scratch() {
  if (_m) return _m;
  const T = globalThis.THREE;
  _m = {
    m3: new T.Matrix3(), inv: new T.Matrix3(), basis: new T.Matrix3(), comp: new T.Matrix3(), r3: new T.Matrix3(),
    m4: new T.Matrix4(), euler: new T.Euler(), quat: new T.Quaternion(), x: new T.Vector3(), y: new T.Vector3(),
    z: new T.Vector3(), c0: new T.Vector3(), c1: new T.Vector3(), c2: new T.Vector3(),
  };
  return _m;
}

function createParentFrame() {
  return {
    valid: false, isoScale: 1, det: 1, handedness: 1, worldGravRollZ: 0, worldGravPitchX: 0,
    c00: 1, c01: 0, c02: 0, c10: 0, c11: 1, c12: 0, c20: 0, c21: 0, c22: 1,
  };
}

const _frame = createParentFrame();

function invalidate(out) {
  out.valid = false;
  return null;
}

// The orthonormal frame of the node's world matrix, the world gravity angles in it and the compensation
// matrix M⁻¹ [X Y Z] × isoScale; null when the world matrix is degenerate.
function extractParentOrthonormalFrame(node, out = _frame) {
  if (!node || !node.matrixWorld) return invalidate(out);
  const S = scratch();
  node.updateWorldMatrix(true, false);
  const e = node.matrixWorld.elements;
  const m = S.m3.set(e[0], e[4], e[8], e[1], e[5], e[9], e[2], e[6], e[10]);
  const det = m.determinant();
  if (!Number.isFinite(det) || Math.abs(det) < 1e-6) return invalidate(out);
  const hand = det < 0 ? -1 : 1;
  const z = S.z.set(e[8], e[9], e[10]);
  if (z.lengthSq() < 1e-10) return invalidate(out);
  z.normalize();
  const y = S.y.set(e[4], e[5], e[6]);
  y.addScaledVector(z, -y.dot(z));
  if (y.lengthSq() < 1e-10) {
    if (Math.abs(z.y) > 0.95) y.set(1, 0, 0); else y.set(0, 1, 0);
    y.addScaledVector(z, -y.dot(z));
  }
  y.normalize();
  const x = S.x.crossVectors(y, z).multiplyScalar(hand);
  const h = Math.max(0.18, y.y);
  out.worldGravRollZ = Math.atan2(-x.y, h);
  out.worldGravPitchX = -Math.atan2(-z.y, h);
  const iso = Math.cbrt(Math.abs(det));
  S.inv.copy(m).invert();
  S.basis.set(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
  const c = S.comp.multiplyMatrices(S.inv, S.basis).multiplyScalar(iso).elements;
  out.c00 = c[0]; out.c10 = c[1]; out.c20 = c[2];
  out.c01 = c[3]; out.c11 = c[4]; out.c21 = c[5];
  out.c02 = c[6]; out.c12 = c[7]; out.c22 = c[8];
  out.valid = true;
  out.isoScale = iso;
  out.det = det;
  out.handedness = hand;
  return out;
}

// Sets the node's local matrix by hand to compensation × rotation × scale, so that its world transform is
// the parent's orthonormal frame times its own rotation: no inherited shear or stretch.
function applyRigidOrthonormalCompensation(node, { precomputedFrame = null, rotX, rotY, rotZ, uniformScale } = {}) {
  if (!node || !node.parent) return null;
  const frame = precomputedFrame && precomputedFrame.valid ? precomputedFrame : extractParentOrthonormalFrame(node.parent);
  if (!frame) {
    node.matrixAutoUpdate = true;
    return null;
  }
  const S = scratch();
  const r = node.rotation;
  S.euler.set(given(rotX) ? rotX : r.x, given(rotY) ? rotY : r.y, given(rotZ) ? rotZ : r.z, r.order || 'XYZ');
  S.quat.setFromEuler(S.euler);
  const sc = node.scale;
  const s = given(uniformScale) ? Math.max(1e-4, uniformScale) : Math.max(1e-4, Math.cbrt(Math.abs(sc.x * sc.y * sc.z)));
  S.m4.makeRotationFromQuaternion(S.quat);
  const q = S.m4.elements;
  const rot = S.r3.set(q[0], q[4], q[8], q[1], q[5], q[9], q[2], q[6], q[10]);
  S.comp.set(frame.c00, frame.c01, frame.c02, frame.c10, frame.c11, frame.c12, frame.c20, frame.c21, frame.c22);
  const l = S.comp.multiply(rot).multiplyScalar(s).elements;
  const p = node.position;
  node.matrixAutoUpdate = false;
  node.matrix.set(l[0], l[3], l[6], p.x, l[1], l[4], l[7], p.y, l[2], l[5], l[8], p.z, 0, 0, 0, 1);
  node.matrixWorld.multiplyMatrices(node.parent.matrixWorld, node.matrix);
  node.matrixWorldNeedsUpdate = true;
  return frame;
}

function createSoftClothChainState() {
  return { z1: 0, vz1: 0, z2: 0, vz2: 0, x1: 0, vx1: 0, x2: 0, vx2: 0, prevHeadTurn: 0, prevBodyRoll: 0, prevThump: 0, flipSign: 1, primed: false };
}

function spring(value, vel, target, k, c, dt) {
  return vel + ((target - value) * k - vel * c) * dt;
}

// A thump rising above 0.35 this frame: flips the kick side (by thumpSide, else alternating).
function thumpEdge(state, thump, side) {
  const rising = thump > 0.35 && state.prevThump <= 0.35;
  state.prevThump = thump;
  if (!rising) return false;
  state.flipSign = side > 0 ? 1 : side < 0 ? -1 : -state.flipSign;
  return true;
}

// Ribbon tails and tassels: two links swinging sideways (z) and outward (x, never inward).
function stepSoftClothChainPhysics(state, now, ctx, { gain = 1, maxZ = 0.36, maxOutX = 0.28, phaseOffset = 0, worldGravRollZ, worldGravPitchX } = {}) {
  const c = ctx || {};
  if (c.reduceMotion) {
    state.z1 = 0; state.vz1 = 0; state.z2 = 0; state.vz2 = 0;
    state.x1 = 0; state.vx1 = 0; state.x2 = 0; state.vx2 = 0;
    return state;
  }
  const dt = stepDt(c);
  const sleep = clamp(num(c.sleepBlend), 0, 1);
  const x = 1 - 0.85 * sleep;
  const thump = num(c.thump);
  if (thumpEdge(state, thump, num(c.thumpSide))) {
    state.vz1 -= state.flipSign * 2.4 * gain * thump * x;
    state.vx1 -= 1.2 * gain * thump * x;
  }
  const turn = num(c.headTurn);
  const roll = num(c.bodyRoll);
  if (!state.primed) {
    state.prevHeadTurn = turn;
    state.prevBodyRoll = roll;
    state.primed = true;
  }
  const turnRate = clamp((turn - state.prevHeadTurn) / Math.max(0.008, dt), -4.5, 4.5);
  const rollRate = clamp((roll - state.prevBodyRoll) / Math.max(0.008, dt), -4.5, 4.5);
  state.prevHeadTurn = turn;
  state.prevBodyRoll = roll;
  const T = given(worldGravRollZ) ? clamp(worldGravRollZ, -0.55, 0.55) : clamp(-roll + 0.92 * Math.atan(num(c.upperShearX)), -0.55, 0.55);
  const N = given(worldGravPitchX)
    ? clamp(Math.min(0, worldGravPitchX), -maxOutX, 0)
    : clamp(-0.65 * Math.max(0, num(c.bodyPitch) + 0.85 * Math.atan(num(c.upperShearZ))) - 0.25 * num(c.bowPose), -maxOutX, 0);
  const q = num(now) / 1000;
  const wind = num(c.windPower);
  const A = (1 + 0.45 * wind) * x;
  const D = 0.032 * A * Math.sin(2.4 * q + phaseOffset);
  const O = 0.046 * A * Math.sin(2.4 * q + phaseOffset - 0.85);
  const groove = num(c.musicGroove);
  const L = groove > 0.01 ? 0.14 * groove * Math.sin(num(c.musicPhase) + 0.25) : 0;
  const X = -0.072 * num(c.dragVx) * num(c.dragBlend) * gain;
  const E = (-0.14 * num(c.headTilt) - 0.065 * turnRate - 0.06 * rollRate) * gain * x;
  const z1t = clamp(0.78 * T * (1 - 0.45 * sleep) + D + 0.7 * L + X + E, -maxZ, maxZ);
  const z2t = clamp(0.96 * T * (1 - 0.55 * sleep) + 0.45 * (state.z1 - z1t) + 0.72 * state.z1 + O + 0.5 * L, -1.25 * maxZ, 1.25 * maxZ);
  const k = -(0.065 * Math.max(num(c.pawLiftL), num(c.pawLiftR)) + 0.055 * num(c.stretchBlend) + 0.05 * num(c.idleActActive) + 0.03 * wind);
  const x1t = clamp(N * (1 - 0.5 * sleep) + k - 0.06 * thump * gain * x - 0.03 * groove * x, -maxOutX, 0);
  const x2t = clamp(0.85 * state.x1 + 0.35 * N * (1 - 0.5 * sleep) + 0.45 * k - 0.08 * Math.abs(state.z1), -1.2 * maxOutX, 0);
  state.vz1 = spring(state.z1, state.vz1, z1t, 64, 5.8, dt);
  state.z1 = clamp(state.z1 + state.vz1 * dt, -1.15 * maxZ, 1.15 * maxZ);
  state.vz2 = spring(state.z2, state.vz2, z2t, 34, 4.4, dt);
  state.z2 = clamp(state.z2 + state.vz2 * dt, -1.35 * maxZ, 1.35 * maxZ);
  state.vx1 = spring(state.x1, state.vx1, x1t, 58, 6, dt);
  state.x1 = clamp(state.x1 + state.vx1 * dt, -1.1 * maxOutX, 0);
  state.vx2 = spring(state.x2, state.vx2, x2t, 32, 4.8, dt);
  state.x2 = clamp(state.x2 + state.vx2 * dt, -1.3 * maxOutX, 0);
  return state;
}

function createHeadDangleState() {
  return { rotZ: 0, vz: 0, rotX: 0, vx: 0, prevHeadTurn: 0, prevHeadTilt: 0, prevBodyBounce: 0, prevThump: 0, flipSign: 1, primed: false };
}

// Pendants and charms on the head: a roll (z) and pitch (x) spring hanging by gravity.
function stepHeadDanglePhysics(state, now, ctx, {
  kZ = 72, cZ = 5.4, kX = 66, cX = 5.8, gain = 1, maxZ = 0.42, maxX = 0.28, gravGain = 0.72, idleAmpZ = 0.045,
  idleAmpX = 0.022, idleFreq = 2.8, phase = 0, worldGravRollZ, worldGravPitchX,
} = {}) {
  const c = ctx || {};
  const hasRoll = given(worldGravRollZ);
  const hasPitch = given(worldGravPitchX);
  if (c.reduceMotion) {
    state.rotZ = hasRoll ? clamp(worldGravRollZ * gravGain, -0.85 * maxZ, 0.85 * maxZ) : 0;
    state.rotX = hasPitch ? clamp(worldGravPitchX * gravGain * 0.65, -0.85 * maxX, 0.85 * maxX) : 0;
    state.vz = 0;
    state.vx = 0;
    return state;
  }
  const dt = stepDt(c);
  const sleep = clamp(num(c.sleepBlend), 0, 1);
  const M = 1 - 0.82 * sleep;
  const thump = num(c.thump);
  if (thumpEdge(state, thump, num(c.thumpSide))) {
    state.vz -= state.flipSign * 2.4 * gain * thump * M;
    state.vx += 1.15 * gain * thump * M;
  }
  const bounce = num(c.bodyBounce);
  const turn = num(c.headTurn);
  const tilt = num(c.headTilt);
  if (!state.primed) {
    state.prevBodyBounce = bounce;
    state.prevHeadTurn = turn;
    state.prevHeadTilt = tilt;
    state.primed = true;
  }
  const rise = bounce - state.prevBodyBounce;
  if (rise > 0.03) {
    const r = clamp(rise, 0, 1.5);
    state.vx += 1.6 * r * gain * M;
    state.vz += -state.flipSign * 1.1 * r * gain * M;
  }
  state.prevBodyBounce = bounce;
  const turnRate = clamp((turn - state.prevHeadTurn) / Math.max(0.008, dt), -5, 5);
  const tiltRate = clamp((tilt - state.prevHeadTilt) / Math.max(0.008, dt), -5, 5);
  state.prevHeadTurn = turn;
  state.prevHeadTilt = tilt;
  const D = hasRoll
    ? clamp(worldGravRollZ * gravGain, -0.85 * maxZ, 0.85 * maxZ)
    : clamp((-tilt - num(c.bodyRoll)) * gravGain * 0.85, -0.85 * maxZ, 0.85 * maxZ);
  const O = hasPitch ? clamp(worldGravPitchX * gravGain * 0.65, -0.85 * maxX, 0.85 * maxX) : 0;
  const X = (1 + 0.38 * num(c.excitedBlend) + 0.22 * num(c.windPower)) * M;
  const t = num(now) / 1000;
  const idleZ = Math.sin(t * idleFreq + phase) * idleAmpZ * X;
  const idleX = Math.cos(t * 0.82 * idleFreq + phase) * idleAmpX * X;
  const groove = num(c.musicGroove);
  const grooveZ = 0.14 * groove * gain * M * Math.sin(num(c.musicPhase) + 0.3 * phase);
  const drag = -0.045 * num(c.dragVx) * num(c.dragBlend) * gain;
  const inertia = (-0.085 * turnRate - 0.065 * tiltRate) * gain * M;
  const rollT = clamp(D * (1 - 0.35 * sleep) + idleZ + grooveZ + drag + inertia, -maxZ, maxZ);
  const pitchT = clamp(O * (1 - 0.35 * sleep) + idleX + (0.06 * thump * gain + 0.025 * Math.abs(turnRate) * gain + 0.035 * groove) * M, -maxX, maxX);
  state.vz = spring(state.rotZ, state.vz, rollT, kZ, cZ, dt);
  state.rotZ = clamp(state.rotZ + state.vz * dt, -1.15 * maxZ, 1.15 * maxZ);
  state.vx = spring(state.rotX, state.vx, pitchT, kX, cX, dt);
  state.rotX = clamp(state.rotX + state.vx * dt, -1.15 * maxX, 1.15 * maxX);
  return state;
}

export {
  createParentFrame, extractParentOrthonormalFrame, applyRigidOrthonormalCompensation, createSoftClothChainState,
  stepSoftClothChainPhysics, createHeadDangleState, stepHeadDanglePhysics, stepDt, thumpEdge,
};
