// The per-frame neck surface fit: while the neck group rolls, shears or (on the cat) hangs from the scruff,
// a neck item's vertices and hanging parts are pushed back outside the torso contour, and put back first
// thing the next frame (or when scaling and conforming read the item).
import { sampleSpeciesTorsoContour, clamp, smooth, fin } from './torsoContour.js?v=1';
import { computeCatScruffSection } from '../catStretchPose.js?v=1';

const TABLE_STEPS = 256;
const TABLE_TOP = 2.5;
const _tables = new Map();

// rx, rz, midZ of the species' contour at 1/256 steps from 0 to 2.5, read by linear interpolation.
function contourTable(species) {
  let t = _tables.get(species);
  if (t) return t;
  t = new Float64Array((TABLE_STEPS + 1) * 3);
  const s = {};
  for (let i = 0; i <= TABLE_STEPS; i += 1) {
    sampleSpeciesTorsoContour(species, (i / TABLE_STEPS) * TABLE_TOP, s);
    t[i * 3] = s.rx;
    t[i * 3 + 1] = s.rz;
    t[i * 3 + 2] = s.midZ;
  }
  _tables.set(species, t);
  return t;
}

// The section at fractional row f of a table of rows (rx, rz, midZ[, cx]), linearly interpolated.
function lerpRow(t, f, steps, stride, out) {
  const i = Math.min(steps - 1, Math.floor(f));
  const u = f - i;
  const a = i * stride;
  const b = a + stride;
  out.rx = t[a] + (t[b] - t[a]) * u;
  out.rz = t[a + 1] + (t[b + 1] - t[a + 1]) * u;
  out.midZ = t[a + 2] + (t[b + 2] - t[a + 2]) * u;
  out.cx = stride > 3 ? t[a + 3] + (t[b + 3] - t[a + 3]) * u : 0;
  return out;
}

function readTable(t, y, out) {
  return lerpRow(t, clamp(y / TABLE_TOP, 0, 1) * TABLE_STEPS, TABLE_STEPS, 3, out);
}

const _q = new Float64Array(3);
const _sc = { width: 1, depth: 1, swing: 0, shiftY: 0, shiftZ: 0 };

// The section at a (possibly scruff-deformed) height: the rest height is found by 6 fixed-point rounds.
function sectionAt(table, y, sag, sway, out) {
  if (!(sag > 0)) return readTable(table, y, out);
  let y0 = y;
  _q[1] = sag;
  _q[2] = sway;
  for (let k = 0; k < 6; k += 1) {
    _q[0] = y0;
    computeCatScruffSection(_q, _sc);
    y0 = y - _sc.shiftY;
  }
  _q[0] = y0;
  computeCatScruffSection(_q, _sc);
  readTable(table, y0, out);
  out.rx *= _sc.width;
  out.rz *= _sc.depth;
  out.midZ = out.midZ * _sc.depth + _sc.shiftZ;
  out.cx = _sc.swing;
  return out;
}

// The sections under a scruff of (sag, sway) at heights SCRUFF_LOW..SCRUFF_HIGH (the scruff moves sections
// by less than 0.2), as rx, rz, midZ, cx: filled once a frame so that each vertex reads them instead of
// running the fixed-point rounds.
const SCRUFF_LOW = -0.25;
const SCRUFF_HIGH = TABLE_TOP + 0.25;
const SCRUFF_STEPS = 512;

function scruffRowInto(table, i, sag, sway, s, out) {
  sectionAt(table, SCRUFF_LOW + (i / SCRUFF_STEPS) * (SCRUFF_HIGH - SCRUFF_LOW), sag, sway, s);
  out[i * 4] = s.rx;
  out[i * 4 + 1] = s.rz;
  out[i * 4 + 2] = s.midZ;
  out[i * 4 + 3] = s.cx;
}

function fillScruffTable(table, sag, sway, out) {
  const s = { rx: 1, rz: 1, midZ: 0, cx: 0 };
  for (let i = 0; i <= SCRUFF_STEPS; i += 1) scruffRowInto(table, i, sag, sway, s, out);
  return out;
}

function readScruffTable(t, y, out) {
  return lerpRow(t, clamp((y - SCRUFF_LOW) / (SCRUFF_HIGH - SCRUFF_LOW), 0, 1) * SCRUFF_STEPS, SCRUFF_STEPS, 4, out);
}

// The scruff table filled row by row as it is read (a neck item spans a fifth of its heights); `reset`
// starts a new scruff, the rows of the last one kept while sag and sway stay the same.
function createLazyScruffTable(table) {
  const rows = new Float64Array((SCRUFF_STEPS + 1) * 4);
  const filled = new Uint32Array(SCRUFF_STEPS + 1);
  const s = { rx: 1, rz: 1, midZ: 0, cx: 0 };
  let stamp = 0;
  let sag = NaN;
  let sway = NaN;
  const row = (i) => {
    if (filled[i] === stamp) return;
    scruffRowInto(table, i, sag, sway, s, rows);
    filled[i] = stamp;
  };
  return {
    rows,
    // The row index under height y, its two rows filled.
    at(y) {
      const i = Math.min(SCRUFF_STEPS - 1, Math.floor(clamp((y - SCRUFF_LOW) / (SCRUFF_HIGH - SCRUFF_LOW), 0, 1) * SCRUFF_STEPS));
      row(i);
      row(i + 1);
      return i;
    },
    reset(nextSag, nextSway) {
      if (nextSag === sag && nextSway === sway) return;
      sag = nextSag;
      sway = nextSway;
      stamp += 1;
      if (stamp > 0xfffffff0) { filled.fill(0); stamp = 1; }
    },
    read(y, out) {
      const f = clamp((y - SCRUFF_LOW) / (SCRUFF_HIGH - SCRUFF_LOW), 0, 1) * SCRUFF_STEPS;
      const i = Math.min(SCRUFF_STEPS - 1, Math.floor(f));
      row(i);
      row(i + 1);
      return lerpRow(rows, f, SCRUFF_STEPS, 4, out);
    },
  };
}

// The lowest depth of a satellite's chest-clearance meshes in its own space.
function chestDepthOf(sat, box) {
  let minZ = 0;
  const node = sat.node;
  node.updateMatrixWorld(true);
  const inv = node.matrixWorld.clone().invert();
  for (const m of sat.meshes) {
    if (!m.geometry.boundingBox) m.geometry.computeBoundingBox();
    box.copy(m.geometry.boundingBox).applyMatrix4(m.matrixWorld).applyMatrix4(inv);
    minZ = Math.min(minZ, box.min.z);
  }
  return minZ;
}

const isAffine = (e) => e[3] === 0 && e[7] === 0 && e[11] === 0 && e[15] === 1;

function isProtected(set, geo) {
  return !!set && typeof set.has === 'function' && set.has(geo);
}

const identityAt = (o) => o.position.lengthSq() < 1e-10 && Math.abs(o.rotation.x) + Math.abs(o.rotation.y) + Math.abs(o.rotation.z) < 1e-9
  && Math.abs(o.scale.x - 1) + Math.abs(o.scale.y - 1) + Math.abs(o.scale.z - 1) < 1e-9;

function collect(item, protectedGeometries) {
  const sets = [];
  const satellites = [];
  const addMesh = (mesh) => {
    const g = mesh.geometry;
    const attr = g && g.attributes && g.attributes.position;
    if (!attr || isProtected(protectedGeometries, g) || !(g.type === 'TubeGeometry' || g.type === 'BufferGeometry')) return;
    sets.push({ mesh, attr, source: new Float32Array(attr.array.length), version: -1 });
  };
  const walk = (node) => {
    for (const c of node.children) {
      if (c.isMesh && identityAt(c)) addMesh(c);
      else if (c.position.y > 0.1 && !identityAt(c)) {
        const meshes = [];
        if (c.userData.checkChestClearance) c.traverse((m) => { if (m.isMesh) meshes.push(m); });
        satellites.push({ node: c, bx: c.position.x, by: c.position.y, bz: c.position.z, meshes, pad: fin(c.userData.radialPad) });
      } else if (!c.isMesh && identityAt(c)) walk(c);
    }
  };
  walk(item);
  return { sets, satellites };
}

// Binds the per-frame fit to a neck item (not on the spider); exposes restoreNeckFit on its user data.
function bindNeckSurfaceFit(species, item, neckGroup, animators, protectedGeometries) {
  const T = globalThis.THREE;
  if (!T || species === 'spider' || !neckGroup || !item || item.userData._skipGenericCatNeckConform) return null;
  const { sets, satellites } = collect(item, protectedGeometries);
  if (!sets.length && !satellites.length) return null;
  const table = contourTable(species);
  const cat = species === 'cat';
  const fit = { applied: false };
  const mCur = new T.Matrix4();
  const mRest = new T.Matrix4();
  const mInv = new T.Matrix4();
  const v = new T.Vector3();
  const w = new T.Vector3();
  const box = new T.Box3();
  const secCur = { rx: 1, rz: 1, midZ: 0, cx: 0 };
  const secRest = { rx: 1, rz: 1, midZ: 0, cx: 0 };
  const state = { S: 0, forced: false, sag: 0, sway: 0 };
  const scruff = cat ? createLazyScruffTable(table) : null;
  // The current section at a torso-space height: the scruff's table while the scruff sags.
  const current = (y) => (state.sag > 0 ? scruff.read(y, secCur) : readTable(table, y, secCur));
  const syncs = item.userData.postNeckFitSyncs || (item.userData.postNeckFitSyncs = []);

  // sqrt of the squares, not Math.hypot (several times slower; the ratios stay far from overflow).
  const ratioOf = (x, z, s) => {
    const ex = (x - s.cx) / s.rx;
    const ez = (z - s.midZ) / s.rz;
    return Math.sqrt(ex * ex + ez * ez);
  };
  // Rescales a torso-space point's elliptical radius to at least `minRatio`, blending toward its rest ratio.
  const fitPoint = (p, restRatio, pad) => {
    current(p.y);
    const Tgt = 1.002 + pad / Math.max(0.05, Math.min(secCur.rx, secCur.rz));
    const min = state.forced ? Tgt : Tgt - (1 - state.S) * Math.max(0, Tgt - restRatio);
    const cur = ratioOf(p.x, p.z, secCur);
    const next = Math.max(min, cur + state.S * (restRatio - cur));
    if (cur < 1e-6) {
      p.x = secCur.cx;
      p.z = secCur.midZ + secCur.rz * next;
      return;
    }
    const k = next / cur;
    p.x = secCur.cx + (p.x - secCur.cx) * k;
    p.z = secCur.midZ + (p.z - secCur.midZ) * k;
  };
  const api = {
    fitRestPoint: (p) => { fitPoint(p, 1.002, 0); return p; },
    clampOutsideTorso: (p) => {
      current(p.y);
      const r = ratioOf(p.x, p.z, secCur);
      if (r < 1.002 && r > 1e-6) {
        const k = 1.002 / r;
        p.x = secCur.cx + (p.x - secCur.cx) * k;
        p.z = secCur.midZ + (p.z - secCur.midZ) * k;
      }
      return p;
    },
  };

  const restore = () => {
    if (!fit.applied) return;
    fit.applied = false;
    for (const s of sets) {
      if (s.attr.version === s.version) {
        s.attr.array.set(s.source);
        s.attr.needsUpdate = true;
      }
    }
    for (const sat of satellites) sat.node.position.set(sat.bx, sat.by, sat.bz);
    for (const f of syncs) f(null);
  };

  const step = (now, ctx) => {
    const c = ctx || {};
    if (fin(c.bowPose) > 0.001) return;
    const sag = cat ? clamp(fin(c.scruffSag), 0, 1.2) : 0;
    state.sag = sag;
    state.sway = clamp(fin(c.scruffSway), -1, 1);
    const roll = neckGroup.rotation.z;
    state.S = smooth(0, 0.012, Math.max(Math.abs(roll), 0.1 * Math.abs(fin(c.upperShearX))) + sag) * smooth(0.96, 1, neckGroup.scale.y);
    state.forced = cat && (sag > 0 || neckGroup.rotation.x !== 0 || fin(c.dragBlend) > 0);
    if (state.S <= 0 && !state.forced) return;
    if (sag > 0) scruff.reset(sag, state.sway);
    if (neckGroup.matrixAutoUpdate) neckGroup.updateMatrix();
    item.updateMatrix();
    const seat = neckGroup.userData.neckSeatMatrix || neckGroup.matrix;
    if (Math.abs(neckGroup.matrix.determinant()) < 1e-8) return;
    for (let si = 0; si < sets.length; si += 1) {
      const s = sets[si];
      const mesh = s.mesh;
      mesh.updateMatrix();
      mCur.multiplyMatrices(neckGroup.matrix, item.matrix).multiply(mesh.matrix);
      mRest.multiplyMatrices(seat, item.matrix).multiply(mesh.matrix);
      mInv.copy(mCur).invert();
      const r = mRest.elements;
      const c = mCur.elements;
      const n = mInv.elements;
      const a = s.attr.array;
      s.source.set(a);
      // Written out (the transforms as Vector3.applyMatrix4 does them, the sections as readTable and the
      // scruff table read them, fitPoint with no pad): this runs for every vertex.
      const forced = state.forced;
      const S = state.S;
      const rows = state.sag > 0 ? scruff.rows : null;
      // An affine matrix divides by exactly 1: skip the division.
      const rAffine = isAffine(r);
      const cAffine = isAffine(c);
      const nAffine = isAffine(n);
      for (let i = 0; i < a.length; i += 3) {
        const x = a[i];
        const y = a[i + 1];
        const z = a[i + 2];
        let d = rAffine ? 1 : 1 / (r[3] * x + r[7] * y + r[11] * z + r[15]);
        const ry = (r[1] * x + r[5] * y + r[9] * z + r[13]) * d;
        let f = clamp(ry / TABLE_TOP, 0, 1) * TABLE_STEPS;
        let j = Math.min(TABLE_STEPS - 1, Math.floor(f));
        let u = f - j;
        let o = j * 3;
        let sx = table[o] + (table[o + 3] - table[o]) * u;
        let sz = table[o + 1] + (table[o + 4] - table[o + 1]) * u;
        let sm = table[o + 2] + (table[o + 5] - table[o + 2]) * u;
        let ex = ((r[0] * x + r[4] * y + r[8] * z + r[12]) * d - 0) / sx;
        let ez = ((r[2] * x + r[6] * y + r[10] * z + r[14]) * d - sm) / sz;
        const restRatio = Math.sqrt(ex * ex + ez * ez);
        d = cAffine ? 1 : 1 / (c[3] * x + c[7] * y + c[11] * z + c[15]);
        let px = (c[0] * x + c[4] * y + c[8] * z + c[12]) * d;
        const py = (c[1] * x + c[5] * y + c[9] * z + c[13]) * d;
        let pz = (c[2] * x + c[6] * y + c[10] * z + c[14]) * d;
        let cx = 0;
        if (rows) {
          j = scruff.at(py);
          f = clamp((py - SCRUFF_LOW) / (SCRUFF_HIGH - SCRUFF_LOW), 0, 1) * SCRUFF_STEPS;
          u = f - j;
          o = j * 4;
          sx = rows[o] + (rows[o + 4] - rows[o]) * u;
          sz = rows[o + 1] + (rows[o + 5] - rows[o + 1]) * u;
          sm = rows[o + 2] + (rows[o + 6] - rows[o + 2]) * u;
          cx = rows[o + 3] + (rows[o + 7] - rows[o + 3]) * u;
        } else {
          f = clamp(py / TABLE_TOP, 0, 1) * TABLE_STEPS;
          j = Math.min(TABLE_STEPS - 1, Math.floor(f));
          u = f - j;
          o = j * 3;
          sx = table[o] + (table[o + 3] - table[o]) * u;
          sz = table[o + 1] + (table[o + 4] - table[o + 1]) * u;
          sm = table[o + 2] + (table[o + 5] - table[o + 2]) * u;
        }
        const min = forced ? 1.002 : 1.002 - (1 - S) * Math.max(0, 1.002 - restRatio);
        ex = (px - cx) / sx;
        ez = (pz - sm) / sz;
        const cur = Math.sqrt(ex * ex + ez * ez);
        const next = Math.max(min, cur + S * (restRatio - cur));
        if (cur < 1e-6) {
          px = cx;
          pz = sm + sz * next;
        } else {
          const k = next / cur;
          px = cx + (px - cx) * k;
          pz = sm + (pz - sm) * k;
        }
        d = nAffine ? 1 : 1 / (n[3] * px + n[7] * py + n[11] * pz + n[15]);
        a[i] = (n[0] * px + n[4] * py + n[8] * pz + n[12]) * d;
        a[i + 1] = (n[1] * px + n[5] * py + n[9] * pz + n[13]) * d;
        a[i + 2] = (n[2] * px + n[6] * py + n[10] * pz + n[14]) * d;
      }
      s.attr.needsUpdate = true;
      s.version = s.attr.version;
    }
    mCur.multiplyMatrices(neckGroup.matrix, item.matrix);
    mRest.multiplyMatrices(seat, item.matrix);
    mInv.copy(mCur).invert();
    for (const sat of satellites) {
      sat.bx = sat.node.position.x; sat.by = sat.node.position.y; sat.bz = sat.node.position.z;
      v.set(sat.bx, sat.by, sat.bz).applyMatrix4(mRest);
      sectionAt(table, v.y, 0, 0, secRest);
      const restRatio = ratioOf(v.x, v.z, secRest);
      w.set(sat.bx, sat.by, sat.bz).applyMatrix4(mCur);
      fitPoint(w, restRatio, sat.pad);
      if (sat.meshes.length) {
        if (sat.minZ === undefined) sat.minZ = chestDepthOf(sat, box);
        current(w.y);
        const deepest = secCur.midZ + secCur.rz + 0.004 - (w.z + sat.minZ * sat.node.scale.z);
        if (deepest > 0) w.z += deepest * (state.forced ? 1 : state.S);
      }
      w.applyMatrix4(mInv);
      sat.node.position.copy(w);
    }
    fit.applied = true;
    for (const f of syncs) f(api);
  };
  step.poseDriven = true;
  restore.poseDriven = true;
  const restoreStep = () => restore();
  restoreStep.poseDriven = true;
  if (Array.isArray(animators)) {
    animators.unshift(restoreStep);
    animators.push(step);
  }
  item.userData.restoreNeckFit = restore;
  return { restore, step, sets, satellites };
}

export { bindNeckSurfaceFit, contourTable, readTable, sectionAt, fillScruffTable, readScruffTable, createLazyScruffTable };
