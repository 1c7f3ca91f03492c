// Showcase models of the built-in items for the shop preview: the two headphones, each species' signature
// item and the corgi's red scarf, in flat colours.
import { flatMat, rimMat, createKnitScarfMaterial, deriveScarfRimHex, addLatheMesh } from '../shop3DCommon.js?v=1';
import { buildFrogCrown } from './head/speciesHeadItems.js?v=1';
import { outlinedLathe, leafGeo, addBow, rimBehind } from './shapeKit.js?v=1';

const PI = Math.PI;

function group(T, name) {
  const g = new T.Group();
  g.name = name;
  return g;
}

function buildStandaloneClassicHeadphones(h) {
  const T = h.THREE;
  const g = group(T, 'classicHeadphonesShowcase');
  const main = flatMat('#6fa382', { tintRole: 'primary' });
  const rim = rimMat('#1e1d1b', true);
  const band = new T.CatmullRomCurve3([[-0.88, -0.02], [-0.84, 0.54], [-0.44, 0.86], [0, 0.93], [0.44, 0.86], [0.84, 0.54], [0.88, -0.02]].map(([x, y]) => new T.Vector3(x, y, 0)));
  h.tube(g, band, 0.068, main, rim, 48, 10, false, 0.016);
  for (const s of [-1, 1]) {
    h.outlinedBall(g, main, rim, 0.145, 0.25, 0.21, 0.88 * s, -0.05, 0, 0.02, 6);
    h.outlinedBall(g, flatMat('#262523'), null, 0.07, 0.2, 0.17, 0.8 * s, -0.05, 0, 0, 7);
    h.outlinedBall(g, flatMat('#b7d5c2', { tintRole: 'light' }), null, 0.035, 0.1, 0.1, 1.02 * s, -0.05, 0, 0, 7);
  }
  return g;
}

function buildStandaloneRetroHeadphones(h) {
  const T = h.THREE;
  const g = group(T, 'retroHeadphonesShowcase');
  const metal = flatMat('#8b8984');
  const main = flatMat('#6fa382', { tintRole: 'primary' });
  const rim = rimMat('#1e1d1b', true);
  const pts = [[-0.86, -0.02], [-0.83, 0.52], [-0.43, 0.85], [0, 0.92], [0.43, 0.85], [0.83, 0.52], [0.86, -0.02]];
  for (const dz of [-0.042, 0.042]) h.tube(g, new T.CatmullRomCurve3(pts.map(([x, y]) => new T.Vector3(x, y, dz))), 0.017, metal, null, 48, 6);
  for (const s of [-1, 1]) {
    for (const [r, d, m, x] of [[0.21, 0.092, rim, 0.89], [0.195, 0.082, main, 0.895], [0.135, 0.02, metal, 0.945]]) {
      const c = new T.Mesh(new T.CylinderGeometry(r, r, d, 28), m);
      c.rotation.z = PI / 2;
      c.position.set(x * s, -0.06, 0);
      c.renderOrder = m === rim ? 4 : 5;
      g.add(c);
    }
  }
  return g;
}

function spiderTopHat(h) {
  const T = h.THREE;
  const g = group(T, 'spiderTopHatShowcase');
  const felt = flatMat('#242321', { tintRole: 'primary' });
  outlinedLathe(g, [[0.001, 0], [0.36, 0], [0.37, 0.02], [0.23, 0.03], [0.24, 0.2], [0.25, 0.34], [0.001, 0.35]], felt, rimMat('#5e5a52', true), 0.016, 36);
  const sheen = h.ball(flatMat('#42403c', { tintRole: 'light' }), 0.05, 0.12, 0.02, 7);
  sheen.position.set(-0.12, 0.2, 0.19);
  const band = new T.Mesh(new T.TorusGeometry(0.277 * 0.85, 0.022, 6, 36), flatMat('#f5f1e8'));
  band.rotation.x = PI / 2;
  band.position.y = 0.09;
  band.renderOrder = 7;
  g.add(sheen, band);
  return g;
}

function frogSatchel(h) {
  const T = h.THREE;
  const g = group(T, 'frogSatchelShowcase');
  const leather = flatMat('#9c663b', { tintRole: 'primary' });
  const light = flatMat('#b37a4b', { tintRole: 'light' });
  const shade = flatMat('#754a29', { tintRole: 'shade' });
  const rim = rimMat('#4a2d16', true);
  const box = new T.Mesh(new T.BoxGeometry(0.56, 0.42, 0.22), leather);
  box.renderOrder = 6;
  const out = new T.Mesh(new T.BoxGeometry(0.59, 0.45, 0.25), rim);
  out.renderOrder = 5;
  const flap = new T.Mesh(new T.BoxGeometry(0.57, 0.2, 0.04), light);
  flap.position.set(0, 0.12, 0.12);
  flap.renderOrder = 7;
  const buckle = new T.Mesh(new T.TorusGeometry(0.04, 0.012, 6, 4), flatMat('#e6be58'));
  buckle.position.set(0, 0.04, 0.145);
  buckle.rotation.z = PI / 4;
  buckle.renderOrder = 8;
  const strap = new T.Mesh(new T.TorusGeometry(0.34, 0.02, 6, 32, PI), shade);
  strap.position.y = 0.18;
  strap.renderOrder = 5;
  g.add(out, box, flap, buckle, strap);
  return g;
}

function roundGlassesShowcase(h) {
  const T = h.THREE;
  const g = group(T, 'roundGlassesShowcase');
  const main = flatMat('#6fa382', { tintRole: 'primary' });
  const rim = rimMat('#2a3d31', true);
  const glass = flatMat('#fffdf8', { transparent: true, opacity: 0.35, depthWrite: false });
  const stroke = flatMat('#ffffff');
  for (const s of [-1, 1]) {
    const holder = new T.Group();
    holder.position.set(0.34 * s, 0, 0.12);
    holder.rotation.y = -0.14 * s;
    const ring = new T.Mesh(new T.TorusGeometry(0.24, 0.028, 8, 40), main);
    ring.renderOrder = 6;
    const out = new T.Mesh(new T.TorusGeometry(0.24, 0.042, 8, 40), rim);
    out.renderOrder = 5;
    const lens = new T.Mesh(new T.CircleGeometry(0.24, 32), glass);
    lens.renderOrder = 7;
    const hl = new T.Mesh(new T.PlaneGeometry(0.12, 0.018), stroke);
    hl.position.set(-0.07, 0.1, 0.01);
    hl.rotation.z = 0.7;
    hl.renderOrder = 8;
    holder.add(out, ring, lens, hl);
    g.add(holder);
  }
  h.tube(g, new T.QuadraticBezierCurve3(new T.Vector3(-0.1, 0.04, 0.14), new T.Vector3(0, 0.1, 0.16), new T.Vector3(0.1, 0.04, 0.14)), 0.02, main, rim, 12, 6, false, 0.012);
  return g;
}

function corgiGoggles(h) {
  const T = h.THREE;
  const g = group(T, 'aviatorGogglesShowcase');
  const strap = flatMat('#6b4226', { tintRole: 'primary' });
  const shade = flatMat('#4f301b', { tintRole: 'shade' });
  const gold = flatMat('#d4a259');
  const lens = flatMat('#3b2e28');
  const rim = rimMat('#382012', true);
  h.tube(g, new T.CatmullRomCurve3([[-0.72, -0.02, -0.2], [-0.62, 0.02, 0.12], [0, 0.04, 0.3], [0.62, 0.02, 0.12], [0.72, -0.02, -0.2]].map(([x, y, z]) => new T.Vector3(x, y, z))), 0.05, strap, rim, 40, 6, false, 0.014);
  for (const s of [-1, 1]) {
    const holder = new T.Group();
    holder.position.set(0.26 * s, 0.02, 0.32);
    const ring = new T.Mesh(new T.TorusGeometry(0.17, 0.04, 10, 32), gold);
    ring.renderOrder = 7;
    const cup = new T.Mesh(new T.CylinderGeometry(0.17, 0.2, 0.1, 28), shade);
    cup.rotation.x = PI / 2;
    cup.position.z = -0.05;
    cup.renderOrder = 6;
    const glass = new T.Mesh(new T.CircleGeometry(0.15, 28), lens);
    glass.position.z = 0.01;
    glass.renderOrder = 8;
    const hl = h.ball(flatMat('#ffffff'), 0.04, 0.018, 0.004, 9);
    hl.position.set(-0.05, 0.06, 0.02);
    holder.add(cup, ring, glass, hl);
    g.add(holder);
  }
  return g;
}

function hamsterBag(h) {
  const T = h.THREE;
  const g = group(T, 'seedBagShowcase');
  const felt = flatMat('#b87946', { tintRole: 'primary' });
  const rim = rimMat('#59361e', true);
  const bag = addLatheMesh(g, [[0.001, -0.22], [0.2, -0.2], [0.25, -0.08], [0.22, 0.06], [0.14, 0.1]], felt, { segments: 28, outline: rim, outlineScale: 1.05 });
  bag.scale.z = 0.6;
  bag.userData.outline.scale.z = 0.63;
  const clasp = h.ball(flatMat('#f0c450'), 0.035, 0.03, 0.02, 8);
  clasp.position.set(0, 0.02, 0.15);
  const strap = new T.Mesh(new T.TorusGeometry(0.26, 0.018, 6, 32, PI), flatMat('#8e572c', { tintRole: 'shade' }));
  strap.position.y = 0.08;
  strap.renderOrder = 5;
  g.add(clasp, strap);
  for (const [x, y, rz] of [[-0.08, -0.05, 0.4], [0.08, -0.1, -0.3]]) {
    const seed = h.ball(flatMat('#383432'), 0.03, 0.05, 0.016, 9);
    seed.position.set(x, y, 0.16);
    seed.rotation.z = rz;
    const stripe = h.ball(flatMat('#f2ece2'), 0.006, 0.04, 0.004, 10);
    stripe.position.set(x, y, 0.175);
    stripe.rotation.z = rz;
    g.add(seed, stripe);
  }
  return g;
}

function chinchillaClover(h) {
  const T = h.THREE;
  const g = group(T, 'cloverShowcase');
  const leaf = flatMat('#75b860', { tintRole: 'primary', doubleSide: true });
  const light = flatMat('#b9e39e', { tintRole: 'light', doubleSide: true });
  const shade = flatMat('#538e42', { tintRole: 'shade', doubleSide: true });
  for (let i = 0; i < 3; i += 1) {
    const l = new T.Mesh(leafGeo(T, 0.32, 0.13), i === 1 ? light : leaf);
    l.rotation.z = -PI / 2 + (i - 1) * 1.1 + PI / 2;
    l.renderOrder = 7;
    rimBehind(g, l, shade, 1.08, 'z', -0.004);
  }
  h.tube(g, new T.QuadraticBezierCurve3(new T.Vector3(0, 0, 0), new T.Vector3(0.03, -0.15, 0), new T.Vector3(0.1, -0.3, 0)), 0.018, shade, null, 10, 6);
  const dew = h.ball(flatMat('#e2f6ff', { transparent: true, opacity: 0.85 }), 0.04, 0.045, 0.035, 9);
  dew.position.set(0.08, 0.2, 0.03);
  g.add(dew);
  return g;
}

function sheepBow(h) {
  const T = h.THREE;
  const g = group(T, 'satinBowShowcase');
  addBow(h, g, { main: flatMat('#8ec7f5', { tintRole: 'primary' }), shade: flatMat('#5f9ed8', { tintRole: 'shade' }), rim: rimMat('#2f5478', true), size: 0.28 });
  const hi = h.ball(flatMat('#e4f4ff', { tintRole: 'light' }), 0.06, 0.03, 0.02, 11);
  hi.position.set(-0.24, 0.06, 0.12);
  g.add(hi);
  return g;
}

const SIGNATURES = Object.freeze({
  cat: (h) => buildFrogCrown(h), spider: spiderTopHat, frog: frogSatchel, capybara: roundGlassesShowcase, corgi: corgiGoggles,
  hamster: hamsterBag, chinchilla: chinchillaClover, sheep: sheepBow,
});

function buildStandaloneSignature(h, species) {
  const fn = Object.prototype.hasOwnProperty.call(SIGNATURES, species) ? SIGNATURES[species] : roundGlassesShowcase;
  return fn(h);
}

// The corgi's red scarf: two knit collar rings, a knot and two striped tails with four fringe balls.
function buildStandaloneCorgiScarf(h) {
  const T = h.THREE;
  const g = group(T, 'corgiScarfShowcase');
  const knit = createKnitScarfMaterial('#d9483b', { stripeYs: [168, 206], stripeHeight: 20, stripeHex: '#f8efe0', repeatX: 3 });
  const inner = createKnitScarfMaterial('#b4372c', { tintRole: 'shade', repeatX: 3 });
  const rim = rimMat(deriveScarfRimHex('#d9483b', 0.38));
  for (const [y, r1, r2, tube, mat] of [[0.11, 0.5, 0.45, 0.128, knit], [-0.03, 0.53, 0.48, 0.138, inner]]) {
    const pts = [];
    for (let i = 0; i < 33; i += 1) {
      const a = (i / 33) * 2 * PI;
      pts.push(new T.Vector3(Math.cos(a) * r1, y - 0.065 * Math.sin(a), Math.sin(a) * r2));
    }
    h.tube(g, new T.CatmullRomCurve3(pts, true), tube, mat, rim, 66, 12, true, 0.018);
  }
  const knot = h.outlinedBall(g, knit, rim, 0.155, 0.132, 0.12, 0.24, -0.02, 0.49, 0.018, 8);
  knot.core.name = 'corgiScarfKnotCore';
  knot.rim.name = 'corgiScarfKnotRim';
  const pivot = new T.Group();
  pivot.name = 'corgiScarfTailPivot';
  pivot.position.set(0.24, -0.03, 0.49);
  const tails = [['main', [0.6, -0.06, -0.64], 0.122, 0.48], ['rear', [0.48, -0.21, -0.58], 0.102, 0.44]];
  let mainEnd = null;
  for (const [name, end, radius, flat] of tails) {
    const e = new T.Vector3(...end).sub(pivot.position);
    const mid = e.clone().multiplyScalar(0.5).add(new T.Vector3(0.08, 0.12, 0.1));
    const curve = new T.CatmullRomCurve3([new T.Vector3(0, 0, 0), mid, e]);
    const core = new T.Mesh(new T.TubeGeometry(curve, 24, radius, 10), knit);
    core.name = `corgiScarfTailCore_${name}`;
    core.scale.z = flat;
    core.renderOrder = 7;
    const out = new T.Mesh(new T.TubeGeometry(curve, 24, radius + 0.018, 10), rim);
    out.name = `corgiScarfTailRim_${name}`;
    out.scale.z = flat;
    out.renderOrder = 6;
    pivot.add(out, core);
    if (name === 'main') mainEnd = e;
  }
  const fringes = new T.Group();
  fringes.name = 'corgiScarfFringes';
  for (let i = 0; i < 4; i += 1) {
    const f = h.outlinedBall(fringes, knit, rim, 0.035, 0.05, 0.035, mainEnd.x - 0.06 + i * 0.04, mainEnd.y - 0.1, mainEnd.z, 0.012, 8);
    f.core.name = `corgiScarfFringeCore_${i}`;
    f.rim.name = `corgiScarfFringeRim_${i}`;
  }
  pivot.add(fringes);
  g.add(pivot);
  const tint = (hex) => {
    const c = hex === 'default' ? '#d9483b' : hex;
    knit.userData.repaint(c);
    inner.userData.repaint(hex === 'default' ? '#b4372c' : c);
    rim.color.set(deriveScarfRimHex(c, 0.38));
  };
  knit.userData.tintRole = 'none';
  inner.userData.tintRole = 'none';
  g.userData.onApplyCustomTint = tint;
  return g;
}

const STANDALONE_BUILTINS = Object.freeze({
  classic: (h) => buildStandaloneClassicHeadphones(h), retro: (h) => buildStandaloneRetroHeadphones(h),
  glasses: (h, species) => buildStandaloneSignature(h, species), corgi_scarf: (h) => buildStandaloneCorgiScarf(h),
});

export {
  STANDALONE_BUILTINS, buildStandaloneClassicHeadphones, buildStandaloneRetroHeadphones, buildStandaloneSignature, buildStandaloneCorgiScarf,
};
