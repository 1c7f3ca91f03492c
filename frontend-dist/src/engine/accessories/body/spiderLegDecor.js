// The spider's body items: decorations worn on its eight legs (bows, amber and moon anklets, socks, boots,
// Christmas socks, chef sleeves) as eight units the spider renderer places each frame, and its two back
// items (lace ruff and bat wings).
import { flatMat, rimMat, createProceduralClothMaterial, createNeckPendantState, stepNeckPendantPhysics, createWingFlapState, stepWingFlapPhysics } from '../../shop3DCommon.js?v=1';
import { sampleSpeciesTorsoContour, clamp, fin } from '../torsoContour.js?v=1';
import { applyRigidOrthonormalCompensation } from '../rigidFrame.js?v=1';
import { sparkleGeometry } from '../dangleKit.js?v=1';
import { smoothOutline, membrane } from './universalBody.js?v=1';

const PI = Math.PI;
const LEGS = 8;
const side = (i) => (i < 4 ? -1 : 1);

function legGroup(T, name, kind) {
  const g = new T.Group();
  g.name = name;
  g.userData.legDecorKind = kind;
  g.userData.legUnits = [];
  g.userData.customScale = 1;
  return g;
}

// Each unit's dangling part springs with the unit's vertical motion (bow tails, sock bells).
function bindTailWobble(group, parts, limit) {
  const st = parts.map(() => ({ angle: 0, vel: 0, lastY: null }));
  group.userData.syncExternalVisibility = (visible, reduceMotion, dt) => {
    const d = clamp(fin(dt, 0.016), 0.004, 0.05);
    for (let i = 0; i < parts.length; i += 1) {
      const p = parts[i];
      const s = st[i];
      if (!visible || reduceMotion) {
        s.angle = 0; s.vel = 0; s.lastY = null;
        p.node.rotation.z = p.rest;
        continue;
      }
      const y = p.unit.position.y;
      const dy = s.lastY === null ? 0 : clamp(y - s.lastY, -0.12, 0.12);
      s.lastY = y;
      s.vel = (s.vel - 0.18 * s.angle * (d / 0.016) + 2.8 * dy) * Math.exp(-18.8 * d);
      s.angle = clamp(s.angle + s.vel * (d / 0.016), -limit, limit);
      p.node.rotation.z = p.rest + s.angle;
    }
  };
  return st;
}

function bowUnit(h, mats, standaloneRim = false) {
  const T = h.THREE;
  const u = new T.Group();
  const rim = standaloneRim ? mats.rimStandalone : mats.rim;
  const band = new T.Mesh(new T.TorusGeometry(0.052, 0.012, 6, 20), mats.shade);
  band.rotation.x = PI / 2;
  band.renderOrder = 6;
  u.add(band);
  const bow = new T.Group();
  bow.position.set(0, 0.01, 0.06);
  for (const s of [-1, 1]) {
    const loop = h.outlinedBall(bow, mats.main, rim, 0.05, 0.032, 0.02, s * 0.045, 0.005, 0, 0.01, 7);
    for (const m of [loop.core, loop.rim]) m.rotation.z = s * 0.35;
  }
  h.outlinedBall(bow, mats.light, rim, 0.018, 0.02, 0.016, 0, 0, 0.008, 0.008, 8);
  const tails = new T.Group();
  tails.position.set(0, -0.01, 0.004);
  for (const s of [-1, 1]) {
    const t = h.outlinedBall(tails, mats.shade, rim, 0.014, 0.04, 0.01, s * 0.018, -0.035, 0, 0.008, 7);
    for (const m of [t.core, t.rim]) m.rotation.z = s * 0.3;
  }
  bow.add(tails);
  u.add(bow);
  return { unit: u, tails };
}

function bowMats() {
  return {
    main: flatMat('#e24c42', { tintRole: 'primary' }), shade: flatMat('#b33029', { tintRole: 'shade' }), light: flatMat('#ff9ea1', { tintRole: 'light' }),
    rim: rimMat('#f2d6d6', true), rimStandalone: rimMat('#5e1b18', true),
  };
}

function buildSpiderLegBows(h) {
  const T = h.THREE;
  const g = legGroup(T, 'spiderLegBows', 'bows');
  const mats = bowMats();
  const parts = [];
  for (let i = 0; i < LEGS; i += 1) {
    const { unit, tails } = bowUnit(h, mats);
    unit.name = `legBow${i}`;
    g.add(unit);
    g.userData.legUnits.push(unit);
    parts.push({ unit, node: tails, rest: 0 });
  }
  bindTailWobble(g, parts, 0.24);
  return g;
}

function standalonePair(T, name, units, [x, y, z], [rx, ry, rz], scale) {
  const g = new T.Group();
  g.name = name;
  units.forEach((u, k) => {
    const s = k ? 1 : -1;
    u.position.set(s * x, y, z);
    u.rotation.set(rx, -s * ry, -s * rz);
    u.scale.setScalar(scale);
    g.add(u);
  });
  return g;
}

function buildStandaloneSpiderBows(h) {
  const mats = bowMats();
  return standalonePair(h.THREE, 'spiderBowsPreview', [0, 1].map(() => bowUnit(h, mats, true).unit), [0.18, 0, 0], [0.06, 0.22, 0.14], 1.35);
}

// --- Amber anklets ---
function ankletUnit(h, mats, standalone) {
  const T = h.THREE;
  const u = new T.Group();
  const ring = new T.Mesh(new T.TorusGeometry(0.055, 0.01, 6, 24), mats.silver);
  ring.rotation.x = PI / 2;
  ring.renderOrder = 6;
  u.add(ring);
  for (let k = 0; k < 8; k += 1) {
    const a = (k / 8) * 2 * PI;
    const loop = new T.Mesh(new T.TorusGeometry(0.01, 0.003, 4, 8), mats.silver);
    loop.position.set(Math.sin(a) * 0.055, -0.008, Math.cos(a) * 0.055);
    loop.rotation.y = a;
    loop.renderOrder = 7;
    u.add(loop);
  }
  const pivot = new T.Group();
  pivot.position.set(0, -0.01, 0.058);
  h.outlinedBall(pivot, mats.amber, standalone ? mats.rimStandalone : mats.rim, 0.022, 0.03, 0.022, 0, -0.035, 0, 0.008, 8);
  const hi = h.ball(mats.light, 0.007, 0.01, 0.004, 9);
  hi.position.set(-0.007, -0.03, 0.02);
  pivot.add(hi);
  u.add(pivot);
  return { unit: u, pivot };
}

function ankletMats() {
  return {
    silver: createProceduralClothMaterial('brushed_metal', '#dce2ec', { tintRole: 'shade', repeatX: 1, repeatY: 1 }),
    amber: flatMat('#e6b347', { tintRole: 'primary', transparent: true, opacity: 0.83 }), light: flatMat('#fff3be', { tintRole: 'light' }),
    rim: rimMat('#6e531c', true), rimStandalone: rimMat('#5c4110', true),
  };
}

function buildSpiderWebPendant(h, animators) {
  const T = h.THREE;
  const g = legGroup(T, 'spiderAmberAnklets', 'anklets');
  const mats = ankletMats();
  const units = [];
  for (let i = 0; i < LEGS; i += 1) {
    const { unit, pivot } = ankletUnit(h, mats, false);
    unit.name = `amberAnklet${i}`;
    unit.userData.amberCharm = pivot;
    g.add(unit);
    g.userData.legUnits.push(unit);
    units.push({ unit, pivot, state: createNeckPendantState(), lastY: null, ctx: { dt: 0.016, thump: 0, thumpSide: side(i), sleepBlend: 0, dragBlend: 0, dragVx: 0, reduceMotion: false } });
  }
  const opts = { preset: 'metal', gain: 0.58 };
  const telemetry = { rotX: 0, rotY: 0, rotZ: 0, preset: 'metal', rigid: true };
  g.userData.pendantPhysicsTelemetry = telemetry;
  g.userData.rigidPendantNodes = units.map((u) => u.pivot);
  const step = (now, ctx) => {
    const c = ctx || {};
    for (let i = 0; i < units.length; i += 1) {
      const u = units[i];
      const y = u.unit.position.y;
      const dy = u.lastY === null ? 0 : y - u.lastY;
      u.lastY = y;
      const petThump = fin(c.thump) * (Math.sign(fin(c.thumpSide)) === side(i) ? 1 : 0.38);
      const x = u.ctx;
      x.dt = c.dt;
      x.thump = Math.max(Math.min(1, 14 * Math.abs(dy)), petThump);
      x.sleepBlend = c.sleepBlend;
      x.dragBlend = c.dragBlend;
      x.dragVx = c.dragVx;
      x.reduceMotion = !!c.reduceMotion;
      stepNeckPendantPhysics(u.state, now, x, opts);
      u.pivot.rotation.set(Math.min(0, 0.52 * u.state.rotX), 0.4 * u.state.rotY, 0.72 * u.state.rotZ);
      applyRigidOrthonormalCompensation(u.pivot);
    }
    telemetry.rotX = units[0].pivot.rotation.x;
    telemetry.rotY = units[0].pivot.rotation.y;
    telemetry.rotZ = units[0].pivot.rotation.z;
  };
  step.poseDriven = true;
  if (Array.isArray(animators)) animators.push(step);
  return g;
}

function buildStandaloneSpiderAnklets(h) {
  const mats = ankletMats();
  return standalonePair(h.THREE, 'spiderAnkletsPreview', [0, 1].map(() => ankletUnit(h, mats, true).unit), [0.14, 0.03, 0], [0.24, 0.28, 0], 1.45);
}

// --- Socks ---
function sockUnit(h, mats, { toe = true, xmas = false } = {}) {
  const T = h.THREE;
  const u = new T.Group();
  const sock = new T.Mesh(new T.CylinderGeometry(0.049, 0.043, 0.9, 16, 1, true), mats.main);
  sock.material.side = T.DoubleSide;
  sock.renderOrder = 6;
  const rim = new T.Mesh(new T.CylinderGeometry(0.056, 0.05, 0.94, 16, 1, true), mats.rim);
  rim.renderOrder = 5;
  u.add(rim, sock);
  const stripes = xmas ? [[0.2, mats.cream], [0.02, mats.green], [-0.16, mats.cream]] : [[0.24, mats.stripe], [0, mats.stripe], [-0.24, mats.stripe]];
  for (const [y, m] of stripes) {
    const band = new T.Mesh(new T.CylinderGeometry(0.05, 0.048, 0.13, 16, 1, true), m);
    band.position.y = y;
    band.renderOrder = 7;
    u.add(band);
  }
  const cuff = new T.Mesh(new T.TorusGeometry(0.052, xmas ? 0.028 : 0.022, 8, 24), xmas ? mats.cream : mats.light);
  cuff.rotation.x = PI / 2;
  cuff.position.y = 0.44;
  cuff.renderOrder = 8;
  const ruffle = new T.Mesh(new T.TorusGeometry(0.058, 0.01, 6, 48), mats.light);
  const rp = ruffle.geometry.attributes.position;
  for (let i = 0; i < rp.count; i += 1) {
    const x = rp.getX(i);
    const y = rp.getY(i);
    const k = 1 + (xmas ? 0.076 : 0.065) * Math.cos(16 * Math.atan2(y, x));
    rp.setXY(i, x * k, y * k);
  }
  ruffle.rotation.x = PI / 2;
  ruffle.position.y = 0.47;
  ruffle.renderOrder = 8;
  u.add(cuff, ruffle);
  let cap = null;
  if (toe) {
    cap = new T.Group();
    cap.position.y = -0.46;
    h.outlinedBall(cap, mats.main, mats.rim, 0.045, 0.045 * 1.12, 0.045, 0, 0, 0, 0.01, 7);
  }
  let bell = null;
  if (xmas) {
    bell = new T.Group();
    bell.position.set(0, 0.4, 0.065);
    const b = new T.Group();
    b.position.y = -0.03;
    h.outlinedBall(b, mats.gold, rimMat('#79501a'), 0.024, 0.022, 0.024, 0, 0, 0, 0.006, 9);
    const slot = new T.Mesh(new T.BoxGeometry(0.004, 0.012, 0.006), mats.slot);
    slot.position.set(0, -0.012, 0.022);
    b.add(slot);
    bell.add(b);
    u.add(bell);
  }
  return { unit: u, cap, bell };
}

function sockMats(xmas = false) {
  if (xmas) {
    return {
      main: createProceduralClothMaterial('knit', '#d93838', { tintRole: 'primary', repeatX: 1, repeatY: 3 }), light: flatMat('#f57575', { tintRole: 'light' }),
      cream: createProceduralClothMaterial('velvet', '#fffdf8', { tintRole: 'none', repeatX: 1, repeatY: 1 }), green: flatMat('#2e8246'), gold: flatMat('#f6c544'),
      slot: flatMat('#79501a'), rim: rimMat('#5e1214', true), stripe: flatMat('#fffdf8'),
    };
  }
  return {
    main: createProceduralClothMaterial('knit', '#e88b9c', { tintRole: 'primary', repeatX: 1, repeatY: 3 }), light: flatMat('#ffd6df', { tintRole: 'light' }),
    stripe: flatMat('#fffaf2'), rim: rimMat('#6e3a44', true),
  };
}

function buildSockSet(h, name, kind, opts) {
  const T = h.THREE;
  const g = legGroup(T, name, kind);
  const mats = sockMats(opts.xmas);
  const parts = [];
  g.userData.legTipCaps = [];
  for (let i = 0; i < LEGS; i += 1) {
    const { unit, cap, bell } = sockUnit(h, mats, opts);
    unit.name = `${name}${i}`;
    g.add(unit);
    g.userData.legUnits.push(unit);
    if (cap) {
      unit.remove(cap);
      cap.name = `${name}Toe${i}`;
      g.add(cap);
      g.userData.legTipCaps.push(cap);
    }
    if (bell) parts.push({ unit, node: bell, rest: 0 });
  }
  if (!opts.toe) delete g.userData.legTipCaps;
  if (parts.length) bindTailWobble(g, parts, 0.18);
  return g;
}

const buildSpiderLegSocks = (h) => buildSockSet(h, 'spiderSocks', 'socks', { toe: true });
const buildSpiderOpenLegSocks = (h) => buildSockSet(h, 'spiderOpenSocks', 'socks_open', { toe: false });
const buildSpiderXmasSocks = (h) => buildSockSet(h, 'spiderXmasSocks', 'socks', { toe: true, xmas: true });

function sockPreview(h, name, opts) {
  const T = h.THREE;
  const mats = sockMats(opts.xmas);
  const units = [0, 1].map(() => {
    const { unit } = sockUnit(h, mats, opts);
    return unit;
  });
  return standalonePair(T, name, units, [0.1, 0, 0], [0.1, 0.3, 0.1], 0.9);
}

const buildStandaloneSpiderSocks = (h) => sockPreview(h, 'spiderSocksPreview', { toe: true });
const buildStandaloneSpiderOpenSocks = (h) => sockPreview(h, 'spiderOpenSocksPreview', { toe: false });
const buildStandaloneSpiderXmasSocks = (h) => sockPreview(h, 'spiderXmasSocksPreview', { toe: true, xmas: true });

// --- Boots ---
function bootUnit(h, mats) {
  const T = h.THREE;
  const u = new T.Group();
  const shaft = new T.Mesh(new T.CylinderGeometry(0.06, 0.062, 0.146, 16), mats.main);
  shaft.position.y = 0.062;
  shaft.renderOrder = 6;
  const shaftRim = new T.Mesh(new T.CylinderGeometry(0.07, 0.072, 0.156, 16), mats.rim);
  shaftRim.position.y = 0.062;
  shaftRim.renderOrder = 5;
  const band = new T.Mesh(new T.CylinderGeometry(0.062, 0.062, 0.025, 16), mats.light);
  band.position.y = 0.12;
  band.renderOrder = 7;
  u.add(shaftRim, shaft, band);
  h.outlinedBall(u, mats.main, mats.rim, 0.066, 0.05, 0.09, 0, -0.02, 0.03, 0.01, 6);
  h.outlinedBall(u, mats.shade, mats.rim, 0.05, 0.035, 0.045, 0, -0.035, 0.1, 0.01, 7);
  const sole = new T.Mesh(new T.BoxGeometry(0.13, 0.018, 0.2), mats.shade);
  sole.position.set(0, -0.065, 0.04);
  sole.renderOrder = 7;
  const buckle = new T.Mesh(new T.TorusGeometry(0.016, 0.005, 4, 12), mats.gold);
  buckle.position.set(0, 0.1, 0.064);
  buckle.renderOrder = 8;
  u.add(sole, buckle);
  return u;
}

function bootMats() {
  return {
    main: createProceduralClothMaterial('leather', '#3a2d4c', { tintRole: 'primary', repeatX: 1, repeatY: 1 }), shade: flatMat('#22192e', { tintRole: 'shade' }),
    light: flatMat('#6c548c', { tintRole: 'light' }), gold: flatMat('#f6c344'), rim: rimMat('#cfc5de', true),
  };
}

function addStardust(T, unit, mat) {
  const s = new T.Mesh(sparkleGeometry(T, 0.03, 0.01), mat);
  s.renderOrder = 9;
  unit.add(s);
  return s;
}

function buildSpiderLegBoots(h, animators) {
  const T = h.THREE;
  const g = legGroup(T, 'spiderBoots', 'boots');
  const mats = bootMats();
  const dustMat = flatMat('#fff3be', { transparent: true, opacity: 0.95 });
  const dust = [];
  for (let i = 0; i < LEGS; i += 1) {
    const u = bootUnit(h, mats);
    u.name = `spiderBoot${i}`;
    g.add(u);
    g.userData.legUnits.push(u);
    if (i % 4 < 2) dust.push({ s: addStardust(T, u, dustMat), i });
  }
  let phase = 0;
  const place = () => {
    for (const { s, i } of dust) {
      const p = phase + 1.6 * i;
      s.position.set(0.055 * Math.sin(p), 0.11 + 0.04 * Math.cos(p), 0.083 + 0.025 * Math.cos(p));
      s.scale.setScalar(0.74 + 0.45 * Math.abs(Math.sin(p)));
      s.rotation.z = p;
    }
  };
  place();
  const step = (now, ctx) => {
    const c = ctx || {};
    if (!c.reduceMotion) phase += 4.2 * Math.min(0.05, fin(c.dt, 0.016));
    place();
  };
  if (Array.isArray(animators)) animators.push(step);
  return g;
}

function buildStandaloneSpiderBoots(h, animators) {
  const T = h.THREE;
  const mats = bootMats();
  const g = standalonePair(T, 'spiderBootsPreview', [bootUnit(h, mats), bootUnit(h, mats)], [0.12, 0, 0], [0.1, 0.35, 0.05], 1.4);
  const dustMat = flatMat('#fff3be', { transparent: true, opacity: 0.95 });
  const dust = g.children.map((u, i) => ({ s: addStardust(T, u, dustMat), i }));
  let phase = 0;
  const step = (now, ctx) => {
    if (!(ctx && ctx.reduceMotion)) phase += 4.2 * Math.min(0.05, fin(ctx && ctx.dt, 0.016));
    for (const { s, i } of dust) {
      const p = phase + 1.6 * i;
      s.position.set(0.055 * Math.sin(p), 0.11 + 0.04 * Math.cos(p), 0.083 + 0.025 * Math.cos(p));
    }
  };
  if (Array.isArray(animators)) animators.push(step);
  return g;
}

// --- Chef sleeves ---
function sleeveUnit(h, mats) {
  const T = h.THREE;
  const u = new T.Group();
  const sleeve = new T.Mesh(new T.CylinderGeometry(0.052, 0.048, 0.9, 16, 1, true), mats.linen);
  sleeve.material.side = T.DoubleSide;
  sleeve.renderOrder = 6;
  const rim = new T.Mesh(new T.CylinderGeometry(0.058, 0.054, 0.92, 16, 1, true), mats.rim);
  rim.renderOrder = 5;
  const cuff = new T.Mesh(new T.TorusGeometry(0.054, 0.02, 8, 24), mats.apron);
  cuff.rotation.x = PI / 2;
  cuff.position.y = 0.44;
  cuff.renderOrder = 7;
  const band = new T.Mesh(new T.CylinderGeometry(0.053, 0.05, 0.22, 16, 1, true), mats.apron);
  band.position.y = -0.34;
  band.renderOrder = 7;
  const seam = new T.Mesh(new T.TorusGeometry(0.052, 0.004, 4, 24), mats.line);
  seam.rotation.x = PI / 2;
  seam.position.y = -0.23;
  seam.renderOrder = 8;
  const button = new T.Group();
  button.position.set(0, 0.36, 0.056);
  h.outlinedBall(button, mats.gold, rimMat('#6b450d'), 0.014, 0.014, 0.008, 0, 0, 0, 0.005, 9);
  u.add(rim, sleeve, cuff, band, seam, button);
  return u;
}

function sleeveMats() {
  return {
    linen: createProceduralClothMaterial('linen', '#fffbf2', { tintRole: 'primary', repeatX: 1, repeatY: 3 }), apron: flatMat('#a84232'), line: flatMat('#473022'),
    gold: flatMat('#f2be49'), rim: rimMat('#e8d5b7'),
  };
}

function buildSpiderChefSleeves(h) {
  const T = h.THREE;
  const g = legGroup(T, 'spiderChefSleeves', 'chef_sleeves');
  const mats = sleeveMats();
  for (let i = 0; i < LEGS; i += 1) {
    const u = sleeveUnit(h, mats);
    u.name = `spiderChefSleeve${i}`;
    g.add(u);
    g.userData.legUnits.push(u);
  }
  return g;
}

const buildStandaloneSpiderChefSleeves = (h) => standalonePair(h.THREE, 'spiderChefSleevesPreview', [sleeveUnit(h, sleeveMats()), sleeveUnit(h, sleeveMats())], [0.1, 0, 0], [0.1, 0.3, 0.1], 0.9);

// --- Moon anklets ---
function moonUnit(h, mats, withMoon, sideSign) {
  const T = h.THREE;
  const u = new T.Group();
  const cuff = new T.Mesh(new T.TorusGeometry(0.055, 0.014, 8, 24), mats.cuff);
  cuff.rotation.x = PI / 2;
  cuff.renderOrder = 6;
  u.add(cuff);
  let charm = null;
  if (withMoon) {
    charm = new T.Group();
    charm.position.set(0, -0.019, 0.071);
    const moon = new T.Shape();
    moon.absarc(0, 0, 0.028, 0.5, PI * 2 - 0.5, false);
    moon.absarc(0.012, 0, 0.022, PI * 2 - 0.9, 0.9, true);
    const m = new T.Mesh(new T.ShapeGeometry(moon, 12), mats.moon);
    m.scale.x = sideSign;
    m.position.y = -0.03;
    m.renderOrder = 8;
    const glow = new T.Mesh(new T.CircleGeometry(0.04, 16), mats.glow);
    glow.position.set(0, -0.03, -0.004);
    glow.renderOrder = 7;
    charm.add(glow, m);
    u.add(charm);
    u.userData.amberCharm = charm;
  }
  return { unit: u, charm };
}

function moonMats() {
  return {
    cuff: createProceduralClothMaterial('velvet', '#4a3a7a', { tintRole: 'primary', repeatX: 1, repeatY: 1 }),
    moon: flatMat('#ffe49a', { doubleSide: true }), glow: flatMat('#fff6d4', { transparent: true, opacity: 0.26, depthWrite: false }),
  };
}

function bindMoonCharms(group, animators, charms, glowMat) {
  const state = createNeckPendantState();
  const opts = { preset: 'metal', gain: 0.65 };
  const step = (now, ctx) => {
    const c = ctx || {};
    stepNeckPendantPhysics(state, now, c, opts);
    for (let i = 0; i < charms.length; i += 1) {
      const ch = charms[i];
      ch.rotation.set(0.52 * state.rotX, 0.18 * state.rotY, 0.53 * state.rotZ + (c.reduceMotion ? 0 : 0.036 * Math.sin(0.0042 * now + 1.4 * i)));
      applyRigidOrthonormalCompensation(ch);
    }
    glowMat.opacity = c.reduceMotion ? 0.26 : 0.26 + 0.09 * Math.sin(0.0038 * now);
  };
  step.poseDriven = true;
  if (Array.isArray(animators)) animators.push(step);
  group.userData.rigidPendantNodes = charms;
}

function buildSpiderMoonAnklets(h, animators) {
  const T = h.THREE;
  const g = legGroup(T, 'spiderMoonAnklets', 'anklets');
  const mats = moonMats();
  const charms = [];
  for (let i = 0; i < LEGS; i += 1) {
    const { unit, charm } = moonUnit(h, mats, i % 4 < 2, side(i));
    unit.name = `moonAnklet${i}`;
    g.add(unit);
    g.userData.legUnits.push(unit);
    if (charm) charms.push(charm);
  }
  bindMoonCharms(g, animators, charms, mats.glow);
  return g;
}

function buildStandaloneSpiderMoonAnklets(h, animators) {
  const T = h.THREE;
  const mats = moonMats();
  const parts = [0, 1].map((k) => moonUnit(h, mats, true, k ? 1 : -1));
  const g = standalonePair(T, 'spiderMoonAnkletsPreview', parts.map((p) => p.unit), [0.137, 0.087, 0], [0.17, 0.19, 0.085], 1.55);
  bindMoonCharms(g, animators, parts.map((p) => p.charm), mats.glow);
  return g;
}

// --- Back items ---
function backPair(h, group, { height, secY, xMul, xPad, zMul, zPad, build }) {
  const T = h.THREE;
  const sec = sampleSpeciesTorsoContour('spider', secY, {});
  const holder = new T.Group();
  holder.name = 'spiderBackItem';
  group.add(holder);
  const wings = [];
  for (const s of [-1, 1]) {
    const w = new T.Group();
    w.name = s < 0 ? 'leftWing' : 'rightWing';
    w.position.set(s * (xMul * sec.rx + xPad), height, zMul * sec.rz * -1 - zPad);
    const inner = new T.Group();
    if (s < 0) inner.scale.x = -1;
    w.add(inner);
    build(inner, s);
    holder.add(w);
    wings.push({ w, s, base: w.position.clone() });
  }
  return { holder, wings };
}

function bindBackFlap(group, animators, holder, wings, { sweep, lift, ...flap }) {
  const state = createWingFlapState();
  let last = null;
  const step = (now, ctx) => {
    const c = ctx || {};
    const t = fin(now);
    const dt = Number.isFinite(c.dt) ? c.dt : last === null ? 0.016 : clamp((t - last) / 1000, 0.004, 0.05);
    last = t;
    stepWingFlapPhysics(state, t, Number.isFinite(c.dt) ? c : { ...c, dt }, flap);
    holder.visible = fin(c.sleepBlend) <= 0.26;
    holder.position.z = -0.35 * state.tuckBlend;
    for (const { w, s } of wings) {
      const yawT = s * Math.max(0.28, sweep + state.flapY);
      const rollT = s * Math.max(lift - 0.04, lift + state.liftZ + 0.14 * state.tuckBlend);
      w.rotation.y += clamp(yawT - w.rotation.y, -0.12, 0.12);
      w.rotation.z += clamp(rollT - w.rotation.z, -0.12, 0.12);
      w.rotation.x = clamp(state.pitchX, -0.08, 0.08);
    }
  };
  step.poseDriven = true;
  if (Array.isArray(animators)) animators.push(step);
  for (const { w, s } of wings) w.rotation.set(0, s * Math.max(0.28, sweep), s * lift);
  group.userData.applyCustomScale = (sc) => {
    const c = clamp(fin(sc, 1), 0.7, 1.3);
    for (const { w, base } of wings) {
      w.scale.setScalar(c);
      w.position.set(base.x, base.y + (c > 1 ? 0.1 * (c - 1) : 0), base.z - 0.06 * (c - 1));
    }
  };
  group.userData.wingFlapTelemetry = state;
}

function buildSpiderRuffCollar(h, animators) {
  const T = h.THREE;
  const g = new T.Group();
  g.name = 'spiderRuffCollar';
  const lace = createProceduralClothMaterial('lace', '#efe4d1', { tintRole: 'primary', doubleSide: true, repeatX: 2, repeatY: 1 });
  const shade = flatMat('#d8c8b0', { tintRole: 'shade', doubleSide: true });
  const white = flatMat('#fffdf9', { doubleSide: true });
  const rim = rimMat('#463b4c', true);
  rim.side = T.DoubleSide;
  const petal = smoothOutline(T, [[0, 0], [0.06, 0.1], [0.2, 0.14], [0.24, 0.05], [0.16, -0.02]], 24);
  const { holder, wings } = backPair(h, g, {
    height: 0.22, secY: 0.18, xMul: 0.56, xPad: 0.05, zMul: 0.62, zPad: 0.06,
    build: (inner) => {
      for (let k = 0; k < 4; k += 1) {
        const layer = new T.Group();
        layer.rotation.z = -0.3 + k * 0.28;
        layer.position.z = 0.004 * k;
        membrane(T, layer, petal, k % 2 ? shade : lace, rim, { pad: 1.08, order: 6 + k });
        inner.add(layer);
      }
      const dot = new T.Mesh(new T.CircleGeometry(0.025, 12), white);
      dot.position.z = 0.03;
      dot.renderOrder = 11;
      inner.add(dot);
    },
  });
  bindBackFlap(g, animators, holder, wings, { sweep: 0.58, lift: 0.38, baseFreq: 3.2, activeFreq: 6.4, baseAmp: 0.065, maxAmp: 0.16, sleepTuckY: 0.27, liftZGain: 0.05 });
  return g;
}

function buildSpiderBatWings(h, animators) {
  const T = h.THREE;
  const g = new T.Group();
  g.name = 'spiderBatWings';
  const leather = flatMat('#3a2d4c', { tintRole: 'primary', doubleSide: true });
  const light = flatMat('#685285', { tintRole: 'light', doubleSide: true });
  const rim = rimMat('#c9bed9', true);
  rim.side = T.DoubleSide;
  const wing = [[0, 0.02], [0.1, 0.16], [0.26, 0.24], [0.4, 0.2], [0.36, 0.1], [0.3, 0.12], [0.26, 0.02], [0.2, 0.06], [0.14, -0.04], [0.08, 0]];
  const { holder, wings } = backPair(h, g, {
    height: 0.24, secY: 0.06, xMul: 0.72, xPad: 0.07, zMul: 0.74, zPad: 0.08,
    build: (inner) => {
      membrane(T, inner, wing, leather, rim, { pad: 1.06, order: 6 });
      for (const [a, l] of [[0.3, 0.3], [0.7, 0.36], [1.1, 0.3]]) {
        const bone = new T.Mesh(new T.PlaneGeometry(l, 0.01), light);
        bone.position.set(Math.cos(a) * l * 0.5, Math.sin(a) * l * 0.35, 0.003);
        bone.rotation.z = a * 0.6;
        bone.renderOrder = 7;
        inner.add(bone);
      }
    },
  });
  bindBackFlap(g, animators, holder, wings, { sweep: 0.7, lift: 0.63, baseFreq: 2.6, activeFreq: 6.5, baseAmp: 0.09, maxAmp: 0.22, sleepTuckY: 0.37, liftZGain: 0.065 });
  return g;
}

export {
  buildSpiderLegBows, buildStandaloneSpiderBows, buildSpiderWebPendant, buildStandaloneSpiderAnklets, buildSpiderLegSocks,
  buildStandaloneSpiderSocks, buildSpiderOpenLegSocks, buildStandaloneSpiderOpenSocks, buildSpiderXmasSocks,
  buildStandaloneSpiderXmasSocks, buildSpiderLegBoots, buildStandaloneSpiderBoots, buildSpiderChefSleeves,
  buildStandaloneSpiderChefSleeves, buildSpiderMoonAnklets, buildStandaloneSpiderMoonAnklets, buildSpiderRuffCollar,
  buildSpiderBatWings, bindTailWobble,
};
