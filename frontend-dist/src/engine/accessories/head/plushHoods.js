// Plush animal hoods in three materials (classic smooth plush, puffy lambswool, long-pile fur): lining, shell,
// face shadow, cuff, chin fastener and the animal's face and ears on the forehead; the multi-material hood
// that keeps one variant per material; scaling, box tuck and neck clearance.
import {
  createPlushFabricMaterial, updatePlushFabricMaterial, createLambswoolMaterial, updateLambswoolMaterial, createHoodInnerLiningMaterial,
  updateHoodInnerLiningMaterial, createFaceContactAOMaterial, createFaceContactAORibbonGeo, createContinuousSherpaCuffGeo,
  applyPaletteToPlushFurStack, getSharedPlushFurPatternTexture, makeSculptedLambswoolSphereGeo, attachSeamAttribute,
} from '../plushFabricMaterials.js?v=1';
import { createFurShellStack } from '../../catFurLayers.js?v=1';
import { normalizePlushHoodMaterial } from '../../shopCatalog.js?v=1';
import { flatMat, rimMat } from '../../shop3DCommon.js?v=1';
import { hexLuminance, pickHex } from '../../colorUtils.js?v=5';
import {
  evalPlushHoodCutPhi, hoodSurface, createTightPlushHoodShellGeometry, applyPlushHoodLoftMorph, createSpiderLegPortalCuffGeo, clamp,
} from './plushHoodShell.js?v=1';

const PI = Math.PI;
const ANIMAL_PALETTES = Object.freeze({
  bear: { main: '#d89438', inner: '#f7df7d', accent: '#fffdf9', detail: '#2a1d14', lining: '#f4e4ca', fastener: 'tab' },
  bunny: { main: '#faf5f0', inner: '#f4b3c2', accent: '#f18aa2', detail: '#2d2320', lining: '#fdeef2', fastener: 'tie' },
  panda: { main: '#f8f6f2', inner: '#282523', accent: '#62ad4d', detail: '#22201e', lining: '#edeae4', fastener: 'tab' },
  chick: { main: '#f5cf47', inner: '#f08b36', accent: '#2a221d', detail: '#2a221d', lining: '#fdf2c8', fastener: 'tie' },
  frog: { main: '#72ba58', inner: '#fffdf9', accent: '#f398a0', detail: '#1f231e', lining: '#dff2d5', fastener: 'tab' },
  dog: { main: '#e5b985', inner: '#8a5229', accent: '#fffdf9', detail: '#3a2212', lining: '#f6eadb', fastener: 'tab' },
});
const PLUSH_HOOD_ENTRIES = Object.freeze([
  ['plush_hood_bear', 'bear'], ['plush_hood_bunny', 'bunny'], ['plush_hood_panda', 'panda'], ['plush_hood_chick', 'chick'],
  ['plush_hood_frog', 'frog'], ['plush_hood_dog', 'dog'],
]);
const EAR_OUT_HOOD_ENTRIES = Object.freeze([['ear_hood_fish', 'fish'], ['ear_hood_shark', 'shark'], ['ear_hood_fried_egg', 'fried_egg']]);

const own = (t, k) => (typeof k === 'string' && Object.prototype.hasOwnProperty.call(t, k) ? t[k] : undefined);
const num = (v, f = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : f);

// Quadratic through (0, min), (0.5, mid), (1, max).
function quad3(t, a, b, c) {
  return a * (1 - t) * (1 - 2 * t) + 4 * b * t * (1 - t) + c * t * (2 * t - 1);
}

function hoodScaleState(curve, userScale, boxTuck, { loftMin, loftMid, loftMax, tuckMin = 0.28, tuckScale = 0.65 } = {}) {
  const s = clamp(num(userScale, 1), 0.7, 1.3);
  const t = (s - 0.7) / 0.6;
  const b = clamp(num(boxTuck), 0, 1);
  const shell = quad3(t, curve.shellMin, curve.shellMid, curve.shellMax);
  const loft = quad3(t, loftMin ?? curve.loftMin, loftMid ?? curve.loftMid, loftMax ?? curve.loftMax);
  const feat = curve.featMin + (curve.featMax - curve.featMin) * t;
  return {
    shellMul: Math.max(0.992, shell * (1 - 0.025 * b)),
    loftFactor: Math.max(tuckMin, loft * (1 - tuckScale * b)),
    featMul: Math.max(0.76, feat * (1 - 0.22 * b)),
  };
}

const _pos = { x: 0, y: 0, z: 0 };
const _nor = { x: 0, y: 0, z: 0 };

// Seats a feature on the hood surface at (lon, phi) facing outward, `lift` above the padding.
function seat(T, node, params, lon, phi, lift, loftFactor) {
  hoodSurface(params, lon, phi, params.baseWall, 1, loftFactor, lift, 1, _pos, _nor);
  node.position.set(_pos.x, _pos.y, _pos.z);
  const n = node.userData._seatNormal || (node.userData._seatNormal = new T.Vector3());
  n.set(_nor.x, _nor.y, _nor.z);
  node.quaternion.setFromUnitVectors(node.userData._zAxis || (node.userData._zAxis = new T.Vector3(0, 0, 1)), n);
  if (node.userData.extraRotZ) node.rotateZ(node.userData.extraRotZ);
  return node;
}

// The animal's face features and ears; each entry is seated on the surface and re-seated on a loft change.
function buildAnimalFeatures(h, params, key, pal, mats, lifts) {
  const T = h.THREE;
  const s = num(params.scale, 1);
  const face = [];
  const ears = [];
  const swaying = [];
  const cutTop = evalPlushHoodCutPhi(params, PI / 2);
  const faceAt = Math.min(0.38 * PI, cutTop + 0.145);
  const add = (list, build, lon, phi, liftExtra = 0, rotZ = 0) => {
    const node = new T.Group();
    node.userData.extraRotZ = rotZ;
    build(node);
    list.push({ node, lon, phi, lift: lifts + liftExtra });
    return node;
  };
  const D = mats.detail;
  const eye = (node, r = 0.04) => {
    node.add(h.ball(D, r * s, r * 1.15 * s, r * 0.6 * s, 8));
    const hi = h.ball(flatMat('#ffffff'), r * 0.35 * s, r * 0.35 * s, r * 0.2 * s, 9);
    hi.position.set(-r * 0.3 * s, r * 0.35 * s, r * 0.45 * s);
    node.add(hi);
  };
  const eyes = (dLon = 0.32, dPhi = 0.1, r = 0.04) => {
    for (const side of [-1, 1]) add(face, (n) => eye(n, r), PI / 2 + side * dLon, faceAt + dPhi, 0.004);
  };
  const nose = (r = 0.035, dPhi = 0) => add(face, (n) => n.add(h.ball(D, r * s, r * 0.75 * s, r * 0.6 * s, 9)), PI / 2, faceAt + dPhi, 0.02);
  const ear = (mat, innerMat, sx, sy, sz, lon, phi, amp, side, shape = 'round') => {
    const node = add(ears, (n) => {
      if (mats.lambswool) makeEarLambswool(h, n, mat, sx, sy, sz, s);
      else h.outlinedBall(n, mat, mats.rim, sx * s, sy * s, sz * s, 0, sy * s * 0.7, 0, 0.014, 6);
      if (innerMat) {
        const inner = mats.lambswool && mats.sculptInner ? makeEarLambswool(h, n, innerMat, sx * 0.6, sy * 0.6, sz * 0.5, s) : h.ball(innerMat, sx * 0.6 * s, sy * 0.6 * s, sz * 0.5 * s, 7);
        if (!inner.parent) n.add(inner);
        inner.position.set(0, sy * s * 0.62, sz * s * 0.45);
      }
      if (shape === 'long') n.children.forEach((c) => { c.position.y += sy * s * 0.2; });
    }, lon, phi, -0.01);
    swaying.push({ node, base: 0, amp, phase: side > 0 ? 0.5 : 0 });
    return node;
  };
  if (key === 'bunny') {
    eyes(0.3, 0.1, 0.036);
    nose(0.022, -0.01);
    for (const side of [-1, 1]) add(face, (n) => n.add(h.ball(mats.inner, 0.045 * s, 0.03 * s, 0.01 * s, 8)), PI / 2 + side * 0.55, faceAt + 0.02, 0.004);
    const up = ear(mats.main, mats.inner, 0.08, 0.26, 0.05, PI / 2 + 0.32, 1.3, 0.04, 1, 'long');
    const flop = ear(mats.main, mats.inner, 0.08, 0.24, 0.05, PI / 2 - 0.36, 1.36, 0.05, -1, 'long');
    flop.userData.extraRotZ = 1.2;
    const bow = new T.Group();
    for (const dx of [-0.05, 0, 0.05]) bow.add(h.ball(mats.accent, (dx ? 0.035 : 0.022) * s, 0.025 * s, 0.02 * s, 9));
    bow.children[0].position.x = -0.045 * s;
    bow.children[2].position.x = 0.045 * s;
    bow.position.set(0, 0.12 * s, 0.05 * s);
    up.add(bow);
  } else if (key === 'panda') {
    for (const side of [-1, 1]) {
      add(face, (n) => {
        const patch = h.ball(mats.inner, 0.075 * s, 0.06 * s, 0.016 * s, 7);
        patch.rotation.z = side * 0.5;
        const shine = h.ball(flatMat('#ffffff'), 0.018 * s, 0.02 * s, 0.008 * s, 9);
        shine.position.set(-0.012 * s, 0.01 * s, 0.014 * s);
        n.add(patch, shine);
      }, PI / 2 + side * 0.32, faceAt + 0.1, 0.004);
    }
    nose(0.03, -0.02);
    for (const side of [-1, 1]) ear(mats.inner, null, 0.12, 0.12, 0.06, PI / 2 + side * 0.55, 1.34, 0.022, side);
    const sprig = add(ears, (n) => {
      const stem = new T.Mesh(new T.CylinderGeometry(0.01 * s, 0.012 * s, 0.12 * s, 6), mats.accent);
      stem.position.y = 0.06 * s;
      n.add(stem);
      for (const side of [-1, 1]) {
        const leaf = h.ball(mats.accent, 0.05 * s, 0.016 * s, 0.012 * s, 8);
        leaf.position.set(side * 0.04 * s, 0.11 * s, 0);
        leaf.rotation.z = side * 0.5;
        n.add(leaf);
      }
    }, PI / 2 + 0.9, 1.2, 0.01);
    swaying.push({ node: sprig, base: 0, amp: 0.05, phase: 0.5 });
  } else if (key === 'chick') {
    eyes(0.28, 0.12, 0.034);
    add(face, (n) => {
      const beak = new T.Mesh(new T.ConeGeometry(0.045 * s, 0.07 * s, 10), mats.inner);
      beak.rotation.x = PI / 2;
      beak.position.z = 0.03 * s;
      beak.renderOrder = 9;
      n.add(beak);
    }, PI / 2, faceAt, 0.01);
    const tuft = add(ears, (n) => {
      for (const side of [-1, 1]) {
        const f = h.ball(mats.main, 0.03 * s, 0.1 * s, 0.02 * s, 7);
        f.position.set(side * 0.025 * s, 0.08 * s, 0);
        f.rotation.z = -side * 0.35;
        n.add(f);
      }
    }, PI / 2, 1.05, 0.01);
    swaying.push({ node: tuft, base: 0, amp: 0.052, phase: 0 });
    for (const side of [-1, 1]) {
      const wing = add(ears, (n) => n.add(h.ball(mats.main, 0.04 * s, 0.12 * s, 0.03 * s, 7)), side > 0 ? 0.05 : PI - 0.05, 1.5, 0);
      swaying.push({ node: wing, base: 0, amp: 0.052, phase: side > 0 ? 0.5 : 0 });
    }
  } else if (key === 'frog') {
    for (const side of [-1, 1]) {
      const dome = add(ears, (n) => {
        h.outlinedBall(n, mats.main, mats.rim, 0.1 * s, 0.09 * s, 0.08 * s, 0, 0.05 * s, 0, 0.012, 6);
        const white = h.ball(mats.inner, 0.07 * s, 0.065 * s, 0.02 * s, 7);
        white.position.set(0, 0.06 * s, 0.07 * s);
        const pupil = h.ball(D, 0.032 * s, 0.036 * s, 0.012 * s, 8);
        pupil.position.set(0, 0.06 * s, 0.088 * s);
        const hi = h.ball(flatMat('#ffffff'), 0.012 * s, 0.012 * s, 0.006 * s, 9);
        hi.position.set(-0.012 * s, 0.075 * s, 0.098 * s);
        n.add(white, pupil, hi);
      }, PI / 2 + side * 0.42, faceAt + 0.2, 0);
      swaying.push({ node: dome, base: 0, amp: 0.016, phase: side > 0 ? 0.5 : 0 });
      add(face, (n) => n.add(h.ball(mats.accent, 0.05 * s, 0.028 * s, 0.008 * s, 8)), PI / 2 + side * 0.62, faceAt + 0.02, 0.004);
    }
    add(face, (n) => {
      const smile = new T.Mesh(new T.TorusGeometry(0.05 * s, 0.008 * s, 4, 12, PI), D);
      smile.rotation.z = PI;
      smile.renderOrder = 9;
      n.add(smile);
    }, PI / 2, faceAt - 0.01, 0.01);
  } else if (key === 'dog') {
    eyes(0.3, 0.12, 0.036);
    add(face, (n) => n.add(h.ball(mats.accent, 0.1 * s, 0.075 * s, 0.035 * s, 7)), PI / 2, faceAt, 0.004);
    nose(0.032, 0.01);
    for (const side of [-1, 1]) {
      const flop = ear(mats.inner, null, 0.09, 0.22, 0.05, side > 0 ? 0.25 : PI - 0.25, 1.32, 0.036, side, 'long');
      flop.userData.extraRotZ = side * 0.15;
      flop.userData.swingOut = side;
    }
  } else {
    eyes(0.3, 0.11, 0.036);
    add(face, (n) => n.add(h.ball(mats.inner, 0.1 * s, 0.075 * s, 0.03 * s, 7)), PI / 2, faceAt - 0.005, 0.004);
    nose(0.03, 0.01);
    for (const side of [-1, 1]) ear(mats.main, mats.inner, 0.12, 0.12, 0.06, PI / 2 + side * 0.55, 1.32, 0.022, side);
  }
  return { face, ears, swaying };
}

function makeEarLambswool(h, parent, mat, sx, sy, sz, s) {
  const T = h.THREE;
  const geo = makeSculptedLambswoolSphereGeo(0.09);
  const m = new T.Mesh(geo, mat);
  m.scale.set(sx * s, sy * s, sz * s);
  m.position.set(0, sy * s * 0.7, 0);
  m.renderOrder = 6;
  parent.add(m);
  return m;
}

function materialSet(material, pal) {
  const lambswool = material === 'lambswool';
  const main = lambswool ? createLambswoolMaterial(pal.main, { puffStrength: 1, grazingAmt: 0.28 }) : createPlushFabricMaterial(pal.main, { shadeAmt: 0.44, grazingAmt: 0.3 });
  const inner = lambswool ? createLambswoolMaterial(pal.inner, { puffStrength: 0.8 }) : createPlushFabricMaterial(pal.inner, { shadeAmt: 0.32, grazingAmt: 0.2, sheenAmt: 0.16 });
  const accent = createPlushFabricMaterial(pal.accent, { shadeAmt: 0.26, grazingAmt: 0.16, sheenAmt: 0.14 });
  const cuff = lambswool ? createLambswoolMaterial(pal.main, { puffStrength: 1.05, brighten: 0.08 }) : createPlushFabricMaterial(pal.main, { brighten: 0.07, hasSeam: material === 'classic' });
  return {
    material, lambswool, main, inner, accent, cuff, detail: flatMat(pal.detail), rim: rimMat(pal.detail), lining: createHoodInnerLiningMaterial(pal.lining),
    sculptInner: false,
  };
}

function tintMain(mats, hex, pal) {
  const c = hex === 'default' ? pal.main : pickHex(hex, pal.main);
  if (mats.lambswool) {
    updateLambswoolMaterial(mats.main, c);
    updateLambswoolMaterial(mats.cuff, c, { brighten: 0.08 });
  } else {
    updatePlushFabricMaterial(mats.main, c);
    updatePlushFabricMaterial(mats.cuff, c, { brighten: 0.07 });
  }
  updateHoodInnerLiningMaterial(mats.lining, hex === 'default' ? pal.lining : c);
  return c;
}

function chinFastener(h, params, pal, mats, key, loftFactor) {
  const T = h.THREE;
  const kind = params.chinFastener === undefined || params.chinFastener === null ? pal.fastener : params.chinFastener;
  if (kind === 'none') return null;
  const s = num(params.scale, 1);
  const node = new T.Group();
  node.name = 'hoodChinFastener';
  const at = evalPlushHoodCutPhi(params, -PI / 2) + 0.05;
  if (kind === 'tie') {
    let c = pal.accent;
    if (key === 'bear') c = '#f7ecd9';
    else if (key === 'dog' || hexLuminance(c) < 0.25 || hexLuminance(c) > 0.95) c = pal.inner;
    const m = flatMat(c);
    for (const side of [-1, 1]) {
      const loop = h.ball(m, 0.045 * s, 0.028 * s, 0.018 * s, 8);
      loop.position.x = side * 0.04 * s;
      loop.rotation.z = side * 0.4;
      const tail = h.ball(m, 0.014 * s, 0.05 * s, 0.01 * s, 8);
      tail.position.set(side * 0.02 * s, -0.045 * s, 0);
      node.add(loop, tail);
    }
    node.add(h.ball(m, 0.018 * s, 0.02 * s, 0.016 * s, 9));
  } else {
    const strap = new T.Mesh(new T.BoxGeometry(0.115 * s, 0.046 * s, 0.022 * s), mats.main);
    strap.renderOrder = 8;
    const button = h.ball(mats.detail, 0.016 * s, 0.016 * s, 0.008 * s, 9);
    button.position.set(0.035 * s, 0, 0.012 * s);
    const stitch = h.ball(flatMat(pal.accent), 0.005 * s, 0.005 * s, 0.003 * s, 9);
    stitch.position.set(-0.035 * s, 0, 0.012 * s);
    node.add(strap, button, stitch);
  }
  seat(T, node, params, -PI / 2, at, 0.01, loftFactor);
  node.userData.fastenerAt = at;
  return node;
}

// One plush hood in one material.
// `palette` and `features: false` make a plain hood in other colours (the festive hoods).
function buildAnimalPlushHood(h, hoodParams, animalKey = 'bear', animators = null, { fluffy = false, material = null, palette = null, features: withFeatures = true } = {}) {
  const T = h.THREE;
  const params = hoodParams;
  const key = own(ANIMAL_PALETTES, animalKey) ? animalKey : 'bear';
  const pal = palette || ANIMAL_PALETTES[key];
  const mat = material === null || material === undefined ? (fluffy ? 'lambswool' : 'classic') : normalizePlushHoodMaterial(material);
  const s = num(params.scale, 1);
  const root = new T.Group();
  root.name = `plushHood_${key}_${mat}`;
  const pivot = new T.Group();
  pivot.name = 'plushHoodPivot';
  pivot.position.set(0, num(params.offsetY), num(params.offsetZ));
  root.add(pivot);
  const mats = materialSet(mat, pal);
  const lining = new T.Mesh(createTightPlushHoodShellGeometry(params, 0, 0, { innerLining: true }), mats.lining);
  lining.renderOrder = 3.6;
  const shellGeo = createTightPlushHoodShellGeometry(params, 0, 0, { lambswool: mats.lambswool });
  if (!mats.lambswool && mat === 'classic') attachSeamAttribute(shellGeo, 0);
  const shell = new T.Mesh(shellGeo, mats.main);
  shell.name = 'plushHoodShell';
  shell.renderOrder = 4;
  const aoMat = createFaceContactAOMaterial('#3d2a1f', 0.21);
  const cutFn = (lon) => evalPlushHoodCutPhi(params, lon);
  const ao = new T.Mesh(createFaceContactAORibbonGeo(params, cutFn, { widthPhi: 0.115 }), aoMat);
  ao.renderOrder = 4.6;
  pivot.add(lining, shell, ao);
  let pile = null;
  if (mat === 'fur') {
    pile = createFurShellStack(T, shell, {
      zoneMode: 3, patternTexture: getSharedPlushFurPatternTexture(), maxLength: 0.105 * s, shellCount: 8, baseRenderOrder: 4.15,
      useSolidColor: true, solidColor: pal.main,
    });
    const u = pile.uniforms;
    u.primaryAmt.value = 1;
    u.gravityAmt.value = 0.3;
    u.macroAmp.value = 0.35;
    u.uvScale.value.set(3.2, 2.2);
    u.taper.value = 0.8;
    u.tipFade.value = 0.6;
    u.rimGlow.value = 0.3;
    applyPaletteToPlushFurStack(pile, pal.main);
    pivot.add(pile.group);
  }
  const cuffSpec = mat === 'lambswool' ? { segsU: 88, baseRadius: 0.046, scallopAmp: 0.017, scallopFreq: 14 }
    : mat === 'fur' ? { segsU: 72, baseRadius: 0.036, scallopAmp: 0.007, scallopFreq: 14 } : { segsU: 72, baseRadius: 0.028, chinTaperMin: 0.8, smoothBinding: true };
  const cuffAt = (lf) => createContinuousSherpaCuffGeo(params, cutFn, (lon, phi, lift, outP, outN) => hoodSurface(params, lon, phi, params.baseWall, 1, lf, lift / Math.max(0.05, s), 1, outP, outN), cuffSpec);
  const cuffGeo = cuffAt(1);
  const cuff0 = cuffAt(0).attributes.position.array;
  const cuff1 = Float32Array.from(cuffGeo.attributes.position.array);
  const cuff = new T.Mesh(cuffGeo, mats.cuff);
  cuff.name = 'plushHoodCuff';
  cuff.renderOrder = 5;
  pivot.add(cuff);
  if (params.spiderLegCutout) {
    for (const side of [-1, 1]) {
      const r = mat === 'lambswool' ? 0.058 : mat === 'fur' ? 0.054 : 0.052;
      const c = new T.Mesh(createSpiderLegPortalCuffGeo(params, side, { tubeR: r }), mats.cuff);
      if (!c.geometry.attributes.aPuff) c.geometry.setAttribute('aPuff', new T.Float32BufferAttribute(new Float32Array(c.geometry.attributes.position.count).fill(0.68), 1));
      if (!c.geometry.attributes.aSeam) attachSeamAttribute(c.geometry, 0);
      c.renderOrder = 5;
      c.name = 'spiderLegPortalCuff';
      pivot.add(c);
    }
  }
  const featLift = mat === 'lambswool' ? 0.04 : mat === 'fur' ? 0.082 : 0;
  mats.sculptInner = mat === 'lambswool' && (key === 'panda' || key === 'dog');
  const features = withFeatures ? buildAnimalFeatures(h, params, key, pal, mats, featLift) : { face: [], ears: [], swaying: [] };
  const featureGroup = new T.Group();
  for (const list of [features.face, features.ears]) for (const f of list) featureGroup.add(f.node);
  pivot.add(featureGroup);
  if (mat === 'fur') {
    for (const e of features.ears) {
      const mesh = e.node.children.find((c) => c.isMesh && c.material === mats.main);
      if (!mesh) continue;
      const stack = createFurShellStack(T, mesh, { zoneMode: 3, patternTexture: getSharedPlushFurPatternTexture(), maxLength: 0.05 * s, shellCount: 6, baseRenderOrder: 6.2, useSolidColor: true, solidColor: pal.main });
      stack.uniforms.primaryAmt.value = 1;
      applyPaletteToPlushFurStack(stack, pal.main);
      stack.group.children.forEach((c) => { c.position.copy(mesh.position); c.scale.copy(mesh.scale); });
      e.node.add(stack.group);
      e.pile = stack;
    }
  }
  const fastener = chinFastener(h, params, pal, mats, key, 1);
  if (fastener) pivot.add(fastener);
  const state = { shellMul: 1, loftFactor: 1, featMul: 1, boxTuck: 0, neckTuck: 0, neckNod: 0, userScale: 1 };
  const curve = params.scaleCurve;
  const reseat = () => {
    applyPlushHoodLoftMorph(shellGeo, state.loftFactor);
    applyPlushHoodLoftMorph(lining.geometry, 1);
    const lf = clamp(state.loftFactor, 0, 2.2);
    const cp = cuffGeo.attributes.position.array;
    for (let i = 0; i < cp.length; i += 1) cp[i] = cuff0[i] + (cuff1[i] - cuff0[i]) * lf;
    cuffGeo.attributes.position.needsUpdate = true;
    for (const f of features.face) {
      seat(T, f.node, params, f.lon, f.phi, f.lift, state.loftFactor);
      const k = state.featMul;
      f.node.scale.set(k, k, Math.max(1, k));
    }
    for (const f of features.ears) {
      seat(T, f.node, params, f.lon, f.phi, f.lift, state.loftFactor);
      f.node.scale.setScalar(state.featMul);
      f.baseQuat = f.node.quaternion.clone();
    }
    if (fastener) seat(T, fastener, params, -PI / 2, fastener.userData.fastenerAt, 0.01, state.loftFactor);
    pivot.scale.setScalar(state.shellMul);
  };
  const apply = () => {
    const st = hoodScaleState(curve, state.userScale, state.boxTuck, {});
    const changed = Math.abs(st.loftFactor - state.loftFactor) > 1e-6 || Math.abs(st.featMul - state.featMul) > 1e-6 || Math.abs(st.shellMul - state.shellMul) > 1e-6;
    Object.assign(state, st);
    if (changed) reseat();
    root.userData._plushScaleState = { shellMul: state.shellMul, loftFactor: state.loftFactor, featMul: state.featMul, boxTuck: state.boxTuck, neckTuck: state.neckTuck, neckNod: state.neckNod };
  };
  state.loftFactor = -1;
  apply();
  const swaying = features.swaying.map((e) => ({ ...e, seat: features.ears.find((x) => x.node === e.node) || null }));
  const sway = (now) => {
    const t = 0.0024 * now;
    for (let i = 0; i < swaying.length; i += 1) {
      const e = swaying[i];
      const f = e.seat;
      if (f && f.baseQuat) e.node.quaternion.copy(f.baseQuat);
      const out = e.node.userData.swingOut ? e.node.userData.swingOut * 0.35 * state.neckTuck : 0;
      e.node.rotateZ(e.amp * Math.sin(t + e.phase) + out);
    }
  };
  if (Array.isArray(animators)) animators.push(sway);
  root.userData.applyCustomScale = (v) => { state.userScale = clamp(num(v, 1), 0.7, 1.3); apply(); };
  root.userData.setBoxTuck = (v) => { state.boxTuck = clamp(num(v), 0, 1); apply(); };
  const clearance = { active: -1, nod: 0.5, yaw: 0.5, roll: 0.5 };
  // Called every frame: numbers are read and clamped in place (a helper's returned number is boxed).
  root.userData.setNeckMotionClearance = (c) => {
    if (!c) return;
    const active = c.active ? 1 : 0;
    const nod = typeof c.nod === 'number' && Number.isFinite(c.nod) ? c.nod : 0;
    const yaw = typeof c.yaw === 'number' && Number.isFinite(c.yaw) ? c.yaw : 0;
    const roll = typeof c.roll === 'number' && Number.isFinite(c.roll) ? c.roll : 0;
    if (Math.abs(active - clearance.active) < 0.005 && Math.abs(nod - clearance.nod) < 0.01 && Math.abs(yaw - clearance.yaw) < 0.02 && Math.abs(roll - clearance.roll) < 0.02) return;
    clearance.active = active;
    clearance.nod = nod;
    clearance.yaw = yaw;
    clearance.roll = roll;
    state.neckTuck = active;
    const n = nod / 0.28;
    state.neckNod = n < 0 ? 0 : n > 1 ? 1 : n;
    if (fastener) fastener.visible = state.neckTuck < 0.65;
    root.userData._plushScaleState.neckTuck = state.neckTuck;
    root.userData._plushScaleState.neckNod = state.neckNod;
  };
  root.userData.setNeckTuck = (v) => {
    state.neckTuck = v ? 1 : 0;
    if (fastener) fastener.visible = state.neckTuck < 0.65;
  };
  root.userData.onApplyCustomTint = (hex) => {
    const c = tintMain(mats, hex, pal);
    if (pile) applyPaletteToPlushFurStack(pile, c);
    for (const e of features.ears) if (e.pile) applyPaletteToPlushFurStack(e.pile, c);
  };
  root.userData.hoodMaterial = mat;
  root.userData.isFluffyPlushHood = mat === 'lambswool' || mat === 'fur';
  root.userData.hoodAnimalKey = key;
  root.userData.hoodState = state;
  return root;
}

// A hood holding one variant per material, each built on first use; the tint, scale, tuck and clearance are
// remembered and given to a variant when it is built; only the shown variant's animators run.
function buildMultiMaterialPlushHood(h, hoodParams, animalKey = 'bear', animators = null, material = 'classic') {
  const T = h.THREE;
  const group = new T.Group();
  group.name = `plushHood_${animalKey}`;
  const variants = {};
  const memory = { tint: 'default', scale: 1, boxTuck: 0, neckTuck: 0, clearance: null };
  const list = [];
  let current = null;
  let currentAnims = null;
  const build = (m) => {
    if (variants[m]) return variants[m];
    const anims = [];
    const hood = buildAnimalPlushHood(h, hoodParams, animalKey, anims, { material: m });
    const u = hood.userData;
    u.onApplyCustomTint(memory.tint);
    u.applyCustomScale(memory.scale);
    u.setBoxTuck(memory.boxTuck);
    u.setNeckTuck(memory.neckTuck);
    if (memory.clearance) u.setNeckMotionClearance(memory.clearance);
    hood.visible = false;
    group.add(hood);
    variants[m] = { hood, anims };
    list.push(variants[m]);
    return variants[m];
  };
  const setHoodMaterial = (m) => {
    const mat = normalizePlushHoodMaterial(m);
    const v = build(mat);
    for (const k of Object.keys(variants)) variants[k].hood.visible = k === mat;
    current = mat;
    currentAnims = v.anims;
    group.userData.hoodMaterial = mat;
    group.userData.isFluffyPlushHood = mat === 'lambswool' || mat === 'fur';
    group.userData._plushScaleState = v.hood.userData._plushScaleState;
    return v.hood;
  };
  setHoodMaterial(material);
  const forward = (fn) => { for (let i = 0; i < list.length; i += 1) fn(list[i].hood.userData); };
  Object.assign(group.userData, {
    setHoodMaterial, getHoodMaterial: () => current,
    onApplyCustomTint: (hex) => { memory.tint = hex; forward((u) => u.onApplyCustomTint(hex)); },
    applyCustomScale: (s) => { memory.scale = s; forward((u) => u.applyCustomScale(s)); group.userData._plushScaleState = variants[current].hood.userData._plushScaleState; },
    setBoxTuck: (v) => { memory.boxTuck = v; forward((u) => u.setBoxTuck(v)); },
    // Called every frame: no record or closure made per call.
    setNeckMotionClearance: (c) => {
      if (!c) return;
      const m = memory.clearance || (memory.clearance = { active: 0.5, nod: 0.5, yaw: 0.5, roll: 0.5 });
      m.active = c.active ? 1 : 0;
      m.nod = c.nod;
      m.yaw = c.yaw;
      m.roll = c.roll;
      for (let i = 0; i < list.length; i += 1) list[i].hood.userData.setNeckMotionClearance(c);
    },
    setNeckTuck: (v) => { memory.neckTuck = v; forward((u) => u.setNeckTuck(v)); },
    variants,
  });
  const run = (now, ctx) => {
    const anims = currentAnims;
    if (!anims) return;
    for (let i = 0; i < anims.length; i += 1) {
      const a = anims[i];
      if (ctx && ctx.reduceMotion && !a.poseDriven) continue;
      a(now, ctx);
    }
  };
  run.poseDriven = true;
  if (Array.isArray(animators)) animators.push(run);
  return group;
}

export {
  ANIMAL_PALETTES, PLUSH_HOOD_ENTRIES, EAR_OUT_HOOD_ENTRIES, buildAnimalPlushHood, buildMultiMaterialPlushHood, hoodScaleState, quad3, seat,
};
