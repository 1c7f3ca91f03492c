// The spider's model: its round body with two uneven eyes, eight jointed legs, silk threads, the tiny desk spider
// and the built-in head items (headphones and the bouncing bowler hat).
import { createDizzySpiralEye, createDizzyHalo } from '../../dizzyVisuals3D.js?v=1';
import { createArcTube, createFlatStarShape } from '../deskSpeciesParts.js?v=1';
import { pickHex } from '../../colorUtils.js?v=5';
import { mixHexColors } from '../../colorUtils.js?v=5';

const hexOf = (v, f) => pickHex(v, f).toLowerCase();
// Eye rows: side, centre (x, y, z), radii (across, up). The discs are flat, so they stand a little in front of the body
// (0.447, not its surface at 0.422): the body's front at the middle of the face is at 0.439.
const EYES = Object.freeze({ L: Object.freeze([-1, -0.168, -0.02, 0.447, 0.168, 0.152]), R: Object.freeze([1, 0.156, 0.03, 0.447, 0.158, 0.158]) });

function resolveSpiderColors(skin) {
  const s = skin || {};
  const eyeWhite = hexOf(s.eyeWhite, '#ffffff');
  const pupil = hexOf(s.pupil, '#111111');
  return {
    ink: hexOf(s.ink, hexOf(s.fur, '#111111')), halo: hexOf(s.halo, hexOf(s.line, '#6d6b65')), eyeWhite, pupil,
    shutWhite: hexOf(s.shutWhite, eyeWhite), shutInk: hexOf(s.shutInk, pupil), blush: hexOf(s.blush, '#f08f9c'),
    sleepSilk: hexOf(s.sleepSilk, '#ffffff'), hitColor: hexOf(s.hitColor, '#ffd166'), line: hexOf(s.line, '#6d6b65'),
  };
}

function createSpiderMaterials(r, colors) {
  const T = r.THREE;
  const basic = (color, extra = {}) => new T.MeshBasicMaterial({ color, ...extra });
  r.M = {
    ink: basic(colors.ink), leg: basic(colors.ink), eyeWhite: basic(colors.eyeWhite), pupil: basic(colors.pupil),
    spark: basic('#ffffff'), shutInk: basic(colors.shutInk), shutWhite: basic(colors.shutWhite), lid: basic(colors.ink),
    blush: basic(colors.blush, { transparent: true, opacity: 0, depthWrite: false }),
    silk: basic(colors.sleepSilk, { transparent: true, opacity: 0.95 }), silkRim: basic('#8a857c', { transparent: true, opacity: 0.5 }),
    hit: basic('#000000', { visible: false }), shadow: basic('#1e1d1b', { transparent: true, opacity: 0.14, depthWrite: false }),
    miniHalo: basic(colors.line, { side: T.BackSide }), miniRipple: basic('#1e1d1b', { transparent: true, opacity: 0.4, depthWrite: false, side: T.DoubleSide }),
    hpMain: basic('#6fa382'), hpAccent: basic('#b8d8c4'), hpCushion: basic('#262523'), hpMetal: basic('#c9ccd2'),
    felt: basic('#242321'), feltRim: basic('#5e5a52', { side: T.BackSide }), sheen: basic('#42403c'), ribbon: basic('#f5f1e8'),
  };
  return r.M;
}

function applySpiderColors(r, colors) {
  const M = r.M;
  M.ink.color.set(colors.ink);
  M.leg.color.set(colors.ink);
  M.lid.color.set(colors.ink);
  M.eyeWhite.color.set(colors.eyeWhite);
  M.pupil.color.set(colors.pupil);
  M.shutInk.color.set(colors.shutInk);
  M.shutWhite.color.set(colors.shutWhite);
  M.blush.color.set(colors.blush);
  M.silk.color.set(colors.sleepSilk);
  M.miniHalo.color.set(colors.line);
}


function buildSpiderEye(r, side) {
  const T = r.THREE;
  const M = r.M;
  const G = r._geo;
  const [s, x, y, z, rx, ry] = EYES[side];
  const group = new T.Group();
  group.position.set(x, y, z);
  const shape = new T.Group();
  group.add(shape);
  const white = new T.Mesh(G.disc, M.eyeWhite);
  white.scale.set(rx, ry, 1);
  white.renderOrder = 6;
  const pupil = new T.Group();
  const pupilDisc = new T.Mesh(G.disc, M.pupil);
  pupilDisc.renderOrder = 7;
  pupilDisc.position.z = 0.002;
  pupil.add(pupilDisc);
  const sparks = [[0.3, 0.34, 0.26], [-0.26, -0.3, 0.14]].map(([fx, fy, fs]) => {
    const m = new T.Mesh(G.disc, M.spark);
    m.position.set(fx * rx, fy * ry, 0.004);
    m.scale.setScalar(fs * Math.min(rx, ry));
    m.renderOrder = 8;
    pupil.add(m);
    return m;
  });
  const star = new T.Mesh(G.flatStar, M.spark);
  star.position.set(0.3 * rx, 0.32 * ry, 0.005);
  star.scale.setScalar(Math.min(rx, ry) / 0.16);
  star.renderOrder = 8;
  pupil.add(star);
  const lid = new T.Mesh(G.halfDisc, M.lid);
  lid.scale.set(rx * 1.04, ry * 0.5, 1);
  lid.position.set(0, 0.004, 0.006);
  lid.renderOrder = 9;
  const bar = new T.Mesh(G.box, M.shutWhite);
  bar.scale.set(rx * 1.5, 0.03, 0.01);
  bar.position.z = 0.008;
  bar.renderOrder = 9;
  const happy = createArcTube(T, rx * 0.62, Math.PI * 0.15, Math.PI * 0.85, 0.02, M.shutWhite);
  happy.position.set(0, -0.04, 0.008);
  happy.renderOrder = 9;
  const sleep = createArcTube(T, rx * 0.62, Math.PI * 1.15, Math.PI * 1.85, 0.02, M.shutWhite);
  sleep.position.set(0, 0.04, 0.008);
  sleep.renderOrder = 9;
  const blush = new T.Mesh(G.disc, M.blush);
  blush.position.set(s * 0.09, -ry - 0.05, -0.01);
  blush.scale.set(0.07, 0.035, 1);
  blush.renderOrder = 6;
  for (const m of [lid, bar, happy, sleep]) m.visible = false;
  shape.add(white, pupil, lid, bar, happy, sleep);
  group.add(blush);
  const spiral = createDizzySpiralEye(T, { radius: 0.74 * Math.min(rx, ry), tubeRadius: 0.015, turns: 2.1, color: '#141414', bgColor: '#ffffff', bgRadiusScale: 1.3 });
  spiral.group.position.z = 0.01;
  group.add(spiral.group);
  r.body.add(group);
  return { side: s, rx, ry, group, shape, white, pupil, pupilDisc, sparks, star, lid, bar, happy, sleep, blush, spiral };
}

// One leg: femur and tibia (unit cylinders stretched between joints), knee and foot balls.
function buildSpiderLeg(r) {
  const T = r.THREE;
  const G = r._geo;
  const M = r.M;
  const femur = new T.Mesh(G.cyl, M.leg);
  const tibia = new T.Mesh(G.cyl, M.leg);
  const knee = new T.Mesh(G.sphere, M.leg);
  const foot = new T.Mesh(G.sphere, M.leg);
  for (const m of [femur, tibia, knee, foot]) r.legGroup.add(m);
  return { femur, tibia, knee, foot };
}

function buildSilk(r) {
  const T = r.THREE;
  const M = r.M;
  const G = r._geo;
  const sleep = new T.Mesh(G.cyl, M.silk);
  const sleepRim = new T.Mesh(G.cyl, M.silkRim);
  const dragPts = Array.from({ length: 13 }, () => new T.Vector3());
  const dragCurve = new T.CatmullRomCurve3(dragPts);
  const drag = new T.Mesh(new T.TubeGeometry(dragCurve, 24, 0.015, 5, false), M.silk);
  const dragRim = new T.Mesh(new T.TubeGeometry(dragCurve, 24, 0.024, 5, false), M.silkRim);
  const knot = new T.Mesh(G.sphere, M.silk);
  knot.scale.setScalar(0.04);
  const dock = [0, 1, 2].map(() => new T.Mesh(G.cyl, M.silk));
  for (const m of [sleep, sleepRim, drag, dragRim, knot, ...dock]) {
    m.visible = false;
    m.renderOrder = 1;
    r.scene.add(m);
  }
  return { sleep, sleepRim, drag, dragRim, dragCurve, dragPts, knot, dock };
}

function buildMiniSpider(r) {
  const T = r.THREE;
  const M = r.M;
  const G = r._geo;
  const group = new T.Group();
  const bodyGroup = new T.Group();
  group.add(bodyGroup);
  const body = new T.Mesh(G.sphere, M.ink);
  body.scale.set(0.12, 0.09, 0.1);
  body.position.y = 0.1;
  const halo = new T.Mesh(G.sphere, M.miniHalo);
  halo.scale.set(0.135, 0.105, 0.115);
  halo.position.y = 0.1;
  bodyGroup.add(body, halo);
  const eyes = [-1, 1].map((s) => {
    const white = new T.Mesh(G.disc, M.eyeWhite);
    white.scale.setScalar(0.036);
    white.position.set(0.045 * s, 0.13, 0.098);
    const pupil = new T.Mesh(G.disc, M.pupil);
    pupil.scale.setScalar(0.018);
    pupil.position.set(0.045 * s, 0.13, 0.1);
    bodyGroup.add(white, pupil);
    return { white, pupil, baseX: 0.045 * s };
  });
  const legs = Array.from({ length: 8 }, (_, i) => {
    const m = new T.Mesh(G.cyl, M.ink);
    const s = i < 4 ? -1 : 1;
    const k = i % 4;
    m.userData.side = s;
    m.userData.slot = k;
    bodyGroup.add(m);
    return m;
  });
  const ripples = Array.from({ length: 5 }, () => {
    const m = new T.Mesh(G.ring, M.miniRipple.clone());
    m.rotation.x = -Math.PI / 2;
    m.position.y = 0.005;
    m.visible = false;
    group.add(m);
    return { mesh: m, at: -1e9 };
  });
  return { group, bodyGroup, body, halo, eyes, legs, ripples, walk: 0, yaw: 0 };
}

// Built-in head items: "classic" and "retro" headphones and the bowler hat ("glasses").
function buildSpiderHeadItems(r) {
  const T = r.THREE;
  const M = r.M;
  const G = r._geo;
  const group = new T.Group();
  r.body.add(group);
  const tube = (pts, radius, mat) => new T.Mesh(new T.TubeGeometry(new T.CatmullRomCurve3(pts.map(([x, y, z]) => new T.Vector3(x, y, z))), 28, radius, 8, false), mat);
  const band = [[-0.56, 0.02, 0], [-0.52, 0.34, 0], [-0.3, 0.5, 0], [0, 0.54, 0], [0.3, 0.5, 0], [0.52, 0.34, 0], [0.56, 0.02, 0]];
  const classic = new T.Group();
  classic.add(tube(band, 0.05, M.hpMain));
  for (const s of [-1, 1]) {
    const cup = new T.Mesh(G.sphere, M.hpMain);
    cup.scale.set(0.09, 0.16, 0.14);
    cup.position.set(0.57 * s, 0, 0);
    const pad = new T.Mesh(G.sphere, M.hpCushion);
    pad.scale.set(0.05, 0.13, 0.11);
    pad.position.set(0.52 * s, 0, 0);
    classic.add(cup, pad);
  }
  const retro = new T.Group();
  for (const dz of [-0.03, 0.03]) retro.add(tube(band.map(([x, y]) => [x, y, dz]), 0.012, M.hpMetal));
  for (const s of [-1, 1]) {
    const cup = new T.Mesh(G.cyl, M.hpMain);
    cup.scale.set(0.13, 0.06, 0.13);
    cup.rotation.z = Math.PI / 2;
    cup.position.set(0.57 * s, 0, 0);
    retro.add(cup);
  }
  // The bowler hat on its own spring pivot.
  const hat = new T.Group();
  const hatPivot = new T.Group();
  hatPivot.position.set(0.055, 0.352, -0.015);
  hatPivot.rotation.set(-0.06, 0, -0.15);
  hat.add(hatPivot);
  const spring = new T.Group();
  hatPivot.add(spring);
  const profile = [[0, 0], [0.36, 0], [0.38, 0.012], [0.36, 0.024], [0.23, 0.03], [0.22, 0.13], [0.2, 0.2], [0.12, 0.245], [0, 0.25]]
    .map(([x, y]) => new T.Vector2(x, y));
  const crownGeo = new T.LatheGeometry(profile, 28);
  const crown = new T.Mesh(crownGeo, M.felt);
  const rim = new T.Mesh(crownGeo, M.feltRim);
  rim.scale.set(1.06, 1.08, 1.06);
  rim.position.y = -0.006;
  const sheen = new T.Mesh(G.sphere, M.sheen);
  sheen.scale.set(0.07, 0.04, 0.02);
  sheen.position.set(-0.08, 0.18, 0.19);
  const ribbon = new T.Mesh(new T.TorusGeometry(0.277 * 0.8, 0.018, 6, 28), M.ribbon);
  ribbon.rotation.x = Math.PI / 2;
  ribbon.position.y = 0.09 * 0.6;
  spring.add(rim, crown, sheen, ribbon);
  for (const g of [classic, retro, hat]) {
    g.visible = false;
    group.add(g);
  }
  r.headphoneModels = { classic, retro, glasses: hat };
  r.headphonesGroup = group;
  return { group, classic, retro, hat, hatSpring: spring };
}

function buildSpiderModel(r, colors) {
  const T = r.THREE;
  r._geo = {
    sphere: new T.SphereGeometry(1, 24, 16), disc: new T.CircleGeometry(1, 32), halfDisc: new T.CircleGeometry(1, 20, 0, Math.PI),
    box: new T.BoxGeometry(1, 1, 1), cyl: new T.CylinderGeometry(1, 1, 1, 8, 1), ring: new T.RingGeometry(0.8, 1, 32),
    flatStar: new T.ShapeGeometry(createFlatStarShape(T, 0.034, 0.014)),
  };
  const G = r._geo;
  const M = r.M;
  const root = new T.Group();
  r.scene.add(root);
  r.spider = root;
  const body = new T.Group();
  body.position.set(0.32, 1.18, 0.06);
  body.scale.setScalar(1.22);
  body.rotation.x = 0.14;
  root.add(body);
  r.body = body;
  r.head = body;
  const bodyMesh = new T.Mesh(G.sphere, M.ink);
  bodyMesh.scale.set(0.51 * 1.08, 0.51 * 0.78, 0.51 * 0.86);
  bodyMesh.renderOrder = 2;
  body.add(bodyMesh);
  r.bodyMesh = bodyMesh;
  r.headMesh = bodyMesh;
  const hit = new T.Mesh(G.sphere, M.hit);
  hit.scale.set(0.57 * 1.15, 0.57 * 0.88, 0.57 * 0.95);
  body.add(hit);
  r.hitSphere = hit;
  const headAcc = new T.Group();
  body.add(headAcc);
  r.headAccessoryGroup = headAcc;
  const neck = new T.Group();
  neck.position.set(0, -0.18, 0.2);
  body.add(neck);
  r.neckAccessoryGroup = neck;
  const wings = new T.Group();
  wings.position.set(0, 0.06, -0.36);
  body.add(wings);
  r.wingsAccessoryGroup = wings;
  const legGroup = new T.Group();
  r.scene.add(legGroup);
  r.legGroup = legGroup;
  r.eyes = { L: buildSpiderEye(r, 'L'), R: buildSpiderEye(r, 'R') };
  const halo = createDizzyHalo(T, { radiusX: 0.68, radiusZ: 0.38, starScale: 0.88, yOffset: 0.78, tiltX: 0.22 });
  body.add(halo.group);
  r.dizzyHalo = halo;
  r.legMeshes = Array.from({ length: 8 }, () => buildSpiderLeg(r));
  r.silk = buildSilk(r);
  r.mini = buildMiniSpider(r);
  r.headItems = buildSpiderHeadItems(r);
  const shadow = new T.Mesh(G.disc, M.shadow);
  shadow.rotation.x = -Math.PI / 2;
  shadow.scale.set(0.7, 0.45, 1);
  shadow.position.set(0.32, 0.01, 0.1);
  r.scene.add(shadow);
  r.floorShadow = shadow;
  applySpiderColors(r, colors);
  return root;
}


// Stretches a unit cylinder (height 1 along y) between two points with radius `rad`.
function placeSpiderSegment(mesh, a, b, rad, up, tmp, q) {
  tmp.subVectors(b, a);
  const len = tmp.length();
  if (len < 1e-6) {
    mesh.visible = false;
    return;
  }
  mesh.visible = true;
  mesh.position.addVectors(a, b).multiplyScalar(0.5);
  tmp.multiplyScalar(1 / len);
  q.setFromUnitVectors(up, tmp);
  mesh.quaternion.copy(q);
  mesh.scale.set(rad, len, rad);
}

// Headphone tint from the chosen colour (else the default green), a lighter accent and a dark cushion.
function tintSpiderHeadphones(r, color) {
  const main = color && color !== 'default' ? hexOf(color, '#6fa382') : '#6fa382';
  r.M.hpMain.color.set(main);
  r.M.hpAccent.color.set(mixHexColors(main, '#ffffff', 0.45));
}

function tintSpiderHat(r, color) {
  const main = color && color !== 'default' ? hexOf(color, '#242321') : '#242321';
  r.M.felt.color.set(main);
  r.M.sheen.color.set(mixHexColors(main, '#ffffff', 0.12));
}

function disposeSpiderModel(r) {
  r.dizzyHalo?.dispose();
  for (const side of ['L', 'R']) r.eyes?.[side]?.spiral?.dispose();
  for (const rp of r.mini?.ripples || []) rp.mesh.material.dispose();
}

export {
  EYES as SPIDER_EYES, resolveSpiderColors, createSpiderMaterials, applySpiderColors, buildSpiderModel, placeSpiderSegment,
  tintSpiderHeadphones, tintSpiderHat, disposeSpiderModel,
};
