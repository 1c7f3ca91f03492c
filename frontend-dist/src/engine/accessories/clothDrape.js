// Draped cloth on the torso: capes that sway, shear with the lean and stay outside the body, the soft front
// cloth of bibs and aprons, the cat's bow-pose collar, the box tuck of capes and the puffs along a hem.
import {
  sampleSpeciesTorsoContour, clothTopFor, clothBottomFor, applyRadialTether, capeHemSlack, shoulderRelease, clothShearX,
  SPIDER_EQUATOR_RX, SPIDER_EQUATOR_RZ, gridIndex, clamp, smooth, lerp, fin,
} from './torsoContour.js?v=1';
import { thumpEdge, stepDt } from './rigidFrame.js?v=1';
import { deformCatBowStretchCapeVertex, deformCatBowStretchCollarVertex } from '../catStretchPose.js?v=1';

const PI = Math.PI;
const CAPE_DEFAULTS = Object.freeze({
  yTop: 1.56, yBot: 0.42, startAngle: PI, arcAngle: PI, padXTop: 0.04, drapeOutX: 0.24, padZBackTop: 0.068, drapeBackZ: 0.3,
  padZFrontTop: null, drapeFrontZ: null, frontDipTop: 0, frontDipBot: 0, pleatAmp: 0.048, pleatFreq: 6, backExtraDrop: 0.06,
  hemScallopAmp: 0.026, rimPad: 0.02, swayX: 0.036, swayBackZ: 0.026, swayY: 0.012, swaySpeed: 0.0028, clothWeight: 1,
  gravityGain: 0.92, inertiaGain: 1, minClearance: 0.032, uSegs: 48, vSegs: 18, cloneMat: false,
});

const _sec = {};
const _top = {};
const _pt = { x: 0, z: 0 };
const _bow = { x: 0, y: 0, z: 0 };

// Fills the cape grid for user scale c; `rim` widens and pads it into the outline shell.
function fillCapeGrid(pos, colors, species, o, c, rim) {
  const spider = species === 'spider';
  const lo = clothBottomFor(species);
  const hi = clothTopFor(species);
  const hem = Math.max(spider ? -0.46 : 0.08, o.yTop + (o.yBot - o.yTop) * c);
  const Y = 0.45 + 0.55 * c;
  const X = 0.65 + 0.35 * c;
  const arc = o.arcAngle + (rim ? 0.04 : 0);
  const start = o.startAngle - (rim ? 0.02 : 0);
  const yTop = o.yTop + (rim ? 0.01 : 0);
  const hemY = hem - (rim ? 0.02 : 0);
  const padSide = rim ? o.rimPad : 0;
  const padBack = rim ? 0.72 * o.rimPad : 0;
  const padFront = rim ? 0.45 * o.rimPad : 0;
  const zPull = rim ? -0.015 : 0;
  const frontTop = o.padZFrontTop ?? 0.85 * o.padXTop;
  const drapeFront = o.drapeFrontZ ?? 0.3 * o.drapeOutX;
  const top = sampleSpeciesTorsoContour(species, clamp(o.yTop, lo, hi), _top);
  let topRx = top.rx;
  let topRz = top.rz;
  if (spider) {
    topRx = Math.max(topRx, SPIDER_EQUATOR_RX);
    topRz = Math.max(topRz, SPIDER_EQUATOR_RZ);
  }
  let i = 0;
  let j = 0;
  for (let iv = 0; iv <= o.vSegs; iv += 1) {
    const v = iv / o.vSegs;
    const sv = smooth(0, 1, v);
    const v118 = v ** 1.18;
    for (let iu = 0; iu <= o.uSegs; iu += 1) {
      const u = iu / o.uSegs;
      const a = start + u * arc;
      const sa = Math.sin(a);
      const ca = Math.cos(a);
      const front = Math.max(0, sa);
      const back = Math.max(0, -sa);
      const Q = Math.abs(2 * u - 1) ** 3;
      let h = lerp(yTop - front * o.frontDipTop, hemY - front * o.frontDipBot * c, v) - back * o.backExtraDrop * c * v ** 1.15 + 0.075 * c * Q * v ** 3.2;
      const sec = sampleSpeciesTorsoContour(species, clamp(h, lo, hi), _sec);
      const keep = lerp(1, 0.94, v);
      const rx = Math.max(sec.rx, topRx * keep);
      const rz = Math.max(sec.rz, topRz * keep);
      const wave = 0.5 + 0.5 * Math.cos((u * o.pleatFreq - 0.5) * 2 * PI);
      const pleat = o.pleatAmp * X * v ** 0.85 * (0.35 + 0.65 * Math.sin(u * PI)) * wave;
      const hang = 0.35 * sv + 0.65 * v118 * (1 - 0.14 * Q * v * v);
      const side = o.padXTop + o.drapeOutX * Y * hang + 0.85 * pleat + padSide;
      const backOff = o.padZBackTop + o.drapeBackZ * Y * v118 * (1 - 0.14 * Q * v * v) + 1.15 * pleat + padBack;
      const frontOff = frontTop + drapeFront * Y * sv + 0.45 * pleat + padFront;
      h += o.hemScallopAmp * X * v ** 1.25 * (wave - 0.5);
      pos[i] = ca * (rx + side);
      pos[i + 1] = h;
      pos[i + 2] = sec.midZ + sa * (rz + (sa >= 0 ? frontOff : backOff)) + zPull;
      i += 3;
      if (colors) {
        const k = (0.86 + 0.14 * wave) * (0.94 + 0.06 * Math.min(1, 2.2 * v));
        colors[j] = k; colors[j + 1] = k; colors[j + 2] = Math.min(1, 1.02 * k);
        j += 3;
      }
    }
  }
}

function gridGeometry(T, count, uSegs, vSegs, withColors) {
  const geo = new T.BufferGeometry();
  const pos = new Float32Array(count * 3);
  const uv = new Float32Array(count * 2);
  let k = 0;
  for (let iv = 0; iv <= vSegs; iv += 1) {
    for (let iu = 0; iu <= uSegs; iu += 1) {
      uv[k] = iu / uSegs;
      uv[k + 1] = 1 - iv / vSegs;
      k += 2;
    }
  }
  geo.setAttribute('position', new T.BufferAttribute(pos, 3));
  geo.setAttribute('uv', new T.BufferAttribute(uv, 2));
  if (withColors) geo.setAttribute('color', new T.BufferAttribute(new Float32Array(count * 3), 3));
  geo.setIndex(gridIndex(uSegs, vSegs));
  return geo;
}

// Rest ratio of every vertex: elliptical radius over the contour there, floored by the top section's.
function computeRestRatios(species, base, ratios, yTop) {
  const lo = clothBottomFor(species);
  const hi = clothTopFor(species);
  const top = sampleSpeciesTorsoContour(species, clamp(yTop, lo, hi), _top);
  for (let i = 0, n = 0; i < base.length; i += 3, n += 1) {
    const sec = sampleSpeciesTorsoContour(species, clamp(base[i + 1], lo, hi), _sec);
    let rx = Math.max(sec.rx, 0.94 * top.rx);
    let rz = Math.max(sec.rz, 0.94 * top.rz);
    if (species === 'spider') {
      rx = Math.max(rx, SPIDER_EQUATOR_RX);
      rz = Math.max(rz, SPIDER_EQUATOR_RZ);
    }
    ratios[n] = Math.hypot(base[i] / rx, (base[i + 2] - sec.midZ) / rz);
  }
}

function createClothMotion() {
  return { swing: 0, swingV: 0, out: 0, outV: 0, activity: 0, prevThump: 0, flipSign: 1, prevBounce: 0, prevTurn: 0, primed: false, dirty: false };
}

// Steps the sideways swing, the outward lift and the activity of a cape from the motion context.
function stepCapeSprings(m, c, dt, o, sleep) {
  const gainI = o.inertiaGain;
  const thump = fin(c.thump);
  if (thumpEdge(m, thump, fin(c.thumpSide))) {
    const k = thump * gainI * (1 - 0.86 * sleep);
    m.swingV += -m.flipSign * 0.88 * k;
    m.outV += 0.42 * k;
  }
  const bounce = fin(c.bodyBounce);
  const turn = fin(c.headTurn);
  if (!m.primed) { m.prevBounce = bounce; m.prevTurn = turn; m.primed = true; }
  const rise = bounce - m.prevBounce;
  if (rise > 0.025) m.outV += 0.72 * rise;
  const turnRate = clamp((turn - m.prevTurn) / Math.max(0.008, dt), -4.5, 4.5);
  m.prevBounce = bounce;
  m.prevTurn = turn;
  const drag = fin(c.dragBlend);
  const groove = fin(c.musicGroove);
  const act = Number.isFinite(c.activity) ? c.activity
    : (0.85 * thump + 0.8 * drag + 0.55 * groove + 0.45 * fin(c.excitedBlend) + 0.3 * fin(c.windPower) + 0.1 * Math.abs(turnRate) + 0.35 * Math.abs(bounce)) * (1 - 0.7 * sleep);
  m.activity += (clamp(act, 0, 1.25) - m.activity) * (1 - Math.exp(-8 * dt));
  const roll = clamp(fin(c.bodyRoll), -0.68, 0.68);
  const sideT = clamp((-0.16 * Math.sin(roll) * (1 - 0.5 * sleep) - 0.068 * fin(c.thumpSide) * thump - 0.048 * fin(c.dragVx) * drag - 0.024 * turnRate + 0.095 * groove * Math.sin(fin(c.musicPhase) + 0.35)) * gainI, -0.28, 0.28);
  const outT = clamp((0.055 * thump + 0.095 * drag + 0.022 * Math.abs(fin(c.dragVx)) * drag + 0.07 * bounce + 0.04 * groove + 0.03 * fin(c.windPower)) * gainI, 0, 0.24);
  const w = clamp(o.clothWeight, 0.65, 1.4);
  const k = 42 * w;
  const damp = 5.4 * Math.sqrt(w);
  m.swingV += ((sideT - m.swing) * k - m.swingV * damp) * dt;
  m.swing = clamp(m.swing + m.swingV * dt, -0.34, 0.34);
  m.outV += ((outT - m.out) * k - m.outV * damp) * dt;
  m.out = clamp(m.out + m.outV * dt, -0.04, 0.28);
}

// A cape of cloth draped on the back half of the torso (options as the defaults above).
function buildDrapedClothCape(species, options, material, rimMaterial, animators) {
  const T = globalThis.THREE;
  const o = { ...CAPE_DEFAULTS, ...(options || {}) };
  const count = (o.uSegs + 1) * (o.vSegs + 1);
  const coreGeo = gridGeometry(T, count, o.uSegs, o.vSegs, true);
  const rimGeo = gridGeometry(T, count, o.uSegs, o.vSegs, false);
  const mat = o.cloneMat ? material.clone() : material;
  if (o.cloneMat && material.userData) mat.userData = { ...material.userData };
  mat.side = T.DoubleSide;
  mat.vertexColors = true;
  const coreMesh = new T.Mesh(coreGeo, mat);
  coreMesh.renderOrder = 4;
  coreMesh.name = 'capeCore';
  const rimMesh = rimMaterial ? new T.Mesh(rimGeo, rimMaterial) : null;
  if (rimMesh) { rimMesh.renderOrder = 3; rimMesh.name = 'capeRim'; }
  const corePos = coreGeo.attributes.position.array;
  const rimPos = rimGeo.attributes.position.array;
  const base = new Float32Array(count * 3);
  const rimBase = new Float32Array(count * 3);
  const ratios = new Float32Array(count);
  coreGeo.userData._clothAnimBase = base;
  let scale = 1;
  const telemetry = { species, swayX: 0, swayZ: 0, activity: 0, gravShiftX: 0, gravShiftZ: 0, maxHemDisp: 0, scale: 1 };
  coreMesh.userData.capePhysicsTelemetry = telemetry;
  const refresh = () => computeRestRatios(species, base, ratios, o.yTop);
  coreGeo.userData.refreshClothRadii = refresh;
  const build = (c) => {
    fillCapeGrid(corePos, coreGeo.attributes.color.array, species, o, c, false);
    fillCapeGrid(rimPos, null, species, o, c, true);
    base.set(corePos);
    rimBase.set(rimPos);
    refresh();
    for (const g of [coreGeo, rimGeo]) {
      g.attributes.position.needsUpdate = true;
      g.computeVertexNormals();
      g.computeBoundingBox();
      g.computeBoundingSphere();
    }
    coreGeo.attributes.color.needsUpdate = true;
  };
  build(1);
  const m = createClothMotion();
  const lo = clothBottomFor(species);
  const hi = clothTopFor(species);
  const row = o.uSegs + 1;
  const setScale = (s) => {
    scale = clamp(Number.isFinite(s) ? s : 1, 0.7, 1.3);
    telemetry.scale = scale;
    build(scale);
    coreGeo.userData._catNeckBasePositions = null;
    coreGeo.userData._catNeckClothBase = null;
    rimGeo.userData._catNeckBasePositions = null;
  };
  const syncBase = () => {
    base.set(corePos);
    rimBase.set(rimPos);
    refresh();
  };
  const restoreRest = () => {
    corePos.set(base);
    rimPos.set(rimBase);
    coreGeo.attributes.position.needsUpdate = true;
    rimGeo.attributes.position.needsUpdate = true;
    m.dirty = false;
  };
  // Rim vertices follow their core vertex by their rest offset.
  const followRim = () => {
    for (let i = 0; i < corePos.length; i += 1) rimPos[i] = corePos[i] + (rimBase[i] - base[i]);
    rimGeo.attributes.position.needsUpdate = true;
  };
  const step = (now, ctx) => {
    const c = ctx || {};
    const dt = stepDt(c);
    const sleep = clamp(fin(c.sleepBlend), 0, 1);
    const bow = fin(c.bowPose);
    const bowing = species === 'cat' && bow > 0.001;
    const shearX = clothShearX(c.upperShearX, c.bodyRoll);
    const shearZ = fin(c.upperShearZ) + 0.55 * Math.sin(clamp(fin(c.bodyPitch), -0.55, 0.55));
    const sheared = Math.abs(shearX) > 1e-4 || Math.abs(shearZ) > 1e-4;
    if (c.reduceMotion) {
      m.swing = 0; m.swingV = 0; m.out = 0; m.outV = 0; m.activity = 0;
      if (!bowing && !sheared) {
        if (m.dirty) restoreRest();
        return;
      }
    } else {
      stepCapeSprings(m, c, dt, o, sleep);
    }
    const speed = Math.max(2.2, 1200 * o.swaySpeed);
    const t = fin(now) / 1000;
    const sx = Math.max(0.2, fin(c.torsoScaleX, 1));
    const sz = Math.max(0.2, fin(c.torsoScaleZ, 1));
    const bowK = bowing ? 0.7 : 1;
    const breath = fin(c.breath);
    const moving = !c.reduceMotion;
    let maxHem = 0;
    for (let iv = 0; iv <= o.vSegs; iv += 1) {
      const v = iv / o.vSegs;
      const w = iv === 0 ? 0 : shoulderRelease(v) * v ** 1.45;
      for (let iu = 0; iu <= o.uSegs; iu += 1) {
        const n = iv * row + iu;
        const i = n * 3;
        let x = base[i];
        let y = base[i + 1];
        let z = base[i + 2];
        if (bowing) {
          deformCatBowStretchCapeVertex(x, y, z, bow, breath, _bow);
          x = _bow.x; y = _bow.y; z = _bow.z;
        }
        if (w > 0) {
          const u = iu / o.uSegs;
          const hangLen = Math.max(0, o.yTop - y);
          x += (shearX * hangLen * o.gravityGain * w) / sx;
          z += (shearZ * hangLen * o.gravityGain * w) / sz;
          if (moving) {
            const phase = t * speed + 3.8 * u - 2.4 * v;
            const wave = Math.sin(phase) * (o.swayX + 0.072 * m.activity) * (0.65 + 0.35 * scale) / clamp(o.clothWeight, 0.72, 1.35) * w * (0.72 + 0.28 * Math.abs(2 * u - 1));
            x += (wave + m.swing * hangLen * w) * bowK;
            const a = o.startAngle + u * o.arcAngle;
            const backSide = Math.sin(a) < 0;
            const lift = (Math.abs(Math.sin(phase)) * (o.swayBackZ + 0.055 * m.activity) + 0.26 * Math.abs(m.swing) + 0.48 * m.out) * w * (backSide ? 1 : 0.42) * bowK;
            const sec = sampleSpeciesTorsoContour(species, clamp(y, lo, hi), _sec);
            const dx = x;
            const dz = z - sec.midZ;
            const len = Math.hypot(dx, dz) || 1;
            x += (dx / len) * lift;
            z += (dz / len) * lift;
            y += Math.cos(phase) * o.swayY * w * bowK;
          }
        }
        if (!bowing && iv > 0) {
          const sec = sampleSpeciesTorsoContour(species, clamp(y, lo, hi), _sec);
          let rx = sec.rx;
          let rz = sec.rz;
          if (species === 'spider') { rx = Math.max(rx, SPIDER_EQUATOR_RX); rz = Math.max(rz, SPIDER_EQUATOR_RZ); }
          _pt.x = x; _pt.z = z;
          applyRadialTether(_pt, rx, rz, sec.midZ, 1 + o.minClearance / ((rx + rz) / 2), base[i], base[i + 2], ratios[n], capeHemSlack(v));
          x = _pt.x; z = _pt.z;
        }
        if (species === 'spider' && y < -0.46) y = -0.46;
        corePos[i] = x; corePos[i + 1] = y; corePos[i + 2] = z;
        if (iv === o.vSegs) maxHem = Math.max(maxHem, Math.hypot(x - base[i], y - base[i + 1], z - base[i + 2]));
      }
    }
    coreGeo.attributes.position.needsUpdate = true;
    followRim();
    m.dirty = true;
    const mid = (o.vSegs * row + (o.uSegs >> 1)) * 3;
    telemetry.swayX = m.swing;
    telemetry.swayZ = m.out;
    telemetry.activity = m.activity;
    telemetry.gravShiftX = corePos[mid] - base[mid];
    telemetry.gravShiftZ = corePos[mid + 2] - base[mid + 2];
    telemetry.maxHemDisp = maxHem;
  };
  step.poseDriven = true;
  if (Array.isArray(animators) && (o.swayX > 0 || o.swayBackZ > 0 || o.gravityGain > 0)) animators.push(step);
  const sampleSurface = (u, v, out, offset = 0) => sampleGrid(corePos, o.uSegs, o.vSegs, u, v, out, offset, species);
  return { coreMesh, rimMesh, setScale, sampleSurface, syncBase, telemetry, step, options: o, restoreRest };
}

// Bilinear point of a cloth grid at (u, v), pushed outward from the torso axis by `offset`.
function sampleGrid(pos, uSegs, vSegs, u, v, out, offset, species) {
  const fu = clamp(u, 0, 1) * uSegs;
  const fv = clamp(v, 0, 1) * vSegs;
  const iu = Math.min(uSegs - 1, Math.floor(fu));
  const iv = Math.min(vSegs - 1, Math.floor(fv));
  const du = fu - iu;
  const dv = fv - iv;
  const row = uSegs + 1;
  const at = (a, b, k) => pos[((iv + b) * row + iu + a) * 3 + k];
  const lerp2 = (k) => lerp(lerp(at(0, 0, k), at(1, 0, k), du), lerp(at(0, 1, k), at(1, 1, k), du), dv);
  let x = lerp2(0);
  const y = lerp2(1);
  let z = lerp2(2);
  if (offset) {
    const sec = sampleSpeciesTorsoContour(species, y, _sec);
    const dz = z - sec.midZ;
    const len = Math.hypot(x, dz) || 1;
    x += (x / len) * offset;
    z += (dz / len) * offset;
  }
  if (out && typeof out.set === 'function') return out.set(x, y, z);
  const o = out || {};
  o.x = x; o.y = y; o.z = z;
  return o;
}

// A flat front cloth (bib, apron, bandana point) on a conforming shell: it sways and lifts, never changes
// heights, and stays outside the torso.
function bindSoftFrontClothPhysics(mesh, species, { uSegs = 16, vSegs = 10, yTop = 1.2, minClearance = 0.028, swayAmp = 0.018, gravityGain = 0.82, onStep } = {}, animators) {
  const geo = mesh && mesh.geometry;
  const attr = geo && geo.attributes && geo.attributes.position;
  const telemetry = { species, swayX: 0, gravShiftX: 0, gravShiftZ: 0, maxHemDisp: 0 };
  if (!attr) return { syncBase() {}, sampleSurface(u, v, out) { return out; }, telemetry };
  mesh.userData.softFrontCloth = true;
  const pos = attr.array;
  const base = Float32Array.from(pos);
  const ratios = new Float32Array(pos.length / 3);
  geo.userData._clothAnimBase = base;
  const lo = clothBottomFor(species);
  const hi = clothTopFor(species);
  const refresh = () => {
    for (let i = 0, n = 0; i < base.length; i += 3, n += 1) {
      const sec = sampleSpeciesTorsoContour(species, clamp(base[i + 1], lo, hi), _sec);
      ratios[n] = Math.hypot(base[i] / sec.rx, (base[i + 2] - sec.midZ) / sec.rz);
    }
  };
  geo.userData.refreshClothRadii = refresh;
  refresh();
  const frontCloth = { telemetry };
  mesh.userData.frontClothTelemetry = telemetry;
  const m = { swing: 0, vel: 0, prevThump: 0, flipSign: 1, dirty: false };
  const row = uSegs + 1;
  const step = (now, ctx) => {
    const c = ctx || {};
    const dt = stepDt(c);
    const sleep = clamp(fin(c.sleepBlend), 0, 1);
    const shearX = clothShearX(c.upperShearX, c.bodyRoll);
    const shearZ = fin(c.upperShearZ) + 0.55 * Math.sin(clamp(fin(c.bodyPitch), -0.55, 0.55));
    if (c.reduceMotion) {
      m.swing = 0; m.vel = 0;
    } else {
      const thump = fin(c.thump);
      if (thumpEdge(m, thump, fin(c.thumpSide))) m.vel += -m.flipSign * 0.55 * thump;
      const target = clamp(-0.08 * Math.sin(fin(c.bodyRoll)) * (1 - 0.5 * sleep) - 0.025 * fin(c.dragVx) * fin(c.dragBlend), -0.14, 0.14);
      m.vel += ((target - m.swing) * 52 - m.vel * 6) * dt;
      m.swing = clamp(m.swing + m.vel * dt, -0.18, 0.18);
    }
    const lift = (0.022 * Math.max(fin(c.pawLiftL), fin(c.pawLiftR)) + 0.018 * fin(c.stretchBlend) + 0.016 * fin(c.idleActActive)) * (1 - 0.8 * sleep);
    if (c.reduceMotion && Math.abs(shearX) < 1e-4 && Math.abs(shearZ) < 1e-4 && lift < 1e-5) {
      if (m.dirty) { pos.set(base); attr.needsUpdate = true; m.dirty = false; }
      return;
    }
    const t = fin(now) / 1000;
    let maxHem = 0;
    const count = pos.length / 3;
    for (let n = 0; n < count; n += 1) {
      const iv = Math.floor(n / row);
      const iu = n - iv * row;
      const v = iv / vSegs;
      const u = iu / uSegs;
      const i = n * 3;
      let x = base[i];
      const y = base[i + 1];
      let z = base[i + 2];
      const w = shoulderRelease(v) * v ** 1.45;
      if (w > 0) {
        const hang = Math.max(0, yTop - y);
        x += shearX * hang * gravityGain * w + m.swing * hang * w;
        z += shearZ * hang * gravityGain * w;
        z += lift * w;
        if (!c.reduceMotion) x += Math.sin(3.4 * t + 2.8 * u - 1.8 * v) * swayAmp * w;
      }
      const sec = sampleSpeciesTorsoContour(species, clamp(y, lo, hi), _sec);
      _pt.x = x; _pt.z = z;
      const clear = minClearance + lift * v;
      applyRadialTether(_pt, sec.rx, sec.rz, sec.midZ, 1 + clear / ((sec.rx + sec.rz) / 2), base[i], base[i + 2], Math.max(ratios[n], 1), 0);
      pos[i] = _pt.x;
      pos[i + 2] = _pt.z;
      if (iv === vSegs) maxHem = Math.max(maxHem, Math.hypot(_pt.x - base[i], _pt.z - base[i + 2]));
    }
    attr.needsUpdate = true;
    m.dirty = true;
    telemetry.swayX = m.swing;
    telemetry.maxHemDisp = maxHem;
    const mid = (vSegs * row + (uSegs >> 1)) * 3;
    telemetry.gravShiftX = pos[mid] - base[mid];
    telemetry.gravShiftZ = pos[mid + 2] - base[mid + 2];
    if (typeof onStep === 'function') onStep(frontCloth, now, c);
  };
  step.poseDriven = true;
  if (Array.isArray(animators)) animators.push(step);
  return {
    telemetry,
    step,
    syncBase() { base.set(pos); refresh(); },
    sampleSurface(u, v, out, offset = 0) { return sampleGrid(pos, uSegs, vSegs, u, v, out, offset, species); },
  };
}

// While the cat bows, moves the collar tube, its puffs and the clasp with the bow; back to rest when it ends.
function createCatBowCollarUpdater({
  collarTubeGroup, collarPuffs = null, clasp = null, claspBaseY = 1.7, getClaspBaseY, getClaspBaseZ = () => 0.58, getScale = () => 1,
  claspLiftY = 0.04, claspTiltX = 0.36,
} = {}) {
  const tubes = [];
  if (collarTubeGroup) {
    collarTubeGroup.traverse((m) => {
      const a = m.isMesh && m.geometry && m.geometry.attributes.position;
      if (a) tubes.push({ attr: a, rest: Float32Array.from(a.array) });
    });
  }
  let bent = false;
  const claspRotX = clasp ? clasp.rotation.x : 0;
  return function updateBowCollar(bowPose, breath = 0) {
    const bow = fin(bowPose);
    if (bow <= 0.001) {
      if (!bent) return;
      bent = false;
      for (const t of tubes) { t.attr.array.set(t.rest); t.attr.needsUpdate = true; }
      for (const p of collarPuffs || []) {
        const r = p.userData._catNeckConformedPos || p.userData._bowRestPos;
        if (r) p.position.copy(r);
      }
      if (clasp) {
        clasp.position.y = typeof getClaspBaseY === 'function' ? getClaspBaseY() : claspBaseY;
        clasp.position.z = getClaspBaseZ();
        clasp.rotation.x = claspRotX;
      }
      return;
    }
    bent = true;
    for (const t of tubes) {
      const a = t.attr.array;
      for (let i = 0; i < a.length; i += 3) {
        deformCatBowStretchCollarVertex(t.rest[i], t.rest[i + 1], t.rest[i + 2], bow, breath, _bow);
        a[i] = _bow.x; a[i + 1] = _bow.y; a[i + 2] = _bow.z;
      }
      t.attr.needsUpdate = true;
    }
    for (const p of collarPuffs || []) {
      if (!p.userData._bowRestPos) p.userData._bowRestPos = p.position.clone();
      const r = p.userData._catNeckConformedPos || p.userData._bowRestPos;
      deformCatBowStretchCollarVertex(r.x, r.y, r.z, bow, breath, _bow);
      p.position.set(_bow.x, _bow.y, _bow.z);
    }
    if (clasp) {
      const s = clamp(fin(getScale(), 1), 0.7, 1.3);
      const e = Math.max(0, s - 1);
      const y0 = typeof getClaspBaseY === 'function' ? getClaspBaseY() : claspBaseY;
      clasp.position.y = y0 + (0.9 * claspLiftY + 0.032 * e) * bow;
      clasp.position.z = getClaspBaseZ() + (0.048 + 0.088 * e) * Math.min(1, 2.5 * bow);
      clasp.rotation.x = claspRotX + claspTiltX * bow;
    }
  };
}

// Gives the item setBodyBoxTuck(v): the cape folds into its inner group while the pet sits in its box.
function attachCapeDrapeTuck(item, inner, { sx = 0.72, sy = 0.88, sz = 0.68, py = 0.04, pz = 0.14 } = {}) {
  item.userData.setBodyBoxTuck = (value) => {
    const v = clamp(fin(value), 0, 1);
    if (v > 0.001) {
      inner.scale.set(1 + (sx - 1) * v, 1 + (sy - 1) * v, 1 + (sz - 1) * v);
      inner.position.set(0, py * v, pz * v);
    } else {
      inner.scale.set(1, 1, 1);
      inner.position.set(0, 0, 0);
    }
  };
  return item;
}

const _hp = { x: 0, y: 0, z: 0 };

// Outlined puffs along a hem row of a cloth surface.
function buildCapeHemPuffs(h, parent, sample, { count = 9, v = 1, radOffset = 0.02, mat, rim, rx = 0.05, ry = rx, rz = rx, rimPad = 0.016, order = 7 } = {}) {
  const puffs = [];
  for (let i = 0; i < count; i += 1) puffs.push(h.outlinedBall(parent, mat, rim, rx, ry, rz, 0, 0, 0, rimPad, order));
  const sync = (row = v, off = radOffset, dy = 0, scale = null) => {
    for (let i = 0; i < puffs.length; i += 1) {
      sample(count > 1 ? i / (count - 1) : 0.5, row, _hp, off);
      for (const m of [puffs[i].rim, puffs[i].core]) {
        if (!m) continue;
        m.position.set(_hp.x, _hp.y + dy, _hp.z);
        if (scale !== null) {
          const pad = m === puffs[i].rim ? rimPad : 0;
          m.scale.set((rx + pad) * scale, (ry + pad) * scale, (rz + pad) * scale);
        }
      }
    }
  };
  sync();
  return { puffs, sync };
}

export {
  CAPE_DEFAULTS, buildDrapedClothCape, bindSoftFrontClothPhysics, createCatBowCollarUpdater, attachCapeDrapeTuck,
  buildCapeHemPuffs, sampleGrid, gridGeometry,
};
