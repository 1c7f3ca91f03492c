// The universal body items: work badge and retro camera on lanyards, the star cape and the ocean sailor cape,
// six pairs of wings on one mount and one flapping motion, and the cat's clown collar.
import {
  flatMat, rimMat, createProceduralClothMaterial, createWingFlapState, stepWingFlapPhysics, createSoftClothChainState,
  stepSoftClothChainPhysics,
} from '../../shop3DCommon.js?v=1';
import { sampleSpeciesTorsoContour, pointOnBody, makeContourRingCurve, makeAttachmentScaler, clamp, fin } from '../torsoContour.js?v=1';
import { bindNeckPendantPhysics, bindHeadDangle, sparkleGeometry } from '../dangleKit.js?v=1';
import { applyRigidOrthonormalCompensation, stepDt, extractParentOrthonormalFrame, createParentFrame } from '../rigidFrame.js?v=1';
import { buildDrapedClothCape, attachCapeDrapeTuck } from '../clothDrape.js?v=1';
import { extruded } from '../shapeKit.js?v=1';

const PI = Math.PI;
const _sec = {};

function item(T, name) {
  const g = new T.Group();
  g.name = name;
  return g;
}

// --- Wing mount and motion ---

function getSpiderWingMount(wingY) {
  return { x: 0.37, y: fin(wingY, 0.08) + 0.13, z: -0.54, yaw: 0.36 };
}

// Where a species' universal wings take root: {x, y, z, yaw}.
function resolveWingMount(profile) {
  const species = profile.species;
  if (species === 'spider') return getSpiderWingMount(profile.wingY);
  const sec = sampleSpeciesTorsoContour(species, profile.wingY, _sec);
  const ws = profile.wingScale;
  const cat = species === 'cat';
  const mulX = cat ? 0.56 : profile.wingRootXMul ?? 0.72;
  const padX = cat ? 0.012 : profile.wingRootXPad ?? 0.08 * ws;
  const mulZ = cat ? 0.78 : profile.wingRootZMul ?? 0.74;
  const padZ = cat ? 0.012 : profile.wingRootZPad ?? 0.08 * ws;
  let x = sec.rx * mulX + padX;
  let z = sec.midZ - sec.rz * mulZ - padZ;
  if (species === 'chinchilla') { x -= 0.1; z += 0.02; }
  return { x, y: profile.wingY, z, yaw: 0.24 };
}

// Two wing groups on the species' mount; `build(inner, side)` fills each (the left one is mirrored).
function mountWingPair(T, group, profile, build) {
  const m = resolveWingMount(profile);
  const ws = profile.wingScale;
  const wings = [];
  for (const side of [-1, 1]) {
    const grp = new T.Group();
    grp.name = side < 0 ? 'leftWing' : 'rightWing';
    grp.position.set(side * m.x, m.y, m.z);
    grp.rotation.set(0.06, side * m.yaw, side * 0.14);
    grp.scale.setScalar(ws);
    const inner = new T.Group();
    if (side < 0) inner.scale.x = -1;
    grp.add(inner);
    build(inner, side);
    group.add(grp);
    wings.push({ grp, s: side, inner, base: grp.position.clone(), pitch: 0.06, yaw: m.yaw, roll: 0.14 });
  }
  group.userData.applyCustomScale = (s) => {
    const c = clamp(fin(s, 1), 0.7, 1.3);
    for (const w of wings) {
      w.grp.scale.setScalar(ws * c);
      w.grp.position.set(w.base.x + w.s * Math.max(0, c - 1) * 0.02 * ws, w.base.y, w.base.z - Math.max(0, c - 1) * 0.018 * ws);
    }
  };
  return wings;
}

// Steps the flap each frame and turns the wings (pose-driven: the sleep tuck still folds them).
function bindShoulderWingMotion(item, animators, wings, flapOptions = {}, onStep = null) {
  const state = createWingFlapState();
  let phase = 0;
  let last = null;
  const telemetry = { flapY: 0, liftZ: 0, pitchX: 0, tuckBlend: 0, energy: 0 };
  item.userData.wingFlapTelemetry = telemetry;
  const opts = { sleepTuckY: 0.24, ...flapOptions };
  const step = (now, ctx) => {
    const c = ctx || {};
    const t = fin(now);
    const dt = Number.isFinite(c.dt) ? clamp(c.dt, 0.004, 0.05) : last === null ? 0.016 : clamp((t - last) / 1000, 0.004, 0.05);
    last = t;
    stepWingFlapPhysics(state, t, Number.isFinite(c.dt) ? c : { ...c, dt }, opts);
    if (!c.reduceMotion) phase += dt;
    const tuck = state.tuckBlend;
    const tk = opts.sleepTuckY;
    for (const w of wings) {
      w.grp.rotation.x = w.pitch + 0.6 * state.pitchX;
      w.grp.rotation.y = w.s * (Math.max(0.1, Math.abs(w.yaw) + clamp(state.flapY - tk * tuck, -0.18, 0.18)) + tk * tuck);
      w.grp.rotation.z = w.s * (Math.abs(w.roll) + 0.62 * state.liftZ - 0.025 * tuck);
    }
    telemetry.flapY = state.flapY;
    telemetry.liftZ = state.liftZ;
    telemetry.pitchX = state.pitchX;
    telemetry.tuckBlend = tuck;
    telemetry.energy = state.energy;
    if (onStep) onStep(state, phase, c);
  };
  step.poseDriven = true;
  if (Array.isArray(animators)) animators.push(step);
  return state;
}

// A flat wing membrane through points (x outward, y up) with an outline copy behind it.
function membrane(T, parent, pts, mat, rim, { z = 0, pad = 1.06, order = 6 } = {}) {
  const shape = new T.Shape();
  shape.moveTo(pts[0][0], pts[0][1]);
  for (let i = 1; i < pts.length; i += 1) shape.lineTo(pts[i][0], pts[i][1]);
  shape.closePath();
  const geo = new T.ShapeGeometry(shape);
  const m = new T.Mesh(geo, mat);
  m.position.z = z;
  m.renderOrder = order;
  parent.add(m);
  let r = null;
  if (rim) {
    r = new T.Mesh(geo, rim);
    r.scale.set(pad, pad, 1);
    r.position.z = z - 0.006;
    r.renderOrder = order - 1;
    parent.add(r);
  }
  return { mesh: m, rim: r, geo };
}

// A smooth closed outline through control points (sampled Catmull-Rom), for wing membranes.
function smoothOutline(T, ctrl, n = 48) {
  const curve = new T.CatmullRomCurve3(ctrl.map(([x, y]) => new T.Vector3(x, y, 0)), true, 'centripetal');
  return curve.getPoints(n).map((p) => [p.x, p.y]);
}

function dsMat(hex, role, extra = {}) {
  return flatMat(hex, { tintRole: role, doubleSide: true, ...extra });
}
function dsRim(hex, tint = false) {
  const m = rimMat(hex, tint);
  m.side = globalThis.THREE.DoubleSide;
  return m;
}

function buildButterflyWings(h, profile, animators) {
  const T = h.THREE;
  const g = item(T, 'butterflyWings');
  const main = dsMat('#8ec5f0', 'primary');
  const light = dsMat('#e2f3ff', 'light');
  const shade = dsMat('#5589ba', 'shade');
  const rim = dsRim('#2f5478', true);
  const upper = smoothOutline(T, [[0.02, 0.02], [0.14, 0.26], [0.42, 0.36], [0.52, 0.18], [0.34, 0.02]]);
  const lower = smoothOutline(T, [[0.02, -0.01], [0.3, -0.04], [0.36, -0.24], [0.2, -0.3], [0.06, -0.12]]);
  const wings = mountWingPair(T, g, profile, (inner) => {
    membrane(T, inner, upper, main, rim);
    membrane(T, inner, lower, main, rim);
    for (const [x, y, r] of [[0.34, 0.22, 0.05], [0.2, 0.16, 0.03], [0.24, -0.16, 0.04]]) {
      const d = new T.Mesh(new T.CircleGeometry(r, 16), light);
      d.position.set(x, y, 0.004);
      d.renderOrder = 7;
      inner.add(d);
    }
    const vein = new T.Mesh(new T.PlaneGeometry(0.36, 0.012), shade);
    vein.position.set(0.2, 0.1, 0.003);
    vein.rotation.z = 0.45;
    vein.renderOrder = 7;
    inner.add(vein);
  });
  bindShoulderWingMotion(g, animators, wings, { baseFreq: 4.2, activeFreq: 7.5, maxAmp: 0.28, sleepTuckY: 0.3 });
  return g;
}

function buildAngelWings(h, profile, animators) {
  const T = h.THREE;
  const g = item(T, 'angelWings');
  const main = dsMat('#fffcf5', 'primary');
  const shade = dsMat('#e8dfd0', 'shade');
  const light = dsMat('#fff4e0', 'light');
  const rim = dsRim('#9a8a70', true);
  const goldMat = flatMat('#f7ca52');
  const feathers = [];
  const stars = [];
  const wings = mountWingPair(T, g, profile, (inner) => {
    membrane(T, inner, smoothOutline(T, [[0.02, 0.04], [0.16, 0.22], [0.36, 0.3], [0.5, 0.26], [0.3, 0.06]]), shade, rim, { z: -0.004 });
    const row = [];
    for (let k = 0; k < 6; k += 1) {
      const f = new T.Group();
      f.position.set(0.05 + k * 0.07, 0.16 - k * 0.02, 0.002 * k);
      f.rotation.z = -0.5 - k * 0.2;
      const blade = h.ball(k % 2 ? light : main, 0.045, 0.16 - k * 0.012, 0.012, 7 + (k % 2));
      blade.position.y = -0.08;
      const bladeRim = h.ball(rim, 0.055, 0.17 - k * 0.012, 0.01, 6);
      bladeRim.position.set(0, -0.08, -0.004);
      f.add(bladeRim, blade);
      inner.add(f);
      row.push({ f, base: f.rotation.z, k });
    }
    feathers.push(row);
    const star = new T.Mesh(h.makeStarGeo(0.035, 0.015, 0.012), goldMat);
    star.renderOrder = 9;
    inner.add(star);
    stars.push(star);
  });
  bindShoulderWingMotion(g, animators, wings, { baseFreq: 2.6, maxAmp: 0.23, sleepTuckY: 0.34 }, (state, phase) => {
    const fade = 1 - state.tuckBlend;
    for (const row of feathers) {
      for (const { f, base, k } of row) f.rotation.z = base + Math.sin(phase * 6 - 0.18 * k) * state.amp * 0.16 * fade;
    }
    stars.forEach((s, i) => {
      const a = phase * 2.2 + i * PI;
      s.position.set(0.45 + 0.06 * Math.cos(a), 0.3 + 0.05 * Math.sin(a), 0.02);
      s.rotation.z = a;
    });
  });
  return g;
}

function buildUniversalRainbowDreamWings(h, profile, animators, { isStandalone = false } = {}) {
  const T = h.THREE;
  const g = item(T, 'rainbowDreamWings');
  const pearl = dsMat('#fff8fd', 'primary');
  const lilac = dsMat('#efe6ff', 'light');
  const rim = dsRim('#9a88c2', true);
  const dropColors = ['#d92626', '#1f8fe5', '#f5cb38'];
  const wings = mountWingPair(T, g, profile, (inner, side) => {
    membrane(T, inner, smoothOutline(T, [[0.02, 0.03], [0.18, 0.28], [0.46, 0.32], [0.5, 0.1], [0.28, -0.02]]), pearl, rim);
    membrane(T, inner, smoothOutline(T, [[0.04, 0], [0.3, -0.06], [0.34, -0.24], [0.14, -0.22]]), lilac, rim, { z: 0.002 });
    for (let b = 0; b < 4; b += 1) {
      const holder = new T.Group();
      holder.position.set(0.16 + b * 0.1, b < 2 ? 0.26 - b * 0.02 : -0.12 - (b - 2) * 0.06, 0.01);
      const drop = h.ball(flatMat(dropColors[b % 3]), 0.022, 0.03, 0.012, 8);
      drop.position.y = -0.05;
      const string = new T.Mesh(new T.CylinderGeometry(0.003, 0.003, 0.05, 4), flatMat('#ffffff'));
      string.position.y = -0.025;
      holder.add(string, drop);
      inner.add(holder);
      if (!isStandalone) {
        bindHeadDangle(g, holder, animators, {
          rigid: false, gain: b < 2 ? 0.4 : 0.49, maxZ: 0.13, maxX: 0.1, gravGain: 0.26, idleAmpZ: 0.024, idleAmpX: 0.012, phase: 1.45 * b + (side > 0 ? 0.7 : 0),
        });
      }
    }
  });
  bindShoulderWingMotion(g, animators, wings, { baseFreq: 3.1, maxAmp: 0.22, sleepTuckY: 0.33 });
  return g;
}

function buildUniversalSnowflakeWings(h, profile, animators) {
  const T = h.THREE;
  const g = item(T, 'snowflakeWings');
  const white = dsMat('#ffffff', 'primary');
  const ice = dsMat('#d4f5ff', 'shade', { transparent: true, opacity: 0.9 });
  const crystal = flatMat('#7fc4f0');
  const rim = dsRim('#7fa8c8', true);
  const flakes = [];
  const wings = mountWingPair(T, g, profile, (inner) => {
    membrane(T, inner, smoothOutline(T, [[0.02, 0.02], [0.12, 0.3], [0.44, 0.34], [0.5, 0.12], [0.3, -0.04], [0.36, -0.22], [0.12, -0.18]]), ice, rim);
    membrane(T, inner, smoothOutline(T, [[0.05, 0.02], [0.14, 0.22], [0.34, 0.24], [0.3, 0.04]]), white, null, { z: 0.003 });
    for (const [x, y, s] of [[0.3, 0.18, 0.05], [0.2, -0.1, 0.04]]) {
      const flake = new T.Group();
      flake.position.set(x, y, 0.006);
      for (let i = 0; i < 3; i += 1) {
        const bar = new T.Mesh(new T.PlaneGeometry(s * 2, s * 0.22), crystal);
        bar.rotation.z = (i * PI) / 3;
        bar.renderOrder = 8;
        flake.add(bar);
      }
      inner.add(flake);
      flakes.push(flake);
    }
  });
  bindShoulderWingMotion(g, animators, wings, { baseFreq: 3, maxAmp: 0.22, sleepTuckY: 0.33, liftZGain: 0.065 }, (state, phase, c) => {
    if (c.reduceMotion) return;
    for (let i = 0; i < flakes.length; i += 1) flakes[i].rotation.z = phase * 0.6 + i;
  });
  return g;
}

function buildUniversalOceanTideWings(h, profile, animators) {
  const T = h.THREE;
  const g = item(T, 'oceanTideWings');
  const main = dsMat('#2a9fd6', 'primary');
  const light = dsMat('#7be2f5', 'light');
  const gold = flatMat('#f5c249');
  const rim = dsRim('#0f4a6a', true);
  const wings = mountWingPair(T, g, profile, (inner) => {
    const pts = [];
    for (let i = 0; i <= 24; i += 1) {
      const t = i / 24;
      pts.push([0.02 + 0.48 * t, 0.3 * Math.sin(PI * t * 0.9) + 0.03 * Math.sin(t * 18)]);
    }
    for (let i = 24; i >= 0; i -= 1) {
      const t = i / 24;
      pts.push([0.02 + 0.44 * t, -0.14 * Math.sin(PI * t) - 0.04 * Math.sin(t * 14)]);
    }
    membrane(T, inner, pts, main, rim);
    membrane(T, inner, smoothOutline(T, [[0.06, 0.02], [0.2, 0.16], [0.38, 0.18], [0.3, 0.04]]), light, null, { z: 0.003 });
    const trim = new T.Mesh(new T.TorusGeometry(0.05, 0.01, 6, 16), gold);
    trim.position.set(0.06, 0.02, 0.01);
    trim.renderOrder = 8;
    inner.add(trim);
  });
  bindShoulderWingMotion(g, animators, wings, { baseFreq: 2.2, activeFreq: 5.7, maxAmp: 0.22, sleepTuckY: 0.35 });
  return g;
}

const BEAT_VERT = `
#include <common>
#include <clipping_planes_pars_vertex>
varying vec2 vUv;
varying vec3 vN;
varying vec3 vV;
void main() {
  vUv = uv;
  vec4 mv = modelViewMatrix * vec4(position, 1.0);
  vN = normalize(normalMatrix * normal);
  vV = normalize(-mv.xyz);
  gl_Position = projectionMatrix * mv;
  #include <clipping_planes_vertex>
}`;
const BEAT_FRAG = `
#include <common>
#include <clipping_planes_pars_fragment>
uniform float uTime;
uniform float uPhaseShift;
uniform float uBaseOpacity;
uniform vec3 uTintColor;
uniform float uTintStrength;
varying vec2 vUv;
varying vec3 vN;
varying vec3 vV;
vec3 beatSpectrum(float t) {
  t = fract(t) * 4.0;
  vec3 a = vec3(0.46, 0.30, 1.00);
  vec3 b = vec3(0.18, 0.94, 1.00);
  vec3 c = vec3(1.00, 0.34, 0.80);
  vec3 d = vec3(1.00, 0.86, 0.36);
  if (t < 1.0) return mix(a, b, t);
  if (t < 2.0) return mix(b, c, t - 1.0);
  if (t < 3.0) return mix(c, d, t - 2.0);
  return mix(d, a, t - 3.0);
}
void main() {
  #include <clipping_planes_fragment>
  float fres = pow(1.0 - abs(dot(normalize(vN), normalize(vV))), 1.9);
  float lit = 0.6 + 0.4 * max(0.0, dot(normalize(vN), normalize(vec3(0.25, 0.72, 0.65))));
  vec3 col = beatSpectrum(0.88 * vUv.x - 0.42 * uTime + uPhaseShift + 0.35 * fres) * lit;
  float pulse = pow(max(0.0, sin((2.2 * vUv.x - 1.45 * uTime + uPhaseShift) * 3.14159265)), 6.0);
  col += vec3(pulse * 0.35);
  col = mix(col, uTintColor, uTintStrength);
  gl_FragColor = vec4(col, clamp(uBaseOpacity + 0.18 * fres + 0.12 * pulse, 0.65, 0.96));
}`;

function createBeatMembraneMaterial(T, phaseShift = 0) {
  const m = new T.ShaderMaterial({
    uniforms: {
      uTime: { value: 0 }, uPhaseShift: { value: phaseShift }, uBaseOpacity: { value: 0.78 }, uTintColor: { value: new T.Color('#8a63ff') },
      uTintStrength: { value: 0 },
    },
    vertexShader: BEAT_VERT, fragmentShader: BEAT_FRAG, transparent: true, depthWrite: false, side: T.DoubleSide, clipping: true,
  });
  m.userData.tintRole = 'primary';
  m.userData.applyTint = (hex) => {
    m.uniforms.uTintStrength.value = hex === 'default' ? 0 : 0.4;
    if (hex !== 'default') m.uniforms.uTintColor.value.set(hex);
  };
  return m;
}

function buildUniversalRhythmBeatWings(h, profile, animators) {
  const T = h.THREE;
  const g = item(T, 'rhythmBeatWings');
  const frame = flatMat('#1e1838', { tintRole: 'shade' });
  const mats = [];
  const wings = mountWingPair(T, g, profile, (inner, side) => {
    const mat = createBeatMembraneMaterial(T, side > 0 ? 0.5 : 0);
    mats.push(mat);
    const pts = smoothOutline(T, [[0.02, 0.02], [0.12, 0.3], [0.46, 0.36], [0.52, 0.06], [0.36, -0.2], [0.1, -0.14]]);
    const geo = new T.ShapeGeometry(new T.Shape(pts.map(([x, y]) => new T.Vector2(x, y))));
    const uv = geo.attributes.uv;
    const pos = geo.attributes.position;
    for (let i = 0; i < uv.count; i += 1) uv.setXY(i, clamp(pos.getX(i) / 0.52, 0, 1), clamp((pos.getY(i) + 0.2) / 0.56, 0, 1));
    const m = new T.Mesh(geo, mat);
    m.renderOrder = 7;
    inner.add(m);
    for (let k = 0; k < 4; k += 1) {
      const bar = new T.Mesh(new T.BoxGeometry(0.5 - k * 0.08, 0.014, 0.012), frame);
      bar.position.set(0.25 - k * 0.02, 0.22 - k * 0.11, 0.004);
      bar.rotation.z = 0.25 - k * 0.22;
      bar.renderOrder = 8;
      inner.add(bar);
    }
  });
  bindShoulderWingMotion(g, animators, wings, { baseFreq: 3.6, activeFreq: 7.4, maxAmp: 0.26, sleepTuckY: 0.32 }, (state, phase, c) => {
    const t = c.reduceMotion ? 0 : phase;
    for (const m of mats) m.uniforms.uTime.value = t;
  });
  return g;
}

// --- Lanyard pendants ---

const PENDANT_PLACES = Object.freeze({ cat: [0.07, 0.092, -0.16], chinchilla: [0.12, 0.135, -0.1], corgi: [0.06, 0.092, -0.1] });

function pendantPlace(profile) {
  const sp = profile.species;
  if (sp === 'spider') {
    const sec = sampleSpeciesTorsoContour('spider', -0.27, _sec);
    return { y: -0.27, z: sec.frontZ + 0.088, tilt: -0.1, scale: 0.76 };
  }
  const row = Object.prototype.hasOwnProperty.call(PENDANT_PLACES, sp) ? PENDANT_PLACES[sp] : null;
  const y = profile.chestY + (row ? row[0] : 0.09 * profile.chestScale);
  const sec = sampleSpeciesTorsoContour(sp, y, _sec);
  return { y, z: sec.frontZ + (row ? row[1] : 0.058 * profile.chestScale), tilt: row ? row[2] : -0.1, scale: profile.chestScale };
}

// A lanyard loop around the neck line down to a pendant, with two straps re-stretched every frame.
function buildLanyardPendant(h, profile, animators, { name, preset, strapMat, buildPendant }) {
  const T = h.THREE;
  const g = item(T, name);
  const sp = profile.species;
  const place = pendantPlace(profile);
  const s = place.scale;
  const pendant = new T.Group();
  pendant.name = `${name}Pendant`;
  pendant.position.set(0, place.y, place.z);
  pendant.rotation.x = place.tilt;
  pendant.scale.setScalar(s);
  const clipTop = buildPendant(pendant);
  g.add(pendant);
  const neckY = sp === 'spider' ? -0.02 : profile.neckY;
  const body = [];
  const count = 8;
  for (let i = 0; i < count; i += 1) {
    const a = 0.38 * PI + (i / (count - 1)) * 1.74 * PI;
    const y = neckY - 0.05 + 0.07 * (0.5 - 0.5 * Math.sin(a));
    const back = Math.sin(a) < 0;
    body.push(pointOnBody(sp, y, a, 0.035, 0.05, back ? 0.03 : 0.05, new T.Vector3()));
  }
  const top = new T.Vector3(0, place.y + clipTop * s + 0.05, place.z + 0.005);
  const ringPts = [top, ...body.slice(0, 4), ...body.slice(4)].map((p) => p.clone());
  const lanyard = new T.Group();
  h.tube(lanyard, new T.CatmullRomCurve3(ringPts, true, 'centripetal'), 0.025 * s, strapMat, rimMat('#2a3a5a'), 64, 6, true, 0.008);
  g.add(lanyard);
  const strapGeo = new T.CylinderGeometry(0.016 * s, 0.016 * s, 1, 6);
  strapGeo.translate(0, 0.5, 0);
  const straps = [-1, 1].map((side) => {
    const m = new T.Mesh(strapGeo, strapMat);
    m.renderOrder = 6;
    g.add(m);
    return { mesh: m, anchor: new T.Vector3(side * 0.05 * s, top.y - 0.01, top.z), side };
  });
  const tip = new T.Vector3();
  const dir = new T.Vector3();
  const up = new T.Vector3(0, 1, 0);
  const restretch = () => {
    pendant.updateMatrix();
    for (const st of straps) {
      tip.set(st.side * 0.03, clipTop, 0).applyMatrix4(pendant.matrix);
      dir.subVectors(st.anchor, tip);
      const len = dir.length();
      const m = st.mesh;
      if (!(len > 0.005) || !Number.isFinite(len)) { m.visible = false; continue; }
      m.visible = true;
      m.position.copy(tip);
      m.quaternion.setFromUnitVectors(up, dir.divideScalar(len));
      m.scale.set(1, len, 1);
    }
  };
  restretch();
  (g.userData.postNeckFitSyncs || (g.userData.postNeckFitSyncs = [])).push(() => restretch());
  let push = 0;
  bindNeckPendantPhysics(g, pendant, animators, preset, {
    baseRotX: place.tilt,
    onStep: (state, now, c) => {
      const target = Math.max(0.1 * Math.max(fin(c.pawLiftL), fin(c.pawLiftR)), 0.11 * fin(c.stretchBlend), 0.13 * fin(c.sleepBlend));
      push = c.reduceMotion ? target : push + (target - push) * (1 - Math.exp(-12 * stepDt(c)));
      const z0 = Number.isFinite(pendant.userData._scaledBasePosZ) ? pendant.userData._scaledBasePosZ : place.z;
      pendant.position.z = z0 + push;
      pendant.rotation.x += -0.65 * push;
      restretch();
    },
  });
  const scaler = makeAttachmentScaler(pendant, { baseScale: s, pushZ: sp === 'spider' ? 0.016 : 0.024 * s });
  g.userData.applyCustomScale = (c) => { scaler(c); restretch(); };
  return g;
}

function buildWorkBadge(h, profile, animators) {
  const T = h.THREE;
  const strap = createProceduralClothMaterial('linen', '#4b73b8', { tintRole: 'primary', repeatX: 8, repeatY: 1 });
  return buildLanyardPendant(h, profile, animators, {
    name: 'workBadge', preset: 'badge', strapMat: strap,
    buildPendant(p) {
      const metal = createProceduralClothMaterial('brushed_metal', '#c9ccd1', { repeatX: 1, repeatY: 1, tintRole: 'none' });
      const backing = new T.Mesh(new T.BoxGeometry(0.3, 0.37, 0.014), flatMat('#2a3140'));
      backing.position.y = -0.2;
      backing.renderOrder = 5;
      const card = new T.Mesh(new T.PlaneGeometry(0.265, 0.335), flatMat('#ffffff'));
      card.position.set(0, -0.2, 0.009);
      card.renderOrder = 6;
      const header = new T.Mesh(new T.PlaneGeometry(0.265, 0.07), flatMat('#34538a'));
      header.position.set(0, -0.068, 0.01);
      header.renderOrder = 7;
      const photo = new T.Mesh(new T.CircleGeometry(0.045, 20), flatMat('#7aa4e6'));
      photo.position.set(-0.06, -0.16, 0.01);
      photo.renderOrder = 7;
      p.add(backing, card, header, photo);
      for (let i = 0; i < 3; i += 1) {
        const bar = new T.Mesh(new T.PlaneGeometry(i ? 0.09 : 0.11, 0.016), flatMat('#34538a'));
        bar.position.set(0.05, -0.14 - i * 0.035, 0.011);
        bar.renderOrder = 7;
        p.add(bar);
      }
      for (let i = 0; i < 9; i += 1) {
        const code = new T.Mesh(new T.PlaneGeometry(i % 3 ? 0.006 : 0.012, 0.05), flatMat('#1e1d1b'));
        code.position.set(-0.08 + i * 0.02, -0.32, 0.011);
        code.renderOrder = 7;
        p.add(code);
      }
      const clip = new T.Mesh(new T.BoxGeometry(0.07, 0.04, 0.02), metal);
      clip.position.y = 0.0;
      clip.renderOrder = 7;
      p.add(clip);
      return 0.02;
    },
  });
}

function buildRetroCamera(h, profile, animators) {
  const T = h.THREE;
  const strap = createProceduralClothMaterial('leather', '#5e3a24', { tintRole: 'shade', repeatX: 8, repeatY: 1 });
  return buildLanyardPendant(h, profile, animators, {
    name: 'retroCamera', preset: 'camera', strapMat: strap,
    buildPendant(p) {
      const body = createProceduralClothMaterial('leather', '#8d5a3b', { tintRole: 'primary', repeatX: 2, repeatY: 1 });
      const light = flatMat('#e4e1d8', { tintRole: 'light' });
      const rim = rimMat('#2e1c10', true);
      const box = new T.Mesh(new T.BoxGeometry(0.34, 0.2, 0.13), body);
      box.position.y = -0.13;
      box.renderOrder = 6;
      const boxRim = new T.Mesh(new T.BoxGeometry(0.36, 0.22, 0.15), rim);
      boxRim.position.y = -0.13;
      boxRim.renderOrder = 5;
      const top = new T.Mesh(new T.BoxGeometry(0.34, 0.05, 0.132), light);
      top.position.y = -0.04;
      top.renderOrder = 7;
      const lens = new T.Mesh(new T.CylinderGeometry(0.065, 0.07, 0.07, 24), flatMat('#222327'));
      lens.rotation.x = PI / 2;
      lens.position.set(0, -0.14, 0.095);
      lens.renderOrder = 7;
      const glass = new T.Mesh(new T.CircleGeometry(0.045, 20), flatMat('#4d6b85'));
      glass.position.set(0, -0.14, 0.131);
      glass.renderOrder = 8;
      const button = new T.Mesh(new T.CylinderGeometry(0.018, 0.018, 0.02, 12), flatMat('#e04d42'));
      button.position.set(0.1, -0.005, 0.02);
      button.renderOrder = 8;
      p.add(boxRim, box, top, lens, glass, button);
      return 0.0;
    },
  });
}

// --- Capes ---

const pick = (species, table, fallback) => (Object.prototype.hasOwnProperty.call(table, species) ? table[species] : fallback);

function capeCollar(h, group, profile, mat, rim, { padX, padZFront, padZBack, frontDipPow = 1, backLift, radius = 0.038 }) {
  const T = h.THREE;
  const curve = makeContourRingCurve(profile.species, profile.neckY, { padX, padZFront, padZBack, frontDip: profile.frontDip, frontDipPow, backLift, segs: 32 });
  const collar = new T.Group();
  collar.name = 'capeCollar';
  h.tube(collar, curve, radius, mat, rim, 80, 8, true, 0.012);
  group.add(collar);
  return curve;
}

function buildStarCape(h, profile, animators) {
  const T = h.THREE;
  const g = item(T, 'starCape');
  const sp = profile.species;
  const cat = sp === 'cat';
  const inner = new T.Group();
  g.add(inner);
  const velvet = createProceduralClothMaterial('velvet', '#3b467a', { tintRole: 'primary', doubleSide: true, starDust: true });
  const lining = flatMat('#272f59', { tintRole: 'shade', doubleSide: true });
  const rim = rimMat('#171c38', true);
  const cape = buildDrapedClothCape(sp, {
    yTop: profile.capeTopY, yBot: profile.capeBotY + (cat ? 0.2 : 0), startAngle: profile.capeStartAngle ?? PI, arcAngle: profile.capeArcAngle ?? PI,
    padXTop: sp === 'corgi' ? 0.02 : 0.036, drapeOutX: 0.28, padZBackTop: sp === 'corgi' ? 0.028 : cat ? 0.144 : 0.065, drapeBackZ: 0.34,
    pleatAmp: 0.056, pleatFreq: 6, backExtraDrop: 0.07, hemScallopAmp: 0.032, swayX: 0.044, swayBackZ: 0.03, swayY: 0.014, swaySpeed: 0.0028,
    clothWeight: 0.9, gravityGain: 0.95, inertiaGain: 1.05,
  }, velvet, rim, animators);
  inner.add(cape.rimMesh, cape.coreMesh);
  const liningMesh = new T.Mesh(cape.coreMesh.geometry, lining);
  liningMesh.renderOrder = 3.5;
  liningMesh.scale.set(0.985, 1, 0.985);
  inner.add(liningMesh);
  capeCollar(h, inner, profile, velvet, rim, {
    padX: pick(sp, { cat: 0.12, sheep: 0.058, corgi: 0.032, frog: 0.051 }, 0.038),
    padZFront: pick(sp, { cat: 0.062, corgi: 0.074, sheep: 0.068 }, 0.052),
    padZBack: pick(sp, { cat: 0.169, sheep: 0.07, corgi: 0.036, frog: 0.067 }, 0.054),
    frontDipPow: sp === 'corgi' ? 0.95 : 1, backLift: pick(sp, { cat: 0.01, corgi: 0.034 }, 0.02),
  });
  const front = pointOnBody(sp, profile.neckY - profile.frontDip, PI / 2, 0, 0.09, 0);
  const clasp = new T.Mesh(h.makeStarGeo(0.075, 0.032, 0.03), flatMat('#f6c344'));
  clasp.position.set(0, profile.neckY - profile.frontDip - 0.01, front.z);
  clasp.renderOrder = 8;
  inner.add(clasp);
  g.userData.applyCustomScale = (s) => cape.setScale(s);
  g.userData.capeSyncBase = cape.syncBase;
  attachCapeDrapeTuck(g, inner);
  return g;
}

function buildUniversalOceanSailorCape(h, profile, animators) {
  const T = h.THREE;
  const g = item(T, 'oceanSailorCape');
  const sp = profile.species;
  const spider = sp === 'spider';
  const cat = sp === 'cat';
  const inner = new T.Group();
  g.add(inner);
  const linen = createProceduralClothMaterial('linen', '#2e7ba8', { tintRole: 'primary', doubleSide: true });
  const white = flatMat('#fff7e8', { tintRole: 'light' });
  const silk = createProceduralClothMaterial('silk', '#266b97', { tintRole: 'shade', doubleSide: true });
  const rim = rimMat(profile.darkBody ? '#a8dcf5' : '#163d57', true);
  const opts = spider
    ? { yTop: 0.24, yBot: -0.02, startAngle: 1.22 * PI, arcAngle: 0.56 * PI, padXTop: 0.036, drapeOutX: 0.075, padZBackTop: 0.068, drapeBackZ: 0.16, pleatAmp: 0.022, pleatFreq: 5, backExtraDrop: 0.03, hemScallopAmp: 0.015, swayX: 0.018, swayBackZ: 0.016, swayY: 0.008, swaySpeed: 0.0026, clothWeight: 1.08 }
    : {
      yTop: profile.capeTopY, yBot: profile.capeBotY + (cat ? 0.23 : 0.06), startAngle: profile.capeStartAngle ?? PI, arcAngle: profile.capeArcAngle ?? PI,
      padXTop: pick(sp, { chinchilla: 0.062, corgi: 0.02 }, 0.038), drapeOutX: 0.25, padZBackTop: pick(sp, { chinchilla: 0.088, corgi: 0.028, cat: 0.149 }, 0.068),
      drapeBackZ: 0.3, pleatAmp: 0.045, pleatFreq: 6, backExtraDrop: 0.05, hemScallopAmp: 0.026, swayX: 0.038, swayBackZ: 0.026, swayY: 0.012, swaySpeed: 0.0028, clothWeight: 1.08,
    };
  const cape = buildDrapedClothCape(sp, { ...opts, gravityGain: 0.95, inertiaGain: 1.08 }, linen, rim, animators);
  inner.add(cape.rimMesh, cape.coreMesh);
  const neckY = spider ? 0.22 : profile.neckY;
  for (const [k, dy] of [[0, -0.05], [1, -0.09]]) {
    const ring = makeContourRingCurve(sp, neckY + dy - (spider ? 0.1 : 0.02), { padX: 0.06 + 0.01 * k, padZFront: 0.06, padZBack: 0.07 + 0.04 * k, frontDip: spider ? 0.02 : profile.frontDip, segs: 28 });
    h.tube(inner, ring, 0.012, white, null, 64, 5, true);
  }
  const front = pointOnBody(sp, neckY - (spider ? 0.05 : profile.frontDip), PI / 2, 0, 0.08, 0);
  const knot = new T.Group();
  knot.position.set(0, neckY - (spider ? 0.05 : profile.frontDip) - 0.02, front.z);
  h.outlinedBall(knot, flatMat('#f7cc5c'), rimMat('#6e4a10'), 0.045, 0.04, 0.035, 0, 0, 0, 0.01, 8);
  const tieShape = new T.Shape();
  tieShape.moveTo(-0.03, 0);
  tieShape.lineTo(0.03, 0);
  tieShape.lineTo(0.045, -0.2);
  tieShape.lineTo(0, -0.17);
  tieShape.lineTo(-0.045, -0.2);
  tieShape.closePath();
  const ties = [-1, 1].map((side) => {
    const link = new T.Group();
    link.position.set(side * 0.02, -0.02, 0.005);
    link.rotation.z = side * 0.22;
    extruded(T, link, tieShape, 0.01, silk, rim, { pad: 1.1, order: 7 });
    knot.add(link);
    return { link, side, chain: createSoftClothChainState() };
  });
  inner.add(knot);
  const frame = createParentFrame();
  const chainOpts = { gain: 0.78, maxZ: 0.28, maxOutX: 0.22, phaseOffset: 0, worldGravRollZ: undefined, worldGravPitchX: undefined };
  const step = (now, ctx) => {
    const f = extractParentOrthonormalFrame(knot, frame);
    for (const t of ties) {
      chainOpts.phaseOffset = t.side * 0.9;
      chainOpts.worldGravRollZ = f ? f.worldGravRollZ : undefined;
      chainOpts.worldGravPitchX = f ? f.worldGravPitchX : undefined;
      stepSoftClothChainPhysics(t.chain, now, ctx, chainOpts);
      t.link.rotation.set(t.chain.x1, 0, t.side * 0.22 + t.chain.z1);
    }
  };
  step.poseDriven = true;
  if (Array.isArray(animators)) animators.push(step);
  g.userData.applyCustomScale = (s) => cape.setScale(s);
  attachCapeDrapeTuck(g, inner);
  return g;
}

// --- Clown collar (cat) ---
function buildCatClownCollar(h, profile, animators) {
  const T = h.THREE;
  const g = item(T, 'catClownCollar');
  const white = flatMat('#ffffff', { tintRole: 'primary', doubleSide: true });
  const cream = flatMat('#fffdf5', { tintRole: 'light', doubleSide: true });
  const rim = rimMat('#4d465a', true);
  rim.side = T.DoubleSide;
  const ruff = makeContourRingCurve('cat', 1.76, { padX: 0.06, padZFront: 0.09, padZBack: 0.07, frontDip: 0.08, segs: 32 });
  h.tube(g, ruff, 0.05, white, rim, 80, 8, true, 0.014);
  const pointShape = new T.Shape();
  pointShape.moveTo(-0.07, 0);
  pointShape.lineTo(0.07, 0);
  pointShape.lineTo(0, -0.17);
  pointShape.closePath();
  const points = 12;
  for (let i = 0; i < points; i += 1) {
    const u = i / points;
    const p = ruff.getPointAt(u);
    const holder = new T.Group();
    holder.position.copy(p);
    holder.rotation.y = Math.atan2(p.x, p.z - 0.0);
    const k = i % 3;
    const flap = new T.Group();
    flap.rotation.x = -0.55;
    extruded(T, flap, pointShape, 0.012, k % 2 ? cream : white, rim, { pad: 1.14, order: 7 });
    const pom = h.ball(flatMat(['#d92626', '#1f8fe5', '#f5cb38'][k]), 0.018, 0.018, 0.018, 9);
    pom.position.set(0, -0.17, 0.01);
    flap.add(pom);
    holder.add(flap);
    g.add(holder);
    bindHeadDangle(g, flap, animators, { rigid: false, gain: 0.45 + 0.035 * k, maxZ: 0.19, maxX: 0.1, gravGain: 0.2, idleAmpZ: 0.028, idleAmpX: 0.012, phase: 0.88 * i + 0.35 * k, baseRotX: -0.55 });
  }
  const front = pointOnBody('cat', 1.69, PI / 2, 0, 0.12, 0);
  const tie = new T.Group();
  tie.position.set(0, 1.69, front.z);
  h.outlinedBall(tie, flatMat('#d92626'), rim, 0.05, 0.04, 0.03, 0, 0, 0, 0.01, 9);
  const ribbon = new T.Group();
  ribbon.position.y = -0.03;
  const ribbonMesh = h.ball(flatMat('#d92626'), 0.025, 0.08, 0.012, 8);
  ribbonMesh.position.y = -0.07;
  ribbon.add(ribbonMesh);
  tie.add(ribbon);
  g.add(tie);
  const chain = createSoftClothChainState();
  const frame = createParentFrame();
  const opts = { gain: 0.92, maxZ: 0.34, maxOutX: 0.24, phaseOffset: 0.4, worldGravRollZ: undefined, worldGravPitchX: undefined };
  const step = (now, ctx) => {
    const f = extractParentOrthonormalFrame(tie, frame);
    opts.worldGravRollZ = f ? f.worldGravRollZ : undefined;
    opts.worldGravPitchX = f ? f.worldGravPitchX : undefined;
    stepSoftClothChainPhysics(chain, now, ctx, opts);
    ribbon.rotation.set(chain.x1, 0, chain.z1);
    applyRigidOrthonormalCompensation(tie, { precomputedFrame: f });
  };
  step.poseDriven = true;
  if (Array.isArray(animators)) animators.push(step);
  return g;
}

export {
  getSpiderWingMount, resolveWingMount, mountWingPair, bindShoulderWingMotion, membrane, smoothOutline, buildButterflyWings,
  buildAngelWings, buildUniversalRainbowDreamWings, buildUniversalSnowflakeWings, buildUniversalOceanTideWings,
  buildUniversalRhythmBeatWings, createBeatMembraneMaterial, buildWorkBadge, buildRetroCamera, buildLanyardPendant, buildStarCape,
  buildUniversalOceanSailorCape, buildCatClownCollar, capeCollar, pendantPlace, sparkleGeometry,
};
