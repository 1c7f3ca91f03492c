// The ear-out hoods (fish, shark, fried egg): a lighter shell band from the face cut back to an edge that
// stops short of the pet's ears, with each style's decorations.
import { createPlushFabricMaterial, updatePlushFabricMaterial, createFaceContactAOMaterial, createFaceContactAORibbonGeo } from '../plushFabricMaterials.js?v=1';
import { flatMat, rimMat } from '../../shop3DCommon.js?v=1';
import { mixHexColors, pickHex } from '../../colorUtils.js?v=5';
import { evalPlushHoodCutPhi, evalEarOutHoodRecessWeight, evalSpiderLegPortalSDF, smooth, clamp } from './plushHoodShell.js?v=1';
import { hoodScaleState } from './plushHoods.js?v=1';

const PI = Math.PI;
const num = (v, f = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : f);

const EAR_STYLES = Object.freeze({
  fish: { shell: '#5994bc', belly: '#9ecae6', dark: '#3b698a', blush: '#f29ca6', blush2: '#f6a6b2', trim: '#eef6fa', eye: '#fffdf9', pupil: '#1b1d20' },
  shark: { shell: '#5b81a6', belly: '#94b6d6', dark: '#3c5d7e', blush: '#eb8c99', teeth: '#fffdf9', pupil: '#1b1d20', blush2: '#f59aa8' },
  fried_egg: { shell: '#fffdf7', white2: '#f6ecda', yolk: '#f79f1f', crisp: '#dda352', crisp2: '#ffcf6e', crisp3: '#ffd85c' },
});
const DEPTH = Object.freeze({ broad_upright: [1.04, 0.94], petite_back: [1.12, 0.98], lop_side: [0.58, 0.54], petite_high: [0.96, 0.86], tall_round: [0.96, 0.86] });

// The polar angle of the hood's back edge at `lon`.
function backEdgePhi(params, lon, egg) {
  const s = Math.sin(lon);
  const c = Math.cos(lon);
  const mode = params.earPortalMode || 'none';
  const d = Object.prototype.hasOwnProperty.call(DEPTH, mode) ? DEPTH[mode][egg ? 1 : 0] : egg ? 0.78 : 0.88;
  const chin = s < 0 ? (-s) ** 1.2 * 0.08 : 0;
  const crest = s > 0.45 ? 0.16 * Math.exp(-((c / 0.24) ** 2)) : 0;
  const recess = evalEarOutHoodRecessWeight(lon, params);
  const spider = params.spiderLegCutout ? 0.55 * smooth(0.4, -0.3, evalSpiderLegPortalSDF(lon, 1.84)) : 0;
  return Math.max(0.96, (egg ? 1.82 : 2.02) + chin + crest - recess * d - spider);
}

function eggWobble(lon) {
  return Math.max(0.012, 0.056 + 0.038 * Math.sin(6 * lon + 0.35) + 0.026 * Math.cos(3 * lon - 0.55) + 0.016 * Math.sin(4 * lon + 1.15));
}

// The band's surface point at (lon, p): p runs from the cut (0) to the back edge (1).
function earSurface(params, lon, phi, p, loft, egg, out) {
  const s = num(params.scale, 1);
  const sl = Math.sin(lon);
  const cl = Math.cos(lon);
  const sp = Math.sin(phi);
  const recess = evalEarOutHoodRecessWeight(lon, params);
  const thin = sl < -0.22 ? 1 - params.chinThin * smooth(-0.22, -0.82, sl) * smooth(0.14, 0.42, sp) : 1;
  const body = egg ? eggWobble(lon) * (0.4 + 0.6 * Math.sin(PI * clamp(p, 0, 1))) : (0.36 + 0.64 * Math.sin(PI * clamp(p, 0, 1)));
  // The egg's white is the wobbling sheet itself; the others pad by the band profile.
  const z = egg ? 0.022 + 0.098 * (body / 0.056) * (1 - 0.56 * recess) * thin * loft : 0.022 + 0.118 * (1 - 0.56 * recess) * body * thin * loft;
  const forehead = sl > 0.05 ? sl ** 1.15 * sp * Math.exp(-(((phi - 1.46) / 0.56) ** 2)) * params.foreheadLift : 0;
  const cheek = Math.exp(-(((sl + 0.26) / 0.4) ** 2)) * cl * cl * sp * (params.cheekBulge || 0);
  const fwd = sl < 0 ? num(params.chinExtraFwd) * (-sl) ** 1.25 : 0;
  const yolk = egg ? 0.12 * Math.exp(-(((sl - 0.85) / 0.3) ** 2)) * Math.exp(-(((phi - 0.95) / 0.32) ** 2)) : 0;
  const rx = params.headR[0];
  const ry = params.headR[1];
  const rz = params.headR[2];
  const X = rx + (z + cheek) * s;
  const Y = ry + (z + forehead + yolk) * s;
  const Z = rz + (z + fwd + 0.4 * yolk) * s;
  out.x = sp * cl * X;
  out.y = sp * sl * Y;
  out.z = Math.cos(phi) * Z;
  return out;
}

function bandGeometry(T, params, egg) {
  const cols = egg ? 80 : 68;
  const rows = 19;
  const ring = cols + 1;
  const base = new Float32Array(ring * rows * 3);
  const disp = new Float32Array(ring * rows * 3);
  const uv = new Float32Array(ring * rows * 2);
  const a = { x: 0, y: 0, z: 0 };
  const b = { x: 0, y: 0, z: 0 };
  for (let r = 0; r < rows; r += 1) {
    for (let c = 0; c <= cols; c += 1) {
      const lon = (c / cols) * 2 * PI;
      const cut = evalPlushHoodCutPhi(params, lon);
      const back = backEdgePhi(params, lon, egg);
      let phi;
      let p;
      if (r === 0) { phi = cut + 0.036; p = 0; } else if (r === 1) { phi = cut - 0.016; p = 0; } else if (r === rows - 1) { phi = back - 0.036; p = 1; } else if (r === rows - 2) { phi = back; p = 1; } else {
        p = (r - 1) / (rows - 3);
        phi = cut + 0.02 + (back - cut - 0.02) * p;
      }
      earSurface(params, lon, phi, p, 0, egg, a);
      earSurface(params, lon, phi, p, 1, egg, b);
      const i = (r * ring + c) * 3;
      base[i] = a.x; base[i + 1] = a.y; base[i + 2] = a.z;
      disp[i] = b.x - a.x; disp[i + 1] = b.y - a.y; disp[i + 2] = b.z - a.z;
      uv[(r * ring + c) * 2] = c / cols;
      uv[(r * ring + c) * 2 + 1] = r / (rows - 1);
    }
  }
  const index = [];
  for (let r = 0; r < rows - 1; r += 1) {
    for (let c = 0; c < cols; c += 1) {
      const i = r * ring + c;
      index.push(i, i + ring, i + 1, i + 1, i + ring, i + ring + 1);
    }
  }
  const geo = new T.BufferGeometry();
  geo.setAttribute('position', new T.BufferAttribute(Float32Array.from(base), 3));
  geo.setAttribute('uv', new T.BufferAttribute(uv, 2));
  geo.setIndex(index);
  geo.userData._loftMorph = { base, disp };
  return geo;
}

function morph(geo, loft) {
  const m = geo.userData._loftMorph;
  const pos = geo.attributes.position.array;
  for (let i = 0; i < pos.length; i += 1) pos[i] = m.base[i] + m.disp[i] * loft;
  geo.attributes.position.needsUpdate = true;
  geo.computeVertexNormals();
  geo.computeBoundingSphere();
  geo.computeBoundingBox();
}

// A ring curve along the face cut or the back edge, pushed `lift` out.
function edgeCurve(T, params, which, egg, lift) {
  const pts = [];
  const p = { x: 0, y: 0, z: 0 };
  for (let i = 0; i < 48; i += 1) {
    const lon = (i / 48) * 2 * PI;
    const phi = which === 'cut' ? evalPlushHoodCutPhi(params, lon) + 0.01 : backEdgePhi(params, lon, egg) - 0.01;
    earSurface(params, lon, phi, which === 'cut' ? 0 : 1, 1, egg, p);
    const l = Math.hypot(p.x, p.y, p.z) || 1;
    pts.push(new T.Vector3(p.x + (p.x / l) * lift, p.y + (p.y / l) * lift, p.z + (p.z / l) * lift));
  }
  return new T.CatmullRomCurve3(pts, true);
}

function surfacePoint(T, params, lon, phi, p, egg) {
  const out = { x: 0, y: 0, z: 0 };
  earSurface(params, lon, phi, p, 1, egg, out);
  return new T.Vector3(out.x, out.y, out.z);
}

function buildUniversalEarOutHood(h, hoodParams, styleKey = 'fish', animators = null) {
  const T = h.THREE;
  const key = Object.prototype.hasOwnProperty.call(EAR_STYLES, styleKey) ? styleKey : 'fish';
  const C = EAR_STYLES[key];
  const egg = key === 'fried_egg';
  const params = { ...hoodParams, chinFwdPad: hoodParams.chinExtraFwd };
  const s = num(params.scale, 1);
  const root = new T.Group();
  root.name = `earOutHood_${key}`;
  root.userData.isEarOutHood = true;
  const pivot = new T.Group();
  pivot.position.set(0, num(params.offsetY), num(params.offsetZ));
  root.add(pivot);
  const shellMat = createPlushFabricMaterial(C.shell, { shadeAmt: 0.42, grazingAmt: 0.3 });
  const lightMats = [];
  const darkMats = [];
  const geo = bandGeometry(T, params, egg);
  morph(geo, 1);
  const shell = new T.Mesh(geo, shellMat);
  shell.name = 'earOutHoodShell';
  shell.renderOrder = 4;
  const cutFn = (lon) => evalPlushHoodCutPhi(params, lon);
  const ao = new T.Mesh(createFaceContactAORibbonGeo(params, cutFn, { widthPhi: 0.11 }), createFaceContactAOMaterial('#3c2b22', 0.21));
  ao.renderOrder = 4.6;
  pivot.add(shell, ao);
  const deco = new T.Group();
  pivot.add(deco);
  const light = (hex) => { const m = flatMat(hex); m.userData.earTint = 'light'; m.userData.baseHex = hex; lightMats.push(m); return m; };
  const dark = (hex) => { const m = flatMat(hex); m.userData.earTint = 'dark'; m.userData.baseHex = hex; darkMats.push(m); return m; };
  const anim = [];
  if (egg) {
    const crisp = flatMat(C.crisp);
    h.tube(deco, edgeCurve(T, params, 'back', true, 0.01), 0.026 * s, crisp, rimMat('#9a6a28'), 96, 8, true, 0.01);
    const yolk = surfacePoint(T, params, PI / 2, 0.95, 0.5, true);
    const dome = h.ball(flatMat(C.yolk), 0.2 * s, 0.08 * s, 0.18 * s, 6);
    dome.position.copy(yolk).multiplyScalar(1.02);
    dome.lookAt(yolk.clone().multiplyScalar(2));
    const shine = h.ball(flatMat(C.crisp3), 0.06 * s, 0.02 * s, 0.05 * s, 7);
    shine.position.copy(yolk).multiplyScalar(1.06).add(new T.Vector3(-0.05, 0.02, 0.02));
    deco.add(dome, shine);
  } else {
    const trimMat = light(key === 'fish' ? C.trim : C.belly);
    h.tube(deco, edgeCurve(T, params, 'back', false, 0.012), 0.024 * s, trimMat, null, 96, 8, true);
    h.tube(deco, edgeCurve(T, params, 'cut', false, 0.012), 0.022 * s, light(C.belly), null, 96, 8, true);
    const fin = new T.Mesh(new T.ConeGeometry(0.09 * s, 0.2 * s, 4), dark(C.dark));
    fin.position.copy(surfacePoint(T, params, PI / 2, 1.7, 0.8, false)).add(new T.Vector3(0, 0.08 * s, 0));
    fin.scale.set(0.35, 1, 1.2);
    fin.rotation.x = -0.35;
    fin.renderOrder = 6;
    deco.add(fin);
    if (key === 'fish') {
      const headSide = surfacePoint(T, params, PI, 1.25, 0.5, false);
      const lips = h.ball(flatMat(C.blush), 0.05 * s, 0.035 * s, 0.04 * s, 7);
      lips.position.copy(headSide).add(new T.Vector3(-0.02, -0.08, 0.14));
      const eyeWhite = h.ball(flatMat(C.eye), 0.05 * s, 0.05 * s, 0.02 * s, 7);
      eyeWhite.position.copy(headSide).add(new T.Vector3(-0.02, 0.06, 0.06));
      eyeWhite.lookAt(eyeWhite.position.clone().add(new T.Vector3(-1, 0, 0.3)));
      const pupil = h.ball(flatMat(C.pupil), 0.025 * s, 0.025 * s, 0.012 * s, 8);
      pupil.position.copy(eyeWhite.position).add(new T.Vector3(-0.02, 0, 0.005));
      deco.add(lips, eyeWhite, pupil);
      const tailRoot = new T.Group();
      tailRoot.position.copy(surfacePoint(T, params, 0, 1.5, 0.7, false));
      for (const dy of [-1, 1]) {
        const lobe = h.ball(dark(C.dark), 0.04 * s, 0.1 * s, 0.12 * s, 6);
        lobe.position.set(0.08 * s, dy * 0.07 * s, -0.02 * s);
        lobe.rotation.x = dy * 0.5;
        tailRoot.add(lobe);
      }
      deco.add(tailRoot);
      anim.push((now) => { tailRoot.rotation.y = -0.16 + 0.14 * Math.sin(0.0044 * now); });
    } else {
      const toothGeo = new T.ConeGeometry(0.022 * s, 0.05 * s, 4);
      const teeth = flatMat(C.teeth);
      for (let i = 0; i < 10; i += 1) {
        const top = i < 5;
        const lon = top ? PI / 2 + (i - 2) * 0.3 : -PI / 2 + (i - 7) * 0.3;
        const phi = evalPlushHoodCutPhi(params, lon) + 0.005;
        const p = surfacePoint(T, params, lon, phi, 0, false);
        const t = new T.Mesh(toothGeo, teeth);
        t.position.copy(p);
        t.lookAt(0, 0, 0);
        t.rotateX(top ? PI / 2 : -PI / 2);
        t.renderOrder = 8;
        deco.add(t);
      }
      for (const side of [-1, 1]) {
        const e = h.ball(flatMat(C.pupil), 0.03 * s, 0.034 * s, 0.015 * s, 8);
        e.position.copy(surfacePoint(T, params, PI / 2 + side * 0.5, 0.95, 0.3, false)).multiplyScalar(1.01);
        const hi = h.ball(flatMat('#ffffff'), 0.01 * s, 0.01 * s, 0.005 * s, 9);
        hi.position.copy(e.position).add(new T.Vector3(-0.01, 0.012, 0.02));
        const blush = h.ball(flatMat(C.blush), 0.04 * s, 0.022 * s, 0.008 * s, 8);
        blush.position.copy(surfacePoint(T, params, side > 0 ? 0.3 : PI - 0.3, 0.95, 0.2, false)).multiplyScalar(1.02);
        deco.add(e, hi, blush);
      }
      const fins = [-1, 1].map((side) => {
        const f = new T.Group();
        f.position.copy(surfacePoint(T, params, side > 0 ? -0.35 : PI + 0.35, 1.45, 0.6, false));
        const m = h.ball(dark(C.dark), 0.03 * s, 0.12 * s, 0.08 * s, 6);
        m.rotation.z = side * 0.8;
        f.add(m);
        deco.add(f);
        return { f, side };
      });
      const tail = new T.Group();
      tail.position.copy(surfacePoint(T, params, PI / 2, 2.3, 0.9, false));
      const t1 = h.ball(dark(C.dark), 0.04 * s, 0.14 * s, 0.08 * s, 6);
      t1.rotation.x = 0.6;
      tail.add(t1);
      deco.add(tail);
      anim.push((now) => {
        tail.rotation.y = -0.34 + 0.12 * Math.sin(0.0038 * now);
        for (const { f, side } of fins) f.rotation.z = side * 0.075 * Math.sin(0.0038 * now + 0.8);
      });
    }
  }
  for (const a of anim) if (Array.isArray(animators)) animators.push(a);
  const state = { userScale: 1, boxTuck: 0, neckTuck: 0, nod: 0, loftFactor: 1, shellMul: 1 };
  const curve = params.scaleCurve;
  const apply = () => {
    const st = hoodScaleState(curve, state.userScale, state.boxTuck, { loftMin: 0.5, loftMid: 1, loftMax: 1.52, tuckMin: 0.32, tuckScale: 0.6 });
    if (Math.abs(st.loftFactor - state.loftFactor) > 1e-4) { morph(geo, st.loftFactor); state.loftFactor = st.loftFactor; }
    state.shellMul = st.shellMul;
    pivot.scale.setScalar(st.shellMul);
    const tuck = state.neckTuck;
    pivot.position.set(0, num(params.offsetY) + (0.008 + 0.006 * state.nod) * tuck * s, num(params.offsetZ) + 0.032 * state.nod * tuck * s);
    root.userData._plushScaleState = { shellMul: st.shellMul, loftFactor: state.loftFactor, featMul: st.featMul, boxTuck: state.boxTuck, neckTuck: tuck, neckNod: state.nod };
  };
  apply();
  const last = { active: -1, nod: 0 };
  Object.assign(root.userData, {
    applyCustomScale: (v) => { state.userScale = clamp(num(v, 1), 0.7, 1.3); apply(); },
    setBoxTuck: (v) => { state.boxTuck = clamp(num(v), 0, 1); apply(); },
    setNeckTuck: (v) => { state.neckTuck = v ? 1 : 0; apply(); },
    setNeckMotionClearance: (c) => {
      if (!c) return;
      const active = c.active ? 1 : 0;
      const nod = clamp(num(c.nod) / 0.28, 0, 1);
      if (Math.abs(active - last.active) < 1e-4 && Math.abs(nod - last.nod) < 1e-4) return;
      last.active = active;
      last.nod = nod;
      state.neckTuck = active;
      state.nod = nod;
      apply();
    },
    onApplyCustomTint: (hex) => {
      const custom = hex !== 'default';
      const c = custom ? pickHex(hex, C.shell) : C.shell;
      updatePlushFabricMaterial(shellMat, c);
      for (const m of lightMats) m.color.set(custom ? mixHexColors(c, '#ffffff', 0.24) : m.userData.baseHex);
      for (const m of darkMats) m.color.set(custom ? mixHexColors(c, '#0c0b0a', 0.22) : m.userData.baseHex);
    },
  });
  return root;
}

export { EAR_STYLES, buildUniversalEarOutHood, backEdgePhi, earSurface };
