// The hamster's model: materials and painted head and body textures from its skin, the pear-shaped body,
// head with cheek pouches, snout, ears and face patches, forelimbs with grip paws, hind feet and tail, the
// held seed, the exercise wheel and the seed bowl, the built-in headphones and seed bag, and the accessory
// mounts.
import { createSausageScratch } from '../../petLimbGeometry3D.js?v=1';
import { registerEdgeGripPawBuilder } from '../../edgeDockPaw3D.js?v=1';
import { buildHamsterEdgeDockPaw3D } from '../../edgeDockPaws/hamsterPaw3D.js?v=1';
import { HAMSTER_BODY_SCALE } from '../../hamsterConfig.js?v=1';
import { sampleHamsterTorsoCrossSection, HAMSTER_BODY_HEIGHT, HAMSTER_WHEEL_GEOM } from '../../hamsterWheelMath.js?v=1';
import { buildUprightHeadphones } from '../uprightHeadphones3D.js?v=1';
import { ensureSkinTexture, drawSkinImage } from '../skinTextureImages.js?v=1';
import { ellipsoid, outline, buildLatheBodyGeometry, buildUprightFace, buildUprightForelimb } from '../uprightModelKit.js?v=1';

registerEdgeGripPawBuilder('hamster', buildHamsterEdgeDockPaw3D);

const HEAD_R = Object.freeze([0.88, 0.68, 0.74]);
const HEAD_POS = Object.freeze([0, 1.72, 0.14]);
const CHEEK_POS = Object.freeze([0.56, -0.155, 0.17]);
const LIMB_SEG = 14;

const SKIN_COLORS = Object.freeze({
  fur: 'fur', cream: 'cream', creamShade: 'creamShade', line: 'line', earOuter: 'earOuter', earInner: 'earInner', nose: 'nose', mouth: 'mouth',
  eye: 'eye', spark: 'eyeSpark', blush: 'blush', paw: 'paw', pawPad: 'pawPad', lid: 'fur', seedShell: 'seedShell', seedStripe: 'seedStripe',
  wood: 'wheelWood', woodShade: 'wheelWoodShade', drum: 'wheelTint', ceramic: 'bowlCeramic', bowlRim: 'bowlRim', tail: 'furShade',
});

function createHamsterMaterials(r) {
  const T = r.THREE;
  const M = {};
  const flat = (color, extra = {}) => new T.MeshBasicMaterial({ color, ...extra });
  for (const name of Object.keys(SKIN_COLORS)) M[name] = flat('#ffffff');
  M.line.side = T.BackSide;
  for (const [name, layer] of [['blush', 1], ['eye', 2], ['spark', 3], ['lid', 4]]) {
    Object.assign(M[name], { polygonOffset: true, polygonOffsetFactor: -2 * layer, polygonOffsetUnits: -2 * layer });
  }
  M.blush.transparent = true;
  M.blush.opacity = 0.85;
  M.star = flat('#fff7c2', { polygonOffset: true, polygonOffsetFactor: -8, polygonOffsetUnits: -8 });
  M.mouthInside = flat('#e87886');
  M.drum.transparent = true;
  M.drum.opacity = 0.32;
  M.drum.depthWrite = false;
  M.drum.side = T.DoubleSide;
  M.shadow = flat('#000000', { transparent: true, opacity: 0.12, depthWrite: false });
  M.hit = flat('#000000', { transparent: true, opacity: 0, depthWrite: false, colorWrite: false });
  M.spiral = new T.LineBasicMaterial({ color: '#241812' });
  M.haloStar = flat('#ffd34d');
  M.bagBody = flat('#b67845');
  M.bagStrap = flat('#7a4f2e');
  M.bagLine = flat('#3a271b', { side: T.BackSide });
  M.body = flat('#ffffff', { map: ensureSkinTexture(r, 'body', 256).texture });
  M.head = flat('#ffffff', { map: ensureSkinTexture(r, 'head', 256).texture });
  r.M = M;
  return M;
}

function applyHamsterSkinColors(r, skin) {
  for (const [name, field] of Object.entries(SKIN_COLORS)) r.M[name].color.set(skin[field]);
}

function ellipse(g, x, y, rx, ry, color, alpha = 1) {
  g.globalAlpha = alpha;
  g.fillStyle = color;
  g.beginPath();
  g.ellipse(x, y, rx, ry, 0, 0, Math.PI * 2);
  g.fill();
  g.globalAlpha = 1;
}

// The painted body (fur gradient, darker back, dorsal stripe, cream belly, chin line) and head (gradient over
// the top, stripe, cream bib on the lower front); custom images over them.
function paintHamsterTextures(r, skin, onImage) {
  const b = ensureSkinTexture(r, 'body', 256);
  let g = b.ctx;
  let n = b.size;
  g.fillStyle = skin.fur;
  g.fillRect(0, 0, n, n);
  let grad = g.createLinearGradient(0, n, 0, 0);
  grad.addColorStop(0, skin.furShade);
  grad.addColorStop(0.38, skin.fur);
  grad.addColorStop(0.82, skin.fur);
  grad.addColorStop(1, skin.furLight);
  g.fillStyle = grad;
  g.fillRect(0, 0, n, n);
  ellipse(g, 0.75 * n, 0.52 * n, 0.24 * n, 0.42 * n, skin.furShade, 0.32);
  if (skin.dorsalStripe) ellipse(g, 0.75 * n, 0.5 * n, 0.042 * n, 0.44 * n, skin.dorsalStripe, 0.72);
  ellipse(g, 0.25 * n, 0.56 * n, 0.165 * n, 0.44 * n, skin.cream);
  g.strokeStyle = skin.creamShade;
  g.lineWidth = 3;
  g.beginPath();
  g.ellipse(0.25 * n, 0.12 * n, 0.12 * n, 0.05 * n, 0, 0, Math.PI);
  g.stroke();
  drawSkinImage(r, skin, 'body', onImage);
  b.texture.needsUpdate = true;
  const h = ensureSkinTexture(r, 'head', 256);
  g = h.ctx;
  n = h.size;
  g.fillStyle = skin.fur;
  g.fillRect(0, 0, n, n);
  grad = g.createLinearGradient(0, 0, 0, 0.65 * n);
  grad.addColorStop(0, skin.furLight);
  grad.addColorStop(0.55, skin.fur);
  grad.addColorStop(1, skin.furShade);
  g.fillStyle = grad;
  g.fillRect(0, 0, n, 0.65 * n);
  if (skin.dorsalStripe) ellipse(g, 0.75 * n, 0.2 * n, 0.035 * n, 0.26 * n, skin.dorsalStripe, 0.62);
  ellipse(g, 0.25 * n, 0.86 * n, 0.26 * n, 0.28 * n, skin.cream);
  drawSkinImage(r, skin, 'head', onImage);
  h.texture.needsUpdate = true;
}

const hamsterSection = (h, out) => {
  const s = sampleHamsterTorsoCrossSection(h, 0, _section);
  out.halfWidth = s.halfWidth;
  out.halfDepth = s.halfDepth;
  out.centerZ = s.midZ;
  return out;
};
const _section = { halfWidth: 0, halfDepth: 0, midZ: 0, frontZ: 0, backZ: 0 };
const hamsterAngle = (u) => u * Math.PI * 2;

function buildFace(r, head) {
  const M = r.M;
  return buildUprightFace(r.THREE, head, {
    eye: M.eye, spark: M.spark, star: M.star, lid: M.lid, blush: M.blush, spiral: M.spiral, haloStar: M.haloStar,
  }, { arcRadius: 0.085, arcTube: 0.018, spiralRadius: 0.132, haloY: 0.86, starSize: 0.065 });
}

function buildHead(r, pet, sphere) {
  const T = r.THREE;
  const M = r.M;
  const head = new T.Group();
  head.position.set(...HEAD_POS);
  pet.add(head);
  r.head = head;
  r.headMesh = ellipsoid(T, sphere, M.head, head, ...HEAD_R);
  r.headLine = outline(T, r.headMesh, M.line, 1.035);
  r.cheeks = [-1, 1].map((s) => {
    const g = new T.Group();
    g.position.set(CHEEK_POS[0] * s, CHEEK_POS[1], CHEEK_POS[2]);
    head.add(g);
    const mesh = ellipsoid(T, sphere, M.cream, g, 0.432, 0.318, 0.374);
    mesh.userData.side = s;
    const cap = ellipsoid(T, sphere, M.fur, g, 0.4, 0.2, 0.34, 0.02 * s, 0.1, -0.05);
    cap.userData.side = s;
    outline(T, mesh, M.line, 1.04);
    return { group: g, mesh, cap, side: s };
  });
  const snout = new T.Group();
  snout.position.set(0, -0.1, 0.69);
  head.add(snout);
  ellipsoid(T, sphere, M.cream, snout, 0.23, 0.16, 0.15);
  r.nose = ellipsoid(T, sphere, M.nose, snout, 0.072, 0.048, 0.046, 0, 0.07, 0.13);
  r.mouthSmile = [-1, 1].map((s) => {
    const a = new T.Mesh(new T.TorusGeometry(0.05, 0.012, 5, 12, Math.PI), M.mouth);
    a.rotation.z = Math.PI;
    a.position.set(0.05 * s, -0.03, 0.14);
    snout.add(a);
    return a;
  });
  r.mouthOpen = ellipsoid(T, sphere, M.mouthInside, snout, 0.06, 0.05, 0.02, 0, -0.05, 0.13);
  r.mouthOpen.visible = false;
  r.snout = snout;
  r.ears = [-1, 1].map((s) => {
    const g = new T.Group();
    g.position.set(0.63 * s, 0.49, 0.04);
    g.rotation.set(0.04, 0.14 * s, 0.42 * s);
    head.add(g);
    const outer = ellipsoid(T, sphere, M.earOuter, g, 0.278, 0.268, 0.11);
    const inner = ellipsoid(T, sphere, M.earInner, g, 0.184, 0.178, 0.062, 0, -0.01, 0.06);
    outline(T, outer, M.line, 1.06);
    outer.userData.part = 'ear';
    inner.userData.part = 'ear';
    return { group: g, outer, inner, side: s, base: g.rotation.clone(), basePos: g.position.clone() };
  });
  r.face = buildFace(r, head);
  return head;
}

function buildForelimb(r, side, sphere) {
  const M = r.M;
  return buildUprightForelimb(r, side, sphere, {
    mats: { limb: M.fur, line: M.line, paw: M.paw, toe: M.pawPad }, seg: LIMB_SEG, radius: (t) => (0.11 - 0.03 * t) * HAMSTER_BODY_SCALE,
    rimExtra: 0.014, pawScale: 0.84 * HAMSTER_BODY_SCALE, pawRadii: [0.13, 0.1, 0.14], toes: [[-0.06, 0.11], [0, 0.11], [0.06, 0.11]],
    toeRadii: [0.035, 0.03, 0.035], toeY: 0.02,
    grip: { species: 'hamster', furColorHex: '#946b56', scale: 0.96, widthScale: 1.02, accents: { tip: '#e99ba3' } },
  });
}

function seedMesh(T, M, sphere, parent, scale = 1) {
  const g = new T.Group();
  g.scale.setScalar(scale);
  parent.add(g);
  ellipsoid(T, sphere, M.seedShell, g, 0.06, 0.1, 0.035);
  ellipsoid(T, sphere, M.seedStripe, g, 0.012, 0.08, 0.037, 0, 0, 0.002);
  return g;
}

// The exercise wheel: a drum of radius 1.38 and width 0.96 centred 1.54 up, turned -0.44 rad.
function buildWheel(r, sphere) {
  const T = r.THREE;
  const M = r.M;
  const G = HAMSTER_WHEEL_GEOM;
  const group = new T.Group();
  group.position.set(0, 0, 0.08);
  group.rotation.y = -0.44;
  group.visible = false;
  r.scene.add(group);
  const drum = new T.Group();
  drum.position.y = G.WHEEL_CY;
  group.add(drum);
  const spin = new T.Group();
  drum.add(spin);
  for (const z of [-0.48, 0.48]) {
    const rim = new T.Mesh(new T.TorusGeometry(G.WHEEL_R, 0.05, 8, 48), M.wood);
    rim.position.z = z;
    spin.add(rim);
  }
  const rungGeo = new T.CylinderGeometry(0.028, 0.028, 0.96, 8);
  for (let i = 0; i < 10; i += 1) {
    const a = (i / 10) * Math.PI * 2;
    const rung = new T.Mesh(rungGeo, M.woodShade);
    rung.rotation.x = Math.PI / 2;
    rung.position.set(Math.cos(a) * G.WHEEL_R, Math.sin(a) * G.WHEEL_R, 0);
    spin.add(rung);
  }
  const shell = new T.Mesh(new T.CylinderGeometry(G.WHEEL_R, G.WHEEL_R, 0.96, 40, 1, true), M.drum);
  shell.rotation.x = Math.PI / 2;
  shell.renderOrder = 8;
  drum.add(shell);
  const back = new T.Mesh(new T.CircleGeometry(G.WHEEL_R, 40), M.drum);
  back.position.z = -0.48;
  drum.add(back);
  const axle = new T.Mesh(new T.CylinderGeometry(0.07, 0.07, 1.1, 10), M.woodShade);
  axle.rotation.x = Math.PI / 2;
  drum.add(axle);
  for (const z of [-0.56, 0.56]) {
    const leg = new T.Mesh(new T.CylinderGeometry(0.05, 0.07, G.WHEEL_CY, 8), M.wood);
    leg.position.set(0, G.WHEEL_CY / 2, z);
    group.add(leg);
  }
  const shadow = new T.Mesh(new T.CircleGeometry(1, 32), M.shadow);
  shadow.rotation.x = -Math.PI / 2;
  shadow.scale.set(1.1, 0.7, 1);
  shadow.position.y = 0.005;
  group.add(shadow);
  const hit = new T.Mesh(new T.CylinderGeometry(1.52, 1.52, 1.2, 24), M.hit);
  hit.rotation.x = Math.PI / 2;
  drum.add(hit);
  return { group, drum, spin, shell, hit };
}

function buildBowl(r, sphere) {
  const T = r.THREE;
  const M = r.M;
  const group = new T.Group();
  group.position.set(0.76, 0, 0.9);
  group.scale.setScalar(0.86);
  group.visible = false;
  r.scene.add(group);
  const pop = new T.Group();
  group.add(pop);
  const bowl = new T.Mesh(new T.CylinderGeometry(0.6, 0.44, 0.44, 32), M.ceramic);
  bowl.position.y = 0.22;
  pop.add(bowl);
  const rim = new T.Mesh(new T.TorusGeometry(0.6, 0.04, 8, 32), M.bowlRim);
  rim.rotation.x = Math.PI / 2;
  rim.position.y = 0.44;
  pop.add(rim);
  const badge = seedMesh(T, M, sphere, pop, 1.4);
  badge.position.set(0, 0.22, 0.56);
  const heap = [];
  for (let i = 0; i < 7; i += 1) {
    const a = i * 2.4;
    const s = seedMesh(T, M, sphere, pop, 1);
    s.position.set(Math.cos(a) * 0.26 * (i ? 1 : 0), 0.46 + (i ? 0.02 : 0.08), Math.sin(a) * 0.22 * (i ? 1 : 0));
    s.rotation.set(1.2, a, 0.3 * i);
    heap.push(s);
  }
  const hit = ellipsoid(T, sphere, M.hit, group, 0.72, 0.72, 0.72, 0, 0.3, 0);
  const flying = seedMesh(T, M, sphere, r.scene, 1.12 * HAMSTER_BODY_SCALE);
  flying.visible = false;
  return { group, pop, bowl, hit, heap, flying, popVel: 0, popY: 0 };
}

function buildBag(r, torso) {
  const T = r.THREE;
  const M = r.M;
  const group = new T.Group();
  group.visible = false;
  torso.add(group);
  const pts = [];
  const sec = { halfWidth: 0, halfDepth: 0, midZ: 0, frontZ: 0, backZ: 0 };
  for (let i = 0; i < 16; i += 1) {
    const a = (i / 16) * Math.PI * 2;
    const y = 0.95 - 0.4 * Math.cos(a);
    sampleHamsterTorsoCrossSection(y, 0, sec);
    pts.push(new T.Vector3(Math.cos(a) * (sec.halfWidth + 0.09), y, sec.midZ + Math.sin(a) * (sec.halfDepth + 0.09)));
  }
  const curve = new T.CatmullRomCurve3(pts, true);
  group.add(new T.Mesh(new T.TubeGeometry(curve, 64, 0.055, 6, true), M.bagLine), new T.Mesh(new T.TubeGeometry(curve, 64, 0.042, 6, true), M.bagStrap));
  const pouch = new T.Group();
  pouch.position.set(0.98, 0.62, 0.3);
  pouch.rotation.y = 0.5;
  const body = ellipsoid(T, r._sphereGeo, M.bagBody, pouch, 0.2, 0.26, 0.12);
  outline(T, body, M.bagLine, 1.08);
  ellipsoid(T, r._sphereGeo, M.seedStripe, pouch, 0.04, 0.18, 0.02, 0, 0, 0.11);
  group.add(pouch);
  return { group, pouch };
}

function buildHamsterRig(r) {
  const T = r.THREE;
  const M = r.M;
  const sphere = new T.SphereGeometry(1, 28, 20);
  r._sphereGeo = sphere;
  r._sausageScratch = createSausageScratch(T);
  const pet = new T.Group();
  pet.name = 'hamster';
  pet.position.set(0, 0, 0.22);
  pet.scale.setScalar(HAMSTER_BODY_SCALE);
  // Turned first, then pitched in its own frame (the wheel's tumble).
  pet.rotation.order = 'YXZ';
  r.scene.add(pet);
  r.pet = pet;
  const torso = new T.Group();
  pet.add(torso);
  r.torso = torso;
  const geo = buildLatheBodyGeometry(T, { rings: 30, segments: 48, height: HAMSTER_BODY_HEIGHT, sample: hamsterSection, angleOfU: hamsterAngle });
  r.bodyMesh = new T.Mesh(geo, M.body);
  torso.add(r.bodyMesh);
  r.bodyLine = new T.Mesh(geo, M.line);
  r.bodyLine.scale.set(1.03, 1.01, 1.03);
  r.bodyLine.renderOrder = -1;
  torso.add(r.bodyLine);
  r.tail = ellipsoid(T, sphere, M.tail, torso, 0.11, 0.1, 0.09, 0, 0.36, -1.04);
  r.hindFeet = [-1, 1].map((s) => {
    const g = new T.Group();
    g.position.set(0.54 * s, 0.088, 0.42);
    g.rotation.y = 0.24 * s;
    pet.add(g);
    const pad = ellipsoid(T, sphere, M.paw, g, 0.17, 0.09, 0.21);
    outline(T, pad, M.line, 1.08);
    for (const dx of [-0.07, 0, 0.07]) ellipsoid(T, sphere, M.pawPad, g, 0.035, 0.03, 0.04, dx, 0.03, 0.17);
    return { group: g, sign: s, base: g.position.clone(), baseRotY: g.rotation.y };
  });
  buildHead(r, pet, sphere);
  r.heldSeed = seedMesh(T, M, sphere, pet, 1.12);
  r.heldSeed.position.set(0, 1.02, 0.8);
  r.heldSeed.visible = false;
  r.vPaws = { L: buildForelimb(r, 'L', sphere), R: buildForelimb(r, 'R', sphere) };
  r.dockPaws = { L: r.vPaws.L.dockPaw, R: r.vPaws.R.dockPaw };
  r.wheel = buildWheel(r, sphere);
  r.bowl = buildBowl(r, sphere);
  const hp = buildUprightHeadphones(T, r.head, { rx: HEAD_R[0], ry: HEAD_R[1], cy: 0.04, cz: -0.02, lineColor: '#2e2620' });
  r.headphonesGroup = hp.group;
  r.hpMaterials = hp.materials;
  r.bag = buildBag(r, torso);
  r.headphoneModels = { classic: hp.classic, retro: hp.retro, glasses: r.bag.group };
  r.headAccessoryGroup = new T.Group();
  r.head.add(r.headAccessoryGroup);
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

export { HEAD_R, HEAD_POS, CHEEK_POS, createHamsterMaterials, applyHamsterSkinColors, paintHamsterTextures, buildHamsterRig };
