// The universal head and face items, placed by the species' head anchor row: star clip, shades, round
// glasses, beret, halo, heart arrow, butterfly, floral wreath, mouth rose, ocean goggles and coral crown,
// chef toque and the rhythm visor; and the cat's clown face.
import { flatMat, rimMat, createProceduralClothMaterial, addLatheMesh, createWingFlapState, stepWingFlapPhysics } from '../../shop3DCommon.js?v=1';
import { bindHeadDangle, sparkleGeometry } from '../dangleKit.js?v=1';
import { addCrownBand } from '../shapeKit.js?v=1';
import { stepDt, createHeadDangleState, stepHeadDanglePhysics, extractParentOrthonormalFrame, applyRigidOrthonormalCompensation, createParentFrame } from '../rigidFrame.js?v=1';
import { hexToRgb, rgbToHex, hexLuminance, pickHex } from '../../colorUtils.js?v=5';

const PI = Math.PI;
const clamp = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);
const fin = (v, f = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : f);

function placeOnAnchor(node, a) {
  node.position.set(a.p[0], a.p[1], a.p[2]);
  node.rotation.set(a.r[0], a.r[1], a.r[2]);
  node.scale.setScalar(a.s);
  return node;
}

function namedGroup(T, name) {
  const g = new T.Group();
  g.name = name;
  return g;
}

// --- Star clip ---
function buildStarClip(h, anchor, animators) {
  const T = h.THREE;
  const group = namedGroup(T, 'starClip');
  const pivot = placeOnAnchor(new T.Group(), anchor);
  const out = new T.Vector3(anchor.p[0], anchor.p[1], anchor.p[2]).normalize();
  pivot.position.addScaledVector(out, 0.05 * anchor.s);
  pivot.position.y += 0.044 * anchor.s;
  const metal = createProceduralClothMaterial('brushed_metal', '#f6c344', { tintRole: 'primary', repeatX: 1, repeatY: 1 });
  const light = flatMat('#fff3be', { tintRole: 'light' });
  const rim = rimMat('#7a5a14', true);
  const star = new T.Mesh(h.makeStarGeo(0.17, 0.075, 0.06), metal);
  star.renderOrder = 6;
  const starRim = new T.Mesh(h.makeStarGeo(0.195, 0.095, 0.07), rim);
  starRim.renderOrder = 5;
  const glint = new T.Mesh(h.makeStarGeo(0.06, 0.025, 0.02), light);
  glint.position.set(-0.035, 0.04, 0.035);
  glint.renderOrder = 7;
  const clip = new T.Mesh(new T.BoxGeometry(0.2, 0.035, 0.03), flatMat('#3a3530'));
  clip.position.set(0, -0.02, -0.045);
  pivot.add(starRim, star, glint, clip);
  group.add(pivot);
  bindHeadDangle(group, pivot, animators, { kZ: 84, cZ: 5.6, kX: 78, cX: 6, gain: 0.55, maxZ: 0.18, maxX: 0.1, gravGain: 0.15, idleAmpZ: 0.045, idleAmpX: 0.01, idleFreq: 2.8 });
  return group;
}

// --- Glasses ---
function lensPose(node, shades, side) {
  node.position.set(side * shades.x, shades.y, shades.z);
  node.rotation.y = side * shades.yaw;
}

function addTemples(h, group, shades, lensR, mat, radius = 0.016) {
  const T = h.THREE;
  for (const side of [-1, 1]) {
    const a = new T.Vector3(side * (shades.x + lensR * Math.cos(shades.yaw) * 0.98), shades.y + 0.02, shades.z - lensR * Math.sin(shades.yaw));
    const b = new T.Vector3(side * shades.templeX, shades.y + 0.04, (shades.z + shades.templeEndZ) * 0.5);
    const c = new T.Vector3(side * shades.templeX * 0.96, shades.y + 0.01, shades.templeEndZ);
    h.tube(group, new T.CatmullRomCurve3([a, b, c]), radius, mat, null, 16, 6);
  }
  const bridge = new T.QuadraticBezierCurve3(
    new T.Vector3(-(shades.x - shades.lensR * 0.82), shades.y + 0.03, shades.z + 0.01),
    new T.Vector3(0, shades.bridgeY + 0.035, shades.bridgeZ),
    new T.Vector3(shades.x - shades.lensR * 0.82, shades.y + 0.03, shades.z + 0.01),
  );
  h.tube(group, bridge, radius * 1.1, mat, null, 12, 6);
}

function buildCoolShades(h, shades) {
  const T = h.THREE;
  const group = namedGroup(T, 'coolShades');
  const frame = flatMat('#101013', { tintRole: 'primary' });
  const rim = rimMat('#524e49', true);
  const lens = flatMat('#050507');
  const glint = flatMat('#3c3a40');
  const lensShape = new T.Shape();
  const r = shades.lensR;
  lensShape.absellipse(0, 0, r * 1.08, r * 0.8, 0, PI * 2, false, 0);
  const lensGeo = new T.ExtrudeGeometry(lensShape, { depth: 0.022, bevelEnabled: false, curveSegments: 24 });
  lensGeo.translate(0, 0, -0.011);
  const frameShape = new T.Shape();
  frameShape.absellipse(0, 0, r * 1.2, r * 0.92, 0, PI * 2, false, 0);
  const frameGeo = new T.ExtrudeGeometry(frameShape, { depth: 0.03, bevelEnabled: false, curveSegments: 24 });
  frameGeo.translate(0, 0, -0.018);
  for (const side of [-1, 1]) {
    const holder = new T.Group();
    lensPose(holder, shades, side);
    const fr = new T.Mesh(frameGeo, frame);
    fr.renderOrder = 5;
    const frRim = new T.Mesh(frameGeo, rim);
    frRim.scale.set(1.07, 1.09, 1.3);
    frRim.renderOrder = 4;
    const ln = new T.Mesh(lensGeo, lens);
    ln.position.z = 0.012;
    ln.renderOrder = 6;
    const shine = new T.Mesh(new T.PlaneGeometry(r * 0.5, r * 0.14), glint);
    shine.position.set(-r * 0.3, r * 0.38, 0.026);
    shine.rotation.z = 0.5;
    shine.renderOrder = 7;
    holder.add(frRim, fr, ln, shine);
    group.add(holder);
  }
  addTemples(h, group, shades, r * 1.18, frame, 0.018);
  return group;
}

function buildRoundGlasses(h, shades) {
  const T = h.THREE;
  const group = namedGroup(T, 'roundGlasses');
  const metal = createProceduralClothMaterial('brushed_metal', '#c89b4b', { tintRole: 'primary', repeatX: 1, repeatY: 1 });
  const outline = rimMat('#4f3814', true);
  const glass = flatMat('#fffdf8', { transparent: true, opacity: 0.22, depthWrite: false });
  const r = shades.lensR * 0.92;
  for (const side of [-1, 1]) {
    const holder = new T.Group();
    lensPose(holder, shades, side);
    const ring = new T.Mesh(new T.TorusGeometry(r, 0.022, 8, 40), metal);
    ring.renderOrder = 6;
    const ringRim = new T.Mesh(new T.TorusGeometry(r, 0.034, 8, 40), outline);
    ringRim.renderOrder = 5;
    const pane = new T.Mesh(new T.CircleGeometry(r, 32), glass);
    pane.renderOrder = 7;
    holder.add(ringRim, ring, pane);
    group.add(holder);
  }
  addTemples(h, group, shades, r, metal, 0.014);
  return group;
}

// --- Beret ---
function buildPainterBeret(h, anchor, animators) {
  const T = h.THREE;
  const group = namedGroup(T, 'painterBeret');
  const pivot = placeOnAnchor(new T.Group(), anchor);
  const tweed = createProceduralClothMaterial('tweed', '#c44d46', { tintRole: 'primary' });
  const shade = createProceduralClothMaterial('linen', '#96342f', { tintRole: 'shade' });
  const rim = rimMat('#4a1714', true);
  const crown = [[0.001, 0.2], [0.16, 0.19], [0.32, 0.155], [0.43, 0.1], [0.46, 0.05], [0.42, 0.015], [0.33, 0]];
  const body = addLatheMesh(pivot, crown, tweed, { segments: 40, outline: rim, outlineScale: 1.045 });
  body.scale.set(1, 0.9, 0.94);
  body.userData.outline.scale.set(1.045, 0.94, 0.98);
  const band = new T.Mesh(new T.TorusGeometry(0.33, 0.032, 8, 40), shade);
  band.rotation.x = PI / 2;
  band.position.y = 0.01;
  band.renderOrder = 6;
  const stalk = new T.Mesh(new T.CylinderGeometry(0.018, 0.026, 0.07, 10), shade);
  stalk.position.y = 0.205;
  stalk.renderOrder = 6;
  pivot.add(band, stalk);
  group.add(pivot);
  bindHeadDangle(group, pivot, animators, { kZ: 94, cZ: 7, kX: 83, cX: 7, gain: 0.56, maxZ: 0.15, maxX: 0.1, gravGain: 0.1 });
  return group;
}

// --- Halo (the family's telling member) ---
function buildAngelHalo(h, anchor, animators) {
  const T = h.THREE;
  const group = namedGroup(T, 'angelHalo');
  const a = anchor;
  const r = fin(a.radius, 0.36);
  const tube = fin(a.tubeR, 0.044);
  const tiltX = Number.isFinite(a.tiltX) ? a.tiltX : 0.08;
  const ringMat = createProceduralClothMaterial('brushed_metal', '#f7ca52', { tintRole: 'primary', repeatX: 4, repeatY: 1 });
  const glowMat = flatMat('#fff6d1', { tintRole: 'light', transparent: true, opacity: 0.88 });
  const outline = rimMat('#7a5414', true);
  const pivot = new T.Group();
  pivot.name = 'haloPivot';
  pivot.position.set(0, a.y, 0.02);
  pivot.rotation.x = tiltX;
  const flat = (m) => { m.rotation.x = PI / 2; return m; };
  const rimRing = flat(new T.Mesh(new T.TorusGeometry(r, tube + 0.012, 10, 48), outline));
  rimRing.renderOrder = 4;
  const ring = flat(new T.Mesh(new T.TorusGeometry(r, tube, 10, 48), ringMat));
  ring.renderOrder = 5;
  const glow = flat(new T.Mesh(new T.TorusGeometry(r, 0.42 * tube, 8, 48), glowMat));
  glow.position.y = 0.56 * tube;
  glow.renderOrder = 6;
  pivot.add(rimRing, ring, glow);
  const starGeo = sparkleGeometry(T, 0.16 * r, 0.055 * r);
  const sparkles = [];
  for (let k = 0; k < 4; k += 1) {
    const s = k % 2 === 0 ? new T.Mesh(starGeo, glowMat) : h.ball(glowMat, 0.05 * r);
    s.renderOrder = 7;
    pivot.add(s);
    sparkles.push(s);
  }
  group.add(pivot);
  group.userData.rigidPendantNodes = [pivot];
  const dangle = createHeadDangleState();
  const frame = createParentFrame();
  const dOpts = { kZ: 46, cZ: 5.4, kX: 46, cX: 5.6, gain: 0.5, maxZ: 0.18, maxX: 0.12, gravGain: 0.45, idleAmpZ: 0.032, idleAmpX: 0.012, idleFreq: 2, worldGravRollZ: undefined, worldGravPitchX: undefined };
  const st = { phase: 0, hover: 0, hoverV: 0 };
  const place = (excited, awake) => {
    pivot.position.y = a.y + st.hover;
    glowMat.opacity = clamp(0.68 + 0.25 * excited + 0.08 * Math.sin(st.phase) * awake, 0, 1);
    for (let k = 0; k < 4; k += 1) {
      const ang = st.phase + (k * PI) / 2;
      const sp = sparkles[k];
      sp.position.set(Math.cos(ang) * 0.73 * r, 0.03 * Math.sin(1.6 * ang), Math.sin(ang) * 0.73 * r);
      const sc = 0.72 + 0.45 * Math.abs(Math.sin(1.6 * st.phase + (k * PI) / 2));
      if (k % 2 === 0) { sp.scale.setScalar(sc); sp.rotation.set(-PI / 2 - tiltX, 0, ang * 2); } else sp.scale.setScalar(0.05 * r * sc);
    }
  };
  place(0, 1);
  const step = (now, ctx) => {
    const c = ctx || {};
    const dt = stepDt(c);
    const awake = 1 - clamp(fin(c.sleepBlend), 0, 1);
    const excited = clamp(fin(c.excitedBlend), 0, 1);
    if (!c.reduceMotion) st.phase += dt * (2.4 + 1.7 * excited * awake) * (0.2 + 0.8 * awake);
    const target = c.reduceMotion ? 0 : 0.02 * Math.sin(st.phase) * awake + 0.062 * excited * awake;
    st.hoverV += ((target - st.hover) * 52 - st.hoverV * 9) * dt;
    st.hover += st.hoverV * dt;
    if (c.reduceMotion) { st.hover = 0; st.hoverV = 0; }
    const f = pivot.parent ? extractParentOrthonormalFrame(pivot.parent, frame) : null;
    dOpts.worldGravRollZ = f ? f.worldGravRollZ : undefined;
    dOpts.worldGravPitchX = f ? f.worldGravPitchX : undefined;
    stepHeadDanglePhysics(dangle, now, c, dOpts);
    place(c.reduceMotion ? 0 : excited, awake);
    pivot.rotation.set(tiltX + 0.5 * dangle.rotX, 0, dangle.rotZ);
    applyRigidOrthonormalCompensation(pivot, { precomputedFrame: f });
  };
  step.poseDriven = true;
  if (Array.isArray(animators)) animators.push(step);
  return group;
}

// --- Heart arrow ---
function heartShape(T, w = 0.1) {
  const s = new T.Shape();
  s.moveTo(0, -w);
  s.bezierCurveTo(w * 1.3, -w * 0.2, w * 0.9, w * 0.9, 0, w * 0.35);
  s.bezierCurveTo(-w * 0.9, w * 0.9, -w * 1.3, -w * 0.2, 0, -w);
  return s;
}

function buildUniversalHeartArrow(h, anchor, animators) {
  const T = h.THREE;
  const group = namedGroup(T, 'heartArrow');
  const pivot = placeOnAnchor(new T.Group(), anchor);
  pivot.scale.setScalar(1);
  const s = anchor.s;
  const span = fin(anchor.halfSpan, 0.86) * s;
  const metal = createProceduralClothMaterial('brushed_metal', '#ef4668', { tintRole: 'primary', repeatX: 2, repeatY: 1 });
  const light = flatMat('#ff94ab', { tintRole: 'light' });
  const rim = rimMat('#6a1426', true);
  const shaft = new T.Mesh(new T.CylinderGeometry(0.024 * s, 0.024 * s, 2 * span, 10), metal);
  shaft.rotation.z = PI / 2;
  shaft.renderOrder = 5;
  const shaftRim = new T.Mesh(new T.CylinderGeometry(0.036 * s, 0.036 * s, 2 * span, 10), rim);
  shaftRim.rotation.z = PI / 2;
  shaftRim.renderOrder = 4;
  pivot.add(shaftRim, shaft);
  const tipEnd = new T.Group();
  tipEnd.position.x = span;
  const heartGeo = new T.ExtrudeGeometry(heartShape(T, 0.11 * s), { depth: 0.045 * s, bevelEnabled: false });
  heartGeo.translate(0, 0, -0.0225 * s);
  const heart = new T.Mesh(heartGeo, metal);
  heart.rotation.z = -PI / 2;
  heart.position.x = 0.09 * s;
  heart.renderOrder = 6;
  const heartRim = new T.Mesh(heartGeo, rim);
  heartRim.rotation.z = -PI / 2;
  heartRim.position.x = 0.09 * s;
  heartRim.scale.setScalar(1.16);
  heartRim.renderOrder = 5;
  tipEnd.add(heartRim, heart);
  const tailEnd = new T.Group();
  tailEnd.position.x = -span;
  const featherShape = new T.Shape();
  featherShape.moveTo(0, 0);
  featherShape.quadraticCurveTo(-0.06 * s, 0.07 * s, -0.16 * s, 0.08 * s);
  featherShape.lineTo(-0.12 * s, 0);
  featherShape.lineTo(-0.16 * s, -0.08 * s);
  featherShape.quadraticCurveTo(-0.06 * s, -0.07 * s, 0, 0);
  const featherGeo = new T.ShapeGeometry(featherShape);
  for (const rot of [0, PI / 2]) {
    const fe = new T.Mesh(featherGeo, light);
    fe.material.side = T.DoubleSide;
    fe.rotation.x = rot;
    fe.renderOrder = 6;
    tailEnd.add(fe);
  }
  pivot.add(tipEnd, tailEnd);
  const glow = flatMat('#fff0f4', { transparent: true, opacity: 0.9 });
  const spGeo = sparkleGeometry(T, 0.05 * s, 0.016 * s);
  const sparks = [0, 1].map(() => {
    const m = new T.Mesh(spGeo, glow);
    m.renderOrder = 7;
    pivot.add(m);
    return m;
  });
  group.add(pivot);
  let phase = 0;
  bindHeadDangle(group, pivot, animators, {
    kZ: 104, cZ: 8, kX: 95, cX: 8, gain: 0.55, maxZ: 0.12, maxX: 0.08, gravGain: 0.08, idleAmpZ: 0.014,
    onStep: (d, now, ctx) => {
      tipEnd.rotation.z = -0.27 * d.rotZ;
      tailEnd.rotation.z = -0.38 * d.rotZ;
      const c = ctx || {};
      if (!c.reduceMotion) phase += stepDt(c) * 4.2 * (1 - 0.85 * clamp(fin(c.sleepBlend), 0, 1));
      for (let k = 0; k < 2; k += 1) {
        const ang = phase + k * PI;
        sparks[k].position.set(Math.cos(ang) * span * 0.6, 0.12 * s + Math.sin(ang) * 0.08 * s, Math.sin(ang) * 0.14 * s);
        sparks[k].rotation.z = ang;
      }
    },
  });
  return group;
}

// --- Sparkling butterfly ---
function butterflyWingGeo(T, upper) {
  const s = new T.Shape();
  if (upper) {
    s.moveTo(0, 0);
    s.bezierCurveTo(0.06, 0.16, 0.24, 0.2, 0.27, 0.09);
    s.bezierCurveTo(0.29, 0.02, 0.18, -0.02, 0, 0);
  } else {
    s.moveTo(0, 0);
    s.bezierCurveTo(0.16, -0.02, 0.22, -0.12, 0.16, -0.18);
    s.bezierCurveTo(0.1, -0.22, 0.02, -0.12, 0, 0);
  }
  return new T.ShapeGeometry(s, 12);
}

function makeButterfly(h, wingMat, veinMat, bodyMat, size) {
  const T = h.THREE;
  const root = new T.Group();
  const wings = [];
  const up = butterflyWingGeo(T, true);
  const low = butterflyWingGeo(T, false);
  for (const side of [-1, 1]) {
    const hinge = new T.Group();
    hinge.scale.set(side * size, size, size);
    for (const geo of [up, low]) {
      const w = new T.Mesh(geo, wingMat);
      w.renderOrder = 8;
      hinge.add(w);
      const v = new T.Mesh(geo, veinMat);
      v.scale.setScalar(0.55);
      v.position.z = 0.002;
      v.renderOrder = 9;
      hinge.add(v);
    }
    root.add(hinge);
    wings.push({ hinge, side });
  }
  const body = h.ball(bodyMat, 0.022 * size / 0.9, 0.1 * size, 0.022 * size / 0.9, 9);
  body.rotation.z = 0.2;
  root.add(body);
  return { root, wings };
}

function buildUniversalSparklingButterfly(h, anchor, animators, headR = [0.88, 0.68, 0.72]) {
  const T = h.THREE;
  const group = namedGroup(T, 'sparklingButterfly');
  const pivot = placeOnAnchor(new T.Group(), anchor);
  if (anchor.surfaceCenter && anchor.surfaceRadii) {
    // Perched on the eye bump: the anchor's direction from the bump's centre, on its surface.
    const [cx, cy, cz] = anchor.surfaceCenter;
    const [sx, sy, sz] = anchor.surfaceRadii;
    const d = new T.Vector3(anchor.p[0] - cx, anchor.p[1] - cy, anchor.p[2] - cz).normalize();
    pivot.position.set(cx + d.x * sx, cy + d.y * sy, cz + d.z * sz);
  } else if (Array.isArray(headR)) {
    pivot.scale.multiplyScalar(Math.min(1.1, Math.max(0.9, headR[0] / 0.88)));
  }
  const wingMat = flatMat('#8ee2ff', { tintRole: 'primary', doubleSide: true, transparent: true, opacity: 0.68, depthWrite: false });
  const veinMat = flatMat('#e6f9ff', { tintRole: 'light', doubleSide: true, transparent: true, opacity: 0.55, depthWrite: false });
  const bodyMat = flatMat('#3b4d7a');
  const main = makeButterfly(h, wingMat, veinMat, bodyMat, 0.9);
  pivot.add(main.root);
  const buddyPivot = new T.Group();
  buddyPivot.position.set(0.24, 0.16, 0.06);
  const buddy = makeButterfly(h, wingMat, veinMat, bodyMat, 0.45);
  buddyPivot.add(buddy.root);
  pivot.add(buddyPivot);
  const dustMat = flatMat('#ffffff', { transparent: true, opacity: 0.8, depthWrite: false });
  const dustGeo = sparkleGeometry(T, 0.028, 0.009);
  const dust = [0, 1, 2, 3, 4].map(() => {
    const m = new T.Mesh(dustGeo, dustMat.clone());
    m.renderOrder = 10;
    pivot.add(m);
    return m;
  });
  group.add(pivot);
  const flap = createWingFlapState();
  const flapOpts = { baseFreq: 3.4, activeFreq: 7, maxAmp: 0.5, baseAmp: 0.28, sleepTuckY: 0.3 };
  const stepWings = (now, ctx) => {
    stepWingFlapPhysics(flap, now, ctx, flapOpts);
    const open = 0.35 + flap.flapY * 1.4;
    for (const w of main.wings) w.hinge.rotation.y = w.side * open;
    for (const w of buddy.wings) w.hinge.rotation.y = w.side * (0.35 + Math.sin(flap.phase * 1.3 + 1) * flap.amp * 1.6);
  };
  stepWings.poseDriven = true;
  let t0 = 0;
  const idle = (now, ctx) => {
    const c = ctx || {};
    t0 += stepDt(c) * (1 - 0.8 * clamp(fin(c.sleepBlend), 0, 1));
    buddyPivot.position.set(0.24 + 0.05 * Math.sin(t0 * 1.7), 0.16 + 0.04 * Math.sin(t0 * 2.3), 0.06 + 0.03 * Math.cos(t0 * 1.3));
    for (let i = 0; i < dust.length; i += 1) {
      const cyc = (t0 * 0.45 + i / dust.length) % 1;
      dust[i].position.set(0.12 * Math.sin(i * 2.1 + cyc * 3), -0.05 + cyc * 0.34, 0.05 * Math.cos(i * 1.7));
      dust[i].material.opacity = 0.85 * Math.sin(PI * cyc);
      dust[i].rotation.z = cyc * 4;
    }
  };
  if (Array.isArray(animators)) animators.push(stepWings, idle);
  idle(0, { dt: 0.016 });
  bindHeadDangle(group, pivot, animators, { kZ: 64, cZ: 5, kX: 60, cX: 5.4, gain: 0.72, maxZ: 0.24, maxX: 0.16, gravGain: 0.22, idleAmpZ: 0.03, idleAmpX: 0.015, idleFreq: 3 });
  return group;
}

// --- Floral wreath ---
function buildUniversalFloralWreath(h, profile, animators, headR = null) {
  const T = h.THREE;
  const group = namedGroup(T, 'floralWreath');
  const [rx, ry, rz] = profile.fleeceR || headR || profile.headR;
  const vine = flatMat('#3f8f6b');
  const ringPts = [];
  const n = 40;
  for (let k = 0; k < n; k += 1) {
    const th = (k / n) * 2 * PI;
    const c = Math.cos(th);
    const y = profile.ySide + (profile.yFront - profile.ySide) * Math.max(0, c) + (profile.yBack - profile.ySide) * Math.max(0, -c);
    const rr = Math.sqrt(Math.max(0.02, 1 - (y / ry) ** 2));
    const x = Math.sin(th) * (rx * rr * profile.ringExpand + profile.pad);
    const z = c * (rz * rr * profile.ringExpand + profile.pad);
    ringPts.push(new T.Vector3(x, y, z));
  }
  const curve = new T.CatmullRomCurve3(ringPts, true, 'centripetal');
  h.tube(group, curve, 0.022, vine, rimMat('#1f4d3a'), 80, 8, true, 0.012);
  const sc = profile.scale;
  const gardenia = flatMat('#fff6de', { tintRole: 'primary', doubleSide: true });
  const gardeniaRim = rimMat('#b49a6a', true);
  const lavA = flatMat('#d0ceff', { doubleSide: true });
  const lavB = flatMat('#b8d0ff', { doubleSide: true });
  const starWhite = flatMat('#ffffff', { doubleSide: true });
  const leafMint = flatMat('#58be9b', { doubleSide: true });
  const leafCloth = createProceduralClothMaterial('botanical', '#84dfbe', { doubleSide: true, veinHex: '#c9f4e2', veinCount: 3, repeatX: 1, repeatY: 1, tintRole: 'none' });
  const gold = flatMat('#f2cd52');
  const gold2 = flatMat('#e3b12c');
  const petal = new T.Shape();
  petal.moveTo(0, 0);
  petal.bezierCurveTo(0.05, 0.03, 0.05, 0.1, 0, 0.13);
  petal.bezierCurveTo(-0.05, 0.1, -0.05, 0.03, 0, 0);
  const petalGeo = new T.ShapeGeometry(petal, 8);
  const leafShape = new T.Shape();
  leafShape.moveTo(0, 0);
  leafShape.quadraticCurveTo(0.05, 0.07, 0, 0.16);
  leafShape.quadraticCurveTo(-0.05, 0.07, 0, 0);
  const leafGeo = new T.ShapeGeometry(leafShape, 8);
  const flower = (mat, petals, size, rim) => {
    const f = new T.Group();
    for (let i = 0; i < petals; i += 1) {
      const p = new T.Mesh(petalGeo, mat);
      p.rotation.z = (i / petals) * 2 * PI;
      p.scale.setScalar(size);
      p.renderOrder = 7;
      f.add(p);
      if (rim) {
        const pr = new T.Mesh(petalGeo, rim);
        pr.rotation.z = p.rotation.z;
        pr.scale.setScalar(size * 1.12);
        pr.position.z = -0.004;
        pr.renderOrder = 6;
        f.add(pr);
      }
    }
    const centre = h.ball(gold, 0.03 * size / 0.9, 0.03 * size / 0.9, 0.018, 8);
    centre.position.z = 0.01;
    f.add(centre);
    return f;
  };
  const place = (obj, u, lift = 0.02) => {
    const p = curve.getPointAt(u % 1);
    const out = new T.Vector3(p.x / (rx * rx), p.y / (ry * ry) * 0.6, p.z / (rz * rz)).normalize();
    obj.position.copy(p).addScaledVector(out, lift);
    obj.lookAt(obj.position.clone().add(out));
    group.add(obj);
    return obj;
  };
  const plan = [
    [0, gardenia, 7, 1.15], [0.07, lavA, 5, 0.62], [-0.07, lavB, 5, 0.62], [0.17, gardenia, 7, 0.9], [-0.17, gardenia, 7, 0.9],
    [0.26, starWhite, 5, 0.5], [-0.26, starWhite, 5, 0.5], [0.34, lavA, 5, 0.6], [-0.34, lavB, 5, 0.6], [0.5, gardenia, 6, 0.7],
    [0.42, starWhite, 5, 0.45], [-0.42, starWhite, 5, 0.45],
  ];
  for (const [u, mat, petals, size] of plan) place(flower(mat, petals, size * sc, mat === gardenia ? gardeniaRim : null), (u + 1) % 1, 0.03);
  for (let i = 0; i < 14; i += 1) {
    const leaf = new T.Mesh(leafGeo, i % 2 ? leafMint : leafCloth);
    leaf.scale.setScalar(0.8 * sc);
    leaf.renderOrder = 6;
    const holder = new T.Group();
    holder.add(leaf);
    leaf.rotation.z = (i % 2 ? 1 : -1) * 1.1;
    place(holder, (i + 0.5) / 14, 0.012);
  }
  const berry = h.ball(gold2, 0.018, 0.018, 0.018, 8);
  place(berry, 0.045, 0.04);
  return group;
}

// --- Mouth rose ---
function buildUniversalMouthRose(h, anchor, animators) {
  const T = h.THREE;
  const group = namedGroup(T, 'mouthRose');
  const pivot = placeOnAnchor(new T.Group(), anchor);
  const red = flatMat('#e6354e', { tintRole: 'primary', doubleSide: true });
  const shade = flatMat('#a3192f', { tintRole: 'shade', doubleSide: true });
  const stem = flatMat('#3f8a3f');
  const leaf = flatMat('#5cb35d', { doubleSide: true });
  const rim = rimMat('#4d0f1b', true);
  const stemCurve = new T.CatmullRomCurve3([new T.Vector3(-0.32, -0.01, 0.02), new T.Vector3(-0.05, 0.02, 0.05), new T.Vector3(0.2, 0, 0.04), new T.Vector3(0.36, 0.05, 0.02)]);
  h.tube(pivot, stemCurve, 0.014, stem, rimMat('#1d3f1d'), 24, 6, false, 0.008);
  const bloom = new T.Group();
  bloom.position.set(0.4, 0.08, 0.03);
  const cup = addLatheMesh(bloom, [[0.001, -0.05], [0.05, -0.045], [0.085, -0.01], [0.09, 0.035], [0.07, 0.06]], shade, { segments: 16, outline: rim, outlineScale: 1.12 });
  cup.renderOrder = 6;
  const petal = new T.Shape();
  petal.moveTo(-0.045, 0);
  petal.quadraticCurveTo(-0.05, 0.07, 0, 0.085);
  petal.quadraticCurveTo(0.05, 0.07, 0.045, 0);
  petal.lineTo(-0.045, 0);
  const petalGeo = new T.ShapeGeometry(petal, 8);
  for (let ring = 0; ring < 3; ring += 1) {
    const count = 5 - ring;
    const r = 0.075 - ring * 0.022;
    for (let i = 0; i < count; i += 1) {
      const a = (i / count) * 2 * PI + ring * 0.6;
      const p = new T.Mesh(petalGeo, ring === 2 ? shade : red);
      p.position.set(Math.cos(a) * r, 0.01 + ring * 0.012, Math.sin(a) * r);
      p.rotation.set(0, -a + PI / 2, 0);
      p.rotateX(-0.35 - ring * 0.15);
      p.scale.setScalar(1 - ring * 0.18);
      p.renderOrder = 7 + ring;
      bloom.add(p);
    }
  }
  bloom.rotation.z = -0.5;
  pivot.add(bloom);
  const leafShape = new T.Shape();
  leafShape.moveTo(0, 0);
  leafShape.quadraticCurveTo(0.04, 0.05, 0, 0.12);
  leafShape.quadraticCurveTo(-0.04, 0.05, 0, 0);
  for (const [x, rz] of [[0.08, -0.6], [-0.1, 0.9]]) {
    const l = new T.Mesh(new T.ShapeGeometry(leafShape, 6), leaf);
    l.position.set(x, 0.01, 0.05);
    l.rotation.z = rz;
    l.renderOrder = 6;
    pivot.add(l);
  }
  group.add(pivot);
  bindHeadDangle(group, pivot, animators, { kZ: 74, cZ: 7, kX: 68, cX: 7, gain: 0.62, maxZ: 0.12, maxX: 0.1, gravGain: 0.12, idleAmpZ: 0.023, idleFreq: 3.4 });
  return group;
}

// --- Ocean goggles ---
const GOGGLE_STRAP = Object.freeze({ spider: 0.62, hamster: 1.02, chinchilla: 1.04 });

function buildUniversalOceanGoggles(h, shades, animators, species = 'cat') {
  const T = h.THREE;
  const group = namedGroup(T, 'oceanGoggles');
  const inner = new T.Group();
  group.add(inner);
  const frame = flatMat('#46b8cf', { tintRole: 'primary' });
  const light = flatMat('#fff6e8', { tintRole: 'light', transparent: true, opacity: 0.55, depthWrite: false });
  const strap = createProceduralClothMaterial('linen', '#2a7f96', { tintRole: 'shade', repeatX: 3, repeatY: 1 });
  const rim = rimMat('#174f5c', true);
  const r = shades.lensR * 1.02;
  for (const side of [-1, 1]) {
    const holder = new T.Group();
    lensPose(holder, shades, side);
    holder.position.z += 0.02;
    const ring = new T.Mesh(new T.TorusGeometry(r, 0.045, 10, 36), frame);
    ring.renderOrder = 6;
    const ringRim = new T.Mesh(new T.TorusGeometry(r, 0.062, 10, 36), rim);
    ringRim.renderOrder = 5;
    const glass = new T.Mesh(new T.CircleGeometry(r, 32), light);
    glass.renderOrder = 7;
    const glint = h.ball(flatMat('#ffffff'), 0.03, 0.015, 0.005, 8);
    glint.position.set(-r * 0.4, r * 0.45, 0.01);
    holder.add(ringRim, ring, glass, glint);
    inner.add(holder);
  }
  const k = Object.prototype.hasOwnProperty.call(GOGGLE_STRAP, species) ? GOGGLE_STRAP[species] : 1;
  const pts = [];
  for (let i = 0; i <= 24; i += 1) {
    const a = PI * 0.12 + (i / 24) * PI * 1.76;
    pts.push(new T.Vector3(Math.cos(a + PI / 2) * 0.92 * k * Math.max(0.6, shades.templeX), shades.y + 0.02, Math.sin(a + PI / 2) * 0.78 * k + 0.02));
  }
  const strapCurve = new T.CatmullRomCurve3(pts);
  const strapMesh = new T.Mesh(new T.TubeGeometry(strapCurve, 48, 0.035, 6, false), strap);
  strapMesh.scale.set(1, 1.6, 1);
  strapMesh.position.y = -shades.y * 0.6;
  strapMesh.renderOrder = 4;
  inner.add(strapMesh);
  const bubbleMat = flatMat('#dff8ff', { transparent: true, opacity: 0.7, depthWrite: false });
  const bubbles = [-1, 1].map((side) => {
    const b = h.ball(bubbleMat, 0.04, 0.04, 0.04, 8);
    b.position.set(side * (shades.x + r + 0.05), shades.y + r * 0.6, shades.z);
    inner.add(b);
    return b;
  });
  const bubbleStep = (now) => {
    for (let i = 0; i < 2; i += 1) bubbles[i].position.y = shades.y + r * 0.6 + 0.03 * Math.sin(0.004 * now + i * 1.7);
  };
  if (Array.isArray(animators)) animators.push(bubbleStep);
  const lift = species === 'hamster' ? 0.045 : 0.022;
  group.userData.applyCustomScale = (s) => {
    const g = 1 + 0.62 * (s - 1);
    const gh = s < 1 ? 1 - (1 - g) * 0.08 : g;
    inner.scale.set(gh, g, gh);
    inner.position.set(0, (s - 1) * lift, Math.max(0, s - 1) * 0.018);
  };
  return group;
}

// --- Ocean coral crown ---
function buildUniversalOceanCoralCrown(h, anchor, animators) {
  const T = h.THREE;
  const group = namedGroup(T, 'oceanCoralCrown');
  const pivot = placeOnAnchor(new T.Group(), anchor);
  const crystal = flatMat('#4cd6f5', { tintRole: 'primary', transparent: true, opacity: 0.86 });
  const shade = flatMat('#269ec9', { tintRole: 'shade' });
  const rim = rimMat('#0f4a63', true);
  const pearl = flatMat('#fff7f2');
  addCrownBand(T, pivot, { rTop: 0.27, rBottom: 0.24, height: 0.1, mat: shade, rim, rimR: 0.255, segs: 28 });
  const spikeGeo = new T.ConeGeometry(0.055, 0.2, 6);
  const branchGeo = new T.ConeGeometry(0.03, 0.11, 5);
  const pearls = [];
  for (let i = 0; i < 7; i += 1) {
    const a = (i / 7) * 2 * PI;
    const tall = i % 2 === 0 ? 1.15 : 0.8;
    const sp = new T.Mesh(spikeGeo, crystal);
    sp.position.set(Math.sin(a) * 0.255, 0.16 * tall, Math.cos(a) * 0.255);
    sp.scale.y = tall;
    sp.renderOrder = 6;
    pivot.add(sp);
    const br = new T.Mesh(branchGeo, crystal);
    br.position.set(Math.sin(a + 0.2) * 0.27, 0.13, Math.cos(a + 0.2) * 0.27);
    br.rotation.z = 0.5;
    br.renderOrder = 6;
    pivot.add(br);
    const p = h.ball(pearl, 0.028, 0.028, 0.028, 7);
    p.position.set(Math.sin(a + PI / 7) * 0.27, 0.07, Math.cos(a + PI / 7) * 0.27);
    pivot.add(p);
    pearls.push({ mesh: p, y: 0.07, phase: i * 0.9 });
  }
  const glow = flatMat('#bdf4ff', { transparent: true, opacity: 0.3, depthWrite: false });
  const glowBall = h.ball(glow, 0.34, 0.16, 0.34, 3);
  glowBall.position.y = 0.1;
  pivot.add(glowBall);
  const sparkGeo = sparkleGeometry(T, 0.04, 0.012);
  const sparks = [0, 1, 2].map(() => {
    const m = new T.Mesh(sparkGeo, flatMat('#ffffff', { transparent: true, opacity: 0.9, depthWrite: false }));
    m.renderOrder = 8;
    pivot.add(m);
    return m;
  });
  group.add(pivot);
  const step = (now) => {
    const w = 0.0032 * now;
    for (const p of pearls) p.mesh.position.y = p.y + 0.016 * Math.sin(w + p.phase);
    glow.opacity = 0.22 + 0.16 * (0.5 + 0.5 * Math.sin(w));
    glowBall.scale.set(0.34 * (0.9 + 0.16 * Math.sin(w)), 0.16 * (0.9 + 0.16 * Math.sin(w)), 0.34 * (0.9 + 0.16 * Math.sin(w)));
    for (let i = 0; i < 3; i += 1) {
      const cyc = (now * 0.0004 + i / 3) % 1;
      const a = cyc * 2 * PI + i * 2.1;
      sparks[i].position.set(Math.sin(a) * 0.32, 0.1 + cyc * 0.3, Math.cos(a) * 0.32);
      sparks[i].material.opacity = Math.sin(PI * cyc);
      sparks[i].rotation.z = a;
    }
  };
  if (Array.isArray(animators)) animators.push(step);
  step(1200);
  return group;
}

// --- Chef toque ---
function buildUniversalChefToqueHat(h, santaHatAnchor, animators, headR = [0.88, 0.68, 0.72], species = 'cat') {
  const T = h.THREE;
  const group = namedGroup(T, 'chefToque');
  const a = santaHatAnchor;
  const pivot = new T.Group();
  const k = headR[0] / 0.88;
  pivot.position.set(a.p[0] * (species === 'frog' ? 0.4 : 0.5), a.p[1] + 0.02, a.p[2]);
  pivot.rotation.set(a.r[0], a.r[1], a.r[2] * (species === 'spider' ? 0.8 : 0.55));
  pivot.scale.setScalar(a.s * k * (species === 'spider' ? 1.2 : 1));
  const linen = createProceduralClothMaterial('linen', '#fffdf8', { tintRole: 'primary' });
  const light = flatMat('#ffffff', { tintRole: 'light' });
  const shade = createProceduralClothMaterial('linen', '#eee2ce', { tintRole: 'shade', repeatX: 4, repeatY: 1 });
  const rim = rimMat('#8f8474', true);
  const band = new T.Mesh(new T.CylinderGeometry(0.3, 0.3, 0.16, 32, 1, true), shade);
  band.material.side = T.DoubleSide;
  band.position.y = 0.08;
  band.renderOrder = 5;
  const bandRim = new T.Mesh(new T.CylinderGeometry(0.315, 0.315, 0.17, 32, 1, true), rim);
  bandRim.position.y = 0.08;
  bandRim.renderOrder = 4;
  const puff = new T.Group();
  puff.position.y = 0.17;
  const lobes = [];
  for (let i = 0; i < 6; i += 1) {
    const ang = (i / 6) * 2 * PI;
    const lobe = h.outlinedBall(puff, linen, rim, 0.17, 0.16, 0.17, Math.sin(ang) * 0.17, 0.13, Math.cos(ang) * 0.17, 0.018, 6);
    lobes.push(lobe);
  }
  h.outlinedBall(puff, linen, rim, 0.2, 0.19, 0.2, 0, 0.22, 0, 0.018, 6);
  const shine = h.ball(light, 0.07, 0.05, 0.03, 8);
  shine.position.set(-0.12, 0.28, 0.16);
  puff.add(shine);
  pivot.add(bandRim, band, puff);
  group.add(pivot);
  const breathe = (now, ctx) => {
    const c = ctx || {};
    const sleep = clamp(fin(c.sleepBlend), 0, 1);
    const b = 1 + 0.11 * Math.sin(0.0075 * now) * (1 - 0.7 * sleep);
    puff.scale.set(b, 1 + (b - 1) * 0.6, b);
  };
  if (Array.isArray(animators)) animators.push(breathe);
  bindHeadDangle(group, pivot, animators, { kZ: 67, cZ: 7.5, kX: 62, cX: 7, gain: 0.55, maxZ: 0.1, maxX: 0.075, gravGain: 0.11 });
  return group;
}

// --- Rhythm neon visor ---
const VISOR_VERT = `
#include <common>
#include <clipping_planes_pars_vertex>
varying vec2 vUv;
varying vec3 vNormalV;
varying vec3 vViewDir;
void main() {
  vUv = uv;
  vec4 mv = modelViewMatrix * vec4(position, 1.0);
  vNormalV = normalize(normalMatrix * normal);
  vViewDir = normalize(-mv.xyz);
  gl_Position = projectionMatrix * mv;
  #include <clipping_planes_vertex>
}`;
const VISOR_FRAG = `
#include <common>
#include <clipping_planes_pars_fragment>
uniform float uTime;
uniform vec3 uTintColor;
uniform float uTintStrength;
varying vec2 vUv;
varying vec3 vNormalV;
varying vec3 vViewDir;
vec3 spectrum(float t) {
  t = fract(t) * 4.0;
  vec3 c0 = vec3(0.18, 0.95, 1.00);
  vec3 c1 = vec3(0.56, 0.34, 1.00);
  vec3 c2 = vec3(1.00, 0.34, 0.80);
  vec3 c3 = vec3(1.00, 0.86, 0.36);
  if (t < 1.0) return mix(c0, c1, t);
  if (t < 2.0) return mix(c1, c2, t - 1.0);
  if (t < 3.0) return mix(c2, c3, t - 2.0);
  return mix(c3, c0, t - 3.0);
}
void main() {
  #include <clipping_planes_fragment>
  float fres = pow(1.0 - abs(dot(normalize(vNormalV), normalize(vViewDir))), 1.8);
  vec3 base = mix(vec3(0.045, 0.040, 0.11), vec3(0.11, 0.07, 0.22), vUv.y);
  float edge = smoothstep(0.78, 1.0, abs(vUv.x * 2.0 - 1.0)) + smoothstep(0.82, 1.0, abs(vUv.y * 2.0 - 1.0));
  vec3 spec = spectrum(1.2 * vUv.x - 0.32 * vUv.y + 0.3 * uTime + 0.65 * fres);
  vec3 col = mix(base, spec, clamp(0.18 + 0.58 * fres + 0.24 * edge, 0.0, 0.88));
  float bars = 0.0;
  for (int i = 0; i < 2; i++) {
    float p = fract(0.34 * uTime + float(i) * 0.5);
    float d = abs(vUv.x + 0.35 * vUv.y - (p * 1.6 - 0.3));
    bars += smoothstep(0.05, 0.0, d) * 0.35;
  }
  col += vec3(bars);
  col *= 0.95 + 0.05 * sin(44.0 * vUv.y - 3.0 * uTime);
  col = mix(col, uTintColor * (0.55 + 0.6 * fres), uTintStrength);
  gl_FragColor = vec4(col, 1.0);
}`;

function createNeonVisorMaterial(T) {
  const mat = new T.ShaderMaterial({
    uniforms: { uTime: { value: 0 }, uTintColor: { value: new T.Color('#9b5cff') }, uTintStrength: { value: 0 } },
    vertexShader: VISOR_VERT, fragmentShader: VISOR_FRAG, side: T.DoubleSide, clipping: true,
  });
  mat.userData.tintRole = 'primary';
  mat.userData.applyTint = (hex) => {
    if (hex === 'default') {
      mat.uniforms.uTintColor.value.set('#9b5cff');
      mat.uniforms.uTintStrength.value = 0;
    } else {
      mat.uniforms.uTintColor.value.set(hex);
      mat.uniforms.uTintStrength.value = 0.45;
    }
  };
  return mat;
}

const VISOR_FIT = Object.freeze({ spider: 0.7, frog: 1.04, hamster: 0.96, chinchilla: 0.97, sheep: 0.94 });

function buildUniversalRhythmNeonVisor(h, shades, animators, species = 'cat', headR = [0.88, 0.68, 0.72]) {
  const T = h.THREE;
  const group = namedGroup(T, 'rhythmNeonVisor');
  const k = Object.prototype.hasOwnProperty.call(VISOR_FIT, species) ? VISOR_FIT[species] : 1;
  const lens = createNeonVisorMaterial(T);
  const frame = flatMat('#8a63ff', { tintRole: 'primary' });
  const light = flatMat('#68f4ff', { tintRole: 'light' });
  const shade = flatMat('#4a2bc2', { tintRole: 'shade' });
  const rx = headR[0] * 1.03 + 0.03;
  const rz = Math.max(headR[2] * 1.02 + 0.05, shades.z + 0.04);
  const height = shades.lensR * 1.55 * k;
  const arc = 1.9;
  const segs = 40;
  const rows = 6;
  const pos = [];
  const uv = [];
  const idx = [];
  for (let j = 0; j <= rows; j += 1) {
    const v = j / rows;
    const y = shades.y + (v - 0.5) * height;
    const bulge = 1 + 0.04 * Math.sin(PI * v);
    for (let i = 0; i <= segs; i += 1) {
      const u = i / segs;
      const a = -arc / 2 + u * arc;
      pos.push(Math.sin(a) * rx * bulge, y, Math.cos(a) * rz * bulge);
      uv.push(u, v);
    }
  }
  for (let j = 0; j < rows; j += 1) {
    for (let i = 0; i < segs; i += 1) {
      const a = j * (segs + 1) + i;
      idx.push(a, a + 1, a + segs + 1, a + 1, a + segs + 2, a + segs + 1);
    }
  }
  const geo = new T.BufferGeometry();
  geo.setAttribute('position', new T.Float32BufferAttribute(pos, 3));
  geo.setAttribute('uv', new T.Float32BufferAttribute(uv, 2));
  geo.setIndex(idx);
  geo.computeVertexNormals();
  const visor = new T.Mesh(geo, lens);
  visor.renderOrder = 6;
  group.add(visor);
  const edge = (yy, mat, r) => {
    const pts = [];
    for (let i = 0; i <= 24; i += 1) {
      const a = -arc / 2 + (i / 24) * arc;
      pts.push(new T.Vector3(Math.sin(a) * rx * 1.005, yy, Math.cos(a) * rz * 1.005));
    }
    h.tube(group, new T.CatmullRomCurve3(pts), r, mat, null, 48, 6);
  };
  edge(shades.y + height / 2, frame, 0.022);
  edge(shades.y - height / 2, shade, 0.02);
  const stud = (side) => {
    const a = side * arc / 2;
    const m = h.ball(light, 0.045, 0.06, 0.045, 7);
    m.position.set(Math.sin(a) * rx, shades.y, Math.cos(a) * rz);
    group.add(m);
  };
  stud(-1);
  stud(1);
  const tick = (now) => { lens.uniforms.uTime.value = now / 1000; };
  if (Array.isArray(animators)) animators.push(tick);
  return group;
}

// --- Clown face (cat) ---
function diamondGeo(T, halfW, base, tip) {
  const s = new T.Shape();
  const mid = (base + tip) / 2;
  s.moveTo(0, base);
  s.lineTo(halfW, mid);
  s.lineTo(0, tip);
  s.lineTo(-halfW, mid);
  s.closePath();
  return new T.ShapeGeometry(s);
}

function hexToHsl(hex) {
  const rgb = hexToRgb(hex);
  if (!rgb) return null;
  const r = rgb.r / 255;
  const g = rgb.g / 255;
  const b = rgb.b / 255;
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  const d = max - min;
  let hue = 0;
  if (d > 0) {
    if (max === r) hue = 60 * (((g - b) / d) % 6);
    else if (max === g) hue = 60 * ((b - r) / d + 2);
    else hue = 60 * ((r - g) / d + 4);
  }
  return { h: (hue + 360) % 360, s: d === 0 ? 0 : d / (1 - Math.abs(2 * l - 1)), l };
}

function hslToHex(hue, sat, light) {
  const c = (1 - Math.abs(2 * light - 1)) * sat;
  const x = c * (1 - Math.abs(((hue / 60) % 2) - 1));
  const m = light - c / 2;
  const k = Math.floor(hue / 60) % 6;
  const [r, g, b] = [[c, x, 0], [x, c, 0], [0, c, x], [0, x, c], [x, 0, c], [c, 0, x]][k];
  return rgbToHex((r + m) * 255, (g + m) * 255, (b + m) * 255);
}

// The blue half of the clown marks for a tint: hue turned by 195°, saturation and lightness kept lively.
function clownBlueOf(hex) {
  const hsl = hexToHsl(hex);
  if (!hsl) return '#1f6fdb';
  const grey = hsl.s < 0.12;
  const sat = clamp(0.92 * hsl.s + (grey ? 0.78 : 0.08), 0.68, 0.92);
  const lum = hexLuminance(hex);
  const light = lum < 0.25 ? 0.56 : lum > 0.85 ? 0.48 : clamp(hsl.l, 0.46, 0.58);
  return hslToHex((hsl.h + 195) % 360, sat, light);
}

function buildCatClownFace(h, animators) {
  const T = h.THREE;
  const group = namedGroup(T, 'clownFace');
  const surface = (x, y) => 0.72 * Math.sqrt(Math.max(0.05, 1 - (x / 0.88) ** 2 - (y / 0.68) ** 2));
  const red = flatMat('#d92626', { doubleSide: true });
  const blue = flatMat('#1f6fdb', { doubleSide: true });
  const backing = flatMat('#231f22', { doubleSide: true });
  const noseRim = rimMat('#231f22');
  const lift = new T.Group();
  group.add(lift);
  const nose = h.outlinedBall(lift, red, noseRim, 0.063, 0.042, 0.034, 0, -0.028, 0.774, 0.012, 7);
  const glint = h.ball(flatMat('#ffffff'), 0.016, 0.01, 0.006, 8);
  glint.position.set(-0.018, -0.012, 0.806);
  lift.add(glint);
  const diamonds = [];
  const spec = [
    [-0.34, 0.368, 0.505, 0.068, blue], [0.34, 0.368, 0.505, 0.068, red],
    [-0.34, -0.088, -0.222, 0.064, red], [0.34, -0.088, -0.222, 0.064, blue],
  ];
  for (const [x, base, tip, halfW, mat] of spec) {
    const holder = new T.Group();
    holder.position.set(x, base, surface(x, (base + tip) / 2) + 0.012);
    holder.rotation.y = Math.atan2(x, 0.72) * 0.9;
    const back = new T.Mesh(diamondGeo(T, halfW + 0.014, 0, (tip - base) * 1.12), backing);
    back.position.set(0, tip > base ? -0.012 : 0.012, -0.003);
    back.renderOrder = 6;
    const face = new T.Mesh(diamondGeo(T, halfW, 0, tip - base), mat);
    face.renderOrder = 7;
    holder.add(back, face);
    lift.add(holder);
    diamonds.push(holder);
  }
  let scale = 1;
  group.userData.applyCustomScale = (s) => {
    scale = clamp(fin(s, 1), 0.7, 1.3);
    nose.core.scale.set(0.063 * scale, 0.042 * scale, 0.034 * scale);
    nose.rim.scale.set(0.075 * scale, 0.054 * scale, 0.046 * scale);
    for (const d of diamonds) d.scale.set(scale, scale, 1);
  };
  group.userData.onApplyCustomTint = (hex) => {
    if (hex === 'default') {
      red.color.set('#d92626');
      blue.color.set('#1f6fdb');
      backing.color.set('#231f22');
      return;
    }
    const c = pickHex(hex, '#d92626');
    red.color.set(c);
    blue.color.set(clownBlueOf(c));
    backing.color.set(hexLuminance(c) < 0.16 ? '#524e56' : '#231f22');
  };
  let l = 0;
  const step = (now, ctx) => {
    const c = ctx || {};
    const target = 0.01 * clamp(fin(c.sleepBlend), 0, 1) + 0.006 * clamp(fin(c.excitedBlend), 0, 1);
    l += (target - l) * (1 - Math.exp(-9 * stepDt(c)));
    lift.position.z = l;
  };
  step.poseDriven = true;
  if (Array.isArray(animators)) animators.push(step);
  return group;
}

export {
  buildStarClip, buildCoolShades, buildRoundGlasses, buildPainterBeret, buildAngelHalo, buildUniversalHeartArrow,
  buildUniversalSparklingButterfly, buildUniversalFloralWreath, buildUniversalMouthRose, buildUniversalOceanGoggles,
  buildUniversalOceanCoralCrown, buildUniversalChefToqueHat, buildUniversalRhythmNeonVisor, buildCatClownFace, clownBlueOf,
  createNeonVisorMaterial, placeOnAnchor, namedGroup, heartShape, sparkleGeometry,
};
