// The festive striped scarf's own shapes: its collar and outer fold, tails as closed thick strips inside a rim
// shell, fringes across 7.5–92.5 % of the hem, the tail sway, and the frog's full belly keeping the tails out.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { THREE, ENGINE, Common } from './accessoryHarness.mjs';

const { buildUniversalXmasStripedScarf, XMAS_STRIPED_SCARF_SPECS } = await import(`${ENGINE}/accessories/body/xmasStripedScarf.js?v=1`);
const { evalSpeciesTorsoSurface, sampleSpeciesTorsoContour } = await import(`${ENGINE}/accessories/torsoContour.js?v=1`);
const { evalFrogBellyPuffAt } = await import(`${ENGINE}/frogBellyMath.js?v=1`);

const near = (a, b, eps, msg) => assert.ok(Math.abs(a - b) <= eps, `${msg}: ${a} vs ${b}`);

function build(species, ctx = { reduceMotion: true }) {
  const anims = [];
  const g = buildUniversalXmasStripedScarf(Common.makeHelpers(), { species }, anims);
  const step = (now, c = ctx) => { for (const a of anims) a(now, { dt: 0.016, ...c }); };
  step(0);
  const part = (name) => { let found = null; g.traverse((o) => { if (o.name === name) found = o; }); return found; };
  return { g, step, part };
}
const pointOf = (mesh, i) => new THREE.Vector3().fromBufferAttribute(mesh.geometry.attributes.position, i);

test('the collar, its rim and the outer fold follow their rules round the neck', () => {
  const { part } = build('corgi');
  const S = XMAS_STRIPED_SCARF_SPECS.corgi;
  const edges = (a) => {
    const f = Math.max(0, Math.sin(a)) ** 1.5;
    return [S.yBot - S.botDrop * f + 0.014 * Math.sin(5 * a + 1), S.yTop - S.topDrop * f + 0.011 * Math.sin(4 * a)];
  };
  const thick = (a, v) => (0.024 + 0.048 * Math.sin(Math.PI * v) ** 0.58 + 0.014 * Math.sin(2 * Math.PI * v - Math.PI / 2) * Math.sin(Math.PI * v)
    + 0.012 * Math.max(0, Math.sin(6 * a + 0.5))) * S.collarOffScale;
  const want = new THREE.Vector3();
  const check = (mesh, uSegs, vSegs, fn, what) => {
    for (const [iu, iv] of [[0, 0], [17, 5], [40, vSegs], [uSegs - 3, 2]]) {
      const [a, y, off] = fn(iu / uSegs, iv / vSegs);
      evalSpeciesTorsoSurface('corgi', y, a, off, want);
      assert.ok(pointOf(mesh, iv * (uSegs + 1) + iu).distanceTo(want) < 1e-5, `${what} at (${iu}, ${iv})`);
    }
  };
  const collar = (pad, grow) => (u, v) => {
    const a = u * 2 * Math.PI;
    const [b, t] = edges(a);
    return [a, b - grow + (t - b + 2 * grow) * v, thick(a, v) + pad];
  };
  check(part('xmasScarfCollarCore'), 96, 12, collar(0, 0), 'collar');
  check(part('xmasScarfCollarRim'), 96, 12, collar(0.005, 0.007), 'collar rim: 0.005 out, 1.4 × 0.005 past each edge');
  const fold = (pad, grow) => (u, v) => {
    const a = u * 2 * Math.PI;
    const [b, t] = edges(a);
    const shift = 0.022 * Math.cos(a - 0.55);
    const y0 = b + (t - b) * 0.08 + shift - grow;
    const y1 = b + (t - b) * 0.62 + shift + grow;
    return [a, y0 + (y1 - y0) * v, (0.046 + 0.032 * Math.sin(Math.PI * v) ** 0.65 + 0.008 * Math.sin(5 * a + 1.2)) * S.collarOffScale + pad];
  };
  const foldCore = part('xmasScarfOuterFoldCore');
  assert.equal(foldCore.geometry.attributes.position.count, 73 * 9, '72 × 8 cells');
  check(foldCore, 72, 8, fold(0, 0), 'outer fold');
  check(part('xmasScarfOuterFoldRim'), 72, 8, fold(0.005, 0.007), 'outer fold rim');
  assert.ok(part('xmasScarfOverlapBridgeRim'), 'the bridge has its rim');
});

// Every edge of a closed mesh is shared by exactly two faces; its signed volume is positive when every face
// turns outward.
function closedVolume(geo) {
  const idx = geo.index.array;
  const edges = new Map();
  let vol = 0;
  const p = [0, 1, 2].map(() => new THREE.Vector3());
  for (let i = 0; i < idx.length; i += 3) {
    for (let k = 0; k < 3; k += 1) {
      p[k].fromBufferAttribute(geo.attributes.position, idx[i + k]);
      const a = idx[i + k];
      const b = idx[i + ((k + 1) % 3)];
      const key = a < b ? `${a}-${b}` : `${b}-${a}`;
      edges.set(key, (edges.get(key) || 0) + 1);
    }
    vol += p[0].dot(new THREE.Vector3().crossVectors(p[1], p[2])) / 6;
  }
  return { open: [...edges.values()].filter((n) => n !== 2).length, vol };
}

test('each tail is a closed thick strip 2 × 0.017 deep inside a closed rim shell 2 × 0.022 deep', () => {
  const { part } = build('cat');
  for (const name of ['main', 'rear']) {
    const core = part(`xmasScarfTail_${name}`);
    const rim = part(`xmasScarfTailRim_${name}`);
    for (const [mesh, depth, what] of [[core, 0.034, 'core'], [rim, 0.044, 'rim']]) {
      const { open, vol } = closedVolume(mesh.geometry);
      assert.equal(open, 0, `${name} ${what}: closed`);
      assert.ok(vol > 0, `${name} ${what}: faces turned outward (${vol})`);
      const n = mesh.geometry.attributes.position.count / 2;
      for (const i of [0, 40, n - 1]) near(pointOf(mesh, i).distanceTo(pointOf(mesh, n + i)), depth, 1e-6, `${name} ${what}: front to back at ${i}`);
    }
    assert.equal(rim.material.side, THREE.BackSide, `${name}: the rim is seen from inside`);
  }
});

test('six fringes a tail across 7.5–92.5 % of its hem; the tails sway by 0.025 + 0.16 × activity', () => {
  const { g, step } = build('cat');
  const fringes = [];
  g.traverse((o) => { const m = /^xmasScarfFringe_(main|rear)(\d)$/.exec(o.name); if (m) fringes.push([m[1], Number(m[2]), o]); });
  assert.equal(fringes.length, 12);
  assert.equal(g.userData.tasselCount, 12);
  const hem = [0, 0, 0];
  const tel = g.userData.softClothTelemetry;
  // A fringe hangs from the hem row of its tail's middle sheet (half way between the outer and inner sheets).
  for (const [name, k, fr] of fringes) {
    const u = 0.075 + (0.85 * k) / 5;
    let tail = null;
    g.traverse((o) => { if (o.name === `xmasScarfTail_${name}`) tail = o; });
    const n = tail.geometry.attributes.position.count / 2;
    const row = 8 + 1;
    const at = (iu) => pointOf(tail, 18 * row + iu).add(pointOf(tail, n + 18 * row + iu)).multiplyScalar(0.5);
    const f = u * 8;
    const i0 = Math.floor(f);
    const mid = at(i0).lerp(at(Math.min(8, i0 + 1)), f - i0);
    hem[0] = Math.max(hem[0], fr.position.distanceTo(mid));
  }
  assert.ok(hem[0] < 0.0006, `fringes hang from the hem at 7.5 %, 24.5 %, … 92.5 % (off by ${hem[0]})`);
  // The still tail tip, then the swaying one with no other motion (activity 0).
  const still = [tel.x, tel.y, tel.z];
  const t = 1.234;
  step(t * 1000, { reduceMotion: false });
  const sway = Math.sin(6 * t + 0 - 1.6) * 0.025;
  near(tel.x - still[0], sway, 1e-9, 'the main tail\'s tip sways 0.025 at activity 0');
  // The music groove wakes the activity (0.55 × the groove, followed at rate 8 per second): 0.16 of it.
  const t2 = 2.071;
  step(t2 * 1000, { reduceMotion: false, musicGroove: 1 });
  const activity = 0.55 * (1 - Math.exp(-8 * 0.016));
  near(tel.x - still[0], Math.sin(6 * t2 - 1.6) * (0.025 + 0.16 * activity), 1e-9, 'and 0.16 × the activity');
});

test('a frog with a full belly keeps the tails on the belly\'s bulge, raised with it', () => {
  const flat = build('frog');
  const full = build('frog', { reduceMotion: true, bellyFront: 1, bellySide: 0.7 });
  const puff = { dx: 0, dy: 0, dz: 0, radialPush: 0 };
  const sec = {};
  let checked = 0;
  let raised = 0;
  let pushed = 0;
  for (const name of ['main', 'rear']) {
    const tail = full.part(`xmasScarfTail_${name}`);
    const bare = flat.part(`xmasScarfTail_${name}`);
    const n = tail.geometry.attributes.position.count / 2;
    for (let i = 0; i < n; i += 1) {
      const p = pointOf(tail, n + i);
      const q = pointOf(bare, n + i);
      sampleSpeciesTorsoContour('frog', p.y, sec);
      const angle = Math.atan2((p.z - sec.midZ) / sec.rz, p.x / sec.rx);
      evalFrogBellyPuffAt(p.y, angle, 1, 0.7, puff);
      if (puff.radialPush < 0.02) continue;
      checked += 1;
      // The puffed body at this height and angle: the contour point moved by the bulge.
      const bx = Math.cos(angle) * sec.rx + puff.dx;
      const bz = Math.sin(angle) * sec.rz + puff.dz;
      const body = Math.hypot(bx, bz);
      const inner = Math.hypot(p.x, p.z - sec.midZ);
      assert.ok(inner >= body - 0.01, `${name} ${i}: the inner face ${inner.toFixed(3)} outside the belly ${body.toFixed(3)}`);
      if (p.y > q.y + 0.005) raised += 1;
      if (inner > Math.hypot(q.x, q.z - sec.midZ) + 0.02) pushed += 1;
    }
  }
  assert.ok(checked > 20, `${checked} tail points over the bulge`);
  assert.ok(raised > checked / 2 && pushed > checked / 2, `raised ${raised}, pushed out ${pushed} of ${checked}`);
});
