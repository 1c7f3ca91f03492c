// The second wave of species items: a matched head or face item and wing or body item per species, in one
// compact style; worn on the pet, or centred for the shop preview (standalone).
import { flatMat, rimMat, createProceduralClothMaterial, addLatheMesh } from '../../shop3DCommon.js?v=1';
import { getBodyProfile, sampleSpeciesTorsoContour, pointOnBody, clamp, fin } from '../torsoContour.js?v=1';
import { leafGeo, extruded, outlinedLathe } from '../shapeKit.js?v=1';
import { smoothOutline, membrane } from '../body/universalBody.js?v=1';
import { fitWingsToBack } from '../body/bodyKit.js?v=1';

const PI = Math.PI;

function item(T, name) {
  const g = new T.Group();
  g.name = name;
  return g;
}

// The back pivot of a wave-2 wing pair: (0, wingY, backZ - gap), scaled by the profile's wing scale.
function backPivot(T, species, gap, isStandalone) {
  const p = new T.Group();
  p.name = 'wave2WingsPivot';
  if (!isStandalone) {
    const prof = getBodyProfile(species);
    const sec = sampleSpeciesTorsoContour(species, prof.wingY, {});
    p.position.set(0, prof.wingY, sec.backZ - gap);
    p.scale.setScalar(prof.wingScale);
    p.userData.wingSection = sec;
  }
  return p;
}

function wingPair(T, pivot, build) {
  const out = [];
  for (const s of [-1, 1]) {
    const w = new T.Group();
    w.name = s < 0 ? 'leftWing' : 'rightWing';
    const inner = new T.Group();
    if (s < 0) inner.scale.x = -1;
    w.add(inner);
    build(inner, s, w);
    pivot.add(w);
    out.push({ w, s, inner });
  }
  return out;
}

function pivotScale(group, pivot, base) {
  group.userData.applyCustomScale = (s) => pivot.scale.setScalar(base * clamp(fin(s, 1), 0.7, 1.3));
}

// --- Capybara ---
function buildCapybaraMatchaBowl(h, animators, { isStandalone = false } = {}) {
  const T = h.THREE;
  const g = item(T, 'capybaraMatchaBowl');
  const pivot = new T.Group();
  if (!isStandalone) pivot.position.set(0, 0.66, 0.03);
  const bowl = flatMat('#6f9d5a', { tintRole: 'primary' });
  const shade = flatMat('#467750', { tintRole: 'shade' });
  const rim = rimMat('#1f3a22', true);
  outlinedLathe(pivot, [[0.001, 0], [0.12, 0.005], [0.2, 0.05], [0.26, 0.14], [0.28, 0.2]], bowl, rim, 0.016, 36);
  const foot = addLatheMesh(pivot, [[0.001, -0.03], [0.12, -0.03], [0.13, 0.01]], shade, { segments: 28 });
  foot.renderOrder = 5;
  const tea = new T.Mesh(new T.CircleGeometry(0.26, 32), flatMat('#489c54'));
  tea.rotation.x = -PI / 2;
  tea.position.y = 0.185;
  tea.renderOrder = 6;
  const dark = new T.Mesh(new T.RingGeometry(0.2, 0.26, 32), flatMat('#226947'));
  dark.rotation.x = -PI / 2;
  dark.position.y = 0.186;
  dark.renderOrder = 7;
  pivot.add(tea, dark);
  for (let i = 0; i < 9; i += 1) {
    const a = i * 2.4;
    const r = 0.05 + (i % 4) * 0.035;
    const dot = new T.Mesh(new T.CircleGeometry(0.018, 8), flatMat(i % 2 ? '#cce990' : '#edf6c3'));
    dot.rotation.x = -PI / 2;
    dot.position.set(Math.cos(a) * r, 0.188, Math.sin(a) * r);
    dot.renderOrder = 8;
    pivot.add(dot);
  }
  for (const [x, z, c] of [[-0.1, 0.06, '#ffb321'], [0.06, -0.09, '#ffd237']]) {
    const slice = new T.Mesh(new T.CylinderGeometry(0.055, 0.055, 0.014, 16), flatMat(c));
    slice.position.set(x, 0.2, z);
    slice.rotation.x = 0.2;
    slice.renderOrder = 8;
    pivot.add(slice);
  }
  const whisk = new T.Group();
  whisk.position.set(0.14, 0.2, 0.05);
  whisk.rotation.z = -0.6;
  const handle = new T.Mesh(new T.CylinderGeometry(0.018, 0.02, 0.16, 8), flatMat('#ebac55'));
  handle.position.y = 0.1;
  const tines = new T.Mesh(new T.ConeGeometry(0.045, 0.1, 12, 1, true), flatMat('#ffdb88', { doubleSide: true }));
  tines.position.y = 0.0;
  tines.rotation.x = PI;
  whisk.add(handle, tines);
  pivot.add(whisk);
  const wisps = [0, 1, 2].map((k) => {
    const m = new T.Mesh(new T.TorusGeometry(0.05 + 0.012 * k, 0.008, 5, 14, PI), flatMat(k === 1 ? '#a37a55' : '#fffaf0', { transparent: true, opacity: 0.5, depthWrite: false }));
    m.position.set(-0.05 + 0.05 * k, 0.3 + 0.07 * k, 0);
    m.renderOrder = 9;
    pivot.add(m);
    return { m, k, y: m.position.y };
  });
  g.add(pivot);
  const drift = (now) => {
    for (const { m, k, y } of wisps) {
      m.position.y = y + 0.02 * Math.sin(0.002 * now + k * 1.7);
      m.material.opacity = 0.35 + 0.2 * Math.sin(0.002 * now + k);
    }
  };
  if (Array.isArray(animators)) animators.push(drift);
  return g;
}

function buildCapybaraOnsenBucket(h, animators, { isStandalone = false } = {}) {
  const T = h.THREE;
  const g = item(T, 'capybaraOnsenBucket');
  const holder = new T.Group();
  holder.name = 'onsenBucketHolder';
  if (!isStandalone) {
    holder.position.copy(pointOnBody('capybara', 1.0, PI * 0.02, 0.1, 0.1, 0.1, new T.Vector3()));
    holder.rotation.y = 1;
  }
  const wood = createProceduralClothMaterial('wood', '#c57a3d', { tintRole: 'primary', repeatX: 3, repeatY: 1 });
  const hoop = flatMat('#7a4a24', { tintRole: 'shade' });
  const rim = rimMat('#4a2a12', true);
  const bucket = new T.Group();
  bucket.name = 'onsenBucket';
  const body = new T.Mesh(new T.CylinderGeometry(0.17, 0.15, 0.2, 20, 1, true), wood);
  body.material.side = T.DoubleSide;
  body.position.y = -0.28;
  body.renderOrder = 6;
  const bodyRim = new T.Mesh(new T.CylinderGeometry(0.185, 0.165, 0.21, 20, 1, true), rim);
  bodyRim.position.y = -0.28;
  bodyRim.renderOrder = 5;
  const bottom = new T.Mesh(new T.CircleGeometry(0.15, 20), wood);
  bottom.rotation.x = -PI / 2;
  bottom.position.y = -0.38;
  bucket.add(bodyRim, body, bottom);
  for (const y of [-0.22, -0.34]) {
    const b = new T.Mesh(new T.TorusGeometry(0.166 - (y + 0.22) * 0.15, 0.008, 4, 24), hoop);
    b.rotation.x = PI / 2;
    b.position.y = y;
    b.renderOrder = 7;
    bucket.add(b);
  }
  for (const s of [-1, 1]) {
    const pts = [new T.Vector3(s * 0.216, -0.18, 0), new T.Vector3(s * 0.154, -0.078, 0), new T.Vector3(0, -0.031, 0)];
    h.tube(bucket, new T.CatmullRomCurve3(pts), 0.01, flatMat('#e6d2a8'), null, 16, 5);
  }
  const ring = new T.Mesh(new T.TorusGeometry(0.022, 0.006, 5, 14), flatMat('#c9ccd1'));
  ring.position.y = -0.015;
  ring.renderOrder = 8;
  holder.add(ring, bucket);
  g.add(holder);
  const sway = (now, ctx) => { bucket.rotation.z = ctx && ctx.reduceMotion ? 0 : 0.036 * Math.sin(0.002 * now); };
  sway.poseDriven = true;
  if (Array.isArray(animators)) animators.push(sway);
  if (!isStandalone) g.userData.applyCustomScale = (s) => bucket.scale.setScalar(clamp(fin(s, 1), 0.7, 1.3));
  return g;
}

// --- Corgi ---
function buildCorgiRoyalCrown(h, animators, { isStandalone = false } = {}) {
  const T = h.THREE;
  const g = item(T, 'corgiRoyalCrown');
  const crown = new T.Group();
  crown.name = 'royalCrown';
  const w = 0.138;
  const velvet = createProceduralClothMaterial('velvet', '#c73545', { tintRole: 'primary', repeatX: 1, repeatY: 1 });
  const shade = flatMat('#8d1d3c', { tintRole: 'shade' });
  const gold = flatMat('#f4bd47');
  const gold2 = flatMat('#bc7226');
  const rim = rimMat('#6f4a24', true);
  h.outlinedBall(crown, velvet, rim, w * 0.95, w * 0.8, w * 0.95, 0, w * 0.35, 0, 0.014, 5);
  const band = new T.Mesh(new T.CylinderGeometry(w, w * 1.04, 0.07, 28, 1, true), gold);
  band.material.side = T.DoubleSide;
  band.position.y = 0.03;
  band.renderOrder = 7;
  const bandRim = new T.Mesh(new T.CylinderGeometry(w + 0.014, w * 1.04 + 0.014, 0.085, 28, 1, true), rim);
  bandRim.position.y = 0.03;
  bandRim.renderOrder = 6;
  crown.add(bandRim, band);
  for (let i = 0; i < 5; i += 1) {
    const a = (i / 5) * 2 * PI;
    const spike = new T.Mesh(new T.ConeGeometry(0.026, 0.09, 6), gold2);
    spike.position.set(Math.sin(a) * w, 0.1, Math.cos(a) * w);
    spike.renderOrder = 7;
    crown.add(spike);
  }
  for (let i = 0; i < 20; i += 1) {
    const a = (i / 20) * 2 * PI;
    const p = h.ball(flatMat('#fffaf2'), 0.01, 0.01, 0.01, 8);
    p.position.set(Math.sin(a) * w * 1.04, 0.0, Math.cos(a) * w * 1.04);
    crown.add(p);
  }
  const jewel = new T.Group();
  jewel.position.set(0, 0.035, w * 1.05);
  const gem = h.ball(shade, 0.026, 0.03, 0.012, 9);
  const glowMat = flatMat('#ffd6e0', { transparent: true, opacity: 0.75, depthWrite: false });
  const glow = h.ball(glowMat, 0.04, 0.045, 0.006, 8);
  jewel.add(glow, gem);
  crown.add(jewel);
  g.add(crown);
  const place = (s) => {
    crown.scale.setScalar(s);
    if (isStandalone) {
      crown.position.set(0, -0.15 * s, 0);
      crown.rotation.x = 0;
      return;
    }
    const p = 0.05 + 0.035 * (s - 1);
    crown.position.set(0, 0.68 * Math.sqrt(Math.max(0, 1 - ((w * s) / 0.94) ** 2 - (p / 0.76) ** 2)) + 0.003, p);
    crown.rotation.x = Math.atan((0.68 * p) / (0.76 * 0.76));
  };
  place(1);
  g.userData.applyCustomScale = (s) => place(clamp(fin(s, 1), 0.7, 1.3));
  const pulse = (now) => {
    const k = Math.sin(0.0036 * now);
    jewel.rotation.z = 0.043 * k;
    jewel.scale.setScalar(1 + 0.046 * k);
    glowMat.opacity = 0.75 + 0.25 * k;
  };
  if (Array.isArray(animators)) animators.push(pulse);
  return g;
}

function buildCorgiRoyalWings(h, animators, { isStandalone = false } = {}) {
  const T = h.THREE;
  const g = item(T, 'corgiRoyalWings');
  const pivot = backPivot(T, 'corgi', 0.011, isStandalone);
  const main = flatMat('#f2c65a', { tintRole: 'primary', doubleSide: true });
  const light = flatMat('#ffe696', { tintRole: 'light', doubleSide: true });
  const shade = flatMat('#d89236', { tintRole: 'shade', doubleSide: true });
  const rim = rimMat('#785124', true);
  rim.side = T.DoubleSide;
  const wings = wingPair(T, pivot, (inner, s, w) => {
    w.position.x = s * 0.25;
    w.rotation.y = s * 0.3;
    for (let k = 0; k < 5; k += 1) {
      const f = new T.Group();
      f.rotation.z = 0.9 - k * 0.28;
      f.position.z = 0.003 * k;
      const feather = h.ball(k % 2 ? light : main, 0.16 - k * 0.012, 0.035, 0.01, 6 + k);
      feather.position.x = 0.14 - k * 0.01;
      const fr = h.ball(rim, 0.17 - k * 0.012, 0.045, 0.008, 5);
      fr.position.set(0.14 - k * 0.01, 0, -0.004);
      f.add(fr, feather);
      inner.add(f);
    }
    h.outlinedBall(inner, shade, rim, 0.04, 0.04, 0.02, 0.02, 0, 0.02, 0.01, 11);
  });
  fitWingsToBack(T, pivot, wings);
  g.add(pivot);
  if (!isStandalone) pivotScale(g, pivot, pivot.scale.x);
  const flutter = (now) => { for (const { w, s } of wings) w.rotation.y = s * (0.3 + 0.05 * Math.sin(0.003 * now)); };
  if (Array.isArray(animators)) animators.push(flutter);
  return g;
}

// --- Frog ---
function raindrop(T, r) {
  const s = new T.Shape();
  s.moveTo(0, r * 1.6);
  s.bezierCurveTo(r * 0.5, r * 0.9, r, r * 0.4, r, 0);
  s.absarc(0, 0, r, 0, PI, true);
  s.bezierCurveTo(-r, r * 0.4, -r * 0.5, r * 0.9, 0, r * 1.6);
  return s;
}

function buildFrogRaindropGlasses(h, animators, { isStandalone = false } = {}) {
  const T = h.THREE;
  const g = item(T, 'frogRaindropGlasses');
  const holder = new T.Group();
  if (!isStandalone) holder.position.set(0.395, 0.2, 0.82);
  const lens = flatMat('#7ac8f4', { tintRole: 'primary', transparent: true, opacity: 0.55, depthWrite: false });
  const frame = flatMat('#21596a', { tintRole: 'shade' });
  const gold = flatMat('#ffcf69');
  const outer = raindrop(T, 0.2);
  const hole = raindrop(T, 0.165);
  outer.holes.push(new T.Path(hole.getPoints(24)));
  extruded(T, holder, outer, 0.03, frame, rimMat('#0e2a33'), { pad: 1.06, order: 7 });
  const glass = new T.Mesh(new T.ShapeGeometry(raindrop(T, 0.168)), lens);
  glass.renderOrder = 8;
  holder.add(glass);
  const bubble = h.ball(flatMat('#ffffff', { transparent: true, opacity: 0.8 }), 0.025, 0.025, 0.01, 9);
  bubble.position.set(-0.07, 0.06, 0.01);
  holder.add(bubble);
  const chainPts = [new T.Vector3(0.18, -0.02, -0.02), new T.Vector3(0.26, -0.18, -0.12), new T.Vector3(0.24, -0.32, -0.3)];
  h.tube(holder, new T.CatmullRomCurve3(chainPts), 0.006, gold, null, 16, 5);
  const stud = h.ball(gold, 0.018, 0.018, 0.01, 9);
  stud.position.set(0, 0.32, 0.01);
  holder.add(stud);
  g.add(holder);
  const bob = (now) => { bubble.position.y = 0.06 + 0.012 * Math.sin(0.004 * now); };
  if (Array.isArray(animators)) animators.push(bob);
  return g;
}

function buildFrogDragonflyWings(h, animators, { isStandalone = false } = {}) {
  const T = h.THREE;
  const g = item(T, 'frogDragonflyWings');
  const pivot = backPivot(T, 'frog', 0.009, isStandalone);
  const gauze = flatMat('#68d6c2', { tintRole: 'primary', doubleSide: true, transparent: true, opacity: 0.6, depthWrite: false });
  const light = flatMat('#c0ffeb', { tintRole: 'light', doubleSide: true, transparent: true, opacity: 0.5, depthWrite: false });
  const vein = flatMat('#299988');
  const vein2 = flatMat('#155953');
  const gold = flatMat('#ffd371');
  const wings = wingPair(T, pivot, (inner, s, w) => {
    w.position.x = s * 0.12;
    for (const [y, len, rz, m] of [[0.06, 0.5, 0.18, gauze], [-0.04, 0.42, -0.22, light]]) {
      const holder = new T.Group();
      holder.position.y = y;
      holder.rotation.z = rz;
      membrane(T, holder, smoothOutline(T, [[0, 0.02], [len * 0.4, 0.07], [len, 0.04], [len * 0.95, -0.03], [len * 0.3, -0.04]]), m, null, { order: 7 });
      const v = new T.Mesh(new T.PlaneGeometry(len, 0.008), m === gauze ? vein : vein2);
      v.position.x = len / 2;
      v.renderOrder = 8;
      holder.add(v);
      const tip = h.ball(gold, 0.012, 0.012, 0.006, 9);
      tip.position.x = len * 0.92;
      holder.add(tip);
      inner.add(holder);
    }
  });
  fitWingsToBack(T, pivot, wings);
  g.add(pivot);
  if (!isStandalone) pivotScale(g, pivot, pivot.scale.x);
  const buzz = (now) => { for (const { w, s } of wings) w.rotation.x = 0.06 * Math.sin(0.02 * now + s); };
  if (Array.isArray(animators)) animators.push(buzz);
  return g;
}

// --- Hamster ---
function buildHamsterCookieBite(h, animators, { isStandalone = false } = {}) {
  const T = h.THREE;
  const g = item(T, 'hamsterCookieBite');
  const holder = new T.Group();
  if (!isStandalone) {
    holder.position.set(0.112, -0.151, 0.812);
    holder.rotation.set(-0.19, -0.12, -0.24);
  } else {
    holder.rotation.set(0, 0, -0.09);
  }
  const dough = flatMat('#d99b52', { tintRole: 'primary' });
  const light = flatMat('#ffce7b', { tintRole: 'light' });
  const chip = flatMat('#47241c');
  const shape = new T.Shape();
  shape.absarc(0, 0, 0.13, 0.7, PI * 2 - 0.2, false);
  shape.absarc(0.12, 0.06, 0.05, -PI * 0.4, PI * 0.9, true);
  const cookie = new T.Group();
  extruded(T, cookie, shape, 0.035, dough, rimMat('#5e3412', true), { pad: 1.05, order: 7 });
  const top = new T.Mesh(new T.ShapeGeometry(shape), light);
  top.position.z = 0.018;
  top.scale.setScalar(0.86);
  top.renderOrder = 8;
  cookie.add(top);
  for (const [x, y] of [[-0.05, 0.04], [0.02, -0.06], [-0.07, -0.05], [0.04, 0.02]]) {
    const c = h.ball(chip, 0.016, 0.014, 0.008, 9);
    c.position.set(x, y, 0.022);
    cookie.add(c);
  }
  holder.add(cookie);
  const crumbs = [0, 1, 2].map((i) => {
    const c = h.ball(dough, 0.012, 0.01, 0.01, 9);
    c.position.set(0.12 + 0.02 * i, 0.02 - 0.03 * i, 0.02);
    holder.add(c);
    return { c, i, y: c.position.y };
  });
  g.add(holder);
  const munch = (now) => {
    cookie.rotation.z = 0.022 * Math.sin(0.014 * now) + 0.012 * Math.sin(0.0036 * now);
    for (const { c, i, y } of crumbs) c.position.y = y + 0.052 * Math.sin(0.0058 * now + 2.3 * i) * 0.2;
  };
  if (Array.isArray(animators)) animators.push(munch);
  return g;
}

function buildHamsterWaffleWings(h, animators, { isStandalone = false } = {}) {
  const T = h.THREE;
  const g = item(T, 'hamsterWaffleWings');
  const pivot = backPivot(T, 'hamster', 0.014, isStandalone);
  const waffle = flatMat('#e5a64e', { tintRole: 'primary', doubleSide: true });
  const golden = flatMat('#efae32');
  const honey = flatMat('#ffeb87', { transparent: true, opacity: 0.9 });
  const cream = flatMat('#fffbe0');
  const orange = flatMat('#ed7908');
  const rim = rimMat('#6e4410', true);
  rim.side = T.DoubleSide;
  const drops = [];
  const wings = wingPair(T, pivot, (inner, s, w) => {
    w.position.x = s * 0.1;
    const panel = new T.Group();
    membrane(T, panel, smoothOutline(T, [[0, 0.02], [0.12, 0.2], [0.34, 0.22], [0.38, 0.02], [0.2, -0.12]]), waffle, rim, { order: 6 });
    for (let k = 0; k < 4; k += 1) {
      const bar = new T.Mesh(new T.PlaneGeometry(0.34, 0.01), golden);
      bar.position.set(0.19, -0.06 + k * 0.07, 0.003);
      bar.rotation.z = 0.2;
      bar.renderOrder = 7;
      const bar2 = new T.Mesh(new T.PlaneGeometry(0.01, 0.28), golden);
      bar2.position.set(0.06 + k * 0.08, 0.05, 0.003);
      bar2.renderOrder = 7;
      panel.add(bar, bar2);
    }
    const dollop = h.ball(cream, 0.04, 0.028, 0.02, 8);
    dollop.position.set(0.22, 0.12, 0.01);
    const berry = h.ball(orange, 0.016, 0.016, 0.016, 9);
    berry.position.set(0.22, 0.15, 0.02);
    panel.add(dollop, berry);
    for (let i = 0; i < 2; i += 1) {
      const d = h.ball(honey, 0.014, 0.022, 0.01, 9);
      d.position.set(0.1 + 0.12 * i, -0.1, 0.01);
      panel.add(d);
      drops.push({ d, i: drops.length, y: d.position.y });
    }
    inner.add(panel);
  });
  fitWingsToBack(T, pivot, wings);
  g.add(pivot);
  if (!isStandalone) pivotScale(g, pivot, pivot.scale.x);
  const base = isStandalone ? 0.04 : 0.16;
  const wave = (now) => {
    for (const { w, s } of wings) {
      w.rotation.y = s * (base + 0.075 * Math.sin(0.0027 * now));
      w.rotation.z = s * 0.028 * Math.sin(0.0027 * now + 0.6);
    }
    for (const { d, i, y } of drops) d.position.y = y - 0.02 * (0.5 + 0.5 * Math.sin(0.0038 * now + 1.34 * i));
  };
  if (Array.isArray(animators)) animators.push(wave);
  return g;
}

// --- Sheep ---
function buildSheepCloverBite(h, animators, { isStandalone = false } = {}) {
  const T = h.THREE;
  const g = item(T, 'sheepCloverBite');
  const holder = new T.Group();
  if (!isStandalone) {
    holder.position.set(0.072, -0.157, 0.708);
    holder.rotation.set(-0.2, -0.1, -0.3);
  }
  const leaf = flatMat('#5fb96b', { tintRole: 'primary', doubleSide: true });
  const light = flatMat('#c1ee8a', { tintRole: 'light', doubleSide: true });
  const shade = flatMat('#38995a', { tintRole: 'shade', doubleSide: true });
  const stem = flatMat('#235937');
  h.tube(holder, new T.QuadraticBezierCurve3(new T.Vector3(-0.12, -0.01, 0), new T.Vector3(0, 0.02, 0.01), new T.Vector3(0.12, 0.08, 0)), 0.01, stem, null, 12, 5);
  const head = new T.Group();
  head.position.set(0.14, 0.1, 0);
  const heartLeaf = new T.Shape();
  heartLeaf.moveTo(0, 0);
  heartLeaf.bezierCurveTo(0.04, 0.02, 0.07, 0.07, 0.035, 0.09);
  heartLeaf.bezierCurveTo(0.015, 0.1, 0.002, 0.08, 0, 0.06);
  heartLeaf.bezierCurveTo(-0.002, 0.08, -0.015, 0.1, -0.035, 0.09);
  heartLeaf.bezierCurveTo(-0.07, 0.07, -0.04, 0.02, 0, 0);
  const geo = new T.ShapeGeometry(heartLeaf, 10);
  for (let i = 0; i < 4; i += 1) {
    const l = new T.Mesh(geo, i % 2 ? light : leaf);
    l.rotation.z = (i / 4) * 2 * PI;
    l.renderOrder = 7 + (i % 2);
    head.add(l);
    const r = new T.Mesh(geo, shade);
    r.rotation.z = l.rotation.z;
    r.scale.setScalar(1.1);
    r.position.z = -0.003;
    r.renderOrder = 6;
    head.add(r);
  }
  holder.add(head);
  g.add(holder);
  const nibble = (now) => { holder.rotation.z = (isStandalone ? 0 : -0.3) + 0.03 * Math.sin(0.006 * now); };
  if (Array.isArray(animators)) animators.push(nibble);
  return g;
}

function buildSheepCloudWings(h, animators, { isStandalone = false } = {}) {
  const T = h.THREE;
  const g = item(T, 'sheepCloudWings');
  const pivot = backPivot(T, 'sheep', 0.012, isStandalone);
  const cloud = flatMat('#f7d8e8', { tintRole: 'primary' });
  const pink = flatMat('#e3b5cc', { tintRole: 'shade' });
  const rim = rimMat('#a8758f', true);
  const gold = flatMat('#ffd96b');
  const sky = flatMat('#a9e3fc');
  const wings = wingPair(T, pivot, (inner, s, w) => {
    w.position.x = s * 0.1;
    for (const [x, y, r, m] of [[0.08, 0.04, 0.08, cloud], [0.18, 0.1, 0.09, cloud], [0.28, 0.06, 0.075, pink], [0.16, -0.04, 0.07, pink]]) {
      h.outlinedBall(inner, m, rim, r, r * 0.85, r * 0.6, x, y, 0, 0.014, 6);
    }
    const star = new T.Mesh(h.makeStarGeo(0.04, 0.017, 0.014), gold);
    star.position.set(0.3, 0.16, 0.05);
    star.renderOrder = 9;
    const drop = h.ball(sky, 0.016, 0.022, 0.01, 9);
    drop.position.set(0.2, -0.1, 0.04);
    inner.add(star, drop);
  });
  fitWingsToBack(T, pivot, wings);
  g.add(pivot);
  if (!isStandalone) pivotScale(g, pivot, pivot.scale.x);
  const puff = (now) => { for (const { w, s } of wings) w.rotation.z = s * 0.04 * Math.sin(0.0025 * now); };
  if (Array.isArray(animators)) animators.push(puff);
  return g;
}

// --- Spider ---
function buildSpiderRoseTophat(h, _animators, { isStandalone = false } = {}) {
  const T = h.THREE;
  const g = item(T, 'spiderRoseTophat');
  const pivot = new T.Group();
  if (!isStandalone) {
    pivot.position.set(0.091, 0.395, -0.019);
    pivot.rotation.set(-0.06, 0, -0.18);
  }
  const felt = createProceduralClothMaterial('velvet', '#8e2238', { tintRole: 'primary', repeatX: 1, repeatY: 1 });
  const rim = rimMat('#d8c8e8');
  outlinedLathe(pivot, [[0.001, 0], [0.26, 0], [0.27, 0.015], [0.15, 0.02], [0.16, 0.12], [0.17, 0.26], [0.001, 0.27]], felt, rim, 0.014, 32);
  const band = new T.Mesh(new T.CylinderGeometry(0.157, 0.155, 0.05, 28, 1, true), flatMat('#21182c'));
  band.position.y = 0.05;
  band.renderOrder = 7;
  const lace = new T.Mesh(new T.TorusGeometry(0.158, 0.006, 4, 32), flatMat('#c7bfd5'));
  lace.rotation.x = PI / 2;
  lace.position.y = 0.078;
  lace.renderOrder = 8;
  pivot.add(band, lace);
  const rose = new T.Group();
  rose.position.set(0.12, 0.06, 0.1);
  for (let r = 0; r < 3; r += 1) {
    for (let i = 0; i < 5 - r; i += 1) {
      const a = (i / (5 - r)) * 2 * PI + r;
      const p = h.ball(flatMat(r === 2 ? '#54485e' : r === 1 ? '#3a2e48' : '#b0303f'), 0.03 - r * 0.006, 0.022, 0.012, 8 + r);
      p.position.set(Math.cos(a) * (0.03 - r * 0.01), Math.sin(a) * (0.03 - r * 0.01), 0.01 * r);
      rose.add(p);
    }
  }
  const leaf = new T.Mesh(leafGeo(T, 0.06, 0.02), flatMat('#3e5a3a', { doubleSide: true }));
  leaf.position.set(0.03, -0.03, 0);
  leaf.rotation.z = -1.2;
  rose.add(leaf);
  pivot.add(rose);
  g.add(pivot);
  return g;
}

const head = (id, fn, crown = true, mode = 'bottom') => [id, (h, a, ctx) => fn(h, a, { isStandalone: !!(ctx && ctx.standalone) }), crown, mode, 'head'];
const body = (id, fn, mount) => [id, (h, a, ctx) => fn(h, a, { isStandalone: !!(ctx && ctx.isStandalone) }), mount];

const WAVE2_HEAD_ITEMS = Object.freeze({
  capybara: [head('capybara_matcha_bowl', buildCapybaraMatchaBowl)],
  corgi: [head('corgi_royal_crown', buildCorgiRoyalCrown)],
  frog: [head('frog_raindrop_glasses', buildFrogRaindropGlasses, false, 'center')],
  hamster: [head('hamster_cookie_bite', buildHamsterCookieBite, false, 'center')],
  sheep: [head('sheep_clover_bite', buildSheepCloverBite, false, 'center')],
  spider: [head('spider_rose_tophat', buildSpiderRoseTophat)],
});

const WAVE2_BODY_ITEMS = Object.freeze({
  capybara: [body('capybara_onsen_bucket', buildCapybaraOnsenBucket, 'neck')],
  corgi: [body('corgi_royal_wings', buildCorgiRoyalWings, 'wings')],
  frog: [body('frog_dragonfly_wings', buildFrogDragonflyWings, 'wings')],
  hamster: [body('hamster_waffle_wings', buildHamsterWaffleWings, 'wings')],
  sheep: [body('sheep_cloud_wings', buildSheepCloudWings, 'wings')],
});

export {
  WAVE2_HEAD_ITEMS, WAVE2_BODY_ITEMS, buildCapybaraMatchaBowl, buildCapybaraOnsenBucket, buildCorgiRoyalCrown, buildCorgiRoyalWings,
  buildFrogRaindropGlasses, buildFrogDragonflyWings, buildHamsterCookieBite, buildHamsterWaffleWings, buildSheepCloverBite,
  buildSheepCloudWings, buildSpiderRoseTophat,
};
