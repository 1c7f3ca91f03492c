// The frog's model: materials from its skin, the painted body texture, the body surface with its belly
// weights, head, eye bumps, throat sac, face patches and arcs, forelimbs with grip paws, hind feet, tongue,
// sleep bubble, firefly, dizzy marks, the built-in headphones and crossbody bag, and the accessory mounts.
import { makeSausage, createSausageScratch } from '../../petLimbGeometry3D.js?v=1';
import {
  ellipsoid, outline, facePatch, faceArc, buildLatheBodyGeometry, buildUprightFace, buildUprightForelimb,
} from '../uprightModelKit.js?v=1';
import { registerEdgeGripPawBuilder } from '../../edgeDockPaw3D.js?v=1';
import { buildFrogEdgeDockPaw3D } from '../../edgeDockPaws/frogPaw3D.js?v=1';
import {
  FROG_BODY_HEIGHT, sampleFrogBodyProfile, evalFrogBellyMasks, computeFrogCrossbodyBagLayout,
} from '../../frogBellyMath.js?v=1';
import { buildUprightHeadphones } from '../uprightHeadphones3D.js?v=1';
import { ensureSkinTexture, drawSkinImage } from '../skinTextureImages.js?v=1';

registerEdgeGripPawBuilder('frog', buildFrogEdgeDockPaw3D);

const HEAD_R = Object.freeze([0.94, 0.62, 0.76]);
const HEAD_POS = Object.freeze([0, 1.84, -0.02]);
const EYE_BUMP = Object.freeze([0.41, 0.41, 0.08]);
const BODY_RINGS = 30;
const BODY_SEGMENTS = 48;
const LIMB_SEG = 16;
const TONGUE_SEG = 18;

// Material names and the skin field each takes its colour from.
const SKIN_COLORS = Object.freeze({
  headSkin: 'body', line: 'line', eyeBump: 'body', sac: 'vocalSac', blush: 'blush', eye: 'eye', spark: 'eyeSpark', lid: 'lid',
  brow: 'mouthLine', mouthLine: 'mouthLine', mouthRim: 'mouthRim', mouthBean: 'mouthBean', mouthGloss: 'mouthGloss', tongue: 'tongue',
  tongueTip: 'tongueTip', tongueSpark: 'tongueSpark', tongueRim: 'tongueRim', bubble: 'sleepBubble', bubbleRim: 'sleepBubbleRim',
  ffBody: 'fireflyBody', ffGlow: 'fireflyGlow', ffAura: 'fireflyAura', ffWing: 'fireflyWing', limb: 'body', pad: 'bodyShade', toe: 'bodyShade',
  belly: 'belly',
});

function createFrogMaterials(r) {
  const T = r.THREE;
  const M = {};
  const flat = (color, extra = {}) => new T.MeshBasicMaterial({ color, ...extra });
  for (const name of Object.keys(SKIN_COLORS)) M[name] = flat('#ffffff');
  M.line.side = T.BackSide;
  const onFace = (m, layer) => Object.assign(m, { polygonOffset: true, polygonOffsetFactor: -2 * layer, polygonOffsetUnits: -2 * layer });
  for (const [name, layer] of [['blush', 1], ['eye', 2], ['spark', 3], ['lid', 4], ['brow', 4], ['mouthRim', 2], ['mouthBean', 3], ['mouthGloss', 4]]) onFace(M[name], layer);
  M.blush.transparent = true;
  M.blush.opacity = 0.85;
  M.bubble.transparent = true;
  M.bubble.opacity = 0.72;
  M.ffAura.transparent = true;
  M.ffAura.opacity = 0.55;
  M.ffAura.depthWrite = false;
  M.ffOuter = flat('#fff4c2', { transparent: true, opacity: 0.3, depthWrite: false });
  M.ffWing.transparent = true;
  M.ffWing.opacity = 0.75;
  M.trail = flat('#ffe88a', { transparent: true, opacity: 0.8, depthWrite: false });
  M.hit = flat('#000000', { transparent: true, opacity: 0, depthWrite: false, colorWrite: false });
  M.spiral = new T.LineBasicMaterial({ color: '#1d211b' });
  M.star = flat('#ffd34d');
  M.bagBody = flat('#d98d45');
  M.bagFlap = flat('#bf732f');
  M.bagStrap = flat('#84532e');
  M.bagLine = flat('#4a3020', { side: T.BackSide });
  M.buckle = flat('#e8d8a8');
  const body = ensureSkinTexture(r, 'body', 256);
  M.body = flat('#ffffff', { map: body.texture });
  r.M = M;
  return M;
}

// The skin's colours on every material.
function applyFrogSkinColors(r, skin) {
  const M = r.M;
  for (const [name, field] of Object.entries(SKIN_COLORS)) M[name].color.set(skin[field]);
}

// The body texture: the body-to-shade gradient, a soft patch and the belly oval; a custom image over it.
function paintFrogBodyTexture(r, skin, onImage) {
  const e = ensureSkinTexture(r, 'body', 256);
  const g = e.ctx;
  const n = e.size;
  const grad = g.createLinearGradient(0, 0, 0, n);
  grad.addColorStop(0, skin.body);
  grad.addColorStop(0.68, skin.body);
  grad.addColorStop(1, skin.bodyShade);
  g.globalAlpha = 1;
  g.fillStyle = grad;
  g.fillRect(0, 0, n, n);
  g.fillStyle = 'rgba(130, 185, 76, 0.22)';
  g.beginPath();
  g.ellipse(0.25 * n, 0.6 * n, 0.22 * n, 0.36 * n, 0, 0, Math.PI * 2);
  g.fill();
  g.fillStyle = skin.belly;
  g.beginPath();
  g.ellipse(0.75 * n, 0.56 * n, 0.158 * n, 0.288 * n, 0, 0, Math.PI * 2);
  g.fill();
  drawSkinImage(r, skin, 'body', onImage);
  e.texture.needsUpdate = true;
}

const frogSection = (h, out) => sampleFrogBodyProfile(h, out);
const frogAngle = (u) => u * Math.PI * 2 - Math.PI;
const _masks = { vBell: 0, wFront: 0, wSide: 0, dirX: 1, dirZ: 0 };
function frogBellyWeights(v, a, at, out) {
  evalFrogBellyMasks(v, a, _masks);
  out[at] = _masks.wFront;
  out[at + 1] = _masks.wSide;
  out[at + 2] = _masks.dirX;
  out[at + 3] = _masks.dirZ;
}

// The body: rings by height, each an ellipse of the profile; u runs round the body with the front at 0.75.
// Keeps each vertex's belly weights for the puff.
function buildFrogBodyGeometry(T) {
  const g = buildLatheBodyGeometry(T, {
    rings: BODY_RINGS, segments: BODY_SEGMENTS, height: FROG_BODY_HEIGHT, sample: frogSection, angleOfU: frogAngle, extra: frogBellyWeights, stride: 4,
  });
  g.userData.bellyWeights = g.userData.extra;
  return g;
}

function buildFace(r, head) {
  const T = r.THREE;
  const M = r.M;
  const face = buildUprightFace(T, head, { eye: M.eye, spark: M.spark, star: M.spark, lid: M.lid, blush: M.blush, spiral: M.spiral, haloStar: M.star });
  face.brows = { L: facePatch(T, M.brow, head, 6), R: facePatch(T, M.brow, head, 6) };
  face.smile = [faceArc(T, M.mouthLine, head, 0.062, false), faceArc(T, M.mouthLine, head, 0.062, false)];
  face.mouth = { rim: facePatch(T, M.mouthRim, head, 4), bean: facePatch(T, M.mouthBean, head, 5), gloss: facePatch(T, M.mouthGloss, head, 6) };
  return face;
}

function buildForelimb(r, side, sphere) {
  const M = r.M;
  return buildUprightForelimb(r, side, sphere, {
    mats: { limb: M.limb, line: M.line, paw: M.limb, toe: M.toe }, seg: LIMB_SEG, radius: (t) => 0.125 - 0.035 * t, rimExtra: 0.018,
    pawScale: 0.84, pawRadii: [0.172, 0.1, 0.19], toes: [[-0.1, 0.145], [0, 0.185], [0.1, 0.145]], toeRadii: [0.055, 0.045, 0.055],
    grip: {
      species: 'frog', furMat: M.limb, lineMat: M.line, furColorHex: '#a3d66d', scale: 1.06, widthScale: 1.06,
      accents: { web: '#dff1c2', pad: '#90c75a', highlight: '#ffffff' },
    },
  });
}

function buildTongue(r, sphere) {
  const T = r.THREE;
  const M = r.M;
  const group = new T.Group();
  r.scene.add(group);
  const rim = makeSausage(T, M.tongueRim, 1, { seg: TONGUE_SEG, sides: 8 });
  const core = makeSausage(T, M.tongue, 2, { seg: TONGUE_SEG, sides: 8 });
  group.add(rim, core);
  const tip = new T.Group();
  group.add(tip);
  ellipsoid(T, sphere, M.tongueRim, tip, 0.115, 0.115, 0.115).renderOrder = 1;
  ellipsoid(T, sphere, M.tongueTip, tip, 0.102, 0.102, 0.102).renderOrder = 2;
  ellipsoid(T, sphere, M.tongueSpark, tip, 0.028, 0.022, 0.02, -0.03, 0.05, 0.085).renderOrder = 3;
  const radii = new Float32Array(TONGUE_SEG + 1);
  const rimRadii = new Float32Array(TONGUE_SEG + 1);
  for (let i = 0; i <= TONGUE_SEG; i += 1) {
    radii[i] = 0.052 + 0.012 * (i / TONGUE_SEG);
    rimRadii[i] = radii[i] + 0.013;
  }
  group.visible = false;
  return { group, rim, core, tip, radii, rimRadii, curve: new T.QuadraticBezierCurve3(new T.Vector3(), new T.Vector3(), new T.Vector3()) };
}

function buildFirefly(r, sphere) {
  const T = r.THREE;
  const M = r.M;
  const group = new T.Group();
  group.visible = false;
  r.scene.add(group);
  const hit = ellipsoid(T, sphere, M.hit, group, 0.32, 0.32, 0.32);
  const bug = new T.Group();
  group.add(bug);
  ellipsoid(T, sphere, M.ffOuter, bug, 0.255, 0.255, 0.255).renderOrder = 7;
  const aura = ellipsoid(T, sphere, M.ffAura, bug, 0.165, 0.165, 0.165);
  aura.renderOrder = 8;
  ellipsoid(T, sphere, M.ffBody, bug, 0.06, 0.05, 0.09, 0, 0.02, 0);
  ellipsoid(T, sphere, M.ffGlow, bug, 0.07, 0.065, 0.07, 0, -0.03, -0.05).renderOrder = 9;
  const wings = [-1, 1].map((s) => {
    const w = ellipsoid(T, sphere, M.ffWing, bug, 0.07, 0.012, 0.04, 0.06 * s, 0.06, 0);
    w.renderOrder = 9;
    return w;
  });
  const trail = [0, 1, 2].map(() => {
    const d = ellipsoid(T, sphere, M.trail, r.scene, 0.04, 0.04, 0.04);
    d.visible = false;
    return d;
  });
  return { group, hit, bug, aura, wings, trail, path: new Float32Array(27), pathLen: 0, angle: 0, scale: 0, lastSeq: -1 };
}

function buildBag(r, torso) {
  const T = r.THREE;
  const M = r.M;
  const group = new T.Group();
  group.visible = false;
  torso.add(group);
  const layout = computeFrogCrossbodyBagLayout(1);
  const curve = new T.CatmullRomCurve3(layout.strap.map(([x, y, z]) => new T.Vector3(x, y, z)), true);
  const strap = [new T.Mesh(new T.TubeGeometry(curve, 64, 0.062, 6, true), M.bagLine), new T.Mesh(new T.TubeGeometry(curve, 64, 0.048, 6, true), M.bagStrap)];
  group.add(...strap);
  const buckle = new T.Mesh(new T.BoxGeometry(0.13, 0.1, 0.04), M.buckle);
  buckle.position.set(...layout.buckle);
  group.add(buckle);
  const pouch = new T.Group();
  pouch.position.set(...layout.pouch);
  pouch.rotation.y = 0.5;
  const box = new T.Mesh(new T.BoxGeometry(0.45, 0.37, 0.18), M.bagBody);
  const boxLine = new T.Mesh(box.geometry, M.bagLine);
  boxLine.scale.setScalar(1.06);
  const flap = new T.Mesh(new T.BoxGeometry(0.47, 0.2, 0.2), M.bagFlap);
  flap.position.set(0, 0.1, 0.01);
  pouch.add(boxLine, box, flap);
  group.add(pouch);
  // The rest placement, from which the frame moves the bag with the belly puff.
  return { group, pouch, strap, buckle, buckleRest: [...layout.buckle], pouchRest: [...layout.pouch] };
}

// Builds everything under the renderer's scene; every field the frame reads is made here.
function buildFrogRig(r) {
  const T = r.THREE;
  const M = r.M;
  const sphere = new T.SphereGeometry(1, 28, 20);
  r._sphereGeo = sphere;
  r._sausageScratch = createSausageScratch(T);
  const pet = new T.Group();
  pet.name = 'frog';
  pet.position.set(0, 0, 0.08);
  r.scene.add(pet);
  r.pet = pet;
  const torso = new T.Group();
  pet.add(torso);
  r.torso = torso;
  const bodyGeo = buildFrogBodyGeometry(T);
  r.bodyMesh = new T.Mesh(bodyGeo, M.body);
  torso.add(r.bodyMesh);
  r.bodyLine = new T.Mesh(bodyGeo, M.line);
  r.bodyLine.scale.set(1.035, 1.01, 1.035);
  r.bodyLine.renderOrder = -1;
  torso.add(r.bodyLine);
  r.hindFeet = [-1, 1].map((s) => {
    const g = new T.Group();
    g.position.set(0.5 * s, 0.11, 0.36);
    g.rotation.y = 0.22 * s;
    pet.add(g);
    const pad = ellipsoid(T, sphere, M.limb, g, 0.185, 0.1, 0.205);
    outline(T, pad, M.line, 1.07);
    for (const dx of [-0.085, 0.085]) ellipsoid(T, sphere, M.toe, g, 0.06, 0.05, 0.065, dx, 0.02, 0.16);
    return { group: g, sign: s, base: g.position.clone(), baseRotY: g.rotation.y };
  });
  const head = new T.Group();
  head.position.set(...HEAD_POS);
  pet.add(head);
  r.head = head;
  r.headBase = new T.Vector3(...HEAD_POS);
  r.headMesh = ellipsoid(T, sphere, M.headSkin, head, ...HEAD_R);
  r.headLine = outline(T, r.headMesh, M.line, 1.035);
  r.eyeBumps = [-1, 1].map((s) => {
    const m = ellipsoid(T, sphere, M.eyeBump, head, 0.308, 0.296, 0.296, EYE_BUMP[0] * s, EYE_BUMP[1], EYE_BUMP[2]);
    m.userData.part = 'eyes';
    m.userData.line = outline(T, m, M.line, 1.05);
    return m;
  });
  r.sac = ellipsoid(T, sphere, M.sac, head, 0.36, 0.22, 0.22, 0, -0.46, 0.38);
  r.sac.visible = false;
  r.face = buildFace(r, head);
  r.bubble = new T.Group();
  head.add(r.bubble);
  ellipsoid(T, sphere, M.bubble, r.bubble, 1, 1, 1);
  const bubbleRim = new T.Mesh(new T.TorusGeometry(1, 0.06, 6, 24), M.bubbleRim);
  r.bubble.add(bubbleRim);
  r.bubble.visible = false;
  r.vPaws = { L: buildForelimb(r, 'L', sphere), R: buildForelimb(r, 'R', sphere) };
  r.dockPaws = { L: r.vPaws.L.dockPaw, R: r.vPaws.R.dockPaw };
  r.tongue = buildTongue(r, sphere);
  r.firefly = buildFirefly(r, sphere);
  const hp = buildUprightHeadphones(T, head, { rx: HEAD_R[0], ry: HEAD_R[1], cy: 0.02, cz: -0.06, lineColor: '#2b2f29' });
  r.headphonesGroup = hp.group;
  r.hpMaterials = hp.materials;
  r.bag = buildBag(r, torso);
  r.headphoneModels = { classic: hp.classic, retro: hp.retro, glasses: r.bag.group };
  // Mounts for the accessory builder.
  r.headAccessoryGroup = new T.Group();
  head.add(r.headAccessoryGroup);
  // Neck and back items are placed in torso space (y up from the floor), as the accessory builder lays them.
  r.neckAccessoryGroup = new T.Group();
  torso.add(r.neckAccessoryGroup);
  r.backAccessoryGroup = new T.Group();
  torso.add(r.backAccessoryGroup);
  r.wingsAccessoryGroup = r.backAccessoryGroup;
  r.legAccessoryGroups = r.hindFeet.map((f) => {
    const g = new T.Group();
    f.group.add(g);
    return g;
  });
  return r;
}

export {
  HEAD_R, HEAD_POS, EYE_BUMP, createFrogMaterials, applyFrogSkinColors, paintFrogBodyTexture, buildFrogRig,
};
