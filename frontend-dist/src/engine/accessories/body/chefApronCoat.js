// The chef apron coat: a jacket and half apron painted by a shader onto a copy of the pet's own body mesh
// (so it follows every squash and pose), sleeve and shoulder overlays on the arms, and the real neckerchief
// knot and back sash with ribbon ends.
import { flatMat, rimMat, createProceduralClothMaterial, addLatheMesh, mergeMeshesByMaterial, createSoftClothChainState, stepSoftClothChainPhysics } from '../../shop3DCommon.js?v=1';
import { sampleSpeciesTorsoContour, getBodyProfile, clamp, fin } from '../torsoContour.js?v=1';
import { extractParentOrthonormalFrame, applyRigidOrthonormalCompensation, createParentFrame, stepDt } from '../rigidFrame.js?v=1';
import { createCatBowCollarUpdater } from '../clothDrape.js?v=1';
import { pickHex } from '../../colorUtils.js?v=5';

const PI = Math.PI;
const COAT_HEX = '#fffbf2';
const COLORS = Object.freeze({ apron: '#a84232', sash: '#6b2a1e', kerchief: '#d9483b', gold: '#f2be49', line: '#473022', wood: '#cc8945' });

// species: topCut, botCut, waistY, collarY, collarDip, btnSpread, btnAspect, midZ, normalPush, sleeveEnd, claspY, claspZPad
const PAINT_ROWS = Object.freeze({
  cat: [0.94, 0.14, 0.49, 0.75, 0.042, 0.068, 0.32, -0.04, 0.0045, 0.45, 1.69, 0.088],
  frog: [0.92, 0.14, 0.47, 0.72, 0.04, 0.155, 0.44, 0, 0.0045, 0.43, 1.33, 0.088],
  corgi: [0.92, 0.14, 0.47, 0.74, 0.048, 0.145, 0.45, -0.02, 0.0055, 0.38, 1.285, 0.1],
  capybara: [0.93, 0.14, 0.49, 0.69, 0.038, 0.145, 0.4, -0.02, 0.0055, 0.39, 1.51, 0.084],
  hamster: [0.91, 0.15, 0.46, 0.66, 0.034, 0.135, 0.46, 0, 0.0055, 0.38, 1.18, 0.082],
  chinchilla: [0.91, 0.14, 0.45, 0.59, 0.024, 0.135, 0.44, 0, 0.005, 0.44, 1.22, 0.108],
  sheep: [0.91, 0.15, 0.46, 0.62, 0.028, 0.14, 0.44, 0, 0.0055, 0.4, 1.16, 0.105],
});
const KEYS = ['topCut', 'botCut', 'waistY', 'collarY', 'collarDip', 'btnSpread', 'btnAspect', 'midZ', 'normalPush', 'sleeveEnd', 'claspY', 'claspZPad'];

function paintRow(species) {
  const row = Object.prototype.hasOwnProperty.call(PAINT_ROWS, species) ? PAINT_ROWS[species] : PAINT_ROWS.cat;
  return Object.fromEntries(KEYS.map((k, i) => [k, row[i]]));
}

const COAT_VERT = `
#include <common>
#include <clipping_planes_pars_vertex>
uniform float uPush;
uniform float uNormalSign;
varying vec3 vObj;
varying vec3 vN;
varying vec3 vV;
varying vec2 vUv;
void main() {
  vec3 n = normalize(normal) * uNormalSign;
  vec3 p = position + n * uPush;
  vObj = position;
  vUv = uv;
  vec4 mv = modelViewMatrix * vec4(p, 1.0);
  vN = normalize(normalMatrix * n);
  vV = normalize(-mv.xyz);
  gl_Position = projectionMatrix * mv;
  #include <clipping_planes_vertex>
}`;

const COAT_FRAG = `
#include <common>
#include <clipping_planes_pars_fragment>
uniform vec3 uCoat;
uniform vec3 uApron;
uniform vec3 uSash;
uniform vec3 uKerchief;
uniform vec3 uGold;
uniform vec3 uLine;
uniform vec3 uWood;
uniform float uYMin;
uniform float uYMax;
uniform float uMidZ;
uniform float uTopCut;
uniform float uBotCut;
uniform float uWaist;
uniform float uCollarY;
uniform float uCollarDip;
uniform float uBtnSpread;
uniform float uBtnAspect;
uniform float uRelief;
varying vec3 vObj;
varying vec3 vN;
varying vec3 vV;
varying vec2 vUv;
float band(float x, float a, float w) { return 1.0 - smoothstep(w * 0.5, w * 0.5 + 0.004, abs(x - a)); }
void main() {
  #include <clipping_planes_fragment>
  float ny = (vObj.y - uYMin) / max(0.001, uYMax - uYMin);
  if (ny < uBotCut || ny > uTopCut) discard;
  float phi = atan(vObj.x, vObj.z - uMidZ);
  float aphi = abs(phi);
  float collarLine = uCollarY - uCollarDip * exp(-3.8 * phi * phi);
  if (ny > collarLine + 0.068) discard;
  bool apron = ny < uWaist;
  vec3 base = apron ? uApron : uCoat;
  vec3 n = normalize(vN);
  float ndl = dot(n, normalize(vec3(0.18, 0.72, 0.66))) * 0.5 + 0.5;
  vec3 shade = apron ? mix(uApron * 0.68, uLine, 0.28) : mix(uCoat * 0.86, vec3(0.84, 0.78, 0.69), 0.30);
  vec3 hi = apron ? mix(uApron, vec3(0.98, 0.66, 0.50), 0.24) : mix(uCoat, vec3(1.0), 0.32);
  if (apron) base *= 1.0 + sin(10.0 * phi) * 0.10;
  float grain = sin(44.0 * phi) * sin(116.0 * ny);
  base *= 1.0 + 0.095 * grain;
  vec3 col = mix(shade, base, smoothstep(0.18, 0.64, ndl));
  col = mix(col, hi, smoothstep(0.74, 0.96, ndl) * 0.42);
  float fres = pow(1.0 - abs(dot(n, normalize(vV))), 2.0);
  col = mix(col, shade, fres * 0.30);
  if (!apron && aphi < 0.72 && ny < collarLine) {
    float lapel = max(0.068, 0.96 * uBtnSpread);
    float mid = uWaist + 0.5 * (collarLine - uWaist);
    float edge = lapel + max(0.0, ny - mid) * 1.6;
    col = mix(col, uLine, band(phi, -edge + 0.02, 0.012) * smoothstep(uWaist, uWaist + 0.02, ny));
    for (int r = 0; r < 2; r++) {
      float rowY = uWaist + (r == 0 ? 0.32 : 0.66) * (collarLine - uWaist);
      for (int c = 0; c < 2; c++) {
        float colP = c == 0 ? -uBtnSpread : uBtnSpread;
        vec2 d = vec2((phi - colP) * uBtnAspect * 2.4, ny - rowY);
        float rr = length(d);
        if (rr < 0.019 && uRelief > 0.5) {
          vec3 dn = normalize(vec3(d / 0.019, sqrt(max(0.0, 1.0 - dot(d, d) / (0.019 * 0.019)))));
          float lit = clamp(dot(dn, normalize(vec3(-0.45, 0.63, 0.72))), 0.0, 1.0);
          vec3 gold = uGold * (0.62 + 0.55 * lit);
          gold = mix(gold, uLine, band(rr, 0.013, 0.002));
          float holes = step(length(d - vec2(0.004, 0.0)), 0.0025) + step(length(d + vec2(0.004, 0.0)), 0.0025);
          col = mix(gold, uLine, clamp(holes, 0.0, 1.0));
        }
      }
    }
  }
  if (ny >= collarLine && ny <= collarLine + 0.068) {
    vec3 c = uCoat * 0.96;
    if (aphi < 0.28 && (ny - collarLine) > 0.068 * (1.0 - (0.28 - aphi) / 0.28)) discard;
    c = mix(c, uLine, band(ny, collarLine + 0.064, 0.004));
    c = mix(c, c * 0.82, smoothstep(collarLine + 0.03, collarLine, ny) * 0.6);
    col = c;
  }
  float ribbonY = collarLine - 0.006 - 0.014 * exp(-3.8 * phi * phi);
  if (abs(ny - ribbonY) < 0.026) {
    col = uKerchief * (0.85 + 0.15 * ndl);
    col = mix(col, vec3(1.0), band(abs(ny - ribbonY), 0.02, 0.003) * 0.7);
  }
  if (apron && phi > 0.16 && phi < 0.86) {
    vec2 q = vec2((phi - 0.16) / 0.7, (ny - (uWaist - 0.2)) / 0.14);
    if (q.y > 0.0 && q.y < 1.0) {
      col = mix(col, uApron * 0.78, 0.5);
      float stitch = step(0.5, fract(q.x * 18.0)) * (band(q.y, 0.96, 0.04) + band(q.x, 0.02, 0.03) + band(q.x, 0.98, 0.03));
      col = mix(col, uLine, clamp(stitch, 0.0, 1.0) * 0.7);
      vec2 sp = vec2(q.x * 0.12, q.y * 0.14);
      vec2 a = vec2(0.02, 0.02);
      vec2 b = vec2(0.075, 0.13);
      vec2 ab = b - a;
      float t = clamp(dot(sp - a, ab) / dot(ab, ab), 0.0, 1.0);
      float handle = step(length(sp - (a + ab * t)), 0.006);
      float bowl = step(length(sp - b), 0.026) * step(0.9, q.y);
      col = mix(col, uWood, clamp(handle + bowl, 0.0, 1.0));
    }
  }
  gl_FragColor = vec4(col, 1.0);
}`;

const SLEEVE_FRAG = `
#include <common>
#include <clipping_planes_pars_fragment>
uniform vec3 uCoat;
uniform vec3 uApron;
uniform vec3 uLine;
uniform float uSleeveEnd;
uniform float uShoulder;
varying vec3 vObj;
varying vec3 vN;
varying vec3 vV;
varying vec2 vUv;
void main() {
  #include <clipping_planes_fragment>
  float t = vUv.y;
  vec3 n = normalize(vN);
  float ndl = dot(n, normalize(vec3(0.18, 0.72, 0.66))) * 0.5 + 0.5;
  vec3 col;
  if (uShoulder > 0.5) {
    col = uCoat;
  } else {
    if (t > uSleeveEnd) discard;
    col = t > uSleeveEnd - 0.08 ? uApron : uCoat;
    if (abs(t - (uSleeveEnd - 0.08)) < 0.008) col = uLine;
  }
  col = mix(col * 0.84, col, smoothstep(0.18, 0.7, ndl));
  gl_FragColor = vec4(col, 1.0);
}`;

function colorUniforms(T) {
  return {
    uCoat: { value: new T.Color(COAT_HEX) }, uApron: { value: new T.Color(COLORS.apron) }, uSash: { value: new T.Color(COLORS.sash) },
    uKerchief: { value: new T.Color(COLORS.kerchief) }, uGold: { value: new T.Color(COLORS.gold) }, uLine: { value: new T.Color(COLORS.line) },
    uWood: { value: new T.Color(COLORS.wood) },
  };
}

function createCoatOverlayMaterial(T, row, box, normalSign, relief = 1) {
  const m = new T.ShaderMaterial({
    uniforms: {
      ...colorUniforms(T), uPush: { value: row.normalPush }, uNormalSign: { value: normalSign }, uYMin: { value: box.min }, uYMax: { value: box.max },
      uMidZ: { value: row.midZ }, uTopCut: { value: row.topCut }, uBotCut: { value: row.botCut }, uWaist: { value: row.waistY },
      uCollarY: { value: row.collarY }, uCollarDip: { value: row.collarDip }, uBtnSpread: { value: row.btnSpread }, uBtnAspect: { value: row.btnAspect },
      uRelief: { value: relief },
    },
    vertexShader: COAT_VERT, fragmentShader: COAT_FRAG, clipping: true, side: normalSign < 0 ? T.BackSide : T.FrontSide,
    polygonOffset: true, polygonOffsetFactor: -1.5, polygonOffsetUnits: -2,
  });
  return m;
}

function createSleeveMaterial(T, sleeveEnd, shoulder) {
  return new T.ShaderMaterial({
    uniforms: { ...colorUniforms(T), uSleeveEnd: { value: sleeveEnd }, uShoulder: { value: shoulder ? 1 : 0 }, uPush: { value: 0.004 }, uNormalSign: { value: 1 } },
    vertexShader: COAT_VERT, fragmentShader: SLEEVE_FRAG, clipping: true, side: globalThis.THREE.DoubleSide,
    polygonOffset: true, polygonOffsetFactor: shoulder ? -1.8 : -2.5, polygonOffsetUnits: shoulder ? -2.4 : -4,
  });
}

// Whether a mesh's normals point into its body: the mean over up to 96 vertices of the middle half.
function normalsPointInward(geo, midZ) {
  const pos = geo.attributes.position;
  const nor = geo.attributes.normal;
  if (!pos || !nor) return false;
  if (!geo.boundingBox) geo.computeBoundingBox();
  const lo = geo.boundingBox.min.y;
  const hi = geo.boundingBox.max.y;
  const y0 = lo + 0.25 * (hi - lo);
  const y1 = lo + 0.75 * (hi - lo);
  const step = Math.max(1, Math.floor(pos.count / 400));
  let sum = 0;
  let n = 0;
  for (let i = 0; i < pos.count && n < 96; i += step) {
    const y = pos.getY(i);
    if (y < y0 || y > y1) continue;
    const dx = pos.getX(i);
    const dz = pos.getZ(i) - midZ;
    const len = Math.hypot(dx, dz);
    if (len < 1e-6) continue;
    sum += (nor.getX(i) * dx + nor.getZ(i) * dz) / len;
    n += 1;
  }
  return n > 0 && sum / n < 0;
}

function ribbonEnd(T, len, mat) {
  const g = new T.Group();
  const geo = new T.CylinderGeometry(0.022, 0.03, len, 8, 1);
  geo.translate(0, -len / 2, 0);
  const m = new T.Mesh(geo, mat);
  m.scale.z = 0.35;
  m.renderOrder = 7;
  const tip = new T.Mesh(new T.SphereGeometry(0.03, 8, 6), mat);
  tip.scale.set(1, 0.7, 0.35);
  tip.position.y = -len;
  tip.renderOrder = 7;
  g.add(m, tip);
  g.userData.tip = tip;
  return g;
}

function buildUniversalChefApronCoat(h, profile, animators, {
  bodyMesh = null, bodyCoverHideMeshes = null, getArmMeshes = null, getArmRootMeshes = null, isStandalone = false,
} = {}) {
  const T = h.THREE;
  const species = profile && profile.species ? profile.species : 'cat';
  const P = profile || getBodyProfile(species);
  const row = paintRow(species);
  const group = new T.Group();
  group.name = 'chefApronCoat';
  const overlays = [];
  const coatMats = [];
  let torso = null;
  if (!bodyMesh && isStandalone) torso = buildPreviewTorso(h, row);
  const body = bodyMesh || (torso ? torso.mesh : null);
  if (torso) group.add(torso.group);
  let bodyOverlay = null;
  if (body && body.geometry) {
    const geo = body.geometry;
    if (!geo.boundingBox) geo.computeBoundingBox();
    const box = geo.boundingBox && !geo.boundingBox.isEmpty() ? { min: geo.boundingBox.min.y, max: geo.boundingBox.max.y } : { min: 0.05, max: 1.85 };
    if (!geo.attributes.normal) geo.computeVertexNormals();
    const inward = normalsPointInward(geo, row.midZ);
    const r = torso ? { ...row, midZ: 0, normalPush: 0.002, btnSpread: 0.145, btnAspect: 0.46, collarY: 0.87, collarDip: 0.045 } : row;
    const mat = createCoatOverlayMaterial(T, r, box, inward ? -1 : 1, torso ? 0 : 1);
    coatMats.push(mat);
    bodyOverlay = new T.Mesh(geo, mat);
    bodyOverlay.name = 'chef_apron_coat_body_overlay';
    bodyOverlay.renderOrder = (body.renderOrder || 0) + 1.5;
    bodyOverlay.userData.excludeFromPetOutline = true;
    bodyOverlay.visible = !!torso;
    body.add(bodyOverlay);
    overlays.push(bodyOverlay);
    group.userData.bodyOverlayInverted = inward;
  }
  const sleeves = [];
  const coveredRoots = [];
  const makeSleeves = () => {
    if (sleeves.length || species === 'spider') return;
    const arms = typeof getArmMeshes === 'function' ? getArmMeshes() || [] : [];
    const roots = typeof getArmRootMeshes === 'function' ? getArmRootMeshes() || [] : [];
    // One material for both sleeves and one for both shoulders: their uniforms are the same, and each
    // material switch refreshes all of them when drawn.
    let sleeveMat = null;
    let shoulderMat = null;
    for (const arm of arms) {
      if (!arm || !arm.geometry) continue;
      if (!sleeveMat) {
        sleeveMat = createSleeveMaterial(T, row.sleeveEnd, false);
        coatMats.push(sleeveMat);
      }
      const s = new T.Mesh(arm.geometry, sleeveMat);
      s.name = 'chef_apron_coat_sleeve_overlay';
      s.renderOrder = (arm.renderOrder || 0) + 0.5;
      arm.add(s);
      sleeves.push(s);
    }
    for (const root of roots) {
      if (!root || !root.geometry) continue;
      if (!shoulderMat) {
        shoulderMat = createSleeveMaterial(T, 1, true);
        coatMats.push(shoulderMat);
      }
      const s = new T.Mesh(root.geometry, shoulderMat);
      s.name = 'chef_apron_coat_shoulder_overlay';
      s.renderOrder = (root.renderOrder || 0) + 0.5;
      s.scale.setScalar(1.02);
      root.add(s);
      sleeves.push(s);
      // A sphere grown about its centre encloses it: the root under its shoulder is not drawn.
      if (root.geometry.type === 'SphereGeometry') coveredRoots.push(root);
    }
    overlays.push(...sleeves);
  };

  // Knot and sash.
  const linen = createProceduralClothMaterial('linen', COLORS.kerchief, { tintRole: 'none' });
  const sashMat = createProceduralClothMaterial('linen', COLORS.sash, { tintRole: 'none' });
  const rim = rimMat('#5c1b15');
  const goldMat = flatMat(COLORS.gold);
  const goldRim = rimMat('#6b450d');
  const cs = P.chestScale;
  const sec = sampleSpeciesTorsoContour(species, row.claspY, {});
  const knot = new T.Group();
  knot.name = 'chefKnot';
  const knotBase = new T.Vector3(0, torso ? 0.38 : row.claspY, torso ? 0.31 : sec.frontZ + row.claspZPad);
  knot.position.copy(knotBase);
  knot.scale.setScalar(torso ? 0.9 : 0.84 * cs);
  h.outlinedBall(knot, linen, rim, 0.05, 0.045, 0.04, 0, 0, 0, 0.012, 8);
  for (const side of [-1, 1]) h.outlinedBall(knot, linen, rim, 0.045, 0.035, 0.03, side * 0.06, 0.005, -0.01, 0.01, 7);
  h.outlinedBall(knot, goldMat, goldRim, 0.016, 0.016, 0.01, 0, 0, 0.04, 0.006, 9);
  const sashY = torso ? -0.045 : P.chestY - 0.44 * cs;
  const secS = sampleSpeciesTorsoContour(species, sashY, {});
  const sash = new T.Group();
  sash.name = 'chefSash';
  const sashBase = new T.Vector3(0, sashY, torso ? -0.31 : secS.backZ - 0.022 * cs);
  sash.position.copy(sashBase);
  sash.scale.setScalar(torso ? 0.92 : cs);
  for (const side of [-1, 1]) h.outlinedBall(sash, sashMat, rim, 0.08, 0.05, 0.03, side * 0.075, 0, 0, 0.012, 7);
  h.outlinedBall(sash, sashMat, rim, 0.035, 0.04, 0.03, 0, 0, -0.01, 0.01, 8);
  // The balls of the knot and of the sash never move apart: one mesh per material each.
  mergeMeshesByMaterial(knot);
  mergeMeshesByMaterial(sash);
  group.add(knot, sash);
  group.userData.rigidPendantNodes = [knot, sash];
  const ends = [];
  for (const [parent, len, side, mirror] of [[knot, 0.095, -1, 1], [knot, 0.132, 1, 1], [sash, 0.162, -1, -1], [sash, 0.145, 1, -1]]) {
    const e = ribbonEnd(T, len, parent === knot ? linen : sashMat);
    e.position.set(side * 0.025, -0.02, parent === knot ? 0.01 : -0.01);
    e.rotation.z = side * 0.2;
    parent.add(e);
    ends.push({ e, side, mirror, chain: createSoftClothChainState(), knot: parent === knot });
  }
  let push = 0;
  let userScale = 1;
  let neckDy = 0;
  let bowHidden = false;
  const frame = createParentFrame();
  const chainOpts = { gain: 0.72, maxZ: 0.26, maxOutX: 0.18, phaseOffset: 0, worldGravRollZ: undefined, worldGravPitchX: undefined };
  const bowUpdater = species === 'cat' && !torso ? createCatBowCollarUpdater({
    clasp: knot, getClaspBaseY: () => knotBase.y + neckDy, getClaspBaseZ: () => knotBase.z + push + 0.022 * 0.84 * cs * (userScale - 1),
    getScale: () => userScale, claspLiftY: 0.07, claspTiltX: 0.36,
  }) : null;
  const step = (now, ctx) => {
    const c = ctx || {};
    const dt = stepDt(c);
    const target = Math.max(0.058 * Math.max(fin(c.pawLiftL), fin(c.pawLiftR)), 0.068 * fin(c.stretchBlend), 0.092 * fin(c.sleepBlend));
    push = c.reduceMotion ? target : push + (target - push) * (1 - Math.exp(-12 * dt));
    knot.position.set(knotBase.x, knotBase.y + neckDy, knotBase.z + push + 0.022 * 0.84 * cs * (userScale - 1));
    sash.position.set(sashBase.x, sashBase.y, sashBase.z - 0.36 * push);
    const bow = fin(c.bowPose);
    if (bowUpdater) bowUpdater(bow, fin(c.breath));
    const hide = species === 'cat' && bow > 0.08;
    if (hide !== bowHidden) { knot.visible = !hide; bowHidden = hide; }
    const f = extractParentOrthonormalFrame(group, frame);
    for (const end of ends) {
      chainOpts.phaseOffset = end.side * 0.85;
      chainOpts.worldGravRollZ = f ? f.worldGravRollZ * end.mirror : undefined;
      chainOpts.worldGravPitchX = f ? f.worldGravPitchX : undefined;
      stepSoftClothChainPhysics(end.chain, now, c, chainOpts);
      end.e.rotation.set(end.chain.x1 * end.mirror + (end.knot ? -0.7 * push : 0), 0, end.side * 0.2 + end.chain.z1);
      end.e.userData.tip.rotation.z = 0.85 * (end.chain.z2 - end.chain.z1);
    }
    applyRigidOrthonormalCompensation(knot, { precomputedFrame: f });
    applyRigidOrthonormalCompensation(sash, { precomputedFrame: f });
  };
  step.poseDriven = true;
  if (Array.isArray(animators)) animators.push(step);

  const hidden = [];
  // Roots left out of drawing by their layers (children are drawn all the same), with their masks.
  const undrawn = [];
  let shown = false;
  const hideCovered = () => {
    hidden.length = 0;
    for (const m of bodyCoverHideMeshes || []) {
      if (m && m.visible) {
        m.visible = false;
        hidden.push(m);
      }
    }
    undrawn.length = 0;
    for (const m of coveredRoots) {
      undrawn.push([m, m.layers.mask]);
      m.layers.mask = 0;
    }
  };
  const restoreCovered = () => {
    for (const m of hidden) m.visible = true;
    hidden.length = 0;
    for (const [m, mask] of undrawn) m.layers.mask = mask;
    undrawn.length = 0;
  };
  group.userData.syncExternalVisibility = (visible) => {
    const on = !!visible;
    if (on && !shown) {
      makeSleeves();
      hideCovered();
    } else if (!on && shown) {
      restoreCovered();
    }
    shown = on;
    for (const o of overlays) o.visible = on;
  };
  group.userData.onUnmount = () => {
    if (shown) restoreCovered();
    shown = false;
    for (const o of overlays) {
      o.visible = false;
      if (o.parent) o.parent.remove(o);
    }
    for (const m of coatMats) m.dispose();
    overlays.length = 0;
  };
  group.userData._skipGenericCatNeckConform = true;
  group.userData.setNeckAnchorY = (y, prof) => {
    if (!Number.isFinite(y) || !bodyOverlay) return;
    const geo = bodyOverlay.geometry;
    const bb = geo.boundingBox;
    const height = bb ? Math.max(0.1, bb.max.y - bb.min.y) : 1.8;
    const collar = clamp(row.collarY + (y - 1.8) / height, row.waistY + 0.12, 0.89);
    bodyOverlay.material.uniforms.uCollarY.value = collar;
    neckDy = (collar - row.collarY) * height;
    if (prof && !prof.isIdentity) {
      const k = clamp((prof.bsx / 0.86 + prof.bsz) / 2, 0.88, 1.08);
      knot.scale.setScalar(0.84 * cs * k * (1 + 0.65 * (userScale - 1)));
    }
  };
  group.userData.applyCustomScale = (s) => {
    userScale = clamp(fin(s, 1), 0.7, 1.3);
    const k = 1 + 0.65 * (userScale - 1);
    knot.scale.setScalar((torso ? 0.9 : 0.84 * cs) * k);
    sash.scale.setScalar((torso ? 0.92 : cs) * k);
  };
  group.userData.onApplyCustomTint = (hex) => {
    const c = hex === 'default' ? COAT_HEX : pickHex(hex, COAT_HEX);
    for (const m of coatMats) m.uniforms.uCoat.value.set(c);
  };
  if (torso) group.userData.previewTorso = torso;
  return group;
}

// The preview's stand-in torso: a painted lathe over an outline, four gold buttons, sleeves and collar rings.
function buildPreviewTorso(h, row) {
  const T = h.THREE;
  const g = new T.Group();
  g.name = 'chefPreviewTorso';
  const prof = [[0.01, -0.52], [0.42, -0.52], [0.45, -0.2], [0.39, 0.04], [0.43, 0.3], [0.36, 0.46], [0.24, 0.5], [0.01, 0.5]];
  const line = flatMat(COLORS.line);
  const outline = rimMat(COLORS.line);
  const base = flatMat('#fffbf2');
  const torso = addLatheMesh(g, prof, base, { segments: 36, outline, outlineScale: 1.03 });
  torso.scale.set(1.06, 1, 0.72);
  torso.userData.outline.scale.set(1.06 * 1.03, 1.03, 0.72 * 1.03);
  torso.geometry.computeVertexNormals();
  const gold = flatMat(COLORS.gold);
  for (const [x, y] of [[-0.1, 0.06], [0.1, 0.06], [-0.1, -0.12], [0.1, -0.12]]) {
    h.outlinedBall(g, gold, rimMat('#6b450d'), 0.026, 0.026, 0.012, x, y, 0.31, 0.008, 8);
  }
  const apron = flatMat(COLORS.apron);
  for (const side of [-1, 1]) {
    const sleeve = new T.Group();
    sleeve.position.set(side * 0.4, 0.28, 0);
    sleeve.rotation.z = side * 0.68;
    const arm = new T.Mesh(new T.CylinderGeometry(0.11, 0.14, 0.42, 16), base);
    arm.position.y = -0.2;
    arm.renderOrder = 5;
    const cuff = new T.Mesh(new T.CylinderGeometry(0.115, 0.115, 0.07, 16), apron);
    cuff.position.y = -0.42;
    cuff.renderOrder = 6;
    sleeve.add(arm, cuff);
    g.add(sleeve);
  }
  const collar = new T.Mesh(new T.TorusGeometry(0.2, 0.025, 6, 32), line);
  collar.rotation.x = PI / 2;
  collar.position.y = 0.47;
  collar.scale.set(1.06, 0.72, 1);
  collar.renderOrder = 6;
  g.add(collar);
  return { group: g, mesh: torso };
}

export { PAINT_ROWS, paintRow, buildUniversalChefApronCoat, normalsPointInward, createCoatOverlayMaterial, buildPreviewTorso };
