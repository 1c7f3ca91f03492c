// Neck items on the pet actually shown: the cat neck profile (an elliptical neck band from the breed's head
// and body proportions) that reshapes cat neck items, the per-frame neck guard and shoulder tilt, and the
// neck surface fit that keeps collars outside the torso while the neck group rolls and stretches.
import { sampleSpeciesTorsoContour, getBodyProfile, clamp, smooth, lerp, fin } from './torsoContour.js?v=1';
import { computeCatScruffSection } from '../catStretchPose.js?v=1';

const CAT_CHIN_NECK_REF = Object.freeze({
  headY: 2.28, headRx: 0.88, headRy: 0.68, headRz: 0.72, headZ: 0.1, headScaleX: 0.816, headScaleY: 0.867, headScaleZ: 0.85,
  bodyScaleX: 0.86, bodyScaleY: 0.98, bodyScaleZ: 1, neckY: 1.8, chinUnitMinY: -1, capeHemSafeY: 0.36,
});
const R = CAT_CHIN_NECK_REF;
const REF_NECK_WORLD = R.neckY * R.bodyScaleY;
const REF_CHIN_WORLD = R.headY - R.headRy * R.headScaleY;
const REF_GAP = REF_NECK_WORLD - REF_CHIN_WORLD;
const BAND_SAMPLES = 32;
const TAU = Math.PI * 2;

const scaleOr = (v, ref) => (typeof v === 'number' && Number.isFinite(v) && v > 0.2 ? v : ref);
const near = (a, b) => Math.abs(a - b) <= 1e-4;

// Horizontal radius of the foreleg envelope at world height y, or 0 where the leg has ended.
function forelegEnvelope(y, thickness, out) {
  const u = clamp((1.5 - y) / 1.35, 0, 1);
  out.x = 0.26 - 0.02 * u;
  out.z = (1 - u) * (1 - u) * 0.28 + 2 * u * (1 - u) * 0.4626 + u * u * 0.5;
  const leg = 0.155 * thickness * (1.6 - 0.8 * smooth(0, 1, clamp(u / 0.8, 0, 1)));
  const eff = leg + 0.014;
  if (y <= 1.5) {
    out.r = eff;
  } else {
    const sq = eff * eff - (y - 1.5) ** 2;
    out.r = sq > 1e-6 ? Math.sqrt(sq) : 0;
  }
  return out;
}

const _sec = {};
const _leg = { x: 0, z: 0, r: 0 };

// The smallest front depth F (back depth B fixed) whose ellipse of half-width rx contains (x, z).
function frontToContain(x, z, rx, B, F) {
  const q = 1 - (x / rx) ** 2;
  if (q <= 0) return F;
  const need = B + (2 * (z - B)) / (1 + Math.sqrt(q));
  return need > F ? need : F;
}

function fitBand(p, bsx, bsz, thickness) {
  let maxX = 0;
  let backZ = Infinity;
  let maxZ = -Infinity;
  const xs = new Float64Array(BAND_SAMPLES);
  const zs = new Float64Array(BAND_SAMPLES);
  const ss = new Float64Array(BAND_SAMPLES);
  for (let k = 0; k < BAND_SAMPLES; k += 1) {
    const a = (TAU * k) / BAND_SAMPLES;
    const sa = Math.sin(a);
    const h = p.ellipseCenterY - p.ellipseTiltY * sa;
    const sec = sampleSpeciesTorsoContour('cat', clamp(h / p.bsy, 0.08, 2.38), _sec);
    const x = bsx * sec.rx * Math.cos(a);
    const z = bsz * (sec.midZ + sec.rz * sa);
    xs[k] = x; zs[k] = z; ss[k] = sa;
    maxX = Math.max(maxX, Math.abs(x));
    backZ = Math.min(backZ, z);
    maxZ = Math.max(maxZ, z);
  }
  let rx = Math.max(0.12, maxX);
  let F = Math.max(backZ + 0.16, maxZ);
  for (let k = 0; k < BAND_SAMPLES; k += 1) if (ss[k] > 0) F = frontToContain(xs[k], zs[k], rx, backZ, F);
  for (const h of [p.ellipseCenterY - p.ellipseTiltY, p.ellipseCenterY - p.ellipseTiltY - 0.024, p.ellipseCenterY - 0.55 * p.ellipseTiltY]) {
    forelegEnvelope(h, thickness, _leg);
    if (!(_leg.r > 0)) continue;
    rx = Math.max(rx, Math.min(maxX + 0.058, _leg.x + _leg.r + 0.055));
    for (let i = 0; i <= 12; i += 1) {
      const t = (i / 12) * (Math.PI / 2);
      const px = _leg.x + _leg.r * Math.cos(t);
      const pz = _leg.z + _leg.r * Math.sin(t);
      if (px < 0.94 * rx) continue;
      rx = Math.max(rx, Math.min(maxX + 0.072, px + 0.004));
      F = frontToContain(px, pz, rx, backZ, F);
    }
  }
  p.ellipseRx = rx;
  p.ellipseBackZ = backZ;
  p.ellipseFrontZ = F;
  p.ellipseMidZ = (F + backZ) / 2;
  p.ellipseRz = Math.max(0.08, (F - backZ) / 2);
}

// The neck profile of a cat of these proportions (world units unless said).
function buildCatNeckFitProfile({
  headScaleX, headScaleY, headScaleZ, headYOffset = 0, chinUnitMinY = -1, chinFrontY, jawSideY, skullBackY, jawBottomBins,
  bodyScaleX, bodyScaleY, bodyScaleZ, headRoundness = 0, jawFullness = 0, forelegThickness = 1,
} = {}) {
  const hsx = scaleOr(headScaleX, R.headScaleX);
  const hsy = scaleOr(headScaleY, R.headScaleY);
  const hsz = scaleOr(headScaleZ, R.headScaleZ);
  const bsx = scaleOr(bodyScaleX, R.bodyScaleX);
  const bsy = scaleOr(bodyScaleY, R.bodyScaleY);
  const bsz = scaleOr(bodyScaleZ, R.bodyScaleZ);
  const yOff = fin(headYOffset);
  const chinUnit = clamp(fin(chinUnitMinY, -1), -1.35, -0.65);
  const roundness = clamp(fin(headRoundness), 0, 1);
  const fullness = clamp(fin(jawFullness), 0, 1);
  const thickness = clamp(fin(forelegThickness, 1), 0.82, 1.2);
  const headCenterY = R.headY + yOff;
  const headRx = R.headRx * hsx;
  const headRy = R.headRy * hsy * Math.abs(chinUnit);
  const headRz = R.headRz * hsz;
  const chin = headCenterY - headRy;
  let binFront = null;
  let binSide = null;
  let binBack = null;
  if (Array.isArray(jawBottomBins) && jawBottomBins.length >= 8) {
    const n = jawBottomBins.length;
    for (let i = 0; i < n; i += 1) {
      const h = jawBottomBins[i];
      if (typeof h !== 'number' || !Number.isFinite(h)) continue;
      const s = Math.sin(((i + 0.5) / n) * TAU);
      if (s > 0.65) binFront = binFront === null ? h : Math.min(binFront, h);
      if (Math.abs(s) <= 0.35) binSide = binSide === null ? h : Math.min(binSide, h);
      if (s < -0.55) binBack = binBack === null ? h : Math.min(binBack, h);
    }
  }
  const pick = (given, fromBins, fallback) => (typeof given === 'number' && Number.isFinite(given) ? given : fromBins !== null ? fromBins : fallback);
  const chinFront = pick(chinFrontY, binFront, chin);
  const jawSide = pick(jawSideY, binSide, chin + headRy * (0.045 - 0.025 * fullness));
  const skullBack = pick(skullBackY, binBack, chin + headRy * 0.06);
  const isIdentity = near(hsx, R.headScaleX) && near(hsy, R.headScaleY) && near(hsz, R.headScaleZ) && near(bsx, R.bodyScaleX)
    && near(bsy, R.bodyScaleY) && near(bsz, R.bodyScaleZ) && yOff === 0 && chinUnit === -1 && roundness === 0 && fullness === 0 && thickness === 1;
  const xt = clamp(0.65 * fullness + 0.35 * roundness + 1.4 * Math.max(0, hsz - 0.85), 0, 1);
  const gap = REF_GAP * (1 - 0.58 * xt);
  const worldNeck = chin + gap;
  const p = {
    isIdentity, bsx, bsy, bsz, hsx, hsy, hsz, headCenterY, headCenterZ: R.headZ, headRx, headRy, headRz,
    chinWorldY: chin, chinFrontY: chinFront, jawSideY: jawSide, skullBackY: skullBack,
    jawBottomBins: Array.isArray(jawBottomBins) ? jawBottomBins.slice() : null, jawFullness: fullness, headRoundness: roundness,
    forelegThickness: thickness, targetNeckY: clamp(worldNeck / bsy, 1.32, 2.02), deltaNeckWorldY: worldNeck - REF_NECK_WORLD,
    padScale: clamp(1 + (0.65 * ((hsx / 0.816 + hsy / 0.867) / 2) + 0.35 * ((bsx / 0.86 + bsz / 1) / 2) - 1) * 0.48, 0.78, 1.06),
    ellipseCenterY: 0, ellipseTiltY: 0, ellipseRx: 0, ellipseRz: 0, ellipseMidZ: 0, ellipseFrontZ: 0, ellipseBackZ: 0,
  };
  if (isIdentity) {
    p.targetNeckY = R.neckY;
    p.padScale = 1;
    p.deltaNeckWorldY = 0;
    p.ellipseCenterY = REF_NECK_WORLD - 0.039;
    p.ellipseTiltY = 0.039;
    fitBand(p, bsx, bsz, thickness);
    return Object.freeze(p);
  }
  const chinDepth = 0.1 + headRz * (1 + 0.08 * fullness);
  const torsoFront = bsz * sampleSpeciesTorsoContour('cat', clamp((chinFront - 0.02) / bsy, 0.72, 2.25), _sec).frontZ;
  const protrusion = chinDepth - (torsoFront + 0.06);
  const drop = protrusion > 0 ? Math.min(0.018, 0.055 * protrusion) : 0;
  let front = clamp(chinFront - 0.008 - drop, 0.56 * bsy, 2.02 * bsy);
  let back = clamp(Math.max(front + 0.068, Math.min(worldNeck + 0.045, skullBack + 0.068)), front + 0.055, 2.12 * bsy);
  const excess = (front + back) / 2 - (jawSide + 0.058);
  if (excess > 0) {
    const d = Math.min(0.024, excess);
    front -= d;
    back = Math.max(back - d, front + 0.052);
  }
  p.ellipseCenterY = (front + back) / 2;
  p.ellipseTiltY = clamp((back - front) / 2, 0.026, 0.095);
  fitBand(p, bsx, bsz, thickness);
  return Object.freeze(p);
}

const _ref = {};
const _act = {};

// A point authored on the reference cat (body units) moved onto the profile's neck band.
function projectCatNeckPoint(x, y, z, profile, out = [0, 0, 0], { isCape = false } = {}) {
  if (!profile || profile.isIdentity) {
    out[0] = x; out[1] = y; out[2] = z;
    return out;
  }
  const yr = clamp(y, 0.04, 2.44);
  const ref = sampleSpeciesTorsoContour('cat', yr, _ref);
  const rxw = ref.rx * R.bodyScaleX;
  const rzw = ref.rz * R.bodyScaleZ;
  const midw = ref.midZ * R.bodyScaleZ;
  const wx = x * R.bodyScaleX;
  const wz = z * R.bodyScaleZ;
  const ex = wx / rxw;
  const ez = (wz - midw) / rzw;
  const k = Math.hypot(ex, ez);
  const a = k > 1e-9 ? Math.atan2(ez, ex) : Math.PI / 2;
  const ca = Math.cos(a);
  const sa = Math.sin(a);
  const ox = wx - ca * rxw;
  const oz = wz - (midw + sa * rzw);
  const refLine = R.bodyScaleY * (R.neckY - 0.04 * (1 + sa));
  const above = y * R.bodyScaleY - refLine;
  const band = profile.ellipseCenterY - profile.ellipseTiltY * sa;
  let h = band + above;
  if (isCape && y < 1.68) {
    const t = clamp((y - 0.42) / (1.68 - 0.42), 0, 1);
    h = lerp(Math.max(0.36, 0.38 * profile.bsy), h, t);
  }
  h = clamp(h, 0.14 * profile.bsy, 2.28 * profile.bsy);
  const below = band - h;
  const w = below > 0.08 ? smooth(0, 0.34, below - 0.08) : 0;
  const act = sampleSpeciesTorsoContour('cat', h / profile.bsy, _act);
  let arx = act.rx * profile.bsx;
  let afront = (act.midZ + act.rz) * profile.bsz;
  const aback = (act.midZ - act.rz) * profile.bsz;
  if (h < 1.76 && sa > 0) {
    forelegEnvelope(h, profile.forelegThickness, _leg);
    if (_leg.r > 0) {
      arx = Math.max(arx, _leg.x + _leg.r);
      afront = Math.max(afront, _leg.z + _leg.r);
    }
  }
  const Erx = lerp(profile.ellipseRx, arx, w);
  const Emid = lerp(profile.ellipseMidZ, (afront + aback) / 2, w);
  const Erz = lerp(profile.ellipseRz, (afront - aback) / 2, w);
  const pad = k < 1 ? Math.min(1, profile.padScale) : profile.padScale;
  let nx = Erx * ca + ox * pad;
  let nz = Emid + Erz * sa + oz * pad;
  const trx = act.rx * profile.bsx;
  const trz = act.rz * profile.bsz;
  const tmid = act.midZ * profile.bsz;
  const need = k > 1.001 ? Math.min(k, 1.032) : k - 0.008;
  const rr = Math.hypot(nx / trx, (nz - tmid) / trz);
  if (rr > 1e-9 && rr < need) {
    const s = need / rr;
    nx *= s;
    nz = tmid + (nz - tmid) * s;
  }
  out[0] = nx / profile.bsx;
  out[1] = h / profile.bsy;
  out[2] = nz / profile.bsz;
  return out;
}

function horizontalWidth(obj, T) {
  const box = new T.Box3().setFromObject(obj);
  if (box.isEmpty()) return 0;
  const inv = obj.parent ? obj.parent.matrixWorld.clone().invert() : null;
  if (inv) box.applyMatrix4(inv);
  return box.max.x - box.min.x;
}

const _pp = [0, 0, 0];

// Reshapes a cat neck item in place for the profile; the identity profile restores it as authored.
function conformCatNeckAccessoryGroup(group, profile, { isCape = false, protectedGeos = null } = {}) {
  const T = globalThis.THREE;
  if (!T || !group) return group;
  if (typeof group.userData.restoreNeckFit === 'function') group.userData.restoreNeckFit();
  const identity = !profile || profile.isIdentity;
  const csx = identity ? 1 : (R.bodyScaleX / profile.bsx);
  const csy = identity ? 1 : (R.bodyScaleY / profile.bsy);
  const csz = identity ? 1 : (R.bodyScaleZ / profile.bsz);
  const p = identity ? 1 : clamp((profile.bsx / R.bodyScaleX + profile.bsy / R.bodyScaleY + profile.bsz / R.bodyScaleZ) / 3, 0.88, 1.08);
  const userScale = typeof group.userData.applyCustomScale === 'function' && Number.isFinite(group.userData._catNeckUserScale) ? group.userData._catNeckUserScale : 1;
  const chinFront = profile && Number.isFinite(profile.chinFrontY) ? profile.chinFrontY : 1.69;
  const m = clamp((1.62 - chinFront) / 0.22, 0, 1);
  group.updateMatrixWorld(true);
  const placeNode = (node, { lift }) => {
    const u = node.userData;
    if (!u._catNeckBasePos) {
      u._catNeckBasePos = node.position.clone();
      u._catNeckBaseScale = node.scale.clone();
    }
    const b = u._catNeckBasePos;
    const s = u._catNeckBaseScale;
    if (identity) {
      node.position.copy(b);
      node.scale.copy(s).multiplyScalar(lift ? userScale : 1);
    } else {
      projectCatNeckPoint(b.x, b.y, b.z, profile, _pp, { isCape });
      let [x, y, z] = _pp;
      if (lift) {
        if (b.y >= 1.64) {
          y += (0.042 * m) / profile.bsy;
          z += (0.014 * m) / profile.bsz;
        }
        z += 0.045 * (userScale - 1);
      }
      node.position.set(x, y, z);
      const us = lift ? userScale : 1;
      node.scale.set(s.x * us * csx * p, s.y * us * csy * p, s.z * us * csz * p);
    }
    u._catNeckConformedPos = node.position.clone();
    if (node.matrixAutoUpdate === false) node.updateMatrix();
  };
  const reshapeMesh = (mesh) => {
    const geo = mesh.geometry;
    const attr = geo && geo.attributes && geo.attributes.position;
    if (!attr) return;
    const u = geo.userData;
    if (!u._catNeckBasePositions) u._catNeckBasePositions = Float32Array.from(attr.array);
    const base = u._catNeckBasePositions;
    const arr = attr.array;
    if (identity) {
      arr.set(base);
    } else {
      for (let i = 0; i < arr.length; i += 3) {
        projectCatNeckPoint(base[i], base[i + 1], base[i + 2], profile, _pp, { isCape });
        arr[i] = _pp[0]; arr[i + 1] = _pp[1]; arr[i + 2] = _pp[2];
      }
    }
    attr.needsUpdate = true;
    if (u._clothAnimBase) {
      if (!u._catNeckClothBase) u._catNeckClothBase = Float32Array.from(u._clothAnimBase);
      const cb = u._catNeckClothBase;
      const out = u._clothAnimBase;
      if (identity) out.set(cb);
      else {
        for (let i = 0; i < out.length; i += 3) {
          projectCatNeckPoint(cb[i], cb[i + 1], cb[i + 2], profile, _pp, { isCape });
          out[i] = _pp[0]; out[i + 1] = _pp[1]; out[i + 2] = _pp[2];
        }
      }
      if (typeof u.refreshClothRadii === 'function') u.refreshClothRadii();
    }
    geo.computeBoundingBox();
    geo.computeBoundingSphere();
  };
  const walk = (parent) => {
    for (const child of parent.children) {
      if (child.userData._catNeckKind === 'skip') continue;
      if (child.isMesh) {
        const prot = protectedGeos && typeof protectedGeos.has === 'function' && protectedGeos.has(child.geometry);
        const off = Math.hypot(child.position.x, child.position.y, child.position.z) > Math.sqrt(0.05);
        if (child.userData._catNeckKind === undefined) child.userData._catNeckKind = prot || off || horizontalWidth(child, T) < 0.72 ? 'rigid' : 'surface';
        if (child.userData._catNeckKind === 'rigid') {
          if (off || child.userData._catNeckBasePos) placeNode(child, { lift: false });
        } else {
          reshapeMesh(child);
        }
      } else if (child.children.length) {
        if (child.userData._catNeckKind === undefined) {
          const off = Math.hypot(child.position.x, child.position.y, child.position.z) > Math.sqrt(0.05);
          child.userData._catNeckKind = off && horizontalWidth(child, T) < 0.68 ? 'pendant' : 'container';
        }
        if (child.userData._catNeckKind === 'pendant') placeNode(child, { lift: true });
        else walk(child);
      }
    }
  };
  walk(group);
  return group;
}

// Where the cat renderer seats its neck group for these proportions.
function computeCatChinNeckAnchor(options = {}) {
  const profile = buildCatNeckFitProfile(options);
  if (profile.isIdentity) {
    return { isIdentity: true, targetNeckY: R.neckY, chinWorldY: profile.chinWorldY, posY: 0, posZ: 0, sx: 1, sy: 1, sz: 1, profile };
  }
  const m = sampleSpeciesTorsoContour('cat', R.neckY, {});
  const r = sampleSpeciesTorsoContour('cat', profile.targetNeckY, {});
  const sx = clamp(r.rx / m.rx, 0.82, 1.38);
  const sz = clamp(r.rz / m.rz, 0.82, 1.38);
  const sy = options.isCape
    ? clamp((profile.targetNeckY - R.capeHemSafeY) / (R.neckY - R.capeHemSafeY), 0.72, 1.08)
    : clamp(1 + (0.98 / profile.bsy - 1) * 0.55, 0.88, 1.12);
  return {
    isIdentity: false, targetNeckY: profile.targetNeckY, chinWorldY: profile.chinWorldY, posY: profile.targetNeckY - R.neckY * sy,
    posZ: r.midZ - m.midZ * sz, sx, sy, sz, profile,
  };
}

function createNeckGuardRecord() {
  return { active: false, dy: 0, dz: 0, rotX: 0, sx: 1, sz: 1, dragDy: 0, dragDz: 0, dragRotX: 0 };
}

// The per-frame correction of the cat's neck group: drag stretch, torso squash, head nod and paw lift.
function computeCatDynamicNeckGuard({
  db = 0, dragSy = 1, torsoSyRatio = 1, headDeltaY = 0, headPitch = 0, pawLiftMax = 0, targetNeckY = 1.8, bsy = 0.98,
  wearingPlushHood = false, bowPose = 0, isBodySkinOutfit = false, licking = false,
} = {}, out = createNeckGuardRecord()) {
  const w = 1 - clamp(2 * fin(bowPose), 0, 1);
  const h = clamp(fin(db), 0, 1);
  const d = Math.max(0.5, fin(dragSy, 1));
  const s = Math.max(0.4, fin(bsy, 0.98));
  const tny = fin(targetNeckY, 1.8);
  const dragDrop = h > 0 ? -clamp((Math.max(0, d - 1) * tny * s * 0.88 + 0.06 * h) / Math.max(0.4, s * d), 0, 0.34) : 0;
  const dragDz = 0.024 * h;
  const dragRot = 0.042 * h;
  const M = Math.max(0.5, fin(torsoSyRatio, 1));
  const excess = Math.max(0, (M / d - 1) * tny * s - (fin(headDeltaY) + 0.06 * h) - 0.004);
  const squash = -clamp((0.85 * excess) / Math.max(0.4, s * M), 0, 0.18);
  const n = clamp((fin(headPitch) - 0.06) / 0.32, 0, 1);
  const q = wearingPlushHood ? 0.35 : 1;
  const pn = licking ? 0 : clamp((fin(pawLiftMax) - 0.14) / 0.48, 0, 1);
  const skin = isBodySkinOutfit ? 0.28 : 1;
  out.dy = (dragDrop + squash - 0.056 * n * q + 0.01 * pn) * w * skin;
  out.dz = (dragDz + 0.032 * n * q + 0.036 * pn) * w;
  out.rotX = (dragRot + 0.075 * n * q) * w;
  out.sz = 1 + 0.02 * pn * w;
  out.sx = 1;
  out.dragDy = dragDrop * w * skin;
  out.dragDz = dragDz * w;
  out.dragRotX = dragRot * w;
  out.active = Math.abs(out.dy) > 1e-5 || Math.abs(out.dz) > 1e-5 || Math.abs(out.rotX) > 1e-5 || Math.abs(out.sz - 1) > 1e-5;
  return out;
}

const _scruffQ = new Float64Array(3);
const _scruffOut = { width: 1, depth: 1, swing: 0, shiftY: 0, shiftZ: 0 };

function createShoulderTiltRecord() {
  return { e: 0, dx: 0, dy: 0, sx: 1, sz: 1 };
}

// The neck group's roll with the head and the body shear, and (for a dragged cat) the scruff's squeeze.
function computeNeckShoulderTiltComp(species, { sx = 0, headRoll = 0, db = 0, dragSwayX = 0, targetNeckY = null, bowPose = 0 } = {}, out = createShoulderTiltRecord()) {
  const cat = species === 'cat';
  const bow = fin(bowPose) > 0.001;
  let e = clamp(0.06 * fin(headRoll) - 0.1 * Math.atan(fin(sx)), -0.035, 0.035);
  if (cat && bow) e = 0;
  const H = Number.isFinite(targetNeckY) ? targetNeckY : getBodyProfile(species).neckY;
  out.e = e;
  out.dx = H * Math.sin(e);
  out.dy = H * (1 - Math.cos(e));
  out.sx = 1;
  out.sz = 1;
  if (cat && !bow && fin(db) >= 0.002) {
    _scruffQ[0] = H;
    _scruffQ[1] = clamp(fin(db), 0, 1.2);
    _scruffQ[2] = clamp(fin(dragSwayX), -1, 1);
    computeCatScruffSection(_scruffQ, _scruffOut);
    out.sx = _scruffOut.width;
    out.sz = _scruffOut.depth;
  }
  return out;
}

const _tilt = createShoulderTiltRecord();
const _tiltIn = { sx: 0, headRoll: 0, db: 0, dragSwayX: 0, targetNeckY: null, bowPose: 0 };

function applyNeckShoulderTilt(group, species, sx, headRoll, db = 0, dragSwayX = 0, targetNeckY = null, bowPose = 0) {
  if (!group) return null;
  if (group.userData.neckSeatMatrix) {
    group.updateMatrix();
    group.userData.neckSeatMatrix.copy(group.matrix);
  }
  _tiltIn.sx = sx; _tiltIn.headRoll = headRoll; _tiltIn.db = db; _tiltIn.dragSwayX = dragSwayX; _tiltIn.targetNeckY = targetNeckY; _tiltIn.bowPose = bowPose;
  const t = computeNeckShoulderTiltComp(species, _tiltIn, _tilt);
  group.position.x += t.dx * group.scale.y;
  group.position.y += t.dy * group.scale.y;
  group.rotation.z = t.e;
  group.scale.x *= t.sx;
  group.scale.z *= t.sz;
  return t;
}

export {
  CAT_CHIN_NECK_REF, forelegEnvelope, buildCatNeckFitProfile, projectCatNeckPoint, conformCatNeckAccessoryGroup,
  computeCatChinNeckAnchor, createNeckGuardRecord, computeCatDynamicNeckGuard, computeNeckShoulderTiltComp,
  applyNeckShoulderTilt,
};
