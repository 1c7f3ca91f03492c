// Pieces shared by the keyboard themes and the custom keyboard: base sizes, base-shaped shells, colour cycles,
// ripple pools and disposal that spares shared resources.
import { fract } from './deskMath.js?v=1';

const RIPPLE_THRESHOLD = 0.62;
const RIPPLE_GAP_S = 0.055;
const WEIGHT_FLOOR = 0.015;

// Half width and depth of a keyboard base from its bounding box.
function baseHalfSize(base) {
  const g = base && base.geometry;
  if (!g) return { hw: 1.46, hd: 0.56 };
  if (!g.boundingBox) g.computeBoundingBox();
  const b = g.boundingBox;
  return { hw: Math.max(0.8, (b.max.x - b.min.x) / 2), hd: Math.max(0.38, (b.max.z - b.min.z) / 2) };
}

// A copy of the base's own shape, scaled about its centre and raised.
function makeBaseShell(THREE, base, material, [sx, sy, sz], raise) {
  const m = new THREE.Mesh(base.geometry, material);
  m.scale.set(sx, sy, sz);
  m.position.y = raise;
  m.userData.borrowedGeometry = true;
  return m;
}

function basicMat(THREE, color, opacity = 1, extra = {}) {
  return new THREE.MeshBasicMaterial({
    color, transparent: opacity < 1, opacity, ...(opacity < 1 ? { depthWrite: false } : {}), ...extra,
  });
}

// Sets `target` to the colour at position h of a cycle (THREE.Color list), mixing neighbours and wrapping.
function cycleColorInto(target, list, h) {
  const n = list.length;
  const p = fract(h) * n;
  const i = Math.floor(p) % n;
  const a = list[i];
  const b = list[(i + 1) % n];
  const t = p - Math.floor(p);
  target.r = a.r + (b.r - a.r) * t;
  target.g = a.g + (b.g - a.g) * t;
  target.b = a.b + (b.b - a.b) * t;
  return target;
}

// Frees the geometries and materials under a group, except those marked shared.
function disposeDecor(group) {
  if (!group) return;
  group.traverse((o) => {
    if (o.geometry && !o.geometry.userData?._pavoSharedCachedGeometry && !o.userData?.borrowedGeometry) o.geometry.dispose();
    const mats = Array.isArray(o.material) ? o.material : o.material ? [o.material] : [];
    for (const m of mats) {
      if (m.userData?.shared) continue;
      if (m.map && !m.map.userData?._pavoSharedCachedTexture) m.map.dispose();
      m.dispose();
    }
  });
  group.parent?.remove(group);
}

// Bakes static parts (meshes of plain coloured materials at any depth under `parent`) into one mesh under it
// that keeps each part's colour per vertex: one draw for them all. The parts leave the scene; their geometries
// (but borrowed ones) and materials are freed.
function bakeStaticParts(THREE, parent, parts, name) {
  let root = parent;
  while (root.parent) root = root.parent;
  root.updateMatrixWorld(true);
  const toParent = new THREE.Matrix4().copy(parent.matrixWorld).invert();
  const m = new THREE.Matrix4();
  const v = new THREE.Vector3();
  const positions = [];
  const colors = [];
  const indices = [];
  for (const mesh of parts) {
    const g = mesh.geometry;
    const pos = g.attributes.position;
    const first = positions.length / 3;
    m.multiplyMatrices(toParent, mesh.matrixWorld);
    const c = mesh.material.color;
    for (let i = 0; i < pos.count; i += 1) {
      v.fromBufferAttribute(pos, i).applyMatrix4(m);
      positions.push(v.x, v.y, v.z);
      colors.push(c.r, c.g, c.b);
    }
    if (g.index) for (let i = 0; i < g.index.count; i += 1) indices.push(first + g.index.getX(i));
    else for (let i = 0; i < pos.count; i += 1) indices.push(first + i);
  }
  const geo = new THREE.BufferGeometry();
  geo.setAttribute('position', new THREE.Float32BufferAttribute(positions, 3));
  geo.setAttribute('color', new THREE.Float32BufferAttribute(colors, 3));
  geo.setIndex(indices);
  geo.computeBoundingSphere();
  const baked = new THREE.Mesh(geo, new THREE.MeshBasicMaterial({ vertexColors: true }));
  baked.name = name;
  parent.add(baked);
  const geometries = new Set();
  const materials = new Set();
  for (const mesh of parts) {
    if (!mesh.userData.borrowedGeometry) geometries.add(mesh.geometry);
    materials.add(mesh.material);
    mesh.parent.remove(mesh);
  }
  for (const g of geometries) g.dispose();
  for (const mat of materials) mat.dispose();
  return baked;
}

// `count` copies of `geometry` in one draw, each with its own matrix and colour (`setColorAt`); with `fade`, each
// with its own opacity too (`alphas`, a value per copy, written by the caller: set `alphas.needsUpdate`).
function createInstancedParts(THREE, geometry, count, { fade = false, side = THREE.FrontSide } = {}) {
  const mat = new THREE.MeshBasicMaterial({ color: '#ffffff', side, ...(fade ? { transparent: true, depthWrite: false } : {}) });
  let alphas = null;
  if (fade) {
    alphas = new THREE.InstancedBufferAttribute(new Float32Array(count).fill(1), 1);
    alphas.setUsage(THREE.DynamicDrawUsage);
    geometry.setAttribute('instanceAlpha', alphas);
    mat.onBeforeCompile = (shader) => {
      shader.vertexShader = shader.vertexShader
        .replace('#include <common>', '#include <common>\nattribute float instanceAlpha;\nvarying float vInstanceAlpha;')
        .replace('#include <begin_vertex>', '#include <begin_vertex>\nvInstanceAlpha = instanceAlpha;');
      shader.fragmentShader = shader.fragmentShader
        .replace('#include <common>', '#include <common>\nvarying float vInstanceAlpha;')
        .replace('#include <color_fragment>', '#include <color_fragment>\ndiffuseColor.a *= vInstanceAlpha;');
    };
    mat.customProgramCacheKey = () => 'pavoInstanceAlpha';
  }
  const mesh = new THREE.InstancedMesh(geometry, mat, count);
  mesh.instanceMatrix.setUsage(THREE.DynamicDrawUsage);
  // The copies spread around the mesh's origin, beyond the one geometry's bounds.
  mesh.frustumCulled = false;
  const white = new THREE.Color('#ffffff');
  for (let i = 0; i < count; i += 1) mesh.setColorAt(i, white);
  mesh.instanceColor.setUsage(THREE.DynamicDrawUsage);
  return { mesh, alphas };
}

// A ring of ripple slots; keys that cross the energy threshold start ripples taken in turn. `clock[0]` is the
// frame's time in seconds (callers write it) and `clock[1]` the surge `ageRipples` found: numbers
// handed over in a Float64Array stay unboxed whether or not the optimiser inlines the call. Slot numbers start
// as doubles (NaN: none yet) so that their fields never change representation.
function createRipplePool(THREE, slots) {
  const slotList = [];
  for (let i = 0; i < slots; i += 1) {
    slotList.push({ active: false, x: Number.NaN, z: Number.NaN, local: new THREE.Vector3(), baseRef: null, born: Number.NaN, hue: Number.NaN });
  }
  return { cursor: 0, clock: new Float64Array(2), slots: slotList };
}

function stopRipples(pool) {
  if (!pool) return;
  for (const s of pool.slots) s.active = false;
}

const _world = { v: null };

// Starts a ripple at a key, born at the pool's clock: its world x and z, its place relative to the shown base
// and its hue offset.
function emitRipple(THREE, pool, key, shownBase, withHue) {
  const i = pool.cursor;
  const slot = pool.slots[i];
  pool.cursor = (i + 1) % pool.slots.length;
  _world.v ||= new THREE.Vector3();
  const w = _world.v;
  if (key.mesh) key.mesh.getWorldPosition(w);
  else w.set(key.x, key.y0 ?? 0, key.z);
  slot.active = true;
  slot.x = w.x;
  slot.z = w.z;
  slot.local.copy(w);
  if (shownBase) shownBase.worldToLocal(slot.local);
  slot.baseRef = shownBase;
  slot.born = pool.clock[0];
  if (withHue) {
    const h = 0.8 * (key.nx ?? 0.5) + 0.19 * i;
    slot.hue = h - Math.floor(h);
  } else slot.hue = 0;
  return slot;
}

// Runs emission over the keys at the pool's clock: an energy crossing above 0.62, at most once per key every
// 0.055 s. A key's last energy and ripple time live in its `rippleMemo` (two doubles).
function emitRipplesForKeys(THREE, pool, keys, shownBase, withHue, allow) {
  const nowSec = pool.clock[0];
  for (let j = 0; j < keys.length; j += 1) {
    const k = keys[j];
    const memo = k.rippleMemo || (k.rippleMemo = new Float64Array([0, Number.NEGATIVE_INFINITY]));
    const glow = k.glow || 0;
    const hit = k.hit || 0;
    const e = glow > hit ? glow : hit;
    const prev = memo[0];
    memo[0] = e;
    if (!allow || !(e > RIPPLE_THRESHOLD && prev <= RIPPLE_THRESHOLD)) continue;
    if (nowSec - memo[1] < RIPPLE_GAP_S) continue;
    memo[1] = nowSec;
    emitRipple(THREE, pool, k, shownBase, withHue);
  }
}

// Ends ripples past their life at the pool's clock and leaves the surge, min(1, sum of (1 - age/life) x gain),
// in `clock[1]`.
function ageRipples(pool, life, gain, endAll) {
  const nowSec = pool.clock[0];
  const slots = pool.slots;
  let sum = 0;
  for (let i = 0; i < slots.length; i += 1) {
    const s = slots[i];
    if (!s.active) continue;
    const age = nowSec - s.born;
    if (endAll || age > life || age < 0) {
      s.active = false;
      continue;
    }
    sum += (1 - age / life) * gain;
  }
  pool.clock[1] = sum < 1 ? sum : 1;
}

// The ripple wave at a key (its `pos.x` or `x`, and `z`) at the pool's clock: total weight (capped at 1) and
// the hue set by the heaviest ripple, into `out`.
function rippleWaveAt(pool, key, wave, out) {
  const nowSec = pool.clock[0];
  const kx = key.pos ? key.pos.x : key.x;
  const kz = key.z;
  const { life, speed, band, exponent, hueDist, hueAge } = wave;
  const slots = pool.slots;
  let total = 0;
  let best = 0;
  let hue = 0;
  for (let i = 0; i < slots.length; i += 1) {
    const s = slots[i];
    if (!s.active) continue;
    const age = nowSec - s.born;
    const dx = kx - s.x;
    const dz = kz - s.z;
    const d = Math.sqrt(dx * dx + dz * dz);
    const L = (d - age * speed) / band;
    const fade = 1 - age / life;
    const w = fade > 0 ? Math.exp(-L * L) * (fade < 1 ? fade : 1) ** exponent : 0;
    if (w <= WEIGHT_FLOOR) continue;
    total += w;
    if (w > best) {
      best = w;
      hue = s.hue + hueDist * d + hueAge * (age / life);
    }
  }
  out.total = total < 1 ? total : 1;
  out.hue = hue;
}

// THREE.Color objects of a colour list, kept per namespace.
const listCaches = new WeakMap();
function colorList(THREE, name, hexes) {
  let cache = listCaches.get(THREE);
  if (!cache) {
    cache = new Map();
    listCaches.set(THREE, cache);
  }
  let list = cache.get(name);
  if (!list) {
    list = hexes.map((h) => new THREE.Color(h));
    cache.set(name, list);
  }
  return list;
}

export {
  RIPPLE_THRESHOLD, WEIGHT_FLOOR, baseHalfSize, makeBaseShell, basicMat, cycleColorInto, disposeDecor, createRipplePool,
  stopRipples, emitRipple, emitRipplesForKeys, ageRipples, rippleWaveAt, colorList, bakeStaticParts, createInstancedParts,
};
